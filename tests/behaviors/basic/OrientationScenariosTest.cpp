// Set Orientation, Set Euler Orientation (and its two input layouts as scenes load them), Get
// Euler Orientation and Set Quaternion Orientation, played end to end and checked on the trace.
#include "tests/support/MathConstants.h"
#include "tests/support/MathExpect.h"
#include "tests/support/Scenario.h"

namespace {

// Referentials whose world matrices are no rotations. An orientation given in them turns with
// them and stays a rotation: their scale does not stretch it.
//   Scaled Referential: turned 45 degrees about Y and scaled (3, 1, 1); its rotation takes
//     (1, 0, 1) to world +X.
//   Nested Referential: turned a quarter about X, scaled (1, 1, 5), under Outer, which is turned
//     a quarter about Y and scaled (3, 1, 1). Its axes lie along world -Z (right), +X (up) and
//     -Y (dir); its rotation takes (1, 0, 1) to (0, -1, -1) / sqrt 2.
const char* const SCALED_REFERENTIALS = R"(
    {"name": "Scaled Referential", "euler": [0, 0.78539816, 0], "scale": [3, 1, 1]},
    {"name": "Outer", "position": [0, 4, 0], "euler": [0, 1.5707963, 0], "scale": [3, 1, 1]},
    {"name": "Nested Referential", "parent": "Outer", "position": [1, 0, 0], "euler": [1.5707963, 0, 0],
     "scale": [1, 1, 5]})";
// The world axes the nested referential's rotation gives to dir (1, 0, 1) and up (0, 1, 0).
const MkVector NESTED_RIGHT(0, INV_SQRT2, -INV_SQRT2), NESTED_UP = X_AXIS, NESTED_DIR(0, -INV_SQRT2, -INV_SQRT2);

// A referential turned a quarter about Y (its Z axis is world +X, its X axis world -Z), and a
// target under a turned and moved parent, scaled and turned itself, so that world values differ
// from local ones. The twin is placed as the target was, and no behaviour touches it.
const Json TARGET_AND_TWIN = Json::parse(std::string(R"([
    {"name": "Referential", "euler": [0, 1.5707963, 0]},)") + SCALED_REFERENTIALS + R"(,
    {"name": "Parent", "position": [1, 2, 3], "euler": [0.5, 0.4, 0.2]},
    {"name": "Target", "parent": "Parent", "position": [0, 0, 5], "dir": [0.3, 0.5, 0.8], "up": [0, 1, 0],
     "scale": [2, 3, 4]},
    {"name": "Twin", "parent": "Parent", "position": [0, 0, 5], "dir": [0.3, 0.5, 0.8], "up": [0, 1, 0],
     "scale": [2, 3, 4]}
])");

struct AxesCase {
    const char* name;
    const char* inputs; // JSON
    MkVector right, up, dir;
};

// Plays one behaviour on the target for two frames and checks that it ran once, fired "Out",
// and left the target where its twin is, with the given world axes.
void ExpectTargetAxes(const char* behavior, const AxesCase& c)
{
    SCOPED_TRACE(c.name);
    Scenario s(SceneBuilder(TARGET_AND_TWIN,
                            Json::array({StartedBehavior("b", behavior, "Target", Json::parse(c.inputs))}))
                   .Frames(2));
    ASSERT_TRUE(s.Played()) << s.Error();
    EXPECT_EQ(s.ResultCode(0, "b"), 0);
    EXPECT_EQ(s.Fired(0, "b"), FIRED_OUT);
    EXPECT_FALSE(s.Ran(1, "b")) << "\"In\" was not consumed";
    Placement expected = TracePlacement(s, 1, "Twin");
    expected.right = c.right, expected.up = c.up, expected.dir = c.dir; // position and scale kept
    ExpectPlacement(TracePlacement(s, 1, "Target"), expected);
}

// --- Set Orientation -------------------------------------------------------------------------

const AxesCase SET_ORIENTATION_CASES[] = {
    {"defaults give the identity orientation", "{}", X_AXIS, Y_AXIS, Z_AXIS},
    {"dir along X", R"({"Dir": [1, 0, 0]})", {0, 0, -1}, Y_AXIS, X_AXIS},
    {"up not perpendicular: its perpendicular part is the up axis", R"({"Up": "0,1,1"})", X_AXIS, Y_AXIS,
     Z_AXIS},
    {"lengths of dir and up do not matter",
     R"({"Dir": [5, 0, 0], "Up": [0, 0.2, 0]})",
     {0, 0, -1},
     Y_AXIS,
     X_AXIS},
    {"local Y axis lined up with world Z",
     R"({"Local Dir": [0, 1, 0], "Local Up": [0, 0, -1]})",
     X_AXIS,
     Z_AXIS,
     {0, -1, 0}},
    {"dir in the referential's frame", R"({"Referential": "Referential"})", {0, 0, -1}, Y_AXIS, X_AXIS},
    {"dir in a turned, unevenly scaled referential: turned, not stretched",
     R"({"Dir": [1, 0, 1], "Referential": "Scaled Referential"})", {0, 0, -1}, Y_AXIS, X_AXIS},
    {"dir in a referential nested under an unevenly scaled parent",
     R"({"Dir": [1, 0, 1], "Referential": "Nested Referential"})", NESTED_RIGHT, NESTED_UP, NESTED_DIR},
    {"up close to dir still gives a frame", R"({"Dir": [0, 0, 1], "Up": [0, 0.001, 1]})", X_AXIS, Y_AXIS,
     Z_AXIS},
    {"huge dir", R"({"Dir": [1e30, 0, 0]})", {0, 0, -1}, Y_AXIS, X_AXIS},
    {"tiny dir", R"({"Dir": [1e-30, 0, 0]})", {0, 0, -1}, Y_AXIS, X_AXIS},
    {"denormal dir", R"({"Dir": [1e-40, 0, 0]})", {0, 0, -1}, Y_AXIS, X_AXIS},
};

TEST(SetOrientationScenario, GivesTheWantedWorldAxesAndKeepsPositionAndScale)
{
    for (const AxesCase& c : SET_ORIENTATION_CASES)
        ExpectTargetAxes("Set Orientation", c);
}

// Inputs that name no orientation: the target keeps the one it has, and the behaviour still
// completes normally.
const char* const DEGENERATE_ORIENTATIONS[] = {
    R"({"Dir": [0, 0, 0]})",
    R"({"Local Dir": [0, 0, 0]})",
    R"({"Up": [0, 0, 0]})",
    R"({"Local Up": "0,0,0"})",
    R"({"Dir": [1, 2, 3], "Up": [2, 4, 6]})",              // up along dir
    R"({"Dir": [1, 2, 3], "Up": [-1, -2, -3]})",           // up against dir
    R"({"Local Dir": [0, 1, 0], "Local Up": [0, 3, 0]})",  // local up along local dir
    R"({"Dir": [0, 0, 1], "Up": [0, 1e-7, 1]})",           // closer to dir than rounding can tell apart
    R"({"Dir": [0, 0, 0], "Referential": "Referential"})", // no frame in a referential either
};

TEST(SetOrientationScenario, WithoutADefinedFrameKeepsTheOrientation)
{
    for (const char* inputs : DEGENERATE_ORIENTATIONS) {
        SCOPED_TRACE(inputs);
        Scenario s(SceneBuilder(TARGET_AND_TWIN, Json::array({StartedBehavior(
                                                     "b", "Set Orientation", "Target", Json::parse(inputs))}))
                       .Frames(2));
        ASSERT_TRUE(s.Played()) << s.Error();
        EXPECT_EQ(s.ResultCode(0, "b"), 0);
        EXPECT_EQ(s.Fired(0, "b"), FIRED_OUT);
        EXPECT_FALSE(s.Ran(1, "b")) << "\"In\" was not consumed";
        ExpectPlacement(TracePlacement(s, 1, "Target"), TracePlacement(s, 1, "Twin"));
    }
}

// --- Set Euler Orientation and Get Euler Orientation -------------------------------------------

struct EulerCase {
    const char* name;
    float x, y, z; // radians
};

const EulerCase EULER_CASES[] = {
    {"no rotation", 0.0f, 0.0f, 0.0f},
    {"quarter turn about X", HALF_PI, 0.0f, 0.0f},
    {"about each axis", 0.3f, -0.6f, 1.1f},
    {"large x and z", 2.8f, 1.2f, -2.9f},
};

// Set Euler Orientation turns about world X, then Y, then Z: the same as three Rotate behaviours
// in that order from the identity, whatever orientation the target had.
TEST(SetEulerOrientationScenario, TurnsAboutXThenYThenZ)
{
    const Json objects = Json::parse(R"([
        {"name": "Reference"},
        {"name": "Root", "position": [4, 0, 0], "euler": [0.2, -0.1, 0.3]}
    ])");
    for (const EulerCase& c : EULER_CASES) {
        SCOPED_TRACE(c.name);
        Json behaviors = Json::array({
            StartedBehavior("turn_x", "Rotate", "Reference",
                            {{"Axis Of Rotation", {1, 0, 0}}, {"Angle Of Rotation", c.x}}),
            StartedBehavior("turn_y", "Rotate", "Reference",
                            {{"Axis Of Rotation", {0, 1, 0}}, {"Angle Of Rotation", c.y}}),
            StartedBehavior("turn_z", "Rotate", "Reference",
                            {{"Axis Of Rotation", {0, 0, 1}}, {"Angle Of Rotation", c.z}}),
            StartedBehavior("set", "Set Euler Orientation", "Root", {{"Orientation", {c.x, c.y, c.z}}}),
        });
        Scenario s(SceneBuilder(objects, behaviors));
        ASSERT_TRUE(s.Played()) << s.Error();
        EXPECT_EQ(s.ResultCode(0, "set"), 0);
        EXPECT_EQ(s.Fired(0, "set"), FIRED_OUT);
        Placement expected = TracePlacement(s, 0, "Reference");
        expected.position = MkVector(4.0f, 0.0f, 0.0f);
        ExpectPlacement(TracePlacement(s, 0, "Root"), expected);
    }
}

TEST(GetEulerOrientationScenario, GivesBackTheAnglesSetWhateverTheScale)
{
    const Json objects =
        Json::parse(R"([{"name": "Target", "euler": [0.7, 0.1, -0.4], "scale": [3, 3, 3]}])");
    for (const EulerCase& c : EULER_CASES) {
        SCOPED_TRACE(c.name);
        Json behaviors = Json::array(
            {StartedBehavior("set", "Set Euler Orientation", "Target", {{"Orientation", {c.x, c.y, c.z}}}),
             StartedBehavior("get", "Get Euler Orientation", "Target", Json::object())});
        Scenario s(SceneBuilder(objects, behaviors));
        ASSERT_TRUE(s.Played()) << s.Error();
        EXPECT_EQ(s.ResultCode(0, "get"), 0);
        EXPECT_EQ(s.Fired(0, "get"), FIRED_OUT);
        const Json& outputs = s.Behavior(0, "get")["outputs"];
        ASSERT_TRUE(outputs.contains("X") && outputs.contains("Y") && outputs.contains("Z"))
            << outputs.dump();
        EXPECT_NEAR(outputs["X"].get<float>(), c.x, 1e-4f);
        EXPECT_NEAR(outputs["Y"].get<float>(), c.y, 1e-4f);
        EXPECT_NEAR(outputs["Z"].get<float>(), c.z, 1e-4f);
    }
}

// The two layouts: "Orientation" (Euler Angles), "Hierarchy", "Referential" when merged, and "X",
// "Y", "Z" (Angle), "Hierarchy", "Referential" when split. A scene's settings reach the
// behaviour as an edit (its callback reshapes the inputs); its locals are a saved state and do
// not; an input layout is what an older saved instance had.
const std::vector<std::string> MERGED_NAMES = {"Orientation", "Hierarchy", "Referential"};
const std::vector<std::string> SPLIT_NAMES = {"X", "Y", "Z", "Hierarchy", "Referential"};
const Json MERGED_LAYOUT = Json::parse(R"([
    ["Orientation", "Euler Angles"], ["Hierarchy", "Boolean"], ["Referential", "3D Entity"]
])");
const Json SPLIT_LAYOUT = Json::parse(R"([
    ["X", "Angle"], ["Y", "Angle"], ["Z", "Angle"], ["Hierarchy", "Boolean"], ["Referential", "3D Entity"]
])");

// A target at (2, 0, 0) with a child one unit above it, the referential turned a quarter about
// Y, and the scaled referentials.
const Json EULER_OBJECTS = Json::parse(std::string(R"([
    {"name": "Referential", "euler": [0, 1.5707963, 0]},)") + SCALED_REFERENTIALS + R"(,
    {"name": "Target", "position": [2, 0, 0]},
    {"name": "Child", "parent": "Target", "position": [0, 1, 0]}
])");

Json EulerBehavior(const Json& fields)
{
    Json b = StartedBehavior("b", "Set Euler Orientation", "Target", Json::object());
    b.update(fields);
    return b;
}

struct LayoutCase {
    const char* name;
    const char* fields; // input_layout, settings, locals (JSON)
    const std::vector<std::string>* names;
};

const LayoutCase LAYOUT_CASES[] = {
    {"a new instance is merged", "{}", &MERGED_NAMES},
    {"setting FALSE splits", R"({"settings": {"Merge Angles Params": false}})", &SPLIT_NAMES},
    {"setting TRUE again changes nothing", R"({"settings": {"Merge Angles Params": "TRUE"}})", &MERGED_NAMES},
    {"a saved split instance told FALSE stays split",
     R"({"input_layout": SPLIT, "settings": {"Merge Angles Params": false}})", &SPLIT_NAMES},
    {"a saved split instance told TRUE is merged",
     R"({"input_layout": SPLIT, "settings": {"Merge Angles Params": true}})", &MERGED_NAMES},
    {"a saved merged instance told FALSE is split",
     R"({"input_layout": MERGED, "settings": {"Merge Angles Params": false}})", &SPLIT_NAMES},
    {"a saved merged instance with FALSE saved in its locals keeps its three inputs",
     R"({"input_layout": MERGED, "locals": {"0": false}})", &MERGED_NAMES},
};

// The case's fields, with the layouts written by name.
Json LayoutFields(const char* text)
{
    std::string fields = text;
    for (auto [name, layout] : {std::pair{"SPLIT", &SPLIT_LAYOUT}, std::pair{"MERGED", &MERGED_LAYOUT}})
        if (size_t at = fields.find(name); at != std::string::npos)
            fields.replace(at, std::string(name).size(), layout->dump());
    return Json::parse(fields);
}

TEST(SetEulerOrientationScenario, SettingsReshapeTheInputsAsTheLoaderReportsThem)
{
    for (const LayoutCase& c : LAYOUT_CASES) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ReportedInputNames(EULER_OBJECTS, EulerBehavior(LayoutFields(c.fields))), *c.names);
    }
}

// The world axes Euler angles give an entity without parent or referential.
Placement EulerAxes(float x, float y, float z)
{
    MkMatrix rotation;
    Mk3DMatrixFromEulerAngles(rotation, x, y, z);
    return {MkVector(), rotation.GetRow(0), rotation.GetRow(1), rotation.GetRow(2)};
}

struct EulerReadCase {
    const char* name;
    const char* fields; // as LAYOUT_CASES, with "inputs"
    Placement axes;     // of the target
    bool childStays;    // "Hierarchy" FALSE was read: the child keeps its world placement
};

// Quarter turns about X then Z take Y to Z and X to Y. About the referential's X axis (world
// -Z), a quarter turn takes its Y axis (world Y) to its Z axis (world X).
const Placement X_THEN_Z_QUARTERS = {{}, Y_AXIS, Z_AXIS, X_AXIS};
const Placement QUARTER_ABOUT_REFERENTIAL_X = {{}, {0, 0, -1}, X_AXIS, {0, -1, 0}};

const EulerReadCase EULER_READ_CASES[] = {
    {"merged: Orientation and Hierarchy at 1",
     R"({"inputs": {"Orientation": "0:90,0:0,0:90", "Hierarchy": false}})", X_THEN_Z_QUARTERS, true},
    {"merged: Referential at 2",
     R"({"inputs": {"Orientation": [1.5707963, 0, 0], "Referential": "Referential"}})",
     QUARTER_ABOUT_REFERENTIAL_X, false},
    {"split: X, Y, Z one by one and Hierarchy at 3",
     R"({"settings": {"Merge Angles Params": false},
         "inputs": {"X": "0:90", "Y": "0:0", "Z": 1.5707963, "Hierarchy": "FALSE"}})",
     X_THEN_Z_QUARTERS, true},
    // An eighth turn about Y, in referentials turned too.
    {"merged: in a turned, unevenly scaled referential, turned and not stretched",
     R"({"inputs": {"Orientation": [0, 0.78539816, 0], "Referential": "Scaled Referential"}})",
     {{}, {0, 0, -1}, Y_AXIS, X_AXIS}, false},
    {"merged: in a referential nested under an unevenly scaled parent",
     R"({"inputs": {"Orientation": [0, 0.78539816, 0], "Referential": "Nested Referential"}})",
     {{}, NESTED_RIGHT, NESTED_UP, NESTED_DIR}, false},
    {"split: Referential at 4",
     R"({"settings": {"Merge Angles Params": false}, "inputs": {"X": "0:90", "Referential": "Referential"}})",
     QUARTER_ABOUT_REFERENTIAL_X, false},
    {"saved with three inputs and FALSE in its locals: read as merged",
     R"({"input_layout": MERGED, "locals": {"0": false},
         "inputs": {"Orientation": "0:90,0,0", "Referential": "Referential"}})",
     QUARTER_ABOUT_REFERENTIAL_X, false},
    {"saved split with FALSE in its locals: read angle by angle",
     R"({"input_layout": SPLIT, "locals": {"0": false}, "inputs": {"X": "0:60", "Y": "0:20", "Z": "0:10"}})",
     EulerAxes(60 * DEGREE, 20 * DEGREE, 10 * DEGREE), false},
    // The setting says merged while the inputs are still split: the three angles are read at
    // once from the Angle input "X", which fills x alone.
    {"saved split with TRUE in its locals: X alone is read",
     R"({"input_layout": SPLIT, "locals": {"0": true}, "inputs": {"X": "0:60", "Y": "0:20", "Z": "0:10"}})",
     EulerAxes(60 * DEGREE, 0.0f, 0.0f), false},
};

TEST(SetEulerOrientationScenario, ReadsEitherLayout)
{
    for (const EulerReadCase& c : EULER_READ_CASES) {
        SCOPED_TRACE(c.name);
        Scenario s(SceneBuilder(EULER_OBJECTS, Json::array({EulerBehavior(LayoutFields(c.fields))})));
        ASSERT_TRUE(s.Played()) << s.Error();
        EXPECT_EQ(s.ResultCode(0, "b"), 0);
        EXPECT_EQ(s.Fired(0, "b"), FIRED_OUT);
        Placement target = TracePlacement(s, 0, "Target");
        Placement expected = c.axes;
        expected.position = MkVector(2.0f, 0.0f, 0.0f);
        ExpectPlacement(target, expected);
        SCOPED_TRACE("child");
        if (c.childStays) {
            ExpectPlacement(TracePlacement(s, 0, "Child"), {{2, 1, 0}, X_AXIS, Y_AXIS, Z_AXIS});
        } else {
            ExpectPlacement(TracePlacement(s, 0, "Child"),
                            {target.position + target.up, target.right, target.up, target.dir});
        }
    }
}

// --- Set Quaternion Orientation ----------------------------------------------------------------

const AxesCase QUATERNION_CASES[] = {
    {"default gives the identity", "{}", X_AXIS, Y_AXIS, Z_AXIS},
    {"no source gives the identity", R"({"Orientation": null})", X_AXIS, Y_AXIS, Z_AXIS},
    {"quarter turn about Y",
     R"({"Orientation": [0, 0.70710678, 0, 0.70710678]})",
     {0, 0, -1},
     Y_AXIS,
     X_AXIS},
    {"length does not matter", R"({"Orientation": "0,3,0,3"})", {0, 0, -1}, Y_AXIS, X_AXIS},
    {"zero quaternion is no rotation", R"({"Orientation": [0, 0, 0, 0]})", X_AXIS, Y_AXIS, Z_AXIS},
    {"Euler text", R"({"Orientation": "0:0,0:90,0:0"})", {0, 0, -1}, Y_AXIS, X_AXIS},
    {"in the referential's frame", R"({"Referential": "Referential"})", {0, 0, -1}, Y_AXIS, X_AXIS},
    // An eighth turn about Y, in referentials turned too.
    {"in a turned, unevenly scaled referential: turned, not stretched",
     R"({"Orientation": [0, 0.38268343, 0, 0.92387953], "Referential": "Scaled Referential"})", {0, 0, -1},
     Y_AXIS, X_AXIS},
    {"in a referential nested under an unevenly scaled parent",
     R"({"Orientation": [0, 0.38268343, 0, 0.92387953], "Referential": "Nested Referential"})", NESTED_RIGHT,
     NESTED_UP, NESTED_DIR},
};

TEST(SetQuaternionOrientationScenario, GivesTheWantedWorldAxesAndKeepsPositionAndScale)
{
    for (const AxesCase& c : QUATERNION_CASES)
        ExpectTargetAxes("Set Quaternion Orientation", c);
}

} // namespace
