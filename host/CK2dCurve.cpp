// CK2dCurve: piecewise linear or monotone cubic y(x).
#include "host/CK2dCurve.h"

#include <cmath>

// Starts as the straight line from (0, 0) to (1, 1), so until other points are set GetY returns x
// held to 0..1.
CK2dCurve::CK2dCurve() { SetPoints({MkVector2(0.0f, 0.0f), MkVector2(1.0f, 1.0f)}, false); }

bool CK2dCurve::SetPoints(const std::vector<MkVector2>& points, bool smooth)
{
    if (points.empty())
        return false;
    for (size_t i = 0; i < points.size(); ++i) {
        if (!std::isfinite(points[i].x) || !std::isfinite(points[i].y))
            return false;
        // Equal x is refused too, since the secant below divides by the difference. All checks
        // come before the first write, so a refusal changes nothing.
        if (i > 0 && !(points[i].x > points[i - 1].x))
            return false;
    }
    Points = points;
    Smooth = smooth;
    // Monotone cubic tangents (Fritsch-Carlson): secant slopes, averaged at inner points, set to
    // zero at local extrema and limited so that no segment overshoots its end values.
    size_t n = Points.size();
    Tangents.assign(n, 0.0f);
    // GetY answers a single point from its end checks and never reads the tangent.
    if (n < 2)
        return true;
    std::vector<float> secants(n - 1);
    for (size_t i = 0; i + 1 < n; ++i)
        secants[i] = (Points[i + 1].y - Points[i].y) / (Points[i + 1].x - Points[i].x);
    Tangents[0] = secants[0];
    Tangents[n - 1] = secants[n - 2];
    // Slopes 1 and 3 give 2; slopes 2 and -1 give 0.
    for (size_t i = 1; i + 1 < n; ++i)
        Tangents[i] = secants[i - 1] * secants[i] <= 0.0f ? 0.0f : 0.5f * (secants[i - 1] + secants[i]);
    for (size_t i = 0; i + 1 < n; ++i) {
        // Zero tangents keep a level segment level, and skipping it avoids dividing by zero.
        if (secants[i] == 0.0f) {
            Tangents[i] = Tangents[i + 1] = 0.0f;
            continue;
        }
        float a = Tangents[i] / secants[i], b = Tangents[i + 1] / secants[i];
        float h = a * a + b * b;
        // Slope 1 between two slopes of 5 has a = b = 3, h = 18, so both tangents drop to about
        // 2.12.
        if (h > 9.0f) {
            float t = 3.0f / std::sqrt(h);
            Tangents[i] = t * a * secants[i];
            Tangents[i + 1] = t * b * secants[i];
        }
    }
    return true;
}

float CK2dCurve::GetY(float x) const
{
    if (Points.empty())
        return x;
    if (!(x > Points.front().x)) // also NaN: the first value
        return Points.front().y;
    if (x >= Points.back().x)
        return Points.back().y;
    // The end checks leave x below the last point, so the search stops without a bound.
    size_t i = 1;
    while (Points[i].x < x)
        ++i;
    const MkVector2& p0 = Points[i - 1];
    const MkVector2& p1 = Points[i];
    float h = p1.x - p0.x;
    float t = (x - p0.x) / h;
    if (!Smooth)
        return p0.y + t * (p1.y - p0.y);
    // Hermite form; h scales the tangents because t runs from 0 to 1.
    float t2 = t * t, t3 = t2 * t;
    return (2 * t3 - 3 * t2 + 1) * p0.y + (t3 - 2 * t2 + t) * h * Tangents[i - 1] + (-2 * t3 + 3 * t2) * p1.y +
           (t3 - t2) * h * Tangents[i];
}
