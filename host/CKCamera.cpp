// CKCamera: lens settings and projection.
#include "host/CKCamera.h"

#include <cmath>

// Guards the lens settings so that the projection built from them has no zero divisor: the field
// of view stays clear of 0 and pi, and Far stays above Near. A refused value leaves the old one in
// place.
void CKCamera::SetFieldOfView(float fov)
{
    if (std::isfinite(fov) && fov > 1e-4f && fov < 3.14f)
        Fov = fov;
}

void CKCamera::SetNearDistance(float distance)
{
    // Checked against the current Far: with Far at 1000, a near distance of 2000 is refused until
    // Far has been raised.
    if (std::isfinite(distance) && distance > 0.0f && distance < Far)
        Near = distance;
}

void CKCamera::SetFarDistance(float distance)
{
    if (std::isfinite(distance) && distance > Near)
        Far = distance;
}

void CKCamera::SetAspectRatio(int width, int height)
{
    AspectWidth = width > 0 ? width : 1;
    AspectHeight = height > 0 ? height : 1;
}

void CKCamera::GetProjection(MkMatrix& projection) const { ComputeProjection(projection, GetAspect()); }

void CKCamera::ComputeProjection(MkMatrix& projection, float aspect) const
{
    float xScale = 1.0f / std::tan(Fov * 0.5f);
    // With near 1 and far 101 this is 1.01: z = 1 gives depth 0, and z = 101 gives 101, which
    // divided by w = 101 is 1.
    float depthScale = Far / (Far - Near);
    projection = MkMatrix();
    projection.m[0][0] = xScale;
    projection.m[1][1] = xScale * (aspect > 0.0f ? aspect : 1.0f);
    projection.m[2][2] = depthScale;
    projection.m[2][3] = 1.0f;
    projection.m[3][2] = -Near * depthScale;
}
