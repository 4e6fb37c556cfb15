// Set Orientation and Set Euler Orientation driven through the host directly: frames built from
// nearly parallel inputs, and the input layouts reshaped message by message. The scenes of
// OrientationScenariosTest.cpp play the rest.
#include "behaviors/basic/BasicBehaviors.h"
#include "tests/support/MathConstants.h"
#include "tests/support/TestScene.h"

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

// Values are not converted by the callback: a retyped input keeps its source, and Angle and
// Euler Angles values share their first float.
TEST_F(EulerLayoutTest, RetypedInputsReadThroughTheSourceTheyHad)
{
    target->SetParent(nullptr);
    SetInputs(beh, {{"Orientation", "0:90,0:45,0:30"}});
    EditMergeSetting(FALSE);
    scene.Run(beh);
    ExpectEulerAxes(target, 90 * DEGREE, 0.0f, 0.0f); // "X" reads x; "Y" and "Z" start at 0

    EditMergeSetting(TRUE);
    scene.Run(beh);
    ExpectEulerAxes(target, 90 * DEGREE, 45 * DEGREE, 30 * DEGREE); // the untouched source again

    // The setting says merged while the inputs are still split: the three angles are read at
    // once from the Angle input "X", which fills x alone.
    EditMergeSetting(FALSE);
    SetInputs(beh, {{"X", "0:60"}, {"Y", "0:20"}, {"Z", "0:10"}});
    scene.SetLocal(beh, 0, CKBOOL(TRUE));
    EXPECT_EQ(scene.Run(beh), BEHAVIOR_OK);
    ExpectEulerAxes(target, 60 * DEGREE, 0.0f, 0.0f);
}

} // namespace
