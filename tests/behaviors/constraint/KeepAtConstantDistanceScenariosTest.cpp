// Keep At Constant Distance played end to end: the move toward the wanted distance, its
// attenuation and time scaling, the referential, both input layouts, and "Position" read
// through inputs that share its value, checked on the trace.
#include "tests/support/MathExpect.h"
#include "tests/support/Scenario.h"

namespace {

// The leader is turned a quarter about Y: its X axis points along world -Z.
const Json LEADER = Json::parse(R"({"name": "Leader", "position": [0, 0, -1], "euler": [0, 1.5707963, 0]})");

struct KeepCase {
    const char* name;
    MkVector start;     // of the follower
    const char* inputs; // JSON
    bool timeBased;
    float frameMs;
    MkVector end;
};

const KeepCase KEEP_CASES[] = {
    {"too far: lands at the distance", {0, 0, 10}, R"({"Position": [0, 0, 0], "Distance": 4})", false, 20.0f,
     {0, 0, 4}},
    {"attenuation 1 closes half the gap", {0, 0, 10}, R"({"Position": [0, 0, 0], "Distance": 4, "Attenuation": 1})",
     false, 20.0f, {0, 0, 7}},
    {"too close: pushed back", {0, 0, 2}, R"({"Position": [0, 0, 0], "Distance": 4})", false, 20.0f, {0, 0, 4}},
    {"off axis keeps the line through the point", {3, 4, 0}, R"({"Position": [0, 0, 0], "Distance": 10})", false,
     20.0f, {6, 8, 0}},
    // Closer than 0.001 the follower leaves along world Z: by 0.001 - 5.
    {"at the point: leaves along -Z", {1, 1, 1}, R"({"Position": [1, 1, 1], "Distance": 5})", false, 20.0f,
     {1, 1, -3.999f}},
    {"negative attenuation counts as 0", {0, 0, 10}, R"({"Position": [0, 0, 0], "Distance": 4, "Attenuation": -3})",
     false, 20.0f, {0, 0, 4}},
    // 10 / (10 ms x 0.1) = 10: a step closes 1/11 of the gap of 6.
    {"time based divides the attenuation by the frame", {0, 0, 10},
     R"({"Position": [0, 0, 0], "Distance": 4, "Attenuation": 10})", true, 10.0f, {0, 0, 10.0f - 6.0f / 11.0f}},
    {"time based with no frame time does not move", {0, 0, 10}, R"({"Position": [0, 0, 0], "Distance": 4})", true,
     0.0f, {0, 0, 10}},
    {"a zero position with a referential is the referential itself", {0, 0, 9},
     R"({"Position": [0, 0, 0], "Referential": "Leader", "Distance": 4})", false, 20.0f, {0, 0, 3}},
    // (1, 0, 0) in the leader's frame is (0, 0, -2) in the world.
    {"another position is read in the referential's frame", {0, 0, 9},
     R"({"Position": [1, 0, 0], "Referential": "Leader", "Distance": 4})", false, 20.0f, {0, 0, 2}},
    {"no referential: the position is in the world", {0, 0, 9}, R"({"Position": [1, 0, 0], "Distance": 4})", false,
     20.0f, {0.55827f, 0, 3.97554f}},
};

TEST(KeepAtConstantDistanceScenario, MovesAlongTheLineTowardTheDistanceWithoutTurning)
{
    for (const KeepCase& c : KEEP_CASES) {
        SCOPED_TRACE(c.name);
        Json follower = {{"name", "Follower"}, {"position", {c.start.x, c.start.y, c.start.z}}};
        Json keep = StartedBehavior("keep", "Keep At Constant Distance", "Follower", Json::parse(c.inputs));
        keep["settings"] = {{"Time Based", c.timeBased}};
        Scenario s(
            SceneBuilder(Json::array({follower, LEADER}), Json::array({keep})).Frames(2).FrameMs(c.frameMs));
        ASSERT_TRUE(s.Played()) << s.Error();
        EXPECT_EQ(s.ResultCode(0, "keep"), 0);
        EXPECT_EQ(s.Fired(0, "keep"), FIRED_OUT);
        EXPECT_FALSE(s.Ran(1, "keep")) << "\"In\" was not consumed";
        ExpectPlacement(TracePlacement(s, 1, "Follower"), {c.end, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 1}});
    }
}

TEST(KeepAtConstantDistanceScenario, FollowsAMovingLeaderFrameByFrame)
{
    // The leader moves 1 along X per frame; the follower trails it at 3 with attenuation 1 (half
    // the gap per frame). Each frame the follower's distance to the leader is what the
    // behaviour made of the previous one: 3 + (d - 3) / 2 measured before the leader's step.
    Json objects = Json::parse(R"([{"name": "Leader", "position": [0, 0, 0]}, {"name": "Follower", "position": [-9, 0, 0]}])");
    Json behaviors = Json::array(
        {EveryFrameBehavior("lead", "Translate", "Leader", {{"Translate Vector", {1, 0, 0}}}),
         EveryFrameBehavior("keep", "Keep At Constant Distance", "Follower",
                            {{"Position", {0, 0, 0}}, {"Referential", "Leader"}, {"Distance", 3}, {"Attenuation", 1}},
                            {{"Time Based", false}})});
    Scenario s(SceneBuilder(objects, behaviors).Frames(4).FrameMs(20));
    ASSERT_TRUE(s.Played()) << s.Error();
    float gap = 9.0f;
    for (int frame = 0; frame < 4; ++frame) {
        SCOPED_TRACE(frame);
        gap += 1.0f;                        // the leader moved first
        gap = 3.0f + (gap - 3.0f) * 0.5f;   // then the follower closed half the gap to 3
        MkVector leader = s.Position(frame, "Leader");
        ExpectNear(s.Position(frame, "Follower"), leader - MkVector(gap, 0, 0));
    }
}

TEST(KeepAtConstantDistanceScenario, TheLayoutWithoutPositionKeepsAwayFromTheReferential)
{
    // Told apart by the type of input 0: here the referential, then distance, attenuation and
    // hierarchy, each one index lower.
    Json objects = Json::parse(R"([{"name": "Leader", "position": [2, 0, 0]}, {"name": "Follower", "position": [12, 0, 0]}])");
    Json keep = Json::parse(R"({"name": "keep", "behavior": "Keep At Constant Distance", "owner": "Follower",
        "input_layout": [["Referential", "3D Entity"], ["Distance", "Float"], ["Attenuation", "Float"],
                         ["Hierarchy", "Boolean"]],
        "inputs": {"Referential": "Leader", "Distance": 3, "Attenuation": 0},
        "settings": {"Time Based": false}, "start": ["In"]})");
    Scenario s(SceneBuilder(objects, Json::array({keep})).FrameMs(20));
    ASSERT_TRUE(s.Played()) << s.Error();
    ExpectNear(s.Position(0, "Follower"), MkVector(5, 0, 0));

    // Without a referential that layout keeps away from the world origin.
    keep["inputs"]["Referential"] = nullptr;
    Scenario origin(SceneBuilder(objects, Json::array({keep})).FrameMs(20));
    ASSERT_TRUE(origin.Played()) << origin.Error();
    ExpectNear(origin.Position(0, "Follower"), MkVector(3, 0, 0));
}

// "Position" shares the value of another behaviour's input ("middle"), which shares that of a
// third ("source"): the point is the value at the end of the chain.
Json SharedPositionBehaviors(const Json& sourcePosition)
{
    return Json::parse(R"([
        {"name": "keep", "behavior": "Keep At Constant Distance", "owner": "Follower",
         "inputs": {"Position": {"share": "middle.Position"}, "Distance": 4}, "settings": {"Time Based": false},
         "start": ["In"]},
        {"name": "middle", "behavior": "Keep At Constant Distance", "inputs": {"Position": {"share": "source.Position"}}},
        {"name": "source", "behavior": "Keep At Constant Distance", "inputs": {"Position": )" +
                       sourcePosition.dump() + R"(}}
    ])");
}

TEST(KeepAtConstantDistanceScenario, PositionIsReadThroughInputsThatShareItsValue)
{
    Json follower = Json::parse(R"([{"name": "Follower", "position": [0, 15, 0]}])");
    Scenario s(SceneBuilder(follower, SharedPositionBehaviors({0, 5, 0})).FrameMs(20));
    ASSERT_TRUE(s.Played()) << s.Error();
    ExpectNear(s.Position(0, "Follower"), MkVector(0, 9, 0));

    // Nothing feeds the end of the chain: the point is the origin.
    Scenario none(SceneBuilder(follower, SharedPositionBehaviors(nullptr)).FrameMs(20));
    ASSERT_TRUE(none.Played()) << none.Error();
    ExpectNear(none.Position(0, "Follower"), MkVector(0, 4, 0));
}

TEST(KeepAtConstantDistanceScenario, APositionFedByAMatrixIsNoPoint)
{
    // The shared input is a matrix whose first row is (0, 0, 7): its bytes are no vector, so the
    // point stays the origin (read as a vector it would be (0, 0, 7)).
    Json objects = Json::parse(R"([{"name": "Follower", "position": [0, 0, 10]}])");
    Json behaviors = Json::parse(R"([
        {"name": "keep", "behavior": "Keep At Constant Distance", "owner": "Follower",
         "inputs": {"Position": {"share": "matrix.World Matrix"}, "Distance": 4}, "settings": {"Time Based": false},
         "start": ["In"]},
        {"name": "matrix", "behavior": "Set World Matrix",
         "inputs": {"World Matrix": [[0, 0, 7, 0], [0, 1, 0, 0], [0, 0, 1, 0], [0, 0, 0, 1]]}}
    ])");
    Scenario s(SceneBuilder(objects, behaviors).FrameMs(20));
    ASSERT_TRUE(s.Played()) << s.Error();
    ExpectNear(s.Position(0, "Follower"), MkVector(0, 0, 4));
}

TEST(KeepAtConstantDistanceScenario, HierarchyCarriesTheChildrenOrLeavesThemInPlace)
{
    for (bool hierarchy : {true, false}) {
        SCOPED_TRACE(hierarchy ? "hierarchy" : "no hierarchy");
        Json objects = Json::parse(R"([{"name": "Follower", "position": [0, 0, 10]},
                                       {"name": "Child", "parent": "Follower", "position": [1, 0, 0]}])");
        Json inputs = {{"Position", {0, 0, 0}}, {"Distance", 4}, {"Hierarchy", hierarchy}};
        Scenario s(SceneBuilder(objects, Json::array({StartedBehavior("keep", "Keep At Constant Distance",
                                                                      "Follower", inputs)}))
                       .FrameMs(20));
        ASSERT_TRUE(s.Played()) << s.Error();
        ExpectNear(s.Position(0, "Follower"), MkVector(0, 0, 4));
        ExpectNear(s.Position(0, "Child"), hierarchy ? MkVector(1, 0, 4) : MkVector(1, 0, 10));
    }
}

TEST(KeepAtConstantDistanceScenario, WithoutATargetOutStillFires)
{
    Scenario s(SceneBuilder(Json::array(), Json::array({StartedBehavior("keep", "Keep At Constant Distance",
                                                                        "", {{"Distance", 4}})}))
                   .Frames(2)
                   .FrameMs(20));
    ASSERT_TRUE(s.Played()) << s.Error();
    EXPECT_EQ(s.ResultCode(0, "keep"), BEHAVIOR_NO_OWNER);
    EXPECT_EQ(s.Fired(0, "keep"), FIRED_OUT);
    EXPECT_FALSE(s.Ran(1, "keep"));
}

} // namespace
