// The curve editing behaviours played end to end: points added where the index says, removed,
// properties read back after they are set, and Out on every call, even the failing ones.
#include "tests/support/MathExpect.h"
#include "tests/support/Scenario.h"

namespace {

// A straight track of three points, 10 apart along +x: lengths are easy to tell.
Json Track()
{
    // The expected lengths below rest on these numbers: 20 as built, 30 with a point added at
    // (30,0,0), and at least 40 once closed. Other tests reach the points by index, as in
    // "Track.1".
    return CurveObject("Track", {{0, 0, 0}, {10, 0, 0}, {20, 0, 0}});
}

// An empty owner name leaves each behaviour without a target. The failure must still fire Out, or
// a graph waiting on it would stop there.
TEST(CurveEditingScenario, WithoutATargetEachFiresOutAndReportsNoOwner)
{
    Json behaviors = Json::array();
    // The prototype name doubles as the instance name, so the loop below can look up each result
    // by it.
    for (const char* name : {"Add Control Point", "Remove Control Point", "Get Control Point Properties",
                             "Set Control Point Properties", "Get Curve Properties", "Set Curve Properties"})
        behaviors.push_back(StartedBehavior(name, name, "", Json::object()));
    // The second frame is there to show that a start in frame 0 does not run again.
    Scenario s(SceneBuilder(Json::array({Track()}), behaviors).Frames(2));
    ASSERT_TRUE(s.Played()) << s.Error();
    for (const Json& b : behaviors) {
        std::string name = b["name"];
        EXPECT_EQ(s.ResultCode(0, name), BEHAVIOR_NO_OWNER) << name;
        EXPECT_EQ(s.Fired(0, name), FIRED_OUT) << name;
        EXPECT_FALSE(s.Ran(1, name)) << name << ": \"In\" is consumed";
    }
}

// One call of Add Control Point on the three-point track and what it should leave behind. When the
// result is not 0, the test checks only the code, the output fired and that nothing was made.
struct AddCase {
    const char* name;
    Json inputs;
    Json settings;
    // 0 when the point is added, 0xA008 when the index is refused.
    int result;
    int pointsAfter;  // the curve's count, read by Get Curve Properties afterwards
    float percentage; // NaN: not written
    MkVector placed;  // where the new point stands in the world
    // NaN skips the check, for a point off the straight line whose curve length is not a round
    // number.
    float length;     // the curve's afterwards
};

// The index names the point after which the new one goes, so 0 puts it between the first two. The
// track starts with three points, which makes 3 the highest index accepted and 4 the first
// refused. The percentage is the new point's distance along the curve over the whole length: 5 /
// 20 = 0.25 in the middle, 30 / 30 = 1 at the end.
const AddCase ADD_CASES[] = {
    {"the default index -1 puts the point at the end",
     {{"Position", {30, 0, 0}}},
     Json::object(),
     0,
     4,
     NAN,
     {30, 0, 0},
     30},
    {"an index equal to the count is accepted",
     {{"Position", {30, 0, 0}}, {"Prior Point Index", 3}},
     {{"Update Percentage", true}},
     0,
     4,
     1.0f,
     {30, 0, 0},
     30},
    {"an index past the count is refused",
     {{"Position", {30, 0, 0}}, {"Prior Point Index", 4}},
     {{"Update Percentage", true}},
     0xA008,
     3,
     NAN,
     {},
     20},
    {"after the first point, a quarter of the way",
     {{"Position", {5, 0, 0}}, {"Prior Point Index", 0}},
     {{"Update Percentage", true}},
     0,
     4,
     0.25f,
     {5, 0, 0},
     20},

    {"the position is taken in the referential's frame",
     {{"Position", {0, 0, 15}}, {"Referential", "Ref"}, {"Prior Point Index", 1}},
     Json::object(),
     0,
     4,
     NAN,
     {15, 0, 4},
     NAN},
};

// Each case plays in a fresh scene, so a point added by one does not shift the indices of the
// next.
TEST(CurveEditingScenario, AddControlPointInsertsWhereTheIndexSays)
{
    for (const AddCase& c : ADD_CASES) {
        SCOPED_TRACE(c.name);
        Json add = StartedBehavior("add", "Add Control Point", "Track", c.inputs);
        add["settings"] = c.settings;
        // Listed after "add", so that in the same frame it reads the length with the new point
        // counted.
        Json get = StartedBehavior("get", "Get Curve Properties", "Track", Json::object());
        // Ref looks along +x from (0,0,4). A position of (0,0,15) in its frame is 15 along its
        // forward axis, which gives (15,0,4) in the world.
        Json objects = Json::array(
            {Track(), {{"name", "Ref"}, {"position", {0, 0, 4}}, {"dir", {1, 0, 0}}, {"up", {0, 1, 0}}}});
        Scenario s(SceneBuilder(objects, Json::array({add, get})));
        ASSERT_TRUE(s.Played()) << s.Error();
        EXPECT_EQ(s.ResultCode(0, "add"), c.result);
        EXPECT_EQ(s.Fired(0, "add"), FIRED_OUT);
        const Json& outputs = s.Behavior(0, "add")["outputs"];
        if (c.result != 0) {
            // A refusal must come before the point is created, otherwise a stray X would stay in
            // the scene.
            EXPECT_FALSE(s.Record(0)["objects"].contains("X")) << "no point is made";
            EXPECT_TRUE(outputs.empty()) << outputs.dump();
            continue;
        }
        // A new point named X, a child of the curve with a local scale of 0.4.
        ASSERT_EQ(outputs["Curve Point"], "X");
        Placement x = TracePlacement(s, 0, "X");
        ExpectNear(x.position, c.placed, 1e-4f);
        ExpectNear(x.scale, MkVector(0.4f, 0.4f, 0.4f));
        EXPECT_EQ(TraceParent(s, 0, "X"), "Track");
        if (std::isnan(c.percentage)) {
            EXPECT_FALSE(outputs.contains("Percentage")) << "left unwritten";
        } else {
            EXPECT_NEAR(outputs["Percentage"].get<float>(), c.percentage, 1e-4f);
        }
        // In the referential case the point lies 4 off the line, so its length is left unchecked.
        if (!std::isnan(c.length)) {
            EXPECT_NEAR(s.Behavior(0, "get")["outputs"]["Length"].get<float>(), c.length, 1e-3f);
        }
    }
}

// Each new point gets the same name, and the trace keys its objects by name. This checks that
// points sharing a name do not overwrite one another there.
TEST(CurveEditingScenario, PointsMadeEveryFrameAreAllInTheTrace)
{
    Json add = StartedBehavior("add", "Add Control Point", "Track", {{"Position", {30, 0, 0}}});
    add["every_frame"] = {"In"};
    Scenario s(SceneBuilder(Json::array({Track()}), Json::array({add})).Frames(3));
    ASSERT_TRUE(s.Played()) << s.Error();
    const Json& objects = s.Record(2)["objects"];
    int made = 0;
    // The first point keeps the plain key X and the others carry a suffix after "X#". Calling
    // rfind with position 0 tests for that prefix only at the start of the key.
    for (auto it = objects.begin(); it != objects.end(); ++it)
        made += it.key() == "X" || it.key().rfind("X#", 0) == 0;
    EXPECT_EQ(made, 3);
}

// Three removals run in one frame on the same curve: its own middle point, a point belonging to
// another curve, and no point. Only the first may succeed.
TEST(CurveEditingScenario, RemoveControlPointTakesOnlyPointsOfItsCurve)
{
    Json objects = Json::array({Track(), CurveObject("Other", {{0, 5, 0}})});
    Json remove =
        StartedBehavior("remove", "Remove Control Point", "Track", {{"CurvePoint Object", "Track.1"}});
    Json foreign =
        StartedBehavior("foreign", "Remove Control Point", "Track", {{"CurvePoint Object", "Other.0"}});
    Json none = StartedBehavior("none", "Remove Control Point", "Track", {{"CurvePoint Object", nullptr}});
    Json get = StartedBehavior("get", "Get Curve Properties", "Track", Json::object());
    Scenario s(SceneBuilder(objects, Json::array({remove, foreign, none, get})));
    ASSERT_TRUE(s.Played()) << s.Error();
    EXPECT_EQ(s.ResultCode(0, "remove"), 0);
    EXPECT_EQ(s.ResultCode(0, "foreign"), 0xA008);
    EXPECT_EQ(s.ResultCode(0, "none"), 0xA008);
    for (const char* name : {"remove", "foreign", "none"})
        EXPECT_EQ(s.Fired(0, name), FIRED_OUT) << name;
    // The removed point stays where it stood, on its own; the other curve keeps its point.
    EXPECT_EQ(TraceParent(s, 0, "Track.1"), "");
    ExpectNear(s.Position(0, "Track.1"), MkVector(10, 0, 0));
    EXPECT_EQ(TraceParent(s, 0, "Other.0"), "Other");
    // Dropping the middle point of a straight line leaves the ends at 0 and 20, so the length is
    // unchanged. A second point lost by mistake would shorten it.
    EXPECT_NEAR(s.Behavior(0, "get")["outputs"]["Length"].get<float>(), 20.0f, 1e-3f);
}

// The order of the behaviours in the scene matters: getBefore reads the defaults before setCurve
// changes them, and each other getter follows its setter within the same frame.
TEST(CurveEditingScenario, PropertiesReadBackAsTheyWereSet)
{
    // The owner here is the control point itself, while the curve behaviours below are owned by
    // the track.
    Json setPoint =
        StartedBehavior("setPoint", "Set Control Point Properties", "Track.1",
                        {{"Bias", 0.25}, {"Tension", -0.5}, {"Continuity", 0.75}, {"Linear", true}});
    Json getPoint = StartedBehavior("getPoint", "Get Control Point Properties", "Track.1", Json::object());
    Json setCurve = StartedBehavior("setCurve", "Set Curve Properties", "Track",
                                    {{"Open", false}, {"Number Of Steps", 12}, {"Fitting Coef", 0.5}});
    Json getCurve = StartedBehavior("getCurve", "Get Curve Properties", "Track", Json::object());
    Json getBefore = StartedBehavior("getBefore", "Get Curve Properties", "Track", Json::object());
    Scenario s(SceneBuilder(Json::array({Track()}),
                            Json::array({getBefore, setPoint, getPoint, setCurve, getCurve})));
    ASSERT_TRUE(s.Played()) << s.Error();
    // Comparing the whole object also fails on a missing or an extra output, not just on a wrong
    // value.
    EXPECT_EQ(s.Behavior(0, "getBefore")["outputs"],
              Json::parse(R"({"Open": true, "Number Of Steps": 100, "Fitting Coef": 0, "Length": 20})"));
    // These values are exact in binary floating point, so they can be compared without a
    // tolerance.
    EXPECT_EQ(s.Behavior(0, "getPoint")["outputs"],
              Json::parse(R"({"Bias": 0.25, "Tension": -0.5, "Continuity": 0.75, "Linear": true})"));
    const Json& curve = s.Behavior(0, "getCurve")["outputs"];
    EXPECT_EQ(curve["Open"], false);
    EXPECT_EQ(curve["Number Of Steps"], 12);
    EXPECT_EQ(curve["Fitting Coef"], 0.5);
    // Only a lower bound is checked: the way back adds at least the straight 20 to the first 20,
    // and a fitted curve may bend and be longer.
    EXPECT_GE(curve["Length"].get<float>(), 40.0f - 1e-3f) << "closed: back from the end to the start";
    for (const char* name : {"setPoint", "getPoint", "setCurve", "getCurve"})
        EXPECT_EQ(s.ResultCode(0, name), 0) << name;
}

} // namespace
