// CKCurve: Kochanek-Bartels segments through the control points, measured by world length.
#include "host/CKCurve.h"

#include "host/CKContext.h"
#include "host/CKCurvePoint.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

namespace {

// Entries of a segment's table of curve parameters by length, per measured piece.
constexpr int TABLE_PER_PIECE = 4;

// Lengths are compared through these dot products of the world axes: two frames whose axes
// have the same lengths and angles measure every vector alike.
void MetricOf(const MkMatrix& world, float metric[6])
{
    MkVector x = world.GetRow(0), y = world.GetRow(1), z = world.GetRow(2);
    metric[0] = DotProduct(x, x);
    metric[1] = DotProduct(y, y);
    metric[2] = DotProduct(z, z);
    metric[3] = DotProduct(x, y);
    metric[4] = DotProduct(y, z);
    metric[5] = DotProduct(z, x);
}


} // namespace

// --- Control points ------------------------------------------------------------------------------

CKCurvePoint* CKCurve::GetControlPoint(int index) const
{
    if (index < 0 || index >= GetControlPointCount())
        return nullptr;
    return static_cast<CKCurvePoint*>(GetCKContext()->GetObject(Points[index]));
}

int CKCurve::GetControlPointIndex(const CKCurvePoint* point) const
{
    return point && point->Curve == GetID() ? IndexOf(point) : -1;
}

// Each point keeps a hint of its index, kept right when points come and go, so that a point
// that moves finds its place at once.
int CKCurve::IndexOf(const CKCurvePoint* point) const
{
    int hint = point->IndexHint;
    if (hint >= 0 && hint < GetControlPointCount() && Points[hint] == point->GetID())
        return hint;
    auto it = std::find(Points.begin(), Points.end(), point->GetID());
    return it == Points.end() ? -1 : static_cast<int>(it - Points.begin());
}

CKERROR CKCurve::InsertControlPoint(CKCurvePoint* prior, CKCurvePoint* point)
{
    if (!point || point->Curve != 0)
        return CKERR_INVALIDPARAMETER;
    int at = GetControlPointCount();
    if (prior) {
        int priorIndex = GetControlPointIndex(prior);
        if (priorIndex < 0)
            return CKERR_INVALIDPARAMETER;
        at = priorIndex + 1;
    }
    if (!point->SetParent(this, TRUE))
        return CKERR_INVALIDPARAMETER;
    Points.insert(Points.begin() + at, point->GetID());
    for (int i = at; i < GetControlPointCount(); ++i)
        static_cast<CKCurvePoint*>(GetCKContext()->GetObject(Points[i]))->IndexHint = i;
    point->Curve = GetID();
    point->SetNotifiesPlacement(true);
    InsertSlots(at);
    return CK_OK;
}

CKERROR CKCurve::RemoveControlPoint(CKCurvePoint* point, CKBOOL destroy)
{
    if (!point || point->Curve != GetID())
        return CKERR_INVALIDPARAMETER;
    ForgetPoint(point);
    point->SetParent(nullptr, TRUE);
    if (destroy)
        GetCKContext()->DestroyObject(point);
    return CK_OK;
}

void CKCurve::ForgetPoint(const CKCurvePoint* point)
{
    int at = IndexOf(point);
    if (at >= 0) {
        Points.erase(Points.begin() + at);
        for (int i = at; i < GetControlPointCount(); ++i)
            if (auto* later = static_cast<CKCurvePoint*>(GetCKContext()->GetObject(Points[i])))
                later->IndexHint = i;
        EraseSlots(at);
    }
    auto* free = const_cast<CKCurvePoint*>(point);
    free->Curve = 0;
    free->IndexHint = -1;
    free->SetNotifiesPlacement(false);
}

void CKCurve::PointChanged(const CKCurvePoint* point)
{
    if (!ShapeValid)
        return; // everything is measured again anyway
    int at = IndexOf(point);
    if (at >= 0)
        MarkPoint(at);
}

void CKCurve::MarkPoint(int i) const
{
    Measured = false;
    if (i < 0 || i >= static_cast<int>(PointMarked.size()) || PointMarked[i])
        return;
    PointMarked[i] = 1;
    MarkedPoints.push_back(i);
}

void CKCurve::PreDelete()
{
    // The points outlive their curve as plain entities, where they stand. All are let go at
    // once: one at a time from the front would move the rest each time.
    for (CK_ID id : Points)
        if (auto* point = static_cast<CKCurvePoint*>(GetCKContext()->GetObject(id))) {
            point->Curve = 0;
            point->IndexHint = -1;
            point->SetNotifiesPlacement(false);
        }
    Points.clear();
    ShapeChanged();
    CK3dEntity::PreDelete();
}

// --- Properties ------------------------------------------------------------------------------------

void CKCurve::Open()
{
    if (!OpenCurve)
        ShapeChanged();
    OpenCurve = true;
}

void CKCurve::Close()
{
    if (OpenCurve)
        ShapeChanged();
    OpenCurve = false;
}

void CKCurve::SetNumberOfSteps(int steps)
{
    steps = std::clamp(steps, 1, MAX_CURVE_STEPS);
    if (steps != Steps)
        ShapeChanged();
    Steps = steps;
}

void CKCurve::SetFittingCoef(float fitting)
{
    if (!std::isfinite(fitting))
        return;
    if (fitting != Fitting)
        ShapeChanged();
    Fitting = fitting;
}

// --- Building ----------------------------------------------------------------------------------------

bool CKCurve::SameMetric(const MkMatrix& world) const
{
    float metric[6];
    MetricOf(world, metric);
    // A turned frame gives the same products up to rounding.
    for (int i = 0; i < 6; ++i)
        if (std::fabs(metric[i] - Metric[i]) > 1e-6f * (std::fabs(metric[i]) + std::fabs(Metric[i])) + 1e-30f)
            return false;
    return true;
}

int CKCurve::PiecesFor(int segmentCount) const
{
    if (segmentCount <= 0)
        return 1;
    int budget = MAX_CURVE_SAMPLES / segmentCount;
    if (Steps <= budget)
        return Steps;
    // Past the budget, a power of two: a curve that grows a point at a time changes its pieces
    // per segment, and is measured again whole, a few times rather than at nearly every point.
    return std::max(1, static_cast<int>(std::bit_floor(static_cast<unsigned>(budget))));
}

void CKCurve::Prepare() const
{
    uint64_t stamp = GetWorldStamp(); // the curve's frame may have changed its lengths
    if (stamp != MeasuredStamp) {
        MeasuredStamp = stamp;
        if (ShapeValid && !SameMetric(GetWorldMatrix()))
            ShapeValid = false;
    }
    if (!ShapeValid)
        Rebuild();
    else if (!Measured)
        Update();
}

MkVector CKCurve::PointPosition(int i) const
{
    const CKCurvePoint* point = GetControlPoint(i);
    if (point->GetParent() == this)
        return point->GetLocalMatrix().GetRow(3);
    MkVector position;
    point->GetPosition(&position, const_cast<CKCurve*>(this));
    return position;
}

void CKCurve::Rebuild() const
{
    ShapeValid = true;
    Measured = true;
    const MkMatrix& world = GetWorldMatrix();
    MetricOf(world, Metric);
    int n = GetControlPointCount();
    PointPositions.resize(n);
    for (int i = 0; i < n; ++i)
        PointPositions[i] = PointPosition(i);
    PointMarked.assign(n, 0);
    MarkedPoints.clear();
    SegmentCount = n < 2 ? 0 : OpenCurve ? n - 1 : n;
    Pieces = PiecesFor(SegmentCount);
    TableEntries = Pieces * TABLE_PER_PIECE;
    Segments.resize(SegmentCount);
    SegmentLengths.assign(SegmentCount, 0.0f);
    TableScales.assign(SegmentCount, 0.0f);
    ParameterTables.resize(static_cast<size_t>(SegmentCount) * (TableEntries + 1));
    if (n == 1)
        SinglePoint = PointPositions[0];
    for (int i = 0; i < SegmentCount; ++i) {
        MakeSegment(i);
        MeasureSegment(i, world);
    }
    SumStarts(0);
}

// Re-makes the segments that the marked points shape (a point shapes the segment before the
// one it starts, the one it starts and the one it ends, through its neighbours' tangents, and
// the one after that through their lengths), then sums the starts from the first of them.
void CKCurve::Update() const
{
    Measured = true;
    int n = GetControlPointCount();
    if (SegmentCount != (n < 2 ? 0 : OpenCurve ? n - 1 : n) || PiecesFor(SegmentCount) != Pieces ||
        static_cast<int>(MarkedPoints.size()) * 4 > n) {
        Rebuild();
        return;
    }
    const MkMatrix& world = GetWorldMatrix();
    std::vector<int>& remake = SegmentScratch;
    remake.clear();
    for (int i : MarkedPoints) {
        PointMarked[i] = 0;
        PointPositions[i] = PointPosition(i);
        for (int k = i - 2; k <= i + 1; ++k) {
            int segment = OpenCurve ? k : (k % n + n) % n;
            if (segment >= 0 && segment < SegmentCount)
                remake.push_back(segment);
        }
    }
    MarkedPoints.clear();
    if (n == 1)
        SinglePoint = PointPositions[0];
    // Neighbouring marks share segments: each is re-made once.
    std::sort(remake.begin(), remake.end());
    remake.erase(std::unique(remake.begin(), remake.end()), remake.end());
    for (int segment : remake) {
        MakeSegment(segment);
        MeasureSegment(segment, world);
    }
    if (!remake.empty())
        SumStarts(remake.front());
}

void CKCurve::InsertSlots(int at) const
{
    if (!ShapeValid)
        return;
    int n = GetControlPointCount(); // with the new point
    int before = n - 1 < 2 ? 0 : OpenCurve ? n - 2 : n - 1;
    int after = n < 2 ? 0 : OpenCurve ? n - 1 : n;
    if (before == 0 || PiecesFor(after) != Pieces) {
        ShapeChanged();
        return;
    }
    // A segment slot where the new point starts one (at the end of an open curve: where it
    // ends one); its neighbours are re-made by the marks.
    int slot = std::min(at, before);
    for (int& marked : MarkedPoints)
        marked += marked >= at ? 1 : 0;
    PointPositions.insert(PointPositions.begin() + at, MkVector());
    PointMarked.insert(PointMarked.begin() + at, 0);
    Segments.insert(Segments.begin() + slot, Segment());
    SegmentLengths.insert(SegmentLengths.begin() + slot, 0.0f);
    TableScales.insert(TableScales.begin() + slot, 0.0f);
    ParameterTables.insert(ParameterTables.begin() + static_cast<size_t>(slot) * (TableEntries + 1),
                           static_cast<size_t>(TableEntries + 1), 0.0f);
    SegmentCount = after;
    MarkPoint(at); // the segments it shapes are those its neighbours' changes shape

}

void CKCurve::EraseSlots(int at) const
{
    if (!ShapeValid)
        return;
    int n = GetControlPointCount(); // without the point
    int before = n + 1 < 2 ? 0 : OpenCurve ? n : n + 1;
    int after = n < 2 ? 0 : OpenCurve ? n - 1 : n;
    if (after == 0 || PiecesFor(after) != Pieces) {
        ShapeChanged();
        return;
    }
    int slot = std::min(at, before - 1);
    MarkedPoints.erase(std::remove(MarkedPoints.begin(), MarkedPoints.end(), at), MarkedPoints.end());
    for (int& marked : MarkedPoints)
        marked -= marked > at ? 1 : 0;
    PointPositions.erase(PointPositions.begin() + at);
    PointMarked.erase(PointMarked.begin() + at);
    Segments.erase(Segments.begin() + slot);
    SegmentLengths.erase(SegmentLengths.begin() + slot);
    TableScales.erase(TableScales.begin() + slot);
    auto table = ParameterTables.begin() + static_cast<std::ptrdiff_t>(slot) * (TableEntries + 1);
    ParameterTables.erase(table, table + (TableEntries + 1));
    SegmentCount = after;
    for (int i : {at - 1, at}) // the two points that are now neighbours
        MarkPoint(OpenCurve ? i : (i % n + n) % n);
}

// Kochanek-Bartels tangents. Segment i runs from point i to point j; the tangent leaving i uses
// i's shape, the one arriving at j uses j's shape.
void CKCurve::MakeSegment(int i) const
{
    const std::vector<MkVector>& p = PointPositions;
    int n = static_cast<int>(p.size());
    int j = (i + 1) % n;
    const MkVector& p0 = p[i];
    const MkVector& p1 = p[j];
    Segment& s = Segments[i];
    const CKCurvePoint* from = GetControlPoint(i);
    const CKCurvePoint* to = GetControlPoint(j);
    if (from->IsLinear()) {
        s = {MkVector(), MkVector(), p1 - p0, p0};
        return;
    }
    float tightness = 1.0f - std::clamp(Fitting, 0.0f, 1.0f);
    MkVector before = (i > 0 || !OpenCurve) ? p[(i + n - 1) % n] : p0 * 2.0f - p1;
    MkVector after = (j + 1 < n || !OpenCurve) ? p[(j + 1) % n] : p1 * 2.0f - p0;
    float t0 = from->GetTension(), c0 = from->GetContinuity(), b0 = from->GetBias();
    float t1 = to->GetTension(), c1 = to->GetContinuity(), b1 = to->GetBias();
    // A tangent spans two segments; one that is much longer than this one would make the curve
    // overshoot and loop where points bunch up. Each tangent is therefore scaled by this
    // segment's share of the two (1 with even spacing).
    float here = Magnitude(p1 - p0), previous = Magnitude(p0 - before), next = Magnitude(after - p1);
    float leavingShare = previous + here > 0.0f ? 2.0f * here / (previous + here) : 1.0f;
    float arrivingShare = here + next > 0.0f ? 2.0f * here / (here + next) : 1.0f;
    MkVector leaving = ((p0 - before) * ((1 - t0) * (1 + b0) * (1 + c0) * 0.5f) +
                        (p1 - p0) * ((1 - t0) * (1 - b0) * (1 - c0) * 0.5f)) *
                       (tightness * leavingShare);
    MkVector arriving = ((p1 - p0) * ((1 - t1) * (1 + b1) * (1 - c1) * 0.5f) +
                         (after - p1) * ((1 - t1) * (1 - b1) * (1 + c1) * 0.5f)) *
                        (tightness * arrivingShare);
    s.A = p0 * 2.0f - p1 * 2.0f + leaving + arriving;
    s.B = p1 * 3.0f - p0 * 3.0f - leaving * 2.0f - arriving;
    s.C = leaving;
    s.D = p0;
    // Extreme tension, continuity or bias can throw the tangents past the usable range or
    // overflow them: such a segment runs straight from point to point instead, so that the
    // curve keeps its points, its length and finite positions.
    if (!IsUsableSegment(s))
        s = {MkVector(), MkVector(), p1 - p0, p0};
}

// The segment's world length along its straight pieces, then its table: the parameter at
// evenly spread lengths, TABLE_PER_PIECE times as many as there are pieces, so that the
// interpolation between two entries stays close to the measure where the segment's speed
// varies. Pieces of no length are stepped over.
void CKCurve::MeasureSegment(int i, const MkMatrix& world) const
{
    const Segment& s = Segments[i];
    std::vector<float>& lengthAt = PieceScratch;
    lengthAt.assign(Pieces + 1, 0.0f);
    MkVector previous = s.D;
    for (int k = 1; k <= Pieces; ++k) {
        MkVector at = s.At(static_cast<float>(k) / static_cast<float>(Pieces));
        MkVector step;
        Mk3DRotateVector(step, world, at - previous);
        float piece = step.Magnitude();
        lengthAt[k] = lengthAt[k - 1] + (std::isfinite(piece) ? piece : 0.0f);
        previous = at;
    }
    float length = lengthAt[Pieces];
    SegmentLengths[i] = length;
    float scale = static_cast<float>(TableEntries) / length; // a denormal length gives no scale
    TableScales[i] = length > 0.0f && std::isfinite(scale) ? scale : 0.0f;
    float* table = &ParameterTables[static_cast<size_t>(i) * (TableEntries + 1)];
    int k = 0;
    for (int m = 0; m <= TableEntries; ++m) {
        float target = length * static_cast<float>(m) / static_cast<float>(TableEntries);
        while (k < Pieces - 1 && lengthAt[k + 1] < target)
            ++k;
        float piece = lengthAt[k + 1] - lengthAt[k];
        float within = piece > 0.0f ? std::clamp((target - lengthAt[k]) / piece, 0.0f, 1.0f) : 0.0f;
        table[m] = (static_cast<float>(k) + within) / static_cast<float>(Pieces);
    }
    if (length > 0.0f)
        table[TableEntries] = 1.0f; // exactly the end
}

void CKCurve::SumStarts(int from) const
{
    SegmentStarts.resize(SegmentCount + 1);
    SegmentStarts[0] = 0.0;
    for (int i = from; i < SegmentCount; ++i)
        SegmentStarts[i + 1] = SegmentStarts[i] + SegmentLengths[i];
    TotalLength = SegmentStarts[SegmentCount];
    Length = static_cast<float>(TotalLength);
    BucketLast = -1;
    QueriesBeforeBuckets = SegmentCount;
}

int CKCurve::SearchStarts(double target) const
{
    const double* starts = SegmentStarts.data();
    int segment = static_cast<int>(std::upper_bound(starts + 1, starts + SegmentCount, target) - (starts + 1));
    if (--QueriesBeforeBuckets <= 0 && TotalLength > 0.0) {
        // As many buckets as segments, each 1 / InverseBucketWidth long.
        double width = TotalLength / static_cast<double>(SegmentCount);
        InverseBucketWidth = 1.0 / width;
        SegmentByBucket.resize(static_cast<size_t>(SegmentCount) + 1);
        int at = 0;
        for (size_t b = 0; b < SegmentByBucket.size(); ++b) {
            double length = static_cast<double>(b) * width;
            while (at + 1 < SegmentCount && starts[at + 1] <= length)
                ++at;
            SegmentByBucket[b] = at;
        }
        SegmentBounds.assign(starts, starts + SegmentCount + 1);
        SegmentBounds.front() = -std::numeric_limits<double>::infinity();
        SegmentBounds.back() = std::numeric_limits<double>::infinity();
        BucketLast = SegmentCount;
    }
    return segment;
}

bool CKCurve::IsUsableSegment(const Segment& s)
{
    // Every position on the segment is within the sum of the coefficients' sizes.
    float size = 0.0f;
    for (const MkVector* v : {&s.A, &s.B, &s.C, &s.D})
        size += std::fabs(v->x) + std::fabs(v->y) + std::fabs(v->z);
    return size < USABLE_LIMIT; // NaN fails
}

// --- Measures and positions -------------------------------------------------------------------------

float CKCurve::GetLength() const
{
    Prepare();
    return SegmentCount > 0 ? Length : 0.0f;
}

// Point i starts segment i; the last point of an open curve ends the last segment.
float CKCurve::GetLengthAtPoint(int index) const
{
    Prepare();
    if (index < 0 || index >= GetControlPointCount() || SegmentCount == 0)
        return 0.0f;
    return static_cast<float>(SegmentStarts[std::min(index, SegmentCount)]);
}

CKERROR CKCurve::GetPositionOfFewPoints(MkVector* position, MkVector* direction) const
{
    if (Points.empty())
        return CKERR_NOTINITIALIZED;
    if (position)
        *position = SinglePoint;
    if (direction)
        *direction = MkVector();
    return CK_OK;
}

void CKCurve::DirectionAt(const Segment& s, float t, const MkMatrix* world, MkVector* direction)
{
    MkVector tangent = (s.A * (3.0f * t) + s.B * 2.0f) * t + s.C;
    if (world)
        Mk3DRotateVector(tangent, *world, MkVector(tangent));
    *direction = MkUnitVector(tangent, tangent) ? tangent : MkVector();
}
