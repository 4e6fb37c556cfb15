// What the orientation, rotation, scale, matrix and hierarchy behaviours share, played end to
// end: what they do without a target, how "Hierarchy" moves the children, and that no value a
// scene can give leaves a non-finite number in the trace.
#include "tests/support/MathConstants.h"
#include "tests/support/MathExpect.h"
#include "tests/support/Scenario.h"

namespace {

const Json GIVEN_MATRIX = Json::parse("[[0, 2, 0, 0], [-2, 0, 0, 0], [0, 0, 2, 0], [7, 8, 9, 1]]");

struct NoTargetRow {
    const char* behavior;
    Json inputs; // object inputs name the bystander, so that a behaviour acting anyway would show
    int result;
    bool fires; // "In" consumed and "Out" fired
};

const NoTargetRow NO_TARGET_ROWS[] = {
    {"Add Child", {{"Child", "Bystander"}}, BEHAVIOR_NO_OWNER, false},
    {"Scale", {{"Scaling Vector", {2, 2, 2}}}, BEHAVIOR_NO_OWNER, false},
    {"Get Euler Orientation", Json::object(), BEHAVIOR_NO_OWNER, false},
    {"Rotate", {{"Angle Of Rotation", "0:90"}, {"Referential", "Bystander"}}, BEHAVIOR_NO_OWNER, false},
    {"Rotate Around",
     {{"Angle Of Rotation", "0:90"}, {"Referential", "Bystander"}, {"Keep Orientation", false}},
     BEHAVIOR_NO_OWNER,
     false},
    {"Set Scale", Json::object(), BEHAVIOR_NO_OWNER, false},
    {"Set Euler Orientation", {{"Orientation", "0:90,0,0"}, {"Referential", "Bystander"}}, BEHAVIOR_NO_OWNER, false},
    {"Set Local Matrix", {{"Local Matrix", GIVEN_MATRIX}}, BEHAVIOR_NO_OWNER, false},
    {"Set Orientation", {{"Dir", {1, 0, 0}}, {"Referential", "Bystander"}}, BEHAVIOR_NO_OWNER, false},
    {"Set Parent", {{"Parent", "Bystander"}}, BEHAVIOR_OK, true},
    {"Set Quaternion Orientation",
     {{"Orientation", {0, 0.6, 0, 0.8}}, {"Referential", "Bystander"}},
     BEHAVIOR_NO_OWNER,
     true},
    {"Set World Matrix", {{"World Matrix", GIVEN_MATRIX}}, BEHAVIOR_NO_OWNER, true},
};

// Without an owner, nothing changes; some behaviours consume "In" and fire "Out" first, and Set
// Parent even reports success. A behaviour that does not consume "In" keeps it active and runs
// again in the next frame, as in a host.
TEST(TransformScenario, WithoutTarget)
{
    Json behaviors = Json::array();
    for (const NoTargetRow& row : NO_TARGET_ROWS)
        behaviors.push_back(StartedBehavior(row.behavior, row.behavior, "", row.inputs));
    Scenario s(
        SceneBuilder(Json::parse(R"([{"name": "Bystander", "position": [1, 2, 3]}])"), behaviors).Frames(2));
    ASSERT_TRUE(s.Played()) << s.Error();
    for (const NoTargetRow& row : NO_TARGET_ROWS) {
        SCOPED_TRACE(row.behavior);
        EXPECT_EQ(s.ResultCode(0, row.behavior), row.result);
        EXPECT_EQ(s.Fired(0, row.behavior), row.fires ? FIRED_OUT : FIRED_NOTHING);
        EXPECT_EQ(s.Behavior(0, row.behavior)["outputs"], Json::object());
        if (row.fires) {
            EXPECT_FALSE(s.Ran(1, row.behavior));
        } else {
            EXPECT_EQ(s.ResultCode(1, row.behavior), row.result);
            EXPECT_EQ(s.Fired(1, row.behavior), FIRED_NOTHING);
        }
    }
    for (int frame : {0, 1}) {
        EXPECT_EQ(TraceParent(s, frame, "Bystander"), "");
        ExpectPlacement(TracePlacement(s, frame, "Bystander"), {{1, 2, 3}, X_AXIS, Y_AXIS, Z_AXIS});
    }
}

// --- Hierarchy --------------------------------------------------------------------------------

// Root (turned, moved, scaled by 2) > Target (turned) > Child (turned, moved), and the twins
// TwinTarget > TwinChild placed as Target and Child are.
const Json FAMILY = Json::parse(R"([
    {"name": "Root", "position": [1, 2, 3], "euler": [0.6, 0.3, 0.5], "scale": [2, 2, 2]},
    {"name": "Target", "parent": "Root", "position": [0, 0, 5], "euler": [-0.3, 0.2, 0.4]},
    {"name": "Child", "parent": "Target", "position": [0, 1, 2], "euler": [0, 0.3, 0]},
    {"name": "TwinTarget", "parent": "Root", "position": [0, 0, 5], "euler": [-0.3, 0.2, 0.4]},
    {"name": "TwinChild", "parent": "TwinTarget", "position": [0, 1, 2], "euler": [0, 0.3, 0]}
])");
constexpr float ROOT_SCALE = 2.0f;

struct HierarchyCase {
    const char* behavior;
    Json inputs; // each changes the target
};

const HierarchyCase HIERARCHY_CASES[] = {
    {"Set Orientation", {{"Dir", {1, 0, 0}}}},
    {"Set Euler Orientation", {{"Orientation", "0:30,0:45,0:60"}}},
    {"Set Quaternion Orientation", {{"Orientation", {0, 0.6, 0, 0.8}}}},
    {"Rotate", {{"Angle Of Rotation", "0:90"}}},
    {"Rotate Around", {{"Angle Of Rotation", "0:90"}}},
    {"Rotate Around", {{"Angle Of Rotation", "0:90"}, {"Keep Orientation", false}}},
    {"Scale", {{"Scaling Vector", {2, 3, 4}}}},
    {"Scale", {{"Scaling Vector", {2, 3, 4}}, {"Absolute", true}}},
    {"Set Scale", {{"Scale Vector", {2, 3, 4}}}},
    {"Set World Matrix", {{"World Matrix", GIVEN_MATRIX}}},
    {"Set Local Matrix", {{"Local Matrix", "0,2,0,0, -2,0,0,0, 0,0,2,0, 7,8,9,1"}}},
};

bool SamePlacement(const Placement& a, const Placement& b)
{
    for (const auto& [u, v] : {std::pair{a.position, b.position}, std::pair{a.right, b.right},
                               std::pair{a.up, b.up}, std::pair{a.dir, b.dir}, std::pair{a.scale, b.scale}})
        if ((u - v).Magnitude() > 1e-3f)
            return false;
    return true;
}

// "Hierarchy" TRUE carries the child along: its matrix relative to the target stays. FALSE
// leaves it where it is in the world.
TEST(TransformScenario, HierarchyDecidesWhetherChildrenFollow)
{
    MkMatrix childLocal;
    Mk3DMatrixFromEulerAngles(childLocal, 0.0f, 0.3f, 0.0f);
    childLocal.SetRow(3, MkVector(0.0f, 1.0f, 2.0f));
    for (const HierarchyCase& c : HIERARCHY_CASES) {
        for (bool hierarchy : {true, false}) {
            SCOPED_TRACE(std::string(c.behavior) + " " + c.inputs.dump() + ", Hierarchy " +
                         (hierarchy ? "TRUE" : "FALSE"));
            Json inputs = c.inputs;
            inputs["Hierarchy"] = hierarchy;
            Scenario s(
                SceneBuilder(FAMILY, Json::array({StartedBehavior("b", c.behavior, "Target", inputs)})));
            ASSERT_TRUE(s.Played()) << s.Error();
            EXPECT_EQ(s.ResultCode(0, "b"), 0);

            Placement target = TracePlacement(s, 0, "Target");
            EXPECT_FALSE(SamePlacement(target, TracePlacement(s, 0, "TwinTarget")))
                << "the target did not change";
            Placement child = TracePlacement(s, 0, "Child");
            if (hierarchy) {
                MkMatrix childWorld;
                Mk3DMultiplyMatrix(childWorld, WorldMatrix(target, target.scale * ROOT_SCALE), childLocal);
                MkVector right = childWorld.GetRow(0), up = childWorld.GetRow(1), dir = childWorld.GetRow(2);
                ExpectPlacement(child,
                                {childWorld.GetRow(3), Normalize(right), Normalize(up), Normalize(dir)});
            } else {
                Placement before = TracePlacement(s, 0, "TwinChild");
                before.scale = child.scale; // the child's scale relative to the changed target is free
                ExpectPlacement(child, before);
            }
        }
    }
}

// --- Degenerate values -------------------------------------------------------------------------

// Values a scene can give (the loader refuses NaN and infinities; the unit tests give those
// directly).
struct DegenerateValue {
    const char* name;
    float value;
    bool firstOnly; // only the first component takes the value, the others stay ordinary
};

const DegenerateValue DEGENERATE_VALUES[] = {
    {"zero", 0.0f, false},
    {"huge", 1e30f, false},
    {"-huge first", -1e30f, true},
    {"largest", 3.4e38f, false},
    {"-largest first", -3.4e38f, true},
    {"tiny", 1e-30f, false},
    {"denormal", 1e-40f, false},
    {"negative", -2.0f, false},
};

struct NumericInput {
    const char* behavior;
    const char* input;
    std::vector<float> ordinary; // the value the other components keep
    Json others;                 // "Root" names the family's root
};

const std::vector<float> ORDINARY_MATRIX = {0, 2, 0, 0, -2, 0, 0, 0, 0, 0, 2, 0, 7, 8, 9, 1};

const NumericInput NUMERIC_INPUTS[] = {
    {"Set Orientation", "Dir", {1, 0, 0}, Json::object()},
    {"Set Orientation", "Up", {0, 1, 0}, Json::object()},
    {"Set Orientation", "Local Dir", {0, 0, 1}, Json::object()},
    {"Set Orientation", "Local Up", {0, 1, 0}, {{"Referential", "Root"}}},
    {"Set Euler Orientation", "Orientation", {0.1f, 0.2f, 0.3f}, Json::object()},
    {"Set Quaternion Orientation", "Orientation", {0, 0.6f, 0, 0.8f}, Json::object()},
    {"Rotate", "Axis Of Rotation", {0, 1, 0}, Json::object()},
    {"Rotate", "Angle Of Rotation", {0.5f}, {{"Referential", "Root"}}},
    {"Rotate Around", "Axis Of Rotation", {0, 1, 0}, {{"Keep Orientation", false}}},
    {"Rotate Around", "Angle Of Rotation", {0.5f}, {{"Keep Orientation", false}}},
    {"Rotate Around", "Angle Of Rotation", {0.5f}, {{"Referential", "Root"}}},
    {"Scale", "Scaling Vector", {2, 2, 2}, Json::object()},
    {"Scale", "Scaling Vector", {2, 2, 2}, {{"Absolute", true}}},
    {"Set Scale", "Scale Vector", {2, 2, 2}, Json::object()},
    {"Set World Matrix", "World Matrix", ORDINARY_MATRIX, Json::object()},
    {"Set Local Matrix", "Local Matrix", ORDINARY_MATRIX, Json::object()},
};

// The input's value as the scene gives it: a number, a vector, a quaternion or 4 rows of 4.
Json ValueJson(const std::vector<float>& values)
{
    if (values.size() == 1)
        return values[0];
    if (values.size() != 16)
        return values;
    Json rows = Json::array();
    for (size_t row = 0; row < 4; ++row)
        rows.push_back(std::vector<float>(values.begin() + row * 4, values.begin() + row * 4 + 4));
    return rows;
}

// For each value, one scene holds a family per input, "Hierarchy" and kind of target:
// <case>Root (turned, moved, scaled by 2) > <case>Target (a 3D entity or a flat entity) >
// <case>Child, and the behaviour runs on the target in both frames, the second time on what the
// first left. Every entity's numbers stay finite, and every call completes.
TEST(TransformScenario, NoValueLeavesANonFiniteNumber)
{
    for (const DegenerateValue& value : DEGENERATE_VALUES) {
        SCOPED_TRACE(value.name);
        Json objects = Json::array(), behaviors = Json::array();
        std::vector<std::string> caseNames;
        for (size_t i = 0; i < std::size(NUMERIC_INPUTS); ++i) {
            const NumericInput& input = NUMERIC_INPUTS[i];
            for (bool hierarchy : {true, false}) {
                for (bool flat : {false, true}) {
                    std::string prefix =
                        "c" + std::to_string(i) + (hierarchy ? "T" : "F") + (flat ? "flat" : "") + "_";
                    caseNames.push_back(std::string(input.behavior) + " " + input.input + ", Hierarchy " +
                                        (hierarchy ? "TRUE" : "FALSE") + (flat ? ", flat target" : "") +
                                        " (" + prefix + ")");
                    objects.push_back({{"name", prefix + "Root"},
                                       {"position", {1, 2, 3}},
                                       {"euler", {0.6, 0.3, 0.5}},
                                       {"scale", {2, 2, 2}}});
                    Json target = {
                        {"name", prefix + "Target"}, {"parent", prefix + "Root"}, {"position", {0, 0, 5}}};
                    if (flat)
                        target.update({{"class", "FlatEntity"}, {"size", {10, 20}}});
                    objects.push_back(target);
                    objects.push_back({{"name", prefix + "Child"},
                                       {"parent", prefix + "Target"},
                                       {"position", {0, 1, 2}},
                                       {"euler", {0, 0.3, 0}}});

                    std::vector<float> values = input.ordinary;
                    for (size_t k = 0; k < values.size(); ++k)
                        if (!value.firstOnly || k == 0)
                            values[k] = value.value;
                    Json inputs = input.others;
                    if (inputs.contains("Referential"))
                        inputs["Referential"] = prefix + "Root";
                    inputs[input.input] = ValueJson(values);
                    inputs["Hierarchy"] = hierarchy;
                    behaviors.push_back({{"name", prefix + "b"},
                                         {"behavior", input.behavior},
                                         {"owner", prefix + "Target"},
                                         {"inputs", inputs},
                                         {"every_frame", {"In"}}});
                }
            }
        }
        Scenario s(SceneBuilder(objects, behaviors).Frames(2));
        ASSERT_TRUE(s.Played()) << s.Error();
        for (int frame : {0, 1}) {
            ExpectFiniteObjects(s, frame);
            for (size_t i = 0; i < behaviors.size(); ++i)
                EXPECT_EQ(s.ResultCode(frame, behaviors[i]["name"].get<std::string>()), 0)
                    << caseNames[i] << ", frame " << frame;
        }
    }
}

} // namespace
