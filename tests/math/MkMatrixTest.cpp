// The matrix, rotation and quaternion functions, checked against glm.
#include "tests/math/GlmConvert.h"
#include "tests/support/MathConstants.h"
#include "tests/support/MathExpect.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

namespace {


// One turn to check: an angle in radians about an axis that need not have unit length. The axis
// goes to our functions as it stands, so they must normalize it themselves; only the glm side gets
// it normalized by the test.
struct AxisAngle {
    const char* name;
    MkVector axis;
    float angle;
};

// Shared by the matrix and the quaternion comparison. The axis {1, 2, 3} has length 3.74, so a
// function that skipped normalizing would fail there.
const AxisAngle ROTATIONS[] = {
    {"quarter turn about Y", {0, 1, 0}, PI / 2},
    {"quarter turn about X", {1, 0, 0}, PI / 2},
    {"quarter turn about Z", {0, 0, 1}, PI / 2},
    {"negative angle about a slanted axis", {1, 2, 3}, -0.7f},
    {"more than a half turn", {-1, 0.5f, 0.25f}, 4.0f},
    {"tiny angle", {0, 0, -1}, 1e-3f},
};

// Deterministic affine matrices: a rotation, a non-uniform scale and a translation.
MkMatrix RandomAffine(std::mt19937& rng)
{
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    MkMatrix rotation;
    // Adding 1.5 keeps the axis's z between 0.5 and 2.5, so the axis can't come near zero, where
    // the rotation would fall back to the identity.
    Mk3DMatrixFromRotation(rotation, MkVector(unit(rng), unit(rng), unit(rng) + 1.5f), unit(rng) * PI);
    MkMatrix m = rotation;
    // Rows 0 to 2 are the frame's axes, so each row's factor scales one local axis. The factors
    // run from 0.5 to 2.5: none is zero, which keeps the matrix invertible for the inverse test.
    for (int i = 0; i < 3; ++i)
        m.SetRow(i, rotation.GetRow(i) * (1.5f + unit(rng)));
    m.SetRow(3, MkVector(unit(rng) * 10, unit(rng) * 10, unit(rng) * 10));
    return m;
}

TEST(MkMatrix, RotationMatchesGlmRotate)
{
    for (const AxisAngle& c : ROTATIONS) {
        SCOPED_TRACE(c.name);
        MkMatrix ours;
        Mk3DMatrixFromRotation(ours, c.axis, c.angle);
        glm::mat4 theirs = glm::rotate(glm::mat4(1.0f), c.angle, glm::normalize(ToGlm(c.axis)));
        ExpectNear(ours, FromGlm(theirs));
    }
}

// The expected vectors are written out by hand, so this pins the direction of turning without
// relying on glm or the conversions.
TEST(MkMatrix, RotationTurnsByTheLeftHandRule)
{
    // About +Y, +Z swings toward +X and +X toward -Z.
    MkMatrix m;
    Mk3DMatrixFromRotation(m, MkVector(0, 1, 0), PI / 2);
    MkVector r;
    Mk3DRotateVector(r, m, MkVector(0, 0, 1));
    ExpectNear(r, MkVector(1, 0, 0));
    Mk3DRotateVector(r, m, MkVector(1, 0, 0));
    ExpectNear(r, MkVector(0, 0, -1));
}

TEST(MkMatrix, NoAxisGivesIdentity)
{
    const float inf = std::numeric_limits<float>::infinity();
    // No direction can be taken from these axes, so the angle of 1 is ignored and the result must
    // be exactly the identity. With the 1e-11 axis accepted below, the cutoff has to lie between
    // 1e-13 and 1e-11.
    for (const MkVector& axis : {MkVector(0, 0, 0), MkVector(1e-13f, 0, 0), MkVector(inf, 0, 0)}) {
        MkMatrix m;
        Mk3DMatrixFromRotation(m, axis, 1.0f);
        EXPECT_EQ(m, MkMatrix::Identity()) << axis.x;
        EXPECT_EQ(MkQuaternion::FromRotation(axis, 1.0f), MkQuaternion());
    }
    MkMatrix small;
    Mk3DMatrixFromRotation(small, MkVector(0, 1e-11f, 0), HALF_PI);
    MkVector r;
    Mk3DRotateVector(r, small, MkVector(0, 0, 1));
    ExpectNear(r, MkVector(1, 0, 0)); // a short axis is still an axis
}

TEST(MkMatrix, MultiplyAppliesSecondFirstLikeGlm)
{
    std::mt19937 rng(7);
    for (int i = 0; i < 20; ++i) {
        MkMatrix a = RandomAffine(rng), b = RandomAffine(rng);
        MkMatrix ours;
        // Because our matrices act on row vectors, applying b and then a means the row-by-column
        // product of b's array with a's, the reverse of the argument order.
        Mk3DMultiplyMatrix(ours, a, b);
        // With column vectors, "b first, then a" is A * B.
        ExpectNear(ours, FromGlm(ToGlm(a) * ToGlm(b)), 1e-3f);

        MkVector p(0.5f, -2.0f, 3.0f), viaProduct, viaSteps;
        Mk3DMultiplyMatrixVector(viaProduct, ours, p);
        Mk3DMultiplyMatrixVector(viaSteps, b, p);
        // The same vector is input and result here, so Mk3DMultiplyMatrixVector must finish
        // reading its input before it overwrites it.
        Mk3DMultiplyMatrixVector(viaSteps, a, viaSteps);
        ExpectNear(viaProduct, viaSteps, 1e-3f);
    }
}

TEST(MkMatrix, Multiply4IsTheFullProduct)
{
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> unit(-2.0f, 2.0f);
    for (int n = 0; n < 10; ++n) {
        MkMatrix a, b;
        // All sixteen entries are random, the last column included, so a product that took that
        // column to be 0, 0, 0, 1 would fail.
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j) {
                a.m[i][j] = unit(rng);
                b.m[i][j] = unit(rng);
            }
        MkMatrix ours;
        Mk3DMultiplyMatrix4(ours, a, b);
        ExpectNear(ours, FromGlm(ToGlm(a) * ToGlm(b)), 1e-4f);
    }
}

TEST(MkMatrix, VectorProductsMatchGlm)
{
    std::mt19937 rng(3);
    for (int n = 0; n < 10; ++n) {
        MkMatrix m = RandomAffine(rng);
        MkVector v(1.5f, -0.25f, 4.0f), point, direction;
        Mk3DMultiplyMatrixVector(point, m, v);
        Mk3DRotateVector(direction, m, v);
        // A w of 1 picks up the translation, as a point should; the w of 0 on the next line drops
        // it, leaving only rotation and scale for a direction.
        glm::vec4 gp = ToGlm(m) * glm::vec4(ToGlm(v), 1.0f);
        glm::vec4 gd = ToGlm(m) * glm::vec4(ToGlm(v), 0.0f);
        ExpectNear(point, MkVector(gp.x, gp.y, gp.z), 1e-3f);
        ExpectNear(direction, MkVector(gd.x, gd.y, gd.z), 1e-3f);
    }
}

TEST(MkMatrix, InverseMatchesGlmAndRefusesSingular)
{
    std::mt19937 rng(5);
    for (int n = 0; n < 10; ++n) {
        MkMatrix m = RandomAffine(rng), inverse;
        // The scales are at least 0.5 each, so the determinant is at least 0.125 in theory and a
        // refusal here is an error.
        ASSERT_TRUE(Mk3DInverseMatrix(inverse, m));
        ExpectNear(inverse, FromGlm(glm::inverse(ToGlm(m))), 1e-3f);
    }
    MkMatrix flat = MkMatrix::Identity(), untouched = MkMatrix::Identity();
    flat.SetRow(1, MkVector(0, 0, 0)); // an axis scaled to zero
    // The 42 makes the marker differ from both the identity and the flat input, so writing either
    // into the result would be noticed.
    untouched.m[3][0] = 42.0f;
    MkMatrix result = untouched;
    EXPECT_FALSE(Mk3DInverseMatrix(result, flat));
    EXPECT_EQ(result, untouched) << "a failed inverse leaves the result as it was";
}

TEST(MkMatrix, EulerAnglesTurnAboutXThenYThenZ)
{
    const float angles[][3] = {{0.3f, -0.2f, 1.1f}, {-2.0f, 0.7f, 0.1f}, {0.0f, 0.0f, -3.0f}, {1.0f, 1.2f, -1.3f}};
    for (const auto& a : angles) {
        MkMatrix ours;
        Mk3DMatrixFromEulerAngles(ours, a[0], a[1], a[2]);
        glm::mat4 rx = glm::rotate(glm::mat4(1.0f), a[0], glm::vec3(1, 0, 0));
        glm::mat4 ry = glm::rotate(glm::mat4(1.0f), a[1], glm::vec3(0, 1, 0));
        glm::mat4 rz = glm::rotate(glm::mat4(1.0f), a[2], glm::vec3(0, 0, 1));
        ExpectNear(ours, FromGlm(rz * ry * rx)); // column vectors: X applied first
    }
}

TEST(MkMatrix, EulerAnglesRoundTrip)
{
    std::mt19937 rng(13);
    // The angles x, y, z and x + pi, pi - y, z + pi give the same matrix, so y = 2 could come back
    // as 1.14. Keeping y inside a quarter turn and x and z inside a half turn leaves one answer to
    // compare with.
    std::uniform_real_distribution<float> full(-3.1f, 3.1f), half(-1.55f, 1.55f);
    for (int n = 0; n < 50; ++n) {
        float x = full(rng), y = half(rng), z = full(rng);
        MkMatrix m;
        Mk3DMatrixFromEulerAngles(m, x, y, z);
        float rx, ry, rz;
        Mk3DMatrixToEulerAngles(m, &rx, &ry, &rz);
        EXPECT_NEAR(rx, x, 1e-3f);
        EXPECT_NEAR(ry, y, 1e-3f);
        EXPECT_NEAR(rz, z, 1e-3f);
    }
}

TEST(MkMatrix, EulerAnglesAtGimbalLockGiveTheSameMatrix)
{
    // With y at a quarter turn, X and Z turn about the same line and only a combination of them
    // survives: z - x = -1.3 for the positive y, z + x = -0.5 for the negative one. The original
    // angles can't be recovered, so rz is fixed at 0, rx carries the whole turn (1.3 or -0.5), and
    // the matrices are compared instead.
    for (float y : {PI / 2, -PI / 2}) {
        MkMatrix m, back;
        Mk3DMatrixFromEulerAngles(m, 0.4f, y, -0.9f);
        float rx, ry, rz;
        Mk3DMatrixToEulerAngles(m, &rx, &ry, &rz);
        EXPECT_EQ(rz, 0.0f);
        Mk3DMatrixFromEulerAngles(back, rx, ry, rz);
        ExpectNear(back, m, 1e-3f);
    }
}

TEST(MkQuaternion, MatrixConversionsMatchGlm)
{
    for (const AxisAngle& c : ROTATIONS) {
        SCOPED_TRACE(c.name);
        MkQuaternion q = MkQuaternion::FromRotation(c.axis, c.angle);
        glm::quat g = glm::angleAxis(c.angle, glm::normalize(ToGlm(c.axis)));
        ExpectSameRotation(q, FromGlm(g));
        MkMatrix ours;
        MkQuaternionToMatrix(ours, q);
        ExpectNear(ours, FromGlm(glm::mat4_cast(g)));
        // A quaternion and its negative are the same turn, so signs may differ. For the 4 radian
        // row angleAxis gives x near -0.79, while quat_cast makes its largest component positive
        // and returns the negated one.
        ExpectSameRotation(MkQuaternionFromMatrix(ours), FromGlm(glm::quat_cast(glm::mat4_cast(g))));
    }
}

TEST(MkQuaternion, FromMatrixIgnoresScale)
{
    MkMatrix m;
    Mk3DMatrixFromRotation(m, MkVector(1, 1, 0), 0.8f);
    MkMatrix scaled = m;
    // The rows are scaled by 2, 3 and 4, so dividing the whole matrix by one common factor isn't
    // enough; each axis has to be normalized by itself.
    for (int i = 0; i < 3; ++i)
        scaled.SetRow(i, m.GetRow(i) * (2.0f + i));
    ExpectSameRotation(MkQuaternionFromMatrix(scaled), MkQuaternionFromMatrix(m));
}

TEST(MkQuaternion, NormalizeHandlesHugeTinyAndDegenerateValues)
{
    // This turn has equal y and w and no x or z, so every row below is a multiple of it and must
    // normalize to the same rotation.
    const MkQuaternion quarterTurnAboutY = MkQuaternion::FromRotation(MkVector(0, 1, 0), HALF_PI);
    const struct {
        const char* name;
        MkQuaternion q;
    } sameTurn[] = {
        {"huge: the squared length overflows", {0, 1e30f, 0, 1e30f}},
        {"near the float maximum: even the sum overflows", {0, 3e38f, 0, 3e38f}},
        {"tiny: the squared length vanishes", {0, 1e-30f, 0, 1e-30f}},
        {"denormal: the reciprocal would overflow", {0, 1e-40f, 0, 1e-40f}},
    };
    for (const auto& c : sameTurn) {
        SCOPED_TRACE(c.name);
        MkQuaternion q = c.q;
        q.Normalize();
        ExpectSameRotation(q, quarterTurnAboutY);
    }
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // A NaN compares unequal to everything, so the exact comparison also catches one that survives
    // normalizing.
    for (MkQuaternion q : {MkQuaternion(0, 0, 0, 0), MkQuaternion(nan, 0, 0, 1)}) {
        q.Normalize();
        EXPECT_EQ(q, MkQuaternion());
    }
}

TEST(MkQuaternion, ProductAppliesRightFirst)
{
    // The two axes differ, so the turns don't commute and a swapped product order would show.
    MkQuaternion a = MkQuaternion::FromRotation(MkVector(0, 1, 0), 0.5f);
    MkQuaternion b = MkQuaternion::FromRotation(MkVector(1, 0, 0), 1.2f);
    MkMatrix ma, mb, mab, viaMatrices;
    MkQuaternionToMatrix(ma, a);
    MkQuaternionToMatrix(mb, b);
    MkQuaternionToMatrix(mab, a * b);
    Mk3DMultiplyMatrix(viaMatrices, ma, mb); // b first, then a
    ExpectNear(mab, viaMatrices);
}

TEST(MkQuaternion, SlerpMatchesGlmAndTakesTheShortArc)
{
    MkQuaternion from = MkQuaternion::FromRotation(MkVector(0, 1, 0), 0.2f);
    MkQuaternion to = MkQuaternion::FromRotation(MkVector(1, 0, 1), 2.5f);
    for (float t : {0.0f, 0.25f, 0.5f, 0.9f, 1.0f}) {
        SCOPED_TRACE(t);
        ExpectSameRotation(Slerp(t, from, to), FromGlm(glm::slerp(ToGlm(from), ToGlm(to), t)));
    }
    // The same rotation written with the opposite sign still interpolates the short way.
    MkQuaternion negated(-to.x, -to.y, -to.z, -to.w);
    // The dot product of from and to is about 0.31, and negating one makes it -0.31. Slerp has to
    // flip a sign then, or it would go the long way round.
    ExpectSameRotation(Slerp(0.5f, from, negated), Slerp(0.5f, from, to));
    // Nearly equal quaternions stay unit length.
    MkQuaternion close = MkQuaternion::FromRotation(MkVector(0, 1, 0), 0.2001f);
    // The two are so close that their dot product rounds to about 1, where dividing by the sine of
    // the angle between them breaks down.
    MkQuaternion mid = Slerp(0.5f, from, close);
    EXPECT_NEAR(mid.SquareMagnitude(), 1.0f, 1e-5f);
}

TEST(MkVector, CrossProductIsLeftHandedFrameOfAxes)
{
    ExpectNear(CrossProduct(MkVector::axisX(), MkVector::axisY()), MkVector(0, 0, 1));
    ExpectNear(CrossProduct(MkVector::axisY(), MkVector::axisZ()), MkVector(1, 0, 0));
    ExpectNear(FromGlm(glm::cross(glm::vec3(1, 2, 3), glm::vec3(-4, 0.5f, 2))),
               CrossProduct(MkVector(1, 2, 3), MkVector(-4, 0.5f, 2)));
}

TEST(MkVector, UnitVectorOfAnyLengthAndNoneWithoutDirection)
{
    struct Case {
        const char* name;
        MkVector v;
        bool hasDirection;
        MkVector unit;
    };
    const float inf = std::numeric_limits<float>::infinity();
    const Case cases[] = {
        {"ordinary", {0, 3, 4}, true, {0, 0.6f, 0.8f}},
        {"huge: its squared length overflows", {3e30f, 4e30f, 0}, true, {0.6f, 0.8f, 0}},
        {"tiny: its squared length vanishes", {0, 0, -1e-30f}, true, {0, 0, -1}},
        {"denormal", {1e-40f, 0, 1e-40f}, true, {0.70710678f, 0, 0.70710678f}},
        {"zero", {0, 0, 0}, false, {}},
        {"infinite", {inf, 0, 0}, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The nines mark the output: a vector without direction must return false and leave them
        // in place. The unit column of those rows is therefore not used.
        MkVector unit(9, 9, 9);
        EXPECT_EQ(MkUnitVector(c.v, unit), c.hasDirection);
        ExpectNear(unit, c.hasDirection ? c.unit : MkVector(9, 9, 9));
    }
}

TEST(MkVector, NormalizeLeavesZeroVectorAlone)
{
    MkVector zero;
    zero.Normalize();
    // Dividing by the zero length would give NaN, which fails this comparison. The member and the
    // free function must both return zero unchanged.
    EXPECT_EQ(zero, MkVector(0, 0, 0));
    EXPECT_EQ(Normalize(MkVector()), MkVector(0, 0, 0));
    ExpectNear(Normalize(MkVector(0, 3, 4)), MkVector(0, 0.6f, 0.8f));
}

} // namespace
