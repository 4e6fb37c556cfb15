// The kinemora command: `kinemora play` plays a scene (the built-in demo without one),
// `kinemora info` lists what the module declares, or writes the reference for scene writers.
#include "host/CKContext.h"
#include "player/app/DemoScene.h"
#include "player/app/ModuleLoader.h"
#include "player/app/Play.h"
#include "player/app/PlayerHost.h"
#include "player/json/Text.h"
#include "player/outputs/OutputFile.h"
#include "player/outputs/PlayOutput.h"
#include "player/outputs/TerminalText.h"
#include "player/plot/Plot.h"
#include "player/reference/Info.h"
#include "player/reference/Reference.h"
#include "player/scene/Limits.h"
#include "player/scene/SceneJson.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace {

// MainHelp and PlayHelp both print this text, so an edit here shows in `kinemora --help` and in
// `kinemora play --help`. RunPlay does not read it: an option added to its loop has to be
// described here by hand, and one removed there has to go from here too.
const char* const PLAY_OPTIONS =
    "  --frames N           play N frames (default: the scene's \"frames\")\n"
    "  --trace FILE         write the trace, one JSON line per frame, to FILE; with \"-\" it goes\n"
    "                       to standard output and the summary to standard error\n"
    "  --trace-objects A,B  show only these 3D entities in the trace\n"
    "  --snapshot FILE.png  write the last frame as the scene's render camera sees it\n"
    "  --map FILE.png       write a top-down map: objects, hierarchy, the camera and its view,\n"
    "                       and the path each moving object took\n"
    "                       Either takes frames after the name: FILE.png@0,30,60 or\n"
    "                       FILE.png@every:10 writes FILE-0.png, FILE-30.png, ...\n"
    "  --sheet              pictures taken at several frames go into one contact sheet, FILE.png\n"
    "  --map-view VIEW      the map from the top (default), the front or the side\n"
    "  --html FILE.html     write a page that replays the run in 3D in a browser (three.js from\n"
    "                       libjs-three, read from $KINEMORA_THREE_DIR or /usr/share/javascript/three)\n"
    "  --gltf FILE.glb      write the run as an animated binary glTF 2.0 file\n"
    "  --module PATH        load this build of the module (default: libkinemora.so beside kinemora)\n"
    "  --strict             refuse the scene when it has warnings (a number that was most likely\n"
    "                       meant in other units, such as 5 for a Percentage), as errors are\n"
    "  --quiet              print no summary (warnings are still printed)\n"
    "  --help               show this help\n";

// Printed by MainHelp and, after INFO_HELP, by RunInfo for `kinemora info --help`. The options
// themselves are matched by hand in RunInfo's loop.
const char* const INFO_OPTIONS =
    "  NAME                 the reference's entry of one behaviour or manager (\"Look At\")\n"
    "  --json               write JSON instead of a table\n"
    "  --markdown           write the whole reference for scene writers (docs/behaviors.md)\n"
    "  --module PATH        load this build of the module (default: libkinemora.so beside kinemora)\n";

// Printed by MainHelp and by RunPlot's own help, which passes it through a %s, so a percent sign
// in it would come out as it is.
const char* const PLOT_OPTIONS =
    "  --object NAME        an object of the trace (give several to compare them)\n"
    "  --value VALUE        position.x, .y or .z; right, up, dir and scale likewise; size.x or .y;\n"
    "                       visible (0 or 1). Each value is drawn for each object\n"
    "  -o FILE              the plot: FILE.png or FILE.svg\n"
    "  --frames N           for a scene: play N frames instead of the scene's \"frames\"\n"
    "  --module PATH        for a scene: load this build of the module\n";

// The short form that Usage prints to standard error under each usage error. The long helps go to
// standard output instead, since there the user asked for them.
const char* const USAGE = "usage: kinemora play [SCENE] [options]\n"
                          "       kinemora plot TRACE|SCENE --object NAME --value VALUE -o FILE.png\n"
                          "       kinemora info [NAME | --json | --markdown] [--module PATH]\n"
                          "       kinemora --help\n";

// The leading std::string is what makes the + signs work: neighbouring literals are joined by the
// compiler, but the option texts are plain pointers, and two pointers cannot be added. Keep a
// std::string leftmost when rearranging the parts.
std::string MainHelp()
{
    return std::string("usage: kinemora <command> [options]\n"
                       "\n"
                       "Kinemora's player: loads the behaviour module through its exported entry points,\n"
                       "as a host engine does, and plays scenes with it headless.\n"
                       "\n"
                       "kinemora play [SCENE] [options]\n"
                       "  Plays SCENE (a JSON scene file, see docs/scene-format.md) frame by frame and prints\n"
                       "  a summary. Without SCENE it plays the demo scene built into kinemora.\n") +
           PLAY_OPTIONS +
           "\n"
           "kinemora plot TRACE|SCENE [options]\n"
           "  Draws values of a trace over frames as a PNG or SVG plot (a scene is played first).\n" +
           PLOT_OPTIONS +
           "\n"
           "kinemora info [NAME] [options]\n"
           "  Lists the module's plug-in records and every behaviour it declares, or writes the\n"
           "  reference: what each behaviour does, its parameters, outputs and example scene.\n" +
           INFO_OPTIONS +
           "\n"
           "Exit status: 0 on success; 2 for a usage error, a module that cannot be loaded or a\n"
           "scene that cannot be loaded (nothing is played then); 1 when an output could not be written.\n";
}

// The same option text as in MainHelp under a longer introduction. It returns a string by value,
// so a caller that takes c_str() of the result must use it within the same full expression, as
// RunPlay does.
std::string PlayHelp()
{
    return std::string("usage: kinemora play [SCENE] [options]\n"
                       "\n"
                       "Plays SCENE, a JSON scene file (docs/scene-format.md), headless frame by frame: it\n"
                       "loads the module, builds the scene, runs the behaviours and their links each frame,\n"
                       "calls the managers before each render and prints a summary on standard output.\n"
                       "Without SCENE it plays the demo scene built into kinemora (scenes/demo.json).\n"
                       "A scene with an error is refused with a message naming the file, the JSON path and\n"
                       "what is wrong, and nothing is played.\n"
                       "\n") +
           PLAY_OPTIONS +
           "\n"
           "Exit status: 0 when the scene played; 2 for a usage error, a module that cannot be loaded\n"
           "or a scene that cannot be loaded; 1 when the trace or a picture could not be written.\n";
}

const char* const INFO_HELP =
    "usage: kinemora info [NAME | --json | --markdown] [--module PATH]\n"
    "\n"
    "Loads the module through its three exported entry points, as a host does, and lists its\n"
    "plug-in records and every behaviour it declares with its prototype: inputs, outputs,\n"
    "parameters with their types and default texts, settings and flags.\n"
    "\n"
    "With NAME, or with --markdown for all of them, it writes the reference instead: the\n"
    "declarations merged with the text kept beside each behaviour's code, in Markdown.\n"
    "\n";

// Returns the exit status for a usage error, so that a parser can report and stop in one
// statement, `return Usage(...)`. Only the message is escaped, as it may quote an argument; USAGE
// is printed raw because its line breaks must remain.
int Usage(const std::string& message)
{
    std::fprintf(stderr, "kinemora: %s\n%s", EscapeForTerminal(message).c_str(), USAGE);
    return 2;
}

// A message that may quote the scene, its names or a path, printed on one line.
void PrintError(const std::string& message) { std::fprintf(stderr, "%s\n", EscapeForTerminal(message).c_str()); }

bool IsHelp(const char* arg) { return std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "-h") == 0; }

// Reads an option's value, written "--name value" or "--name=value". Returns false when `arg`
// is not that option; `missing` tells that it was, but without a value.
bool OptionValue(const char* name, int argc, char** argv, int& i, std::string& value, bool& missing)
{
    // The name has to be followed by '=' or by the end of the argument, so one option may be the
    // beginning of another: "--trace-objects" tested against "--trace" has '-' at index 7 and is
    // turned down. The order in which a caller tests its options therefore does not matter. On a
    // false return i, value and missing are untouched, which lets calls be chained.
    size_t length = std::strlen(name);
    const char* arg = argv[i];
    if (std::strncmp(arg, name, length) != 0)
        return false;
    // With '=' the value may be empty: "--map=" gives an empty value and leaves `missing` false.
    // Callers that cannot use an empty value have to test for both.
    if (arg[length] == '=') {
        value = arg + length + 1;
        return true;
    }
    if (arg[length] != '\0')
        return false;
    // The option was the last argument. The result is still true, so that the caller's chain stops
    // here and reports the lack, rather than going on to call it an unknown option.
    if (i + 1 >= argc) {
        missing = true;
        return true;
    }
    // Moves the caller's index onto the value, and the caller's own ++i then steps past it. The
    // next argument is taken whatever it looks like: this is how "--trace -" works, and also why
    // "--frames --quiet" reads "--quiet" as the number and is refused.
    value = argv[++i];
    return true;
}

// The reference, whole or one entry: the module started as a player starts it, so that its
// managers have registered their attributes.
int RunReference(const std::string& modulePath, const std::string& name)
{
    PlayerHost host;
    std::string error;
    // Start comes before the module and the context are asked for: both are taken from the host
    // below, and a failed start ends the command with status 2.
    if (!host.Start(modulePath, error)) {
        std::fprintf(stderr, "kinemora: %s\n", error.c_str());
        return 2;
    }
    const std::vector<ReferenceText>& texts = EmbeddedReferenceTexts();
    std::string markdown;
    // An empty name asks for the whole reference. RunInfo passes one only when --markdown was
    // given, because otherwise it calls this function with the name it read.
    bool written = name.empty()
                       ? WriteReference(texts, host.GetModule(), host.GetContext(), markdown, error)
                       : WriteReferenceEntry(texts, host.GetModule(), host.GetContext(), name, markdown, error);
    if (!written) {
        std::fprintf(stderr, "kinemora: %s\n", error.c_str());
        return 2;
    }
    // The text is built completely in memory first, so a failure above leaves standard output
    // empty instead of holding half a reference.
    std::fputs(markdown.c_str(), stdout);
    return 0;
}

// Parses everything first, then takes one of two routes: a name or --markdown goes to
// RunReference, which starts a PlayerHost, while the table and the JSON listing only load the
// module beside a plain context.
int RunInfo(int argc, char** argv)
{
    bool json = false, markdown = false;
    std::string name;
    std::string modulePath = DefaultModulePath();
    for (int i = 0; i < argc; ++i) {
        std::string value;
        bool missing = false;
        if (std::strcmp(argv[i], "--json") == 0) {
            json = true;
        } else if (std::strcmp(argv[i], "--markdown") == 0) {
            markdown = true;
        } else if (OptionValue("--module", argc, argv, i, value, missing)) {
            if (missing)
                return Usage("--module needs a path");
            modulePath = value;
        } else if (IsHelp(argv[i])) {
            // Help ends the parsing at once with status 0. Arguments before it have already been
            // checked, those after it are not looked at.
            std::fputs(INFO_HELP, stdout);
            std::fputs(INFO_OPTIONS, stdout);
            return 0;
        } else if (argv[i][0] == '-' && argv[i][1] != '\0') {
            // A lone "-" is not an option here and falls through to be taken as the name; the same
            // test in RunPlay and RunPlot lets it through as a path.
            return Usage(std::string("unknown option for info: ") + argv[i]);
        } else if (!name.empty()) {
            return Usage("info takes one name, not \"" + name + "\" and \"" + argv[i] +
                         "\" (quote a name with blanks)");
        } else {
            name = argv[i];
        }
    }
    // The three flags are added as 0 or 1, since ! binds tighter than + and + tighter than >.
    // `--json "Look At"` gives 1 + 0 + 1 = 2 and is refused; no argument gives 0, which means the
    // table.
    if (json + markdown + !name.empty() > 1)
        return Usage("info takes one of NAME, --json and --markdown");
    // --json cannot be set on this route, as the test above has refused it together with either of
    // these.
    if (markdown || !name.empty())
        return RunReference(modulePath, name);
    CKContext context;
    LoadedModule module;
    std::string error;
    if (!module.Load(modulePath, error)) {
        PrintError("kinemora: " + error);
        return 2;
    }
    std::string text = json ? DescribeModuleJson(module, context) : DescribeModuleText(module, context);
    std::fputs(text.c_str(), stdout);
    return 0;
}

// Whether two paths name the same file, or would once written: an existing file is compared
// by what it is, a new one by where it would be.
bool SameFile(const std::string& a, const std::string& b)
{
    std::error_code ec;
    // Compares the files themselves, so a hard link or a symbolic link to the same file counts as
    // the same even though the paths differ. A character device is the exception, as it holds
    // nothing that a second output would overwrite.
    if (std::filesystem::equivalent(a, b, ec))
        return !std::filesystem::is_character_file(a, ec); // /dev/null may take several outputs
    namespace fs = std::filesystem;
    // For files that do not exist yet. weakly_canonical resolves the part of the path that exists
    // and tidies the rest as text, so "new.png" and "./new.png" come out equal. The paths are made
    // absolute first because a relative one with no existing part would stay relative and never
    // match its absolute form.
    return fs::weakly_canonical(fs::absolute(a, ec), ec) == fs::weakly_canonical(fs::absolute(b, ec), ec) && !ec;
}

// Works in four stages: read the arguments into a PlayRequest, check the options against each
// other, check that the outputs do not collide, then read the scene and hand the request to
// PlayScene. The first three return through Usage before any output is opened, so a mistyped
// command changes no file.
int RunPlay(int argc, char** argv)
{
    PlayRequest request;
    request.ModulePath = DefaultModulePath();
    std::string scenePath;
    bool sceneGiven = false, quiet = false, sheet = false;
    for (int i = 0; i < argc; ++i) {
        const char* arg = argv[i];
        std::string value;
        bool missing = false;
        if (IsHelp(arg)) {
            std::fputs(PlayHelp().c_str(), stdout);
            return 0;
        } else if (std::strcmp(arg, "--quiet") == 0 || std::strcmp(arg, "-q") == 0) {
            quiet = true;
        } else if (std::strcmp(arg, "--strict") == 0) {
            request.WarningsAreErrors = true;
        } else if (OptionValue("--frames", argc, argv, i, value, missing)) {
            // Each valued option repeats this pattern: `missing` means that no argument followed.
            if (missing)
                return Usage("--frames needs a number");
            char* end = nullptr;
            // strtol sets errno when a number is out of range but does not clear it on success, so
            // a value left by an earlier call would make a good number look bad.
            errno = 0;
            long frames = std::strtol(value.c_str(), &end, 10);
            // For "12x" strtol stops at the x, so *end is not the terminator. An empty value needs
            // its own test: there strtol stops at the terminator straight away and returns 0,
            // which would pass as zero frames.
            if (value.empty() || *end != '\0' || errno != 0 || frames < 0)
                return Usage("--frames takes a whole number from 0, not \"" + value + "\"");
            // Tested while the number is still a long, before the cast to int below could cut it.
            if (frames > MAX_FRAMES)
                return Usage("--frames " + value + " is more than " + std::to_string(MAX_FRAMES) + " (the limit)");
            request.Frames = static_cast<int>(frames);
        } else if (OptionValue("--trace-objects", argc, argv, i, value, missing)) {
            if (missing || value.empty())
                return Usage("--trace-objects needs names separated by commas");
            request.NarrowTrace = true;
            std::set<std::string> seen;
            size_t start = 0;
            // Takes one name a turn. For "A,B" the comma is at 1, giving "A" and a new start of 2;
            // no further comma is found, so the rest, "B", is the last name. For "A," the start
            // becomes 2, the length of the text, where substr gives an empty string, and the name
            // is refused.
            for (;;) {
                size_t comma = value.find(',', start);
                std::string name = value.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
                if (name.empty())
                    return Usage("--trace-objects: an empty name in \"" + value + "\"");
                // insert reports in `second` whether the name was new, so the one call both
                // records it and finds a repeat.
                if (!seen.insert(name).second)
                    return Usage("--trace-objects: \"" + name + "\" is given twice");
                request.TraceObjects.push_back(name);
                if (comma == std::string::npos)
                    break;
                start = comma + 1;
            }
        } else if (OptionValue("--trace", argc, argv, i, value, missing)) {
            if (missing || value.empty())
                return Usage("--trace needs a file, or - for standard output");
            // Only the exact text "-" means standard output; a file of that name can still be
            // written as "./-". When --trace is repeated the last one counts, as both fields are
            // set again.
            request.Trace = value == "-" ? TraceTarget::Stdout : TraceTarget::File;
            request.TracePath = value;
        } else if (OptionValue("--snapshot", argc, argv, i, value, missing)) {
            if (missing || value.empty())
                return Usage("--snapshot needs a file name");
            std::string error;
            // Separates the frame list after '@' from the file name, so that the path kept in the
            // request, and compared with the other outputs below, is the name alone.
            if (!SplitPictureFrames(value, request.SnapshotPath, request.SnapshotFrames, error))
                return Usage("--snapshot: " + error);
        } else if (OptionValue("--map-view", argc, argv, i, value, missing)) {
            // A missing value leaves `value` empty, which matches none of the three and so reaches
            // the same error; only then is the quoted value left out of the message.
            if (value == "top" || value == "front" || value == "side")
                request.MapView = value == "top" ? 0 : value == "front" ? 1 : 2;
            else
                return Usage("--map-view takes top, front or side" + (missing ? std::string() : ", not \"" + value + "\""));
        } else if (OptionValue("--map", argc, argv, i, value, missing)) {
            if (missing || value.empty())
                return Usage("--map needs a file name");
            std::string error;
            if (!SplitPictureFrames(value, request.MapPath, request.MapFrames, error))
                return Usage("--map: " + error);
        } else if (std::strcmp(arg, "--sheet") == 0) {
            sheet = true;
        } else if (OptionValue("--html", argc, argv, i, value, missing)) {
            if (missing || value.empty())
                return Usage("--html needs a file name");
            request.HtmlPath = value;
        } else if (OptionValue("--gltf", argc, argv, i, value, missing)) {
            if (missing || value.empty())
                return Usage("--gltf needs a file name");
            request.GltfPath = value;
        } else if (OptionValue("--module", argc, argv, i, value, missing)) {
            if (missing || value.empty())
                return Usage("--module needs a path");
            request.ModulePath = value;
        } else if (arg[0] == '-' && arg[1] != '\0') {
            return Usage(std::string("unknown option for play: ") + arg);
        } else if (sceneGiven) {
            return Usage("play takes one scene, not \"" + scenePath + "\" and \"" + arg + "\"");
        } else {
            // Refused here because an empty argument, such as an unset shell variable in quotes,
            // would otherwise be tried as a scene file. Whether to play the demo is decided by
            // sceneGiven, not by an empty path.
            if (arg[0] == '\0')
                return Usage("the scene's path is empty (to play the demo, give no scene)");
            scenePath = arg;
            sceneGiven = true;
        }
    }
    // These checks wait for the end of the loop because options come in any order:
    // `--trace-objects A --trace t.jsonl` is valid although the trace is not yet known when the
    // names are read.
    if (request.NarrowTrace && request.Trace == TraceTarget::None)
        return Usage("--trace-objects narrows the trace: give --trace too");
    if (sheet && !request.SnapshotFrames.Given() && !request.MapFrames.Given())
        return Usage("--sheet gathers pictures taken at several frames: give them, as in --map map.png@every:10");
    // Set on both, since --sheet is one switch for snapshots and maps alike; the check above has
    // made sure that at least one of them has frames.
    request.SnapshotFrames.Sheet = request.MapFrames.Sheet = sheet;
    // Each output its own file, and none of them the scene.
    std::vector<std::pair<const char*, std::string>> outputs;
    // Only a trace that goes to a file is listed. For standard output TracePath is "-", which
    // names no file and must not be compared with the others.
    if (request.Trace == TraceTarget::File)
        outputs.push_back({"--trace", request.TracePath});
    if (!request.SnapshotPath.empty())
        outputs.push_back({"--snapshot", request.SnapshotPath});
    if (!request.MapPath.empty())
        outputs.push_back({"--map", request.MapPath});
    if (!request.HtmlPath.empty())
        outputs.push_back({"--html", request.HtmlPath});
    if (!request.GltfPath.empty())
        outputs.push_back({"--gltf", request.GltfPath});
    // Compares each output with the scene and then with those before it, so every pair is seen
    // once: with three outputs the pairs are (1,0), (2,0) and (2,1). The demo has no file, hence
    // the test of sceneGiven. A new kind of output file must be added to the list above to be
    // covered.
    for (size_t i = 0; i < outputs.size(); ++i) {
        if (sceneGiven && SameFile(outputs[i].second, scenePath))
            return Usage(std::string(outputs[i].first) + " " + outputs[i].second + " would overwrite the scene");
        for (size_t j = 0; j < i; ++j)
            if (SameFile(outputs[i].second, outputs[j].second))
                return Usage(std::string(outputs[j].first) + " and " + outputs[i].first + " both write " +
                             outputs[i].second);
    }

    std::string error;
    if (!sceneGiven) {
        request.SceneText = DemoSceneText();
        request.SceneName = DEMO_SCENE_NAME;
    } else {
        // The scene is read in full before playing starts, and the request carries its text; the
        // path goes along only as SceneName.
        if (!ReadSceneFile(scenePath, request.SceneText, error)) {
            PrintError("kinemora: " + error);
            return 2;
        }
        request.SceneName = scenePath;
    }
    // The trace on standard output must stay pure JSON Lines: the summary then goes to stderr.
    FILE* summaryOut = request.Trace == TraceTarget::Stdout ? stderr : stdout;
    // Progress is meant for a person watching: it is off when standard error is redirected, so
    // that a log does not collect it. --quiet turns it off too, but leaves the warnings below on.
    request.ShowProgress = !quiet && isatty(STDERR_FILENO);
    request.ShowWarnings = true;

    // Ctrl-C or a SIGTERM mid-run leaves no temporary output behind.
    InstallInterruptCleanup();
    PlayResult result = PlayScene(request);
    if (result.ExitCode == 0 && !quiet)
        std::fputs(FormatSummary(result.Stats).c_str(), summaryOut);
    // Status 1 may come with several lines, already escaped one by one. PrintError is not used for
    // them because it would escape the text again and put it on one line.
    if (result.ExitCode == 1)
        std::fprintf(stderr, "%s\n", result.Error.c_str()); // one escaped line per output that failed
    else if (result.ExitCode != 0)
        PrintError(result.Error);
    return result.ExitCode;
}

// `kinemora plot`: values over frames from a trace, or from a scene played in memory.
int RunPlot(int argc, char** argv)
{
    std::string inputPath, outputPath, modulePath = DefaultModulePath();
    std::vector<std::string> objects, values;
    // -1 stands for no --frames. The parser below refuses negative numbers, so a user cannot give
    // it, and it is passed on unchanged in the request.
    int frames = -1;
    for (int i = 0; i < argc; ++i) {
        std::string value;
        bool missing = false;
        if (IsHelp(argv[i])) {
            std::printf("usage: kinemora plot TRACE|SCENE [options]\n\n"
                        "Draws values of the trace over frames. TRACE is what `kinemora play --trace` wrote;\n"
                        "a SCENE is played first, as `kinemora play` would.\n\n%s",
                        PLOT_OPTIONS);
            return 0;
        } else if (OptionValue("--object", argc, argv, i, value, missing)) {
            if (missing || value.empty())
                return Usage("--object needs a name");
            objects.push_back(value);
        } else if (OptionValue("--value", argc, argv, i, value, missing)) {
            if (missing || value.empty())
                return Usage("--value needs a value, such as position.y");
            // Both spellings share one branch: the second call runs only if the first did not
            // match, and a call that does not match changes nothing. "-oFILE" without a blank or
            // '=' matches neither and is reported as unknown.
            values.push_back(value);
        } else if (OptionValue("-o", argc, argv, i, value, missing) ||
                   OptionValue("--output", argc, argv, i, value, missing)) {
            if (missing || value.empty())
                return Usage("-o needs a file name");
            outputPath = value;
        } else if (OptionValue("--frames", argc, argv, i, value, missing)) {
            char* end = nullptr;
            long n = missing ? -1 : std::strtol(value.c_str(), &end, 10);
            // `missing` has to be tested first: in that case strtol was not called, `end` is still
            // null and *end must not be read. A number too large for a long comes back as the
            // largest long, which the range test turns down.
            if (missing || value.empty() || *end != '\0' || n < 0 || n > MAX_FRAMES)
                return Usage("--frames takes a whole number from 0 to " + std::to_string(MAX_FRAMES));
            frames = static_cast<int>(n);
        } else if (OptionValue("--module", argc, argv, i, value, missing)) {
            if (missing || value.empty())
                return Usage("--module needs a path");
            modulePath = value;
        } else if (argv[i][0] == '-' && argv[i][1] != '\0') {
            return Usage(std::string("unknown option for plot: ") + argv[i]);
        } else if (!inputPath.empty()) {
            return Usage("plot takes one trace or scene, not \"" + inputPath + "\" and \"" + argv[i] + "\"");
        } else {
            inputPath = argv[i];
        }
    }
    if (inputPath.empty())
        return Usage("plot needs a trace or a scene");
    if (objects.empty() || values.empty())
        return Usage("plot needs at least one --object and one --value");
    if (outputPath.empty())
        return Usage("plot needs -o FILE.png or FILE.svg");
    // The extension chooses the drawing format further down. It is checked here so that a wrong
    // one is reported before a scene, which may take long, is played.
    std::string extension = Lower(std::filesystem::path(outputPath).extension().string());
    if (extension != ".png" && extension != ".svg")
        return Usage("-o " + outputPath + ": the plot is written as .png or .svg");
    if (SameFile(outputPath, inputPath))
        return Usage("-o " + outputPath + " would overwrite the input");

    // A trace is read a record at a time from the file; a scene, held to the scene file's size
    // limit, is played first into a trace in memory. The first line tells them apart: a trace's
    // is a whole record with its frame number.
    std::ifstream in(inputPath, std::ios::binary);
    if (!in) {
        PrintError("kinemora: cannot read " + inputPath + ": " + std::strerror(errno));
        return 2;
    }
    std::string firstLine, error;
    // An empty file makes getline fail and leaves the line empty; that does not parse, so the file
    // goes down the scene route.
    std::getline(in, firstLine);
    // With false as the third argument parse does not throw on bad text but returns a discarded
    // value. That is the normal case for a scene spread over several lines, whose first line may
    // be just "{". A scene written on one line does parse, and is told from a trace by its
    // "kinemora_scene" key.
    Json first = Json::parse(firstLine, nullptr, false);
    bool isTrace = !first.is_discarded() && first.is_object() && first.contains("frame") &&
                   !first.contains("kinemora_scene");
    std::vector<PlotSeries> series;
    bool read = false;
    if (isTrace) {
        // The first record was consumed by the test and is needed again. The state is cleared
        // before seeking because a trace of one line without a line break has already hit the end
        // of the file.
        in.clear();
        in.seekg(0);
        read = ReadPlotSeries(in, objects, values, series, error);
    } else {
        // ReadSceneFile takes the path and reads the file itself, so this stream is no longer
        // needed.
        in.close();
        std::string text;
        if (!ReadSceneFile(inputPath, text, error)) {
            PrintError("kinemora: " + error);
            return 2;
        }
        Json document;
        std::string trace;
        // Text that is not JSON and JSON without the key both go to the else branch.
        // ReadPlotSeries gets the same `error` string afterwards and its failure is the one
        // reported.
        if (ParseSceneText(text, inputPath, document, error) && document.contains("kinemora_scene")) {
            PlayRequest request;
            request.SceneText = text;
            request.SceneName = inputPath;
            request.ModulePath = modulePath;
            request.Frames = frames;
            // The trace comes back in result.Trace, so nothing is written to disk for it.
            request.Trace = TraceTarget::Memory;
            request.ShowWarnings = true;
            PlayResult result = PlayScene(request);
            // The status of the failed play becomes that of the plot command, and no plot is
            // opened.
            if (result.ExitCode != 0) {
                PrintError(result.Error);
                return result.ExitCode;
            }
            trace = std::move(result.Trace);
        } else {
            trace = std::move(text); // not a scene: read as a trace, to say where it is not one
        }
        // From here a played scene and text taken for a trace are handled alike, by the same
        // reader as a trace file.
        std::istringstream lines(trace);
        read = ReadPlotSeries(lines, objects, values, series, error);
    }
    if (!read) {
        PrintError("kinemora: " + inputPath + ": " + error);
        return 2;
    }
    OutputFile file;
    if (!file.Open(outputPath, "plot", error)) {
        PrintError(error);
        return 2;
    }
    std::string reason;
    // Commit is tried only when the drawing succeeded, since || stops at the first failure. Either
    // failure fills `reason` and ends in Abandon, so a plot that was only partly drawn is not
    // committed.
    if (!DrawPlot(file.Get(), extension == ".png" ? PlotFormat::Png : PlotFormat::Svg, series,
                  std::filesystem::path(inputPath).filename().string(), reason) ||
        !file.Commit(reason)) {
        file.Abandon();
        std::fprintf(stderr, "%s\n", OutputFailure("plot", outputPath, reason).c_str());
        return 1;
    }
    return 0;
}

// What standard output took must have reached it: a write that failed (a full device, a closed
// file) makes a successful run exit 1, with the system's reason.
int CheckStandardOutput(int code)
{
    // An error code left over from earlier work, such as a failed lookup of a file, must not be
    // reported as the reason for a write that failed.
    errno = 0;
    // Both tests are needed: fflush reports what fails now, while ferror remembers a write that
    // failed earlier, after which the flush itself may succeed. In that second case errno is still
    // 0 and the message says "write error".
    if (std::fflush(stdout) == 0 && !std::ferror(stdout))
        return code;
    int reason = errno;
    std::fprintf(stderr, "kinemora: writing to standard output failed: %s\n",
                 reason ? std::strerror(reason) : "write error");
    // A command that had already failed keeps its own status, so a 2 is not turned into a 1.
    return code == 0 ? 1 : code;
}

// Each command gets only its own arguments, counted from 0: for `kinemora play a.json --quiet`
// argc is 4, and RunPlay receives 2 arguments starting at "a.json". With `kinemora play` alone it
// receives none, and the demo is played. The test for fewer than two comes first because argv[1]
// is read next and argc - 2 must not be negative.
int Dispatch(int argc, char** argv)
{
    if (argc < 2)
        return Usage("no command given");
    const char* command = argv[1];
    if (IsHelp(command) || std::strcmp(command, "help") == 0) {
        std::fputs(MainHelp().c_str(), stdout);
        return 0;
    }
    if (std::strcmp(command, "play") == 0)
        return RunPlay(argc - 2, argv + 2);
    if (std::strcmp(command, "info") == 0)
        return RunInfo(argc - 2, argv + 2);
    if (std::strcmp(command, "plot") == 0)
        return RunPlot(argc - 2, argv + 2);
    return Usage(std::string("unknown command: ") + command);
}

} // namespace

// Dispatch runs to its end before CheckStandardOutput is entered, so the check sees everything a
// command printed, and its result is the exit status of the process. Commands must return their
// status rather than call exit, which would bypass the check.
int main(int argc, char** argv)
{
    // Into a file or a pipe, output is kept until the end (up to a megabyte), so that a failed
    // write shows with its reason when it is flushed there.
    static char buffer[1 << 20];
    // setvbuf has to come before the first output on the stream. The buffer is static because the
    // C library may still use it after main has returned, when it flushes and closes the stream; a
    // local array would be gone by then.
    if (!isatty(STDOUT_FILENO))
        std::setvbuf(stdout, buffer, _IOFBF, sizeof buffer);
    return CheckStandardOutput(Dispatch(argc, argv));
}
