// Module loading through the three exports.
#include "player/app/ModuleLoader.h"

#include "host/CKBehaviorPrototype.h"

#include <climits>
#include <cstring>
#include <dlfcn.h>
#include <unistd.h>

// Opens a shared library and keeps what it exports usable for as long as the object lives. Load
// stores the handle, resolves the three entry points, collects the plug-in records and last lets
// the module fill Declarations, which FindDeclaration then searches. A Load that fails part-way
// leaves the handle open for the destructor, which unloads the library only after the declarations
// are deleted. DefaultModulePath is independent of this and only picks a path.
LoadedModule::~LoadedModule()
{
    // Declarations and their prototypes point into the module's code: they go first.
    for (CKObjectDeclaration* declaration : Declarations)
        delete declaration;
    Declarations.Clear();
    Records.clear();
    if (Handle)
        dlclose(Handle);
}

bool LoadedModule::Load(const std::string& path, std::string& error)
{
    Path = path;
    // RTLD_NOW resolves the module's undefined functions here, so a missing one fails the load
    // instead of ending the run at its first call.
    Handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!Handle) {
        const char* reason = dlerror();
        error = "cannot load module " + path + ": " + (reason ? reason : "unknown error");
        return false;
    }
    auto count = reinterpret_cast<CKGETPLUGININFOCOUNTFCT>(dlsym(Handle, "CKGetPluginInfoCount"));
    auto info = reinterpret_cast<CKGETPLUGININFOFCT>(dlsym(Handle, "CKGetPluginInfo"));
    auto registerDeclarations =
        reinterpret_cast<CKREGISTERBEHAVIORDECLARATIONSFCT>(dlsym(Handle, "RegisterBehaviorDeclarations"));
    if (!count || !info || !registerDeclarations) {
        error = "module " + path + " lacks an entry point (CKGetPluginInfoCount, CKGetPluginInfo, " +
                "RegisterBehaviorDeclarations)";
        return false;
    }
    int recordCount = count();
    if (recordCount < 0 || recordCount > 64) {
        error = "module " + path + " reports " + std::to_string(recordCount) + " plug-ins";
        return false;
    }
    for (int i = 0; i < recordCount; ++i) {
        CKPluginRecord* record = info(i);
        if (!record) {
            error = "module " + path + " has no plug-in record " + std::to_string(i);
            return false;
        }
        Records.push_back(record);
    }
    // Comes after all the checks, so a Load that returns false has registered no declarations.
    registerDeclarations(&Declarations);
    return true;
}

CKObjectDeclaration* LoadedModule::FindDeclaration(const char* name) const
{
    // Null entries are skipped, and the first match wins when two declarations share a name.
    for (CKObjectDeclaration* declaration : Declarations)
        if (declaration && std::strcmp(declaration->GetName(), name) == 0)
            return declaration;
    return nullptr;
}

std::string DefaultModulePath()
{
    char buffer[PATH_MAX];
    // readlink writes no terminating zero, so the string below is built from the returned length.
    ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (length <= 0)
        return "libkinemora.so";
    std::string exe(buffer, static_cast<size_t>(length));
    size_t slash = exe.rfind('/');
    std::string folder = slash == std::string::npos ? std::string(".") : exe.substr(0, slash);
    // In a build the module sits beside the command; in an installed tree (bin/ and lib/ under
    // one prefix, wherever it was moved) it is in lib/kinemora/.
    std::string beside = folder + "/libkinemora.so";
    std::string installed = folder + "/../lib/kinemora/libkinemora.so";
    // When neither file exists the path beside the executable is returned, and the load error
    // names that one.
    if (access(beside.c_str(), F_OK) != 0 && access(installed.c_str(), F_OK) == 0)
        return installed;
    return beside;
}
