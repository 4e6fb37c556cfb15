// Set Orientation, Set Euler Orientation (and its input layouts), Get Euler Orientation and Set
// Quaternion Orientation.
#include "tests/behaviors/basic/BasicBehaviorTestSupport.h"

#include <cmath>

namespace {

// A referential turned a quarter about world Y (its Z axis is world +X, its X axis world -Z),
// and a target under a parent that is itself turned and moved, so that world values differ from
// local ones.
class OrientationTest : public ::testing::Test
{
  protected:
    TestScene scene;
    CK3dEntity* referential = scene.AddEntity("Referential");
    CK3dEntity* parent = scene.AddEntity("Parent", nullptr, MkVector(1.0f, 2.0f, 3.0f));
    CK3dEntity* target = scene.AddEntity("Target", parent, MkVector(0.0f, 0.0f, 5.0f));

    void SetUp() override
    {
        referential->Rotate(Y_AXIS, HALF_PI);
        parent->Rotate(MkVector(1.0f, 1.0f, 0.0f), 0.7f);
    }
};

struct SetOrientationCase {
    const char* name;
    std::vector<TextInput> inputs;
    MkVector right, up, dir; // expected world axes
};

const SetOrientationCase SET_ORIENTATION_CASES[] = {
    {"defaults give the identity orientation", {}, X_AXIS, Y_AXIS, Z_AXIS},
    {"dir along X", {{"Dir", "1,0,0"}}, {0, 0, -1}, Y_AXIS, X_AXIS},
    {"up not perpendicular: its perpendicular part is the up axis",
     {{"Up", "0,1,1"}},
     X_AXIS,
     Y_AXIS,
     Z_AXIS},
    {"lengths of dir and up do not matter",
     {{"Dir", "5,0,0"}, {"Up", "0,0.2,0"}},
     {0, 0, -1},
     Y_AXIS,
     X_AXIS},
    {"local Y axis lined up with world Z",
     {{"Local Dir", "0,1,0"}, {"Local Up", "0,0,-1"}},
     X_AXIS,
     Z_AXIS,
     {0, -1, 0}},
    {"dir in the referential's frame", {{"Referential", "Referential"}}, {0, 0, -1}, Y_AXIS, X_AXIS},
    {"up close to dir still gives a frame", {{"Dir", "0,0,1"}, {"Up", "0,0.001,1"}}, X_AXIS, Y_AXIS, Z_AXIS},
    {"huge dir", {{"Dir", "1e30,0,0"}}, {0, 0, -1}, Y_AXIS, X_AXIS},
    {"tiny dir", {{"Dir", "1e-30,0,0"}}, {0, 0, -1}, Y_AXIS, X_AXIS},
    {"denormal dir", {{"Dir", "1e-40,0,0"}}, {0, 0, -1}, Y_AXIS, X_AXIS},
};

TEST_F(OrientationTest, SetOrientationGivesTheWantedWorldAxes)
{
    for (const SetOrientationCase& c : SET_ORIENTATION_CASES) {
        SCOPED_TRACE(c.name);
        target->SetScale(MkVector(2.0f, 3.0f, 4.0f)); // orientation changes keep the scale
        target->SetOrientation(MkVector(0.3f, 0.5f, 0.8f), MkVector(0.0f, 1.0f, 0.0f));
        Placement before = WorldPlacement(target);
        CKBehavior* beh = scene.AddBehavior(CreateSetOrientationPrototype, target);
        SetInputs(beh, c.inputs);
        EXPECT_EQ(scene.Run(beh), BEHAVIOR_OK);
        EXPECT_TRUE(beh->IsOutputActive(0));
        Placement expected = before;
        expected.right = c.right, expected.up = c.up, expected.dir = c.dir;
        ExpectPlacement(WorldPlacement(target), expected);
    }
}

// Inputs that name no orientation: the target keeps the one it has, and the behaviour still
// completes normally.
const std::vector<TextInput> DEGENERATE_ORIENTATIONS[] = {
    {{"Dir", "0,0,0"}},
    {{"Local Dir", "0,0,0"}},
    {{"Up", "0,0,0"}},
    {{"Local Up", "0,0,0"}},
    {{"Dir", "1,2,3"}, {"Up", "2,4,6"}},             // up along dir
    {{"Dir", "1,2,3"}, {"Up", "-1,-2,-3"}},          // up against dir
    {{"Local Dir", "0,1,0"}, {"Local Up", "0,3,0"}}, // local up along local dir
    {{"Dir", "0,0,1"}, {"Up", "0,1e-7,1"}},          // closer to dir than rounding can tell apart
};

TEST_F(OrientationTest, SetOrientationWithoutADefinedFrameKeepsTheOrientation)
{
    target->SetOrientation(MkVector(0.3f, 0.5f, 0.8f), MkVector(0.0f, 1.0f, 0.0f));
    Placement before = WorldPlacement(target);
    for (const std::vector<TextInput>& inputs : DEGENERATE_ORIENTATIONS) {
        SCOPED_TRACE(std::string(inputs[0].name) + " = " + inputs[0].text);
        CKBehavior* beh = scene.AddBehavior(CreateSetOrientationPrototype, target);
        SetInputs(beh, inputs);
        EXPECT_EQ(scene.Run(beh), BEHAVIOR_OK);
        EXPECT_TRUE(beh->IsOutputActive(0));
        EXPECT_FALSE(beh->IsInputActive(0));
        ExpectPlacement(WorldPlacement(target), before);
    }
}

TEST_F(OrientationTest, SetOrientationGivesAnOrthonormalFrameForAnyUsableInput)
{
    // Up a hair away from dir (1, 1, 1), in several directions: the axes come out perpendicular.
    const float ups[][3] = {{1.0f, 1.0001f, 1.0f}, {1.0003f, 0.9998f, 1.0f}, {1.0f, 1.0f, 1.0001f}};
    for (const auto& u : ups) {
        CKBehavior* beh = scene.AddBehavior(CreateSetOrientationPrototype, target);
        SetInputs(beh, {{"Dir", "1,1,1"}});
        scene.SetInput(beh, 1, MkVector(u[0], u[1], u[2]));
        scene.Run(beh);
        Placement p = WorldPlacement(target);
        EXPECT_NEAR(DotProduct(p.right, p.up), 0.0f, 1e-5f);
        EXPECT_NEAR(DotProduct(p.up, p.dir), 0.0f, 1e-5f);
        EXPECT_NEAR(DotProduct(p.dir, p.right), 0.0f, 1e-5f);
        ExpectNear(CrossProduct(p.up, p.dir), p.right, 1e-5f); // right = up x dir
        ExpectNear(p.dir, Normalize(MkVector(1.0f, 1.0f, 1.0f)));
    }
}

// --- Set Euler Orientation -------------------------------------------------------------------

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

// Set Euler Orientation turns about world X, then Y, then Z: the same as three host rotations in
// that order from the identity.
TEST_F(OrientationTest, SetEulerOrientationTurnsAboutXThenYThenZ)
{
    CK3dEntity* reference = scene.AddEntity("Reference");
    CK3dEntity* root = scene.AddEntity("Root", nullptr, MkVector(4.0f, 0.0f, 0.0f));
    for (const EulerCase& c : EULER_CASES) {
        SCOPED_TRACE(c.name);
        reference->SetOrientation(Z_AXIS, Y_AXIS);
        reference->Rotate(X_AXIS, c.x);
        reference->Rotate(Y_AXIS, c.y);
        reference->Rotate(Z_AXIS, c.z);
        CKBehavior* beh = scene.AddBehavior(CreateSetEulerOrientationPrototype, root);
        SetRawInput(beh, {"Orientation", {c.x, c.y, c.z}});
        EXPECT_EQ(scene.Run(beh), BEHAVIOR_OK);
        Placement expected = WorldPlacement(reference);
        expected.position = MkVector(4.0f, 0.0f, 0.0f);
        ExpectPlacement(WorldPlacement(root), expected);
    }
}

TEST_F(OrientationTest, GetEulerOrientationGivesBackTheAnglesSet)
{
    for (const EulerCase& c : EULER_CASES) {
        SCOPED_TRACE(c.name);
        target->SetParent(nullptr);
        target->SetScale(MkVector(3.0f, 3.0f, 3.0f)); // the decomposition ignores the scale
        CKBehavior* set = scene.AddBehavior(CreateSetEulerOrientationPrototype, target);
        SetRawInput(set, {"Orientation", {c.x, c.y, c.z}});
        scene.Run(set);
        CKBehavior* get = scene.AddBehavior(CreateGetEulerOrientationPrototype, target);
        EXPECT_EQ(scene.Run(get), BEHAVIOR_OK);
        EXPECT_TRUE(get->IsOutputActive(0));
        float angles[3] = {-9.0f, -9.0f, -9.0f};
        for (int i = 0; i < 3; ++i)
            get->GetOutputParameterValue(i, &angles[i]);
        EXPECT_NEAR(angles[0], c.x, 1e-4f);
        EXPECT_NEAR(angles[1], c.y, 1e-4f);
        EXPECT_NEAR(angles[2], c.z, 1e-4f);
    }
}

TEST_F(OrientationTest, SetEulerOrientationWorksInTheReferentialFrame)
{
    CKBehavior* beh = scene.AddBehavior(CreateSetEulerOrientationPrototype, target);
    SetInputs(beh, {{"Orientation", "0,0,0"}, {"Referential", "Referential"}});
    scene.Run(beh);
    Placement p = WorldPlacement(target);
    ExpectNear(p.dir, X_AXIS);
    ExpectNear(p.right, MkVector(0.0f, 0.0f, -1.0f));
}

// --- The two input layouts of Set Euler Orientation --------------------------------------------

struct InputLayout {
    std::vector<const char*> names;
    std::vector<CKGUID> types;
};

const InputLayout MERGED_LAYOUT = {{"Orientation", "Hierarchy", "Referential"},
                                   {CKPGUID_EULERANGLES, CKPGUID_BOOL, CKPGUID_3DENTITY}};
const InputLayout SPLIT_LAYOUT = {
    {"X", "Y", "Z", "Hierarchy", "Referential"},
    {CKPGUID_ANGLE, CKPGUID_ANGLE, CKPGUID_ANGLE, CKPGUID_BOOL, CKPGUID_3DENTITY}};

void ExpectLayout(const CKBehavior* beh, const InputLayout& layout)
{
    ASSERT_EQ(beh->GetInputParameterCount(), static_cast<int>(layout.names.size()));
    for (size_t i = 0; i < layout.names.size(); ++i) {
        CKParameterIn* input = beh->GetInputParameter(static_cast<int>(i));
        EXPECT_STREQ(input->GetName(), layout.names[i]) << "input " << i;
        EXPECT_EQ(input->GetGUID(), layout.types[i]) << "input " << i;
    }
}

class EulerLayoutTest : public OrientationTest
{
  protected:
    CKBehavior* beh = scene.AddBehavior(CreateSetEulerOrientationPrototype, target);

    // What the host does when an author edits the setting.
    void EditMergeSetting(CKBOOL merge)
    {
        scene.SetLocal(beh, 0, merge);
        EXPECT_EQ(beh->CallCallbackFunction(MESSAGE_SETTINGS_EDITED), 0);
    }
};

TEST_F(EulerLayoutTest, SettingsMessageSwitchesBetweenTheLayouts)
{
    ExpectLayout(beh, MERGED_LAYOUT);
    CKBOOL merge = FALSE;
    beh->GetLocalParameterValue(0, &merge);
    EXPECT_TRUE(merge) << "a new instance is merged";

    struct Step {
        CKBOOL merge;
        const InputLayout* layout;
    };
    // Repeating a message with the setting unchanged changes nothing.
    const Step steps[] = {{FALSE, &SPLIT_LAYOUT},
                          {FALSE, &SPLIT_LAYOUT},
                          {TRUE, &MERGED_LAYOUT},
                          {TRUE, &MERGED_LAYOUT},
                          {FALSE, &SPLIT_LAYOUT}};
    int objectsBefore = scene.Context.GetObjectsCount();
    for (const Step& step : steps) {
        SCOPED_TRACE(step.merge ? "merged" : "split");
        EditMergeSetting(step.merge);
        ExpectLayout(beh, *step.layout);
    }
    // Two inputs (each with its own source) were added: removed ones were destroyed, not leaked.
    EXPECT_EQ(scene.Context.GetObjectsCount(), objectsBefore + 4);
}

TEST_F(EulerLayoutTest, OnlyTheSettingsMessageReshapes)
{
    scene.SetLocal(beh, 0, CKBOOL(FALSE));
    for (int message : {0, int(MESSAGE_RESET), int(MESSAGE_LOAD), 12, 14, 31})
        EXPECT_EQ(beh->CallCallbackFunction(message), 0);
    ExpectLayout(beh, MERGED_LAYOUT);
}

// The world axes Euler angles give an entity without parent or referential.
void ExpectEulerAxes(const CK3dEntity* entity, float x, float y, float z)
{
    MkMatrix rotation;
    Mk3DMatrixFromEulerAngles(rotation, x, y, z);
    Placement p = WorldPlacement(entity);
    ExpectNear(p.right, rotation.GetRow(0));
    ExpectNear(p.up, rotation.GetRow(1));
    ExpectNear(p.dir, rotation.GetRow(2));
}

constexpr float DEG = HALF_PI / 90.0f;

TEST_F(EulerLayoutTest, SplitLayoutIsReadAngleByAngle)
{
    EditMergeSetting(FALSE);
    target->SetParent(nullptr);
    CK3dEntity* child = scene.AddEntity("Child", target, MkVector(0.0f, 1.0f, 0.0f));
    Placement childBefore = WorldPlacement(child);
    SetInputs(beh, {{"X", "0:90"}, {"Y", "0:0"}, {"Z", "0:90"}, {"Hierarchy", "FALSE"}});
    EXPECT_EQ(scene.Run(beh), BEHAVIOR_OK);
    // X by a quarter turn takes Y to Z; then Z by a quarter turn takes X to Y.
    Placement p = WorldPlacement(target);
    ExpectNear(p.up, Z_AXIS);
    ExpectNear(p.right, Y_AXIS);
    // "Hierarchy" FALSE, read at its split index: the child stays where it was.
    ExpectPlacement(WorldPlacement(child), childBefore);
}

TEST_F(EulerLayoutTest, ThreeInputsAreReadAsMergedWhateverTheSetting)
{
    // The setting says split, but no settings message came: the layout is still merged.
    scene.SetLocal(beh, 0, CKBOOL(FALSE));
    SetInputs(beh, {{"Orientation", "0:90,0,0"}, {"Referential", "Referential"}});
    EXPECT_EQ(scene.Run(beh), BEHAVIOR_OK);
    // A quarter turn about the referential's X axis (world -Z) takes its Y axis (world Y) to its
    // Z axis (world X).
    Placement p = WorldPlacement(target);
    ExpectNear(p.up, X_AXIS);
    ExpectNear(p.right, MkVector(0.0f, 0.0f, -1.0f));
    ExpectNear(p.dir, MkVector(0.0f, -1.0f, 0.0f));
}

// Values are not converted by the callback: a retyped input keeps its source, and Angle and
// Euler Angles values share their first float.
TEST_F(EulerLayoutTest, RetypedInputsReadThroughTheSourceTheyHad)
{
    target->SetParent(nullptr);
    SetInputs(beh, {{"Orientation", "0:90,0:45,0:30"}});
    EditMergeSetting(FALSE);
    scene.Run(beh);
    ExpectEulerAxes(target, 90 * DEG, 0.0f, 0.0f); // "X" reads x; "Y" and "Z" start at 0

    EditMergeSetting(TRUE);
    scene.Run(beh);
    ExpectEulerAxes(target, 90 * DEG, 45 * DEG, 30 * DEG); // the untouched source again

    // The setting says merged while the inputs are still split: the three angles are read at
    // once from the Angle input "X", which fills x alone.
    EditMergeSetting(FALSE);
    SetInputs(beh, {{"X", "0:60"}, {"Y", "0:20"}, {"Z", "0:10"}});
    scene.SetLocal(beh, 0, CKBOOL(TRUE));
    EXPECT_EQ(scene.Run(beh), BEHAVIOR_OK);
    ExpectEulerAxes(target, 60 * DEG, 0.0f, 0.0f);
}

// --- Set Quaternion Orientation ----------------------------------------------------------------

struct QuaternionCase {
    const char* name;
    std::vector<TextInput> inputs;
    MkVector right, up, dir;
};

const QuaternionCase QUATERNION_CASES[] = {
    {"default text gives the identity", {}, X_AXIS, Y_AXIS, Z_AXIS},
    {"unreadable quaternion gives the identity", {{"Orientation", nullptr}}, X_AXIS, Y_AXIS, Z_AXIS},
    {"quarter turn about Y", {{"Orientation", "0,0.70710678,0,0.70710678"}}, {0, 0, -1}, Y_AXIS, X_AXIS},
    {"length does not matter", {{"Orientation", "0,3,0,3"}}, {0, 0, -1}, Y_AXIS, X_AXIS},
    {"zero quaternion is no rotation", {{"Orientation", "0,0,0,0"}}, X_AXIS, Y_AXIS, Z_AXIS},
    {"in the referential's frame", {{"Referential", "Referential"}}, {0, 0, -1}, Y_AXIS, X_AXIS},
};

TEST_F(OrientationTest, SetQuaternionOrientationGivesTheWantedWorldAxes)
{
    for (const QuaternionCase& c : QUATERNION_CASES) {
        SCOPED_TRACE(c.name);
        target->SetScale(MkVector(2.0f, 3.0f, 4.0f));
        target->SetOrientation(MkVector(0.3f, 0.5f, 0.8f), MkVector(0.0f, 1.0f, 0.0f));
        Placement expected = WorldPlacement(target);
        expected.right = c.right, expected.up = c.up, expected.dir = c.dir;
        CKBehavior* beh = scene.AddBehavior(CreateSetQuaternionOrientationPrototype, target);
        SetInputs(beh, c.inputs);
        EXPECT_EQ(scene.Run(beh), BEHAVIOR_OK);
        EXPECT_TRUE(beh->IsOutputActive(0));
        ExpectPlacement(WorldPlacement(target), expected); // the scale is kept
    }
}

} // namespace
