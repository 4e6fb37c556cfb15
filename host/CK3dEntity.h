// CK3dEntity: an object placed in 3D, in a hierarchy. Its local matrix (relative to its parent)
// is the stored truth; the world matrix and its inverse are caches recomputed lazily, held only
// by an entity that needs them (host/detail/CK3dEntityWorldCache.h).
//
// Frames: every operation that takes a referential `ref` reads or writes its values in the
// frame of that entity (its world matrix, scale included); a null ref means the world frame.
// Orientations are the exception (SetOrientation, GetOrientation, SetQuaternion, GetQuaternion):
// they are read and written against ref's rotation only, its world dir axis and its up axis
// made perpendicular to it, so that an orientation given in an unevenly scaled or sheared
// referential stays a rotation and points where it was asked to.
// keepChildren TRUE leaves the children where they are in the world (their local matrices
// change); FALSE carries them along.
//
// Scale is the length of the local axes (GetScale with local TRUE) or of the world axes (local
// FALSE). Orientation operations keep the entity's scale unless they say otherwise.
//
// Matrices stay in the usable range: the sizes of each row's components add up to less than
// 1e19, so that squared lengths, and so scales, unit axes and distances, are finite too. A
// change whose local matrix would leave that range, or its world matrix where the change
// computes it (every change but a Translate whose children follow), or which would need the
// inverse of a degenerate (zero-scaled) frame, is dropped and the entity is left as it was. A
// change checks only the entity it is made to; an entity whose world matrix would leave the
// range otherwise (through a change above it, or such a Translate) keeps its last usable world
// matrix until it is back in range.
//
// Cost: a change of an entity is O(1) plus O(children) when keepChildren is TRUE; children's
// world matrices are recomputed when asked for. GetWorldMatrix of a root, or of an entity that
// nothing has changed since its last query, is a plain read. An entity's first parent, and the
// first query of its inverse, allocate the block its cached matrices live in, once.
#pragma once

#include "host/CKContext.h"
#include "host/CKObject.h"
#include "host/CKRenderObject.h"
#include "host/PlacementRange.h"
#include "host/detail/CK3dEntityWorldCache.h"
#include "host/detail/CKChangeEpochs.h"
#include "math/MkBbox.h"
#include "math/MkMatrix.h"
#include "math/MkQuaternion.h"
#include "math/MkVector.h"

#include <cmath>
#include <vector>

class CKMesh;

// Entities are aligned to a cache line: the members a placement change of a root touches
// (LocalMatrix to the cache's WorldStamp) then always sit in the same three lines, at the same
// offsets within them, which streams best when many entities turn a frame. The object's size is
// a multiple of the line too; CK3dEntity.cpp holds both with static_asserts.
class alignas(64) CK3dEntity : public CKRenderObject {
public:
    static constexpr CK_CLASSID ClassId = CKCID_3DENTITY;
    CK_CLASSID GetClassID() const override { return ClassId; }

    // Whether a placement matrix is in the usable range (see the top of this file): what a
    // host application checks before handing one over, since a change out of it is dropped.
    static bool IsInUsableRange(const MkMatrix& matrix);

    // --- Hierarchy --------------------------------------------------------------------------
    // keepWorldPos TRUE keeps the entity's world placement (its local matrix changes); FALSE
    // keeps its local matrix. Null parent: the entity becomes a root. A parent that is the
    // entity itself or one of its descendants is refused (FALSE, nothing changes), and so is
    // a move with the new parent out of the usable range.
    CKBOOL SetParent(CK3dEntity* parent, CKBOOL keepWorldPos = TRUE);
    CK3dEntity* GetParent() const { return Parent; }
    // child->SetParent(this, keepWorldPos). A null child is refused (FALSE, nothing changes).
    CKBOOL AddChild(CK3dEntity* child, CKBOOL keepWorldPos = TRUE);
    CKBOOL RemoveChild(CK3dEntity* child);
    int GetChildCount() const { return static_cast<int>(Children.size()); }
    CK3dEntity* GetChild(int i) const;
    bool IsDescendantOf(const CK3dEntity* ancestor) const;

    // --- Placement ------------------------------------------------------------------------
    // Turns the entity by angle about axis (a direction in ref's frame) through its own
    // position. A zero axis turns nothing.
    void Rotate(const MkVector& axis, float angle, CK3dEntity* ref = nullptr, CKBOOL keepChildren = FALSE);
    void Rotate(float x, float y, float z, float angle, CK3dEntity* ref = nullptr, CKBOOL keepChildren = FALSE);
    // Moves the entity by vector, a displacement in ref's frame.
    void Translate(const MkVector& vector, CK3dEntity* ref = nullptr, CKBOOL keepChildren = FALSE);
    // Multiplies the scale per component (local: along the entity's own axes).
    void AddScale(const MkVector& scale, CKBOOL keepChildren = FALSE, CKBOOL local = TRUE);
    // Inline for a root with no children to keep in place (a follower placed on its path every
    // frame): its local position is its world position, checked once. SetPositionInFrames for
    // the rest.
    void SetPosition(const MkVector& position, CK3dEntity* ref = nullptr, CKBOOL keepChildren = FALSE)
    {
        if (Parent || (keepChildren && !Children.empty())) {
            SetPositionInFrames(position, ref, keepChildren);
            return;
        }
        MkVector world = position;
        if (ref)
            Mk3DMultiplyMatrixVector(world, ref->GetWorldMatrix(), position);
        if (!IsUsableRow(world))
            return;
        LocalMatrix.SetRow(3, world);
        MarkChanged();
    }
    void GetPosition(MkVector* position, CK3dEntity* ref = nullptr) const
    {
        if (position && !ref)
            *position = GetWorldMatrix().GetRow(3);
        else if (position)
            GetPositionIn(position, ref);
    }
    // Sets the axes, given in ref's frame: dir (Z), up (Y) and right (X; computed as up x dir
    // when null). They are normalised; a zero or non-finite axis drops the call.
    void SetOrientation(const MkVector& dir, const MkVector& up, const MkVector* right = nullptr,
                        CK3dEntity* ref = nullptr, CKBOOL keepChildren = FALSE)
    {
        if (ref || Parent || (keepChildren && !Children.empty()))
            SetOrientationInFrames(dir, up, right, ref, keepChildren);
        else if (right)
            TurnRoot(*right, up, dir);
        else
            TurnRoot(CrossProduct(up, dir), up, dir);
    }
    // Unit axes in ref's frame; any out-pointer may be null.
    void GetOrientation(MkVector* dir, MkVector* up, MkVector* right = nullptr, CK3dEntity* ref = nullptr) const
    {
        if (right)
            *right = UnitWorldAxis(0, ref);
        if (up)
            *up = UnitWorldAxis(1, ref);
        if (dir)
            *dir = UnitWorldAxis(2, ref);
    }
    // Orientation from a quaternion in ref's frame. keepScale FALSE resets the scale to 1.
    void SetQuaternion(const MkQuaternion& quaternion, CK3dEntity* ref = nullptr, CKBOOL keepChildren = FALSE,
                       CKBOOL keepScale = TRUE);
    void GetQuaternion(MkQuaternion* quaternion, CK3dEntity* ref = nullptr) const;
    // local TRUE: the lengths of the local axes; FALSE: of the world axes.
    void SetScale(const MkVector& scale, CKBOOL keepChildren = FALSE, CKBOOL local = TRUE)
    {
        // The scale the axes already have (a scale read and written back around a turn): the
        // rows would come out as they are, so nothing changes and nothing needs recomputing.
        if (!(local && scale == LocalScale))
            ChangeScale(scale, keepChildren, local);
    }
    void GetScale(MkVector* scale, CKBOOL local = TRUE) const
    {
        if (scale && local)
            *scale = LocalScale;
        else if (scale)
            GetWorldScale(scale);
    }

    void SetLocalMatrix(const MkMatrix& matrix, CKBOOL keepChildren = FALSE);
    const MkMatrix& GetLocalMatrix() const { return LocalMatrix; }
    void SetWorldMatrix(const MkMatrix& matrix, CKBOOL keepChildren = FALSE);
    const MkMatrix& GetWorldMatrix() const
    {
        if (!Parent)
            return LocalMatrix; // a root's world matrix is its local matrix
        UpdateWorld();
        return Cache.Matrices->WorldMatrix; // made before the entity took its parent
    }
    // The inverse of the world matrix; the identity when the world matrix is degenerate.
    const MkMatrix& GetInverseWorldMatrix() const;

    // A point of this entity's local frame, expressed in ref's frame (world when null).
    void Transform(MkVector* result, const MkVector& point, CK3dEntity* ref = nullptr) const;
    // A point of ref's frame (world when null), expressed in this entity's local frame.
    void InverseTransform(MkVector* result, const MkVector& point, CK3dEntity* ref = nullptr) const;
    // The same for directions (no translation).
    void TransformVector(MkVector* result, const MkVector& vector, CK3dEntity* ref = nullptr) const;
    void InverseTransformVector(MkVector* result, const MkVector& vector, CK3dEntity* ref = nullptr) const;

    // --- Visibility and flags ---------------------------------------------------------------
    // VISIBILITY_HIDE, VISIBILITY_SHOW or VISIBILITY_HIDE_HIERARCHY; other values are ignored.
    void SetVisibility(int mode);
    int GetVisibility() const { return Visibility; }
    // The entity's own flag: false after mode 0 or 2.
    CKBOOL IsVisible() const { return Visibility == VISIBILITY_SHOW; }
    // Whether an ancestor is hidden with its hierarchy. Answered from a cache kept per entity
    // while no parent or visibility changes, so that asking it of every entity of a deep chain
    // costs the chain once, not once per ancestor.
    CKBOOL IsHiddenByParent() const;
    // Drawn: visible itself and not hidden by an ancestor.
    bool IsDrawn() const { return IsVisible() && !IsHiddenByParent(); }
    CKDWORD GetEntityFlags() const { return EntityFlags; }
    void SetEntityFlags(CKDWORD flags) { EntityFlags = flags; }

    // --- Geometry ---------------------------------------------------------------------------
    // The mesh the entity shows, held by id (null when none or when it was deleted). A flat
    // entity has no mesh (its geometry is its size) and refuses one (FALSE); null removes it.
    CKMesh* GetActiveMesh() const;
    CKBOOL SetMesh(CKMesh* mesh);

    // --- What the renderer sees -------------------------------------------------------------
    // The world centre of the entity's own geometry (the centre of its local box), or its
    // position when it has none.
    MkVector GetCentre() const;
    // The radius of a sphere about GetCentre() that holds the entity's own geometry in the
    // world, however its frame is turned, scaled or sheared (the farthest corner of its box);
    // 0 without geometry.
    float GetBoundingRadius() const;
    // GetCentre and GetBoundingRadius at once.
    void GetBoundingSphere(MkVector& centre, float& radius) const;
    // Changes whenever the world matrix changes (brought up to date first): what is worked out
    // from it, with the mesh (the context's Geometry epoch), stays good while this stays put.
    uint64_t GetWorldStamp() const
    {
        if (Parent)
            UpdateWorld();
        return Cache.WorldStamp;
    }
    // Whether the render context being drawn (CKContext::GetDrawnRenderContext) sees none of
    // the entity's own geometry: its bounding sphere lies wholly outside one side of that
    // context's view frustum. FALSE outside a render.
    CKBOOL IsOutOfView() const;

    // --- Boxes ------------------------------------------------------------------------------
    // The entity's own box in its local frame: its mesh's box, or an empty box without one.
    virtual MkBbox GetLocalBox() const;
    // The box of the entity alone (local FALSE: in world coordinates).
    MkBbox GetOwnBox(CKBOOL local = FALSE) const;
    // World box of the entity and everything below it (local is accepted for the host's
    // signature; only world boxes are given). An entity with no geometry below it gives the
    // box of its position.
    MkBbox GetHierarchyBox(CKBOOL local = FALSE) const;

protected:
    friend class CKContext;
    CK3dEntity(CKContext* context, const char* name);
    void PreDelete() override;

    // Entities that something else measures (a curve's control points) ask to hear of every
    // change of their placement or parent, and may refuse a new parent. Other entities pay one
    // test of a flag that shares a cache line with what a change writes anyway.
    void SetNotifiesPlacement(bool notifies) { NotifiesPlacement = notifies; }
    virtual void PlacementChanged() {}
    virtual bool AcceptsParent(const CK3dEntity* /*parent*/) const { return true; }

private:
    // --- Placement changes: validate, then commit (CK3dEntity.cpp) ---------------------------
    // Every change of the local matrix goes through Place, or, where a change writes only the
    // position or only the axes and has no children to keep in place, through PlacePosition or
    // PlaceAxes, which write only what changes where Place measures and checks a whole matrix;
    // SetOrientation on a root in the world writes its rows itself. Each checks the new placement
    // against the usable range first and leaves the entity as it was when it fails; each ends in
    // MarkChanged, the one place the world-matrix cache learns of a change.
    //
    // The general path: a whole local matrix (made affine). `unitAxes` and `scale`, when given,
    // are the unit directions and lengths rows 0..2 were built from, kept as they are so that a
    // zero-scaled axis keeps its direction; otherwise they are measured from the rows.
    bool Place(const MkMatrix& local, CKBOOL keepChildren, const MkVector* unitAxes = nullptr,
               const MkVector* scale = nullptr);
    // A new world matrix, converted to the parent's frame, through Place.
    bool PlaceWorld(const MkMatrix& world, CKBOOL keepChildren);
    // Row 3 alone, children following. `world`, when the caller has it, is checked too.
    bool PlacePosition(const MkVector& local, const MkVector* world);
    // Rows 0..2 from unit axes and a finite scale, children following.
    bool PlaceAxes(const MkVector axes[3], const MkVector& scale);
    // Writes a usable affine local matrix, measuring the lengths of its axes and the directions
    // of the non-zero ones. Marks nothing: the caller ends with MarkChanged.
    void WriteLocal(const MkMatrix& local);

    // --- The world-matrix cache (CK3dEntityWorldCache.cpp) ------------------------------------
    // Records a change of the local matrix, and of the parent when `parentChanged`: counts it
    // in the context's epochs, marks the entity's cache and tells an entity that listens.
    // Inline: every placement change ends here, and the cheapest changes pay for a call
    // (bench/EntityBench).
    void MarkChanged(bool parentChanged = false)
    {
        Cache.LocalChanged = true;
        CKChangeEpochs* epochs = Epochs;
        epochs->TransformChanged();
        if (parentChanged)
            epochs->HierarchyChanged();
        if (!Parent) {
            // A root's world matrix is its local matrix: its stamp moves with every change.
            Cache.WorldStamp = epochs->NewWorldStamp();
            Cache.InverseValid = false;
        }
        if (NotifiesPlacement)
            PlacementChanged();
    }
    // Brings the cached world matrices of this entity and its ancestors up to date. Nothing has
    // moved since the last check when the context's epoch is the one seen then.
    void UpdateWorld() const
    {
        if (Cache.CheckedEpoch != Epochs->Transform())
            RefreshAncestry();
    }
    void RefreshAncestry() const;
    // The world matrix as cached: the local matrix for a root (kept current by MarkChanged).
    const MkMatrix& World() const { return Parent ? Cache.Matrices->WorldMatrix : LocalMatrix; }
    // The block of the world matrix and its inverse, made the first time it is needed (before
    // the entity takes a parent, or for its inverse) and kept until the entity goes.
    CK3dEntityWorldMatrices& WorldMatrices() const;
    void RefreshWorld(uint64_t epoch) const;
    // The inverse world matrix of ref (the identity for null); false when ref is degenerate.
    static bool InverseFrameOf(const CK3dEntity* ref, MkMatrix& inverse);
    // The general cases of the inline accessors above.
    void GetWorldScale(MkVector* scale) const;
    void GetPositionIn(MkVector* position, const CK3dEntity* ref) const;
    void ChangeScale(const MkVector& scale, CKBOOL keepChildren, CKBOOL local);
    // Axis i of the entity (0 right, 1 up, 2 dir), unit, in ref's frame (world when null).
    MkVector UnitWorldAxis(int i, const CK3dEntity* ref) const
    {
        if (!ref) {
            MkVector axis = GetWorldMatrix().GetRow(i);
            float squared = axis.SquareMagnitude();
            if (squared > 1e-24f && squared <= 3.4e38f) // the usual case (NaN fails both tests)
                return axis * (1.0f / std::sqrt(squared));
        }
        return UnitAxisIn(i, ref);
    }
    MkVector UnitAxisIn(int i, const CK3dEntity* ref) const;
    // The usual turn, a root's in the world: the axes become the rows at the current scale, which
    // stays as it is. Defined here, so that a behaviour's turn reaches it by a direct call inside
    // its own library rather than by a call into the host's library (bench/LookAtSceneBench).
    // The axes come by reference, and every function on the way here from a behaviour's turn
    // (OrientTowards) takes its vectors so, for this reason: passed by value, a vector the caller
    // has just written a component at a time is read back whole to fill the argument registers,
    // and that read waits until the writes reach the cache.
    void TurnRoot(const MkVector& givenRight, const MkVector& givenUp, const MkVector& givenDir)
    {
        MkVector right(givenRight.x, givenRight.y, givenRight.z);
        MkVector up(givenUp.x, givenUp.y, givenUp.z);
        MkVector dir(givenDir.x, givenDir.y, givenDir.z);
        if (!MakeUnitAxis(right) || !MakeUnitAxis(up) || !MakeUnitAxis(dir))
            return;
        const MkVector rows[3] = {right * LocalScale.x, up * LocalScale.y, dir * LocalScale.z};
        // Turning can take a long axis out of the usable range (a row's sum grows toward the
        // diagonal): such a turn is refused, as any change out of the range is.
        if (!AreUsableAxisRows(rows))
            return;
        LocalMatrix.SetRow(0, rows[0]);
        LocalMatrix.SetRow(1, rows[1]);
        LocalMatrix.SetRow(2, rows[2]);
        UnitAxes[0] = right;
        UnitAxes[1] = up;
        UnitAxes[2] = dir;
        MarkChanged();
    }
    // SetPosition's other cases: a parent, or children to keep in place.
    void SetPositionInFrames(const MkVector& position, CK3dEntity* ref, CKBOOL keepChildren);
    // SetOrientation's other cases (a referential, a parent, or children to keep in place): the
    // axes are brought to the parent's frame first.
    void SetOrientationInFrames(const MkVector& dir, const MkVector& up, const MkVector* right, CK3dEntity* ref,
                                CKBOOL keepChildren);
    // Rows 0..2 from unit axes and a finite scale: PlaceAxes, or Place with children to keep.
    void SetLocalAxes(const MkVector axes[3], const MkVector& scale, CKBOOL keepChildren);

    // Members are ordered by use: what a placement change of a root entity reads or writes
    // comes first, from a 16-byte boundary, and spans three cache lines.
    alignas(16) MkMatrix LocalMatrix = MkMatrix::Identity();
    // Unit directions of the local axes as last seen with a non-zero length, so that an axis
    // scaled to zero can grow again in the same direction.
    MkVector UnitAxes[3] = {MkVector(1, 0, 0), MkVector(0, 1, 0), MkVector(0, 0, 1)};
    // The lengths of the local axes (what GetScale with local TRUE answers), kept with them.
    MkVector LocalScale = MkVector(1, 1, 1);
    bool NotifiesPlacement = false;
    // In the bytes the flag above would leave as padding before the pointers.
    mutable bool HiddenByParent = false; // cached IsHiddenByParent
    int Visibility = VISIBILITY_SHOW;
    CK3dEntity* Parent = nullptr;
    // The context's epochs, beside the members above: a change counts itself there.
    CKChangeEpochs* Epochs = nullptr;
    mutable CK3dEntityWorldCache Cache;
    std::vector<CK3dEntity*> Children;
    mutable uint64_t HiddenTransformEpoch = 0; // the epochs HiddenByParent was computed in
    mutable uint64_t HiddenVisibilityEpoch = 0;
    CKDWORD EntityFlags = 0;
    CK_ID Mesh = 0;
};
