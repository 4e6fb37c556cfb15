// CKMesh: triangles over a list of vertices, in the frame of the entity that shows the mesh.
//
// Each vertex has a position and one channel of texture coordinates (u, v), with u growing to
// the right of the image and v growing down it (0, 0 is the image's top left corner). A face is
// three vertex indices and a material. A face's front is the side from which its corners run
// clockwise (the host's frame is left-handed); its normal points out of the front:
//     normal = normalised((P1 - P0) x (P2 - P0))
// and is the zero vector for a face of no area.
//
// Invariant: every face index names a vertex of the mesh. SetFaceVertexIndex refuses indices
// out of range and SetVertexCount refuses to drop a vertex a face still uses, so readers of
// GetFaceIndices never need to check. Normals and the bounding box are caches, recomputed when
// next asked for after a change.
#pragma once

#include "host/CKObject.h"
#include "math/MkBbox.h"
#include "math/MkVector.h"

#include <vector>

class CKMaterial;

class CKMesh : public CKBeObject {
public:
    static constexpr CK_CLASSID ClassId = CKCID_MESH;
    CK_CLASSID GetClassID() const override { return ClassId; }

    // --- Vertices -----------------------------------------------------------------------------
    // New vertices sit at the origin with texture coordinates (0, 0). FALSE (nothing changes)
    // for a negative count or one that would drop a vertex a face uses.
    CKBOOL SetVertexCount(int count);
    int GetVertexCount() const { return static_cast<int>(Positions.size()); }
    // Out-of-range indices and non-finite values are ignored; a read out of range leaves the
    // out-arguments as they were.
    void SetVertexPosition(int vertex, const MkVector& position);
    void GetVertexPosition(int vertex, MkVector* position) const;
    // Channel -1 (and 0) is the mesh's one channel of texture coordinates; others are not kept.
    void SetVertexTextureCoordinates(int vertex, float u, float v, int channel = -1);
    void GetVertexTextureCoordinates(int vertex, float* u, float* v, int channel = -1) const;

    // --- Faces --------------------------------------------------------------------------------
    // New faces use vertex 0 three times (no area) and no material; a mesh without vertices
    // takes no faces (FALSE).
    CKBOOL SetFaceCount(int count);
    int GetFaceCount() const { return static_cast<int>(FaceMaterials.size()); }
    CKBOOL SetFaceVertexIndex(int face, int i0, int i1, int i2);
    // Out of range: the indices are left as they were.
    void GetFaceVertexIndex(int face, int& i0, int& i1, int& i2) const;
    // Position of corner 0, 1 or 2 of a face; the origin for an index out of range.
    const MkVector& GetFaceVertex(int face, int corner) const;
    // Unit normal in the mesh frame (see the header comment); zero out of range.
    const MkVector& GetFaceNormal(int face) const;
    // Materials are held by id: a deleted material is no material (null).
    void SetFaceMaterial(int face, CKMaterial* material);
    CKMaterial* GetFaceMaterial(int face) const;
    // Gives every face the same material.
    void ApplyGlobalMaterial(CKMaterial* material);

    // --- The whole mesh at once ---------------------------------------------------------------
    const std::vector<MkVector>& GetPositions() const { return Positions; }
    // The same arrays as raw bytes, for readers that walk vertex data of any layout: the first
    // position (or face normal), with the distance in bytes from one to the next in *stride.
    // Null (and a stride of 0) when the mesh has no vertices (or no faces).
    const CKBYTE* GetPositions(CKDWORD* stride) const;
    const CKBYTE* GetFaceNormals(CKDWORD* stride) const;
    // Three vertex indices per face, face after face.
    const std::vector<int>& GetFaceIndices() const { return FaceIndices; }
    // One unit normal per face (zero for a face of no area).
    const std::vector<MkVector>& GetFaceNormals() const;
    // Box of every vertex in the mesh frame; empty (invalid) for a mesh without vertices.
    const MkBbox& GetLocalBox() const;

protected:
    friend class CKContext;
    using CKBeObject::CKBeObject;

private:
    // Drops the normals and box worked out from the old geometry, and counts the change in the
    // context's Geometry epoch.
    void GeometryChanged();

    std::vector<MkVector> Positions;
    std::vector<MkVector2> TextureCoordinates;
    std::vector<int> FaceIndices;
    std::vector<CK_ID> FaceMaterials;
    mutable std::vector<MkVector> FaceNormals;
    mutable MkBbox Box;
    mutable bool NormalsValid = true;
    mutable bool BoxValid = false;
};
