// CKGlobalAnimation: an animation that may pose several entities at once, among them the parts
// of characters. A plain global animation poses nothing itself: it keeps its step, which the
// animations that make up a composite one (CKCompositeAnimation) follow.
#pragma once

#include "host/CKAnimation.h"

class CKGlobalAnimation : public CKAnimation {
public:
    static constexpr CK_CLASSID ClassId = CKCID_GLOBALANIMATION;
    CK_CLASSID GetClassID() const override { return ClassId; }

    // Sets the step; a non-finite step is refused and changes nothing.
    virtual void SetStep(float step);

protected:
    friend class CKContext;
    using CKAnimation::CKAnimation;
};
