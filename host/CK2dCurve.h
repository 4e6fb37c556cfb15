// CK2dCurve: a function y(x) given by points with rising x, used as a progression curve.
// Between points it is straight (or, when smooth, a monotone cubic through them that does not
// overshoot); before the first point it is the first y, after the last the last y. A curve with
// no points is the identity from (0, 0) to (1, 1).
#pragma once

#include "math/MkVector.h"

#include <vector>

class CK2dCurve {
public:
    CK2dCurve();

    // Points must have strictly rising x and finite coordinates: otherwise false, and the
    // curve is left as it was.
    bool SetPoints(const std::vector<MkVector2>& points, bool smooth = false);
    const std::vector<MkVector2>& GetPoints() const { return Points; }
    bool IsSmooth() const { return Smooth; }

    float GetY(float x) const;

private:
    std::vector<MkVector2> Points;
    std::vector<float> Tangents; // slopes at the points, for the smooth curve
    bool Smooth = false;
};
