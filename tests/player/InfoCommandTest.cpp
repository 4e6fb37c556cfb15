// `kinemora info` as a user runs it: the table, the JSON, a module that cannot be loaded, and the
// reference (whole, checked against docs/behaviors.md, and one entry by name).
#include "tests/support/TestPaths.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace {

// What one run of the player leaves behind. The tests assert on `exitCode` first and print
// `output` with the failure, so a player that could not start or stopped early shows what it said.
struct PlayerRun {
    // 0 to 255 from a normal exit. -1 means the pipe could not be opened or the process did not
    // exit normally, so it can't be mistaken for a real status.
    int exitCode;
    // Both streams in the order they reached the pipe. Empty if the player never started.
    std::string output;
};

// Runs the player with arguments; standard error is folded into the output.
PlayerRun RunPlayer(const std::string& arguments)
{
    // `popen` hands this string to the shell, so a caller quotes a name that contains a space, as
    // in `info 'look at'`, to make it one argument.
    std::string command = TestPlayerPath() + " " + arguments + " 2>&1";
    PlayerRun run{-1, {}};
    FILE* pipe = popen(command.c_str(), "r");
    // The run still holds -1 and no text here, so a caller that expects 0 or 2 fails instead of
    // reading an empty success.
    if (!pipe)
        return run;
    char buffer[4096];
    size_t n;
    // `fread` returns 0 at end of file or on an error, and the buffer is not null-terminated,
    // hence the append with a count. Reading to the end before `pclose` matters: closing the pipe
    // early could stop a player that is still writing.
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
        run.output.append(buffer, n);
    // `pclose` waits for the child and returns a wait status, not the exit code, so the code has
    // to be taken out with the macros below. A command the shell cannot find comes back as a
    // normal exit with 127.
    int status = pclose(pipe);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

// Every prototype the module declares, in declaration order: inputs, outputs, then its
// parameters as `kind index "name" Type`, with `= "default text"` where one is declared.
// Locals and settings share one index sequence and are listed in it.
struct PrototypeRow {
    // Compared with the declaration at the same position, and used as the trace label when a row
    // fails.
    const char* name;
    // Compared as whole lists, so order and length count as well as the text. For "Move To" the
    // parameters run in 0 to 4, out 0 and 1, local 0 to 3, then setting 4.
    std::vector<std::string> inputs, outputs, parameters;
};

// Pin names shared by many rows. These lists must stay above `PROTOTYPES`: objects at namespace
// scope in one file are initialized from top to bottom, and the rows copy these vectors.
const std::vector<std::string> IN = {"In"}, OUT = {"Out"};
const std::vector<std::string> LOOP_IN = {"In", "Loop In"}, LOOP_OUT = {"Out", "Loop Out"};
// Serves as an input list only; the rows that use it spell out their own outputs.
const std::vector<std::string> ON_OFF = {"On", "Off"};

// Row i is checked against declaration i, so a new prototype goes in at its place in the
// declaration order, not at the end by default. A row without `=` expects a null default. Text
// that contains `)"`, such as "Duration (ms)", needs the `R"-(...)-"` form, because a plain raw
// string would end at that point.
const PrototypeRow PROTOTYPES[] = {
    {"Add Child", IN, OUT, {R"(in 0 "Child" 3D Entity)"}},
    {"Scale", IN, OUT,
     {R"(in 0 "Scaling Vector" Vector = "1,1,1")", R"(in 1 "Hierarchy" Boolean = "TRUE")",
      R"(in 2 "Absolute" Boolean = "FALSE")"}},
    {"Get Euler Orientation", IN, OUT,
     {R"(out 0 "X" Angle = "0:0")", R"(out 1 "Y" Angle = "0:0")", R"(out 2 "Z" Angle = "0:0")"}},
    {"Rotate", IN, OUT,
     {R"(in 0 "Axis Of Rotation" Vector = "0,1,0")", R"(in 1 "Angle Of Rotation" Angle = "0:2")",
      R"(in 2 "Referential" 3D Entity)", R"(in 3 "Hierarchy" Boolean = "TRUE")"}},
    {"Rotate Around", IN, OUT,
     {R"(in 0 "Axis Of Rotation" Vector = "0,1,0")", R"(in 1 "Angle Of Rotation" Angle = "0:2")",
      R"(in 2 "Referential" 3D Entity)", R"(in 3 "Keep Orientation" Boolean = "TRUE")",
      R"(in 4 "Hierarchy" Boolean = "TRUE")"}},
    {"Set Scale", IN, OUT, {R"(in 0 "Scale Vector" Vector = "2,2,2")", R"(in 1 "Hierarchy" Boolean = "TRUE")"}},
    {"Set Euler Orientation", IN, OUT,
     {R"(in 0 "Orientation" Euler Angles)", R"(in 1 "Hierarchy" Boolean = "TRUE")",
      R"(in 2 "Referential" 3D Entity)", R"(setting 0 "Merge Angles Params" Boolean = "TRUE")"}},
    {"Set Local Matrix", IN, OUT, {R"(in 0 "Local Matrix" Matrix)", R"(in 1 "Hierarchy" Boolean = "TRUE")"}},
    {"Set Orientation", IN, OUT,
     {R"(in 0 "Dir" Vector = "0,0,1")", R"(in 1 "Up" Vector = "0,1,0")", R"(in 2 "Hierarchy" Boolean = "TRUE")",
      R"(in 3 "Referential" 3D Entity)", R"(in 4 "Local Dir" Vector = "0,0,1")",
      R"(in 5 "Local Up" Vector = "0,1,0")"}},
    {"Set Parent", IN, OUT, {R"(in 0 "Parent" 3D Entity)"}},
    {"Set Position", IN, OUT,
     {R"(in 0 "Position" Vector)", R"(in 1 "Referential" 3D Entity)", R"(in 2 "Hierarchy" Boolean = "TRUE")"}},
    {"Set Quaternion Orientation", IN, OUT,
     {R"(in 0 "Orientation" Quaternion = "0:0")", R"(in 1 "Hierarchy" Boolean = "TRUE")",
      R"(in 2 "Referential" 3D Entity)"}},
    {"Set World Matrix", IN, OUT, {R"(in 0 "World Matrix" Matrix)", R"(in 1 "Hierarchy" Boolean = "TRUE")"}},
    {"Translate", IN, OUT,
     {R"(in 0 "Translate Vector" Vector)", R"(in 1 "Referential" 3D Entity)",
      R"(in 2 "Hierarchy" Boolean = "TRUE")"}},
    {"Billboard", IN, OUT,
     {R"(in 0 "Face Index" Integer = "-1")", R"(in 1 "Local Dir" Vector = "0,0,1")",
      R"(in 2 "Local Up" Vector = "0,1,0")", R"(in 3 "Texture Factor" Float = "1.0f")",
      R"(in 4 "Apply Transformation" Boolean = "TRUE")", R"(in 5 "Scale Instead Of Move" Boolean = "TRUE")",
      R"(out 0 "World Matrix" Matrix)"}},
    {"Keep At Constant Distance", IN, OUT,
     {R"(in 0 "Position" Vector)", R"(in 1 "Referential" 3D Entity)", R"(in 2 "Distance" Float)",
      R"(in 3 "Attenuation" Float = "0.0")", R"(in 4 "Hierarchy" Boolean = "TRUE")",
      R"(setting 0 "Time Based" Boolean = "TRUE")"}},
    {"Look At", IN, OUT,
     {R"(in 0 "Position" Vector)", R"(in 1 "Referential" 3D Entity)",
      R"(in 2 "Following Speed" Percentage = "10")", R"(in 3 "Hierarchy" Boolean = "TRUE")",
      R"(setting 0 "Time Based" Boolean = "TRUE")", R"(setting 1 "Direction" Direction = "Z")",
      R"(setting 2 "Roll" Angle = "0:0")"}},
    {"Look At Pos", IN, OUT,
     {R"(in 0 "Target Position" Vector)", R"(in 1 "Following Speed" Percentage = "100")",
      R"(in 2 "Hierarchy" Boolean = "TRUE")"}},
    {"Mimic", IN, OUT,
     {R"(in 0 "Object" 3D Entity)", R"(in 1 "Copy Position" Boolean = "TRUE")",
      R"(in 2 "Position Speed" Percentage = "100")", R"(in 3 "Copy Orientation" Boolean = "TRUE")",
      R"(in 4 "Orientation Speed" Percentage = "100")", R"(in 5 "Copy Scale" Boolean = "TRUE")",
      R"(in 6 "Scale Speed" Percentage = "100")", R"(in 7 "Hierarchy" Boolean = "TRUE")",
      R"(setting 0 "Time Based" Boolean = "TRUE")"}},
    {"Move To", LOOP_IN, LOOP_OUT,
     {R"(in 0 "Destination Point" Vector)", R"(in 1 "Destination Referential" 3D Entity)",
      R"-(in 2 "Duration (ms)" Time = "0m 3s 0ms")-", R"(in 3 "Progression Curve" 2D Curve)",
      R"(in 4 "Hierarchy" Boolean = "TRUE")", R"(out 0 "Progression" Percentage = "0")",
      R"(out 1 "Value" Float = "0")", R"(local 0 "" Integer)", R"(local 1 "" Float)", R"(local 2 "" Float)",
      R"(local 3 "" Vector)", R"(setting 4 "Time Based" Boolean = "TRUE")"}},
    {"Add Control Point", IN, OUT,
     {R"(in 0 "Position" Vector)", R"(in 1 "Referential" 3D Entity)",
      R"(in 2 "Prior Point Index" Integer = "-1")", R"(out 0 "Curve Point" Curve Point)",
      R"(out 1 "Percentage" Percentage = "0")", R"(setting 0 "Dynamic" Boolean = "TRUE")",
      R"(setting 1 "Update Percentage" Boolean = "FALSE")"}},
    {"Get Control Point Properties", IN, OUT,
     {R"(out 0 "Bias" Float)", R"(out 1 "Tension" Float)", R"(out 2 "Continuity" Float)",
      R"(out 3 "Linear" Boolean)"}},
    {"Get Curve Properties", IN, OUT,
     {R"(out 0 "Open" Boolean)", R"(out 1 "Number Of Steps" Integer)", R"(out 2 "Fitting Coef" Float)",
      R"(out 3 "Length" Float)"}},
    {"Curve Follow", LOOP_IN, LOOP_OUT,
     {R"(in 0 "Curve to cover" Curve)", R"(in 1 "Duration" Time = "0m 3s 0ms")",
      R"(in 2 "Progression Curve" 2D Curve)", R"(in 3 "Hierarchy" Boolean = "TRUE")",
      R"(out 0 "Progression" Percentage = "0")", R"(out 1 "Value" Float = "0")", R"(local 0 "" Integer = "0")",
      R"(local 1 "" Float)", R"(local 2 "" Float)", R"(setting 3 "Time Based" Boolean = "TRUE")"}},
    {"Remove Control Point", IN, OUT, {R"(in 0 "CurvePoint Object" Curve Point)"}},
    {"Set Control Point Properties", IN, OUT,
     {R"(in 0 "Bias" Float)", R"(in 1 "Tension" Float)", R"(in 2 "Continuity" Float)",
      R"(in 3 "Linear" Boolean)"}},
    {"Set Curve Properties", IN, OUT,
     {R"(in 0 "Open" Boolean)", R"(in 1 "Number Of Steps" Integer)", R"(in 2 "Fitting Coef" Float)"}},
    {"Position On Curve", IN, OUT,
     {R"(in 0 "Curve" Curve)", R"(in 1 "Progression" Percentage = "50")", R"(in 2 "Follow" Boolean = "FALSE")",
      R"(in 3 "Bank" Boolean = "FALSE")", R"(in 4 "Bank Amount" Float = "1.0")",
      R"(in 5 "Direction" Direction = "Z")", R"(in 6 "Hierarchy" Boolean = "TRUE")",
      R"(local 0 "" Vector = "0,1,0")", R"(setting 1 "Roll" Angle = "0:0")"}},
    {"Play Animation 3D Entity", ON_OFF, {"One Loop Played"},
     {R"(in 0 "Animation" Entity Animation)", R"(in 1 "Duration" Time = "0m 5s 0ms")",
      R"(in 2 "Progression Curve" 2D Curve)", R"(in 3 "Loop" Boolean = "TRUE")",
      R"(out 0 "Progression" Percentage)", R"(local 0 "" Percentage)"}},
    {"Play Global Animation", ON_OFF, {"One Loop Played"},
     {R"(in 0 "Animation" Global Animation)", R"(in 1 "Duration" Time = "0m 5s 0ms")",
      R"(in 2 "Progression Curve" 2D Curve)", R"(in 3 "Loop" Boolean = "TRUE")",
      R"(out 0 "Progression" Percentage)", R"(local 0 "" Percentage)"}},
    {"Set Animation Step Entity", IN, OUT,
     {R"(in 0 "Animation" Entity Animation = "0")", R"(in 1 "Step" Percentage = "0")"}},
    {"Set Global Animation Step", IN, OUT,
     {R"(in 0 "Animation" Global Animation = "0")", R"(in 1 "Step" Percentage = "0")"}},
    {"Portal Management", ON_OFF, {"Exit On", "Exit Off"},
     {R"(in 0 "Debug Cameras" Group)", R"(in 1 "Traversal Depth" Integer = "0")",
      R"(in 2 "TransPlace Objects" Group)", R"(out 0 "Current Places" Object Array)",
      R"(out 1 "Rendered Places" Object Array)", R"(out 2 "Rendered TransPlace Objects" Object Array)",
      R"(setting 0 "Automatically Create Portals" Boolean)"}},
    {"Set Portal", IN, OUT,
     {R"(in 0 "Place 1" Place)", R"(in 1 "Place 2" Place)", R"(in 2 "Auto Fit" Boolean = "FALSE")"}},
};

// The GUID of each parameter type the prototypes use.
const std::map<std::string, std::string> TYPE_GUIDS = {
    {"Boolean", "0x1AD52A8E,0x5E741920"},         {"Integer", "0x5A5716FD,0x44E276D7"},
    {"Float", "0x47884C3F,0x432C2C20"},           {"Percentage", "0xF3C84B4E,0x0FFACC34"},
    {"Angle", "0x11262CF5,0x30B0233A"},           {"Time", "0x54B4422B,0x730F0F4F"},
    {"Vector", "0x48824EAE,0x2FE47960"},          {"Euler Angles", "0x13B01B3C,0x1942583E"},
    {"Quaternion", "0x06C439EE,0x45B50FC2"},      {"Matrix", "0x643F046E,0x65211B71"},
    {"Direction", "0x0286652D,0x5EA709C2"},       {"3D Entity", "0x5B8A05D5,0x31EA28D4"},
    {"Curve", "0x1072130B,0x1F9572BA"},           {"Curve Point", "0x5CC5194F,0x72342879"},
    {"2D Curve", "0x20AD345D,0x1AFB25B1"},        {"Entity Animation", "0x43476550,0x11E52C0E"},
    {"Global Animation", "0x5BFA474D,0x19E60236"}, {"Group", "0x5C0F151B,0x6F0547FD"},
    {"Object Array", "0x71DF7142,0xC437133A"},    {"Place", "0x249530ED,0x4C0865F3"},
};

// One parameter of the info as the table writes it; its type GUID is checked on the way.
std::string ParameterLine(const char* kind, const nlohmann::json& p)
{
    // `p` is const, so `[]` cannot add a missing key: type, type_guid, name, index and default
    // must all be present, with null standing for "no default".
    std::string type = p["type"].get<std::string>();
    auto guid = TYPE_GUIDS.find(type);
    // The `&&` keeps `guid->second` from being read when the type is not in the map. A new
    // parameter type therefore needs an entry in `TYPE_GUIDS` even if its row text matches.
    // `EXPECT` rather than `ASSERT`, since a fatal assertion cannot be used in a function that
    // returns a value; the line is still built and compared.
    EXPECT_TRUE(guid != TYPE_GUIDS.end() && p["type_guid"] == guid->second)
        << kind << " \"" << p["name"].get<std::string>() << "\": type " << type << " " << p["type_guid"];
    std::string line = std::string(kind) + " " + std::to_string(p["index"].get<int>()) + " \"" +
                       p["name"].get<std::string>() + "\" " + type;
    // With index 1, name Hierarchy, type Boolean and default TRUE, the line becomes `in 1
    // "Hierarchy" Boolean = "TRUE"`; with a null default it ends after the type.
    if (!p["default"].is_null())
        line += " = \"" + p["default"].get<std::string>() + "\"";
    return line;
}

// Inputs and outputs, then locals and settings merged in their shared index order.
std::vector<std::string> ParameterLines(const nlohmann::json& prototype)
{
    // Inputs and outputs keep the order of their JSON arrays. The index is part of each line, so a
    // misnumbered parameter fails the comparison too.
    std::vector<std::string> lines;
    for (const nlohmann::json& p : prototype["input_parameters"])
        lines.push_back(ParameterLine("in", p));
    for (const nlohmann::json& p : prototype["output_parameters"])
        lines.push_back(ParameterLine("out", p));
    // The map sorts by index, which puts a setting between or after locals as its number says: in
    // "Position On Curve" local 0 comes before setting 1. If a local and a setting had the same
    // index, the setting would replace the local and the list would come out one line short.
    std::map<int, std::string> locals;
    for (const nlohmann::json& p : prototype["local_parameters"])
        locals[p["index"].get<int>()] = ParameterLine("local", p);
    for (const nlohmann::json& p : prototype["settings"])
        locals[p["index"].get<int>()] = ParameterLine("setting", p);
    for (const auto& [index, line] : locals)
        lines.push_back(line);
    return lines;
}

// Compares the JSON with `PROTOTYPES` row by row. `ASSERT` guards whatever later lines index or
// dereference; `EXPECT` is used where the remaining checks still make sense after a failure.
TEST(InfoCommand, JsonListsRecordsAndEveryPrototype)
{
    PlayerRun run = RunPlayer("info --json");
    ASSERT_EQ(run.exitCode, 0) << run.output;
    // `parse` throws on anything around the JSON value. As standard error is folded in, a stray
    // warning from the player fails the test here.
    nlohmann::json info = nlohmann::json::parse(run.output);
    // Fatal, because the next lines read records 0 and 1.
    ASSERT_EQ(info["records"].size(), 2u);
    EXPECT_EQ(info["records"][0]["title"], "3D Transformations");
    EXPECT_EQ(info["records"][1]["title"], "Portals Manager");
    EXPECT_EQ(info["records"][1]["init"], true);
    EXPECT_EQ(info["records"][1]["exit"], true);

    const nlohmann::json& declarations = info["declarations"];
    // Equal counts make `declarations[i]` valid for every row in the loop.
    ASSERT_EQ(declarations.size(), std::size(PROTOTYPES));
    for (size_t i = 0; i < std::size(PROTOTYPES); ++i) {
        const PrototypeRow& row = PROTOTYPES[i];
        SCOPED_TRACE(row.name);
        // Stops at the first name that differs: one missing or moved declaration would shift all
        // the rows after it and bury the cause in failures.
        ASSERT_EQ(declarations[i]["name"], row.name);
        const nlohmann::json& prototype = declarations[i]["prototype"];
        // The keys read below need an object. A declaration without a prototype fails here and is
        // printed whole.
        ASSERT_TRUE(prototype.is_object()) << declarations[i].dump();
        EXPECT_EQ(prototype["inputs"].get<std::vector<std::string>>(), row.inputs);
        EXPECT_EQ(prototype["outputs"].get<std::vector<std::string>>(), row.outputs);
        EXPECT_EQ(ParameterLines(prototype), row.parameters);
    }
}

// A light check of the plain table: one behaviour name and one quoted record title. The complete
// list is compared through the JSON above.
TEST(InfoCommand, TableNamesEveryDeclaration)
{
    PlayerRun run = RunPlayer("info");
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("Translate"), std::string::npos);
    EXPECT_NE(run.output.find("\"3D Transformations\""), std::string::npos);
}

TEST(InfoCommand, UnloadableModuleExitsWithTwo)
{
    PlayerRun run = RunPlayer("info --module /nonexistent/libkinemora.so");
    EXPECT_EQ(run.exitCode, 2);
    // The message must repeat the path as it was given.
    EXPECT_NE(run.output.find("cannot load module /nonexistent/libkinemora.so"), std::string::npos) << run.output;
    // An unknown option shares exit code 2 with a module that fails to load.
    EXPECT_EQ(RunPlayer("info --bogus").exitCode, 2);
}

// The path is relative to the source root. Binary mode keeps the bytes as they are, for an exact
// comparison. A file that cannot be opened gives an empty string, not an error.
std::string ReadSourceFile(const std::string& path)
{
    std::ifstream in(TestSourcePath() + "/" + path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The first line where two texts differ, for a message.
std::string FirstDifference(const std::string& expected, const std::string& actual)
{
    std::istringstream a(expected), b(actual);
    std::string lineA, lineB;
    for (int line = 1;; ++line) {
        // Both reads happen in every round, whatever the first one returns, so the two streams
        // stay on the same line number.
        bool moreA = static_cast<bool>(std::getline(a, lineA)), moreB = static_cast<bool>(std::getline(b, lineB));
        // Reached when all lines match but the texts may not: `getline` drops the newline, so "a"
        // and "a\n" give the same lines.
        if (!moreA && !moreB)
            return "no difference in lines (line endings?)";
        if (!moreA || !moreB || lineA != lineB)
            return "line " + std::to_string(line) + ":\n  checked in: " + (moreA ? lineA : "(end)") +
                   "\n  the build:  " + (moreB ? lineB : "(end)");
    }
}

// The comparison is byte for byte, so any change to the generated reference needs the document
// regenerated in the same change. The equality sits inside `EXPECT_TRUE` because `EXPECT_EQ` would
// print both documents on failure; this way only the first differing line is shown.
TEST(InfoCommand, MarkdownIsTheCheckedInReference)
{
    PlayerRun run = RunPlayer("info --markdown");
    ASSERT_EQ(run.exitCode, 0) << run.output;
    std::string checkedIn = ReadSourceFile("docs/behaviors.md");
    EXPECT_TRUE(run.output == checkedIn)
        << "docs/behaviors.md is not what the build writes; run ./dev.sh docs and commit the result. First "
        << FirstDifference(checkedIn, run.output);
}

TEST(InfoCommand, NamePrintsThatEntryAlone)
{
    // Lower case on purpose: the lookup has to find "Look At" whatever the case of the argument.
    PlayerRun run = RunPlayer("info 'look at'");
    ASSERT_EQ(run.exitCode, 0) << run.output;
    // `rfind` with position 0 can match only at the very start, so this is a prefix test. The
    // newline in the pattern keeps a heading such as "### Look At Pos" from passing.
    EXPECT_EQ(run.output.rfind("### Look At\n", 0), 0u) << run.output;
    for (const char* part : {"**Following Speed** · Percentage · default \"10\"", "**Time Based** · Boolean",
                             "scenes/examples/constraint/look-at.json"})
        EXPECT_NE(run.output.find(part), std::string::npos) << part;
    // "Look At" is also the beginning of "Look At Pos"; a full name must select its own entry and
    // not those that merely start with it.
    EXPECT_EQ(run.output.find("### Look At Pos"), std::string::npos) << "one entry only";

    // The same argument accepts a manager's name as well as a behaviour's.
    PlayerRun manager = RunPlayer("info 'Portals Manager'");
    ASSERT_EQ(manager.exitCode, 0) << manager.output;
    EXPECT_NE(manager.output.find("**Occluder** · OccluderStruct"), std::string::npos) << manager.output;
}

TEST(InfoCommand, UnknownNameExitsWithTwoAndSuggestsNames)
{
    // "Look" begins two names but equals neither, so it is refused with both offered, in the order
    // they are declared.
    PlayerRun close = RunPlayer("info Look");
    EXPECT_EQ(close.exitCode, 2);
    EXPECT_NE(close.output.find("no behaviour or manager is named \"Look\"; did you mean \"Look At\" or \"Look At "
                                "Pos\"?"),
              std::string::npos)
        << close.output;
    // For a name with nothing close to it, the message points to the full list.
    PlayerRun far = RunPlayer("info 'Fly To'");
    EXPECT_EQ(far.exitCode, 2);
    EXPECT_NE(far.output.find("`kinemora info` lists them all"), std::string::npos) << far.output;
    // A name cannot be combined with `--json` or `--markdown`. The two calls also cover both
    // orders, name first and option first.
    EXPECT_EQ(RunPlayer("info 'Look At' --json").exitCode, 2);
    EXPECT_EQ(RunPlayer("info --markdown Translate").exitCode, 2);
}

} // namespace
