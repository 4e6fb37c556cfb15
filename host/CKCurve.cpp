// CKCurve: Kochanek-Bartels segments through the control points, measured by world length.
#include "host/CKCurve.h"

#include "host/CKContext.h"
#include "host/CKCurvePoint.h"

#include <algorithm>
#include <cmath>

namespace
{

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

MkVector Evaluate(const MkVector& a, const MkVector& b, const MkVector& c, const MkVector& d, float t)
{
    return ((a * t + b) * t + c) * t + d;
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
    uint64_t stamp = GetWorldStamp();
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
    Pieces.clear();
    PieceByLength.clear();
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
    }

    // Measure each segment along straight pieces, in world lengths.
    int pieces = std::max(1, std::min(Steps, MAX_CURVE_SAMPLES / segmentCount));
    int sampleCount = segmentCount * pieces;
    std::vector<float>& lengthAt = LengthScratch;
    lengthAt.assign(sampleCount + 1, 0.0f);
    PieceCount = sampleCount;
    InversePieces = 1.0f / static_cast<float>(pieces);
    MkVector previous = Segments[0].D;
    for (int k = 1; k <= sampleCount; ++k) {
        const Segment& s = Segments[(k - 1) / pieces];
        float t = static_cast<float>(k - (k - 1) / pieces * pieces) / static_cast<float>(pieces);
        MkVector at = Evaluate(s.A, s.B, s.C, s.D, t);
        MkVector step;
        Mk3DRotateVector(step, world, at - previous);
        float piece = step.Magnitude();
        lengthAt[k] = lengthAt[k - 1] + (std::isfinite(piece) ? piece : 0.0f);
        previous = at;
    }
    Length = lengthAt[sampleCount];
    for (int i = 0; i < n; ++i)
        LengthAtPoint[i] = lengthAt[i * pieces];

    Pieces.resize(sampleCount + 1);
    for (int k = 0; k <= sampleCount; ++k) {
        float piece = k < sampleCount ? lengthAt[k + 1] - lengthAt[k] : 0.0f;
        Pieces[k] = {lengthAt[k], piece > 0.0f ? 1.0f / piece : 0.0f};
    }

    // To find the piece a length falls in at once: the lengths are cut into as many even
    // stretches as there are pieces, and each stretch knows the first piece that reaches into it.
    // Pieces of no length are stepped over, so a progression never stalls on them.
    PieceByLength.resize(sampleCount + 1);
    int k = 0;
    for (int m = 0; m <= sampleCount; ++m) {
        float from = Length * static_cast<float>(m) / static_cast<float>(sampleCount);
        while (k < sampleCount - 1 && lengthAt[k + 1] <= from)
            ++k;
        PieceByLength[m] = k;
    }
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

CKERROR CKCurve::GetLocalPositionAt(float progression, MkVector* position, MkVector* direction) const
{
    Prepare();
    if (Segments.empty()) {
        if (Points.empty())
            return CKERR_NOTINITIALIZED;
        if (position)
            *position = SinglePoint;
        if (direction)
            *direction = MkVector();
        return CK_OK;
    }
    float p = progression;
    if (!(p == p))
        p = 0.0f;
    if (OpenCurve)
        p = std::clamp(p, 0.0f, 1.0f);
    else if (p < 0.0f || p >= 1.0f)
        p -= std::floor(p);
    if (!(p >= 0.0f && p <= 1.0f))
        p = 0.0f; // an infinite progression on a closed curve has no place: the start

    // The piece that holds the length p * Length, and how far into it.
    float length = p * Length;
    int k = PieceByLength[std::min(static_cast<int>(p * static_cast<float>(PieceCount)), PieceCount - 1)];
    while (k < PieceCount - 1 && Pieces[k + 1].Start < length)
        ++k;
    float within = std::clamp((length - Pieces[k].Start) * Pieces[k].InverseLength, 0.0f, 1.0f);
    float u = (static_cast<float>(k) + within) * InversePieces;
    int segment = std::min(static_cast<int>(u), static_cast<int>(Segments.size()) - 1);
    float t = u - static_cast<float>(segment);
    const Segment& s = Segments[segment];
    if (position)
        *position = Evaluate(s.A, s.B, s.C, s.D, t);
    if (direction) {
        MkVector tangent = (s.A * (3.0f * t) + s.B * 2.0f) * t + s.C;
        *direction = MkUnitVector(tangent, tangent) ? tangent : MkVector();
    }
    return CK_OK;
}

CKERROR CKCurve::GetPositionAt(float progression, MkVector* position, MkVector* direction) const
{
    MkVector local, localDirection;
    CKERROR error = GetLocalPositionAt(progression, &local, direction ? &localDirection : nullptr);
    if (error != CK_OK)
        return error;
    const MkMatrix& world = GetWorldMatrix();
    if (position)
        Mk3DMultiplyMatrixVector(*position, world, local);
    if (direction) {
        MkVector worldDirection;
        Mk3DRotateVector(worldDirection, world, localDirection);
        *direction = MkUnitVector(worldDirection, worldDirection) ? worldDirection : MkVector();
    }
    return CK_OK;
}
