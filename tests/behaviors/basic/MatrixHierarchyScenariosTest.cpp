// Set World Matrix, Set Local Matrix, Add Child and Set Parent played end to end and checked on
// the trace.
#include "tests/support/MathConstants.h"
#include "tests/support/MathExpect.h"
#include "tests/support/Scenario.h"

#include <map>

namespace {

// Root (turned, moved, scaled by 2) > Target > Child, the twins TwinTarget > TwinChild placed as
// Target and Child are, and Other standing alone, turned.
const Json HIERARCHY = Json::parse(R"([
    {"name": "Root", "position": [1, 2, 3], "euler": [0.6, 0.3, 0.5], "scale": [2, 2, 2]},
    {"name": "Target", "parent": "Root", "position": [0, 0, 5]},
    {"name": "Child", "parent": "Target", "position": [0, 1, 0]},
    {"name": "TwinTarget", "parent": "Root", "position": [0, 0, 5]},
    {"name": "TwinChild", "parent": "TwinTarget", "position": [0, 1, 0]},
    {"name": "Other", "position": [4, 0, 0], "euler": [0.4, 0, 0]}
])");

// A quarter turn about Z, twice the size, at (7, 8, 9), in the row convention.
const Json GIVEN = Json::parse("[[0, 2, 0, 0], [-2, 0, 0, 0], [0, 0, 2, 0], [7, 8, 9, 1]]");
const Placement GIVEN_PLACEMENT = {{7, 8, 9}, Y_AXIS, {-1, 0, 0}, Z_AXIS, {2, 2, 2}};

// The world lengths of an entity's axes: its scale times its ancestors' (all uniform here).
MkVector WorldScale(const Scenario& s, int frame, const std::string& name)
{
    MkVector scale(1.0f, 1.0f, 1.0f);
    for (std::string at = name; !at.empty(); at = TraceParent(s, frame, at)) {
        MkVector own = TracePlacement(s, frame, at).scale;
        scale = MkVector(scale.x * own.x, scale.y * own.y, scale.z * own.z);
    }
    return scale;
}

Placement WorldPlacement(const Scenario& s, int frame, const std::string& name)
{
    Placement p = TracePlacement(s, frame, name);
    p.scale = WorldScale(s, frame, name);
    return p;
}

// The placement of a world matrix, with the lengths of its axes as scale.
Placement PlacementOf(const MkMatrix& m)
{
    MkVector right = m.GetRow(0), up = m.GetRow(1), dir = m.GetRow(2);
    return {m.GetRow(3), Normalize(right), Normalize(up), Normalize(dir),
            MkVector(right.Magnitude(), up.Magnitude(), dir.Magnitude())};
}

struct MatrixCase {
    const char* name;
    const char* behavior;
    const char* owner;
    Json inputs;
    bool childFollows;
};

const MatrixCase MATRIX_CASES[] = {
    {"world matrix, children carried", "Set World Matrix", "Target", {{"World Matrix", GIVEN}}, true},
    {"world matrix as text, children kept",
     "Set World Matrix",
     "Target",
     {{"World Matrix", "0,2,0,0, -2,0,0,0, 0,0,2,0, 7,8,9,1"}, {"Hierarchy", false}},
     false},
    {"local matrix under a parent, children carried",
     "Set Local Matrix",
     "Target",
     {{"Local Matrix", GIVEN}},
     true},
    {"local matrix under a parent, children kept",
     "Set Local Matrix",
     "Target",
     {{"Local Matrix", GIVEN}, {"Hierarchy", "FALSE"}},
     false},
    {"local matrix without parent is the world matrix",
     "Set Local Matrix",
     "Other",
     {{"Local Matrix", GIVEN}},
     true},
};

// After Set World Matrix the target's world matrix is the given one; after Set Local Matrix its
// world matrix is the given one applied in its parent's frame. "Hierarchy" TRUE carries the
// child along, FALSE leaves it where it was.
TEST(MatrixScenario, PlacesTheTargetAndItsChild)
{
    for (const MatrixCase& c : MATRIX_CASES) {
        SCOPED_TRACE(c.name);
        Scenario s(SceneBuilder(HIERARCHY, Json::array({StartedBehavior("b", c.behavior, c.owner, c.inputs)}))
                       .Frames(2));
        ASSERT_TRUE(s.Played()) << s.Error();
        EXPECT_EQ(s.ResultCode(0, "b"), 0);
        EXPECT_EQ(s.Fired(0, "b"), FIRED_OUT);
        EXPECT_FALSE(s.Ran(1, "b"));

        Placement expected = GIVEN_PLACEMENT;
        std::string owner = c.owner;
        std::string parent = owner == "Target" ? "Root" : "";
        if (c.behavior == std::string("Set Local Matrix") && !parent.empty()) {
            MkMatrix parentWorld = WorldMatrix(TracePlacement(s, 1, parent), WorldScale(s, 1, parent)), local,
                     world;
            for (int row = 0; row < 4; ++row)
                for (int column = 0; column < 4; ++column)
                    local[row][column] = GIVEN[row][column].get<float>();
            Mk3DMultiplyMatrix(world, parentWorld, local);
            expected = PlacementOf(world);
        }
        EXPECT_EQ(TraceParent(s, 1, owner), parent);
        ExpectPlacement(WorldPlacement(s, 1, owner), expected);

        if (owner != "Target")
            continue;
        SCOPED_TRACE("child");
        if (c.childFollows) {
            // The child is one unit along the target's Y axis, with the target's axes.
            Placement child = expected;
            child.position = expected.position + expected.up * expected.scale.y;
            ExpectPlacement(WorldPlacement(s, 1, "Child"), child);
        } else {
            ExpectPlacement(WorldPlacement(s, 1, "Child"), WorldPlacement(s, 1, "TwinChild"));
        }
    }
}

// Without a matrix to read, the target stays where it is; the behaviour still completes.
TEST(MatrixScenario, AMatrixWithoutSourceAppliesNothing)
{
    for (const char* behavior : {"Set World Matrix", "Set Local Matrix"}) {
        SCOPED_TRACE(behavior);
        Json inputs = {
            {behavior == std::string("Set World Matrix") ? "World Matrix" : "Local Matrix", nullptr}};
        Scenario s(SceneBuilder(HIERARCHY, Json::array({StartedBehavior("b", behavior, "Target", inputs)}))
                       .Frames(2));
        ASSERT_TRUE(s.Played()) << s.Error();
        EXPECT_EQ(s.ResultCode(0, "b"), 0);
        EXPECT_EQ(s.Fired(0, "b"), FIRED_OUT);
        EXPECT_FALSE(s.Ran(1, "b"));
        ExpectPlacement(WorldPlacement(s, 1, "Target"), WorldPlacement(s, 1, "TwinTarget"));
        ExpectPlacement(WorldPlacement(s, 1, "Child"), WorldPlacement(s, 1, "TwinChild"));
    }
}

struct ParentCase {
    const char* name;
    const char* behavior;
    Json input;                 // the "Child" or "Parent" object; null: none given
    const char* entity;         // whose parent the behaviour changes
    const char* expectedParent; // "": a root
};

const ParentCase PARENT_CASES[] = {
    {"add child", "Add Child", "Other", "Other", "Target"},
    {"add child without a child", "Add Child", nullptr, "Other", ""},
    {"add an ancestor as child is refused", "Add Child", "Root", "Root", ""},
    {"add the target itself as child is refused", "Add Child", "Target", "Target", "Root"},
    {"set parent", "Set Parent", "Other", "Target", "Other"},
    {"set parent to none detaches", "Set Parent", nullptr, "Target", ""},
    {"set parent to a child is refused", "Set Parent", "Child", "Target", "Root"},
    {"set parent to itself is refused", "Set Parent", "Target", "Target", "Root"},
};

// A new parent (or none) changes no entity's place in the world, and a change that would make a
// cycle is refused.
TEST(HierarchyScenario, ParentChangesKeepWorldPlacements)
{
    Scenario before(SceneBuilder(HIERARCHY, Json::array()));
    ASSERT_TRUE(before.Played()) << before.Error();
    for (const ParentCase& c : PARENT_CASES) {
        SCOPED_TRACE(c.name);
        std::string input = c.behavior == std::string("Add Child") ? "Child" : "Parent";
        Scenario s(SceneBuilder(
            HIERARCHY, Json::array({StartedBehavior("b", c.behavior, "Target", {{input, c.input}})})));
        ASSERT_TRUE(s.Played()) << s.Error();
        EXPECT_EQ(s.ResultCode(0, "b"), 0);
        EXPECT_EQ(s.Fired(0, "b"), FIRED_OUT);
        for (const char* name : {"Root", "Target", "Child", "Other"}) {
            SCOPED_TRACE(name);
            std::string expectedParent =
                name == std::string(c.entity) ? c.expectedParent : TraceParent(before, 0, name);
            EXPECT_EQ(TraceParent(s, 0, name), expectedParent);
            ExpectPlacement(WorldPlacement(s, 0, name), WorldPlacement(before, 0, name));
        }
    }
}

} // namespace
