// The animation behaviours played end to end: the step each frame gives the animation, what
// fires, what the behaviours return, and where the animated entities and characters end up,
// checked on the trace.
#include "tests/support/MathConstants.h"
#include "tests/support/MathExpect.h"
#include "tests/support/Scenario.h"

#include <limits>

namespace {

const float NOT_WRITTEN = std::numeric_limits<float>::quiet_NaN();
constexpr int DID_NOT_RUN = -1;
const std::vector<std::string> ONE_LOOP = {"One Loop Played"};

// A box hanging from a stage that is moved, turned and unevenly scaled, and "Slide", which
// carries the box along the stage's x from 0 at frame 0 to 10 at frame 10: the box's local x is
// 10 times the step the animation was last given. It starts at local x = 3, which no step
// gives, so that a box left alone shows.
Json StageObjects()
{
    return Json::parse(R"([
        {"name": "Stage", "position": [1, 2, 3], "euler": [0.3, 1.1, 0], "scale": [2, 1, 0.5]},
        {"name": "Box", "class": "3dObject", "mesh": "box", "parent": "Stage", "position": [3, 0, 0]},
        {"name": "Slide", "class": "EntityAnimation", "entity": "Box", "length": 10,
         "keys": [{"frame": 0, "position": [0, 0, 0]}, {"frame": 10, "position": [10, 0, 0]}]}])");
}

// Where the box is in the world at local x, through the stage as the trace shows it.
MkVector BoxAt(const Scenario& s, int frame, float localX)
{
    return WorldPoint(TracePlacement(s, frame, "Stage"), MkVector(localX, 0, 0));
}

Json Player(const std::string& name, const std::string& behavior, const Json& inputs, const Json& start)
{
    return {{"name", name}, {"behavior", behavior}, {"owner", "Box"}, {"inputs", inputs}, {"start", start}};
}

float Progression(const Scenario& s, int frame, const std::string& name)
{
    const Json& entry = s.Behavior(frame, name);
    if (!entry.is_object() || !entry["outputs"].contains("Progression"))
        return NOT_WRITTEN; // did not run, or did not write it
    return entry["outputs"]["Progression"].get<float>();
}

void ExpectProgression(const Scenario& s, int frame, const std::string& name, float expected)
{
    float actual = Progression(s, frame, name);
    if (std::isnan(expected))
        EXPECT_TRUE(std::isnan(actual)) << "\"Progression\" was written: " << actual;
    else
        EXPECT_NEAR(actual, expected, 1e-5f);
}

struct PlayFrame {
    int result;
    bool loopPlayed;
    float progression; // the time-linear step
    float boxX;        // the box's local x: 10 x the step the animation got
};

struct PlayCase {
    const char* name;
    const char* inputs; // JSON, besides "Animation": "Slide"
    float frameMs;
    std::vector<PlayFrame> frames;
};

const PlayCase PLAY_CASES[] = {
    {"5000 ms in 1000 ms frames with Loop: exactly 1 fires nothing, 1.2 wraps to 0.2", "{}", 1000.0f,
     {{1, false, 0, 0}, {1, false, 0.2f, 2}, {1, false, 0.4f, 4}, {1, false, 0.6f, 6}, {1, false, 0.8f, 8},
      {1, false, 1, 10}, {1, true, 0.2f, 2}, {1, false, 0.4f, 4}}},
    {"without Loop the playback ends on its last pose", R"({"Loop": false})", 1000.0f,
     {{1, false, 0, 0}, {1, false, 0.2f, 2}, {1, false, 0.4f, 4}, {1, false, 0.6f, 6}, {1, false, 0.8f, 8},
      {1, false, 1, 10}, {0, true, 1, 10}, {DID_NOT_RUN, false, NOT_WRITTEN, 10}}},
    {"a backwards curve plays backwards while Progression rises",
     R"({"Progression Curve": {"points": [[0, 1], [1, 0]]}})", 1000.0f,
     {{1, false, 0, 10}, {1, false, 0.2f, 8}, {1, false, 0.4f, 6}}},
    {"an easing curve maps the step", R"({"Duration": 4000, "Progression Curve": {"points": [[0, 0], [0.5, 0.8], [1, 1]]}})",
     1000.0f, {{1, false, 0, 0}, {1, false, 0.25f, 4}, {1, false, 0.5f, 8}, {1, false, 0.75f, 9}}},
    {"an Integer-typed duration counts whole milliseconds", R"({"Duration": {"type": "Integer", "value": 2000}})",
     1000.0f, {{1, false, 0, 0}, {1, false, 0.5f, 5}, {1, false, 1, 10}, {1, true, 0.5f, 5}}},
    // 1000 / 300: each frame spans three loops and a third.
    {"a frame of many loops wraps into [0, 1) and fires once", R"({"Duration": 300})", 1000.0f,
     {{1, false, 0, 0}, {1, true, 1.0f / 3, 10.0f / 3}, {1, true, 2.0f / 3, 20.0f / 3}}},
    // 1e30 ms / 0.002 ms: a step of 5e32, far too large for a float to hold a fraction of.
    {"a frame too long for a fraction wraps to 0", R"({"Duration": 0.002})", 1e30f,
     {{1, false, 0, 0}, {1, true, 0, 0}}},
    {"a duration below 0.001 ms does nothing and keeps its input", R"({"Duration": 0.0005})", 1000.0f,
     {{0, false, NOT_WRITTEN, 3}, {0, false, NOT_WRITTEN, 3}}},
    {"a negative duration does nothing either", R"({"Duration": -5000})", 1000.0f,
     {{0, false, NOT_WRITTEN, 3}, {0, false, NOT_WRITTEN, 3}}},
    {"without an animation: a parameter error, tried again each frame", R"({"Animation": null})", 1000.0f,
     {{0xA008, false, NOT_WRITTEN, 3}, {0xA008, false, NOT_WRITTEN, 3}}},
};

TEST(AnimationScenario, PlayAnimation3dEntityStepsAsEachCaseSays)
{
    for (const PlayCase& c : PLAY_CASES) {
        SCOPED_TRACE(c.name);
        Json inputs = {{"Animation", "Slide"}};
        inputs.update(Json::parse(c.inputs));
        int frames = static_cast<int>(c.frames.size());
        Scenario s(SceneBuilder(StageObjects(),
                                Json::array({Player("play", "Play Animation 3D Entity", inputs, {"On"})}))
                       .Frames(frames)
                       .FrameMs(c.frameMs));
        ASSERT_TRUE(s.Played()) << s.Error();
        for (int f = 0; f < frames; ++f) {
            SCOPED_TRACE("frame " + std::to_string(f));
            const PlayFrame& expected = c.frames[f];
            EXPECT_EQ(s.ResultCode(f, "play"), expected.result);
            EXPECT_EQ(s.Fired(f, "play"), expected.loopPlayed ? ONE_LOOP : FIRED_NOTHING);
            ExpectProgression(s, f, "play", expected.progression);
            ExpectNear(s.Position(f, "Box"), BoxAt(s, f, expected.boxX), 1e-3f);
        }
    }
}

TEST(AnimationScenario, OffStopsWhereThePlaybackIsAndWinsOverOn)
{
    // "tick" fires "Out" in frame 0; the links bring it to the player's inputs a few frames on.
    struct {
        const char* name;
        Json start;
        Json links; // from tick.Out
        std::vector<int> results; // per frame, DID_NOT_RUN when it did not run
        float boxX;               // at the end
    } cases[] = {
        {"Off and On together: stopped, and On is not kept for later", {"On", "Off"}, Json::array(),
         {0, DID_NOT_RUN, DID_NOT_RUN}, 3},
        {"Off while playing stops on the pose reached", {"On"}, Json::array({{{"to", "play.Off"}, {"delay", 3}}}),
         {1, 1, 1, 0, DID_NOT_RUN}, 4},
        {"On while playing starts over from 0", {"On"}, Json::array({{{"to", "play.On"}, {"delay", 3}}}),
         {1, 1, 1, 1, 1}, 2},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        Json links = Json::array();
        for (Json link : c.links) {
            link["from"] = "tick.Out";
            links.push_back(link);
        }
        Json behaviors = Json::array({Player("play", "Play Animation 3D Entity", {{"Animation", "Slide"}}, c.start),
                                      StartedBehavior("tick", "Translate", "Stage", Json::object())});
        int frames = static_cast<int>(c.results.size());
        Scenario s(SceneBuilder(StageObjects(), behaviors).Frames(frames).FrameMs(1000).Links(links));
        ASSERT_TRUE(s.Played()) << s.Error();
        for (int f = 0; f < frames; ++f)
            EXPECT_EQ(s.ResultCode(f, "play"), c.results[f]) << "frame " << f;
        ExpectNear(s.Position(frames - 1, "Box"), BoxAt(s, frames - 1, c.boxX), 1e-3f);
    }
}

// Two characters, a rider on a horse: "Rider" hangs from "Horse". Each has parts; the rider's
// "Hat" has an animation without keys, which poses nothing but makes the hat's character one
// the global animation involves. "Ride" is made of the animations of the parts in the order
// rider, rider, horse, rider.
Json RidingObjects()
{
    return Json::parse(R"([
        {"name": "Horse", "class": "Character", "position": [0, 0, 6], "euler": [0, 0.8, 0], "scale": [1, 2, 1]},
        {"name": "Rider", "class": "Character", "parent": "Horse", "position": [2, 1, 0]},
        {"name": "Leg", "class": "CharacterPart", "character": "Horse", "position": [0, -1, 0]},
        {"name": "Arm", "class": "CharacterPart", "character": "Rider", "position": [0.5, 0, 0]},
        {"name": "Hat", "class": "CharacterPart", "character": "Rider", "position": [0, 1, 0]},
        {"name": "Head", "class": "CharacterPart", "character": "Rider", "position": [0, 0.5, 0]},
        {"name": "Wave", "class": "EntityAnimation", "entity": "Arm", "length": 10,
         "keys": [{"frame": 0, "position": [0.5, 0, 0]}, {"frame": 10, "position": [0.5, 1, 0]}]},
        {"name": "HatStill", "class": "EntityAnimation", "entity": "Hat", "length": 10},
        {"name": "Kick", "class": "EntityAnimation", "entity": "Leg", "length": 10,
         "keys": [{"frame": 0, "position": [0, -1, 0]}, {"frame": 10, "position": [0, -1, 2]}]},
        {"name": "Nod", "class": "EntityAnimation", "entity": "Head", "length": 10,
         "keys": [{"frame": 0, "quaternion": [0, 0, 0, 1]}, {"frame": 10, "quaternion": [0.7071068, 0, 0, 0.7071068]}]},
        {"name": "Ride", "class": "GlobalAnimation", "animations": ["Wave", "HatStill", "Kick", "Nod"]},
        {"name": "Pose", "class": "GlobalAnimation"}])");
}

TEST(AnimationScenario, OnPutsTheCharactersAtTheOriginInTheOrderOfTheirParts)
{
    // The rider is reset, then the horse (which carries the rider off the origin), then the
    // rider again: both end at the origin. Resetting each character once would leave the rider
    // at (2, 1, 0) on the horse.
    Json behaviors = Json::array({{{"name", "ride"}, {"behavior", "Play Global Animation"}, {"owner", "Horse"},
                                   {"inputs", {{"Animation", "Ride"}, {"Duration", 10000}}}, {"start", {"On"}}}});
    Scenario s(SceneBuilder(RidingObjects(), behaviors).Frames(2).FrameMs(2500));
    ASSERT_TRUE(s.Played()) << s.Error();
    for (const char* character : {"Horse", "Rider"}) {
        SCOPED_TRACE(character);
        ExpectPlacement(TracePlacement(s, 0, character), {{0, 0, 0}, X_AXIS, Y_AXIS, Z_AXIS, {1, 1, 1}});
    }
    // The parts, posed in their characters' frames at the origin: step 0, then 0.25.
    ExpectNear(s.Position(0, "Arm"), MkVector(0.5f, 0, 0));
    ExpectNear(s.Position(1, "Arm"), MkVector(0.5f, 0.25f, 0));
    ExpectNear(s.Position(1, "Leg"), MkVector(0, -1, 0.5f));
    ExpectNear(s.Axis(1, "Head", "up"), MkVector(0, std::cos(PI / 8), std::sin(PI / 8)));
    ExpectProgression(s, 1, "ride", 0.25f);
}

TEST(AnimationScenario, OnlyOnReadiesTheCharactersAndSetStepResetsThemEveryTime)
{
    // "drift" moves the rider and its hat every frame. Play Global Animation puts the rider at
    // the origin and its hat back at rest on "On" only; Set Global Animation Step puts the rider
    // at the origin on every step and leaves the hat where the script took it.
    for (const char* behavior : {"Play Global Animation", "Set Global Animation Step"}) {
        SCOPED_TRACE(behavior);
        bool player = std::string(behavior) == "Play Global Animation";
        Json anim = {{"name", "anim"}, {"behavior", behavior}, {"owner", "Horse"}};
        if (player) {
            anim["inputs"] = {{"Animation", "Ride"}, {"Duration", 10000}};
            anim["start"] = {"On"};
        } else {
            anim["inputs"] = {{"Animation", "Ride"}, {"Step", 0.25}};
            anim["every_frame"] = {"In"};
        }
        // The drift runs first in each frame, so the animation's reset comes after it.
        Json behaviors = Json::array({EveryFrameBehavior("drift", "Translate", "Rider", {{"Translate Vector", {1, 0, 0}}}),
                                      EveryFrameBehavior("lift", "Translate", "Hat", {{"Translate Vector", {0, 1, 0}}}),
                                      anim});
        Scenario s(SceneBuilder(RidingObjects(), behaviors).Frames(3).FrameMs(1000));
        ASSERT_TRUE(s.Played()) << s.Error();
        // Frame 0: both reset after the drift.
        ExpectNear(s.Position(0, "Rider"), MkVector(0, 0, 0));
        // Frame 2: the player let the rider drift twice since "On"; the step put it back.
        ExpectNear(s.Position(2, "Rider"), player ? MkVector(2, 0, 0) : MkVector(0, 0, 0));
        // The hat, 1 above the rider at rest: readied on "On" it lost frame 0's lift; the step
        // behaviour never readies it, so each frame's lift stays. Frame 0's lift was made while
        // the rider stood on the horse, whose frame is scaled 2 in y: half a unit of the rider's.
        float hatLift = player ? 2.0f : 2.5f;
        ExpectNear(s.Position(2, "Hat") - s.Position(2, "Rider"), MkVector(0, 1 + hatLift, 0));
    }
}

TEST(AnimationScenario, TheStepBehavioursSetTheStepAtOnce)
{
    struct {
        const char* name;
        const char* behavior;
        Json inputs;
        float boxX;
        bool horseAtOrigin;
    } cases[] = {
        {"a quarter step, no curve involved", "Set Animation Step Entity", {{"Animation", "Slide"}, {"Step", "25"}}, 2.5f,
         false},
        {"a step above 1 shows the last pose", "Set Animation Step Entity", {{"Animation", "Slide"}, {"Step", 1.5}}, 10,
         false},
        {"a step below 0 shows the first pose", "Set Animation Step Entity", {{"Animation", "Slide"}, {"Step", -2}}, 0,
         false},
        {"no animation: Out fires and nothing else", "Set Animation Step Entity", Json::object(), 3, false},
        {"a global animation made of none resets no character", "Set Global Animation Step",
         {{"Animation", "Pose"}, {"Step", 0.5}}, 3, false},
        {"a composite resets its characters", "Set Global Animation Step", {{"Animation", "Ride"}, {"Step", 0.5}}, 3,
         true},
        {"no global animation: Out fires and nothing else", "Set Global Animation Step", Json::object(), 3, false},
    };
    Json objects = StageObjects();
    for (const Json& o : RidingObjects())
        objects.push_back(o);
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        Scenario s(SceneBuilder(objects, Json::array({StartedBehavior("step", c.behavior, "Box", c.inputs)}))
                       .Frames(2)
                       .FrameMs(16));
        ASSERT_TRUE(s.Played()) << s.Error();
        EXPECT_EQ(s.ResultCode(0, "step"), 0);
        EXPECT_EQ(s.Fired(0, "step"), FIRED_OUT);
        EXPECT_FALSE(s.Ran(1, "step"));
        ExpectNear(s.Position(0, "Box"), BoxAt(s, 0, c.boxX), 1e-3f);
        MkVector horse = s.Position(0, "Horse");
        EXPECT_EQ(horse.x == 0 && horse.y == 0 && horse.z == 0, c.horseAtOrigin) << horse.x << ", " << horse.z;
    }
}

TEST(AnimationScenario, APlayerWithoutGlobalAnimationKeepsTimeAndTouchesNothing)
{
    // No step is stored or written; the step advances from 0 each frame, so without "Loop" it
    // ends only on a frame longer than the duration.
    for (float frameMs : {400.0f, 1200.0f}) {
        SCOPED_TRACE(frameMs);
        Json behaviors = Json::array({{{"name", "play"}, {"behavior", "Play Global Animation"},
                                       {"inputs", {{"Duration", 1000}, {"Loop", false}}}, {"start", {"On"}}}});
        Scenario s(SceneBuilder(StageObjects(), behaviors).Frames(4).FrameMs(frameMs));
        ASSERT_TRUE(s.Played()) << s.Error();
        EXPECT_EQ(s.ResultCode(0, "play"), 1);
        bool ends = frameMs > 1000.0f;
        EXPECT_EQ(s.ResultCode(1, "play"), ends ? 0 : 1);
        EXPECT_EQ(s.Fired(1, "play"), ends ? ONE_LOOP : FIRED_NOTHING);
        EXPECT_EQ(s.ResultCode(3, "play"), ends ? DID_NOT_RUN : 1);
        for (int f = 0; f < 2; ++f)
            ExpectProgression(s, f, "play", NOT_WRITTEN);
        ExpectNear(s.Position(3, "Box"), BoxAt(s, 3, 3), 1e-3f);
    }
}

} // namespace
