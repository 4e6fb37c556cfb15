// CKAnimation: what entity and global animations share, the step they were last set to.
#pragma once

#include "host/CKObject.h"

// An animation is played by setting its step, the progression through it: 0 is its start and 1
// its end. Steps outside [0, 1] are kept as given; each kind of animation says what it shows
// for them.
class CKAnimation : public CKSceneObject {
public:
    static constexpr CK_CLASSID ClassId = CKCID_ANIMATION;
    CK_CLASSID GetClassID() const override { return ClassId; }

    // The step last set (0 until one is).
    float GetStep() const { return Step; }

protected:
    using CKSceneObject::CKSceneObject;
    float Step = 0.0f;
};
