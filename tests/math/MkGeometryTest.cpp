// Planes, rectangles, boxes, frusta and box projection.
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

TEST(MkFrustum, PointsInsideAndOutside)
{
    MkFrustum frustum(MkVector(0, 0, 0), MkVector(1, 0, 0), MkVector(0, 1, 0), MkVector(0, 0, 1), 1.0f, 100.0f,
                      3.14159265f / 2, 1.0f);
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
