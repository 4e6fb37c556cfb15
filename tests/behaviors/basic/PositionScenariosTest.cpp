// Set Position and Translate played end to end: inline scenes through the player, with the
// module loaded as a host loads it, checked on the trace.
#include "tests/support/MathExpect.h"
#include "tests/support/Scenario.h"

#include <cmath>

namespace {

// A parent with a child one unit above it, and one behaviour on the parent.
std::string ParentAndChild(const std::string& behavior, const std::string& inputs, int frames = 1,
                           const char* activation = "\"start\": [\"In\"]")
{
    return R"({"kinemora_scene": 1, "frames": )" + std::to_string(frames) + R"(,
        "objects": [
            {"name": "Parent", "position": [5, 0, 0]},
            {"name": "Child", "parent": "Parent", "position": [0, 1, 0]}
        ],
        "behaviors": [
            {"name": "b", "behavior": ")" + behavior + R"(", "owner": "Parent",
             "inputs": )" + inputs + ", " + activation + R"(}
        ]})";
}

} // namespace

TEST(SetPositionScenario, PlacesTheTargetInTheWorldAndCarriesItsChildren)
{
    Scenario s(ParentAndChild("Set Position", R"({"Position": [1, 2, 3]})"));
    ASSERT_TRUE(s.Played()) << s.Error();
    ExpectNear(s.Position(0, "Parent"), MkVector(1, 2, 3));
    ExpectNear(s.Position(0, "Child"), MkVector(1, 3, 3));
    EXPECT_EQ(s.ResultCode(0, "b"), 0);
    EXPECT_EQ(s.Fired(0, "b"), FIRED_OUT);
}

TEST(SetPositionScenario, WithoutHierarchyTheChildrenKeepTheirWorldPlace)
{
    Scenario s(ParentAndChild("Set Position", R"({"Position": "1,2,3", "Hierarchy": false})"));
    ASSERT_TRUE(s.Played()) << s.Error();
    ExpectNear(s.Position(0, "Parent"), MkVector(1, 2, 3));
    ExpectNear(s.Position(0, "Child"), MkVector(5, 1, 0));
    EXPECT_EQ(s.Object(0, "Child")["parent"], "Parent");
}

TEST(TranslateScenario, ZeroVectorLeavesTheTargetAndStillFires)
{
    Scenario s(ParentAndChild("Translate", R"({"Translate Vector": [0, 0, 0]})"));
    ASSERT_TRUE(s.Played()) << s.Error();
    ExpectNear(s.Position(0, "Parent"), MkVector(5, 0, 0));
    EXPECT_EQ(s.Fired(0, "b"), FIRED_OUT);
}

TEST(TranslateScenario, TwoActivationsAddUpWhileSetPositionStays)
{
    const char* everyFrame = "\"every_frame\": [\"In\"]";
    Scenario translate(ParentAndChild("Translate", R"({"Translate Vector": [1, 0, 0]})", 2, everyFrame));
    ASSERT_TRUE(translate.Played()) << translate.Error();
    ExpectNear(translate.Position(0, "Parent"), MkVector(6, 0, 0));
    ExpectNear(translate.Position(1, "Parent"), MkVector(7, 0, 0));
    ExpectNear(translate.Position(1, "Child"), MkVector(7, 1, 0));

    Scenario place(ParentAndChild("Set Position", R"({"Position": [1, 2, 3]})", 2, everyFrame));
    ASSERT_TRUE(place.Played()) << place.Error();
    ExpectNear(place.Position(1, "Parent"), MkVector(1, 2, 3));
    EXPECT_TRUE(place.Ran(1, "b"));
}

TEST(TranslateScenario, MovesAlongTheReferentialsAxes)
{
    // The referential is turned a quarter about Y, so its X axis points along world -Z.
    Scenario s(R"({"kinemora_scene": 1,
        "objects": [
            {"name": "Frame", "position": [10, 0, 0], "euler": [0, 1.5707963, 0]},
            {"name": "Target", "position": [1, 1, 1]}
        ],
        "behaviors": [
            {"name": "move", "behavior": "Translate", "owner": "Target",
             "inputs": {"Translate Vector": [1, 0, 0], "Referential": "Frame"}, "start": ["In"]}
        ]})");
    ASSERT_TRUE(s.Played()) << s.Error();
    ExpectNear(s.Axis(0, "Frame", "right"), MkVector(0, 0, -1));
    ExpectNear(s.Position(0, "Target"), MkVector(1, 1, 0));
}

TEST(PositionScenario, WithoutTargetBothReportNoOwnerButOnlySetPositionFires)
{
    Scenario s(R"({"kinemora_scene": 1, "frames": 2,
        "behaviors": [
            {"name": "place", "behavior": "Set Position", "inputs": {"Position": [1, 2, 3]}, "start": ["In"]},
            {"name": "move", "behavior": "Translate", "inputs": {"Translate Vector": [1, 0, 0]}, "start": ["In"]}
        ]})");
    ASSERT_TRUE(s.Played()) << s.Error();
    EXPECT_EQ(s.ResultCode(0, "place"), BEHAVIOR_NO_OWNER);
    EXPECT_EQ(s.Fired(0, "place"), FIRED_OUT);
    EXPECT_EQ(s.ResultCode(0, "move"), BEHAVIOR_NO_OWNER);
    EXPECT_EQ(s.Fired(0, "move"), FIRED_NOTHING);
    // Set Position consumed "In"; Translate did not, so its input is still active and the
    // player calls it again in the next frame, as a host does.
    EXPECT_FALSE(s.Ran(1, "place"));
    EXPECT_EQ(s.ResultCode(1, "move"), BEHAVIOR_NO_OWNER);
}
