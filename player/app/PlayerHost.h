// The player as a host: a context, the module loaded through its three exports, and the module's
// plug-ins set up for that context (init functions, then engine start). Stop() ends the engine
// and calls the exit functions while the context still lives.
#pragma once

#include "player/app/ModuleLoader.h"

#include <memory>
#include <string>

class CKContext;

class PlayerHost {
public:
    PlayerHost();
    ~PlayerHost();
    PlayerHost(const PlayerHost&) = delete;
    PlayerHost& operator=(const PlayerHost&) = delete;

    // Loads the module, calls every plug-in record's init function with the context and
    // announces the engine start to the managers. false with a message if the module fails.
    bool Start(const std::string& modulePath, std::string& error);
    // Engine end, then every exit function. Safe to call twice.
    void Stop();

    CKContext& GetContext() { return *Context; }
    const LoadedModule& GetModule() const { return Module; }

private:
    // Declared first so that it goes last: behaviours and managers run code of the module.
    LoadedModule Module;
    std::unique_ptr<CKContext> Context;
    bool Started = false;
};
