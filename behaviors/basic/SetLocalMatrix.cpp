// Set Local Matrix: replaces the target's matrix relative to its parent (its world matrix when
// it has no parent).
#include "behaviors/basic/BasicBehaviors.h"

#include <cstring>

namespace {
enum { PARAM_LOCAL_MATRIX, PARAM_HIERARCHY };
}

CKObjectDeclaration* DeclareSetLocalMatrix()
{
    return DeclareBehavior("Set Local Matrix", "Sets the Local Matrix of the 3D Entity.", CATEGORY_BASIC,
                           CKGUID(0x21F5F30D, 0x08D5A1DB), BEHAVIOR_VERSION, CreateSetLocalMatrixPrototype,
                           CKCID_3DENTITY);
}

CKERROR CreateSetLocalMatrixPrototype(CKBehaviorPrototype** prototype)
{
    CKBehaviorPrototype* proto = CreateCKBehaviorPrototype("Set Local Matrix");
    if (!proto)
        return PROTOTYPE_CREATION_FAILED;
    proto->DeclareInput("In");
    proto->DeclareOutput("Out");
    proto->DeclareInputParameter("Local Matrix", CKPGUID_MATRIX);
    proto->DeclareInputParameter("Hierarchy", CKPGUID_BOOL, "TRUE");
    proto->SetFlags(PROTOTYPE_FLAG_NORMAL);
    proto->SetFunction(RunSetLocalMatrix);
    proto->SetBehaviorFlags(BEHAVIOR_FLAG_HAS_TARGET);
    *prototype = proto;
    return CK_OK;
}

int RunSetLocalMatrix(const CKBehaviorContext& behContext)
{
    CKBehavior* beh = behContext.Behavior;
    CK3dEntity* entity = TargetAs<CK3dEntity>(beh);
    if (!entity)
        return BEHAVIOR_NO_OWNER; // nothing consumed, nothing fired
    beh->ActivateInput(0, FALSE);
    beh->ActivateOutput(0, TRUE);

    // A matrix has no sensible fallback: without a source holding a matrix (none, or one of
    // another type, which would fill only part of it) the target stays as it is.
    const void* source = beh->GetInputParameterReadDataPtr(PARAM_LOCAL_MATRIX);
    if (!source)
        return BEHAVIOR_OK;
    MkMatrix matrix;
    std::memcpy(&matrix, source, sizeof matrix);
    CKBOOL hierarchy = TRUE;
    beh->GetInputParameterValue(PARAM_HIERARCHY, &hierarchy);

    // The host refuses a non-finite matrix and keeps the target's placement.
    entity->SetLocalMatrix(matrix, !hierarchy);
    return BEHAVIOR_OK;
}
