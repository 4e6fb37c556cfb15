// Scene meshes and materials: built-in shapes, inline meshes, model files, textures.
#include "player/scene/SceneMeshes.h"

#include "host/CKContext.h"
#include "host/CKMaterial.h"
#include "host/CKMesh.h"
#include "host/CKTexture.h"
#include "player/scene/Limits.h"
#include "player/scene/MeshLoader.h"

#include <climits>
#include <filesystem>
#include <vector>

namespace {


// Appends a square side of the cube: its centre is the unit normal n, `up` is the side's up as
// seen from outside. Corners bottom left, top left, top right, bottom right, clockwise seen from
// outside (the host's front), with v growing down the side.
void AddSide(std::vector<MkVector>& positions, std::vector<int>& faces, const MkVector& n, const MkVector& up)
{
    // For the +X side, n is (1, 0, 0) and up is (0, 1, 0), which gives a right of (0, 0, 1). The
    // four corners are then (1, -1, -1), (1, 1, -1), (1, 1, 1) and (1, -1, 1).
    MkVector right = CrossProduct(up, -n); // right = up x dir, looking at the side along -n
    // Taken before the corners are appended, this is the index of the side's first corner: 0 for
    // the first side, 4 for the second. The face indices below are relative to it.
    int base = static_cast<int>(positions.size());
    positions.insert(positions.end(), {n - right - up, n - right + up, n + right + up, n + right - up});
    // Both triangles share the diagonal from bottom left to top right and run in the same
    // direction as the corners, so they face the same way. The second side gets (4, 5, 6) and (4,
    // 6, 7).
    faces.insert(faces.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
}

// Replaces the mesh's geometry by the given triangles; every group of four vertices gets the
// square's texture coordinates (0, 1), (0, 0), (1, 0), (1, 1).
void SetSquares(CKMesh* mesh, const std::vector<MkVector>& positions, const std::vector<int>& faces)
{
    static const float SQUARE_UVS[4][2] = {{0, 1}, {0, 0}, {1, 0}, {1, 1}};
    // The old faces go before the vertex count changes, so that none of them is left naming a
    // vertex the mesh no longer has.
    mesh->SetFaceCount(0);
    mesh->SetVertexCount(static_cast<int>(positions.size()));
    for (size_t v = 0; v < positions.size(); ++v) {
        mesh->SetVertexPosition(static_cast<int>(v), positions[v]);
        // The remainder by 4 picks the corner within its side, which works because AddSide appends
        // four corners at a time in the order of SQUARE_UVS. Vertex 6 takes entry 2, (1, 0), the
        // top right.
        mesh->SetVertexTextureCoordinates(static_cast<int>(v), SQUARE_UVS[v % 4][0], SQUARE_UVS[v % 4][1]);
    }
    mesh->SetFaceCount(static_cast<int>(faces.size() / 3));
    for (size_t f = 0; f < faces.size() / 3; ++f)
        mesh->SetFaceVertexIndex(static_cast<int>(f), faces[f * 3], faces[f * 3 + 1], faces[f * 3 + 2]);
}

// An inline mesh: positions, faces over them, optional texture coordinates (one per position).
void LoadInlineMesh(CKMesh* mesh, const SceneReader& reader, const Json& value, const std::string& path)
{
    // Both fields are checked before either is read, as the lookups below assume that they exist.
    for (const char* field : {"positions", "faces"})
        if (!value.contains(field))
            reader.Fail(path, std::string("missing \"") + field + "\"");

    const Json& positionList = value["positions"];
    std::string positionsPath = PathField(path, "positions");
    reader.ExpectArray(positionList, positionsPath);
    if (positionList.empty())
        reader.Fail(positionsPath, "a mesh needs at least one position");
    if (positionList.size() > MAX_MESH_VERTICES)
        reader.Fail(positionsPath, std::to_string(positionList.size()) + " positions are too many (at most " +
                                       std::to_string(MAX_MESH_VERTICES) + ")");
    // Positions, faces and texture coordinates are read and checked in full into local lists
    // first. The mesh is written only at the end, so a bad value stops the load while the mesh is
    // still empty.
    std::vector<MkVector> positions;
    for (size_t i = 0; i < positionList.size(); ++i)
        positions.push_back(reader.ReadVector(positionList[i], PathIndex(positionsPath, i)));

    const Json& faceList = value["faces"];
    std::string facesPath = PathField(path, "faces");
    reader.ExpectArray(faceList, facesPath);
    if (faceList.empty())
        reader.Fail(facesPath, "a mesh needs at least one face");
    if (faceList.size() > MAX_MESH_TRIANGLES)
        reader.Fail(facesPath, std::to_string(faceList.size()) + " faces are too many (at most " +
                                   std::to_string(MAX_MESH_TRIANGLES) + ")");
    // The highest index a face may use: 7 for a mesh of 8 positions. The list is known not to be
    // empty here, so this is at least 0.
    const long long lastVertex = static_cast<long long>(positions.size()) - 1;
    std::vector<int> faces;
    for (size_t f = 0; f < faceList.size(); ++f) {
        const Json& face = faceList[f];
        std::string facePath = PathIndex(facesPath, f);
        if (!face.is_array() || face.size() != 3)
            reader.Fail(facePath, "expected 3 vertex indices, got " +
                                      (face.is_array() ? std::to_string(face.size()) : DescribeJson(face)));
        for (size_t k = 0; k < 3; ++k) {
            std::string indexPath = PathIndex(facePath, k);
            // A value that is not a number is refused first, since the range test below reads it
            // as one. A number that is not an integer, such as 1.5, skips that test and is left to
            // ReadInteger.
            if (!face[k].is_number())
                reader.Fail(indexPath, "expected a whole number, got " + DescribeJson(face[k]));
            // Checked against the positions first, so that the message names the mesh's range.
            if (face[k].is_number_integer() && (face[k].get<long long>() < 0 || face[k].get<long long>() > lastVertex))
                reader.Fail(indexPath, face[k].dump() + " names no position (the mesh has " +
                                           std::to_string(positions.size()) + ", indexed from 0)");
            faces.push_back(static_cast<int>(reader.ReadInteger(face[k], indexPath, 0, lastVertex)));
        }
    }

    // Without "uvs" each vertex keeps (0, 0). With it the list must match the positions one for
    // one, because the two are paired by index when the mesh is written.
    std::vector<MkVector2> uvs(positions.size(), MkVector2(0.0f, 0.0f));
    if (value.contains("uvs")) {
        const Json& uvList = value["uvs"];
        std::string uvsPath = PathField(path, "uvs");
        reader.ExpectArray(uvList, uvsPath);
        if (uvList.size() != positions.size())
            reader.Fail(uvsPath, "expected one [u, v] per position (" + std::to_string(positions.size()) + "), got " +
                                     std::to_string(uvList.size()));
        for (size_t i = 0; i < uvList.size(); ++i) {
            float uv[2];
            reader.ReadFloats(uvList[i], PathIndex(uvsPath, i), uv, 2);
            uvs[i] = MkVector2(uv[0], uv[1]);
        }
    }

    // Vertices are written before the faces that refer to them. The face list is flat, three
    // indices to a triangle, so face 2 is read from places 6, 7 and 8.
    mesh->SetVertexCount(static_cast<int>(positions.size()));
    for (size_t v = 0; v < positions.size(); ++v) {
        mesh->SetVertexPosition(static_cast<int>(v), positions[v]);
        mesh->SetVertexTextureCoordinates(static_cast<int>(v), uvs[v].x, uvs[v].y);
    }
    mesh->SetFaceCount(static_cast<int>(faces.size() / 3));
    for (size_t f = 0; f < faces.size() / 3; ++f)
        mesh->SetFaceVertexIndex(static_cast<int>(f), faces[f * 3], faces[f * 3 + 1], faces[f * 3 + 2]);
}

} // namespace

// The sides facing along X and Z can all take Y as their up. The top and bottom cannot: their
// normal is parallel to Y, the cross product in AddSide would be zero and the four corners would
// fall on a line. They use Z instead.
void BuildBoxMesh(CKMesh* mesh)
{
    std::vector<MkVector> positions;
    std::vector<int> faces;
    const MkVector X(1, 0, 0), Y(0, 1, 0), Z(0, 0, 1);
    AddSide(positions, faces, X, Y);
    AddSide(positions, faces, -X, Y);
    AddSide(positions, faces, Y, Z);
    AddSide(positions, faces, -Y, Z);
    AddSide(positions, faces, Z, Y);
    AddSide(positions, faces, -Z, Y);
    SetSquares(mesh, positions, faces);
}

void BuildQuadMesh(CKMesh* mesh)
{
    std::vector<MkVector> positions;
    std::vector<int> faces;
    // With this normal and up, right is +X, so the corners are (-1, -1), (-1, 1), (1, 1) and (1,
    // -1) in x and y. They lie at z = -1 until the loop below flattens them.
    AddSide(positions, faces, MkVector(0, 0, -1), MkVector(0, 1, 0));
    for (MkVector& p : positions)
        p.z = 0.0f; // the side of the cube, moved into z = 0
    SetSquares(mesh, positions, faces);
}

namespace {

// Vertices, texture coordinates and faces; the materials are each mesh's own.
void CopyGeometry(const CKMesh& from, CKMesh* to)
{
    int vertices = from.GetVertexCount(), faces = from.GetFaceCount();
    // As in SetSquares, the faces are cleared before the vertex count changes and set again once
    // the vertices are in place.
    to->SetFaceCount(0);
    to->SetVertexCount(vertices);
    for (int v = 0; v < vertices; ++v) {
        MkVector position;
        float u = 0.0f, w = 0.0f;
        from.GetVertexPosition(v, &position);
        from.GetVertexTextureCoordinates(v, &u, &w);
        to->SetVertexPosition(v, position);
        to->SetVertexTextureCoordinates(v, u, w);
    }
    to->SetFaceCount(faces);
    for (int f = 0; f < faces; ++f) {
        int i0 = 0, i1 = 0, i2 = 0;
        from.GetFaceVertexIndex(f, i0, i1, i2);
        to->SetFaceVertexIndex(f, i0, i1, i2);
    }
}

} // namespace

// The kind of mesh is told by the JSON value: a string is a built-in shape, an object with "file"
// is a model file, and any other object is an inline mesh. The object is created before its
// geometry is filled in, so a later error leaves it in the context.
CKMesh* LoadSceneMesh(CKContext& context, const SceneReader& reader, const Json& value, const std::string& path,
                      const std::string& name, ModelFileCache& models)
{
    if (value.is_string()) {
        std::string shape = value.get<std::string>();
        if (shape != "box" && shape != "quad")
            reader.Fail(path, "unknown mesh \"" + shape + "\" (built-in meshes: \"box\", \"quad\"; or an inline "
                                                          "mesh, or {\"file\": ...})");
        auto* mesh = context.CreateObjectOfClass<CKMesh>(name.c_str());
        if (shape == "box")
            BuildBoxMesh(mesh);
        else
            BuildQuadMesh(mesh);
        // A built-in shape is returned without a material being applied; the string form has no
        // place to name one.
        return mesh;
    }
    if (!value.is_object())
        reader.Fail(path, "expected \"box\", \"quad\", an inline mesh or {\"file\": ...}, got " + DescribeJson(value));

    CKMaterial* material = nullptr;
    if (value.contains("file")) {
        reader.CheckFields(value, path, {"file", "material"}, "a mesh from a model file");
        std::string filePath = PathField(path, "file");
        std::filesystem::path file = reader.ReadName(value["file"], filePath);
        // Relative to the folder of the scene file, as a scene and its models travel together.
        if (file.is_relative())
            file = std::filesystem::path(reader.GetFileName()).parent_path() / file;
        auto* mesh = context.CreateObjectOfClass<CKMesh>(name.c_str());
        // The normalised path is the cache key, so models/../a.obj and a.obj in the same folder
        // count as one file. The comparison is on text alone and does not follow links on disk.
        std::string key = file.lexically_normal().string(), error;
        // The first mesh made from a file serves as the source for later ones. The cache holds a
        // plain pointer to it, so that mesh must stay alive and keep its geometry for as long as
        // objects are being loaded. A file that fails to load is not entered, as the error ends
        // the load.
        if (auto known = models.find(key); known != models.end())
            CopyGeometry(*known->second, mesh);
        else if (LoadMeshFile(key, mesh, &error))
            models[key] = mesh;
        else
            reader.Fail(filePath, error);
        if (value.contains("material"))
            material = LoadSceneMaterial(context, reader, value["material"], PathField(path, "material"),
                                         name + ".material");
        // This runs after the geometry is in place, whether or not a material was given. Since
        // CopyGeometry carries no materials over, two objects using the same file can differ in
        // theirs.
        mesh->ApplyGlobalMaterial(material);
        return mesh;
    }

    reader.CheckFields(value, path, {"positions", "faces", "uvs", "material"}, "an inline mesh");
    auto* mesh = context.CreateObjectOfClass<CKMesh>(name.c_str());
    LoadInlineMesh(mesh, reader, value, path);
    if (value.contains("material"))
        material = LoadSceneMaterial(context, reader, value["material"], PathField(path, "material"),
                                     name + ".material");
    mesh->ApplyGlobalMaterial(material);
    return mesh;
}

// An empty object is valid and gives a material without a texture. The texture's description is
// checked in full before the image is created.
CKMaterial* LoadSceneMaterial(CKContext& context, const SceneReader& reader, const Json& value,
                              const std::string& path, const std::string& name)
{
    reader.ExpectObject(value, path);
    reader.CheckFields(value, path, {"texture"}, "a material");
    auto* material = context.CreateObjectOfClass<CKMaterial>(name.c_str());
    if (!value.contains("texture"))
        return material;
    const Json& texture = value["texture"];
    std::string texturePath = PathField(path, "texture");
    reader.ExpectObject(texture, texturePath);
    reader.CheckFields(texture, texturePath, {"width", "height"}, "a texture");
    long long size[2] = {0, 0};
    const char* sides[2] = {"width", "height"};
    // Both sides are required and neither has a default. The names and the sizes share an index,
    // so size[0] is the width and size[1] the height when the image is made.
    for (int i = 0; i < 2; ++i) {
        if (!texture.contains(sides[i]))
            reader.Fail(texturePath, std::string("missing \"") + sides[i] + "\"");
        size[i] = reader.ReadInteger(texture[sides[i]], PathField(texturePath, sides[i]), 1, MAX_TEXTURE_SIZE);
    }
    auto* image = context.CreateObjectOfClass<CKTexture>((name + ".texture").c_str());
    image->Create(static_cast<int>(size[0]), static_cast<int>(size[1]));
    material->SetTexture(image);
    return material;
}
