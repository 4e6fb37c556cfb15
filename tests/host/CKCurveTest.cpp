// Curves: the spline through the points, progression spread by world length in any frame, open
// and closed ends, the point list and its invariants, the cache following every change, and
// degenerate curves that must stay finite.
#include "host/CKCurve.h"
#include "host/CKContext.h"
#include "host/CKCurvePoint.h"
#include "tests/support/MathExpect.h"

#include <cmath>
#include <random>
#include <vector>

namespace {

// Gives a test its own context and one empty curve with no parent. At and LocalAt check the return
// code themselves, so a test can use the position they return directly.
class CurveTest : public ::testing::Test
{
  protected:
    // Must stay declared before curve: members are initialised in declaration order, and the
    // curve's initialiser creates it from this context.
    CKContext context;
    CKCurve* curve = context.CreateObjectOfClass<CKCurve>("curve");

    // Points given in the curve's frame.
    CKCurvePoint* AddPoint(const MkVector& local)
    {
        auto* point = context.CreateObjectOfClass<CKCurvePoint>("point");
        // The point is placed relative to the curve before it is added, so the tests rely on
        // AddControlPoint leaving it where it stands when it becomes a child.
        point->SetPosition(local, curve, FALSE);
        EXPECT_EQ(curve->AddControlPoint(point), CK_OK);
        return point;
    }
    void AddPoints(const std::vector<MkVector>& points)
    {
        for (const MkVector& p : points)
            AddPoint(p);
    }
    MkVector At(float progression)
    {
        // Starts far from the tested shapes, so a call that returns CK_OK without writing the
        // position shows up as a wrong place.
        MkVector position(99, 99, 99);
        EXPECT_EQ(curve->GetPositionAt(progression, &position), CK_OK);
        return position;
    }
    MkVector LocalAt(float progression)
    {
        MkVector position(99, 99, 99);
        EXPECT_EQ(curve->GetLocalPositionAt(progression, &position), CK_OK);
        return position;
    }
    // The distance along the curve (summed over short chords) between two progressions.
    float Travelled(float from, float to, int pieces = 32)
    {
        float distance = 0.0f;
        // Multiplying by the float span before dividing by pieces keeps the division in floats. A
        // chord is never longer than its arc, so the sum comes out slightly short on bends and
        // closes in on the arc length as pieces grows.
        for (int i = 0; i < pieces; ++i)
            distance +=
                Magnitude(At(from + (to - from) * (i + 1) / pieces) - At(from + (to - from) * i / pieces));
        return distance;
    }
    // The largest relative difference between the distances covered by `count` equal steps
    // of progression and their mean.
    float SpeedSpread(int count)
    {
        std::vector<float> distances;
        // The cast matters: i / count in integers would be 0 for each i here, and every step would
        // then start at progression 0.
        for (int i = 0; i < count; ++i)
            distances.push_back(Travelled(static_cast<float>(i) / count, (i + 1.0f) / count));
        float mean = 0.0f;
        for (float d : distances)
            mean += d / count;
        float spread = 0.0f;
        // Relative to the mean, so one limit serves curves of different lengths: distances 1 and 3
        // have mean 2 and give a spread of 0.5. The mean is a divisor, so the curve must have some
        // length.
        for (float d : distances)
            spread = std::fmax(spread, std::fabs(d - mean) / mean);
        return spread;
    }
};

// Unevenly spaced points, bunched and far apart, off a straight line.
const std::vector<MkVector> UNEVEN = {{0, 0, 0}, {0.3f, 0, 0.2f}, {0.5f, 1, 0},
                                      {6, 1, 3}, {6.2f, 0, 3},    {12, 2, -4}};

TEST_F(CurveTest, EqualProgressionStepsCoverEqualDistances)
{
    AddPoints(UNEVEN);
    EXPECT_LT(SpeedSpread(50), 0.01f);
    curve->Close();
    EXPECT_LT(SpeedSpread(50), 0.01f) << "closed";
    // On a closed curve progression 1 is back at the first point, so both ends of the range must
    // meet.
    ExpectNear(At(0.0f), At(1.0f), 1e-4f);
}

TEST_F(CurveTest, TheCurvePassesThroughItsPointsAtTheirShareOfTheLength)
{
    AddPoints(UNEVEN);
    for (bool open : {true, false}) {
        SCOPED_TRACE(open ? "open" : "closed");
        open ? curve->Open() : curve->Close();
        float length = curve->GetLength();
        // Below zero so that the first point, at distance 0, passes the strict comparison too.
        // Strict growth also shows that no two of these points share a place along the curve.
        float previous = -1.0f;
        for (int i = 0; i < curve->GetControlPointCount(); ++i) {
            CKCurvePoint* point = curve->GetControlPoint(i);
            float fromStart = point->GetLengthFromStart();
            EXPECT_GT(fromStart, previous) << "point " << i;
            previous = fromStart;
            MkVector expected;
            point->GetPosition(&expected);
            // A point's distance from the start divided by the whole length is its progression. On
            // the closed curve the length includes the way back, so the last point lies before
            // progression 1.
            ExpectNear(At(fromStart / length), expected, 2e-3f);
        }
        EXPECT_EQ(curve->GetControlPoint(0)->GetLengthFromStart(), 0.0f);
    }
    // The length is at least the sum of the straight lines between points.
    curve->Open();
    // The loop leaves the curve closed. It is opened again because these chords leave out the way
    // from the last point to the first. They can be compared with a world length since the curve
    // still has its initial placement.
    float chords = 0.0f;
    for (size_t i = 1; i < UNEVEN.size(); ++i)
        chords += Magnitude(UNEVEN[i] - UNEVEN[i - 1]);
    EXPECT_GT(curve->GetLength(), chords);
}

TEST_F(CurveTest, ProgressionIsHeldOnOpenCurvesAndWrappedOnClosedOnes)
{
    AddPoints({{0, 0, 0}, {4, 0, 0}, {4, 0, 4}});
    ExpectNear(At(-0.5f), MkVector(0, 0, 0));
    ExpectNear(At(2.0f), MkVector(4, 0, 4));
    // NaN fails ordinary range comparisons, so a plain clamp could let it through; the start of
    // the curve is the expected answer.
    ExpectNear(At(NAN), MkVector(0, 0, 0));
    curve->Close();
    ExpectNear(At(1.25f), At(0.25f), 1e-4f);
    // Wrapping has to go downwards: -0.25 becomes 0.75. Dropping the whole part by truncation
    // would leave -0.25 as it is.
    ExpectNear(At(-0.25f), At(0.75f), 1e-4f);
    // Infinity has no fractional part to wrap to, so a closed curve also falls back to its start.
    ExpectNear(At(INFINITY), MkVector(0, 0, 0));
}

TEST_F(CurveTest, StraightPiecesStayOnTheirLines)
{
    struct Case {
        const char* name;
        std::vector<MkVector> points;
        // Makes point 1 linear and limits the check to the segment from point 1 to point 2.
        bool linearMiddle;
        float fitting;
    };
    const Case cases[] = {
        {"two points make a line", {{1, 0, 0}, {5, 2, 0}}, false, 0.0f},
        {"collinear points make a line", {{0, 0, 0}, {1, 1, 1}, {5, 5, 5}}, false, 0.0f},
        {"a linear point makes its segment straight",
         {{0, 0, 0}, {2, 0, 0}, {2, 0, 2}, {5, 3, 2}},
         true,
         0.0f},
        {"fitting 1 makes every segment straight", {{0, 0, 0}, {2, 0, 0}, {2, 0, 2}, {5, 3, 2}}, false, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one curve, so it is emptied first. Taking index 0 until the count is
        // zero avoids stepping an index through a list that shrinks.
        while (curve->GetControlPointCount() > 0)
            curve->RemoveControlPoint(curve->GetControlPoint(0), TRUE);
        AddPoints(c.points);
        // Set for each case, including the zeros, so that no case inherits the coefficient of the
        // one before.
        curve->SetFittingCoef(c.fitting);
        if (c.linearMiddle)
            curve->GetControlPoint(1)->SetLinear(TRUE);
        // Every point of a straight segment is on the line from its start to its end.
        for (int i = 0; i + 1 < curve->GetControlPointCount(); ++i) {
            // A linear point straightens the segment that leaves it; the neighbouring segments may
            // still bend, so they are not checked.
            if (c.linearMiddle && i != 1)
                continue;
            // Distances at two neighbouring points become the progressions that bound their
            // segment.
            float from = curve->GetLengthAtPoint(i) / curve->GetLength();
            float to = curve->GetLengthAtPoint(i + 1) / curve->GetLength();
            MkVector a = c.points[i], b = c.points[i + 1];
            for (float f : {0.25f, 0.5f, 0.75f}) {
                MkVector p = At(from + (to - from) * f);
                // This asks for more than being on the line: a fraction f of the progression must
                // also be a fraction f of the way. From (2,0,0) to (2,0,2), f = 0.25 must give
                // (2,0,0.5).
                ExpectNear(p, a + (b - a) * f, 2e-3f);
            }
        }
    }
    // Without the linear point the same segment bulges.
    curve->SetFittingCoef(0.0f);
    // The curve still holds the last case's points, which were newly made and have no linear one
    // among them. With fitting back at 0, nothing straightens the segment.
    float from = curve->GetLengthAtPoint(1) / curve->GetLength(),
          to = curve->GetLengthAtPoint(2) / curve->GetLength();
    MkVector middle = At((from + to) * 0.5f);
    // (2,0,1) is the midpoint of the straight line between points 1 and 2, so the distance from it
    // measures the bulge.
    EXPECT_GT(Magnitude(middle - MkVector(2, 0, 1)), 0.05f);
}

TEST_F(CurveTest, ContinuityMakesACornerAndTensionFlattensTheTangent)
{
    AddPoints({{0, 0, 0}, {2, 0, 0}, {2, 0, 2}});
    float smooth = curve->GetLength();
    float corner = curve->GetControlPoint(1)->GetLengthFromStart() / curve->GetLength();
    // Captures corner by reference, so a later call uses the value read again after a change. It
    // takes directions just before and after the point; read as a cosine, their product is 1 for
    // no turn and 0 for a right angle. The position is not needed and is passed as null.
    auto directionJump = [&] {
        MkVector before, after;
        curve->GetPositionAt(corner - 0.001f, nullptr, &before);
        curve->GetPositionAt(corner + 0.001f, nullptr, &after);
        return DotProduct(before, after);
    };
    EXPECT_GT(directionJump(), 0.99f) << "the spline is smooth at the point";
    curve->GetControlPoint(1)->SetContinuity(-1.0f);
    // Changing the continuity reshapes the curve, so the point's share of the length is read again
    // before sampling on both sides of it.
    corner = curve->GetControlPoint(1)->GetLengthFromStart() / curve->GetLength();
    EXPECT_LT(directionJump(), 0.8f) << "continuity -1: a corner";
    // Tension 1 stops the curve at the point: two straight sides, 2 long each, where the smooth
    // spline rounds the corner off.
    curve->GetControlPoint(1)->SetContinuity(0.0f);
    // Continuity goes back to 0 first, so the straight sides come from the tension alone. A
    // tension of 1 scales the tangent at the point by 1 - 1 = 0.
    curve->GetControlPoint(1)->SetTension(1.0f);
    EXPECT_NEAR(curve->GetLength(), 4.0f, 1e-4f);
    // Shows that the smooth curve did not already measure 4, which would make the check above
    // prove nothing.
    EXPECT_GT(std::fabs(smooth - 4.0f), 0.01f);
    curve->GetControlPoint(1)->SetTension(NAN);
    EXPECT_EQ(curve->GetControlPoint(1)->GetTension(), 1.0f) << "a value that is not finite is refused";
}

TEST_F(CurveTest, PositionsAndLengthsAreTakenInTheCurvesWorldFrame)
{
    // The curve under a turned parent, itself turned and scaled unevenly.
    auto* parent = context.CreateObjectOfClass<CK3dEntity>("parent");
    parent->SetPosition(MkVector(5, -2, 1));
    parent->Rotate(MkVector(0, 1, 0), 0.7f);
    ASSERT_TRUE(curve->SetParent(parent, FALSE));
    curve->Rotate(MkVector(1, 0, 1), 0.4f);
    curve->SetScale(MkVector(3, 0.5f, 1.5f));
    // Added after the frame is set up: the points are given in the curve's frame, so they take on
    // its turn and uneven scale in the world.
    AddPoints(UNEVEN);
    for (float p : {0.0f, 0.3f, 0.77f, 1.0f}) {
        MkVector local = LocalAt(p), world;
        // The local position carried through the curve's own transform must match the world
        // position, which ties the two query methods together.
        curve->Transform(&world, local);
        ExpectNear(At(p), world, 1e-3f);
    }
    // Lengths are world lengths: speed is even in the world, not in the curve's frame.
    EXPECT_LT(SpeedSpread(40), 0.01f);
    // Many short chords bring the sum close to the true arc, so the reported length can be held to
    // 0.2 percent of it.
    float travelled = Travelled(0.0f, 1.0f, 4000);
    EXPECT_NEAR(curve->GetLength(), travelled, travelled * 2e-3f);
}

TEST_F(CurveTest, EveryChangeReshapesTheCurveAndMovesAloneDoNot)
{
    AddPoints({{0, 0, 0}, {2, 0, 0}, {4, 0, 0}});
    EXPECT_NEAR(curve->GetLength(), 4.0f, 1e-4f);
    // The three points stay on one line, so the expected length is simply the distance from 0 to
    // 6.
    curve->GetControlPoint(2)->SetPosition(MkVector(6, 0, 0), curve);
    EXPECT_NEAR(curve->GetLength(), 6.0f, 1e-4f) << "a point moved";
    // Turning and shifting keep distances, so the length must stay 6 while world positions follow
    // the curve.
    curve->SetPosition(MkVector(1, 2, 3));
    curve->Rotate(MkVector(0, 1, 0), 1.0f);
    EXPECT_NEAR(curve->GetLength(), 6.0f, 1e-4f) << "moved and turned";
    ExpectNear(At(0.0f), MkVector(1, 2, 3));
    // An even scale of 2 doubles the length of 6 to 12.
    curve->SetScale(MkVector(2, 2, 2));
    EXPECT_NEAR(curve->GetLength(), 12.0f, 1e-3f) << "scaled";
    curve->Close();
    EXPECT_GT(curve->GetLength(), 24.0f) << "closed: back to the start";
    // The number of steps is held between 1 and MAX_CURVE_STEPS, so zero is raised and a huge
    // request is cut down.
    curve->SetNumberOfSteps(0);
    EXPECT_EQ(curve->GetNumberOfSteps(), 1);
    curve->SetNumberOfSteps(1 << 30);
    EXPECT_EQ(curve->GetNumberOfSteps(), MAX_CURVE_STEPS);
    curve->SetFittingCoef(INFINITY);
    EXPECT_EQ(curve->GetFittingCoef(), 0.0f);
}

TEST_F(CurveTest, ThePointListKeepsItsOrderAndItsPointsAsChildren)
{
    CKCurvePoint* a = AddPoint(MkVector(0, 0, 0));
    CKCurvePoint* c = AddPoint(MkVector(2, 0, 0));
    auto* b = context.CreateObjectOfClass<CKCurvePoint>("b");
    // The first argument is the point to insert after: b lands at index 1 and c moves up to 2.
    EXPECT_EQ(curve->InsertControlPoint(a, b), CK_OK);
    EXPECT_EQ(curve->GetControlPoint(1), b);
    EXPECT_EQ(curve->GetControlPoint(2), c);
    EXPECT_EQ(curve->GetControlPoint(3), nullptr);
    EXPECT_EQ(curve->GetControlPoint(-1), nullptr);
    EXPECT_EQ(b->GetParent(), curve);
    EXPECT_EQ(b->GetCurve(), curve);

    // Refused: a point twice, a prior of another curve, a null point, the curve's ancestor.
    auto* other = context.CreateObjectOfClass<CKCurve>("other");
    auto* d = context.CreateObjectOfClass<CKCurvePoint>("d");
    // A null prior is accepted as such, as addPoint(nullptr) further down shows; here the refusal
    // comes from b being in the curve already.
    EXPECT_NE(curve->InsertControlPoint(nullptr, b), CK_OK);
    EXPECT_NE(other->InsertControlPoint(a, d), CK_OK);
    EXPECT_NE(curve->InsertControlPoint(nullptr, nullptr), CK_OK);
    // With the curve under d, taking d as a point would make it a child of its own descendant, a
    // cycle in the hierarchy.
    ASSERT_TRUE(curve->SetParent(d, FALSE));
    EXPECT_NE(curve->InsertControlPoint(nullptr, d), CK_OK);
    EXPECT_EQ(curve->GetControlPointCount(), 3);

    // A point stays under its curve while it belongs to it.
    EXPECT_FALSE(b->SetParent(other, TRUE));
    EXPECT_EQ(b->GetParent(), curve);

    // Removed, it stays where it was in the world, as a root; not a point of the curve any more.
    curve->SetPosition(MkVector(10, 0, 0), d);
    MkVector before, after;
    b->GetPosition(&before);
    EXPECT_EQ(curve->RemoveControlPoint(b, FALSE), CK_OK);
    b->GetPosition(&after);
    ExpectNear(after, before);
    EXPECT_EQ(b->GetParent(), nullptr);
    EXPECT_EQ(b->GetCurve(), nullptr);
    EXPECT_EQ(b->GetLengthFromStart(), 0.0f);
    EXPECT_NE(curve->RemoveControlPoint(b, FALSE), CK_OK);
    EXPECT_NE(curve->RemoveControlPoint(nullptr, FALSE), CK_OK);
    // The same call was refused while b belonged to the curve; its success shows that the removal
    // lifted the hold.
    EXPECT_TRUE(b->SetParent(other, TRUE));

    // Destroying a point takes it out of its curve; destroying the curve frees its points.
    context.DestroyObject(c);
    // b was removed earlier, so a is the one left after c is destroyed.
    EXPECT_EQ(curve->GetControlPointCount(), 1);
    context.DestroyObject(curve);
    // The points outlive their curve, so a can still be asked and must not refer to the destroyed
    // one.
    EXPECT_EQ(a->GetCurve(), nullptr);
    EXPECT_TRUE(a->SetParent(other, TRUE));
}

TEST_F(CurveTest, DegenerateCurvesGiveFinitePositions)
{
    MkVector untouched(7, 7, 7);
    // Without points there is no position to give: the call reports an error and leaves the output
    // as it was.
    EXPECT_EQ(curve->GetPositionAt(0.5f, &untouched), CKERR_NOTINITIALIZED);
    ExpectNear(untouched, MkVector(7, 7, 7));
    EXPECT_EQ(curve->GetLength(), 0.0f);

    struct Case {
        const char* name;
        std::vector<MkVector> points;
        bool closed;
        // The position expected at each progression tried, since these curves have no extent.
        MkVector everywhere;
    };
    const Case cases[] = {
        {"one point", {{1, 2, 3}}, false, {1, 2, 3}},
        {"one point, closed", {{1, 2, 3}}, true, {1, 2, 3}},
        {"coincident points", {{1, 2, 3}, {1, 2, 3}, {1, 2, 3}}, false, {1, 2, 3}},
        {"coincident points, closed", {{1, 2, 3}, {1, 2, 3}}, true, {1, 2, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        while (curve->GetControlPointCount() > 0)
            curve->RemoveControlPoint(curve->GetControlPoint(0), TRUE);
        AddPoints(c.points);
        c.closed ? curve->Close() : curve->Open();
        EXPECT_EQ(curve->GetLength(), 0.0f);
        // With a total length of 0, turning a progression into a distance or a share cannot rest
        // on dividing by the length. Out-of-range and NaN values go through the same path.
        for (float p : {0.0f, 0.5f, 1.0f, -3.0f, NAN}) {
            MkVector position, direction;
            ASSERT_EQ(curve->GetPositionAt(p, &position, &direction), CK_OK);
            ExpectNear(position, c.everywhere);
            // A curve without extent has no meaningful direction, so being finite is all that is
            // asked of it.
            EXPECT_TRUE(IsFinite(direction));
        }
    }
    // A repeated point inside a curve neither stalls nor breaks the even spread.
    while (curve->GetControlPointCount() > 0)
        curve->RemoveControlPoint(curve->GetControlPoint(0), TRUE);
    // The two equal points make a segment of zero length in the middle, which progression has to
    // pass over without a jump in speed.
    AddPoints({{0, 0, 0}, {3, 0, 0}, {3, 0, 0}, {3, 0, 3}});
    EXPECT_LT(SpeedSpread(20), 0.02f);
}

// Shapes whose tangents would leave the usable range, or overflow, run straight between their
// points: the curve keeps its points, its length and finite positions.
TEST_F(CurveTest, ExtremeShapesRunStraightBetweenTheirPoints)
{
    AddPoints({{0, 0, 0}, {4, 0, 0}, {4, 0, 4}});
    const struct {
        const char* name;
        float tension, continuity, bias;
    } cases[] = {
        {"huge tension", 1e30f, 0, 0},
        {"huge negative tension", -1e30f, 0, 0},
        {"huge continuity", 0, -1e30f, 0},
        {"huge bias", 0, 0, 1e30f},
        {"all three at the float maximum", 3e38f, 3e38f, -3e38f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The three values are written to all the points in each case, so nothing carries over
        // from the previous one.
        for (int i = 0; i < curve->GetControlPointCount(); ++i) {
            curve->GetControlPoint(i)->SetTension(c.tension);
            curve->GetControlPoint(i)->SetContinuity(c.continuity);
            curve->GetControlPoint(i)->SetBias(c.bias);
        }
        EXPECT_NEAR(curve->GetLength(), 8.0f, 1e-4f);
        // Two straight sides of 4 make 8 in all: progression 0.25 is 2 along the first side, and
        // 0.75 is 6 along, or 2 into the second.
        ExpectNear(At(0.25f), MkVector(2, 0, 0), 1e-4f);
        ExpectNear(At(0.75f), MkVector(4, 0, 2), 1e-4f);
    }
}

// A curve changed point by point re-makes only the segments a change touches: after every kind
// of change, in any order, it measures and places exactly as a curve built afresh from the
// same points does. Both stand in a turned, unevenly scaled frame.
TEST(CurveChanges, MeasureExactlyAsAFreshCurveWould)
{
    CKContext context;
    // A fixed seed repeats the same changes from run to run with the same build. Another standard
    // library may draw other values, since the distributions and the order of evaluating arguments
    // are not fixed by the language.
    std::mt19937 random(2024);
    std::uniform_real_distribution<float> coordinate(-5.0f, 5.0f), shape(-0.8f, 0.8f);
    // Both curves go through the same calls in the same order, which the exact comparisons below
    // depend on.
    auto frame = [](CKCurve* c) {
        c->Rotate(MkVector(1, 2, 0.5f), 0.6f);
        c->SetScale(MkVector(2, 0.5f, 1.3f));
    };
    auto* curve = context.CreateObjectOfClass<CKCurve>("curve");
    frame(curve);
    auto addPoint = [&](CKCurvePoint* prior) {
        auto* point = context.CreateObjectOfClass<CKCurvePoint>("point");
        EXPECT_EQ(curve->InsertControlPoint(prior, point), CK_OK);
        // Placed after insertion, unlike in the fixture, so a new point brings two changes: it
        // joins the list, then moves.
        point->SetPosition(MkVector(coordinate(random), coordinate(random), coordinate(random)), curve, FALSE);
        return point;
    };
    for (int i = 0; i < 12; ++i)
        addPoint(nullptr);

    // The same curve, built from nothing.
    auto compare = [&](const char* change) {
        SCOPED_TRACE(change);
        auto* fresh = context.CreateObjectOfClass<CKCurve>("fresh");
        frame(fresh);
        curve->IsOpen() ? fresh->Open() : fresh->Close();
        fresh->SetNumberOfSteps(curve->GetNumberOfSteps());
        fresh->SetFittingCoef(curve->GetFittingCoef());
        for (int i = 0; i < curve->GetControlPointCount(); ++i) {
            const CKCurvePoint* from = curve->GetControlPoint(i);
            auto* point = context.CreateObjectOfClass<CKCurvePoint>("copy");
            ASSERT_EQ(fresh->AddControlPoint(point), CK_OK);
            // The local matrix is copied as it is, because a trip through world coordinates could
            // round differently and break exact equality. The point must already be a child of the
            // fresh curve for the matrix to mean the same place.
            point->SetLocalMatrix(from->GetLocalMatrix());
            point->SetTension(from->GetTension());
            point->SetContinuity(from->GetContinuity());
            point->SetBias(from->GetBias());
            point->SetLinear(from->IsLinear());
        }
        // Exact equality is intended: a kept segment has to hold the very values that a full
        // computation gives, so a tolerance could hide a stale one.
        ASSERT_EQ(curve->GetLength(), fresh->GetLength());
        for (int i = 0; i < curve->GetControlPointCount(); ++i)
            ASSERT_EQ(curve->GetLengthAtPoint(i), fresh->GetLengthAtPoint(i)) << "point " << i;
        // Takes 65 samples, both ends included; k / 64 is exact in a float.
        for (int k = 0; k <= 64; ++k) {
            MkVector a, b, da, db;
            float p = k / 64.0f;
            ASSERT_EQ(curve->GetPositionAt(p, &a, &da), fresh->GetPositionAt(p, &b, &db));
            ASSERT_EQ(a, b) << "at " << p;
            ASSERT_EQ(da, db) << "at " << p;
        }
        context.DestroyObject(fresh); // its points stay behind as plain entities
    };
    compare("as built");
    // Draws a new point at each call and needs a list that is not empty. The curve starts with 12
    // points and is never brought below 3.
    auto any = [&] {
        return curve->GetControlPoint(std::uniform_int_distribution<int>(0, curve->GetControlPointCount() - 1)(random));
    };
    // A failed ASSERT inside compare returns from the lambda alone, so the loop checks for it and
    // stops at the first mismatch. Because compare queries the curve after a change, the next
    // change meets a filled cache.
    for (int step = 0; step < 300 && !::testing::Test::HasFatalFailure(); ++step) {
        // Ten equally likely draws: moving a point has two of them, and 9 falls to the default.
        switch (std::uniform_int_distribution<int>(0, 9)(random)) {
        case 0:
        case 1:
            any()->SetPosition(MkVector(coordinate(random), coordinate(random), coordinate(random)), curve, FALSE);
            compare("a point moved");
            break;
        case 2:
            any()->SetTension(shape(random));
            any()->SetBias(shape(random));
            compare("points reshaped");
            break;
        case 3:
            any()->SetLinear(!any()->IsLinear());
            compare("a point made linear or not");
            break;
        case 4:
            addPoint(nullptr);
            compare("a point added at the end");
            break;
        case 5:
            addPoint(any());
            compare("a point inserted");
            break;
        case 6:
            // Keeps at least three points, so any() has something to pick and the curve keeps a
            // shape worth comparing.
            if (curve->GetControlPointCount() > 3) {
                curve->RemoveControlPoint(any(), TRUE);
                compare("a point taken out");
            }
            break;
        case 7:
            curve->IsOpen() ? curve->Close() : curve->Open();
            compare("opened or closed");
            break;
        case 8: {
            // Two points moved, then one taken out, before the curve is asked again.
            any()->SetPosition(MkVector(coordinate(random), 0, 1), curve, FALSE);
            // Nothing asks the curve for a result until compare, so the insertion, moves,
            // reshaping and removal all pile up in one update. The added point is the one removed,
            // leaving the count as it was.
            CKCurvePoint* point = addPoint(nullptr);
            any()->SetContinuity(shape(random));
            curve->RemoveControlPoint(point, TRUE);
            compare("several changes at once");
            break;
        }
        default:
            // The step count affects the whole curve, so here a change must reach segments whose
            // points did not move.
            curve->SetNumberOfSteps(std::uniform_int_distribution<int>(1, 40)(random));
            compare("new steps");
        }
    }
}

TEST(CreateObject, OptionsMarkDynamicObjectsAndTheLoadModeTellsWhatWasMade)
{
    CKContext context;
    // Starts at a value that neither check expects, so the call has to write it.
    int loadMode = 99;
    CKObject* point = context.CreateObject(CKCID_CURVEPOINT, "X", CREATION_OPTION_DYNAMIC, &loadMode);
    ASSERT_NE(point, nullptr);
    EXPECT_EQ(point->GetClassID(), CKCID_CURVEPOINT);
    EXPECT_TRUE(point->IsDynamic());
    EXPECT_EQ(loadMode, CKLOAD_OK);
    EXPECT_FALSE(context.CreateObject(CKCID_CURVE, "X")->IsDynamic());
    // An abstract class cannot be created. loadMode still holds CKLOAD_OK from the first call, so
    // the next check shows that failure writes it too.
    EXPECT_EQ(context.CreateObject(CKCID_OBJECT, "abstract", 0, &loadMode), nullptr);
    EXPECT_EQ(loadMode, CKLOAD_INVALID);
}

} // namespace
