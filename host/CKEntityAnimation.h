// CKEntityAnimation: keys of position, rotation and scale on a timeline of frames, which pose
// one 3D entity. Step s shows the pose at frame s x length.
//
// Each of the three parts is a track of its own: a key may give any of them, and a part is
// interpolated between the keys that give it, positions and scales linearly and rotations by
// spherical interpolation along the shorter arc. Before a track's first key the part is that
// key's, after its last key the last key's, so a step below 0 or above 1 shows the pose of the
// nearest end of the keys. A part with no key is left as the entity has it.
//
// Values are those of the entity's local placement, in its parent's frame (the world for a
// root): the position, the rotation of its axes and the scale along them. Posing the entity
// carries its children along. A pose the entity refuses (out of the usable range, see
// CK3dEntity.h) leaves the entity where it was.
#pragma once

#include "host/CKAnimation.h"
#include "math/MkQuaternion.h"
#include "math/MkVector.h"

#include <vector>

class CK3dEntity;

class CKEntityAnimation : public CKAnimation {
public:
    static constexpr CK_CLASSID ClassId = CKCID_ENTITYANIMATION;
    CK_CLASSID GetClassID() const override { return ClassId; }

    // The entity it poses, held by id: null when none or when it has been deleted.
    CK3dEntity* GetEntity() const;
    void SetEntity(CK3dEntity* entity);

    // The length of the timeline in frames (0 until set). A negative or non-finite length is
    // refused (FALSE, nothing changes); with length 0 every step shows frame 0.
    float GetLength() const { return Length; }
    CKBOOL SetLength(float frames);

    // Adds a key to a part's track, or replaces the one at the same frame. A non-finite frame or
    // value is refused (FALSE), and so is a rotation of no length; rotations are normalised.
    CKBOOL SetPositionKey(float frame, const MkVector& position);
    CKBOOL SetRotationKey(float frame, const MkQuaternion& rotation);
    CKBOOL SetScaleKey(float frame, const MkVector& scale);
    int GetPositionKeyCount() const { return static_cast<int>(Positions.size()); }
    int GetRotationKeyCount() const { return static_cast<int>(Rotations.size()); }
    int GetScaleKeyCount() const { return static_cast<int>(Scales.size()); }
    void ClearKeys();

    // The parts of the pose at a frame that have keys; each out-pointer may be null.
    enum PosePart : CKDWORD { POSE_POSITION = 1, POSE_ROTATION = 2, POSE_SCALE = 4 };
    CKDWORD GetPose(float frame, MkVector* position, MkQuaternion* rotation, MkVector* scale) const;

    // Poses the entity at frame step x length and remembers the step. A non-finite step is
    // refused: the entity and the step stay as they were. `flags` is accepted for the host's
    // signature; this host gives it no meaning.
    void SetStep(float step, CKDWORD flags = 0);

protected:
    friend class CKContext;
    using CKAnimation::CKAnimation;

private:
    template <class T> struct Key {
        float Frame;
        T Value;
    };
    template <class T> static CKBOOL SetKey(std::vector<Key<T>>& track, float frame, const T& value);

    CK_ID Entity = 0;
    float Length = 0.0f;
    // Each track is sorted by strictly rising frames.
    std::vector<Key<MkVector>> Positions;
    std::vector<Key<MkQuaternion>> Rotations;
    std::vector<Key<MkVector>> Scales;
};
