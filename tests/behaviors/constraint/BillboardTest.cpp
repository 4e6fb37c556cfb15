// Billboard: facing the camera with the default, input and face axes, world scale of meshes,
// "Apply Transformation" both ways, and the constant texture ratio, measured by projecting the
// face after the call.
#include "behaviors/constraint/ConstraintBehaviors.h"
#include "tests/behaviors/constraint/ConstraintTestSupport.h"

namespace {

enum { IN_FACE_INDEX, IN_LOCAL_DIR, IN_LOCAL_UP, IN_TEXTURE_FACTOR, IN_APPLY, IN_SCALE_INSTEAD_OF_MOVE };
enum { OUT_WORLD_MATRIX };

// A camera placed and turned off every world axis, so that no axis lines up by chance.
const MkVector CAMERA_POSITION(1, 2, -3);
const MkVector CAMERA_DIR = Normalize(MkVector(1, 0.5f, 2));
const MkVector CAMERA_UP = Normalize(MkVector(0, 1, 0) - CAMERA_DIR * CAMERA_DIR.y);
const MkVector CAMERA_RIGHT = CrossProduct(CAMERA_UP, CAMERA_DIR);

// The view is 512 pixels wide with a 90 degree horizontal field: at depth z a vertical length h
// covers h * 256 / z pixels. The quad is 2 high, so it covers 128 pixels at depth 4.
constexpr float QUAD_128_PIXELS_DEPTH = 4.0f;

class BillboardTest : public ::testing::Test {
protected:
    TestScene scene;
    CKCamera* camera = AddView(scene, CAMERA_POSITION, CAMERA_DIR, CAMERA_UP);
    CKRenderContext* view = scene.Context.GetPlayerRenderContext();

    CKBehavior* AddBillboard(CK3dEntity* target) { return scene.AddBehavior(CreateBillboardPrototype, target); }

    CK3dObject* AddQuadObject(CKMaterial* material, float depth)
    {
        auto* object = scene.Context.CreateObjectOfClass<CK3dObject>("sprite");
        object->SetMesh(AddQuadMesh(scene, material));
        object->SetPosition(CAMERA_POSITION + CAMERA_DIR * depth);
        return object;
    }

    // Screen y of three points of the entity's frame.
    void ProjectY(CK3dEntity* entity, const MkVector points[3], float y[3])
    {
        for (int k = 0; k < 3; ++k) {
            MkVector screen;
            ASSERT_TRUE(view->ProjectToScreen(&screen, points[k], entity));
            y[k] = screen.y;
        }
    }
    float VerticalExtent(CK3dEntity* entity, const MkVector points[3])
    {
        float y[3] = {};
        ProjectY(entity, points, y);
        return std::fmax(y[0], std::fmax(y[1], y[2])) - std::fmin(y[0], std::fmin(y[1], y[2]));
    }
    float Depth(CK3dEntity* entity)
    {
        MkVector inCamera;
        entity->GetPosition(&inCamera, camera);
        return inCamera.z;
    }
};

// The quad's face 0: bottom left, top left, top right.
const MkVector FACE0[3] = {{-1, -1, 0}, {-1, 1, 0}, {1, 1, 0}};

TEST_F(BillboardTest, DefaultsTurnTheEntitysFrontBackToTheCamera)
{
    // Without a mesh the axes have unit length, whatever the scale was.
    CK3dEntity* entity = scene.AddEntity("sprite", nullptr, MkVector(3, 1, 4));
    entity->SetScale(MkVector(2, 3, 4));
    CKBehavior* beh = AddBillboard(entity);
    EXPECT_EQ(scene.Run(beh), BEHAVIOR_OK);
    EXPECT_TRUE(beh->IsOutputActive(0));
    ExpectAxes(entity, -CAMERA_RIGHT, CAMERA_UP, -CAMERA_DIR);
    ExpectNear(entity->GetWorldMatrix().GetRow(3), MkVector(3, 1, 4));
    MkVector scale;
    entity->GetScale(&scale);
    ExpectNear(scale, MkVector(1, 1, 1));
    EXPECT_FALSE(beh->GetOutputParameter(OUT_WORLD_MATRIX)->WasWritten()) << "applied: no output";
}

TEST_F(BillboardTest, WithoutACameraTheViewpointIsFaced)
{
    view->AttachViewCamera(nullptr); // the viewpoint: at the origin, looking along +Z
    CK3dEntity* entity = scene.AddEntity("sprite", nullptr, MkVector(0, 0, 5));
    scene.Run(AddBillboard(entity));
    ExpectAxes(entity, MkVector(-1, 0, 0), MkVector(0, 1, 0), MkVector(0, 0, -1));
}

TEST_F(BillboardTest, LocalAxesFromTheInputsAreTheOnesTurned)
{
    CK3dEntity* entity = scene.AddEntity("sprite");
    CKBehavior* beh = AddBillboard(entity);
    // Local +X is the front and local +Z the up: X goes to -camDir, Z to camUp.
    scene.SetInput(beh, IN_LOCAL_DIR, MkVector(1, 0, 0));
    scene.SetInput(beh, IN_LOCAL_UP, MkVector(0, 0, 1));
    scene.Run(beh);
    Frame f = WorldAxes(entity);
    ExpectNear(f.Right, -CAMERA_DIR);
    ExpectNear(f.Dir, CAMERA_UP);
    ExpectSoundFrame(entity);
}

TEST_F(BillboardTest, WithoutApplyOnlyTheOutputGetsTheMatrix)
{
    CK3dEntity* entity = scene.AddEntity("sprite", nullptr, MkVector(3, 1, 4));
    CKBehavior* beh = AddBillboard(entity);
    scene.SetInput(beh, IN_APPLY, CKBOOL(FALSE));
    scene.Run(beh);
    ExpectNear(entity->GetWorldMatrix(), MatrixFromAxes({1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {3, 1, 4}));
    MkMatrix out;
    ASSERT_EQ(beh->GetOutputParameterValue(OUT_WORLD_MATRIX, &out), CK_OK);
    ExpectNear(out, MatrixFromAxes(-CAMERA_RIGHT, CAMERA_UP, -CAMERA_DIR, {3, 1, 4}));
}

TEST_F(BillboardTest, AMeshKeepsItsScale)
{
    CK3dObject* object = AddQuadObject(nullptr, 6.0f);
    object->SetScale(MkVector(2, 2, 2));
    scene.Run(AddBillboard(object));
    const MkMatrix& m = object->GetWorldMatrix();
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(m.GetRow(i).Magnitude(), 2.0f, 1e-4f) << "axis " << i;
    ExpectAxes(object, -CAMERA_RIGHT, CAMERA_UP, -CAMERA_DIR);
}

TEST_F(BillboardTest, ATexturedFaceIsDrawnUprightFacingTheCamera)
{
    // Start from an arbitrary orientation, upside down.
    CK3dObject* object = AddQuadObject(AddTexturedMaterial(scene, 64), 6.0f);
    object->Rotate(MkVector(1, 1, 0), 2.5f);
    CKBehavior* beh = AddBillboard(object);
    scene.SetInput(beh, IN_FACE_INDEX, 0);
    scene.Run(beh);
    // The face's front (its normal, -z) looks back at the camera...
    MkVector normal;
    object->TransformVector(&normal, MkVector(0, 0, -1));
    ExpectNear(Normalize(normal), -CAMERA_DIR);
    // ...and v = 0 (the top left corner) is drawn above v = 1 (the bottom left one).
    float y[3] = {};
    ProjectY(object, FACE0, y);
    EXPECT_LT(y[1], y[0] - 50.0f);
    // With a mesh, "Scale Instead Of Move" (the default) neither moves nor resizes.
    EXPECT_NEAR(Depth(object), 6.0f, 1e-4f);
}

TEST_F(BillboardTest, AFaceIndexPastTheLastFaceUsesTheDefaultAxes)
{
    CK3dObject* object = AddQuadObject(AddTexturedMaterial(scene, 256), QUAD_128_PIXELS_DEPTH);
    CKBehavior* beh = AddBillboard(object);
    scene.SetInput(beh, IN_FACE_INDEX, 2);
    scene.SetInput(beh, IN_LOCAL_DIR, MkVector(1, 0, 0)); // not read
    scene.SetInput(beh, IN_SCALE_INSTEAD_OF_MOVE, CKBOOL(FALSE));
    scene.Run(beh);
    ExpectAxes(object, -CAMERA_RIGHT, CAMERA_UP, -CAMERA_DIR);
    EXPECT_NEAR(Depth(object), QUAD_128_PIXELS_DEPTH, 1e-4f) << "no texture: no ratio";
}

struct RatioCase {
    const char* name;
    int textureHeight;
    float factor;
    float depthBefore;
    CKBOOL apply;
    float depthAfter;    // of the entity, or of the output matrix's position without apply
    float pixelsAfter;   // the face's vertical extent on the screen
};

const RatioCase RATIO_CASES[] = {
    {"256 texels at factor 1 cover 256 pixels", 256, 1.0f, QUAD_128_PIXELS_DEPTH, TRUE, 2.0f, 256.0f},
    {"64 texels at factor 1 cover 64 pixels", 64, 1.0f, QUAD_128_PIXELS_DEPTH, TRUE, 8.0f, 64.0f},
    {"factor 0.5 halves the pixels per texel", 256, 0.5f, QUAD_128_PIXELS_DEPTH, TRUE, 4.0f, 128.0f},
    {"from further away", 256, 1.0f, 10.0f, TRUE, 2.0f, 256.0f},
    // Not applied: the entity stays, the output matrix carries the new position.
    {"without apply only the output moves", 256, 1.0f, QUAD_128_PIXELS_DEPTH, FALSE, 2.0f, 128.0f},
};

TEST_F(BillboardTest, MovingAlongTheLineOfSightKeepsTheTextureRatio)
{
    for (const RatioCase& c : RATIO_CASES) {
        SCOPED_TRACE(c.name);
        TestScene scene;
        CKCamera* cam = AddView(scene, CAMERA_POSITION, CAMERA_DIR, CAMERA_UP);
        CKRenderContext* rc = scene.Context.GetPlayerRenderContext();
        auto* object = scene.Context.CreateObjectOfClass<CK3dObject>("sprite");
        object->SetMesh(AddQuadMesh(scene, AddTexturedMaterial(scene, c.textureHeight)));
        object->SetPosition(CAMERA_POSITION + CAMERA_DIR * c.depthBefore);
        // Already facing the camera, so that the drawn extent before the call is the full height.
        Orient(object, -CAMERA_DIR, CAMERA_UP);
        CKBehavior* beh = scene.AddBehavior(CreateBillboardPrototype, object);
        scene.SetInput(beh, IN_FACE_INDEX, 0);
        scene.SetInput(beh, IN_TEXTURE_FACTOR, c.factor);
        scene.SetInput(beh, IN_APPLY, c.apply);
        scene.SetInput(beh, IN_SCALE_INSTEAD_OF_MOVE, CKBOOL(FALSE));
        ASSERT_EQ(scene.Run(beh), BEHAVIOR_OK);

        MkVector position = object->GetWorldMatrix().GetRow(3);
        if (!c.apply) {
            MkMatrix out;
            ASSERT_EQ(beh->GetOutputParameterValue(OUT_WORLD_MATRIX, &out), CK_OK);
            position = out.GetRow(3);
        }
        MkVector inCamera;
        cam->InverseTransform(&inCamera, position);
        ExpectNear(inCamera, MkVector(0, 0, c.depthAfter), 1e-3f);
        float y[3] = {};
        for (int k = 0; k < 3; ++k) {
            MkVector screen;
            ASSERT_TRUE(rc->ProjectToScreen(&screen, FACE0[k], object));
            y[k] = screen.y;
        }
        EXPECT_NEAR(y[0] - y[1], c.pixelsAfter, 0.5f);
    }
}

TEST_F(BillboardTest, AFlatEntityIsResizedToKeepTheTextureRatio)
{
    // Size 2 x 2 at depth 8: 64 pixels high for a 128-texel texture at factor 1.
    CKFlatEntity* flat = scene.AddFlatEntity("flat", MkVector2(2, 2));
    flat->SetMaterial(AddTexturedMaterial(scene, 128));
    flat->SetPosition(CAMERA_POSITION + CAMERA_DIR * 8.0f);
    CKBehavior* beh = AddBillboard(flat);
    scene.Run(beh); // "Scale Instead Of Move" is on by default
    MkVector2 size;
    flat->GetSize(&size);
    ExpectNear(size, MkVector2(4, 4));
    EXPECT_NEAR(Depth(flat), 8.0f, 1e-4f);
    const MkVector rect[3] = {{-2, -2, 0}, {-2, 2, 0}, {2, 2, 0}};
    EXPECT_NEAR(VerticalExtent(flat, rect), 128.0f, 0.5f);
}

TEST_F(BillboardTest, WithoutATargetOutStillFires)
{
    CKBehavior* beh = AddBillboard(nullptr);
    EXPECT_EQ(scene.Run(beh), BEHAVIOR_NO_OWNER);
    EXPECT_TRUE(beh->IsOutputActive(0));
}

} // namespace
