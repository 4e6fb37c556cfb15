// Model file loading through the importer library, converted to the host's frame.
#include "player/MeshLoader.h"

#include "host/CKMesh.h"
#include "math/MkVector.h"

#include <assimp/Importer.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include <climits>
#include <cmath>
#include <filesystem>
#include <system_error>
#include <vector>

namespace {

// Returns false in every case, so a check can report and leave in one return statement; a null
// error drops the message.
bool Fail(std::string* error, const std::string& path, const std::string& what)
{
    if (error)
        *error = "model file '" + path + "': " + what;
    return false;
}

} // namespace

// Everything is read and checked in local vectors first, and the mesh is changed after the last
// check, so a failed load leaves it as it was.
bool LoadMeshFile(const std::string& path, CKMesh* mesh, std::string* error)
{
    if (!mesh)
        return Fail(error, path, "no mesh to load into");
    std::error_code ec;
    if (!std::filesystem::exists(path, ec))
        return Fail(error, path, "no such file");
    if (!std::filesystem::is_regular_file(path, ec))
        return Fail(error, path, "not a regular file");

    // Triangulate polygons, bake the node transforms into the vertices, merge duplicated
    // corners, split points and lines from triangles, and check what the reader built.
    Assimp::Importer importer;
    // With node transforms baked in, the loop below can walk the scene's meshes without visiting
    // its nodes; sorting by primitive type lets it skip points and lines a whole mesh at a time.
    const unsigned flags = aiProcess_Triangulate | aiProcess_PreTransformVertices | aiProcess_JoinIdenticalVertices |
                           aiProcess_SortByPType | aiProcess_ValidateDataStructure;
    // The importer owns the scene, which is valid while the importer lives.
    const aiScene* scene = importer.ReadFile(path, flags);
    if (!scene || (scene->mFlags & AI_SCENE_FLAGS_INCOMPLETE))
        return Fail(error, path, std::string("cannot be read: ") + importer.GetErrorString());

    std::vector<MkVector> positions;
    std::vector<MkVector2> uvs;
    std::vector<int> faces;
    for (unsigned m = 0; m < scene->mNumMeshes; ++m) {
        const aiMesh* source = scene->mMeshes[m];
        if (!(source->mPrimitiveTypes & aiPrimitiveType_TRIANGLE))
            continue;
        // Face indices count from 0 in each source mesh, so they are shifted by the vertices
        // already gathered: after a mesh of 24 vertices, index 5 becomes 29.
        size_t base = positions.size();
        if (base + source->mNumVertices > static_cast<size_t>(INT_MAX))
            return Fail(error, path, "too many vertices");
        for (unsigned v = 0; v < source->mNumVertices; ++v) {
            const aiVector3D& p = source->mVertices[v];
            // Negating z mirrors the model, turning (1, 2, 3) into (1, 2, -3), and thereby
            // reverses each triangle's winding; the corner order 0, 2, 1 below turns it back.
            MkVector position(p.x, p.y, -p.z);
            if (!IsFinite(position))
                return Fail(error, path, "a vertex position is not a finite number");
            positions.push_back(position);
            // A mesh without texture coordinates still adds (0, 0) per vertex, to keep uvs
            // parallel with positions.
            MkVector2 uv(0.0f, 0.0f);
            if (source->HasTextureCoords(0)) {
                const aiVector3D& t = source->mTextureCoords[0][v];
                uv = MkVector2(t.x, 1.0f - t.y);
                if (!std::isfinite(uv.x) || !std::isfinite(uv.y))
                    return Fail(error, path, "a texture coordinate is not a finite number");
            }
            uvs.push_back(uv);
        }
        for (unsigned f = 0; f < source->mNumFaces; ++f) {
            const aiFace& face = source->mFaces[f];
            if (face.mNumIndices != 3)
                continue;
            for (unsigned corner : {0u, 2u, 1u}) {
                unsigned index = face.mIndices[corner];
                // Checked before base is added; afterwards a bad index could pass for a vertex of
                // another mesh.
                if (index >= source->mNumVertices)
                    return Fail(error, path, "a face names a vertex that does not exist");
                faces.push_back(static_cast<int>(base + index));
            }
        }
    }
    if (faces.empty())
        return Fail(error, path, "holds no triangles");
    if (faces.size() / 3 > static_cast<size_t>(INT_MAX))
        return Fail(error, path, "too many faces");

    int vertexCount = static_cast<int>(positions.size());
    int faceCount = static_cast<int>(faces.size() / 3);
    // Old faces go first, so none can refer to a vertex beyond the new count.
    mesh->SetFaceCount(0);
    mesh->SetVertexCount(vertexCount);
    for (int v = 0; v < vertexCount; ++v) {
        mesh->SetVertexPosition(v, positions[v]);
        mesh->SetVertexTextureCoordinates(v, uvs[v].x, uvs[v].y);
    }
    mesh->SetFaceCount(faceCount);
    for (int f = 0; f < faceCount; ++f)
        mesh->SetFaceVertexIndex(f, faces[f * 3], faces[f * 3 + 1], faces[f * 3 + 2]);
    return true;
}
