// Meshes, materials and textures: face normals and their winding, the index invariant, reads
// out of range, materials held by id, and an entity's box taken from its mesh.
#include "host/CK3dEntity.h"
#include "host/CK3dObject.h"
#include "host/CKContext.h"
#include "host/CKFlatEntity.h"
#include "host/CKMaterial.h"
#include "host/CKMesh.h"
#include "host/CKTexture.h"
#include "tests/support/MathExpect.h"

namespace {

// Builds a unit-sized mesh through a context and checks what the mesh, its materials and the
// entities using it report. Most tests start from one square of four vertices and two faces, then
// change it and read it back. Valid edits must show in normals and boxes, while refused edits and
// reads must leave the earlier state in place. Later tests destroy a texture, material or mesh and
// expect whatever used it to answer null.
class MeshTest : public ::testing::Test {
protected:
    CKContext context;
    // Declared after the context because its initialiser calls it; members are built in
    // declaration order.
    CKMesh* mesh = context.CreateObjectOfClass<CKMesh>("mesh");

    // Bottom left, top left, top right of the unit square in z = 0, and a fourth corner.
    void AddSquare()
    {
        const MkVector corners[4] = {{-1, -1, 0}, {-1, 1, 0}, {1, 1, 0}, {1, -1, 0}};
        // Vertices come before faces, since a mesh without vertices refuses a face count. An
        // ASSERT that fails here leaves only this helper, and the calling test goes on.
        ASSERT_TRUE(mesh->SetVertexCount(4));
        for (int i = 0; i < 4; ++i)
            mesh->SetVertexPosition(i, corners[i]);
        ASSERT_TRUE(mesh->SetFaceCount(2));
    }
};

struct NormalCase {
    const char* name;
    int i0, i1, i2;
    MkVector normal;
};

const NormalCase NORMAL_CASES[] = {
    // Seen from -z (a camera there looks along +z), bottom left -> top left -> top right runs
    // clockwise: that side is the front.
    {"clockwise from -z faces -z", 0, 1, 2, {0, 0, -1}},
    {"the other winding faces +z", 0, 2, 1, {0, 0, 1}},
    {"a face on one vertex has no normal", 1, 1, 1, {0, 0, 0}},
    {"a face on one edge has no normal", 0, 0, 2, {0, 0, 0}},
};

TEST_F(MeshTest, FaceNormalsFollowTheWinding)
{
    AddSquare();
    for (const NormalCase& c : NORMAL_CASES) {
        SCOPED_TRACE(c.name);
        // Every case rewrites face 0, so from the second pass on this also checks that new indices
        // replace the normal read in the pass before.
        ASSERT_TRUE(mesh->SetFaceVertexIndex(0, c.i0, c.i1, c.i2));
        ExpectNear(mesh->GetFaceNormal(0), c.normal);
        ExpectNear(mesh->GetFaceNormals()[0], c.normal);
    }
    // A moved vertex changes the cached normal.
    mesh->SetFaceVertexIndex(0, 0, 1, 2);
    // Face 0 now has edges (0,2,0) and (2,2,-2) from vertex 0. Their cross product is (-4,0,-4),
    // which normalises to about (-0.707,0,-0.707).
    mesh->SetVertexPosition(2, MkVector(1, 1, -2));
    ExpectNear(mesh->GetFaceNormal(0), Normalize(CrossProduct(MkVector(0, 2, 0), MkVector(2, 2, -2))));
}

TEST_F(MeshTest, FaceIndicesAlwaysNameVertices)
{
    EXPECT_FALSE(mesh->SetFaceCount(1)) << "no vertices: no faces";
    AddSquare();
    // Four vertices allow indices 0 to 3, so 4 is the first one past the end.
    EXPECT_FALSE(mesh->SetFaceVertexIndex(0, 0, 1, 4));
    EXPECT_FALSE(mesh->SetFaceVertexIndex(0, -1, 1, 2));
    EXPECT_FALSE(mesh->SetFaceVertexIndex(2, 0, 1, 2)) << "no face 2";
    ASSERT_TRUE(mesh->SetFaceVertexIndex(1, 0, 2, 3));
    EXPECT_FALSE(mesh->SetVertexCount(3)) << "face 1 uses vertex 3";
    EXPECT_EQ(mesh->GetVertexCount(), 4);
    // Moving face 1 off vertex 3 leaves no face using it, so the same shrink to three vertices now
    // succeeds.
    ASSERT_TRUE(mesh->SetFaceVertexIndex(1, 0, 2, 1));
    EXPECT_TRUE(mesh->SetVertexCount(3));
    const std::vector<int>& indices = mesh->GetFaceIndices();
    ASSERT_EQ(indices.size(), 6u);
    for (int index : indices)
        EXPECT_LT(index, mesh->GetVertexCount());
}

TEST_F(MeshTest, ReadsOutOfRangeLeaveTheirArgumentsAlone)
{
    AddSquare();
    mesh->SetVertexTextureCoordinates(2, 0.25f, 0.75f);
    float u = 9.0f, v = 9.0f;
    mesh->GetVertexTextureCoordinates(2, &u, &v, -1);
    EXPECT_EQ(u, 0.25f);
    EXPECT_EQ(v, 0.75f);
    // Both bad reads start with u at 0.25 from the good read, so a write of zero or another
    // default would show.
    mesh->GetVertexTextureCoordinates(2, &u, &v, 1); // a channel the mesh does not keep
    mesh->GetVertexTextureCoordinates(4, &u, &v, -1);
    EXPECT_EQ(u, 0.25f);
    MkVector position(7, 7, 7);
    mesh->GetVertexPosition(-1, &position);
    ExpectNear(position, MkVector(7, 7, 7));
    int i0 = 5, i1 = 5, i2 = 5;
    mesh->GetFaceVertexIndex(9, i0, i1, i2);
    EXPECT_EQ(i0, 5);
    // Reads that return their result have no argument to leave alone: they give a zero vector, or
    // null for a material.
    ExpectNear(mesh->GetFaceVertex(9, 0), MkVector(0, 0, 0));
    ExpectNear(mesh->GetFaceNormal(-1), MkVector(0, 0, 0));
    EXPECT_EQ(mesh->GetFaceMaterial(9), nullptr);
    // Non-finite values are not stored.
    mesh->SetVertexPosition(0, MkVector(NAN, 0, 0));
    mesh->GetVertexPosition(0, &position);
    ExpectNear(position, MkVector(-1, -1, 0));
}

TEST_F(MeshTest, MaterialsAndTexturesAreHeldById)
{
    AddSquare();
    auto* texture = context.CreateObjectOfClass<CKTexture>("texture");
    EXPECT_EQ(texture->GetHeight(), 0) << "a texture never created has no size";
    EXPECT_FALSE(texture->Create(256, 0));
    ASSERT_TRUE(texture->Create(128, 256));
    EXPECT_EQ(texture->GetWidth(), 128);
    EXPECT_EQ(texture->GetHeight(), 256);
    auto* material = context.CreateObjectOfClass<CKMaterial>("material");
    material->SetTexture(texture);
    EXPECT_EQ(material->GetTexture(0), texture);
    EXPECT_EQ(material->GetTexture(1), nullptr);
    mesh->SetFaceMaterial(1, material);
    EXPECT_EQ(mesh->GetFaceMaterial(0), nullptr);
    EXPECT_EQ(mesh->GetFaceMaterial(1), material);
    // The texture goes while its material lives, then the material while its mesh lives, so each
    // holder is asked about an object already gone.
    context.DestroyObject(texture);
    EXPECT_EQ(material->GetTexture(0), nullptr);
    context.DestroyObject(material);
    EXPECT_EQ(mesh->GetFaceMaterial(1), nullptr);
}

TEST_F(MeshTest, AnEntityTakesItsBoxFromItsMesh)
{
    AddSquare();
    mesh->SetVertexPosition(3, MkVector(1, -1, 2));
    auto* object = context.CreateObjectOfClass<CK3dObject>("object");
    EXPECT_FALSE(object->GetLocalBox().IsValid());
    ASSERT_TRUE(object->SetMesh(mesh));
    EXPECT_EQ(object->GetActiveMesh(), mesh);
    ExpectNear(object->GetLocalBox().Min, MkVector(-1, -1, 0));
    ExpectNear(object->GetLocalBox().Max, MkVector(1, 1, 2));
    object->SetPosition(MkVector(10, 0, 0));
    object->SetScale(MkVector(2, 2, 2));
    // The local minimum (-1,-1,0) is doubled and then moved by 10 along x, giving (8,-2,0). Scale
    // applies before position.
    ExpectNear(object->GetOwnBox(FALSE).Min, MkVector(8, -2, 0));
    context.DestroyObject(mesh);
    EXPECT_EQ(object->GetActiveMesh(), nullptr);
    EXPECT_FALSE(object->GetLocalBox().IsValid());
}

TEST(FlatEntity, HasAMaterialAndNoMesh)
{
    CKContext context;
    auto* flat = context.CreateObjectOfClass<CKFlatEntity>("flat");
    auto* mesh = context.CreateObjectOfClass<CKMesh>("mesh");
    auto* material = context.CreateObjectOfClass<CKMaterial>("material");
    EXPECT_FALSE(flat->SetMesh(mesh));
    EXPECT_EQ(flat->GetActiveMesh(), nullptr);
    flat->SetSize(MkVector2(4, 2));
    // The size is the full extent centred on the origin, so 4 by 2 reaches 2 and 1, with no depth.
    ExpectNear(flat->GetLocalBox().Max, MkVector(2, 1, 0));
    flat->SetMaterial(material);
    EXPECT_EQ(flat->GetMaterial(), material);
    context.DestroyObject(material);
    EXPECT_EQ(flat->GetMaterial(), nullptr);
}

} // namespace
