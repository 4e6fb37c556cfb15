// `kinemora info` as a user runs it: the table, the JSON, a module that cannot be loaded, and the
// reference (whole, checked against docs/behaviors.md, and one entry by name).
#include "tests/support/TestPaths.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>

namespace {

struct PlayerRun {
    int exitCode;
    std::string output;
};

// Runs the player with arguments; standard error is folded into the output.
PlayerRun RunPlayer(const std::string& arguments)
{
    std::string command = TestPlayerPath() + " " + arguments + " 2>&1";
    PlayerRun run{-1, {}};
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return run;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
        run.output.append(buffer, n);
    int status = pclose(pipe);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

TEST(InfoCommand, JsonListsRecordsAndPrototypes)
{
    PlayerRun run = RunPlayer("info --json");
    ASSERT_EQ(run.exitCode, 0) << run.output;
    nlohmann::json info = nlohmann::json::parse(run.output);
    ASSERT_EQ(info["records"].size(), 2u);
    EXPECT_EQ(info["records"][1]["title"], "Portals Manager");
    const nlohmann::json* setPosition = nullptr;
    for (const nlohmann::json& d : info["declarations"])
        if (d["name"] == "Set Position")
            setPosition = &d;
    ASSERT_NE(setPosition, nullptr);
    const nlohmann::json& parameters = (*setPosition)["prototype"]["input_parameters"];
    ASSERT_EQ(parameters.size(), 3u);
    EXPECT_EQ(parameters[0]["name"], "Position");
    EXPECT_EQ(parameters[0]["type"], "Vector");
    EXPECT_TRUE(parameters[0]["default"].is_null());
    EXPECT_EQ(parameters[2]["default"], "TRUE");
    EXPECT_EQ((*setPosition)["guid"], "0xE456E78A,0x456789AA");
}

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
    EXPECT_NE(run.output.find("cannot load module /nonexistent/libkinemora.so"), std::string::npos) << run.output;
    EXPECT_EQ(RunPlayer("info --bogus").exitCode, 2);
}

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
        bool moreA = static_cast<bool>(std::getline(a, lineA)), moreB = static_cast<bool>(std::getline(b, lineB));
        if (!moreA && !moreB)
            return "no difference in lines (line endings?)";
        if (!moreA || !moreB || lineA != lineB)
            return "line " + std::to_string(line) + ":\n  checked in: " + (moreA ? lineA : "(end)") +
                   "\n  the build:  " + (moreB ? lineB : "(end)");
    }
}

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
    PlayerRun run = RunPlayer("info 'look at'");
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(run.output.rfind("### Look At\n", 0), 0u) << run.output;
    for (const char* part : {"**Following Speed** · Percentage · default \"10\"", "**Time Based** · Boolean",
                             "scenes/examples/constraint/look-at.json"})
        EXPECT_NE(run.output.find(part), std::string::npos) << part;
    EXPECT_EQ(run.output.find("### Look At Pos"), std::string::npos) << "one entry only";

    PlayerRun manager = RunPlayer("info 'Portals Manager'");
    ASSERT_EQ(manager.exitCode, 0) << manager.output;
    EXPECT_NE(manager.output.find("**Occluder** · OccluderStruct"), std::string::npos) << manager.output;
}

TEST(InfoCommand, UnknownNameExitsWithTwoAndSuggestsNames)
{
    PlayerRun close = RunPlayer("info Look");
    EXPECT_EQ(close.exitCode, 2);
    EXPECT_NE(close.output.find("no behaviour or manager is named \"Look\"; did you mean \"Look At\" or \"Look At "
                                "Pos\"?"),
              std::string::npos)
        << close.output;
    PlayerRun far = RunPlayer("info 'Fly To'");
    EXPECT_EQ(far.exitCode, 2);
    EXPECT_NE(far.output.find("`kinemora info` lists them all"), std::string::npos) << far.output;
    EXPECT_EQ(RunPlayer("info 'Look At' --json").exitCode, 2);
    EXPECT_EQ(RunPlayer("info --markdown Translate").exitCode, 2);
}

} // namespace
