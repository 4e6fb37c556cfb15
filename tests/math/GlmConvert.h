// Explicit conversions between our row-vector matrices and glm's column-vector ones, for tests
// that check the math layer against an independent library.
//
// glm stores a matrix by columns: g[c][r] is row r, column c of a matrix R that acts on column
// vectors (v' = R v). Our matrices act on row vectors (v' = v M), so M is R's transpose:
//     M.m[i][j] = R(j, i) = g[i][j].
// The same numbers sit at the same indices; the conversions below still go element by element
// through R so that the convention is spelled out rather than assumed.
#pragma once

#include "math/MkMath.h"

#define GLM_FORCE_SILENT_WARNINGS
#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

inline MkMatrix FromGlm(const glm::mat4& g)
{
    MkMatrix m;
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column) {
            float r = g[column][row]; // R(row, column)
            m.m[column][row] = r;     // M = transpose(R)
        }
    return m;
}

inline glm::mat4 ToGlm(const MkMatrix& m)
{
    glm::mat4 g(0.0f);
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
            g[column][row] = m.m[column][row]; // R(row, column) = M(column, row)
    return g;
}

inline glm::vec3 ToGlm(const MkVector& v) { return {v.x, v.y, v.z}; }
inline MkVector FromGlm(const glm::vec3& v) { return {v.x, v.y, v.z}; }
// glm::quat's constructor takes w first.
inline glm::quat ToGlm(const MkQuaternion& q) { return glm::quat(q.w, q.x, q.y, q.z); }
inline MkQuaternion FromGlm(const glm::quat& q) { return {q.x, q.y, q.z, q.w}; }
