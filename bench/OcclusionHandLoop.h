// The occlusion benchmarks' hand loop: each bounding sphere tested against each occluder's
// shadow planes (the limit of what culling must do), on contiguous arrays.
#pragma once

#include "math/MkPlane.h"
#include "math/MkVector.h"

#include <algorithm>
#include <vector>

// hidden[i] is 1 when sphere i (centre x, y, z, radius w) lies wholly inside the planes of one
// occluder: on the inner side of every plane by at least its radius.
inline void HideSpheresBehindPlanes(const std::vector<std::vector<MkPlane>>& occluders,
                                    const std::vector<MkVector4>& spheres, std::vector<unsigned char>& hidden)
{
    std::fill(hidden.begin(), hidden.end(), 0);
    for (const std::vector<MkPlane>& planes : occluders)
        for (size_t i = 0; i < spheres.size(); ++i) {
            if (hidden[i])
                continue;
            const MkVector4& s = spheres[i];
            bool inside = true;
            for (const MkPlane& p : planes)
                if (p.Normal.x * s.x + p.Normal.y * s.y + p.Normal.z * s.z + p.D > -s.w) {
                    inside = false;
                    break;
                }
            hidden[i] = inside;
        }
}
