// CKCompositeAnimation: a global animation made of entity animations, all played at its step.
// The animations are held by id, in the order they were added; one that is deleted leaves the
// list.
#pragma once

#include "host/CKGlobalAnimation.h"
#include "host/XArray.h"

class CKEntityAnimation;

class CKCompositeAnimation : public CKGlobalAnimation {
public:
    static constexpr CK_CLASSID ClassId = CKCID_COMPOSITEANIMATION;
    CK_CLASSID GetClassID() const override { return ClassId; }

    // Adds an entity animation once; null or already there: FALSE.
    CKBOOL AddAnimation(CKEntityAnimation* animation);
    CKBOOL RemoveAnimation(CKEntityAnimation* animation);
    int GetAnimationCount() const;
    // Null when the index is out of range.
    CKEntityAnimation* GetAnimation(int index) const;

    // Sets its own step and the same step on each of its animations, in order (each poses its
    // entity). A non-finite step is refused and changes nothing.
    void SetStep(float step) override;

protected:
    friend class CKContext;
    using CKGlobalAnimation::CKGlobalAnimation;

private:
    mutable XObjectArray Animations;
    mutable uint64_t CheckedEpoch = 0;
};
