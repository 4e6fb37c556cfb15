// CKMesh: vertices, faces, face normals, materials and the bounding box.
#include "host/CKMesh.h"

#include "host/CKContext.h"
#include "host/CKMaterial.h"
#include "host/internal/CKContextInternals.h"

#include <algorithm>
#include <cmath>

namespace {

// Stores triangles in flat arrays, three vertex indices and one material id per face, and works
// out normals and the box only when asked. Setters check their input before touching the arrays,
// then mark the caches they affect as stale, and the const getters rebuild them in place. Because
// bad indices are refused on entry, the normal pass can read positions unchecked. This shared zero
// lets getters that return a reference answer for an index out of range.
const MkVector ZERO_VECTOR(0.0f, 0.0f, 0.0f);

// The corner order decides the side: (0,0,0), (0,2,0), (2,0,0) give the cross product (0,0,-4), of
// length 4, so the normal is (0,0,-1). Swapping two corners flips it.
MkVector FaceNormalOf(const MkVector& p0, const MkVector& p1, const MkVector& p2)
{
    MkVector n = CrossProduct(p1 - p0, p2 - p0);
    float length = n.Magnitude();
    // The negated comparison also catches NaN, which a plain length <= 0 would let through to the
    // division.
    if (!(length > 0.0f) || !std::isfinite(length))
        return ZERO_VECTOR; // no area (or no finite area): no front side to speak of
    return n * (1.0f / length);
}

} // namespace

void CKMesh::GeometryChanged()
{
    NormalsValid = false;
    BoxValid = false;
    // The epoch belongs to the context, so a change to one mesh counts for the whole context.
    CKContextInternals::Epochs(*GetCKContext()).GeometryChanged();
}

CKBOOL CKMesh::SetVertexCount(int count)
{
    if (count < 0)
        return FALSE;
    // Only shrinking can strand a face. With a face using vertex 3, a count of 3 is refused and 4
    // is accepted.
    if (count < GetVertexCount())
        for (int index : FaceIndices)
            if (index >= count)
                return FALSE;
    Positions.resize(static_cast<size_t>(count));
    // Kept as long as Positions, since the texture coordinate methods check their index against
    // the position count alone.
    TextureCoordinates.resize(static_cast<size_t>(count));
    GeometryChanged();
    return TRUE;
}

void CKMesh::SetVertexPosition(int vertex, const MkVector& position)
{
    if (vertex < 0 || vertex >= GetVertexCount() || !IsFinite(position))
        return;
    Positions[vertex] = position;
    GeometryChanged();
}

void CKMesh::GetVertexPosition(int vertex, MkVector* position) const
{
    if (position && vertex >= 0 && vertex < GetVertexCount())
        *position = Positions[vertex];
}

void CKMesh::SetVertexTextureCoordinates(int vertex, float u, float v, int channel)
{
    if (channel > 0 || vertex < 0 || vertex >= GetVertexCount() || !std::isfinite(u) || !std::isfinite(v))
        return;
    // Texture coordinates feed neither the normals nor the box, so no cache is dropped.
    TextureCoordinates[vertex] = MkVector2(u, v);
}

void CKMesh::GetVertexTextureCoordinates(int vertex, float* u, float* v, int channel) const
{
    if (channel > 0 || vertex < 0 || vertex >= GetVertexCount())
        return;
    if (u)
        *u = TextureCoordinates[vertex].x;
    if (v)
        *v = TextureCoordinates[vertex].y;
}

CKBOOL CKMesh::SetFaceCount(int count)
{
    // New faces point at vertex 0, so it has to exist or the index invariant would break at once.
    if (count < 0 || (count > 0 && GetVertexCount() == 0))
        return FALSE;
    FaceIndices.resize(static_cast<size_t>(count) * 3, 0);
    FaceMaterials.resize(static_cast<size_t>(count), 0);
    GeometryChanged();
    return TRUE;
}

CKBOOL CKMesh::SetFaceVertexIndex(int face, int i0, int i1, int i2)
{
    int count = GetVertexCount();
    if (face < 0 || face >= GetFaceCount())
        return FALSE;
    // All three indices are checked before the first write, so a refused call leaves the face's
    // old corners whole.
    for (int index : {i0, i1, i2})
        if (index < 0 || index >= count)
            return FALSE;
    FaceIndices[face * 3] = i0;
    FaceIndices[face * 3 + 1] = i1;
    FaceIndices[face * 3 + 2] = i2;
    NormalsValid = false;
    return TRUE;
}

void CKMesh::GetFaceVertexIndex(int face, int& i0, int& i1, int& i2) const
{
    if (face < 0 || face >= GetFaceCount())
        return;
    i0 = FaceIndices[face * 3];
    i1 = FaceIndices[face * 3 + 1];
    i2 = FaceIndices[face * 3 + 2];
}

const MkVector& CKMesh::GetFaceVertex(int face, int corner) const
{
    if (face < 0 || face >= GetFaceCount() || corner < 0 || corner > 2)
        return ZERO_VECTOR;
    return Positions[FaceIndices[face * 3 + corner]];
}

const std::vector<MkVector>& CKMesh::GetFaceNormals() const
{
    // The returned reference is to the cache itself: its contents are rewritten by the first query
    // after a change, so a caller that needs the old normals must copy them.
    if (!NormalsValid) {
        // Sized on the first query after a change of face count; same count, no allocation.
        FaceNormals.resize(FaceMaterials.size());
        for (size_t f = 0; f < FaceNormals.size(); ++f)
            FaceNormals[f] = FaceNormalOf(Positions[FaceIndices[f * 3]], Positions[FaceIndices[f * 3 + 1]],
                                          Positions[FaceIndices[f * 3 + 2]]);
        NormalsValid = true;
    }
    return FaceNormals;
}

// The pointer goes straight into the vertex array, so it must be fetched again after the vertex
// count changes.
const CKBYTE* CKMesh::GetPositions(CKDWORD* stride) const
{
    if (stride)
        *stride = Positions.empty() ? 0 : sizeof(MkVector);
    return Positions.empty() ? nullptr : reinterpret_cast<const CKBYTE*>(Positions.data());
}

const CKBYTE* CKMesh::GetFaceNormals(CKDWORD* stride) const
{
    const std::vector<MkVector>& normals = GetFaceNormals();
    if (stride)
        *stride = normals.empty() ? 0 : sizeof(MkVector);
    return normals.empty() ? nullptr : reinterpret_cast<const CKBYTE*>(normals.data());
}

const MkVector& CKMesh::GetFaceNormal(int face) const
{
    if (face < 0 || face >= GetFaceCount())
        return ZERO_VECTOR;
    return GetFaceNormals()[face];
}

void CKMesh::SetFaceMaterial(int face, CKMaterial* material)
{
    if (face >= 0 && face < GetFaceCount())
        FaceMaterials[face] = material ? material->GetID() : 0;
}

CKMaterial* CKMesh::GetFaceMaterial(int face) const
{
    if (face < 0 || face >= GetFaceCount())
        return nullptr;
    CKObject* object = GetCKContext()->GetObject(FaceMaterials[face]);
    return object && CKIsChildClassOf(object, CKCID_MATERIAL) ? static_cast<CKMaterial*>(object) : nullptr;
}

void CKMesh::ApplyGlobalMaterial(CKMaterial* material)
{
    // Reaches only the faces that exist now; faces added later start with no material.
    std::fill(FaceMaterials.begin(), FaceMaterials.end(), material ? material->GetID() : 0);
}

const MkBbox& CKMesh::GetLocalBox() const
{
    if (!BoxValid) {
        // Merging only grows a box, so without the reset it would still span positions that
        // vertices have left.
        Box.Reset();
        for (const MkVector& p : Positions)
            Box.Merge(p);
        BoxValid = true;
    }
    return Box;
}
