// Loads a module the way a host does: dlopen, the three exported entry points, the plug-in
// records, and the declarations it registers.
#pragma once

#include "host/CKPluginRecord.h"
#include "host/XArray.h"

#include <string>
#include <vector>

class CKObjectDeclaration;

class LoadedModule {
public:
    LoadedModule() = default;
    ~LoadedModule();
    LoadedModule(const LoadedModule&) = delete;
    LoadedModule& operator=(const LoadedModule&) = delete;

    // Opens the library, finds the three entry points, reads every plug-in record and
    // registers the declarations. false with a message when any of it fails.
    bool Load(const std::string& path, std::string& error);

    const std::string& GetPath() const { return Path; }
    const std::vector<CKPluginRecord*>& GetRecords() const { return Records; }
    const XObjectDeclarationArray& GetDeclarations() const { return Declarations; }
    // Null when no declaration has that name.
    CKObjectDeclaration* FindDeclaration(const char* name) const;

private:
    std::string Path;
    void* Handle = nullptr;
    std::vector<CKPluginRecord*> Records;   // the module's own static records
    XObjectDeclarationArray Declarations;   // owned: the host deletes what the module declared
};

// libkinemora.so beside the running executable, or in ../lib/kinemora/ from it when installed.
std::string DefaultModulePath();
