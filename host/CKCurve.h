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
// a new curve); the length approaches the true length from below as steps grow, and the spread
// of progressions by length is exact at the ends of the pieces and linear in the curve
// parameter within them.
// At most MAX_CURVE_SAMPLES pieces are used for the whole curve: a curve with very many points
// uses fewer per segment.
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
    CKERROR GetPositionAt(float progression, MkVector* position, MkVector* direction = nullptr) const;
    CKERROR GetLocalPositionAt(float progression, MkVector* position, MkVector* direction = nullptr) const;

  protected:
    friend class CKContext;
    friend class CKCurvePoint;
    using CK3dEntity::CK3dEntity;
    void PreDelete() override;

  private:
    // P(t) = ((A t + B) t + C) t + D for t in 0..1, in the curve's frame.
    struct Segment {
        MkVector A, B, C, D;
    };

    void ShapeChanged() { ShapeValid = false; }
    void ForgetPoint(const CKCurvePoint* point);
    // Rebuilds the segments and the table when the shape or the curve's lengths changed.
    void Prepare() const;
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
    // Where each piece starts along the curve, and 1 / its length (0 for a piece of no length);
    // piece k is part k % pieces of segment k / pieces. One more entry starts at the end.
    struct Piece {
        float Start, InverseLength;
    };
    mutable std::vector<Piece> Pieces;
    // The first piece that reaches past the length m * Length / PieceCount, m = 0..PieceCount.
    mutable std::vector<int> PieceByLength;
    mutable int PieceCount = 0;
    mutable float InversePieces = 1.0f;       // 1 / pieces per segment
    mutable std::vector<float> LengthAtPoint; // one per control point
    mutable float Length = 0.0f;
    mutable MkVector SinglePoint; // the whole curve when it has one point
    // Kept between rebuilds so that a curve reshaped every frame allocates nothing once warm.
    mutable std::vector<MkVector> PositionScratch;
    mutable std::vector<float> LengthScratch;
};
