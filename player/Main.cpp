// The kinemora command: `kinemora info` lists what the module declares.
#include "host/CKContext.h"
#include "player/Info.h"
#include "player/ModuleLoader.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

const char* const USAGE = "usage: kinemora info [--json] [--module PATH]\n"
                          "       kinemora --help\n";

const char* const INFO_HELP =
    "usage: kinemora info [--json] [--module PATH]\n"
    "\n"
    "Loads the module through its three exported entry points, as a host does, and lists its\n"
    "plug-in records and every behaviour it declares with its prototype: inputs, outputs,\n"
    "parameters with their types and default texts, settings and flags.\n"
    "\n"
    "  --json         write JSON instead of a table\n"
    "  --module PATH  load this build of the module (default: libkinemora.so beside kinemora)\n";

// Prints the message and the usage to stderr and returns 2 as the exit status, so a caller can end
// with `return Usage(...)`.
int Usage(const char* message)
{
    std::fprintf(stderr, "kinemora: %s\n%s", message, USAGE);
    return 2;
}

// argv here starts after the command: main passes argc - 2 and argv + 2, so `kinemora info --json`
// arrives as argc 1 with argv[0] "--json".
int RunInfo(int argc, char** argv)
{
    bool json = false;
    std::string modulePath = DefaultModulePath();
    for (int i = 0; i < argc; ++i) {
        // --module takes the next argument and, when repeated, the last path wins. As the final
        // argument it has no path, fails the i + 1 < argc test and ends in the unknown option
        // message.
        if (std::strcmp(argv[i], "--json") == 0)
            json = true;
        else if (std::strcmp(argv[i], "--module") == 0 && i + 1 < argc)
            modulePath = argv[++i];
        else if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            // Help ends the command here, before a module is loaded, so it works without one.
            std::fputs(INFO_HELP, stdout);
            return 0;
        } else
            return Usage((std::string("unknown option for info: ") + argv[i]).c_str());
    }
    // Locals are destroyed in reverse order, so the context, declared first, outlives the module.
    CKContext context;
    LoadedModule module;
    std::string error;
    if (!module.Load(modulePath, error)) {
        std::fprintf(stderr, "kinemora: %s\n", error.c_str());
        return 2;
    }
    std::string text = json ? DescribeModuleJson(module, context) : DescribeModuleText(module, context);
    std::fputs(text.c_str(), stdout);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return Usage("no command given");
    const char* command = argv[1];
    if (std::strcmp(command, "--help") == 0 || std::strcmp(command, "-h") == 0 || std::strcmp(command, "help") == 0) {
        std::fputs(USAGE, stdout);
        return 0;
    }
    if (std::strcmp(command, "info") == 0)
        return RunInfo(argc - 2, argv + 2);
    return Usage((std::string("unknown command: ") + command).c_str());
}
