// CKCompositeAnimation.
#include "host/CKCompositeAnimation.h"

#include "host/CKContext.h"
#include "host/CKEntityAnimation.h"

#include <cmath>

// Holds entity animations by id and drives them all from one step. The count and the indexed
// lookup drop deleted entries first, so an index is good until the next deletion.
CKBOOL CKCompositeAnimation::AddAnimation(CKEntityAnimation* animation)
{
    return Animations.AddIfNotHere(animation) ? TRUE : FALSE;
}

CKBOOL CKCompositeAnimation::RemoveAnimation(CKEntityAnimation* animation)
{
    return animation && Animations.Remove(animation->GetID()) ? TRUE : FALSE;
}

int CKCompositeAnimation::GetAnimationCount() const
{
    Animations.CheckAfterDeletions(GetCKContext(), CheckedEpoch);
    return Animations.Size();
}

CKEntityAnimation* CKCompositeAnimation::GetAnimation(int index) const
{
    Animations.CheckAfterDeletions(GetCKContext(), CheckedEpoch);
    CKObject* object = Animations.GetObjectA(GetCKContext(), index);
    return CKIsChildClassOf(object, CKCID_ENTITYANIMATION) ? static_cast<CKEntityAnimation*>(object) : nullptr;
}

void CKCompositeAnimation::SetStep(float step)
{
    // Tested before anything is stored, so a NaN reaches neither Step nor the animations.
    if (!std::isfinite(step))
        return;
    Step = step;
    CKContext* context = GetCKContext();
    for (CK_ID id : Animations) {
        // This walk does not prune the list first, so an id may belong to a deleted animation; the
        // class check passes over it.
        CKObject* object = context->GetObject(id);
        if (CKIsChildClassOf(object, CKCID_ENTITYANIMATION))
            static_cast<CKEntityAnimation*>(object)->SetStep(step, 0);
    }
}
