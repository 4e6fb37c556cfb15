// CKCurve: a 3D curve through an ordered list of control points (CKCurvePoint, the curve's
// children). Between two points it is a cubic Hermite segment whose tangents follow the
// Kochanek-Bartels rule from the points' tension, continuity and bias (all 0: Catmull-Rom); a
// point marked linear makes the segment that leaves it straight. Tangents are scaled by each
// segment's share of the segments around it, as for keys unevenly spaced in time, so the curve
// does not overshoot into loops where its points bunch up. An open curve runs from the
// first point to the last; a closed one goes on from the last back to the first. At the ends
// of an open curve the missing neighbour is the mirror image of the inner one, so a curve of
// two points is a straight line.
//
// Progression: positions are asked for by a progression from 0 (the first point) to 1 (the end:
// the last point, or the first again when closed), spread by length, so that equal steps of
// progression cover equal distances along the curve. Lengths are world lengths: they are
// measured through the curve's world matrix, so a scaled curve is longer, and a progression
// moves at constant world speed even when the curve is scaled unevenly. An open curve holds a
// progression below 0 or above 1 at its ends; a closed one wraps it around. A progression that
// is not a number counts as 0.
//
// Steps: each segment is measured along `steps` straight pieces (1 to MAX_CURVE_STEPS, 100 for
// a new curve); the length approaches the true length from below as steps grow. Progressions
// are spread by length through a table of curve parameters at evenly spaced lengths, four per
// piece, interpolated between its entries.
// At most MAX_CURVE_SAMPLES pieces are used for the whole curve: a curve with very many points
// uses fewer per segment.
//
// Extreme shapes: a segment whose tension, continuity or bias would take it out of the usable
// range of placements (the sizes of its cubic's coefficients adding up to 1e19 or more, see
// CK3dEntity.h), or overflow its tangents, runs straight between its two points instead.
//
// Fitting coefficient: how tightly the curve keeps to the straight lines between its points.
// The tangents at every point are scaled by 1 - fitting, with fitting held within 0..1 (the
// value set is kept as given): 0 (a new curve) is the plain spline, 1 gives straight segments
// from point to point, values in between pull the curve toward those lines.
//
// Cost: the curve keeps the segments' coefficients and a table of progressions by length, built
// when first asked after a point is added, removed, moved or reshaped, after a property
// changes, or after the curve's world matrix changes its lengths (a move or a turn does not);
// otherwise a position costs a table lookup and one cubic.
#pragma once

#include "host/CK3dEntity.h"

#include <cmath>
#include <vector>

class CKCurvePoint;

constexpr int MAX_CURVE_STEPS = 1000;
constexpr int MAX_CURVE_SAMPLES = 1 << 20;

class CKCurve : public CK3dEntity
{
  public:
    static constexpr CK_CLASSID ClassId = CKCID_CURVE;
    CK_CLASSID GetClassID() const override { return ClassId; }

    // --- Control points ---------------------------------------------------------------------
    int GetControlPointCount() const { return static_cast<int>(Points.size()); }
    // Null for an index that names no point (negative, or the count and above).
    CKCurvePoint* GetControlPoint(int index) const;
    // Puts point into the sequence right after prior; with a null prior it goes at the end. The
    // point becomes a child of the curve where it stands in the world. Refused
    // (CKERR_INVALIDPARAMETER, nothing changes): a null point, a point that already belongs to
    // a curve, a prior that is not a point of this curve, or a point that cannot be made a
    // child of the curve (it is an ancestor of the curve).
    CKERROR InsertControlPoint(CKCurvePoint* prior, CKCurvePoint* point);
    CKERROR AddControlPoint(CKCurvePoint* point) { return InsertControlPoint(nullptr, point); }
    // Takes the point out of the curve: it stays in the world where it stands, as a root
    // entity, and is destroyed too when destroy is TRUE. 0 when it was removed;
    // CKERR_INVALIDPARAMETER for a null point or one that is not a point of this curve.
    CKERROR RemoveControlPoint(CKCurvePoint* point, CKBOOL destroy = FALSE);
    // The index of the point in the sequence, or -1.
    int GetControlPointIndex(const CKCurvePoint* point) const;

    // --- Properties -------------------------------------------------------------------------
    CKBOOL IsOpen() const { return OpenCurve ? TRUE : FALSE; }
    void Open();
    void Close();
    int GetNumberOfSteps() const { return Steps; }
    // Held within 1..MAX_CURVE_STEPS.
    void SetNumberOfSteps(int steps);
    float GetFittingCoef() const { return Fitting; }
    // A value that is not finite is refused.
    void SetFittingCoef(float fitting);

    // --- Measures and positions ---------------------------------------------------------------
    // World length of the whole curve; 0 with fewer than two points.
    float GetLength() const;
    // The length along the curve from its first point to control point `index`; 0 for an
    // index that names no point.
    float GetLengthAtPoint(int index) const;
    // The point at a progression, in world coordinates (GetPositionAt) or in the curve's frame
    // (GetLocalPositionAt), and when direction is not null the unit direction of travel there
    // (zero where the curve stands still). A curve without points answers CKERR_NOTINITIALIZED
    // and writes nothing; a curve of one point is that point everywhere.
    CKERROR GetPositionAt(float progression, MkVector* position, MkVector* direction = nullptr) const
    {
        return PositionAt(progression, position, direction, true);
    }
    CKERROR GetLocalPositionAt(float progression, MkVector* position, MkVector* direction = nullptr) const
    {
        return PositionAt(progression, position, direction, false);
    }

  protected:
    friend class CKContext;
    friend class CKCurvePoint;
    using CK3dEntity::CK3dEntity;
    void PreDelete() override;

  private:
    // P(t) = ((A t + B) t + C) t + D for t in 0..1, in the curve's frame.
    struct Segment {
        MkVector A, B, C, D;
        MkVector At(float t) const { return ((A * t + B) * t + C) * t + D; }
    };

    // Whether every position on the segment stays in the usable range of placements.
    static bool IsUsableSegment(const Segment& s);

    // Positions are asked for once per follower per frame: the usual case (the table is
    // current, a progression within the curve) is inline, the rest out of line.
    [[gnu::always_inline]] CKERROR PositionAt(float progression, MkVector* position, MkVector* direction,
                                              bool world) const
    {
        if (!ShapeValid || GetWorldStamp() != MeasuredStamp)
            Prepare();
        if (SegmentCount == 0)
            return GetPositionOfFewPoints(position, direction);
        // Open curves hold the progression within 0..1, closed ones wrap it; no number is 0.
        float p = progression > 0.0f ? progression : 0.0f;
        if (p >= 1.0f)
            p = OpenCurve ? 1.0f : WrapProgression(p);
        if (progression < 0.0f && !OpenCurve)
            p = WrapProgression(progression);
        float x = p * static_cast<float>(TableLast);
        int k = static_cast<int>(x);
        k = k < TableLast ? k : TableLast - 1;
        const float* table = ParameterByLength.data();
        float u = table[k] + (x - static_cast<float>(k)) * (table[k + 1] - table[k]);
        int segment = static_cast<int>(u);
        segment = segment < SegmentCount ? segment : SegmentCount - 1;
        float t = u - static_cast<float>(segment);
        const Segment& s = Segments[segment];
        const MkMatrix* frame = world ? &GetWorldMatrix() : nullptr;
        if (position) {
            MkVector local = s.At(t);
            if (frame)
                Mk3DMultiplyMatrixVector(*position, *frame, local);
            else
                *position = local;
        }
        if (direction)
            DirectionAt(s, t, frame, direction);
        return CK_OK;
    }
    // A progression wrapped into 0..1 on a closed curve; one that is infinite is the start.
    static float WrapProgression(float p)
    {
        p -= std::floor(p);
        return p >= 0.0f && p < 1.0f ? p : 0.0f;
    }
    static void DirectionAt(const Segment& s, float t, const MkMatrix* world, MkVector* direction);
    // A curve of no segment: none at all, or one point.
    CKERROR GetPositionOfFewPoints(MkVector* position, MkVector* direction) const;

    void ShapeChanged() { ShapeValid = false; }
    void ForgetPoint(const CKCurvePoint* point);
    // Rebuilds the segments and the table when the shape or the curve's lengths changed.
    [[gnu::noinline]] void Prepare() const;
    void Rebuild() const;
    bool SameMetric(const MkMatrix& world) const;

    std::vector<CK_ID> Points;
    bool OpenCurve = true;
    int Steps = 100;
    float Fitting = 0.0f;

    mutable bool ShapeValid = false;
    mutable uint64_t MeasuredStamp = 0; // the curve's world stamp when its metric was last compared
    mutable float Metric[6] = {};       // the world matrix's axes' dot products, which fix lengths
    mutable std::vector<Segment> Segments;
    mutable int SegmentCount = 0;
    // The curve parameter (segment index + t) at lengths m * Length / (size - 1).
    mutable std::vector<float> ParameterByLength;
    mutable int TableLast = 0; // its size - 1
    mutable std::vector<float> LengthAtPoint; // one per control point
    mutable float Length = 0.0f;
    mutable MkVector SinglePoint; // the whole curve when it has one point
    // Kept between rebuilds so that a curve reshaped every frame allocates nothing once warm.
    mutable std::vector<MkVector> PositionScratch;
    mutable std::vector<float> LengthScratch;
};
