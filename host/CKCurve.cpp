// CKCurve: Kochanek-Bartels segments through the control points, measured by world length.
#include "host/CKCurve.h"

#include "host/CKContext.h"
#include "host/CKCurvePoint.h"

#include <algorithm>
#include <cmath>

namespace {

// Entries of the table of curve parameters by length per measured piece, and their bound.
constexpr int TABLE_PER_PIECE = 4;
constexpr int MAX_TABLE_ENTRIES = 1 << 22;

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
    if (!point)
        return -1;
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
    point->Curve = GetID();
    point->SetNotifiesPlacement(true);
    ShapeChanged();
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
    Points.erase(std::remove(Points.begin(), Points.end(), point->GetID()), Points.end());
    auto* free = const_cast<CKCurvePoint*>(point);
    free->Curve = 0;
    free->SetNotifiesPlacement(false);
    ShapeChanged();
}

void CKCurve::PreDelete()
{
    // The points outlive their curve as plain entities, where they stand.
    while (!Points.empty())
        ForgetPoint(GetControlPoint(0));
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
}

void CKCurve::Rebuild() const
{
    ShapeValid = true;
    const MkMatrix& world = GetWorldMatrix();
    MetricOf(world, Metric);
    Segments.clear();
    SegmentCount = 0;
    ParameterByLength.clear();
    LengthAtPoint.assign(Points.size(), 0.0f);
    Length = 0.0f;

    // The points in the curve's frame, with their shape.
    int n = GetControlPointCount();
    std::vector<MkVector>& p = PositionScratch;
    p.resize(n);
    for (int i = 0; i < n; ++i) {
        const CKCurvePoint* point = GetControlPoint(i);
        if (point->GetParent() == this)
            p[i] = point->GetLocalMatrix().GetRow(3);
        else
            point->GetPosition(&p[i], const_cast<CKCurve*>(this));
    }
    if (n == 1)
        SinglePoint = p[0];
    if (n < 2)
        return;

    // Kochanek-Bartels tangents. Segment i runs from point i to point j; the tangent leaving i
    // uses i's shape, the one arriving at j uses j's shape.
    float tightness = 1.0f - std::clamp(Fitting, 0.0f, 1.0f);
    int segmentCount = OpenCurve ? n - 1 : n;
    Segments.resize(segmentCount);
    for (int i = 0; i < segmentCount; ++i) {
        int j = (i + 1) % n;
        const MkVector& p0 = p[i];
        const MkVector& p1 = p[j];
        Segment& s = Segments[i];
        const CKCurvePoint* from = GetControlPoint(i);
        const CKCurvePoint* to = GetControlPoint(j);
        if (from->IsLinear()) {
            s = {MkVector(), MkVector(), p1 - p0, p0};
            continue;
        }
        MkVector before = (i > 0 || !OpenCurve) ? p[(i + n - 1) % n] : p0 * 2.0f - p1;
        MkVector after = (j + 1 < n || !OpenCurve) ? p[(j + 1) % n] : p1 * 2.0f - p0;
        float t0 = from->GetTension(), c0 = from->GetContinuity(), b0 = from->GetBias();
        float t1 = to->GetTension(), c1 = to->GetContinuity(), b1 = to->GetBias();
        // A tangent spans two segments; one that is much longer than this one would make the
        // curve overshoot and loop where points bunch up. Each tangent is therefore scaled by
        // this segment's share of the two (1 with even spacing).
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

    SegmentCount = segmentCount;

    // Measure each segment along straight pieces, in world lengths.
    int pieces = std::max(1, std::min(Steps, MAX_CURVE_SAMPLES / segmentCount));
    int sampleCount = segmentCount * pieces;
    std::vector<float>& lengthAt = LengthScratch;
    lengthAt.assign(sampleCount + 1, 0.0f);
    MkVector previous = Segments[0].D;
    for (int k = 1; k <= sampleCount; ++k) {
        const Segment& s = Segments[(k - 1) / pieces];
        float t = static_cast<float>(k - (k - 1) / pieces * pieces) / static_cast<float>(pieces);
        MkVector at = s.At(t);
        MkVector step;
        Mk3DRotateVector(step, world, at - previous);
        float piece = step.Magnitude();
        lengthAt[k] = lengthAt[k - 1] + (std::isfinite(piece) ? piece : 0.0f);
        previous = at;
    }
    Length = lengthAt[sampleCount];
    for (int i = 0; i < n; ++i)
        LengthAtPoint[i] = lengthAt[i * pieces];

    // Invert the measure: the curve parameter at evenly spread lengths, TABLE_PER_PIECE times as
    // many as there are pieces, so that a position costs one lookup and the interpolation
    // between two entries stays close to the measure where short segments crowd many pieces
    // into little length. Pieces of no length are stepped over: a progression never stalls.
    int entries = std::max(1, std::min(sampleCount * TABLE_PER_PIECE, MAX_TABLE_ENTRIES));
    ParameterByLength.resize(entries + 1);
    TableLast = entries;
    int k = 0;
    for (int m = 0; m <= entries; ++m) {
        float target = Length * static_cast<float>(m) / static_cast<float>(entries);
        while (k < sampleCount - 1 && lengthAt[k + 1] < target)
            ++k;
        float piece = lengthAt[k + 1] - lengthAt[k];
        float within = piece > 0.0f ? std::clamp((target - lengthAt[k]) / piece, 0.0f, 1.0f) : 0.0f;
        ParameterByLength[m] = (static_cast<float>(k) + within) / static_cast<float>(pieces);
    }
    if (Length > 0.0f)
        ParameterByLength[entries] = static_cast<float>(segmentCount); // exactly the end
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
    return Length;
}

float CKCurve::GetLengthAtPoint(int index) const
{
    Prepare();
    return index >= 0 && index < static_cast<int>(LengthAtPoint.size()) ? LengthAtPoint[index] : 0.0f;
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
