// CK3dEntity: placement, hierarchy, visibility and boxes. The world-matrix cache the placement
// keeps is in CK3dEntityWorldCache.cpp.
#include "host/CK3dEntity.h"

#include "host/CKContext.h"
#include "host/CKMesh.h"
#include "host/CKRenderContext.h"
#include "host/PlacementRange.h"
#include "host/internal/RoomForOneMore.h"
#include "host/internal/CKContextInternals.h"

#include <algorithm>
#include <cstddef>
#include <cmath>

namespace {

// Whether a local matrix and the world matrix it gives under `parent` are both usable.
bool WorldStaysUsable(const MkMatrix& local, const CK3dEntity* parent)
{
    if (!IsUsablePlacement(local))
        return false;
    if (!parent)
        return true;
    MkMatrix world;
    return MultiplyIfUsable(world, parent->GetWorldMatrix(), local);
}

// Forces column 3 to (0, 0, 0, 1): placements are affine.
MkMatrix Affine(const MkMatrix& m)
{
    MkMatrix r = m;
    r.m[0][3] = r.m[1][3] = r.m[2][3] = 0.0f;
    r.m[3][3] = 1.0f;
    return r;
}

} // namespace

// Five cache lines: a sixth would cost every entity of a scene 64 bytes more.
static_assert(sizeof(CK3dEntity) <= 320, "CK3dEntity grew past five cache lines");

CK3dEntity::CK3dEntity(CKContext* context, const char* name)
    : CKRenderObject(context, name), Epochs(&CKContextInternals::Epochs(*context))
{
    // Held here, where the private members are in reach: what a placement change of a root
    // touches, LocalMatrix to the cache's WorldStamp, starts on a 16-byte boundary and spans
    // three cache lines, the same three in every entity.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof" // offsetof of a class with virtuals: GCC and clang give it
    constexpr size_t first = offsetof(CK3dEntity, LocalMatrix);
    constexpr size_t last = offsetof(CK3dEntity, Cache) + offsetof(CK3dEntityWorldCache, WorldStamp) + sizeof(uint64_t) - 1;
#pragma GCC diagnostic pop
    static_assert(first % 16 == 0 && last / 64 - first / 64 == 2, "a root's placement spans three cache lines");
}

void CK3dEntity::PreDelete()
{
    // Children stay where they are in the world, under this entity's parent; one that cannot
    // be placed under it in the usable range becomes a root where it stands, which always works.
    while (!Children.empty()) {
        CK3dEntity* child = Children.back();
        if (!child->SetParent(Parent, TRUE))
            child->SetParent(nullptr, TRUE);
    }
    SetParent(nullptr, TRUE);
}

// --- Usable range --------------------------------------------------------------------------

bool CK3dEntity::IsInUsableRange(const MkMatrix& matrix) { return IsUsablePlacement(matrix); }

// --- Placement changes: validate, then commit ---------------------------------------------------

void CK3dEntity::WriteLocal(const MkMatrix& local)
{
    LocalMatrix = local;
    for (int i = 0; i < 3; ++i) {
        MkVector row = LocalMatrix.GetRow(i);
        float length = row.Magnitude();
        LocalScale[i] = length;
        if (length > 1e-12f && std::isfinite(length))
            UnitAxes[i] = row * (1.0f / length);
    }
}

bool CK3dEntity::Place(const MkMatrix& matrix, CKBOOL keepChildren, const MkVector* unitAxes, const MkVector* scale)
{
    MkMatrix local = Affine(matrix);
    if (!WorldStaysUsable(local, Parent))
        return false;
    std::vector<MkMatrix>& saved = CKContextInternals::MatrixScratch(*GetCKContext());
    size_t base = saved.size();
    bool keep = keepChildren && !Children.empty();
    if (keep)
        for (CK3dEntity* child : Children)
            saved.push_back(child->GetWorldMatrix());
    if (unitAxes) {
        LocalMatrix = local;
        for (int i = 0; i < 3; ++i)
            UnitAxes[i] = unitAxes[i];
        LocalScale = MkVector(std::fabs(scale->x), std::fabs(scale->y), std::fabs(scale->z));
    } else {
        WriteLocal(local);
    }
    MarkChanged();
    if (keep) {
        // Each child's new local matrix is its old world matrix seen from our new frame. When
        // our new frame is degenerate there is no such matrix and the children follow us.
        MkMatrix inverse;
        if (Mk3DInverseMatrix(inverse, GetWorldMatrix()))
            for (size_t i = 0; i < Children.size(); ++i) {
                MkMatrix childLocal;
                Mk3DMultiplyMatrix(childLocal, inverse, saved[base + i]);
                if (IsUsablePlacement(childLocal)) {
                    Children[i]->WriteLocal(childLocal);
                    Children[i]->MarkChanged();
                }
            }
        saved.resize(base);
    }
    return true;
}

bool CK3dEntity::PlaceWorld(const MkMatrix& world, CKBOOL keepChildren)
{
    if (!Parent)
        return Place(world, keepChildren);
    MkMatrix parentInverse, local;
    if (!Mk3DInverseMatrix(parentInverse, Parent->GetWorldMatrix()))
        return false; // a zero-scaled parent: no local matrix gives this world matrix
    Mk3DMultiplyMatrix(local, parentInverse, Affine(world));
    return Place(local, keepChildren);
}

bool CK3dEntity::PlacePosition(const MkVector& local, const MkVector* world)
{
    // The axes stay as they are and stay valid: the position is all there is to check. Where the
    // caller has no world position (a Translate), it is checked when next computed.
    if (!IsUsableRow(local) || (world && !IsUsableRow(*world)))
        return false;
    LocalMatrix.SetRow(3, local);
    MarkChanged();
    return true;
}

bool CK3dEntity::PlaceAxes(const MkVector axes[3], const MkVector& scale)
{
    // Written out axis by axis: this runs for every entity turned in a frame. The directions and
    // lengths are known, so nothing is measured.
    const MkVector right = axes[0], up = axes[1], dir = axes[2]; // axes may be UnitAxes itself
    const MkVector rows[3] = {right * scale.x, up * scale.y, dir * scale.z};
    if (Parent) {
        // The same rule as Place's: usable, and a usable world matrix under the parent.
        MkMatrix local = LocalMatrix;
        for (int i = 0; i < 3; ++i)
            local.SetRow(i, rows[i]);
        if (!WorldStaysUsable(local, Parent))
            return false;
        LocalMatrix = local;
    } else {
        // A root's position is usable already; turning can take a long axis out of the range (a
        // row's sum grows toward the diagonal), and a non-finite scale fails here too.
        if (!AreUsableAxisRows(rows))
            return false;
        for (int i = 0; i < 3; ++i)
            LocalMatrix.SetRow(i, rows[i]);
    }
    // A zero scale loses the direction in the matrix; remember the one asked for.
    UnitAxes[0] = right;
    UnitAxes[1] = up;
    UnitAxes[2] = dir;
    LocalScale = MkVector(std::fabs(scale.x), std::fabs(scale.y), std::fabs(scale.z));
    MarkChanged();
    return true;
}

// --- Hierarchy ---------------------------------------------------------------------------------

bool CK3dEntity::IsDescendantOf(const CK3dEntity* ancestor) const
{
    for (const CK3dEntity* e = Parent; e; e = e->Parent)
        if (e == ancestor)
            return true;
    return false;
}

CKBOOL CK3dEntity::SetParent(CK3dEntity* parent, CKBOOL keepWorldPos)
{
    if (parent == Parent)
        return TRUE;
    if (parent == this || (parent && parent->IsDescendantOf(this)))
        return FALSE;
    if (NotifiesPlacement && !AcceptsParent(parent))
        return FALSE;
    // The local matrix that keeps the world placement. Under a degenerate (zero-scaled) parent
    // there is none, and the local matrix stays as it was, as it does with keepWorldPos FALSE;
    // a move with the new parent out of the usable range is refused.
    MkMatrix parentInverse, local;
    bool keepWorld = false;
    if (keepWorldPos && InverseFrameOf(parent, parentInverse)) {
        Mk3DMultiplyMatrix(local, parentInverse, GetWorldMatrix());
        keepWorld = IsUsablePlacement(local);
    }
    if (!keepWorld && !WorldStaysUsable(LocalMatrix, parent))
        return FALSE;
    // An entity with a parent keeps its world matrix in the cache's block: made here, before
    // anything changes, so that a failure to allocate leaves the entity as it was.
    if (parent) {
        WorldMatrices();
        // Room on the new parent's list too, so that the push below cannot throw once the
        // entity has left its old parent's list.
        RoomForOneMore(parent->Children);
    }
    if (Parent) {
        std::vector<CK3dEntity*>& siblings = Parent->Children;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
    }
    Parent = parent;
    if (parent)
        parent->Children.push_back(this);
    if (keepWorld)
        WriteLocal(local);
    MarkChanged(true);
    return TRUE;
}

CKBOOL CK3dEntity::AddChild(CK3dEntity* child, CKBOOL keepWorldPos)
{
    return child ? child->SetParent(this, keepWorldPos) : FALSE;
}

CKBOOL CK3dEntity::RemoveChild(CK3dEntity* child)
{
    if (!child || child->Parent != this)
        return FALSE;
    return child->SetParent(nullptr, TRUE);
}

CK3dEntity* CK3dEntity::GetChild(int i) const
{
    return i >= 0 && i < GetChildCount() ? Children[i] : nullptr;
}

// --- Placement ---------------------------------------------------------------------------------

void CK3dEntity::Rotate(const MkVector& axis, float angle, CK3dEntity* ref, CKBOOL keepChildren)
{
    MkVector worldAxis = axis;
    if (ref)
        Mk3DRotateVector(worldAxis, ref->GetWorldMatrix(), axis);
    if (!MkIsRotationAxis(worldAxis) || !std::isfinite(angle))
        return;
    MkMatrix rotation;
    Mk3DMatrixFromRotation(rotation, worldAxis, angle);
    // Turn the axes; the position (row 3) stays where it is.
    MkMatrix world = GetWorldMatrix();
    for (int i = 0; i < 3; ++i) {
        MkVector row;
        Mk3DRotateVector(row, rotation, world.GetRow(i));
        world.SetRow(i, row);
    }
    PlaceWorld(world, keepChildren);
}

void CK3dEntity::Rotate(float x, float y, float z, float angle, CK3dEntity* ref, CKBOOL keepChildren)
{
    Rotate(MkVector(x, y, z), angle, ref, keepChildren);
}

void CK3dEntity::Translate(const MkVector& vector, CK3dEntity* ref, CKBOOL keepChildren)
{
    MkVector displacement = vector;
    if (ref)
        Mk3DRotateVector(displacement, ref->GetWorldMatrix(), vector);
    if (Parent) {
        MkMatrix parentInverse;
        if (!Mk3DInverseMatrix(parentInverse, Parent->GetWorldMatrix()))
            return;
        Mk3DRotateVector(displacement, parentInverse, displacement);
    }
    MkVector local = LocalMatrix.GetRow(3) + displacement;
    if (keepChildren && !Children.empty()) {
        MkMatrix matrix = LocalMatrix;
        matrix.SetRow(3, local);
        Place(matrix, keepChildren);
    } else {
        PlacePosition(local, nullptr);
    }
}

void CK3dEntity::SetPositionInFrames(const MkVector& position, CK3dEntity* ref, CKBOOL keepChildren)
{
    MkVector world = position;
    if (ref)
        Mk3DMultiplyMatrixVector(world, ref->GetWorldMatrix(), position);
    MkVector local = world;
    if (Parent) {
        MkMatrix parentInverse;
        if (!Mk3DInverseMatrix(parentInverse, Parent->GetWorldMatrix()))
            return;
        Mk3DMultiplyMatrixVector(local, parentInverse, world);
    }
    if (keepChildren && !Children.empty()) {
        MkMatrix matrix = LocalMatrix;
        matrix.SetRow(3, local);
        Place(matrix, keepChildren);
    } else {
        PlacePosition(local, &world);
    }
}

void CK3dEntity::GetPositionIn(MkVector* position, const CK3dEntity* ref) const
{
    Mk3DMultiplyMatrixVector(*position, ref->GetInverseWorldMatrix(), GetWorldMatrix().GetRow(3));
}

void CK3dEntity::SetLocalAxes(const MkVector axes[3], const MkVector& scale, CKBOOL keepChildren)
{
    if (!(keepChildren && !Children.empty())) {
        PlaceAxes(axes, scale);
        return;
    }
    const MkVector unitAxes[3] = {axes[0], axes[1], axes[2]}; // axes may be UnitAxes itself
    MkMatrix local = LocalMatrix;
    for (int i = 0; i < 3; ++i)
        local.SetRow(i, unitAxes[i] * scale[i]);
    Place(local, keepChildren, unitAxes, &scale);
}

namespace {

// Below this sine of the angle between a referential's world up and dir axes, the part of up
// perpendicular to dir is mostly rounding error and gives no usable frame.
constexpr float MIN_REFERENTIAL_UP_SINE = 1e-5f;

// The rotation of a referential, as unit world axes: its world dir axis, its world up axis made
// perpendicular to it, and right = up x dir. An orientation given in a referential's frame turns
// with the referential and keeps its right angles: the referential's scale, uneven or negative,
// and any shear it has from an unevenly scaled ancestor stretch positions and displacements,
// not orientations. False when the referential's up and dir axes are parallel (no frame).
bool ReferentialRotation(const CK3dEntity* ref, MkVector rotation[3])
{
    MkVector dir, up;
    ref->GetOrientation(&dir, &up, nullptr, nullptr); // unit world axes
    up = up - dir * DotProduct(dir, up);
    if (!(up.Magnitude() > MIN_REFERENTIAL_UP_SINE) || !MakeUnitAxis(up))
        return false;
    // A second projection removes what rounding left of dir in the first one.
    up = up - dir * DotProduct(dir, up);
    MakeUnitAxis(up);
    rotation[0] = CrossProduct(up, dir);
    rotation[1] = up;
    rotation[2] = dir;
    return true;
}

} // namespace

void CK3dEntity::SetOrientationInFrames(const MkVector& dir, const MkVector& up, const MkVector* right,
                                        CK3dEntity* ref, CKBOOL keepChildren)
{
    MkVector axes[3] = {right ? *right : CrossProduct(up, dir), up, dir};
    // From ref's frame to the world through ref's rotation, then from the world to the parent's
    // frame through its whole matrix: under an unevenly scaled parent the local axes take
    // whatever shear puts the world axes where they are asked to be.
    if (ref) {
        MkVector rotation[3];
        if (!ReferentialRotation(ref, rotation))
            return;
        for (int i = 0; i < 3; ++i)
            axes[i] = rotation[0] * axes[i].x + rotation[1] * axes[i].y + rotation[2] * axes[i].z;
    }
    if (Parent) {
        MkMatrix toLocal;
        if (!Mk3DInverseMatrix(toLocal, Parent->GetWorldMatrix()))
            return;
        for (int i = 0; i < 3; ++i)
            Mk3DRotateVector(axes[i], toLocal, axes[i]);
    }
    if (!MakeUnitAxis(axes[0]) || !MakeUnitAxis(axes[1]) || !MakeUnitAxis(axes[2]))
        return;
    SetLocalAxes(axes, LocalScale, keepChildren);
}

MkVector CK3dEntity::UnitAxisIn(int i, const CK3dEntity* ref) const
{
    MkVector axis = GetWorldMatrix().GetRow(i);
    float squared = axis.SquareMagnitude();
    if (!(squared > 1e-24f) || !std::isfinite(squared)) {
        // A zero-scaled axis has no length to normalise: give the direction it last had.
        axis = UnitAxes[i];
        if (Parent)
            Mk3DRotateVector(axis, Parent->GetWorldMatrix(), axis);
    }
    // Read against ref's rotation, as SetOrientation writes: the components along its unit axes.
    // A referential without a frame reads as the world, as its inverse (the identity) would.
    MkVector rotation[3];
    if (ref && ReferentialRotation(ref, rotation))
        axis = MkVector(DotProduct(axis, rotation[0]), DotProduct(axis, rotation[1]), DotProduct(axis, rotation[2]));
    squared = axis.SquareMagnitude();
    return squared > 1e-24f && std::isfinite(squared) ? axis * (1.0f / std::sqrt(squared)) : UnitAxes[i];
}

void CK3dEntity::SetQuaternion(const MkQuaternion& quaternion, CK3dEntity* ref, CKBOOL keepChildren,
                               CKBOOL keepScale)
{
    MkQuaternion q = quaternion;
    if (!std::isfinite(q.x) || !std::isfinite(q.y) || !std::isfinite(q.z) || !std::isfinite(q.w))
        return;
    MkMatrix rotation;
    MkQuaternionToMatrix(rotation, q);
    MkVector dir = rotation.GetRow(2), up = rotation.GetRow(1), right = rotation.GetRow(0);
    SetOrientation(dir, up, &right, ref, keepChildren);
    if (!keepScale)
        SetScale(MkVector(1.0f, 1.0f, 1.0f), keepChildren, TRUE);
}

void CK3dEntity::GetQuaternion(MkQuaternion* quaternion, CK3dEntity* ref) const
{
    if (!quaternion)
        return;
    MkVector dir, up, right;
    GetOrientation(&dir, &up, &right, ref);
    MkMatrix m = MkMatrix::Identity();
    m.SetRow(0, right);
    m.SetRow(1, up);
    m.SetRow(2, dir);
    *quaternion = MkQuaternionFromMatrix(m);
}

void CK3dEntity::ChangeScale(const MkVector& scale, CKBOOL keepChildren, CKBOOL local)
{
    if (!IsFinite(scale))
        return;
    MkVector wanted = scale;
    if (!local) {
        // World scale: scale each local axis by the ratio of wanted to current world length.
        const MkMatrix& world = GetWorldMatrix();
        MkVector localScale;
        GetScale(&localScale, TRUE);
        for (int i = 0; i < 3; ++i) {
            float worldLength = world.GetRow(i).Magnitude();
            wanted[i] = worldLength > 1e-12f ? localScale[i] * scale[i] / worldLength : scale[i];
        }
    }
    SetLocalAxes(UnitAxes, wanted, keepChildren);
}

void CK3dEntity::GetWorldScale(MkVector* scale) const
{
    const MkMatrix& m = GetWorldMatrix();
    *scale = MkVector(m.GetRow(0).Magnitude(), m.GetRow(1).Magnitude(), m.GetRow(2).Magnitude());
}

void CK3dEntity::AddScale(const MkVector& scale, CKBOOL keepChildren, CKBOOL local)
{
    if (!IsFinite(scale))
        return;
    if (local) {
        MkMatrix matrix = LocalMatrix;
        for (int i = 0; i < 3; ++i)
            matrix.SetRow(i, LocalMatrix.GetRow(i) * scale[i]);
        Place(matrix, keepChildren);
    } else {
        MkMatrix world = GetWorldMatrix();
        for (int i = 0; i < 3; ++i)
            world.SetRow(i, world.GetRow(i) * scale[i]);
        PlaceWorld(world, keepChildren);
    }
}

void CK3dEntity::SetLocalMatrix(const MkMatrix& matrix, CKBOOL keepChildren) { Place(matrix, keepChildren); }

void CK3dEntity::SetWorldMatrix(const MkMatrix& matrix, CKBOOL keepChildren) { PlaceWorld(matrix, keepChildren); }

void CK3dEntity::Transform(MkVector* result, const MkVector& point, CK3dEntity* ref) const
{
    if (!result)
        return;
    MkVector world;
    Mk3DMultiplyMatrixVector(world, GetWorldMatrix(), point);
    if (ref)
        Mk3DMultiplyMatrixVector(world, ref->GetInverseWorldMatrix(), world);
    *result = world;
}

void CK3dEntity::InverseTransform(MkVector* result, const MkVector& point, CK3dEntity* ref) const
{
    if (!result)
        return;
    MkVector world = point;
    if (ref)
        Mk3DMultiplyMatrixVector(world, ref->GetWorldMatrix(), point);
    Mk3DMultiplyMatrixVector(*result, GetInverseWorldMatrix(), world);
}

void CK3dEntity::TransformVector(MkVector* result, const MkVector& vector, CK3dEntity* ref) const
{
    if (!result)
        return;
    MkVector world;
    Mk3DRotateVector(world, GetWorldMatrix(), vector);
    if (ref)
        Mk3DRotateVector(world, ref->GetInverseWorldMatrix(), world);
    *result = world;
}

void CK3dEntity::InverseTransformVector(MkVector* result, const MkVector& vector, CK3dEntity* ref) const
{
    if (!result)
        return;
    MkVector world = vector;
    if (ref)
        Mk3DRotateVector(world, ref->GetWorldMatrix(), vector);
    Mk3DRotateVector(*result, GetInverseWorldMatrix(), world);
}

// --- Visibility and boxes ------------------------------------------------------------------------

void CK3dEntity::SetVisibility(int mode)
{
    if ((mode == VISIBILITY_HIDE || mode == VISIBILITY_SHOW || mode == VISIBILITY_HIDE_HIERARCHY) &&
        mode != Visibility) {
        Visibility = mode;
        Epochs->VisibilityChanged();
    }
}

CKBOOL CK3dEntity::IsHiddenByParent() const
{
    if (!Parent)
        return FALSE;
    uint64_t transforms = Epochs->Transform(), visibilities = Epochs->Visibility();
    // Refresh from the topmost stale ancestor down, without recursion (chains can be deep).
    std::vector<const CK3dEntity*>& chain = CKContextInternals::EntityChainScratch(*GetCKContext());
    size_t base = chain.size();
    for (const CK3dEntity* e = this;
         e && !(e->HiddenTransformEpoch == transforms && e->HiddenVisibilityEpoch == visibilities); e = e->Parent)
        chain.push_back(e);
    for (size_t i = chain.size(); i > base; --i) {
        const CK3dEntity* e = chain[i - 1];
        const CK3dEntity* parent = e->Parent;
        e->HiddenByParent = parent && (parent->HiddenByParent || parent->Visibility == VISIBILITY_HIDE_HIERARCHY);
        e->HiddenTransformEpoch = transforms;
        e->HiddenVisibilityEpoch = visibilities;
    }
    chain.resize(base);
    return HiddenByParent ? TRUE : FALSE;
}

CKMesh* CK3dEntity::GetActiveMesh() const
{
    if (!Mesh)
        return nullptr;
    CKObject* object = GetCKContext()->GetObject(Mesh);
    return object && CKIsChildClassOf(object, CKCID_MESH) ? static_cast<CKMesh*>(object) : nullptr;
}

CKBOOL CK3dEntity::SetMesh(CKMesh* mesh)
{
    if (mesh && CKIsChildClassOf(this, CKCID_FLATENTITY))
        return FALSE;
    CK_ID id = mesh ? mesh->GetID() : 0;
    if (id != Mesh) {
        Mesh = id;
        Epochs->GeometryChanged();
    }
    return TRUE;
}

MkBbox CK3dEntity::GetLocalBox() const
{
    CKMesh* mesh = GetActiveMesh();
    return mesh ? mesh->GetLocalBox() : MkBbox();
}

MkBbox CK3dEntity::GetOwnBox(CKBOOL local) const
{
    MkBbox box = GetLocalBox();
    if (local || !box.IsValid())
        return box;
    MkBbox world;
    world.TransformFrom(box, GetWorldMatrix());
    return world;
}

MkBbox CK3dEntity::GetHierarchyBox(CKBOOL) const
{
    MkBbox box;
    // Walk the subtree without recursion (hierarchies can be deep), on the context's scratch
    // stack above whatever is on it already, so that the walk allocates nothing once warm.
    std::vector<const CK3dEntity*>& pending = CKContextInternals::HierarchyScratch(*GetCKContext());
    size_t base = pending.size();
    pending.push_back(this);
    while (pending.size() > base) {
        const CK3dEntity* e = pending.back();
        pending.pop_back();
        MkBbox own = e->GetOwnBox(FALSE);
        if (own.IsValid())
            box.Merge(own);
        else
            box.Merge(e->GetWorldMatrix().GetRow(3));
        for (const CK3dEntity* child : e->Children)
            pending.push_back(child);
    }
    return box;
}

void CK3dEntity::GetBoundingSphere(MkVector& centre, float& radius) const
{
    const MkMatrix& world = GetWorldMatrix();
    MkBbox box = GetLocalBox();
    if (!box.IsValid()) {
        centre = world.GetRow(3);
        radius = 0.0f;
        return;
    }
    Mk3DMultiplyMatrixVector(centre, world, box.GetCenter());
    // The box's corners lie at the centre plus +-h.x X +-h.y Y +-h.z Z (X, Y, Z the world axes);
    // opposite corners are as far, so four of them give the farthest.
    MkVector h = box.GetSize() * 0.5f;
    MkVector x = world.GetRow(0) * h.x, y = world.GetRow(1) * h.y, z = world.GetRow(2) * h.z;
    float farthest = std::max(std::max((x + y + z).SquareMagnitude(), (x + y - z).SquareMagnitude()),
                              std::max((x - y + z).SquareMagnitude(), (x - y - z).SquareMagnitude()));
    radius = std::sqrt(farthest);
}

MkVector CK3dEntity::GetCentre() const
{
    MkVector centre;
    float radius;
    GetBoundingSphere(centre, radius);
    return centre;
}

float CK3dEntity::GetBoundingRadius() const
{
    MkVector centre;
    float radius;
    GetBoundingSphere(centre, radius);
    return radius;
}

CKBOOL CK3dEntity::IsOutOfView() const
{
    const CKRenderContext* view = GetCKContext()->GetDrawnRenderContext();
    if (!view)
        return FALSE;
    MkVector centre;
    float radius;
    GetBoundingSphere(centre, radius);
    return view->IsSphereOutOfView(centre, radius) ? TRUE : FALSE;
}
