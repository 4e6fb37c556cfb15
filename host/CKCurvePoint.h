// CKCurvePoint: a control point of a curve. It is a 3D entity, a child of its curve, whose
// position in the curve's frame is the point the curve passes through; tension, continuity and
// bias shape the curve around it, and "linear" makes the segment that leaves it straight.
#pragma once

#include "host/CK3dEntity.h"

class CKCurve;

class CKCurvePoint : public CK3dEntity
{
  public:
    static constexpr CK_CLASSID ClassId = CKCID_CURVEPOINT;
    CK_CLASSID GetClassID() const override { return ClassId; }

    // The curve the point belongs to, or null.
    CKCurve* GetCurve() const;

    // Kochanek-Bartels shape at this point: tension 1 stops the curve at the point (no
    // tangent), -1 loosens it; continuity 0 keeps the tangent smooth, other values give a
    // corner; bias moves the turn before (-1) or after (+1) the point. 0 is the Catmull-Rom
    // spline. A value that is not finite is refused and the point keeps its value.
    float GetTension() const { return Tension; }
    void SetTension(float tension);
    float GetContinuity() const { return Continuity; }
    void SetContinuity(float continuity);
    float GetBias() const { return Bias; }
    void SetBias(float bias);
    // Linear: the segment from this point to the next one is a straight line.
    CKBOOL IsLinear() const { return Linear ? TRUE : FALSE; }
    void SetLinear(CKBOOL linear);

    // The length along the curve from its first point to this one (world units, as the curve
    // measures it: CKCurve::GetLength); 0 for a point that belongs to no curve.
    float GetLengthFromStart() const;

  protected:
    friend class CKContext;
    friend class CKCurve;
    using CK3dEntity::CK3dEntity;
    void PreDelete() override;
    void PlacementChanged() override;
    // A point stays a child of its curve while it belongs to it.
    bool AcceptsParent(const CK3dEntity* parent) const override;

  private:
    void ShapeChanged() const;

    float Tension = 0.0f;
    float Continuity = 0.0f;
    float Bias = 0.0f;
    bool Linear = false;
    CK_ID Curve = 0;
    int IndexHint = -1; // where the point stands in its curve's list, kept by the curve
};
