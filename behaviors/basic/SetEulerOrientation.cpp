// Set Euler Orientation: sets the target's orientation from three Euler angles, given either as
// one Euler Angles input (merged layout) or as three Angle inputs (split layout). The setting
// "Merge Angles Params" chooses the layout; the callback reshapes the inputs when it is edited.
#include "behaviors/basic/BasicBehaviors.h"

namespace {

// Merged layout, as the prototype declares it.
enum { PARAM_ORIENTATION, PARAM_MERGED_HIERARCHY, PARAM_MERGED_REFERENTIAL, MERGED_PARAM_COUNT };
// Split layout, as the callback makes it.
enum { PARAM_X, PARAM_Y, PARAM_Z, PARAM_SPLIT_HIERARCHY, PARAM_SPLIT_REFERENTIAL, SPLIT_PARAM_COUNT };
// Local parameters.
enum { SETTING_MERGE_ANGLES };

struct EulerAngles {
    float x = 0.0f, y = 0.0f, z = 0.0f;
};

} // namespace

CKObjectDeclaration* DeclareSetEulerOrientation()
{
    return DeclareBehavior("Set Euler Orientation", "Sets the orientation of a 3D Entity with Euler angles.",
                           CATEGORY_BASIC, CKGUID(0x0C4966D8, 0x6C0C6D14), BEHAVIOR_VERSION,
                           CreateSetEulerOrientationPrototype, CKCID_3DENTITY);
}

CKERROR CreateSetEulerOrientationPrototype(CKBehaviorPrototype** prototype)
{
    CKBehaviorPrototype* proto = CreateCKBehaviorPrototype("Set Euler Orientation");
    if (!proto)
        return PROTOTYPE_CREATION_FAILED;
    proto->DeclareInput("In");
    proto->DeclareOutput("Out");
    proto->DeclareInputParameter("Orientation", CKPGUID_EULERANGLES);
    proto->DeclareInputParameter("Hierarchy", CKPGUID_BOOL, "TRUE");
    proto->DeclareInputParameter("Referential", CKPGUID_3DENTITY);
    proto->DeclareSetting("Merge Angles Params", CKPGUID_BOOL, "TRUE");
    proto->SetFlags(PROTOTYPE_FLAG_NORMAL);
    proto->SetFunction(RunSetEulerOrientation);
    proto->SetBehaviorFlags(BEHAVIOR_FLAG_HAS_TARGET | BEHAVIOR_FLAG_RESHAPES_INPUTS);
    proto->SetBehaviorCallbackFct(SetEulerOrientationCallback, CALLBACK_MASK_ALL, nullptr);
    *prototype = proto;
    return CK_OK;
}

int RunSetEulerOrientation(const CKBehaviorContext& behContext)
{
    CKBehavior* beh = behContext.Behavior;
    CK3dEntity* entity = TargetAs<CK3dEntity>(beh);
    if (!entity)
        return BEHAVIOR_NO_OWNER; // nothing consumed, nothing fired
    beh->ActivateInput(0, FALSE);
    beh->ActivateOutput(0, TRUE);

    CKBOOL merge = FALSE;
    beh->GetLocalParameterValue(SETTING_MERGE_ANGLES, &merge);

    // The layout may lag behind the setting until the host sends the settings message; three
    // inputs can only be the merged layout, whatever the setting says. Reading the three
    // angles at once from an Angle input fills x alone; y and z keep their presets.
    EulerAngles angles;
    int hierarchyIndex = PARAM_MERGED_HIERARCHY, referentialIndex = PARAM_MERGED_REFERENTIAL;
    if (beh->GetInputParameterCount() == MERGED_PARAM_COUNT || merge) {
        beh->GetInputParameterValue(PARAM_ORIENTATION, &angles);
    } else {
        beh->GetInputParameterValue(PARAM_X, &angles.x);
        beh->GetInputParameterValue(PARAM_Y, &angles.y);
        beh->GetInputParameterValue(PARAM_Z, &angles.z);
        hierarchyIndex = PARAM_SPLIT_HIERARCHY;
        referentialIndex = PARAM_SPLIT_REFERENTIAL;
    }
    CKBOOL hierarchy = TRUE;
    beh->GetInputParameterValue(hierarchyIndex, &hierarchy);
    CK3dEntity* referential = InputAs<CK3dEntity>(beh, referentialIndex); // null: the world frame

    MkMatrix rotation;
    Mk3DMatrixFromEulerAngles(rotation, angles.x, angles.y, angles.z);
    MkVector right = rotation.GetRow(0);
    // Non-finite angles give a non-finite matrix, which the host refuses: the orientation stays.
    entity->SetOrientation(rotation.GetRow(2), rotation.GetRow(1), &right, referential, !hierarchy);
    return BEHAVIOR_OK;
}

// Reshapes the inputs to match "Merge Angles Params": merged is "Orientation" (Euler Angles),
// "Hierarchy", "Referential"; split is "X", "Y", "Z" (Angle), "Hierarchy", "Referential". The
// type of input 0 tells which layout the behaviour has now, so a repeated message changes
// nothing. Values are not converted: a retyped input keeps its source, and reads take what
// the host's conversion between the two types gives.
int SetEulerOrientationCallback(const CKBehaviorContext& behContext)
{
    if (behContext.CallbackMessage != MESSAGE_SETTINGS_EDITED && behContext.CallbackMessage != MESSAGE_LOAD)
        return 0;
    CKBehavior* beh = behContext.Behavior;
    // A saved split layout is read as it stands, whatever the setting says until it is edited.
    if (beh->GetInputParameterCount() == SPLIT_PARAM_COUNT) {
        static const CKGUID SPLIT_TYPES[SPLIT_PARAM_COUNT] = {CKPGUID_ANGLE, CKPGUID_ANGLE, CKPGUID_ANGLE,
                                                              CKPGUID_BOOL, CKPGUID_3DENTITY};
        bool split = true;
        for (int i = 0; i < SPLIT_PARAM_COUNT && split; ++i)
            split = beh->GetInputParameter(i)->GetGUID() == SPLIT_TYPES[i];
        for (int i = 0; i < SPLIT_PARAM_COUNT && split; ++i)
            AdoptInputType(beh, i, SPLIT_TYPES[i]);
    }
    if (behContext.CallbackMessage != MESSAGE_SETTINGS_EDITED)
        return 0;
    CKBOOL merge = FALSE;
    beh->GetLocalParameterValue(SETTING_MERGE_ANGLES, &merge);
    CKParameterIn* first = beh->GetInputParameter(PARAM_ORIENTATION);
    if (!first)
        return 0;
    bool isMerged = first->GetGUID() == CKPGUID_EULERANGLES;

    if (merge) {
        if (isMerged)
            return 0;
        first->SetGUID(CKPGUID_EULERANGLES, FALSE, nullptr);
        first->SetName("Orientation", FALSE);
        // "Y" and "Z" go; what followed them moves up to indices 1 and 2.
        for (int i = 0; i < 2; ++i)
            if (CKParameterIn* removed = beh->RemoveInputParameter(PARAM_Y))
                CKDestroyObject(removed, 0, nullptr);
        return 0;
    }

    if (!isMerged)
        return 0;
    CKParameterManager* parameterManager =
        behContext.ParameterManager ? behContext.ParameterManager : behContext.Context->GetParameterManager();
    int angleType = parameterManager->ParameterGuidToType(CKPGUID_ANGLE);
    first->SetGUID(CKPGUID_ANGLE, FALSE, nullptr);
    first->SetName("X", FALSE);
    // Inserting "Z" then "Y" at index 1 gives X, Y, Z, Hierarchy, Referential.
    beh->InsertInputParameter(PARAM_Y, "Z", angleType);
    beh->InsertInputParameter(PARAM_Y, "Y", angleType);
    return 0;
}
