// OrientTowards: blend the selected axis toward a direction, rebuild the frame, roll, keep scale.
#include "behaviors/constraint/OrientTowards.h"

#include <cmath>

namespace {

// Which of the entity's axes is aligned: its right (X), up (Y) or dir (Z). The frame's
// other two axes are A (the first cross product) and B (the third axis, the one returned):
//     X:  A = W x H (dir),    B = A x W (up)
//     Y:  A = H x W (dir),    B = W x A (right)
//     Z:  A = H x W (right),  B = W x A (up)
// For X and Z the hint stands for the up axis, for Y for the right axis; in all three
// dir = right x up, the host's left-handed frame.
enum { LETTER_X, LETTER_Y, LETTER_Z };

// Below this squared sine the blended axis and the hint are taken as parallel: their cross
// product is then too short to give a trustworthy direction in single precision.
constexpr float PARALLEL_SINE_SQUARED = 1e-6f;

// Squared lengths of the blended axis within which the cross product across it, rather than
// across its unit w, can neither overflow nor lose precision to denormals.
constexpr float BLEND_SQUARED_MIN = 1e-20f;
constexpr float BLEND_SQUARED_MAX = 1e20f;

// The frame's first cross product A from the unit blended axis w and a hint.
inline MkVector FirstAxis(int letter, const MkVector& w, const MkVector& hint)
{
    return letter == LETTER_X ? CrossProduct(w, hint) : CrossProduct(hint, w);
}

// The third axis B from w and the unit A: unit itself, as w and A are unit and at right angles.
inline MkVector ThirdAxis(int letter, const MkVector& w, const MkVector& a)
{
    return letter == LETTER_X ? CrossProduct(a, w) : CrossProduct(w, a);
}

// The entity's current axis of the given letter, unit, in world coordinates. Inline: as a call it
// made every turn keep its values on the stack across it.
[[gnu::always_inline]] inline MkVector CurrentAxis(const CK3dEntity* entity, int letter)
{
    MkVector axis;
    entity->GetOrientation(letter == LETTER_Z ? &axis : nullptr, letter == LETTER_Y ? &axis : nullptr,
                           letter == LETTER_X ? &axis : nullptr, nullptr);
    return axis;
}

// The axis that plays the hint's part in the entity's current frame (up for X and Z
// alignment, right for Y), turned by the shortest rotation that takes cur onto w (both unit).
// That rotation keeps it perpendicular to the selected axis, so it can never be parallel to w.
MkVector CarriedHint(const CK3dEntity* entity, int letter, const MkVector& cur, const MkVector& w)
{
    MkVector role = CurrentAxis(entity, letter == LETTER_Y ? LETTER_X : LETTER_Y);
    float c = DotProduct(cur, w);
    if (c <= -0.9999f)
        return role; // a half turn: turn about the role axis itself, which it leaves in place
    // Rodrigues' formula with k = cur x w, |k| = sine, c = cosine:
    //     v' = v c + k x v + k (k . v) / (1 + c)
    MkVector k = CrossProduct(cur, w);
    return role * c + CrossProduct(k, role) + k * (DotProduct(k, role) / (1.0f + c));
}

// The world axis least parallel to the unit vector w: the one along w's smallest component.
// Its squared sine with w is at least 2/3. The last resort when even the entity's own axes
// give no frame (a skewed frame set through a raw matrix).
MkVector LeastParallelWorldAxis(const MkVector& w)
{
    float x = std::fabs(w.x), y = std::fabs(w.y), z = std::fabs(w.z);
    if (x <= y && x <= z)
        return MkVector::axisX();
    return y <= z ? MkVector::axisY() : MkVector::axisZ();
}

// With a unit w and a finite hint A is finite; its length is the sine between them (times the
// hint's length, about 1 for every hint used here).
inline bool IsUsableCross(const MkVector& a) { return a.SquareMagnitude() > PARALLEL_SINE_SQUARED; }

} // namespace

MkVector OrientTowards(CK3dEntity* entity, const MkVector& givenDir, int axis, float roll, const MkVector& upHint,
                       float speed, CKBOOL keepChildren, CKBOOL ignoreScale, float wantedLength)
{
    MkVector savedScale(1.0f, 1.0f, 1.0f);
    if (!ignoreScale)
        entity->GetScale(&savedScale, TRUE);

    // A negative axis: drive the positive one toward the opposite direction.
    const MkVector wantedDir = axis & 1 ? givenDir : -givenDir;

    // Pulls a hint fed back from call to call toward world Y; also halves the "no hint" marker.
    // A new vector rather than the argument halved in place, and never given by address: a
    // vector written a part at a time and then read whole stalls the processor.
    const MkVector halved(upHint.x * 0.5f, upHint.y, upHint.z * 0.5f);

    MkVector result = halved;
    if (axis >= AXIS_POSITIVE_X && axis <= AXIS_NEGATIVE_Z) {
        int letter = (axis - 1) / 2;
        MkVector givenHint = halved;
        if (halved.x > 1.5f)
            givenHint = letter == LETTER_Y ? MkVector::axisX() : CurrentAxis(entity, LETTER_Y);

        MkVector cur = CurrentAxis(entity, letter);
        // cur + speed (wantedDir / wantedLength - cur), times wantedLength: only its direction
        // is used below.
        const MkVector blend = wantedLength == 1.0f
                                   ? cur + speed * (wantedDir - cur)
                                   : cur * (wantedLength - speed * wantedLength) + speed * wantedDir;
        MkVector w;
        // The frame is built from the unit blended axis: the cross products give the same
        // directions as from the blend itself, without overflow for extreme speeds.
        if (!MkUnitVector(blend, w)) {
            // Nothing to turn toward: keep the orientation and hand back the current hint axis.
            result = CurrentAxis(entity, letter == LETTER_Y ? LETTER_X : LETTER_Y);
        } else {
            MkVector hint, a;
            bool usable = MkUnitVector(givenHint, hint);
            const float blendSquared = blend.SquareMagnitude();
            if (usable && blendSquared > BLEND_SQUARED_MIN && blendSquared < BLEND_SQUARED_MAX) {
                // A is normalised on its own, so it may be taken across the blend itself: its
                // direction is the same as across w, and its square root and division then run
                // beside w's rather than after them, which shortens the turn's chain of dependent
                // operations by one of each. The parallel test scales with the blend's length.
                a = FirstAxis(letter, blend, hint);
                usable = a.SquareMagnitude() > PARALLEL_SINE_SQUARED * blendSquared;
            } else if (usable) {
                a = FirstAxis(letter, w, hint);
                usable = IsUsableCross(a);
            }
            if (!usable) {
                a = FirstAxis(letter, w, CarriedHint(entity, letter, cur, w));
                if (!IsUsableCross(a))
                    a = FirstAxis(letter, w, LeastParallelWorldAxis(w));
            }
            a.Normalize();
            MkVector b = ThirdAxis(letter, w, a);

            if (letter == LETTER_X)
                entity->SetOrientation(a, b, &w, nullptr, keepChildren);
            else if (letter == LETTER_Y)
                entity->SetOrientation(a, w, &b, nullptr, keepChildren);
            else
                entity->SetOrientation(w, b, &a, nullptr, keepChildren);

            if (roll != 0.0f && std::isfinite(roll)) {
                // About the entity's own selected axis. Given in the entity's frame, that axis has
                // no world direction when the entity is scaled to zero along it; w is then the
                // same axis given in the world.
                MkVector local(letter == LETTER_X ? 1.0f : 0.0f, letter == LETTER_Y ? 1.0f : 0.0f,
                               letter == LETTER_Z ? 1.0f : 0.0f);
                if (entity->GetWorldMatrix().GetRow(letter).SquareMagnitude() > 0.0f)
                    entity->Rotate(local.x, local.y, local.z, roll, entity, keepChildren);
                else
                    entity->Rotate(w.x, w.y, w.z, roll, nullptr, keepChildren);
            }
            result = b;
        }
    }

    if (!ignoreScale)
        entity->SetScale(savedScale, FALSE, TRUE);
    return result;
}
