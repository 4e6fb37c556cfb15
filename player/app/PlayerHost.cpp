// The player's host session.
#include "player/app/PlayerHost.h"

#include "host/CKContext.h"
#include "host/CKPluginRecord.h"

// Ties one context to one module: Start runs the init functions before announcing engine start,
// and Stop announces engine end before running the exit functions.
PlayerHost::PlayerHost() : Context(std::make_unique<CKContext>()) {}

PlayerHost::~PlayerHost()
{
    Stop();
    Context.reset();
}

bool PlayerHost::Start(const std::string& modulePath, std::string& error)
{
    if (!Module.Load(modulePath, error))
        return false;
    for (CKPluginRecord* record : Module.GetRecords())
        if (record->InitFct)
            record->InitFct(Context.get());
    Context->NotifyEngineStart();
    Started = true;
    return true;
}

void PlayerHost::Stop()
{
    if (!Started)
        return;
    // Cleared first, so the destructor's Stop does nothing after an explicit one.
    Started = false;
    Context->NotifyEngineEnd();
    for (CKPluginRecord* record : Module.GetRecords())
        if (record->ExitFct)
            record->ExitFct(Context.get());
}
