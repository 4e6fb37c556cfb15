// What the orientation, rotation, scale, matrix and hierarchy behaviours share: their place in
// the declaration table and their flags, what they do without a target, how "Hierarchy" moves
// the children, and that no parameter value can leave a non-finite matrix in an entity.
#include "behaviors/basic/BasicBehaviors.h"
#include "entry/DeclarationTable.h"
#include "host/CKFlatEntity.h"
#include "host/CKGroup.h"
#include "tests/support/CountingAllocator.h"
#include "tests/support/MathConstants.h"
#include "tests/support/TestScene.h"

#include <cmath>
#include <limits>
#include <string>

namespace {

// One row drives three tests: the declared flags, a failing prototype creation, and a run without
// a target. A behaviour added here is therefore checked in all three.
struct BehaviorRow {
    const char* name;
    CKDLL_CREATEPROTOFUNCTION create;
    CKDWORD prototypeFlags;
    CKDWORD behaviorFlags;
    bool hasCallback;
    // Also stands for "In" being consumed: the test expects input 0 to stay active exactly when
    // this is false.
    bool firesWithoutTarget;
    // Independent of firesWithoutTarget: Set Quaternion Orientation and Set World Matrix fire
    // "Out" and still return BEHAVIOR_NO_OWNER.
    int resultWithoutTarget;
};

// In declaration table order.
const BehaviorRow BEHAVIORS[] = {
    {"Add Child", CreateAddChildPrototype, PROTOTYPE_FLAG_NORMAL, BEHAVIOR_FLAG_HAS_TARGET, false, false,
     BEHAVIOR_NO_OWNER},
    {"Scale", CreateScalePrototype, PROTOTYPE_FLAG_NONE, BEHAVIOR_FLAG_HAS_TARGET, false, false,
     BEHAVIOR_NO_OWNER},
    {"Get Euler Orientation", CreateGetEulerOrientationPrototype, PROTOTYPE_FLAG_OBSOLETE,
     BEHAVIOR_FLAG_HAS_TARGET, false, false, BEHAVIOR_NO_OWNER},
    {"Rotate", CreateRotatePrototype, PROTOTYPE_FLAG_NORMAL, BEHAVIOR_FLAG_HAS_TARGET, false, false,
     BEHAVIOR_NO_OWNER},
    {"Rotate Around", CreateRotateAroundPrototype, PROTOTYPE_FLAG_NORMAL, BEHAVIOR_FLAG_HAS_TARGET, false,
     false, BEHAVIOR_NO_OWNER},
    {"Set Scale", CreateSetScalePrototype, PROTOTYPE_FLAG_OBSOLETE, BEHAVIOR_FLAG_HAS_TARGET, false, false,
     BEHAVIOR_NO_OWNER},
    {"Set Euler Orientation", CreateSetEulerOrientationPrototype, PROTOTYPE_FLAG_NORMAL,
     BEHAVIOR_FLAG_HAS_TARGET | BEHAVIOR_FLAG_RESHAPES_INPUTS, true, false, BEHAVIOR_NO_OWNER},
    {"Set Local Matrix", CreateSetLocalMatrixPrototype, PROTOTYPE_FLAG_NORMAL, BEHAVIOR_FLAG_HAS_TARGET,
     false, false, BEHAVIOR_NO_OWNER},
    {"Set Orientation", CreateSetOrientationPrototype, PROTOTYPE_FLAG_NORMAL, BEHAVIOR_FLAG_HAS_TARGET, false,
     false, BEHAVIOR_NO_OWNER},
    {"Set Parent", CreateSetParentPrototype, PROTOTYPE_FLAG_NORMAL, BEHAVIOR_FLAG_HAS_TARGET, false, true,
     BEHAVIOR_OK},
    {"Set Quaternion Orientation", CreateSetQuaternionOrientationPrototype, PROTOTYPE_FLAG_NORMAL,
     BEHAVIOR_FLAG_HAS_TARGET, false, true, BEHAVIOR_NO_OWNER},
    {"Set World Matrix", CreateSetWorldMatrixPrototype, PROTOTYPE_FLAG_NORMAL, BEHAVIOR_FLAG_HAS_TARGET,
     false, true, BEHAVIOR_NO_OWNER},
};

// Checks the order by position first, then finds each row's declaration by name, so BEHAVIORS can
// leave out Set Position and Translate without shifting anything.
TEST(TransformBehaviors, DeclaredInTableOrderWithTheirFlags)
{
    XObjectDeclarationArray declarations;
    StoreBehaviorDeclarations(&declarations);
    // The fourteen basic behaviours open the table; Set Position and Translate sit among them.
    const char* expectedOrder[] = {
        "Add Child",        "Scale",      "Get Euler Orientation", "Rotate",
        "Rotate Around",    "Set Scale",  "Set Euler Orientation", "Set Local Matrix",
        "Set Orientation",  "Set Parent", "Set Position",          "Set Quaternion Orientation",
        "Set World Matrix", "Translate"};
    // An ASSERT, because the loop below indexes up to 13 and would read past the end of a shorter
    // table. More than fourteen is fine: other behaviours may follow.
    ASSERT_GE(declarations.Size(), 14);
    for (int i = 0; i < 14; ++i)
        EXPECT_STREQ(declarations[i]->GetName(), expectedOrder[i]) << "row " << i + 1;

    for (const BehaviorRow& row : BEHAVIORS) {
        SCOPED_TRACE(row.name);
        // The search does not stop at the first match, so of two declarations with the same name
        // the last one would be examined.
        CKObjectDeclaration* declaration = nullptr;
        for (CKObjectDeclaration* d : declarations)
            if (std::string(d->GetName()) == row.name)
                declaration = d;
        ASSERT_NE(declaration, nullptr);
        EXPECT_EQ(declaration->GetCreationFunction(), row.create);
        // The version is not a column of the table: Set Scale is the one row at 0x10001, the rest
        // are at 0x10000.
        EXPECT_EQ(declaration->GetVersion(), std::string(row.name) == "Set Scale" ? 0x10001u : 0x10000u);
        CKBehaviorPrototype* prototype = declaration->GetPrototype();
        ASSERT_NE(prototype, nullptr);
        EXPECT_STREQ(prototype->GetName(), row.name);
        EXPECT_EQ(prototype->GetFlags(), row.prototypeFlags);
        // Compared as whole values, so an extra flag fails just as a missing one does.
        EXPECT_EQ(prototype->GetBehaviorFlags(), row.behaviorFlags);
        EXPECT_EQ(prototype->GetBehaviorCallbackFct() != nullptr, row.hasCallback);
        // The mask is compared only where a callback is expected, which among these rows is Set
        // Euler Orientation.
        if (row.hasCallback) {
            EXPECT_EQ(prototype->GetBehaviorCallbackMask(), CKDWORD(CALLBACK_MASK_ALL));
        }
    }
    // The array holds plain pointers, so each declaration is deleted here, including those after
    // the fourteenth.
    for (CKObjectDeclaration* d : declarations)
        delete d;
}

// A failed creation must return PROTOTYPE_CREATION_FAILED and leave the caller's pointer as it
// was.
TEST(TransformBehaviors, PrototypeCreationFailureIsReported)
{
    for (const BehaviorRow& row : BEHAVIORS) {
        SCOPED_TRACE(row.name);
        // A marker address that is compared but not dereferenced. Starting from null would not
        // tell a pointer left alone from one overwritten with null.
        CKBehaviorPrototype* untouched = reinterpret_cast<CKBehaviorPrototype*>(0x1);
        // Requested again for each row, right before the call that is meant to fail.
        FailPrototypeCreations(1);
        EXPECT_EQ(row.create(&untouched), PROTOTYPE_CREATION_FAILED);
        EXPECT_EQ(untouched, reinterpret_cast<CKBehaviorPrototype*>(0x1));
    }
}

// Without a 3D entity to act on (no owner, or an owner of another class) nothing changes; some
// behaviours consume "In" and fire "Out" first, and Set Parent even reports success.
TEST(TransformBehaviors, WithoutTarget)
{
    // One scene serves all 12 rows with both owners, 24 runs in total. Since no run may change
    // anything, the bystander must still be in its first state after the last one.
    TestScene scene;
    auto* group = scene.Context.CreateObjectOfClass<CKGroup>("Group");
    CK3dEntity* bystander = scene.AddEntity("Bystander", nullptr, MkVector(1.0f, 2.0f, 3.0f));
    for (const BehaviorRow& row : BEHAVIORS) {
        // Both elements are cast because a braced list in a range for needs a single element type,
        // which nullptr and a CKGroup pointer do not give.
        for (CKBeObject* owner : {static_cast<CKBeObject*>(nullptr), static_cast<CKBeObject*>(group)}) {
            SCOPED_TRACE(std::string(row.name) + (owner ? " owned by a group" : " without owner"));
            CKBehavior* beh = scene.AddBehavior(row.create, owner);
            // Object inputs name the bystander, so that a behaviour acting anyway would show.
            for (int i = 0; i < beh->GetInputParameterCount(); ++i)
                if (beh->GetInputParameter(i)->GetGUID() == CKPGUID_3DENTITY)
                    scene.SetInputObject(beh, i, bystander);
            EXPECT_EQ(scene.Run(beh), row.resultWithoutTarget);
            EXPECT_EQ(bool(beh->IsOutputActive(0)), row.firesWithoutTarget);
            // The exact opposite of the output: a behaviour that returns early leaves "In" active,
            // one that fires has consumed it first.
            EXPECT_EQ(bool(beh->IsInputActive(0)), !row.firesWithoutTarget);
            // The parent shows a behaviour that took the bystander as a child, the child count one
            // that took it as a parent, and the placement one that moved or turned it.
            EXPECT_EQ(bystander->GetParent(), nullptr);
            EXPECT_EQ(bystander->GetChildCount(), 0);
            ExpectPlacement(WorldPlacement(bystander), Placement{{1, 2, 3}, X_AXIS, Y_AXIS, Z_AXIS});
        }
    }
}

// --- Hierarchy --------------------------------------------------------------------------------

// Root (turned, moved, scaled) > Target (turned) > Child (turned, moved).
struct Family {
    // Must stay the first member: members are initialised in declaration order, and the entities
    // below are created through the scene, each parent before its child.
    TestScene scene;
    CK3dEntity* root = scene.AddEntity("Root", nullptr, MkVector(1.0f, 2.0f, 3.0f));
    CK3dEntity* target = scene.AddEntity("Target", root, MkVector(0.0f, 0.0f, 5.0f));
    CK3dEntity* child = scene.AddEntity("Child", target, MkVector(0.0f, 1.0f, 2.0f));

    // Runs once the three entities are linked. The turns, offsets and root scale make local and
    // world matrices differ, so a behaviour that confuses the two is noticed. The root's scale is
    // uniform, so the rotations below it start without shear.
    Family()
    {
        root->Rotate(MkVector(0.0f, 1.0f, 1.0f), 0.8f);
        root->SetScale(MkVector(2.0f, 2.0f, 2.0f));
        target->Rotate(MkVector(1.0f, 0.0f, 1.0f), -0.5f);
        child->Rotate(Y_AXIS, 0.3f);
    }
};

struct HierarchyCase {
    const char* name;
    CKDLL_CREATEPROTOFUNCTION create;
    // Inputs not named here keep their defaults. "Hierarchy" does not belong in the list, because
    // the test sets it itself.
    std::vector<TextInput> inputs; // each changes the target
};

// Rotate Around and Scale appear twice, once for each setting of the switch that changes how they
// work. The matrix rows are the images of the X, Y and Z axes, then the position: X goes to
// (0,2,0), Y to (-2,0,0), Z to (0,0,2), which is a quarter turn about Z, scaled by 2, at (7,8,9).
const HierarchyCase HIERARCHY_CASES[] = {
    {"Set Orientation", CreateSetOrientationPrototype, {{"Dir", "1,0,0"}}},
    {"Set Euler Orientation", CreateSetEulerOrientationPrototype, {{"Orientation", "0:30,0:45,0:60"}}},
    {"Set Quaternion Orientation", CreateSetQuaternionOrientationPrototype, {{"Orientation", "0,0.6,0,0.8"}}},
    {"Rotate", CreateRotatePrototype, {{"Angle Of Rotation", "0:90"}}},
    {"Rotate Around keeping orientation", CreateRotateAroundPrototype, {{"Angle Of Rotation", "0:90"}}},
    {"Rotate Around turning",
     CreateRotateAroundPrototype,
     {{"Angle Of Rotation", "0:90"}, {"Keep Orientation", "FALSE"}}},
    {"Scale relative", CreateScalePrototype, {{"Scaling Vector", "2,3,4"}}},
    {"Scale absolute", CreateScalePrototype, {{"Scaling Vector", "2,3,4"}, {"Absolute", "TRUE"}}},
    {"Set Scale", CreateSetScalePrototype, {{"Scale Vector", "2,3,4"}}},
    {"Set World Matrix",
     CreateSetWorldMatrixPrototype,
     {{"World Matrix", "0,2,0,0, -2,0,0,0, 0,0,2,0, 7,8,9,1"}}},
    {"Set Local Matrix",
     CreateSetLocalMatrixPrototype,
     {{"Local Matrix", "0,2,0,0, -2,0,0,0, 0,0,2,0, 7,8,9,1"}}},
};

// Returns a bool instead of raising an expectation, because the test below needs to assert that
// two matrices differ. One entry further apart than the tolerance is enough; a NaN difference does
// not compare greater and so counts as equal.
bool SameMatrix(const MkMatrix& a, const MkMatrix& b)
{
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            if (std::fabs(a[i][j] - b[i][j]) > MATH_TOLERANCE)
                return false;
    return true;
}

// "Hierarchy" TRUE carries the children along (their local matrices stay); FALSE leaves them
// where they are in the world.
TEST(TransformBehaviors, HierarchyDecidesWhetherChildrenFollow)
{
    for (const HierarchyCase& c : HIERARCHY_CASES) {
        for (const char* hierarchy : {"TRUE", "FALSE"}) {
            SCOPED_TRACE(std::string(c.name) + ", Hierarchy " + hierarchy);
            // Built anew for each case and each "Hierarchy" value, so no run starts from what
            // another one left.
            Family family;
            // The three matrices are copied before the run, since the entities' own change during
            // it.
            MkMatrix targetBefore = family.target->GetWorldMatrix();
            MkMatrix childLocal = family.child->GetLocalMatrix();
            MkMatrix childWorld = family.child->GetWorldMatrix();
            CKBehavior* beh = family.scene.AddBehavior(c.create, family.target);
            SetInputs(beh, c.inputs);
            // Both values are written out, so neither half of the test relies on the input's
            // default.
            SetInputs(beh, {{"Hierarchy", hierarchy}});
            EXPECT_EQ(family.scene.Run(beh), BEHAVIOR_OK);

            // Without this check a behaviour that did nothing would pass both branches, because
            // the child's local and world matrices would both be unchanged.
            EXPECT_FALSE(SameMatrix(family.target->GetWorldMatrix(), targetBefore))
                << "the target did not change";
            if (std::string(hierarchy) == "TRUE") {
                ExpectNear(family.child->GetLocalMatrix(), childLocal);
                MkMatrix expectedWorld;
                // The target's new world matrix is combined with the child's old local one, parent
                // first. The local check alone would miss a child whose world matrix was not
                // brought up to date.
                Mk3DMultiplyMatrix(expectedWorld, family.target->GetWorldMatrix(), childLocal);
                ExpectNear(family.child->GetWorldMatrix(), expectedWorld);
            } else {
                // The target has changed, so a child that stays put in the world must have been
                // given a new local matrix.
                ExpectNear(family.child->GetWorldMatrix(), childWorld);
            }
        }
    }
}

// --- Degenerate parameter values ----------------------------------------------------------------

const float INF = std::numeric_limits<float>::infinity();
// Cannot be called NAN, which <cmath> defines as a macro.
const float NAN_VALUE = std::numeric_limits<float>::quiet_NaN();

// Replaces either one component or all of them. For an input of a single float, such as an angle,
// both settings give the same result.
struct DegenerateValue {
    const char* name;
    float value;
    bool firstOnly; // only the first component takes the value, the others stay ordinary
};

// The finite extremes matter as much as NaN and infinity. A float ends near 3.4e38, so squaring
// 1e30 for a length overflows to infinity, while squaring 1e-30 underflows to zero and leaves a
// zero length to divide by. 1e-40 is already below the smallest normal float, about 1.2e-38.
const DegenerateValue DEGENERATE_VALUES[] = {
    {"NaN", NAN_VALUE, false},     {"NaN first", NAN_VALUE, true}, {"+inf", INF, false},
    {"-inf first", -INF, true},    {"zero", 0.0f, false},          {"huge", 1e30f, false},
    {"-huge first", -1e30f, true}, {"largest", 3.4e38f, false},    {"tiny", 1e-30f, false},
    {"denormal", 1e-40f, false},   {"negative", -2.0f, false},
};

// Each row puts one input under stress; the inputs in others select the path through the
// behaviour, such as a referential or an absolute scale.
struct NumericInput {
    const char* behavior;
    CKDLL_CREATEPROTOFUNCTION create;
    const char* input;
    // Must not exceed the number of values in ordinary, because the test overwrites that many
    // elements of a copy of it.
    int floats;
    std::vector<float> ordinary; // the value the other components keep
    std::vector<TextInput> others;
};

// Has to be defined before NUMERIC_INPUTS: objects at namespace scope in one file are initialised
// in order, and two rows there copy this vector. It holds the same numbers as the matrix text in
// HIERARCHY_CASES.
const std::vector<float> ORDINARY_MATRIX = {0, 2, 0, 0, -2, 0, 0, 0, 0, 0, 2, 0, 7, 8, 9, 1};

const NumericInput NUMERIC_INPUTS[] = {
    {"Set Orientation", CreateSetOrientationPrototype, "Dir", 3, {1, 0, 0}, {}},
    {"Set Orientation", CreateSetOrientationPrototype, "Up", 3, {0, 1, 0}, {}},
    {"Set Orientation", CreateSetOrientationPrototype, "Local Dir", 3, {0, 0, 1}, {}},
    {"Set Orientation", CreateSetOrientationPrototype, "Local Up", 3, {0, 1, 0}, {{"Referential", "Root"}}},
    {"Set Euler Orientation", CreateSetEulerOrientationPrototype, "Orientation", 3, {0.1f, 0.2f, 0.3f}, {}},
    {"Set Quaternion Orientation",
     CreateSetQuaternionOrientationPrototype,
     "Orientation",
     4,
     {0, 0.6f, 0, 0.8f},
     {}},
    {"Rotate", CreateRotatePrototype, "Axis Of Rotation", 3, {0, 1, 0}, {}},
    {"Rotate", CreateRotatePrototype, "Angle Of Rotation", 1, {0.5f}, {{"Referential", "Root"}}},
    {"Rotate Around",
     CreateRotateAroundPrototype,
     "Axis Of Rotation",
     3,
     {0, 1, 0},
     {{"Keep Orientation", "FALSE"}}},
    {"Rotate Around",
     CreateRotateAroundPrototype,
     "Angle Of Rotation",
     1,
     {0.5f},
     {{"Keep Orientation", "FALSE"}}},
    {"Rotate Around", CreateRotateAroundPrototype, "Angle Of Rotation", 1, {0.5f}, {{"Referential", "Root"}}},
    {"Scale", CreateScalePrototype, "Scaling Vector", 3, {2, 2, 2}, {}},
    {"Scale", CreateScalePrototype, "Scaling Vector", 3, {2, 2, 2}, {{"Absolute", "TRUE"}}},
    {"Set Scale", CreateSetScalePrototype, "Scale Vector", 3, {2, 2, 2}, {}},
    {"Set World Matrix", CreateSetWorldMatrixPrototype, "World Matrix", 16, ORDINARY_MATRIX, {}},
    {"Set Local Matrix", CreateSetLocalMatrixPrototype, "Local Matrix", 16, ORDINARY_MATRIX, {}},
};

bool IsFinite(const MkVector2& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y);
}

// Looks at the derived placement as well as the matrices, because finite entries do not guarantee
// a finite length or a finite normalised axis: a row holding 1e30 can overflow when squared, and a
// zero row has no direction.
void ExpectFinite(const CK3dEntity* entity)
{
    SCOPED_TRACE(entity->GetName());
    EXPECT_TRUE(IsFinite(entity->GetLocalMatrix()));
    EXPECT_TRUE(IsFinite(entity->GetWorldMatrix()));
    Placement p = WorldPlacement(entity);
    for (const MkVector& v : {p.position, p.right, p.up, p.dir, p.scale})
        EXPECT_TRUE(IsFinite(v));
}

// Whatever value a numeric input holds, every entity's matrices stay finite, with the children
// carried along or kept in place, and when the behaviour runs again on what the first run left.
TEST(TransformBehaviors, NoParameterValueLeavesANonFiniteMatrix)
{
    // 16 inputs, 11 values, two "Hierarchy" settings and two kinds of target make 704 families, so
    // the trace has to name all four to identify a failure.
    for (const NumericInput& input : NUMERIC_INPUTS) {
        for (const DegenerateValue& value : DEGENERATE_VALUES) {
            for (const char* hierarchy : {"TRUE", "FALSE"}) {
                for (bool flat : {false, true}) {
                    SCOPED_TRACE(std::string(input.behavior) + ": " + input.input + " " + value.name +
                                 ", Hierarchy " + hierarchy + (flat ? ", flat target" : ""));
                    Family family;
                    CK3dEntity* target = family.target;
                    // The flat entity takes Target's place in the chain, giving Root > Flat >
                    // Child. The original Target stays under Root without a child, and from here
                    // on the local target means the flat entity.
                    if (flat) {
                        CKFlatEntity* flatEntity =
                            family.scene.AddFlatEntity("Flat", MkVector2(10.0f, 20.0f));
                        flatEntity->SetParent(family.root);
                        family.child->SetParent(flatEntity);
                        target = flatEntity;
                    }
                    CKBehavior* beh = family.scene.AddBehavior(input.create, target);
                    // Starts from the ordinary values and is passed as floats, not as text like
                    // the other inputs. With "Dir" at 1,0,0, "-inf first" gives -inf,0,0 and
                    // "+inf" gives inf in all three.
                    RawInput raw{input.input, input.ordinary};
                    for (int i = 0; i < input.floats; ++i)
                        if (!value.firstOnly || i == 0)
                            raw.values[i] = value.value;
                    SetRawInput(beh, raw);
                    SetInputs(beh, input.others);
                    if (InputNamed(beh, "Hierarchy"))
                        SetInputs(beh, {{"Hierarchy", hierarchy}});
                    // An unusable value is not reported as an error: both runs must return
                    // BEHAVIOR_OK.
                    for (int run = 0; run < 2; ++run)
                        EXPECT_EQ(family.scene.Run(beh), BEHAVIOR_OK);
                    // The child matters most with "Hierarchy" FALSE: keeping it in place means
                    // expressing it relative to the changed target, and a target scaled to zero
                    // has no inverse to do that with.
                    for (const CK3dEntity* entity : {family.root, target, family.child})
                        ExpectFinite(entity);
                    // The size is held apart from the matrices, so ExpectFinite does not cover it.
                    // The cast is valid because target was set to the flat entity above.
                    if (flat) {
                        MkVector2 size;
                        static_cast<CKFlatEntity*>(target)->GetSize(&size);
                        EXPECT_TRUE(IsFinite(size));
                    }
                }
            }
        }
    }
}

} // namespace
