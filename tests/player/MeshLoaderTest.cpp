// Model files into host meshes: the conversion to the host's left-handed frame (positions,
// winding, texture v), flattened node transforms, and clear errors for files that cannot give
// a mesh.
#include "host/CKContext.h"
#include "host/CKMesh.h"
#include "player/scene/MeshLoader.h"
#include "tests/support/MathExpect.h"
#include "tests/support/TestPaths.h"

#include <string>

namespace {

std::string DataFile(const char* name) { return TestSourcePath() + "/tests/data/" + name; }

// The vertex at a position, or -1.
int FindVertex(const CKMesh* mesh, const MkVector& position)
{
    for (int v = 0; v < mesh->GetVertexCount(); ++v) {
        MkVector p;
        mesh->GetVertexPosition(v, &p);
        if (Magnitude(p - position) < 1e-5f)
            return v;
    }
    return -1;
}

struct UvCheck {
    MkVector position; // in the host frame
    float u, v;
};

struct ModelCase {
    const char* file;
    int vertices, faces;
    MkVector normal; // of every face, in the host frame
    MkVector boxMin, boxMax;
    UvCheck uvs[2];
};

const ModelCase MODEL_CASES[] = {
    // Faces +z in the file: after the mirror it sits at z = -0.5 and faces -z, toward a host
    // camera looking along +z. OBJ's v = 0 is the bottom edge; the host's is the top.
    {"quad.obj", 4, 2, {0, 0, -1}, {-1, -1, -0.5f}, {1, 1, -0.5f}, {{{-1, 1, -0.5f}, 0, 0}, {{1, -1, -0.5f}, 1, 1}}},
    // One triangle at z = 1 under a node moved by 2 along z: z = 3 in the file, -3 here. glTF
    // counts v from the top, as the host does, so its v comes through unchanged.
    {"triangle.gltf", 3, 1, {0, 0, -1}, {0, 0, -3}, {1, 1, -3}, {{{0, 1, -3}, 0, 0}, {{1, 0, -3}, 1, 1}}},
};

TEST(MeshLoader, ConvertsModelsToTheHostFrame)
{
    for (const ModelCase& c : MODEL_CASES) {
        SCOPED_TRACE(c.file);
        CKContext context;
        CKMesh* mesh = context.CreateObjectOfClass<CKMesh>("model");
        std::string error;
        ASSERT_TRUE(LoadMeshFile(DataFile(c.file), mesh, &error)) << error;
        EXPECT_EQ(mesh->GetVertexCount(), c.vertices);
        ASSERT_EQ(mesh->GetFaceCount(), c.faces);
        for (int f = 0; f < c.faces; ++f)
            ExpectNear(mesh->GetFaceNormal(f), c.normal);
        ExpectNear(mesh->GetLocalBox().Min, c.boxMin);
        ExpectNear(mesh->GetLocalBox().Max, c.boxMax);
        for (const UvCheck& check : c.uvs) {
            int vertex = FindVertex(mesh, check.position);
            ASSERT_GE(vertex, 0);
            float u = -1.0f, v = -1.0f;
            mesh->GetVertexTextureCoordinates(vertex, &u, &v);
            EXPECT_NEAR(u, check.u, 1e-6f);
            EXPECT_NEAR(v, check.v, 1e-6f);
        }
    }
}

struct BadFileCase {
    const char* file;
    const char* expected; // a part of the message
};

const BadFileCase BAD_FILES[] = {
    {"does-not-exist.obj", "no such file"},
    {"", "not a regular file"}, // the data folder itself
    {"broken.gltf", "cannot be read"},
    {"bad-index.obj", "cannot be read"},
    {"no-faces.obj", "cannot be read"},
    {"line-only.obj", "holds no triangles"},
};

TEST(MeshLoader, ABadFileGivesAnErrorAndLeavesTheMeshAlone)
{
    for (const BadFileCase& c : BAD_FILES) {
        SCOPED_TRACE(c.file);
        CKContext context;
        CKMesh* mesh = context.CreateObjectOfClass<CKMesh>("model");
        mesh->SetVertexCount(1);
        mesh->SetFaceCount(1);
        std::string path = DataFile(c.file);
        std::string error;
        EXPECT_FALSE(LoadMeshFile(path, mesh, &error));
        EXPECT_NE(error.find(c.expected), std::string::npos) << error;
        EXPECT_NE(error.find(path), std::string::npos) << "the message names the file: " << error;
        EXPECT_EQ(mesh->GetVertexCount(), 1);
        EXPECT_EQ(mesh->GetFaceCount(), 1);
    }
}

} // namespace
