// Scale and Set Scale, on ordinary 3D entities and on flat entities, whose width and height
// change instead of their scale.
#include "tests/behaviors/basic/BasicBehaviorTestSupport.h"

namespace {

struct ScaleCase {
    const char* name;
    CKDLL_CREATEPROTOFUNCTION create;
    // Inputs given as text by name. A null text makes the input unreadable, while an input left
    // out of the list keeps its default; the two can give different results.
    std::vector<TextInput> inputs;
    int runs;
    MkVector expectedScale; // from a start of (1, 2, 3)
};

// Relative scaling multiplies component by component and accumulates: (1, 2, 3) doubled twice is
// (4, 8, 12), and times (2, 0.5, 3) it is (2, 1, 9). Absolute scaling ignores the start, so a
// second run changes nothing. For Set Scale, a missing entry yields the default (2, 2, 2), but an
// unreadable one yields (1, 1, 1).
const ScaleCase SCALE_CASES[] = {
    {"relative twice multiplies twice", CreateScalePrototype, {{"Scaling Vector", "2,2,2"}}, 2, {4, 8, 12}},
    {"relative per component", CreateScalePrototype, {{"Scaling Vector", "2,0.5,3"}}, 1, {2, 1, 9}},
    {"relative by one changes nothing", CreateScalePrototype, {{"Scaling Vector", "1,1,1"}}, 1, {1, 2, 3}},
    {"unreadable vector changes nothing", CreateScalePrototype, {{"Scaling Vector", nullptr}}, 1, {1, 2, 3}},
    {"absolute twice sets once",
     CreateScalePrototype,
     {{"Scaling Vector", "2,2,2"}, {"Absolute", "TRUE"}},
     2,
     {2, 2, 2}},
    {"set scale", CreateSetScalePrototype, {{"Scale Vector", "2,3,4"}}, 2, {2, 3, 4}},
    {"set scale by its default text", CreateSetScalePrototype, {}, 1, {2, 2, 2}},
    {"set scale with an unreadable vector gives one",
     CreateSetScalePrototype,
     {{"Scale Vector", nullptr}},
     1,
     {1, 1, 1}},
};

TEST(ScaleBehaviors, ScaleEntities)
{
    for (const ScaleCase& c : SCALE_CASES) {
        SCOPED_TRACE(c.name);
        TestScene scene;
        CK3dEntity* target = scene.AddEntity("Target", nullptr, MkVector(1.0f, 2.0f, 3.0f));
        // Turned about a slanted axis so that the entity's axes differ from the world's, and a
        // scale that disturbed the orientation would show.
        target->Rotate(MkVector(1.0f, 1.0f, 1.0f), 0.5f);
        // Taken before the scale is set, so it holds the plain position and unit axes; its scale
        // is replaced by the case's value before the comparison.
        Placement expected = WorldPlacement(target);
        target->SetScale(MkVector(1.0f, 2.0f, 3.0f));
        CKBehavior* beh = scene.AddBehavior(c.create, target);
        SetInputs(beh, c.inputs);
        for (int i = 0; i < c.runs; ++i) {
            EXPECT_EQ(scene.Run(beh), BEHAVIOR_OK);
            EXPECT_TRUE(beh->IsOutputActive(0));
            EXPECT_FALSE(beh->IsInputActive(0));
        }
        expected.scale = c.expectedScale;
        ExpectPlacement(WorldPlacement(target), expected);
    }
}

// A flat entity of size (10, 20): its width and height change, its scale and the third
// component do not matter.
struct FlatCase {
    const char* name;
    CKDLL_CREATEPROTOFUNCTION create;
    std::vector<TextInput> inputs;
    MkVector2 expectedSize;
};

// The size starts at (10, 20), so a relative (2, 3, 5) gives (10 * 2, 20 * 3) = (20, 60) and the 5
// is dropped. Absolute scaling and Set Scale take the first two components as the new width and
// height themselves.
const FlatCase FLAT_CASES[] = {
    {"relative", CreateScalePrototype, {{"Scaling Vector", "2,3,5"}}, {20, 60}},
    {"absolute", CreateScalePrototype, {{"Scaling Vector", "2,3,5"}, {"Absolute", "TRUE"}}, {2, 3}},
    {"relative by one", CreateScalePrototype, {}, {10, 20}},
    {"hierarchy does not matter",
     CreateScalePrototype,
     {{"Scaling Vector", "2,3,5"}, {"Hierarchy", "FALSE"}},
     {20, 60}},
    {"set scale", CreateSetScalePrototype, {}, {2, 2}},
    {"set scale by a vector", CreateSetScalePrototype, {{"Scale Vector", "4,0.5,9"}}, {4, 0.5f}},
};

TEST(ScaleBehaviors, FlatEntitiesAreResizedNotScaled)
{
    for (const FlatCase& c : FLAT_CASES) {
        SCOPED_TRACE(c.name);
        TestScene scene;
        CKFlatEntity* flat = scene.AddFlatEntity("Flat", MkVector2(10.0f, 20.0f));
        CK3dEntity* child = scene.AddEntity("Child", flat, MkVector(1.0f, 1.0f, 0.0f));
        // Both placements are recorded before the run, since the checks below demand that
        // position, axes and scale stay as they were for the flat entity and its child alike.
        Placement flatBefore = WorldPlacement(flat), childBefore = WorldPlacement(child);
        CKBehavior* beh = scene.AddBehavior(c.create, flat);
        SetInputs(beh, c.inputs);
        EXPECT_EQ(scene.Run(beh), BEHAVIOR_OK);
        EXPECT_TRUE(beh->IsOutputActive(0));
        MkVector2 size;
        // The size is read separately because a Placement does not contain it.
        flat->GetSize(&size);
        ExpectNear(size, c.expectedSize);
        ExpectPlacement(WorldPlacement(flat), flatBefore);
        ExpectPlacement(WorldPlacement(child), childBefore);
    }
}

} // namespace
