// Animations and characters in scene files: what the loader builds from them and the clear
// error, with its JSON path, for each malformed one.
#include "tests/support/MathExpect.h"
#include "tests/support/Scenario.h"

namespace {

// Runs small scenes through the same Scenario harness that plays whole behaviours, but with an
// empty behavior list, so the outcome depends on the objects alone. A table of malformed object
// lists drives one test, which compares the loader's complete message, its exit code and the
// number of frames played. A second test loads a valid character and reads parents and world
// positions back from the trace of frame 0.
struct AnimationErrorCase {
    const char* name;
    // Must be well-formed JSON, because the test parses it before the loader sees it; only the
    // meaning of the scene may be wrong.
    const char* objects; // JSON list
    // The whole error text, compared for equality, so any rewording in the loader has to be
    // matched here.
    const char* message;
};

// Paths count objects, keys and list entries from 0 in the order written: in the group case "G" is
// objects[0], so the fault lies at objects[1].entity. Numbers are echoed as parsed, so 2e6 comes
// back as 2000000.0 while the integer 0 stays 0. Boundary rows pin the rules: frame 10.5 fails
// against length 10, and two keys both at frame 5 fail because frames must strictly rise. An
// object without a "class" is reported as a 3dEntity.
const AnimationErrorCase ANIMATION_ERROR_CASES[] = {
    {"an animation without entity", R"([{"name": "W", "class": "EntityAnimation", "length": 10}])",
     "bad.json: objects[0]: missing \"entity\": the 3D entity the animation poses"},
    {"an animation of a group", R"([{"name": "G", "class": "Group"},
                                    {"name": "W", "class": "EntityAnimation", "entity": "G", "length": 10}])",
     "bad.json: objects[1].entity: \"G\" is a Group, not a 3D entity"},
    {"an animation of nothing known", R"([{"name": "W", "class": "EntityAnimation", "entity": "Nobody", "length": 1}])",
     "bad.json: objects[0].entity: no object named \"Nobody\""},
    {"an animation without length", R"([{"name": "A"}, {"name": "W", "class": "EntityAnimation", "entity": "A"}])",
     "bad.json: objects[1]: missing \"length\": the number of frames of the timeline"},
    {"a length of 0", R"([{"name": "A"}, {"name": "W", "class": "EntityAnimation", "entity": "A", "length": 0}])",
     "bad.json: objects[1].length: 0 is out of range (more than 0, at most 1000000 frames)"},
    {"a length beyond the bound", R"([{"name": "A"}, {"name": "W", "class": "EntityAnimation", "entity": "A",
                                       "length": 2e6}])",
     "bad.json: objects[1].length: 2000000.0 is out of range (more than 0, at most 1000000 frames)"},
    {"a placement field on an animation", R"([{"name": "A"}, {"name": "W", "class": "EntityAnimation", "entity": "A",
                                               "length": 1, "position": [0, 0, 0]}])",
     "bad.json: objects[1]: unknown field \"position\" (the fields of an EntityAnimation are: name, class, entity, "
     "length, keys, active, attributes)"},
    {"keys not a list", R"([{"name": "A"}, {"name": "W", "class": "EntityAnimation", "entity": "A", "length": 1,
                            "keys": {"frame": 0}}])",
     "bad.json: objects[1].keys: expected an array, got an object"},
    {"a key without frame", R"([{"name": "A"}, {"name": "W", "class": "EntityAnimation", "entity": "A", "length": 1,
                                "keys": [{"position": [0, 0, 0]}]}])",
     "bad.json: objects[1].keys[0]: missing \"frame\""},
    {"a key past the length", R"([{"name": "A"}, {"name": "W", "class": "EntityAnimation", "entity": "A", "length": 10,
                                  "keys": [{"frame": 10.5, "position": [0, 0, 0]}]}])",
     "bad.json: objects[1].keys[0].frame: 10.5 is out of range (0 to the length, 10)"},
    {"a key before frame 0", R"([{"name": "A"}, {"name": "W", "class": "EntityAnimation", "entity": "A", "length": 10,
                                 "keys": [{"frame": -1, "scale": [1, 1, 1]}]}])",
     "bad.json: objects[1].keys[0].frame: -1 is out of range (0 to the length, 10)"},
    {"frames that go back", R"([{"name": "A"}, {"name": "W", "class": "EntityAnimation", "entity": "A", "length": 10,
                                "keys": [{"frame": 5, "position": [0, 0, 0]}, {"frame": 5, "position": [1, 0, 0]}]}])",
     "bad.json: objects[1].keys[1].frame: frames must rise from key to key"},
    {"a key that gives nothing", R"([{"name": "A"}, {"name": "W", "class": "EntityAnimation", "entity": "A",
                                     "length": 1, "keys": [{"frame": 0}]}])",
     "bad.json: objects[1].keys[0]: a key gives at least one of \"position\", \"quaternion\" and \"scale\""},
    {"a zero quaternion", R"([{"name": "A"}, {"name": "W", "class": "EntityAnimation", "entity": "A", "length": 1,
                              "keys": [{"frame": 0, "quaternion": [0, 0, 0, 0]}]}])",
     "bad.json: objects[1].keys[0].quaternion: a rotation quaternion must not be zero"},
    {"a key position beyond a float", R"([{"name": "A"}, {"name": "W", "class": "EntityAnimation", "entity": "A",
                                          "length": 1, "keys": [{"frame": 0, "position": [0, 1e39, 0]}]}])",
     "bad.json: objects[1].keys[0].position[1]: 1e+39 is out of range for a float"},
    {"an unknown key field", R"([{"name": "A"}, {"name": "W", "class": "EntityAnimation", "entity": "A", "length": 1,
                                 "keys": [{"frame": 0, "rotation": [0, 0, 0, 1]}]}])",
     "bad.json: objects[1].keys[0]: unknown field \"rotation\" (the fields of an animation key are: frame, "
     "position, quaternion, scale)"},
    {"a composite of an entity", R"([{"name": "A"}, {"name": "G", "class": "GlobalAnimation", "animations": ["A"]}])",
     "bad.json: objects[1].animations[0]: \"A\" is a 3dEntity, not an EntityAnimation"},
    {"an animation listed twice", R"([{"name": "A"}, {"name": "W", "class": "EntityAnimation", "entity": "A", "length": 1},
                                      {"name": "G", "class": "GlobalAnimation", "animations": ["W", "W"]}])",
     "bad.json: objects[2].animations[1]: \"W\" is listed twice"},
    {"a part without character", R"([{"name": "P", "class": "CharacterPart"}])",
     "bad.json: objects[0]: missing \"character\": the Character it is a part of"},
    {"a part of a plain entity", R"([{"name": "A"}, {"name": "P", "class": "CharacterPart", "character": "A"}])",
     "bad.json: objects[1].character: \"A\" is a 3dEntity, not a Character"},
};

// Uses EXPECT checks throughout, so one wrong message does not hide the results of the remaining
// cases.
TEST(AnimationScenes, EachMalformedAnimationOrCharacterIsRefusedWithItsPath)
{
    for (const AnimationErrorCase& c : ANIMATION_ERROR_CASES) {
        SCOPED_TRACE(c.name);
        // The last argument is the scene name that the loader puts in front of each message, which
        // is why every expected text starts with it.
        Scenario s(SceneBuilder(Json::parse(c.objects), Json::array()), -1, "bad.json");
        EXPECT_EQ(s.ExitCode(), 2);
        EXPECT_EQ(s.Error(), c.message);
        // The refusal has to come before playing starts: a bad scene must leave no partial trace.
        EXPECT_EQ(s.FrameCount(), 0);
    }
}

// Covers both ways a part gets its parent: "Arm" names only its character and falls back to it,
// while "Hand" names the same character but its explicit parent wins.
TEST(AnimationScenes, PartsHangFromTheirCharacterUnlessGivenAParent)
{
    Scenario s(SceneBuilder(Json::parse(R"([
        {"name": "Hero", "class": "Character", "position": [3, 0, 0]},
        {"name": "Arm", "class": "CharacterPart", "character": "Hero", "mesh": "box", "position": [1, 0, 0]},
        {"name": "Hand", "class": "CharacterPart", "character": "Hero", "parent": "Arm", "position": [1, 0, 0]}])"),
                            Json::array()));
    // Stops here on a load failure, showing the loader's message, since the checks below need a
    // recorded frame 0.
    ASSERT_TRUE(s.Played()) << s.Error();
    // TraceParent gives an empty string when the trace holds no parent, so an unattached part
    // fails here too.
    EXPECT_EQ(TraceParent(s, 0, "Arm"), "Hero");
    EXPECT_EQ(TraceParent(s, 0, "Hand"), "Arm");
    // Positions in the scene are relative to the parent, and the trace gives world ones: 3 for
    // "Hero", plus 1 for "Arm", plus 1 for "Hand" makes 5. Hanging straight from "Hero", the hand
    // would be at 4.
    ExpectNear(s.Position(0, "Hand"), MkVector(5, 0, 0));
}

} // namespace
