// CKCurvePoint: a control point; every change of its shape or placement reshapes its curve.
#include "host/CKCurvePoint.h"

#include "host/CKContext.h"
#include "host/CKCurve.h"

#include <cmath>

// The owner is kept as an id and looked up on each call, so a deleted curve yields null here
// rather than a dangling pointer.
CKCurve* CKCurvePoint::GetCurve() const
{
    CKObject* object = GetCKContext()->GetObject(Curve);
    return object && object->GetClassID() == CKCID_CURVE ? static_cast<CKCurve*>(object) : nullptr;
}

void CKCurvePoint::ShapeChanged() const
{
    if (CKCurve* curve = GetCurve())
        curve->PointChanged(this);
}

void CKCurvePoint::SetTension(float tension)
{
    // Setting the value already held leaves the curve's measure intact; a new one is stored before
    // the curve is notified.
    if (std::isfinite(tension) && tension != Tension) {
        Tension = tension;
        ShapeChanged();
    }
}

void CKCurvePoint::SetContinuity(float continuity)
{
    if (std::isfinite(continuity) && continuity != Continuity) {
        Continuity = continuity;
        ShapeChanged();
    }
}

void CKCurvePoint::SetBias(float bias)
{
    if (std::isfinite(bias) && bias != Bias) {
        Bias = bias;
        ShapeChanged();
    }
}

void CKCurvePoint::SetLinear(CKBOOL linear)
{
    // Compared as a truth value, so passing 2 to a point already linear changes nothing.
    if ((linear != 0) != Linear) {
        Linear = linear != 0;
        ShapeChanged();
    }
}

float CKCurvePoint::GetLengthFromStart() const
{
    CKCurve* curve = GetCurve();
    // An index of -1 gives length 0.
    return curve ? curve->GetLengthAtPoint(curve->GetControlPointIndex(this)) : 0.0f;
}

void CKCurvePoint::PreDelete()
{
    if (CKCurve* curve = GetCurve())
        curve->ForgetPoint(this);
    CK3dEntity::PreDelete();
}

void CKCurvePoint::PlacementChanged()
{
    ShapeChanged();
}

bool CKCurvePoint::AcceptsParent(const CK3dEntity* parent) const
{
    CKCurve* curve = GetCurve();
    // With a curve set, even a null parent is refused, so detaching the point to the root depends
    // on Curve being cleared first.
    return !curve || parent == curve;
}
