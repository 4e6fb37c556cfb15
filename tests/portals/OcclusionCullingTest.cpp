// Occlusion culling on host scenes: what a wall hides and what it does not, hierarchies, the
// occluder's own children, inactive and hidden occluders and objects, occluders in sheared
// frames and far from the origin, and the cases where an occluder bounds no volume. (Where a box
// lies with respect to a plane is tested with the planes, in tests/math.)
#include "host/CK3dObject.h"
#include "portals/DebugLineKinds.h"
#include "tests/support/MathConstants.h"
#include "tests/support/MathExpect.h"
#include "tests/support/OcclusionScene.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

namespace {

// A wall 4 wide and 4 high (the quad scaled by 2), 5 ahead of the eye, facing it: behind it,
// at a depth z, it hides what lies within |x|, |y| < 0.4 z.
class WallTest : public ::testing::Test {
protected:
    OcclusionWorld World;
    CK3dObject* Wall = World.AddOccluder("wall", World.Quad, AlignedMatrix(MkVector(0, 0, 5), MkVector(2, 2, 1)));

    CK3dObject* AddBox(const char* name, const MkVector& position, float half = 0.3f, CK3dEntity* parent = nullptr)
    {
        return World.AddObject(name, World.Box, AlignedMatrix(position, MkVector(half, half, half)), parent);
    }
    std::vector<CKObject*> Occluded() const
    {
        const XObjectPointerArray& list = PortalsManagerProbe(*World.Manager).OccludedObjects();
        return std::vector<CKObject*>(list.begin(), list.end());
    }
};

struct PlacementCase {
    const char* name;
    MkVector position;
    MkVector scale;
    bool hidden;
};

const PlacementCase PLACEMENT_CASES[] = {
    {"a small box behind the wall", {0, 0, 10}, {0.3f, 0.3f, 0.3f}, true},
    {"behind it, off to a side but inside its shadow", {3, -3, 10}, {0.3f, 0.3f, 0.3f}, true},
    {"sticking out of the shadow", {3.8f, 0, 10}, {0.5f, 0.5f, 0.5f}, false},
    {"wholly beside it", {6, 0, 10}, {0.3f, 0.3f, 0.3f}, false},
    {"in front of it", {0, 0, 3}, {0.3f, 0.3f, 0.3f}, false},
    {"through the wall", {0, 0, 5}, {0.3f, 0.3f, 0.3f}, false},
    // Its sphere crosses the side plane; its own box lies inside.
    {"a rod along the view near the edge of the shadow", {3.5f, 0, 13}, {0.05f, 0.05f, 3}, true},
    {"a rod across the edge of the shadow", {4.5f, 0, 13}, {0.05f, 0.05f, 3}, false},
};

TEST_F(WallTest, AnObjectWhollyInTheWallsShadowIsHiddenForOneRender)
{
    for (const PlacementCase& c : PLACEMENT_CASES) {
        SCOPED_TRACE(c.name);
        CK3dObject* box = World.AddObject(c.name, World.Box, AlignedMatrix(c.position, c.scale));
        World.Render();
        EXPECT_EQ(box->IsVisible() == FALSE, c.hidden);
        EXPECT_EQ(box->GetVisibility(), c.hidden ? VISIBILITY_HIDE : VISIBILITY_SHOW);
        EXPECT_EQ(Occluded().size(), c.hidden ? 1u : 0u);
        EXPECT_TRUE(Wall->IsVisible());
        World.Context.DestroyObject(box);
    }
}

TEST_F(WallTest, WhatWasHiddenIsShownAgainAtTheNextRender)
{
    CK3dObject* box = AddBox("box", MkVector(0, 0, 10));
    World.Render();
    ASSERT_FALSE(box->IsVisible());
    box->SetPosition(MkVector(0, 0, 3)); // in front now
    World.Render();
    EXPECT_TRUE(box->IsVisible());
    EXPECT_TRUE(Occluded().empty());
    box->SetPosition(MkVector(0, 0, 10));
    World.Render();
    EXPECT_FALSE(box->IsVisible());
    // Before a save and on reset, nothing stays hidden by occlusion.
    World.Manager->HandleBeforeSave();
    EXPECT_TRUE(box->IsVisible());
}

TEST_F(WallTest, AHierarchyWhollyBehindIsHiddenAsAWholeAndListedOnce)
{
    auto* cart = World.Context.CreateObjectOfClass<CK3dEntity>("cart");
    cart->SetPosition(MkVector(0, 0, 12));
    World.Context.GetCurrentScene()->AddObjectToScene(cart);
    CK3dObject* left = AddBox("left", MkVector(-0.6f, 0, 0), 0.3f, cart);
    CK3dObject* right = AddBox("right", MkVector(0.6f, 0, 0), 0.3f, cart);
    World.Render();
    EXPECT_EQ(cart->GetVisibility(), VISIBILITY_HIDE_HIERARCHY);
    EXPECT_EQ(Occluded(), std::vector<CKObject*>{cart});
    EXPECT_TRUE(left->IsVisible() && right->IsVisible()) << "the children keep their own flags";
    EXPECT_FALSE(left->IsDrawn());

    // One child sticking out: the children are tried one by one, then the parent alone.
    right->SetPosition(MkVector(6, 0, 12));
    World.Render();
    EXPECT_TRUE(cart->IsVisible());
    EXPECT_FALSE(left->IsVisible());
    EXPECT_TRUE(right->IsVisible());
    EXPECT_EQ(Occluded(), std::vector<CKObject*>{left}) << "the cart has no geometry: it is no 3dObject";

    CK3dObject* body = AddBox("body", MkVector(0, 0, 12));
    left->SetParent(body);
    right->SetParent(body);
    World.Render();
    EXPECT_EQ(Occluded(), (std::vector<CKObject*>{left, body})) << "children first, then their parent";
    EXPECT_EQ(body->GetVisibility(), VISIBILITY_HIDE);
}

TEST_F(WallTest, TheOccludersOwnChildrenAreNeverHiddenByIt)
{
    // Behind the wall in the world, hanging below it.
    CK3dObject* lamp = AddBox("lamp", MkVector(0, 0, 5), 0.15f, Wall);
    World.Render();
    MkVector position;
    lamp->GetPosition(&position);
    ASSERT_NEAR(position.z, 10.0f, 1e-4f);
    EXPECT_TRUE(lamp->IsVisible());
    EXPECT_TRUE(Occluded().empty());
}

TEST_F(WallTest, AnInactiveOccluderHidesNothing)
{
    CK3dObject* box = AddBox("box", MkVector(0, 0, 10));
    World.SetOccluderValue(Wall, "0;FALSE");
    World.Render();
    EXPECT_TRUE(box->IsVisible());
    World.SetOccluderValue(Wall, "0;TRUE");
    World.Render();
    EXPECT_FALSE(box->IsVisible());
}

TEST_F(WallTest, AnObjectTheUserHidIsLeftAsItIs)
{
    CK3dObject* box = AddBox("box", MkVector(0, 0, 10));
    box->SetVisibility(VISIBILITY_HIDE);
    World.Render();
    World.Render();
    EXPECT_TRUE(Occluded().empty());
    EXPECT_FALSE(box->IsVisible()) << "not shown again by the next render either";
    // A hidden occluder occludes nothing.
    CK3dObject* other = AddBox("other", MkVector(0, 0, 10));
    Wall->SetVisibility(VISIBILITY_HIDE);
    World.Render();
    EXPECT_TRUE(other->IsVisible());
}

TEST_F(WallTest, AnOccluderHiddenByAnEarlierOneOccludesNothing)
{
    // A smaller wall behind the first, wholly in its shadow, and a box behind both.
    CK3dObject* back = World.AddOccluder("back", World.Quad, AlignedMatrix(MkVector(0, 0, 8), MkVector(1, 1, 1)));
    CK3dObject* box = AddBox("box", MkVector(0, 0, 12));
    World.View->EnableDebugLines(TRUE);
    World.Render();
    EXPECT_FALSE(back->IsVisible());
    EXPECT_FALSE(box->IsVisible());
    EXPECT_EQ(Occluded(), (std::vector<CKObject*>{back, box}));
    int hullLines = 0;
    for (const CKDebugLine& line : World.View->GetDebugLines())
        hullLines += line.Kind == DEBUG_LINE_OCCLUDER_HULL;
    EXPECT_EQ(hullLines, 4) << "only the front wall's outline was worked out";
}

// Objects deleted while hidden leave what occlusion hid at once, and the next render shows
// again only those left (showing a deleted one would touch freed memory, which the sanitized
// build reports); those left keep their order. Ten boxes in a row behind the wall, one of them
// with a child (hidden with it as a whole). Three go, then the wall steps aside for a render:
// the seven left are shown. It comes back, and four of the seven go, the last past half.
TEST_F(WallTest, ObjectsDeletedWhileHiddenLeaveTheHiddenInOrder)
{
    std::vector<CK3dObject*> boxes;
    for (int i = 0; i < 10; ++i)
        boxes.push_back(AddBox(("box" + std::to_string(i)).c_str(), MkVector(-1.8f + 0.4f * i, 0, 10), 0.1f));
    CK3dObject* child = AddBox("child", MkVector(0.2f, 0.3f, 10), 0.05f, boxes[5]);
    World.Render();
    ASSERT_EQ(Occluded(), std::vector<CKObject*>(boxes.begin(), boxes.end()));
    ASSERT_EQ(boxes[5]->GetVisibility(), VISIBILITY_HIDE_HIERARCHY);
    ASSERT_EQ(child->GetVisibility(), VISIBILITY_SHOW);

    std::vector<CKObject*> left(boxes.begin(), boxes.end());
    auto destroy = [&](int i) {
        left.erase(std::find(left.begin(), left.end(), boxes[i]));
        World.Context.DestroyObject(boxes[i]); // with boxes[5], its child
    };
    for (int i : {0, 9, 3})
        destroy(i);
    const MkMatrix wall = Wall->GetWorldMatrix();
    Wall->SetPosition(MkVector(100, 0, 5));
    World.Render();
    EXPECT_TRUE(Occluded().empty());
    for (CKObject* box : left)
        EXPECT_TRUE(static_cast<CK3dObject*>(box)->IsVisible()) << box->GetName();

    Wall->SetWorldMatrix(wall);
    World.Render();
    ASSERT_EQ(Occluded(), left);
    for (int i : {5, 6, 1, 2})
        destroy(i);
    EXPECT_EQ(Occluded(), left);
    World.Context.DestroyObject(Wall);
    World.Render();
    EXPECT_TRUE(Occluded().empty());
    for (CKObject* box : left)
        EXPECT_TRUE(static_cast<CK3dObject*>(box)->IsVisible()) << box->GetName();
}

TEST_F(WallTest, WithoutACameraOrWithTheEyeInsideAnOccluderNothingIsHidden)
{
    CK3dObject* box = AddBox("box", MkVector(0, 0, 10));
    World.View->AttachViewCamera(nullptr);
    World.Render();
    EXPECT_TRUE(box->IsVisible());

    World.View->AttachViewCamera(World.Eye);
    World.Context.DestroyObject(Wall);
    World.AddOccluder("room", World.Box, AlignedMatrix(MkVector(0, 0, 0), MkVector(3, 3, 3)));
    World.Render();
    EXPECT_TRUE(box->IsVisible()) << "no face of the box around the eye looks at it";
}

TEST_F(WallTest, DegenerateOccludersHideNothing)
{
    CK3dObject* box = AddBox("box", MkVector(0, 0, 10));
    const std::vector<std::string>& console = World.Context.GetConsoleLines();
    // Seen edge on: the eye in the wall's plane.
    Wall->SetWorldMatrix(AlignedMatrix(MkVector(0, 0, 5), MkVector(2, 2, 1)));
    Wall->Rotate(MkVector(0, 1, 0), HALF_PI);
    Wall->SetPosition(MkVector(0, 0, 5));
    World.Render();
    EXPECT_TRUE(box->IsVisible());
    EXPECT_TRUE(console.empty()) << "a frame that can be inverted is nothing to report";
    // Flattened to a line by its scale, or standing for points on a line.
    Wall->SetWorldMatrix(AlignedMatrix(MkVector(0, 0, 5), MkVector(2, 0, 1)));
    World.Render();
    EXPECT_TRUE(box->IsVisible());
    Wall->SetWorldMatrix(AlignedMatrix(MkVector(0, 0, 5), MkVector(2, 2, 1)));
    World.Render();
    ASSERT_FALSE(box->IsVisible()) << "the wall as it was hides the box";
    CKMesh* line = MakeMesh(World.Context, "line", {{-1, 0, 0}, {0, 0, 0}, {1, 0, 0}, {2, 0, 0}}, {0, 1, 2, 1, 2, 3});
    Wall->SetMesh(line);
    World.Render();
    EXPECT_TRUE(box->IsVisible());
    const std::vector<std::string> FLATTENED = {
        "The occluder \"wall\" hides nothing: its world matrix cannot be inverted (is it scaled to zero "
        "on an axis?)"};
    EXPECT_EQ(console, FLATTENED) << "said once, for the flattened frame alone";
}

TEST_F(WallTest, AnOccluderWhoseFrameCannotBeInvertedIsReportedOncePerFlattening)
{
    // The wall hung, where it stands, below a frame turned a quarter about y whose own x axis
    // is scaled to nothing: the wall's depth, world x, goes to nothing. A second occluder, a
    // pillar in front of the wall, is flat by its own scale from the start and stays so.
    CK3dEntity* frame = World.Context.CreateObjectOfClass<CK3dEntity>("frame");
    MkMatrix flattening;
    Mk3DMatrixFromEulerAngles(flattening, 0.0f, HALF_PI, 0.0f);
    flattening.SetRow(0, MkVector());
    flattening.SetRow(3, MkVector(0, 0, 5));
    frame->SetWorldMatrix(flattening);
    const MkMatrix start = Wall->GetWorldMatrix();
    CK3dObject* pillar =
        World.AddOccluder("pillar", World.Box, AlignedMatrix(MkVector(1.5f, 0, 3), MkVector(0.2f, 0, 0.2f)));
    ASSERT_FALSE(pillar->IsOutOfView());
    const std::vector<std::string>& console = World.Context.GetConsoleLines();
    auto reports = [&](const char* name) {
        std::string said = std::string("The occluder \"") + name + "\" hides nothing";
        return std::count_if(console.begin(), console.end(),
                             [&](const std::string& line) { return line.rfind(said, 0) == 0; });
    };
    struct Step {
        const char* name;
        bool flattened;   // the wall hangs below the flattening frame
        long wallReports; // lines naming the wall so far
    } steps[] = {
        {"flattened: said", true, 1},
        {"still flattened in the next render: not said again", true, 1},
        {"sound again: nothing to say", false, 1},
        {"flattened once more: said again", true, 2},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        if (step.flattened) {
            Wall->SetParent(frame, FALSE);
            Wall->SetLocalMatrix(AlignedMatrix(MkVector(), MkVector(2, 2, 1)));
        } else {
            Wall->SetParent(nullptr, FALSE);
            Wall->SetWorldMatrix(start);
        }
        World.Render();
        EXPECT_EQ(reports("wall"), step.wallReports);
        EXPECT_EQ(reports("pillar"), 1) << "once, and never again while it stays flat";
    }
    EXPECT_EQ(console.size(), 3u);
}

TEST(Occlusion, AWallInASkewedFrameHidesWhatIsBehindItAndNotWhatIsInFront)
{
    // The wall turned within a parent that is turned and scaled 3 : 1 : 0.5: sheared in the
    // world, its normal is not the image of its local normal. Taking it so would tilt the back
    // plane across the space in front of the wall and hide the box there.
    OcclusionWorld world;
    auto* frame = world.Context.CreateObjectOfClass<CK3dEntity>("frame");
    MkMatrix parent = MkMatrix::Identity();
    const float c = std::cos(0.3f), s = std::sin(0.3f);
    parent.SetRow(0, MkVector(c, 0, -s) * 3.0f);
    parent.SetRow(2, MkVector(s, 0, c) * 0.5f);
    parent.SetRow(3, MkVector(0, 0, 6));
    frame->SetWorldMatrix(parent);
    world.Context.GetCurrentScene()->AddObjectToScene(frame);
    MkMatrix local = MkMatrix::Identity();
    local.SetRow(0, MkVector(c, 0, -s));
    local.SetRow(2, MkVector(s, 0, c));
    world.AddOccluder("wall", world.Quad, local, frame);
    const MkVector small(0.2f, 0.2f, 0.2f);
    CK3dObject* front = world.AddObject("front", world.Box, AlignedMatrix(MkVector(0, 0, 4.8f), small));
    CK3dObject* behind = world.AddObject("behind", world.Box, AlignedMatrix(MkVector(0, 0, 9), small));
    world.Render();
    EXPECT_TRUE(front->IsVisible());
    EXPECT_FALSE(behind->IsVisible());
}

TEST(Occlusion, ASceneFarFromTheOriginIsCulledLikeOneNearIt)
{
    OcclusionWorld world;
    const MkVector far(0, 0, -300000);
    world.Eye->SetPosition(far);
    world.AddOccluder("wall", world.Quad, AlignedMatrix(far + MkVector(0, 0, 5), MkVector(2, 2, 1)));
    const MkVector small(0.3f, 0.3f, 0.3f);
    CK3dObject* box = world.AddObject("box", world.Box, AlignedMatrix(far + MkVector(0, 0, 10), small));
    world.Render();
    EXPECT_FALSE(box->IsVisible());
}

TEST(Occlusion, AConvexOccluderHidesWhatIsBehindItsOutline)
{
    // A pillar (the cube scaled 1 x 3 x 1), turned 30 degrees about y, 6 ahead.
    OcclusionWorld world;
    CK3dObject* pillar = world.AddOccluder("pillar", world.Box, AlignedMatrix(MkVector(0, 0, 6), MkVector(1, 3, 1)));
    pillar->Rotate(MkVector(0, 1, 0), 0.5235988f);
    const MkVector small(0.3f, 0.3f, 0.3f);
    CK3dObject* hidden = world.AddObject("hidden", world.Box, AlignedMatrix(MkVector(0, 0, 12), small));
    CK3dObject* beside = world.AddObject("beside", world.Box, AlignedMatrix(MkVector(3, 0, 12), small));
    CK3dObject* above = world.AddObject("above", world.Box, AlignedMatrix(MkVector(0, 7, 12), small));
    world.Render();
    EXPECT_FALSE(hidden->IsVisible());
    EXPECT_TRUE(beside->IsVisible());
    EXPECT_TRUE(above->IsVisible());
    EXPECT_TRUE(pillar->IsVisible());
    // Every edge of the hull is clean after the computation.
    PortalsManagerProbe probe(*world.Manager);
    for (const HullEdge& e : probe.Hull(pillar)->Edges)
        EXPECT_EQ(e.FrontCount, 0);
    // The volume: a side plane per outline edge and the back plane, each through the eye or the
    // outline, and the box behind inside every one.
    const std::vector<MkPlane>& planes = probe.OccluderPlanes();
    ASSERT_GE(planes.size(), 5u);
    EXPECT_EQ(probe.SilhouettePoints().size(), 2 * (planes.size() - 1));
    for (size_t i = 0; i + 1 < planes.size(); ++i)
        EXPECT_NEAR(planes[i].Classify(MkVector(0, 0, 0)), 0.0f, 1e-4f);
    EXPECT_TRUE(probe.IsObjectOccluded(hidden));
    EXPECT_FALSE(probe.IsObjectOccluded(beside));
}

// A ball of 30,000 points on a sphere (radius 5, 20 ahead), finely divided: the faces along its
// outline are seen almost edge on, which once turned some side planes inside out, so that the
// volume held nothing and a box straight behind stayed shown.
TEST(Occlusion, AFinelyDividedBallHidesWhatIsStraightBehindIt)
{
    OcclusionWorld world;
    std::mt19937 random(12345);
    std::uniform_real_distribution<float> coordinate(-1.0f, 1.0f);
    std::vector<MkVector> points;
    while (points.size() < 30000) {
        MkVector p{coordinate(random), coordinate(random), coordinate(random)};
        float length = p.Magnitude();
        if (length <= 1.0f && length >= 0.1f)
            points.push_back(p * (1.0f / length));
    }
    CKMesh* sphere = MakeMesh(world.Context, "sphere", points, {});
    CK3dObject* ball = world.AddOccluder("ball", sphere, AlignedMatrix(MkVector(0, 0, 20), MkVector(5, 5, 5)));
    const MkVector small(0.3f, 0.3f, 0.3f);
    CK3dObject* behind = world.AddObject("behind", world.Box, AlignedMatrix(MkVector(0, 0, 40), small));
    CK3dObject* beside = world.AddObject("beside", world.Box, AlignedMatrix(MkVector(12, 0, 40), small));
    world.Manager->HandleLoadDone();
    world.Render();
    EXPECT_FALSE(behind->IsVisible());
    EXPECT_TRUE(beside->IsVisible());
    // Every side plane has the ball's centre on its inner side.
    PortalsManagerProbe probe(*world.Manager);
    const std::vector<MkPlane>& planes = probe.OccluderPlanes();
    ASSERT_FALSE(planes.empty());
    for (size_t i = 0; i + 1 < planes.size(); ++i)
        EXPECT_LT(planes[i].Classify(ball->GetWorldMatrix().GetRow(3)), -4.0f) << "side plane " << i;
}

} // namespace
