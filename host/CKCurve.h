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
// are spread by length: the segment holding a length is found through the segments' starts,
// and the parameter within it through the segment's own table of parameters at evenly spaced
// lengths, four per piece, interpolated between its entries. At most MAX_CURVE_SAMPLES pieces
// are used for the whole curve: a curve with very many points uses fewer per segment, the
// largest power of two that fits (a curve growing point by point is then measured again whole
// only when that power halves).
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
// Cost: the curve keeps each segment's coefficients, length and table, and the lengths at which
// the segments start. A point moved or reshaped re-makes only the four segments it shapes, a
// point added or taken out the segments around it, and the starts are summed again from the
// first segment changed: a change costs the segments it touches plus one pass over the
// segments' starts, never a measure of the whole curve. A property of the curve, its number
// of segments crossing a step of the pieces they get, or its world matrix changing its lengths
// (a move or a turn does not) measures it all again. All of it is done when first asked after
// the change; a position then costs two lookups and one cubic.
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
    // Inline, so that a caller that asks no direction pays nothing for it.
    [[gnu::always_inline]] CKERROR GetPositionAt(float progression, MkVector* position,
                                                 MkVector* direction = nullptr) const
    {
        return PositionAt(progression, position, direction, true);
    }
    [[gnu::always_inline]] CKERROR GetLocalPositionAt(float progression, MkVector* position,
                                                      MkVector* direction = nullptr) const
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

    // Positions are asked for once per follower per frame: the usual case (the curve measured,
    // a progression within it) is inline, the rest out of line.
    [[gnu::always_inline]] CKERROR PositionAt(float progression, MkVector* position, MkVector* direction,
                                              bool world) const
    {
        if (!Measured || GetWorldStamp() != MeasuredStamp)
            Prepare();
        if (SegmentCount == 0)
            return GetPositionOfFewPoints(position, direction);
        // Open curves hold the progression within 0..1, closed ones wrap it; no number is 0.
        float p = progression > 0.0f ? progression : 0.0f;
        if (p >= 1.0f)
            p = OpenCurve ? 1.0f : WrapProgression(p);
        if (progression < 0.0f && !OpenCurve)
            p = WrapProgression(progression);
        float t;
        const Segment& s = Segments[Locate(p, t)];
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
    // The segment at progression p (0..1) of the length, and the parameter t within it: the
    // last segment starting at or before that length, so that segments of no length are
    // stepped over and a progression never stalls. It is found through the buckets once the
    // curve has been asked often enough since its last change to pay for them, by a binary
    // search of the starts until then; both give the same segment.
    [[gnu::always_inline]] int Locate(float p, float& t) const
    {
        double target = static_cast<double>(p) * TotalLength;
        const double* starts = SegmentStarts.data();
        int segment;
        if (BucketLast >= 0) {
            // The bounds stop both walks at the ends without a test of the index.
            int bucket = static_cast<int>(target * InverseBucketWidth);
            segment = SegmentByBucket[bucket < BucketLast ? bucket : BucketLast];
            const double* bounds = SegmentBounds.data();
            while (bounds[segment + 1] <= target)
                ++segment;
            while (bounds[segment] > target)
                --segment;
        } else {
            segment = SearchStarts(target);
        }
        float scale = TableScales[segment];
        t = 0.0f;
        if (scale > 0.0f) {
            float x = static_cast<float>(target - starts[segment]) * scale;
            int k = static_cast<int>(x);
            k = k < 0 ? 0 : k < TableEntries ? k : TableEntries - 1;
            const float* table = &ParameterTables[static_cast<size_t>(segment) * (TableEntries + 1)];
            t = table[k] + (x - static_cast<float>(k)) * (table[k + 1] - table[k]);
            t = t < 0.0f ? 0.0f : t > 1.0f ? 1.0f : t;
        }
        return segment;
    }
    [[gnu::noinline]] int SearchStarts(double target) const;
    // A progression wrapped into 0..1 on a closed curve; one that is infinite is the start.
    static float WrapProgression(float p)
    {
        p -= std::floor(p);
        return p >= 0.0f && p < 1.0f ? p : 0.0f;
    }
    static void DirectionAt(const Segment& s, float t, const MkMatrix* world, MkVector* direction);
    // A curve of no segment: none at all, or one point.
    CKERROR GetPositionOfFewPoints(MkVector* position, MkVector* direction) const;

    // What a change leaves to do: everything (a property, the points' order), or the segments
    // around the points marked.
    void ShapeChanged() const { ShapeValid = false, Measured = false; }
    void PointChanged(const CKCurvePoint* point);
    void ForgetPoint(const CKCurvePoint* point);
    int IndexOf(const CKCurvePoint* point) const;
    // Brings the measure up to date: all of it, or the segments marked.
    [[gnu::noinline]] void Prepare() const;
    void Rebuild() const;
    void Update() const;
    bool SameMetric(const MkMatrix& world) const;
    int PiecesFor(int segmentCount) const;
    // Point i in the curve's frame.
    MkVector PointPosition(int i) const;
    // Segment i's coefficients from the points around it (PointPositions), then its length and
    // table through the world matrix.
    void MakeSegment(int i) const;
    void MeasureSegment(int i, const MkMatrix& world) const;
    // The segments' starts from segment `from` on, and the total length.
    void SumStarts(int from) const;
    // A segment's slot (its coefficients, length and table) made or dropped at index i, with
    // the point slots, when a point is added or taken out; the segments are then re-made.
    void InsertSlots(int pointIndex) const;
    void EraseSlots(int pointIndex) const;
    void MarkPoint(int i) const;

    std::vector<CK_ID> Points;
    bool OpenCurve = true;
    int Steps = 100;
    float Fitting = 0.0f;

    mutable bool ShapeValid = false;    // false: everything is measured again
    mutable bool Measured = false;      // false: something is left to do before a position
    mutable uint64_t MeasuredStamp = 0; // the curve's world stamp when its metric was last compared
    mutable float Metric[6] = {};       // the world matrix's axes' dot products, which fix lengths
    mutable std::vector<MkVector> PointPositions; // in the curve's frame, one per point
    mutable std::vector<unsigned char> PointMarked; // moved or reshaped since the last measure
    mutable std::vector<int> MarkedPoints;          // their indices, in the order marked
    mutable std::vector<Segment> Segments;
    mutable int SegmentCount = 0;
    mutable int Pieces = 1;       // measured pieces per segment
    mutable int TableEntries = 4; // per segment: TABLE_PER_PIECE per piece
    mutable std::vector<float> SegmentLengths;
    mutable std::vector<float> TableScales; // TableEntries / length, 0 for a segment of no length
    // Per segment, TableEntries + 1 parameters t at lengths k * length / TableEntries.
    mutable std::vector<float> ParameterTables;
    mutable std::vector<double> SegmentStarts; // SegmentCount + 1 lengths from the first point
    // The starts as a walk through the buckets compares them: -infinity for the first segment,
    // +infinity past the last, SegmentStarts in between; made with the buckets.
    mutable std::vector<double> SegmentBounds;
    mutable double TotalLength = 0.0;
    // The last segment starting at or before length b / InverseBucketWidth, for each bucket b
    // (one per segment); empty until made, after QueriesBeforeBuckets more searches.
    mutable std::vector<int> SegmentByBucket;
    mutable double InverseBucketWidth = 0.0;
    mutable int BucketLast = -1; // the last bucket's index; -1 while there are none
    mutable int QueriesBeforeBuckets = 0;
    mutable float Length = 0.0f;
    mutable MkVector SinglePoint; // the whole curve when it has one point
    mutable std::vector<float> PieceScratch;
    mutable std::vector<int> SegmentScratch;
};
