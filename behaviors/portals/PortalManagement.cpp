// Portal Management: switches portal visibility on ("On") and off ("Off"), and while it runs
// hands the Portals Manager its debug cameras, traversal depth and itself every frame; the
// manager's portal pass reads its "TransPlace Objects" and fills its three outputs.
#include "behaviors/portals/PortalBehaviors.h"
#include "portals/PortalsManager.h"

#include "host/CKGroup.h"

namespace {
enum { INPUT_ON, INPUT_OFF };
enum { OUTPUT_EXIT_ON, OUTPUT_EXIT_OFF };
enum { PARAM_DEBUG_CAMERAS, PARAM_TRAVERSAL_DEPTH, PARAM_TRANSPLACE_OBJECTS };
enum { SETTING_AUTOMATICALLY_CREATE_PORTALS };
} // namespace

CKObjectDeclaration* DeclarePortalManagement()
{
    return DeclareBehavior("Portal Management", "Automatically hide places which can't be see through visible portals.",
                           CATEGORY_PORTALS, CKGUID(0x55041717, 0x30817370), BEHAVIOR_VERSION,
                           CreatePortalManagementPrototype, CKCID_BEOBJECT);
}

CKERROR CreatePortalManagementPrototype(CKBehaviorPrototype** prototype)
{
    CKBehaviorPrototype* proto = CreateCKBehaviorPrototype("Portal Management");
    if (!proto)
        return PROTOTYPE_CREATION_FAILED;
    proto->DeclareInput("On");
    proto->DeclareInput("Off");
    proto->DeclareOutput("Exit On");
    proto->DeclareOutput("Exit Off");
    proto->DeclareInputParameter("Debug Cameras", CKPGUID_GROUP);
    proto->DeclareInputParameter("Traversal Depth", CKPGUID_INT, "0");
    proto->DeclareInputParameter("TransPlace Objects", CKPGUID_GROUP);
    proto->DeclareOutputParameter("Current Places", CKPGUID_OBJECTARRAY);
    proto->DeclareOutputParameter("Rendered Places", CKPGUID_OBJECTARRAY);
    proto->DeclareOutputParameter("Rendered TransPlace Objects", CKPGUID_OBJECTARRAY);
    proto->DeclareSetting("Automatically Create Portals", CKPGUID_BOOL);
    proto->SetFlags(PROTOTYPE_FLAG_NORMAL);
    proto->SetFunction(RunPortalManagement);
    *prototype = proto;
    return CK_OK;
}

int RunPortalManagement(const CKBehaviorContext& behContext)
{
    CKBehavior* beh = behContext.Behavior;
    auto* manager = static_cast<PortalsManager*>(behContext.Context->GetManagerByGuid(PORTALS_MANAGER_GUID));
    if (!manager)
        return BEHAVIOR_GENERIC_ERROR;

    // Handed over on every run: a change of the inputs shows at the next render.
    PortalSettings settings;
    CKObject* cameras = beh->GetInputParameterObject(PARAM_DEBUG_CAMERAS);
    settings.DebugCameras = CKIsChildClassOf(cameras, CKCID_GROUP) ? static_cast<CKGroup*>(cameras) : nullptr;
    settings.ControllingBehavior = beh;
    beh->GetInputParameterValue(PARAM_TRAVERSAL_DEPTH, &settings.TraversalDepth); // unreadable: no limit
    manager->Configure(settings);

    if (beh->IsInputActive(INPUT_ON)) {
        beh->ActivateInput(INPUT_ON, FALSE);
        beh->ActivateOutput(OUTPUT_EXIT_ON, TRUE);
        CKBOOL autoCreate = FALSE;
        beh->GetLocalParameterValue(SETTING_AUTOMATICALLY_CREATE_PORTALS, &autoCreate);
        if (autoCreate)
            manager->AutoCreatePortals();
        manager->SetActive(1);
    }
    if (beh->IsInputActive(INPUT_OFF)) {
        beh->ActivateInput(INPUT_OFF, FALSE);
        beh->ActivateOutput(OUTPUT_EXIT_OFF, TRUE);
        manager->SetActive(0);
        return BEHAVIOR_OK;
    }
    return BEHAVIOR_RUN_NEXT_FRAME;
}
