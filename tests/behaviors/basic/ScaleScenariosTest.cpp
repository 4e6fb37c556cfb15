// Scale and Set Scale played end to end, on ordinary 3D entities and on flat entities, whose
// width and height change instead of their scale.
#include "tests/support/MathExpect.h"
#include "tests/support/Scenario.h"

namespace {

// `count` instances of one behaviour with the same inputs on the same owner, all started in
// frame 0: the behaviour applied that many times.
Json Instances(const char* behavior, const char* owner, const char* inputs, int count)
{
    Json list = Json::array();
    for (int i = 0; i < count; ++i)
        list.push_back(StartedBehavior("b" + std::to_string(i), behavior, owner, Json::parse(inputs)));
    return list;
}

void ExpectEachRanOnceAndFired(const Scenario& s, int count)
{
    for (int i = 0; i < count; ++i) {
        std::string name = "b" + std::to_string(i);
        EXPECT_EQ(s.ResultCode(0, name), 0) << name;
        EXPECT_EQ(s.Fired(0, name), FIRED_OUT) << name;
        EXPECT_FALSE(s.Ran(1, name)) << name << ": \"In\" was not consumed";
    }
}

struct ScaleCase {
    const char* name;
    const char* behavior;
    const char* inputs; // JSON
    int runs;
    MkVector expectedScale; // from a start of (1, 2, 3)
};

const ScaleCase SCALE_CASES[] = {
    {"relative twice multiplies twice", "Scale", R"({"Scaling Vector": [2, 2, 2]})", 2, {4, 8, 12}},
    {"relative per component", "Scale", R"({"Scaling Vector": "2,0.5,3"})", 1, {2, 1, 9}},
    {"relative by one changes nothing", "Scale", R"({"Scaling Vector": [1, 1, 1]})", 1, {1, 2, 3}},
    {"a vector without source changes nothing", "Scale", R"({"Scaling Vector": null})", 1, {1, 2, 3}},
    {"absolute twice sets once", "Scale", R"({"Scaling Vector": [2, 2, 2], "Absolute": true})", 2, {2, 2, 2}},
    {"set scale", "Set Scale", R"({"Scale Vector": [2, 3, 4]})", 2, {2, 3, 4}},
    {"set scale by its default text", "Set Scale", "{}", 1, {2, 2, 2}},
    {"set scale with a vector without source gives one",
     "Set Scale",
     R"({"Scale Vector": null})",
     1,
     {1, 1, 1}},
};

TEST(ScaleScenario, ScalesEntitiesAndKeepsTheirPlaceAndAxes)
{
    const Json objects = Json::parse(R"([
        {"name": "Target", "position": [1, 2, 3], "euler": [0.3, 0.4, 0.5], "scale": [1, 2, 3]},
        {"name": "Twin", "position": [1, 2, 3], "euler": [0.3, 0.4, 0.5], "scale": [1, 2, 3]}
    ])");
    for (const ScaleCase& c : SCALE_CASES) {
        SCOPED_TRACE(c.name);
        Scenario s(SceneBuilder(objects, Instances(c.behavior, "Target", c.inputs, c.runs)).Frames(2));
        ASSERT_TRUE(s.Played()) << s.Error();
        ExpectEachRanOnceAndFired(s, c.runs);
        Placement expected = TracePlacement(s, 1, "Twin");
        expected.scale = c.expectedScale;
        ExpectPlacement(TracePlacement(s, 1, "Target"), expected);
    }
}

struct FlatCase {
    const char* name;
    const char* behavior;
    const char* inputs; // JSON
    MkVector2 expectedSize;
};

const FlatCase FLAT_CASES[] = {
    {"relative", "Scale", R"({"Scaling Vector": [2, 3, 5]})", {20, 60}},
    {"absolute", "Scale", R"({"Scaling Vector": [2, 3, 5], "Absolute": true})", {2, 3}},
    {"relative by one", "Scale", "{}", {10, 20}},
    {"hierarchy does not matter", "Scale", R"({"Scaling Vector": "2,3,5", "Hierarchy": false})", {20, 60}},
    {"set scale", "Set Scale", "{}", {2, 2}},
    {"set scale by a vector", "Set Scale", R"({"Scale Vector": [4, 0.5, 9]})", {4, 0.5f}},
};

// A flat entity of size (10, 20), turned, with a child: its width and height change, its
// placement and scale do not, and its child stays where it was.
TEST(ScaleScenario, FlatEntitiesAreResizedNotScaled)
{
    const Json objects = Json::parse(R"([
        {"name": "Flat", "class": "FlatEntity", "size": [10, 20], "position": [0, 1, 2],
         "euler": [0.2, 0.3, 0]},
        {"name": "Child", "parent": "Flat", "position": [1, 1, 0]},
        {"name": "TwinFlat", "class": "FlatEntity", "size": [10, 20], "position": [0, 1, 2],
         "euler": [0.2, 0.3, 0]},
        {"name": "TwinChild", "parent": "TwinFlat", "position": [1, 1, 0]}
    ])");
    for (const FlatCase& c : FLAT_CASES) {
        SCOPED_TRACE(c.name);
        Scenario s(SceneBuilder(objects, Instances(c.behavior, "Flat", c.inputs, 1)).Frames(2));
        ASSERT_TRUE(s.Played()) << s.Error();
        ExpectEachRanOnceAndFired(s, 1);
        ExpectNear(TraceSize(s, 1, "Flat"), c.expectedSize);
        ExpectPlacement(TracePlacement(s, 1, "Flat"), TracePlacement(s, 1, "TwinFlat"));
        ExpectPlacement(TracePlacement(s, 1, "Child"), TracePlacement(s, 1, "TwinChild"));
    }
}

} // namespace
