// Set World Matrix: replaces the target's world matrix. "Out" fires before the target is looked
// for, so it fires even without one.
#include "behaviors/basic/BasicBehaviors.h"

#include <cstring>

namespace {
enum { PARAM_WORLD_MATRIX, PARAM_HIERARCHY };
}

CKObjectDeclaration* DeclareSetWorldMatrix()
{
    return DeclareBehavior("Set World Matrix", "Sets the World Matrix of a 3D Entity.", CATEGORY_BASIC,
                           CKGUID(0xAA4AA6F0, 0xDDEFDEF4), BEHAVIOR_VERSION, CreateSetWorldMatrixPrototype,
                           CKCID_3DENTITY);
}

CKERROR CreateSetWorldMatrixPrototype(CKBehaviorPrototype** prototype)
{
    CKBehaviorPrototype* proto = CreateCKBehaviorPrototype("Set World Matrix");
    if (!proto)
        return PROTOTYPE_CREATION_FAILED;
    proto->DeclareInput("In");
    proto->DeclareOutput("Out");
    proto->DeclareInputParameter("World Matrix", CKPGUID_MATRIX);
    proto->DeclareInputParameter("Hierarchy", CKPGUID_BOOL, "TRUE");
    proto->SetFlags(PROTOTYPE_FLAG_NORMAL);
    proto->SetFunction(RunSetWorldMatrix);
    proto->SetBehaviorFlags(BEHAVIOR_FLAG_HAS_TARGET);
    *prototype = proto;
    return CK_OK;
}

int RunSetWorldMatrix(const CKBehaviorContext& behContext)
{
    CKBehavior* beh = behContext.Behavior;
    beh->ActivateInput(0, FALSE);
    beh->ActivateOutput(0, TRUE);
    CK3dEntity* entity = TargetAs<CK3dEntity>(beh);
    if (!entity)
        return BEHAVIOR_NO_OWNER;

    // A matrix has no sensible fallback: without a source holding a matrix (none, or one of
    // another type, which would fill only part of it) the target stays as it is.
    const void* source = beh->GetInputParameterReadDataPtr(PARAM_WORLD_MATRIX);
    if (!source)
        return BEHAVIOR_OK;
    MkMatrix matrix;
    std::memcpy(&matrix, source, sizeof matrix);
    CKBOOL hierarchy = TRUE;
    beh->GetInputParameterValue(PARAM_HIERARCHY, &hierarchy);

    // The host refuses a non-finite matrix and keeps the target's placement.
    entity->SetWorldMatrix(matrix, !hierarchy);
    return BEHAVIOR_OK;
}
