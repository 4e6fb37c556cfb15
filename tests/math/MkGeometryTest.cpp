// Planes, rectangles, boxes, frusta and box projection.
#include "tests/support/MathConstants.h"
#include "tests/support/MathExpect.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

TEST(MkPlane, ThroughThreePointsAndFromNormal)
{
    MkPlane plane;
    plane.Create(MkVector(0, 1, 0), MkVector(1, 1, 0), MkVector(0, 1, 1));
    // (b - a) x (c - a) = X x Z = -Y.
    ExpectNear(plane.Normal, MkVector(0, -1, 0));
    EXPECT_NEAR(plane.Classify(MkVector(5, 3, 5)), -2.0f, 1e-5f);
    plane.Create(MkVector(0, 0, 2), MkVector(0, 0, 5));
    EXPECT_NEAR(plane.Classify(MkVector(1, 1, 6)), 1.0f, 1e-5f);
    plane.Create(MkVector(0, 0, 0), MkVector(1, 0, 0), MkVector(2, 0, 0));
    EXPECT_FALSE(plane.IsValid()) << "collinear points make no plane";
}

TEST(MkRect, IntersectAndMerge)
{
    MkRect a(0, 0, 0.5f, 0.5f);
    MkRect overlap = a;
    EXPECT_TRUE(overlap.Intersect(MkRect(0.25f, 0.25f, 1, 1)));
    EXPECT_EQ(overlap, MkRect(0.25f, 0.25f, 0.5f, 0.5f));
    MkRect apart = a;
    EXPECT_FALSE(apart.Intersect(MkRect(0.6f, 0.6f, 1, 1)));
    a.Merge(MkRect(0.75f, 0.1f, 1, 0.2f));
    EXPECT_EQ(a, MkRect(0, 0, 1, 0.5f));
}

TEST(MkBbox, EmptyBoxGrowsAndOverlaps)
{
    MkBbox box;
    EXPECT_FALSE(box.IsValid());
    box.Merge(MkVector(1, 2, 3));
    box.Merge(MkVector(-1, 0, 5));
    EXPECT_TRUE(box.IsValid());
    ExpectNear(box.Min, MkVector(-1, 0, 3));
    ExpectNear(box.Max, MkVector(1, 2, 5));
    EXPECT_TRUE(MkIntersect::AABBAABB(box, MkBbox(MkVector(1, 2, 5), MkVector(3, 3, 6)))) << "touching";
    EXPECT_FALSE(MkIntersect::AABBAABB(box, MkBbox(MkVector(1.1f, 0, 3), MkVector(2, 1, 4))));
    EXPECT_FALSE(MkIntersect::AABBAABB(box, MkBbox())) << "an empty box overlaps nothing";
}

// --- The portal pass's rectangles ------------------------------------------------------------------

struct RectIntersectCase {
    const char* name;
    MkRect target, other;
    bool overlap;
    MkRect result; // target afterwards
};

const RectIntersectCase RECT_INTERSECT_CASES[] = {
    {"overlap clips to the common part", {0, 0, 1, 1}, {0.5f, 0.25f, 2, 0.75f}, true, {0.5f, 0.25f, 1, 0.75f}},
    {"inside keeps the inner one", {0, 0, 1, 1}, {0.2f, 0.2f, 0.4f, 0.4f}, true, {0.2f, 0.2f, 0.4f, 0.4f}},
    {"the same rectangle", {0.1f, 0.2f, 0.3f, 0.4f}, {0.1f, 0.2f, 0.3f, 0.4f}, true, {0.1f, 0.2f, 0.3f, 0.4f}},
    {"apart on x", {0, 0, 1, 1}, {1.5f, 0, 2, 1}, false, {0, 0, 1, 1}},
    {"apart on y", {0, 0, 1, 1}, {0, -2, 1, -0.5f}, false, {0, 0, 1, 1}},
    // Touching the target's left or top edge counts as disjoint...
    {"touching on the left", {0.5f, 0, 1, 1}, {0, 0, 0.5f, 1}, false, {0.5f, 0, 1, 1}},
    {"touching on the top", {0, 0.5f, 1, 1}, {0, 0, 1, 0.5f}, false, {0, 0.5f, 1, 1}},
    // ...touching its right or bottom edge does not: a strip of no width or height remains.
    {"touching on the right", {0, 0, 0.5f, 1}, {0.5f, 0, 1, 1}, true, {0.5f, 0, 0.5f, 1}},
    {"touching on the bottom", {0, 0, 1, 0.5f}, {0, 0.5f, 1, 1}, true, {0, 0.5f, 1, 0.5f}},
    {"a point on the right edge", {0, 0, 1, 1}, {1, 0.5f, 1, 0.5f}, true, {1, 0.5f, 1, 0.5f}},
    {"a point on the left edge", {0, 0, 1, 1}, {0, 0.5f, 0, 0.5f}, false, {0, 0, 1, 1}},
    {"a point at the bottom right corner", {0, 0, 1, 1}, {1, 1, 1, 1}, true, {1, 1, 1, 1}},
    {"a point at the top left corner", {0, 0, 1, 1}, {0, 0, 0, 0}, false, {0, 0, 1, 1}},
    // A target of no area: the same rules, seen from the other side.
    {"a point target inside the other", {0.5f, 0.5f, 0.5f, 0.5f}, {0, 0, 1, 1}, true, {0.5f, 0.5f, 0.5f, 0.5f}},
    {"a point target on the other's right edge", {1, 0.5f, 1, 0.5f}, {0, 0, 1, 1}, false, {1, 0.5f, 1, 0.5f}},
};

TEST(RectIntersect, ClipsAndFollowsItsEdgeRules)
{
    for (const RectIntersectCase& c : RECT_INTERSECT_CASES) {
        SCOPED_TRACE(c.name);
        MkRect target = c.target;
        EXPECT_EQ(RectIntersect(target, c.other), c.overlap);
        EXPECT_EQ(target, c.result);
    }
}

struct RectUnionCase {
    const char* name;
    MkRect target, other;
    MkRect result;
};

const RectUnionCase RECT_UNION_CASES[] = {
    {"overlapping: the box round both", {0.2f, 0.3f, 0.4f, 0.5f}, {0.1f, 0.6f, 0.3f, 0.9f}, {0.1f, 0.3f, 0.4f, 0.9f}},
    {"apart: the gap is taken in", {0, 0, 0.1f, 0.1f}, {0.8f, 0.7f, 1, 0.9f}, {0, 0, 1, 0.9f}},
    {"inside: unchanged", {0, 0, 1, 1}, {0.2f, 0.2f, 0.4f, 0.4f}, {0, 0, 1, 1}},
    {"around: the other", {0.2f, 0.2f, 0.4f, 0.4f}, {0, 0, 1, 1}, {0, 0, 1, 1}},
    // All zero is a rectangle at the corner like any other, not "none": it pulls the union to
    // the corner (which is why the pass writes a clip rectangle that is not set yet instead).
    {"the all-zero rectangle is a point at the corner", {0, 0, 0, 0}, {0.5f, 0.5f, 0.75f, 0.75f}, {0, 0, 0.75f, 0.75f}},
};

TEST(RectUnion, GrowsToHoldBoth)
{
    for (const RectUnionCase& c : RECT_UNION_CASES) {
        SCOPED_TRACE(c.name);
        MkRect target = c.target;
        RectUnion(target, c.other);
        EXPECT_EQ(target, c.result);
        MkRect merged = c.target; // the member that does the same
        merged.Merge(c.other);
        EXPECT_EQ(merged, c.result);
    }
}

// --- Points in boxes --------------------------------------------------------------------------------

struct PointInBoxCase {
    const char* name;
    MkBbox box;
    MkVector point;
    bool inside;
};

const MkBbox SOME_BOX(MkVector(-1, 0, 2), MkVector(1, 3, 4));

const PointInBoxCase POINT_IN_BOX_CASES[] = {
    {"inside", SOME_BOX, {0, 1, 3}, true},
    {"on the lower corner: both bounds are inside", SOME_BOX, {-1, 0, 2}, true},
    {"on the upper corner", SOME_BOX, {1, 3, 4}, true},
    {"on an edge: the upper x and y, the lower z", SOME_BOX, {1, 3, 2}, true},
    {"on a face", SOME_BOX, {1, 1, 3}, true},
    {"just past x", SOME_BOX, {1.001f, 1, 3}, false},
    {"just before y", SOME_BOX, {0, -0.001f, 3}, false},
    {"just past z", SOME_BOX, {0, 1, 4.001f}, false},
    {"a box of one point holds it", MkBbox(MkVector(2, 2, 2), MkVector(2, 2, 2)), {2, 2, 2}, true},
    {"and nothing beside it", MkBbox(MkVector(2, 2, 2), MkVector(2, 2, 2)), {2, 2, 2.0001f}, false},
    {"the empty box holds nothing", MkBbox(), {0, 0, 0}, false},
    {"a box flat on y holds its plane", MkBbox(MkVector(-1, 5, -1), MkVector(1, 5, 1)), {0.5f, 5, -0.5f}, true},
    {"a point with a NaN coordinate lies in no box", SOME_BOX, {0, std::nanf(""), 3}, false},
};

TEST(PointInBox, BothBoundsIncluded)
{
    for (const PointInBoxCase& c : POINT_IN_BOX_CASES) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PointInBox(c.box, c.point), c.inside);
        EXPECT_EQ(c.box.VectorIn(c.point), c.inside) << "the member answers the same";
    }
}

// --- Where a box lies with respect to a plane --------------------------------------------------------

struct BoxSideCase {
    const char* name;
    MkPlane plane;
    MkBbox box;
    float side;
};

const MkPlane X_IS_1(MkVector(1, 0, 0), -1); // positive side toward +x

const BoxSideCase BOX_SIDE_CASES[] = {
    {"wholly on the positive side: its nearest corner's distance", X_IS_1,
     MkBbox(MkVector(3, -1, -1), MkVector(5, 1, 1)), 2},
    {"wholly on the negative side: its nearest corner's distance", X_IS_1,
     MkBbox(MkVector(-4, -1, -1), MkVector(-2, 1, 1)), -3},
    {"across the plane", X_IS_1, MkBbox(MkVector(0, 0, 0), MkVector(2, 1, 1)), 0},
    {"touching it", X_IS_1, MkBbox(MkVector(1, 0, 0), MkVector(2, 1, 1)), 0},
    {"the reversed plane", MkPlane(MkVector(-1, 0, 0), 1), MkBbox(MkVector(3, -1, -1), MkVector(5, 1, 1)), -2},
    // A normal with components of both signs picks each corner's coordinates axis by axis: behind
    // the plane (0.6, -0.8, 0), the corner nearest it is (1, 3, _), at 0.6 - 2.4.
    {"a slanted plane, the box behind it", MkPlane(MkVector(0.6f, -0.8f, 0), 0),
     MkBbox(MkVector(-2, 3, 0), MkVector(1, 4, 1)), 0.6f - 2.4f},
    {"a slanted plane, the box before it", MkPlane(MkVector(0.6f, -0.8f, 0), 0),
     MkBbox(MkVector(2, -4, 0), MkVector(3, -1, 1)), 1.2f + 0.8f},
    {"a box of one point: the point's distance", X_IS_1, MkBbox(MkVector(4, 7, -2), MkVector(4, 7, -2)), 3},
    {"a box of one point on the plane", X_IS_1, MkBbox(MkVector(1, 7, -2), MkVector(1, 7, -2)), 0},
};

TEST(PlaneBoxSide, ABoxLiesOnOneSideOrAcross)
{
    for (const BoxSideCase& c : BOX_SIDE_CASES) {
        SCOPED_TRACE(c.name);
        EXPECT_FLOAT_EQ(PlaneBoxSide(c.plane, c.box), c.side);
        // The same box in a local frame that is turned a quarter round z and halved in size
        // along its own axes, placed so that its world box is the box of the case.
        MkVector half = c.box.GetSize() * 0.5f;
        MkBbox local(MkVector(-half.y * 2, -half.x * 2, -half.z * 2), MkVector(half.y * 2, half.x * 2, half.z * 2));
        MkMatrix world = MatrixFromAxes(MkVector(0, 0.5f, 0), MkVector(-0.5f, 0, 0), MkVector(0, 0, 0.5f),
                                        c.box.GetCenter());
        EXPECT_NEAR(PlaneOrientedBoxSide(c.plane, local, world), c.side, 1e-5f);
    }
}

TEST(PlaneBoxSide, AnEmptyBoxIsNeverBehindAPlane)
{
    const MkPlane planes[] = {X_IS_1, MkPlane(MkVector(-1, 0, 0), 1), MkPlane(MkVector(0.6f, -0.8f, 0), 5),
                              MkPlane(MkVector(-0.48f, 0.6f, -0.64f), -1000)};
    for (const MkPlane& plane : planes) {
        EXPECT_GT(PlaneBoxSide(plane, MkBbox()), 0.0f);
        EXPECT_EQ(PlaneOrientedBoxSide(plane, MkBbox(), MkMatrix::Identity()), 0.0f);
    }
}

TEST(PlaneOrientedBoxSide, ATurnedBoxIsMeasuredAlongItsOwnAxes)
{
    // A box 4 long along its x, turned 45 degrees about z, centred 3 from the plane x = 0: its
    // reach toward the plane is 2 cos 45 + 0.5 sin 45.
    MkMatrix world = MatrixFromAxes(MkVector(0.7071068f, 0.7071068f, 0), MkVector(-0.7071068f, 0.7071068f, 0),
                                    MkVector(0, 0, 1), MkVector(3, 0, 0));
    MkBbox local(MkVector(-2, -0.5f, -0.5f), MkVector(2, 0.5f, 0.5f));
    EXPECT_NEAR(PlaneOrientedBoxSide(MkPlane(MkVector(1, 0, 0), 0), local, world), 3 - 2.5f * 0.7071068f, 1e-5f);
}

// What the box's eight corners, taken to the world, say: the nearest one's distance when all lie
// on one side, else 0.
float CornersSide(const MkPlane& plane, const MkBbox& local, const MkMatrix& world)
{
    float lowest = 0.0f, highest = 0.0f;
    for (int i = 0; i < 8; ++i) {
        MkVector corner;
        Mk3DMultiplyMatrixVector(corner, world, local.GetCorner(i));
        float d = plane.Classify(corner);
        lowest = i == 0 || d < lowest ? d : lowest;
        highest = i == 0 || d > highest ? d : highest;
    }
    return lowest > 0.0f ? lowest : highest < 0.0f ? highest : 0.0f;
}

TEST(PlaneOrientedBoxSide, AgreesWithTheCornersInNestedFrames)
{
    // A child turned and scaled unevenly under a parent that is turned and scaled unevenly too:
    // the child's world frame is sheared, its box a slanted parallelepiped.
    MkMatrix parent, child, world;
    Mk3DMatrixFromEulerAngles(parent, 0.4f, -1.1f, 0.7f);
    parent.SetRow(0, parent.GetRow(0) * 2.0f);
    parent.SetRow(1, parent.GetRow(1) * 0.5f);
    parent.SetRow(3, MkVector(3, -1, 6));
    Mk3DMatrixFromEulerAngles(child, -0.9f, 0.3f, 2.2f);
    child.SetRow(2, child.GetRow(2) * 3.0f);
    child.SetRow(3, MkVector(1, 2, -0.5f));
    Mk3DMultiplyMatrix(world, parent, child); // the child's frame first, then the parent's
    // The same frame flattened along its own y: a box of no thickness.
    MkMatrix flat = world;
    flat.SetRow(1, MkVector());
    const MkBbox local(MkVector(-1, -0.5f, -2), MkVector(0.5f, 1, 1));
    const MkVector normals[] = {{1, 0, 0}, {0, -1, 0}, {0.6f, 0, 0.8f}, {-0.48f, 0.6f, -0.64f}, {0, 0.8f, -0.6f}};
    int before = 0, behind = 0, across = 0;
    const MkMatrix* frames[] = {&world, &flat};
    for (const MkMatrix* frame : frames) {
        MkVector centre;
        Mk3DMultiplyMatrixVector(centre, *frame, local.GetCenter());
        for (const MkVector& normal : normals)
            for (float offset = -12.0f; offset <= 12.0f; offset += 1.5f) {
                // The plane `offset` from the box's centre along its normal, the centre on its
                // positive side for a negative offset.
                MkPlane plane(normal, -DotProduct(normal, centre) - offset);
                float expected = CornersSide(plane, local, *frame);
                SCOPED_TRACE(::testing::Message() << "normal " << normal.x << ", " << normal.y << ", " << normal.z
                                                  << ", offset " << offset << (frame == &flat ? ", flat" : ""));
                EXPECT_NEAR(PlaneOrientedBoxSide(plane, local, *frame), expected, 1e-4f);
                before += expected > 0.0f;
                behind += expected < 0.0f;
                across += expected == 0.0f;
            }
    }
    // The offsets reach past the box on both sides and through it.
    EXPECT_GT(before, 10);
    EXPECT_GT(behind, 10);
    EXPECT_GT(across, 10);
}

TEST(MkFrustum, PointsInsideAndOutside)
{
    MkFrustum frustum(MkVector(0, 0, 0), MkVector(1, 0, 0), MkVector(0, 1, 0), MkVector(0, 0, 1), 1.0f, 100.0f,
                      HALF_PI, 1.0f);
    EXPECT_TRUE(frustum.IsInside(MkVector(0, 0, 10)));
    EXPECT_TRUE(frustum.IsInside(MkVector(9, -9, 10))) << "within the 90 degree field";
    EXPECT_FALSE(frustum.IsInside(MkVector(11, 0, 10)));
    EXPECT_FALSE(frustum.IsInside(MkVector(0, 0, 0.5f))) << "before the near plane";
    EXPECT_FALSE(frustum.IsInside(MkVector(0, 0, -10))) << "behind the eye";
    EXPECT_FALSE(frustum.IsInside(MkVector(0, 0, 101)));
    EXPECT_TRUE(frustum.IsBoxVisible(MkBbox(MkVector(-50, -1, 5), MkVector(-4, 1, 6))));
    EXPECT_FALSE(frustum.IsBoxVisible(MkBbox(MkVector(-1, -1, -6), MkVector(1, 1, -5))));
}

// A view projection with a 90 degree field of view, square aspect, near 1 and far 100,
// looking along +Z from the origin.
MkMatrix SimpleViewProjection()
{
    MkMatrix p;
    float depth = 100.0f / 99.0f;
    p.m[0][0] = 1.0f;
    p.m[1][1] = 1.0f;
    p.m[2][2] = depth;
    p.m[2][3] = 1.0f;
    p.m[3][2] = -depth;
    return p;
}

TEST(MkTransformBox2D, ProjectsTheBoxToScreenExtents)
{
    MkRect extents;
    unsigned int orFlags = 0, andFlags = 0;
    MkBbox box(MkVector(-1, -1, 9), MkVector(1, 1, 11));
    ASSERT_TRUE(MkTransformBox2D(SimpleViewProjection(), box, MkRect(0, 0, 1, 1), extents, orFlags, andFlags));
    EXPECT_EQ(orFlags, 0u);
    // The near face (z = 9) spans x and y in [-1/9, 1/9]; screen y grows downward.
    EXPECT_NEAR(extents.left, 0.5f - 0.5f / 9, 1e-4f);
    EXPECT_NEAR(extents.right, 0.5f + 0.5f / 9, 1e-4f);
    EXPECT_NEAR(extents.top, 0.5f - 0.5f / 9, 1e-4f);
    EXPECT_NEAR(extents.bottom, 0.5f + 0.5f / 9, 1e-4f);
}

TEST(MkTransformBox2D, BoxOutsideOneSideIsNotVisible)
{
    MkRect extents;
    unsigned int orFlags = 0, andFlags = 0;
    MkBbox right(MkVector(20, -1, 9), MkVector(30, 1, 11));
    EXPECT_FALSE(MkTransformBox2D(SimpleViewProjection(), right, MkRect(0, 0, 1, 1), extents, orFlags, andFlags));
    EXPECT_TRUE(andFlags & MKCLIP_RIGHT);
    MkBbox behind(MkVector(-1, -1, -11), MkVector(1, 1, -9));
    EXPECT_FALSE(MkTransformBox2D(SimpleViewProjection(), behind, MkRect(0, 0, 1, 1), extents, orFlags, andFlags));
    // Straddling the eye: visible, and the extents cannot be bounded, so they are the screen.
    MkBbox around(MkVector(-1, -1, -1), MkVector(1, 1, 5));
    EXPECT_TRUE(MkTransformBox2D(SimpleViewProjection(), around, MkRect(0, 0, 1, 1), extents, orFlags, andFlags));
    EXPECT_EQ(extents, MkRect(0, 0, 1, 1));
}

} // namespace
