// CKEntityAnimation: key tracks, their interpolation and the posing of the entity.
#include "host/CKEntityAnimation.h"

#include "host/CK3dEntity.h"
#include "host/CKContext.h"

#include <algorithm>
#include <cmath>

namespace {

bool IsFinite(const MkQuaternion& q)
{
    return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w);
}

// The blends, as lambdas so that each sampling inlines its own.
const auto LERP = [](float t, const MkVector& a, const MkVector& b) { return a + (b - a) * t; };
const auto SLERP = [](float t, const MkQuaternion& a, const MkQuaternion& b) { return Slerp(t, a, b); };

// The value of a track at a frame: held before the first key and after the last, and between
// two keys blended by `blend(t, a, b)` with t the share of the way from one to the other. The
// key pair is found by bisection, so long tracks cost log2(keys) comparisons.
template <class Track, class Blend> auto Sample(const Track& track, float frame, Blend blend)
{
    if (!(frame > track.front().Frame)) // NaN cannot reach here: SetStep refuses it
        return track.front().Value;
    if (frame >= track.back().Frame)
        return track.back().Value;
    auto next = std::upper_bound(track.begin(), track.end(), frame,
                                 [](float f, const auto& key) { return f < key.Frame; });
    auto previous = next - 1;
    float t = (frame - previous->Frame) / (next->Frame - previous->Frame);
    return blend(t, previous->Value, next->Value);
}

} // namespace

CK3dEntity* CKEntityAnimation::GetEntity() const
{
    // The id was a 3D entity's when it was set, and ids are never given again: the object is
    // that entity or, once it is deleted, nothing.
    return static_cast<CK3dEntity*>(GetCKContext()->GetObject(Entity));
}

void CKEntityAnimation::SetEntity(CK3dEntity* entity) { Entity = entity ? entity->GetID() : 0; }

CKBOOL CKEntityAnimation::SetLength(float frames)
{
    if (!(frames >= 0.0f) || !std::isfinite(frames))
        return FALSE;
    Length = frames;
    return TRUE;
}

template <class T> CKBOOL CKEntityAnimation::SetKey(std::vector<Key<T>>& track, float frame, const T& value)
{
    auto at = std::lower_bound(track.begin(), track.end(), frame,
                               [](const Key<T>& key, float f) { return key.Frame < f; });
    if (at != track.end() && at->Frame == frame)
        at->Value = value;
    else
        track.insert(at, Key<T>{frame, value});
    return TRUE;
}

CKBOOL CKEntityAnimation::SetPositionKey(float frame, const MkVector& position)
{
    if (!std::isfinite(frame) || !::IsFinite(position))
        return FALSE;
    return SetKey(Positions, frame, position);
}

CKBOOL CKEntityAnimation::SetRotationKey(float frame, const MkQuaternion& rotation)
{
    bool zero = rotation.x == 0.0f && rotation.y == 0.0f && rotation.z == 0.0f && rotation.w == 0.0f;
    if (!std::isfinite(frame) || !IsFinite(rotation) || zero)
        return FALSE;
    MkQuaternion unit = rotation;
    return SetKey(Rotations, frame, unit.Normalize());
}

CKBOOL CKEntityAnimation::SetScaleKey(float frame, const MkVector& scale)
{
    if (!std::isfinite(frame) || !::IsFinite(scale))
        return FALSE;
    return SetKey(Scales, frame, scale);
}

void CKEntityAnimation::ClearKeys()
{
    Positions.clear();
    Rotations.clear();
    Scales.clear();
}

CKDWORD CKEntityAnimation::GetPose(float frame, MkVector* position, MkQuaternion* rotation, MkVector* scale) const
{
    CKDWORD parts = 0;
    if (!Positions.empty()) {
        parts |= POSE_POSITION;
        if (position)
            *position = Sample(Positions, frame, LERP);
    }
    if (!Rotations.empty()) {
        parts |= POSE_ROTATION;
        if (rotation)
            *rotation = Sample(Rotations, frame, SLERP);
    }
    if (!Scales.empty()) {
        parts |= POSE_SCALE;
        if (scale)
            *scale = Sample(Scales, frame, LERP);
    }
    return parts;
}

void CKEntityAnimation::SetStep(float step, CKDWORD)
{
    if (!std::isfinite(step))
        return;
    Step = step;
    CK3dEntity* entity = GetEntity();
    if (!entity)
        return;
    // A huge step overflows to an infinite frame, which lies after every key: the last pose.
    float frame = Length > 0.0f ? step * Length : 0.0f;
    MkVector position, scale;
    MkQuaternion rotation;
    CKDWORD parts = GetPose(frame, &position, &rotation, &scale);
    if (parts == 0)
        return; // no keys: nothing to pose

    // The parts without keys stay as the entity has them.
    const MkMatrix& local = entity->GetLocalMatrix();
    if (!(parts & POSE_POSITION))
        position = local.GetRow(3);
    if (!(parts & POSE_SCALE))
        entity->GetScale(&scale, TRUE);
    MkVector axes[3];
    if (parts & POSE_ROTATION) {
        MkMatrix turn;
        MkQuaternionToMatrix(turn, rotation);
        for (int i = 0; i < 3; ++i)
            axes[i] = turn.GetRow(i);
    } else {
        // The unit axes in the parent's frame, which the entity keeps even when scaled to zero.
        entity->GetOrientation(&axes[2], &axes[1], &axes[0], entity->GetParent());
    }
    MkMatrix pose = MkMatrix::Identity();
    for (int i = 0; i < 3; ++i)
        pose.SetRow(i, axes[i] * scale[i]);
    pose.SetRow(3, position);
    entity->SetLocalMatrix(pose, FALSE);
}
