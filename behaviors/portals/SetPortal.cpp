// Set Portal: makes the target the portal between two places, and with "Auto Fit" places and
// sizes it to the region the two places share. "Out" fires on every run, errors included.
#include "behaviors/portals/PortalBehaviors.h"

#include "host/CKPlace.h"

namespace { enum { PARAM_PLACE_1, PARAM_PLACE_2, PARAM_AUTO_FIT }; }

CKObjectDeclaration* DeclareSetPortal()
{
    return DeclareBehavior("Set Portal", "Defines a 3D Entity as a portal between 2 places.", CATEGORY_PORTALS,
                           CKGUID(0x465C4732, 0x30996468), BEHAVIOR_VERSION, CreateSetPortalPrototype,
                           CKCID_3DENTITY);
}

CKERROR CreateSetPortalPrototype(CKBehaviorPrototype** prototype)
{
    CKBehaviorPrototype* proto = CreateCKBehaviorPrototype("Set Portal");
    if (!proto)
        return PROTOTYPE_CREATION_FAILED;
    proto->DeclareInput("In");
    proto->DeclareOutput("Out");
    proto->DeclareInputParameter("Place 1", CKPGUID_PLACE);
    proto->DeclareInputParameter("Place 2", CKPGUID_PLACE);
    proto->DeclareInputParameter("Auto Fit", CKPGUID_BOOL, "FALSE");
    proto->SetFlags(PROTOTYPE_FLAG_NORMAL);
    proto->SetFunction(RunSetPortal);
    proto->SetBehaviorFlags(BEHAVIOR_FLAG_HAS_TARGET);
    *prototype = proto;
    return CK_OK;
}

namespace {
CKPlace* InputPlace(const CKBehavior* beh, int index)
{
    CKObject* object = beh->GetInputParameterObject(index);
    return CKIsChildClassOf(object, CKCID_PLACE) ? static_cast<CKPlace*>(object) : nullptr;
}
} // namespace

int RunSetPortal(const CKBehaviorContext& behContext)
{
    CKBehavior* beh = behContext.Behavior;
    beh->ActivateInput(0, FALSE);
    beh->ActivateOutput(0, TRUE);
    CK3dEntity* target = TargetAs<CK3dEntity>(beh);
    if (!target)
        return BEHAVIOR_NO_OWNER;
    target->SetEntityFlags(target->GetEntityFlags() | ENTITY_FLAG_PORTAL);

    CKPlace* first = InputPlace(beh, PARAM_PLACE_1);
    CKPlace* second = InputPlace(beh, PARAM_PLACE_2);
    if (first == second)
        return BEHAVIOR_PARAMETER_ERROR; // the same place twice, or none at all
    // Toward no place the host records nothing; the call is made all the same.
    if (first)
        first->LinkPortal(second, target);

    CKBOOL autoFit = FALSE;
    beh->GetInputParameterValue(PARAM_AUTO_FIT, &autoFit);
    if (!autoFit)
        return BEHAVIOR_OK;
    if (!first || !second)
        return BEHAVIOR_PARAMETER_ERROR;
    MkMatrix fitted;
    if (first->FitPortal(second, &fitted))
        target->SetWorldMatrix(fitted, FALSE);
    return BEHAVIOR_OK;
}
