// The module's three exported entry points and its two plug-in records: the behaviours, and
// the Portals Manager.
#include "entry/DeclarationTable.h"

#include "behaviors/BehaviorDeclaration.h"
#include "host/CKContext.h"
#include "host/CKPluginRecord.h"
#include "portals/PortalsManager.h"

#include <cstring>
#include <new>

#define KINEMORA_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

constexpr CKGUID BEHAVIORS_PLUGIN_GUID(0x3C936933, 0x6A5B71C9);

// Built empty when the module is loaded; their texts are released when it is unloaded.
CKPluginRecord PluginRecords[2];

// The fixed text holds at most 67 characters and a terminating zero.
void SetFixedText(CKPluginRecord& record, const char* text)
{
    std::strncpy(record.FixedText, text, sizeof record.FixedText - 1);
    record.FixedText[sizeof record.FixedText - 1] = '\0';
}

// One Portals Manager per context; it registers itself. A context that has one already keeps
// it: a second could not register, and nothing would ever delete it.
int InitPortalsManager(CKContext* context)
{
    if (!context || context->GetManagerByGuid(PORTALS_MANAGER_GUID))
        return 0;
    new (std::nothrow) PortalsManager(context);
    return 0;
}

int ExitPortalsManager(CKContext* context)
{
    if (context)
        delete static_cast<PortalsManager*>(context->GetManagerByGuid(PORTALS_MANAGER_GUID));
    return 0;
}

// The two records' fields, one row each; every other field is the same for both.
struct PluginRow {
    CKGUID Guid;
    CKDWORD Type;
    const char* Title;
    const char* Description;
    CKPLUGIN_INIT_FCT InitFct;
    CKPLUGIN_EXIT_FCT ExitFct;
};
const PluginRow PLUGIN_ROWS[2] = {
    {BEHAVIORS_PLUGIN_GUID, PLUGIN_TYPE_BEHAVIORS, "3D Transformations", "3D Transformation building blocks", nullptr,
     nullptr},
    {PORTALS_MANAGER_GUID, PLUGIN_TYPE_MANAGER, "Portals Manager", "Portals Manager", InitPortalsManager,
     ExitPortalsManager},
};

void FillRecords()
{
    for (int i = 0; i < 2; ++i) {
        const PluginRow& row = PLUGIN_ROWS[i];
        CKPluginRecord& record = PluginRecords[i];
        record.Author = KINEMORA_AUTHOR_NAME;
        record.Description = row.Description;
        SetFixedText(record, "");
        record.Guid = row.Guid;
        record.Reserved = 0;
        record.Type = row.Type;
        record.Version = 1;
        record.InitFct = row.InitFct;
        record.ExitFct = row.ExitFct;
        record.Title = row.Title;
    }
}

} // namespace

KINEMORA_EXPORT int CKGetPluginInfoCount() { return 2; }

// Every call rewrites both records, so they read the same after any number of calls. The host
// asks only for indices below the count; any other index answers null.
KINEMORA_EXPORT CKPluginRecord* CKGetPluginInfo(int index)
{
    FillRecords();
    return index == 0 || index == 1 ? &PluginRecords[index] : nullptr;
}

KINEMORA_EXPORT void RegisterBehaviorDeclarations(XObjectDeclarationArray* declarations)
{
    StoreBehaviorDeclarations(declarations);
}
