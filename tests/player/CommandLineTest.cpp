// The kinemora command as a user runs it: options, exit codes, where the trace and the summary
// go, and the files it writes.
#include "tests/support/ReadText.h"
#include "tests/support/Scenario.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <csignal>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// What one run of the command left behind. The streams are kept apart because the tests check
// which of the two a text went to.
struct CommandRun {
    // Stays -1 when the command did not end by exiting, a value no real exit code (0 to 255) can
    // take.
    int ExitCode = -1;
    std::string Out, Err;
};

// Each test runs the command in a folder of its own.
class CommandLine : public ::testing::Test {
protected:
    // Runs `kinemora ARGS` with the built module, standard output and error kept apart, with
    // `environment` ("NAME=value ...") set for it.
    CommandRun Kinemora(const std::string& args, const std::string& environment = "")
    {
        // The command runs inside the test's folder, so relative names in `args` land there.
        // `environment` stands unquoted before the program, where the shell reads it as
        // assignments for that one command. `args` is unquoted too: the shell splits it, and an
        // empty argument has to be written as ''. The two paths are in single quotes, so they may
        // hold spaces but no single quote.
        std::string command = "cd '" + Dir.Path.string() + "' && " + environment + " '" + TestPlayerPath() +
                              "' " + args + " >out.txt 2>err.txt";
        CommandRun run;
        // std::system gives a wait status, not an exit code: WEXITSTATUS means something only once
        // WIFEXITED holds.
        int status = std::system(command.c_str());
        run.ExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        // The redirections truncate both files at the start of a run, so a second call in the same
        // test reads its own output alone. The files stay in the folder afterwards, which a test
        // listing that folder has to count in.
        run.Out = ReadText(Dir / "out.txt");
        run.Err = ReadText(Dir / "err.txt");
        return run;
    }

    // Starts with a space so that it can be appended straight to the arguments; Scene() has none
    // and needs one written before it.
    std::string Module() const { return " --module '" + Scenario::ModulePath() + "'"; }
    static std::string Scene(const char* name) { return "'" + TestSourcePath() + "/scenes/" + name + "'"; }

    // Parses text as one JSON value per line. A line that is not JSON, a blank one included, makes
    // parse throw and so fails the test, which is how the tests notice other text mixed into a
    // trace. The newline that ends the last record gives no extra line.
    static std::vector<nlohmann::json> Lines(const std::string& text)
    {
        std::vector<nlohmann::json> records;
        std::istringstream lines(text);
        std::string line;
        while (std::getline(lines, line))
            records.push_back(nlohmann::json::parse(line));
        return records;
    }

    // gtest builds a new fixture object for each test, so files do not pass from one test to
    // another. Within a test they do stay from run to run, so a check that a file is absent may
    // first need the older one removed.
    TemporaryFolder Dir{"cli"};
};

// Compares the eight-byte PNG signature and nothing after it, so a picture's content is not
// checked. A file shorter than that gives a shorter string and compares unequal.
bool IsPng(const fs::path& path)
{
    std::string head = ReadText(path).substr(0, 8);
    return head == "\x89PNG\r\n\x1a\n";
}

} // namespace

TEST_F(CommandLine, HelpDescribesEveryOption)
{
    // Help must be the same list of options with and without the subcommand.
    for (const char* args : {"--help", "play --help"}) {
        SCOPED_TRACE(args);
        CommandRun run = Kinemora(args);
        EXPECT_EQ(run.ExitCode, 0);
        for (const char* option : {"--frames", "--trace", "--trace-objects", "--module", "--snapshot", "--map",
                                   "--html", "--strict", "--sheet", "--map-view", "--quiet", "--help"})
            EXPECT_NE(run.Out.find(option), std::string::npos) << option;
    }
}

TEST_F(CommandLine, UsageErrorsExitWithTwoAndPlayNothing)
{
    struct UsageCase {
        const char* args;
        const char* message;
    };
    // Each message is searched for as a part of standard error. Where two outputs clash, they are
    // the same file even when spelt differently (x.png and ./x.png), and the message uses the
    // later option's spelling. Limits are tried just past their edge: 10000001 frames against
    // 10000000. The scene's limit of 268435456 bytes is 256 * 1024 * 1024.
    const UsageCase cases[] = {
        {"play --frames many", "--frames takes a whole number from 0, not \"many\""},
        {"play --frames", "--frames needs a number"},
        {"play --loop", "unknown option for play: --loop"},
        {"play a.json b.json", "play takes one scene, not \"a.json\" and \"b.json\""},
        {"play missing.json", "cannot read the scene missing.json"},
        {"play .", "cannot read the scene .: Is a directory"},
        {"play --trace-objects Ball", "--trace-objects narrows the trace: give --trace too"},
        {"play --html", "--html needs a file name"},
        {"dance", "unknown command: dance"},
        {"", "no command given"},
        {"play ''", "the scene's path is empty (to play the demo, give no scene)"},
        {"play --trace - --trace-objects Ball,Ball", "--trace-objects: \"Ball\" is given twice"},
        {"play --trace - --trace-objects=", "--trace-objects needs names separated by commas"},
        {"play --trace - --trace-objects A,,B", "--trace-objects: an empty name in \"A,,B\""},
        {"play --trace x.out --map x.out", "--trace and --map both write x.out"},
        {"play --snapshot ./x.png --map x.png", "--snapshot and --map both write x.png"},
        {"play --trace x.html --html ./x.html", "--trace and --html both write ./x.html"},
        {"play --frames 10000001", "--frames 10000001 is more than 10000000 (the limit)"},
        {"plot", "plot needs a trace or a scene"},
        {"plot t.jsonl --value position.y -o p.png", "plot needs at least one --object and one --value"},
        {"plot t.jsonl --object A --value position.y -o p.gif", "-o p.gif: the plot is written as .png or .svg"},
        {"play --map m.png --sheet", "--sheet gathers pictures taken at several frames: give them"},
        {"play --map-view diagonal", "--map-view takes top, front or side, not \"diagonal\""},
        {"play --map m.png@every:0", "--map: \"@every:0\": every takes a whole number of frames from 1"},
        {"play --snapshot v.png@1,x", "--snapshot: \"@1,x\": expected frame numbers separated by commas"},
        // An endless file is refused once it has given more than a scene may hold.
        {"play /dev/zero", "/dev/zero: the scene is larger than 268435456 bytes (the limit)"},
    };
    // These run without Module(), so the mistake has to be reported with no --module given. The
    // checks are EXPECT, so one failing row does not hide the rows after it.
    for (const UsageCase& c : cases) {
        SCOPED_TRACE(c.args);
        CommandRun run = Kinemora(c.args);
        EXPECT_EQ(run.ExitCode, 2);
        EXPECT_NE(run.Err.find(c.message), std::string::npos) << run.Err;
        EXPECT_EQ(run.Out, "");
    }
}

TEST_F(CommandLine, ABadSceneNamesFileAndPathOnStandardError)
{
    // D is the fourth object, and paths count from zero, hence objects[3] in the message.
    Dir.Write("scene.json", R"({"kinemora_scene": 1, "objects": [{"name": "A"}, {"name": "B"}, {"name": "C"},
        {"name": "D", "position": [1, 2]}]})");
    CommandRun run = Kinemora("play scene.json --trace trace.jsonl" + Module());
    EXPECT_EQ(run.ExitCode, 2);
    // Compared whole, so a second message or a prefix before the scene's name would fail here.
    EXPECT_EQ(run.Err, "scene.json: objects[3].position: expected 3 numbers, got 2\n");
    EXPECT_EQ(run.Out, "");
    EXPECT_FALSE(fs::exists(Dir / "trace.jsonl")) << "nothing is written for a scene that does not load";
}

// Numbers that load but were most likely written in other units: each plays (exit 0) with one
// line on standard error and the same text in the trace's first record; --strict refuses it as
// an error, and nothing is written.
TEST_F(CommandLine, LikelyMistakesWarnAndStrictRefusesThem)
{
    struct WarningCase {
        // A piece of JSON pasted between "owner" and "every_frame": it begins with the "behavior"
        // key and has no comma at either end.
        const char* behavior; // the behaviour with its input, as a scene writes it
        const char* warning;  // after "warning: w.json: behaviors[0].inputs."
    };
    // The figures follow from the units: 90 radians / 2 pi is 14.323945 turns, and 90 degrees is
    // pi / 2 = 1.5707964. Likewise -720 radians is -114.59156 turns, and -720 degrees is -4 pi =
    // -12.566371. A percentage counts 1 as 100 %, so 5 reads as 500 %.
    const WarningCase cases[] = {
        {R"("behavior": "Look At", "inputs": {"Referential": "B", "Following Speed": 5})",
         "Following Speed: a Percentage written as a number is a fraction: 5 is read as 500 %; for 5 % write \"5\" "
         "or 0.05"},
        {R"("behavior": "Look At", "inputs": {"Referential": "B", "Following Speed": -1.5})",
         "Following Speed: a Percentage written as a number is a fraction: -1.5 is read as -150 %; for -1.5 % write "
         "\"-1.5\" or -0.015"},
        {R"("behavior": "Move To", "inputs": {"Duration": 1.5})",
         "Duration: a Time written as a number is in milliseconds: 1.5 is read as 1.5 ms; for 1.5 s write "
         "\"0m 1s 500ms\" or 1500"},
        {R"("behavior": "Rotate", "inputs": {"Angle Of Rotation": 90})",
         "Angle Of Rotation: an Angle written as a number is in radians: 90 is read as 14.323945 turns; for 90 "
         "degrees write \"0:90\" or 1.5707964"},
        {R"("behavior": "Rotate", "inputs": {"Angle Of Rotation": -720})",
         "Angle Of Rotation: an Angle written as a number is in radians: -720 is read as -114.59156 turns; for -720 "
         "degrees write -12.566371"},
        {R"("behavior": "Set Euler Orientation", "inputs": {"Orientation": [0, 90, 0]})",
         "Orientation: Euler angles written as numbers are in radians: [0, 90, 0] turns more than once about an "
         "axis; for degrees write \"0:0,0:90,0:0\" or [0, 1.5707964, 0]"},
    };
    for (const WarningCase& c : cases) {
        SCOPED_TRACE(c.behavior);
        // The first piece is made a std::string because two plain literals held as pointers cannot
        // be added. Two frames are asked for so that there is a second trace record to compare
        // with the first.
        Dir.Write("w.json", std::string(R"({"kinemora_scene": 1, "frames": 2, "objects": [{"name": "A"}, {"name": "B"}],
            "behaviors": [{"name": "b", "owner": "A", )") +
                                c.behavior + R"(, "every_frame": ["In"]}]})");
        // The shared text of the three places checked below: after "warning: " on standard error,
        // bare in the trace, and followed by a suffix under --strict.
        std::string warning = std::string("w.json: behaviors[0].inputs.") + c.warning;

        // --quiet drops the summary but not warnings, so standard error must hold exactly this one
        // line.
        CommandRun run = Kinemora("play w.json --quiet --trace trace.jsonl" + Module());
        EXPECT_EQ(run.ExitCode, 0);
        EXPECT_EQ(run.Err, "warning: " + warning + "\n");
        std::vector<nlohmann::json> records = Lines(ReadText(Dir / "trace.jsonl"));
        // An assertion that stops the test, since both records are indexed next.
        ASSERT_EQ(records.size(), 2u);
        EXPECT_EQ(records[0]["warnings"], nlohmann::json::array({warning}));
        EXPECT_FALSE(records[1].contains("warnings")) << "warnings are told once, in the first record";

        // Without this, the trace of the first run would still be there and the check after the
        // strict run could not tell who wrote it.
        fs::remove(Dir / "trace.jsonl");
        run = Kinemora("play w.json --strict --trace trace.jsonl" + Module());
        EXPECT_EQ(run.ExitCode, 2);
        EXPECT_EQ(run.Err, warning + " (a warning, an error with --strict)\n");
        EXPECT_FALSE(fs::exists(Dir / "trace.jsonl"));
    }
}

// A scene of many slips is told the first hundred and a count of the rest, on standard error and
// in the trace alike.
TEST_F(CommandLine, WarningsPastAHundredAreCounted)
{
    std::string behaviors;
    // Makes look0 to look149, each with the same slip, and a comma before each but the first.
    for (int i = 0; i < 150; ++i)
        behaviors += std::string(i ? "," : "") + R"({"name": "look)" + std::to_string(i) +
                     R"(", "owner": "A", "behavior": "Look At", "inputs": {"Following Speed": 5}})";
    Dir.Write("w.json", R"({"kinemora_scene": 1, "frames": 1, "objects": [{"name": "A"}], "behaviors": [)" +
                            behaviors + "]}");
    CommandRun run = Kinemora("play w.json --quiet --trace trace.jsonl" + Module());
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    // 150 warnings give 100 lines told in full and one line counting the other 50, so 101
    // newlines. The last one told is behaviors[99], as indexes start at zero.
    EXPECT_EQ(std::count(run.Err.begin(), run.Err.end(), '\n'), 101);
    EXPECT_NE(run.Err.find("warning: w.json: behaviors[99].inputs.Following Speed: "), std::string::npos);
    EXPECT_EQ(run.Err.find("behaviors[100]"), std::string::npos);
    EXPECT_NE(run.Err.find("warning: w.json: 50 more warnings (the first 100 are told)\n"), std::string::npos);
    std::vector<nlohmann::json> records = Lines(ReadText(Dir / "trace.jsonl"));
    ASSERT_EQ(records.size(), 1u);
    // The trace's list has the same length: 100 warnings and the count as its last 101st entry.
    EXPECT_EQ(records[0]["warnings"].size(), 101u);
}

TEST_F(CommandLine, ValuesInTheirUnitsOrTextFormsPlayWithoutWarnings)
{
    // Values right at the edge of the checks: a speed of 1 is 100 %, a duration of 0 has no unit
    // to mistake, "0:90" is the text form, and 6.28 is just under a full turn (2 pi is about
    // 6.2832).
    Dir.Write("w.json", R"({"kinemora_scene": 1, "frames": 1, "objects": [{"name": "A"}, {"name": "B"}],
        "behaviors": [
          {"name": "look", "owner": "A", "behavior": "Look At", "inputs": {"Referential": "B", "Following Speed": 1}},
          {"name": "move", "owner": "A", "behavior": "Move To", "inputs": {"Duration": 0}},
          {"name": "turn", "owner": "A", "behavior": "Rotate", "inputs": {"Angle Of Rotation": "0:90"}},
          {"name": "set", "owner": "A", "behavior": "Set Euler Orientation", "inputs": {"Orientation": [0, 6.28, 0]}}]})");
    // --strict turns a warning into exit 2, so exit 0 with an empty standard error shows there was
    // none.
    CommandRun run = Kinemora("play w.json --quiet --strict" + Module());
    EXPECT_EQ(run.ExitCode, 0) << run.Err;
    EXPECT_EQ(run.Err, "");
}

TEST_F(CommandLine, TraceOnStandardOutputIsPureJsonLinesWithTheSummaryOnStandardError)
{
    CommandRun run = Kinemora("play " + Scene("links.json") + " --frames 12 --trace -" + Module());
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    // The summary line would not parse as JSON, so reading the whole of standard output this way
    // also shows that it went elsewhere.
    std::vector<nlohmann::json> records = Lines(run.Out);
    ASSERT_EQ(records.size(), 12u);
    // Frames count from zero: 12 records run from frame 0 to frame 11.
    EXPECT_EQ(records[11]["frame"], 11);
    // The braces make a JSON array of one string, ["Out"], not the string itself.
    EXPECT_EQ(records[10]["behaviors"]["right"]["fired"], nlohmann::json{"Out"});
    EXPECT_NE(run.Err.find("links.json: 12 frames played"), std::string::npos) << run.Err;
}

TEST_F(CommandLine, SummaryOnStandardOutputAndQuietSilencesIt)
{
    CommandRun run = Kinemora("play " + Scene("links.json") + Module());
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    EXPECT_NE(run.Out.find("links.json: 40 frames played"), std::string::npos) << run.Out;
    EXPECT_NE(run.Out.find("behaviours: "), std::string::npos) << run.Out;
    EXPECT_NE(run.Out.find("objects: 1 of 2 moved"), std::string::npos) << run.Out;
    // Kinemora() sends standard error to a file, so the player does not see a terminal there.
    EXPECT_EQ(run.Err, "") << "no progress bar when standard error is not a terminal";

    CommandRun quiet = Kinemora("play " + Scene("links.json") + " --quiet" + Module());
    EXPECT_EQ(quiet.ExitCode, 0);
    EXPECT_EQ(quiet.Out, "");
}

TEST_F(CommandLine, TraceFileAndNarrowedObjects)
{
    // The names are joined by a comma without a space: with one, the shell would split them into
    // two arguments.
    CommandRun run =
        Kinemora("play " + Scene("hierarchy.json") + " --trace trace.jsonl --trace-objects LeftHand,RightArm" + Module());
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    EXPECT_NE(run.Out.find("wrote trace trace.jsonl"), std::string::npos) << run.Out;
    std::vector<nlohmann::json> records = Lines(ReadText(Dir / "trace.jsonl"));
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0]["objects"].size(), 2u);
    EXPECT_TRUE(records[0]["objects"].contains("LeftHand"));

    // The trace goes to standard output here, so the empty Out below shows that the name is
    // checked before a first record is written.
    CommandRun unknown = Kinemora("play " + Scene("hierarchy.json") + " --trace - --trace-objects Nobody" + Module());
    EXPECT_EQ(unknown.ExitCode, 2);
    EXPECT_NE(unknown.Err.find("--trace-objects: the scene has no 3D entity named \"Nobody\""), std::string::npos);
    EXPECT_EQ(unknown.Out, "");
}

TEST_F(CommandLine, PicturesAreWrittenAsPng)
{
    // With no scene given, the demo is played; it has a camera, which --snapshot needs.
    CommandRun run = Kinemora("play --snapshot snap.png --map map.png" + Module());
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    EXPECT_TRUE(IsPng(Dir / "snap.png"));
    EXPECT_TRUE(IsPng(Dir / "map.png"));
    EXPECT_NE(run.Out.find("wrote snapshot snap.png (640x360)"), std::string::npos) << run.Out;
    EXPECT_NE(run.Out.find("wrote map map.png"), std::string::npos) << run.Out;
}

TEST_F(CommandLine, PicturesAtChosenFramesAreOneFileEach)
{
    // Ten frames are numbered 0 to 9. "@0,5" takes frames 0 and 5, and "@every:4" takes 0, 4 and
    // 8; the frame goes into the file name before the extension, so m.png becomes m-5.png.
    CommandRun run = Kinemora("play " + Scene("links.json") + " --frames 10 --map m.png@0,5 --map-view side "
                              "--snapshot v.png@every:4" + Module());
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    for (const char* name : {"m-0.png", "m-5.png", "v-0.png", "v-4.png", "v-8.png"})
        EXPECT_TRUE(IsPng(Dir / name)) << name;
    // The name as given is a pattern here, and no file may appear under it.
    EXPECT_FALSE(fs::exists(Dir / "m.png"));
    EXPECT_NE(run.Out.find("map m-5.png"), std::string::npos) << run.Out;

    // Frame 12 cannot be reached in ten frames, so the run is refused rather than ending with a
    // picture missing.
    run = Kinemora("play " + Scene("links.json") + " --frames 10 --map m.png@12" + Module());
    EXPECT_EQ(run.ExitCode, 2);
    EXPECT_EQ(run.Err, "kinemora: --map m.png: frame 12 is past the run's last frame, 9\n");
    EXPECT_FALSE(fs::exists(Dir / "m-12.png"));
}

// The plot's line of a value goes through the trace's values at their frames: read back from the
// SVG, its points are the frames and values under one linear map per axis.
TEST_F(CommandLine, APlotDrawsTheTracesValuesAtTheirFrames)
{
    ASSERT_EQ(Kinemora("play " + Scene("links.json") + " --trace t.jsonl --quiet" + Module()).ExitCode, 0);
    // No module is passed: plotting a finished trace plays nothing.
    CommandRun run = Kinemora("plot t.jsonl --object Ball --value position.x -o p.svg");
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    std::vector<nlohmann::json> records = Lines(ReadText(Dir / "t.jsonl"));
    std::string svg = ReadText(Dir / "p.svg");
    // The series is drawn in the first colour of the palette, (86, 180, 233).
    size_t at = svg.find("stroke=\"#56B4E9\"");
    ASSERT_NE(at, std::string::npos);
    // Searching from the stroke onwards skips the points of shapes drawn before the series, and
    // relies on the points attribute coming after the stroke.
    at = svg.find("points=\"", at);
    ASSERT_NE(at, std::string::npos);
    // The 8 is the length of `points="`; the text taken runs from there up to the closing quote.
    std::istringstream points(svg.substr(at + 8, svg.find('"', at + 8) - at - 8));
    std::vector<std::pair<double, double>> xy;
    // Points are separated by white space, with x and y joined by a comma, so `>>` reads one "x,y"
    // pair at a time.
    for (std::string point; points >> point;) {
        size_t comma = point.find(',');
        xy.emplace_back(std::stod(point.substr(0, comma)), std::stod(point.substr(comma + 1)));
    }
    // One point for each trace record, which lets a frame number index both lists below.
    ASSERT_EQ(xy.size(), records.size());
    // The x coordinate of Ball at a frame, the same value the plot was asked to draw.
    auto value = [&](size_t frame) { return records[frame]["objects"]["Ball"]["position"][0].get<double>(); };
    // The two axes' maps from the first point and the first point at another value.
    size_t other = 1;
    // The vertical scale divides by the difference of two values, so it needs a frame whose value
    // differs from frame 0. If the ball stood still, `other` would reach the end and the assertion
    // below would stop the test before that division by zero.
    while (other < xy.size() && value(other) == value(0))
        ++other;
    ASSERT_LT(other, xy.size()) << "the ball moves";
    // Drawing units per frame: n points have n - 1 steps between them, so 40 points are divided by
    // 39. At least two points are certain here, as `other` is 1 or more and below the size.
    double xScale = (xy.back().first - xy[0].first) / static_cast<double>(xy.size() - 1);
    // SVG's y grows downwards, so this scale is negative when greater values are drawn higher; the
    // check below holds for either sign.
    double yScale = (xy[other].second - xy[0].second) / (value(other) - value(0));
    // Guards against a series squeezed into a few columns, where the linear check on x would prove
    // little.
    EXPECT_GT(xScale, 1.0);
    for (size_t frame = 0; frame < xy.size(); ++frame) {
        SCOPED_TRACE(frame);
        // The tolerance leaves room for rounded coordinates in the SVG.
        EXPECT_NEAR(xy[frame].first, xy[0].first + xScale * static_cast<double>(frame), 0.05);
        EXPECT_NEAR(xy[frame].second, xy[0].second + yScale * (value(frame) - value(0)), 0.05);
    }

    // A scene is played first; a misspelt object or value names the closest.
    run = Kinemora("plot " + Scene("links.json") + " --object Ball --value position.x -o p.png" + Module());
    EXPECT_EQ(run.ExitCode, 0) << run.Err;
    EXPECT_TRUE(IsPng(Dir / "p.png"));
    // Names are matched by case, so "ball" is not "Ball", though close enough to be suggested.
    run = Kinemora("plot t.jsonl --object ball --value position.x -o q.png");
    EXPECT_EQ(run.ExitCode, 2);
    EXPECT_EQ(run.Err, "kinemora: t.jsonl: the trace lists no object named \"ball\" (did you mean \"Ball\"?)\n");
    run = Kinemora("plot t.jsonl --object Ball --value position -o q.png");
    EXPECT_EQ(run.ExitCode, 2);
    EXPECT_EQ(run.Err, "kinemora: t.jsonl: \"position\": give one component of position, as in position.x, .y or .z\n");
    // Neither of the two refused plots may have left a picture.
    EXPECT_FALSE(fs::exists(Dir / "q.png"));
}

TEST_F(CommandLine, OutputsThatCannotBeWrittenStopTheRunBeforeItPlays)
{
    // Has no "render" section, which the snapshot row needs; the other rows fail on a folder that
    // does not exist.
    Dir.Write("plain.json", R"({"kinemora_scene": 1, "objects": [{"name": "A"}]})");
    struct OutputCase {
        const char* args;
        const char* message;
    };
    const OutputCase cases[] = {
        {"play plain.json --snapshot snap.png",
         "--snapshot: plain.json has no \"render\" section, so there is no camera to take the picture with"},
        {"play plain.json --trace no/such/dir/trace.jsonl", "cannot write the trace to no/such/dir/trace.jsonl"},
        {"play plain.json --map no/such/dir/map.png", "cannot write the map to no/such/dir/map.png"},
        {"play plain.json --html no/such/dir/page.html", "cannot write the page to no/such/dir/page.html"},
    };
    for (const OutputCase& c : cases) {
        SCOPED_TRACE(c.args);
        // Unlike the usage errors, these get a module, so the output is what is at fault. Exit 2
        // means refused before playing; a write that fails later gives 1.
        CommandRun run = Kinemora(c.args + Module());
        EXPECT_EQ(run.ExitCode, 2);
        EXPECT_NE(run.Err.find(c.message), std::string::npos) << run.Err;
        EXPECT_EQ(run.Out, "");
    }
}

TEST_F(CommandLine, TheSceneIsNoOutput)
{
    Dir.Write("scene.json", R"({"kinemora_scene": 1, "objects": [{"name": "A"}]})");
    // Kept to compare the content afterwards: a file opened for writing and left empty would still
    // exist.
    const std::string before = ReadText(Dir / "scene.json");
    // The trace names the scene's file by another spelling, so comparing the two texts as given
    // would not find the clash.
    CommandRun run = Kinemora("play scene.json --trace ./scene.json" + Module());
    EXPECT_EQ(run.ExitCode, 2);
    EXPECT_NE(run.Err.find("--trace ./scene.json would overwrite the scene"), std::string::npos) << run.Err;
    EXPECT_EQ(ReadText(Dir / "scene.json"), before);
}

// Text from the scene reaches the terminal escaped, on one line: no ESC or OSC sequence, no
// line break in the middle of the summary or of an error.
TEST_F(CommandLine, SceneTextIsEscapedOnTheTerminal)
{
    // The doubled backslashes reach the file as JSON escapes, and the player gets real control
    // characters once it has parsed them. The accented letter is written as itself, to show that
    // ordinary non-ASCII text is printed unchanged.
    Dir.Write("scene.json",
              "{\"kinemora_scene\": 1, \"description\": \"two\\nlines \\u001b]0;title\\u0007 \\u009b2J "
              "Cam\u00e9ra\"}");
    CommandRun run = Kinemora("play scene.json" + Module());
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    EXPECT_NE(run.Out.find("  two\\nlines \\x1b]0;title\\x07 \\u009b2J Cam\u00e9ra\n"), std::string::npos) << run.Out;
    EXPECT_EQ(run.Out.find('\x1b'), std::string::npos);

    // Here the control character is in a name, which is an error. The message gives its code point
    // and position instead of printing it.
    Dir.Write("bad.json",
              "{\"kinemora_scene\": 1, \"objects\": [{\"name\": \"A\", \"parent\": \"\\u001b[31mB\"}]}");
    CommandRun bad = Kinemora("play bad.json" + Module());
    EXPECT_EQ(bad.ExitCode, 2);
    EXPECT_EQ(bad.Err, "bad.json: objects[0].parent: a name must not hold control characters (U+001B at byte 0)\n");
}

// A write to standard output that fails is exit 1 with the system's reason, whatever wrote it.
TEST_F(CommandLine, AFullStandardOutputIsAFailure)
{
    const char* commands[] = {"info --json", "play --frames 2", "play --frames 2 --trace -", "--help"};
    for (const char* args : commands) {
        SCOPED_TRACE(args);
        // Built by hand because Kinemora() sends standard output to a file. /dev/full accepts
        // being opened and then fails writes with "No space left on device".
        std::string command = "'" + TestPlayerPath() + "' " + args + Module() + " >/dev/full 2>'" +
                              (Dir / "err.txt").string() + "'";
        // --help is run on its own, without the module option.
        if (std::string(args) == "--help")
            command = "'" + TestPlayerPath() + "' --help >/dev/full 2>'" + (Dir / "err.txt").string() + "'";
        int status = std::system(command.c_str());
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 1);
        EXPECT_NE(ReadText(Dir / "err.txt").find("No space left on device"), std::string::npos)
            << ReadText(Dir / "err.txt");
    }
}

// Outputs that fail at the end are all named, with the reason, and leave no partial file: the
// trace and the map fill more than the file size limit allows, the snapshot goes to a full
// device.
TEST_F(CommandLine, FailedOutputsAreAllNamedAndLeaveNothingHalfWritten)
{
    // Stands where the new map is to go, to show that a failed write does not cost the user the
    // older file.
    Dir.Write("old-map.png", "the map of an earlier run");
    // Passing the file size limit normally kills a process with SIGXFSZ. An ignored signal stays
    // ignored in the programs the shell starts, so the write fails with "File too large" instead
    // and the player can report it. `ulimit -f 8` allows 4096 bytes where the shell counts blocks
    // of 512; the messages in err.txt must fit within it as well.
    std::string command = "cd '" + Dir.Path.string() + "' && trap '' XFSZ && ulimit -f 8 && '" +
                          TestPlayerPath() +
                          "' play --frames 400 --trace trace.jsonl --map old-map.png --snapshot /dev/full" +
                          Module() + " >out.txt 2>err.txt";
    // The inner shell takes the trap and the limit, so the test process keeps its own. The command
    // goes inside double quotes, so it may use single quotes but no double ones.
    int status = std::system(("sh -c \"" + command + "\"").c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    std::string err = ReadText(Dir / "err.txt");
    EXPECT_NE(err.find("kinemora: writing the trace to trace.jsonl failed: File too large"), std::string::npos) << err;
    EXPECT_NE(err.find("kinemora: writing the snapshot to /dev/full failed: No space left on device"),
              std::string::npos)
        << err;
    EXPECT_NE(err.find("kinemora: writing the map to old-map.png failed: File too large"), std::string::npos) << err;
    EXPECT_FALSE(fs::exists(Dir / "trace.jsonl"));
    // The old bytes must still be there, not just a file of that name.
    EXPECT_EQ(ReadText(Dir / "old-map.png"), "the map of an earlier run");
    for (const auto& entry : fs::directory_iterator(Dir.Path))
        EXPECT_EQ(entry.path().filename().string().find(".tmp-"), std::string::npos) << entry.path();
}

// Interrupted mid-run, the player removes its temporary outputs, leaves older files as they were
// and exits with 128 + the signal, as a shell expects.
TEST_F(CommandLine, AnInterruptedRunLeavesNoTemporaryFiles)
{
    // 128 + 2 (SIGINT) is 130, and 128 + 15 (SIGTERM) is 143.
    const struct {
        int Signal;
        int ExitCode;
    } cases[] = {{SIGINT, 130}, {SIGTERM, 143}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Signal);
        Dir.Write("old-map.png", "the map of an earlier run");
        // Made before the fork, so that the child has nothing to allocate between fork and exec.
        std::string player = TestPlayerPath(), module = Scenario::ModulePath(), dir = Dir.Path.string();
        // Forked directly rather than run through a shell: the signal must go to the player
        // itself, and its own wait status is needed.
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            // _exit leaves without running the test process's exit handlers or flushing its copied
            // output buffers a second time. 99 and 98 tell a failed chdir or exec from the
            // player's own codes.
            if (chdir(dir.c_str()) != 0)
                _exit(99);
            // The path is given twice, as the file to run and as argv[0]. 10000000 is the most
            // frames the command takes, so that the run is still going when the signal comes. The
            // list needs a null of pointer type, as the arguments are variadic.
            execl(player.c_str(), player.c_str(), "play", "--frames", "10000000", "--trace", "trace.jsonl", "--map",
                  "old-map.png", "--quiet", "--module", module.c_str(), static_cast<char*>(nullptr));
            _exit(98);
        }
        // The outputs are open once their temporary files exist; the trace has grown once it is
        // being written frame by frame.
        auto temporaries = [&] {
            // The folder is listed anew at each call, since the files come and go while the player
            // runs.
            std::vector<fs::path> found;
            for (const auto& entry : fs::directory_iterator(Dir.Path))
                if (entry.path().filename().string().find(".tmp-") != std::string::npos)
                    found.push_back(entry.path());
            return found;
        };
        bool playing = false;
        // Waits up to 2000 * 5 ms, about ten seconds, and ends as soon as the trace has bytes in
        // it.
        for (int wait = 0; wait < 2000 && !playing; ++wait) {
            // rfind with position 0 tests for a prefix: the temporary name starts with the name of
            // the output it stands for.
            for (const fs::path& file : temporaries())
                playing = playing || (file.filename().string().rfind("trace.jsonl", 0) == 0 && fs::file_size(file) > 0);
            if (!playing)
                usleep(5000);
        }
        // Not an ASSERT: returning here would leave the child running, while going on still
        // signals it and waits for it.
        EXPECT_TRUE(playing);
        kill(pid, c.Signal);
        int status = 0;
        // The folder is looked at only after this, when the player has ended and can change it no
        // more.
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        // The player must catch the signal, clean up and exit by itself; dying of the signal would
        // leave WIFEXITED false.
        ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
        EXPECT_EQ(WEXITSTATUS(status), c.ExitCode);
        EXPECT_TRUE(temporaries().empty());
        EXPECT_FALSE(fs::exists(Dir / "trace.jsonl"));
        EXPECT_EQ(ReadText(Dir / "old-map.png"), "the map of an earlier run");
    }
}

// The page appears whole, under its own name, with nothing else left in its folder.
TEST_F(CommandLine, ReplayPageIsWrittenWhole)
{
    CommandRun run = Kinemora("play " + Scene("links.json") + " --html page.html" + Module());
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    EXPECT_NE(run.Out.find("wrote page page.html ("), std::string::npos) << run.Out;
    EXPECT_EQ(ReadText(Dir / "page.html").rfind("<!DOCTYPE html>", 0), 0u);
    std::vector<std::string> files;
    for (const auto& entry : fs::directory_iterator(Dir.Path))
        files.push_back(entry.path().filename().string());
    // A directory iterator gives entries in no set order, so they are sorted before being
    // compared.
    std::sort(files.begin(), files.end());
    // err.txt and out.txt come from Kinemora()'s redirections. The parentheses keep the macro from
    // splitting the braced list at its commas.
    EXPECT_EQ(files, (std::vector<std::string>{"err.txt", "out.txt", "page.html"}));
}

// Without three.js there is no page: the run stops before it plays, and a page written before
// is left as it was.
TEST_F(CommandLine, MissingThreeJsStopsTheRunAndLeavesNoPage)
{
    Dir.Write("page.html", "an older page");
    // One folder that does not exist and one that does, the test's own, but holds no three.min.js:
    // both must give the same message.
    for (const char* where : {"no/such/dir", "."}) {
        SCOPED_TRACE(where);
        CommandRun run = Kinemora("play " + Scene("links.json") + " --html page.html" + Module(),
                                  "KINEMORA_THREE_DIR=" + std::string(where));
        EXPECT_EQ(run.ExitCode, 2);
        EXPECT_NE(run.Err.find("kinemora: --html: "), std::string::npos) << run.Err;
        EXPECT_NE(run.Err.find("three.min.js: no such file"), std::string::npos) << run.Err;
        EXPECT_NE(run.Err.find("apt-get install libjs-three"), std::string::npos) << run.Err;
        EXPECT_EQ(run.Out, "") << "nothing played";
        // Shows that the page is not opened for writing under its own name before the script has
        // been found.
        EXPECT_EQ(ReadText(Dir / "page.html"), "an older page");
    }
}

TEST_F(CommandLine, InfoStillListsTheDeclarations)
{
    // Runs the other subcommand against the same module and looks for two of the behaviours it
    // declares.
    CommandRun run = Kinemora("info" + Module());
    EXPECT_EQ(run.ExitCode, 0) << run.Err;
    EXPECT_NE(run.Out.find("Set Position"), std::string::npos);
    EXPECT_NE(run.Out.find("Translate"), std::string::npos);
}
