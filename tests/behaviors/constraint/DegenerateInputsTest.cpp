// Degenerate parameters for every constraint behaviour that a scene file cannot give (NaN and
// infinite values, an axis selector out of range, a texture never sized): whatever they are, no
// NaN or infinity may reach an entity's matrix or a flat entity's size, and an entity is never
// collapsed (scaled to nothing) by a step that could not be taken. The degenerate inputs a
// scene can give are played in DegenerateScenariosTest.cpp.
#include "behaviors/constraint/ConstraintBehaviors.h"
#include "host/CK3dObject.h"
#include "host/CKCamera.h"
#include "host/CKFlatEntity.h"
#include "host/CKMaterial.h"
#include "host/CKMesh.h"
#include "host/CKRenderContext.h"
#include "host/CKTexture.h"
#include "tests/support/MathConstants.h"
#include "tests/support/TestScene.h"

#include <limits>

namespace {

const float NAN_F = std::numeric_limits<float>::quiet_NaN();
const float INF_F = std::numeric_limits<float>::infinity();

// A render context of width x height pixels drawn from a camera at `position` looking along
// `dir` (unit) with `up`, a horizontal field of view of 90 degrees, and made the context's
// player render context so that behaviours see it as the current one.
inline CKCamera* AddView(TestScene& scene, const MkVector& position, const MkVector& dir, const MkVector& up,
                         int width = 512, int height = 384)
{
    CKCamera* camera = scene.Context.CreateObjectOfClass<CKCamera>("camera");
    camera->SetFieldOfView(PI * 0.5f);
    camera->SetAspectRatio(width, height);
    camera->SetPosition(position);
    Orient(camera, dir, up);
    CKRenderContext* view = scene.Context.CreateObjectOfClass<CKRenderContext>("view");
    view->Resize(width, height);
    view->AttachViewCamera(camera);
    scene.Context.SetPlayerRenderContext(view);
    return camera;
}

// The square -1..1 in z = 0, facing -z, as two faces: (bottom left, top left, top right) and
// (bottom left, top right, bottom right). v runs from 0 along the top edge to 1 along the bottom.
inline CKMesh* AddQuadMesh(TestScene& scene, CKMaterial* material = nullptr)
{
    CKMesh* mesh = scene.Context.CreateObjectOfClass<CKMesh>("quad");
    const MkVector positions[4] = {{-1, -1, 0}, {-1, 1, 0}, {1, 1, 0}, {1, -1, 0}};
    const float uvs[4][2] = {{0, 1}, {0, 0}, {1, 0}, {1, 1}};
    mesh->SetVertexCount(4);
    for (int i = 0; i < 4; ++i) {
        mesh->SetVertexPosition(i, positions[i]);
        mesh->SetVertexTextureCoordinates(i, uvs[i][0], uvs[i][1]);
    }
    mesh->SetFaceCount(2);
    mesh->SetFaceVertexIndex(0, 0, 1, 2);
    mesh->SetFaceVertexIndex(1, 0, 2, 3);
    mesh->ApplyGlobalMaterial(material);
    return mesh;
}

inline CKMaterial* AddTexturedMaterial(TestScene& scene, int textureHeight)
{
    CKTexture* texture = scene.Context.CreateObjectOfClass<CKTexture>("texture");
    texture->Create(textureHeight, textureHeight);
    CKMaterial* material = scene.Context.CreateObjectOfClass<CKMaterial>("material");
    material->SetTexture(texture);
    return material;
}

// One target at (0, 0, 5) in front of a camera at the origin looking along +Z, and the
// behaviour under test on it.
struct Rig {
    TestScene scene;
    CKCamera* camera = AddView(scene, MkVector(0, 0, 0), MkVector(0, 0, 1), MkVector(0, 1, 0));
    CK3dEntity* target = nullptr;
    CKBehavior* beh = nullptr;
    float deltaMs = 20.0f;

    void Entity() { target = scene.AddEntity("target", nullptr, MkVector(0, 0, 5)); }
    // A quad object whose face 0 has the given corners and texture coordinates.
    void Quad(const MkVector p[3], const float uv[3][2], int textureHeight = 256)
    {
        auto* object = scene.Context.CreateObjectOfClass<CK3dObject>("target");
        CKMesh* mesh = AddQuadMesh(scene, AddTexturedMaterial(scene, textureHeight));
        for (int k = 0; k < 3; ++k) {
            mesh->SetVertexPosition(k, p[k]);
            mesh->SetVertexTextureCoordinates(k, uv[k][0], uv[k][1]);
        }
        object->SetMesh(mesh);
        object->SetPosition(MkVector(0, 0, 5));
        target = object;
    }
    void Behavior(CKDLL_CREATEPROTOFUNCTION create)
    {
        beh = scene.AddBehavior(create, target);
        // Settings off the defaults where they would hide a case: no time scaling.
        if (create != CreateBillboardPrototype && create != CreateLookAtPosPrototype)
            scene.SetLocal(beh, 0, CKBOOL(FALSE));
    }
    void BillboardFace(CKBOOL scaleInsteadOfMove)
    {
        Behavior(CreateBillboardPrototype);
        scene.SetInput(beh, 0, 0);
        scene.SetInput(beh, 5, scaleInsteadOfMove);
    }
};

const MkVector QUAD_FACE[3] = {{-1, -1, 0}, {-1, 1, 0}, {1, 1, 0}};
const float QUAD_UV[3][2] = {{0, 1}, {0, 0}, {1, 0}};

struct DegenerateCase {
    const char* name;
    void (*build)(Rig& rig);
    // Whether the case may legitimately move or rescale the entity (Mimic copies placement, a
    // huge frame time still closes the gap). Otherwise a step that cannot be taken must leave
    // the position and scale as they were.
    bool mayMove = false;
};

const DegenerateCase DEGENERATE_CASES[] = {
    // Look At
    {"Look At: point at infinity",
     [](Rig& r) { r.Entity(); r.Behavior(CreateLookAtPrototype); r.scene.SetInput(r.beh, 0, MkVector(INF_F, 0, 0)); }},
    {"Look At: NaN point",
     [](Rig& r) { r.Entity(); r.Behavior(CreateLookAtPrototype); r.scene.SetInput(r.beh, 0, MkVector(NAN_F, 1, 0)); }},
    {"Look At: NaN speed",
     [](Rig& r) { r.Entity(); r.Behavior(CreateLookAtPrototype); r.scene.SetInput(r.beh, 0, MkVector(1, 0, 0)); r.scene.SetInput(r.beh, 2, NAN_F); }},
    {"Look At: minus infinite speed",
     [](Rig& r) { r.Entity(); r.Behavior(CreateLookAtPrototype); r.scene.SetInput(r.beh, 0, MkVector(1, 0, 0)); r.scene.SetInput(r.beh, 2, -INF_F); }},
    {"Look At: NaN frame time, time based",
     [](Rig& r) { r.Entity(); r.Behavior(CreateLookAtPrototype); r.scene.SetLocal(r.beh, 0, CKBOOL(TRUE)); r.scene.SetInput(r.beh, 0, MkVector(1, 0, 0)); r.deltaMs = NAN_F; }},
    {"Look At: NaN roll",
     [](Rig& r) { r.Entity(); r.Behavior(CreateLookAtPrototype); r.scene.SetInput(r.beh, 0, MkVector(1, 0, 0)); r.scene.SetInput(r.beh, 2, 1.0f); r.scene.SetLocal(r.beh, 2, NAN_F); }},
    {"Look At: direction out of range",
     [](Rig& r) { r.Entity(); r.Behavior(CreateLookAtPrototype); r.scene.SetInput(r.beh, 0, MkVector(1, 0, 0)); r.scene.SetLocal(r.beh, 1, 9); }},
    // Look At Pos
    {"Look At Pos: point at infinity",
     [](Rig& r) { r.Entity(); r.Behavior(CreateLookAtPosPrototype); r.scene.SetInput(r.beh, 0, MkVector(0, INF_F, 0)); }},
    {"Look At Pos: NaN speed",
     [](Rig& r) { r.Entity(); r.Behavior(CreateLookAtPosPrototype); r.scene.SetInput(r.beh, 0, MkVector(1, 0, 0)); r.scene.SetInput(r.beh, 1, NAN_F); }},
    // Keep At Constant Distance
    {"Keep: NaN point",
     [](Rig& r) { r.Entity(); r.Behavior(CreateKeepAtConstantDistancePrototype); r.scene.SetInput(r.beh, 0, MkVector(NAN_F, 0, 0)); }},
    {"Keep: point at infinity",
     [](Rig& r) { r.Entity(); r.Behavior(CreateKeepAtConstantDistancePrototype); r.scene.SetInput(r.beh, 0, MkVector(INF_F, 0, 0)); }},
    {"Keep: NaN distance",
     [](Rig& r) { r.Entity(); r.Behavior(CreateKeepAtConstantDistancePrototype); r.scene.SetInput(r.beh, 2, NAN_F); }},
    {"Keep: infinite distance",
     [](Rig& r) { r.Entity(); r.Behavior(CreateKeepAtConstantDistancePrototype); r.scene.SetInput(r.beh, 2, INF_F); }},
    {"Keep: NaN attenuation",
     [](Rig& r) { r.Entity(); r.Behavior(CreateKeepAtConstantDistancePrototype); r.scene.SetInput(r.beh, 3, NAN_F); }},
    {"Keep: infinite attenuation",
     [](Rig& r) { r.Entity(); r.Behavior(CreateKeepAtConstantDistancePrototype); r.scene.SetInput(r.beh, 3, INF_F); }},
    {"Keep: NaN frame time, time based",
     [](Rig& r) { r.Entity(); r.Behavior(CreateKeepAtConstantDistancePrototype); r.scene.SetLocal(r.beh, 0, CKBOOL(TRUE)); r.deltaMs = NAN_F; }},
    {"Keep: infinite frame time, time based",
     [](Rig& r) { r.Entity(); r.Behavior(CreateKeepAtConstantDistancePrototype); r.scene.SetLocal(r.beh, 0, CKBOOL(TRUE)); r.scene.SetInput(r.beh, 3, 1.0f); r.deltaMs = INF_F; }, true},
    {"Keep: tiny frame time, time based",
     [](Rig& r) { r.Entity(); r.Behavior(CreateKeepAtConstantDistancePrototype); r.scene.SetLocal(r.beh, 0, CKBOOL(TRUE)); r.scene.SetInput(r.beh, 3, 1e30f); r.deltaMs = 2e-7f; }},
    // Mimic
    {"Mimic: NaN speeds",
     [](Rig& r) {
         r.Entity(); r.Behavior(CreateMimicPrototype);
         CK3dEntity* model = r.scene.AddEntity("model", nullptr, MkVector(1, 2, 3));
         model->Rotate(MkVector(0, 1, 0), 1.0f);
         r.scene.SetInputObject(r.beh, 0, model);
         for (int speed : {2, 4, 6})
             r.scene.SetInput(r.beh, speed, NAN_F);
     }, true},
    {"Mimic: infinite speeds",
     [](Rig& r) {
         r.Entity(); r.Behavior(CreateMimicPrototype);
         CK3dEntity* model = r.scene.AddEntity("model", nullptr, MkVector(1, 2, 3));
         model->SetScale(MkVector(2, 2, 2));
         r.scene.SetInputObject(r.beh, 0, model);
         for (int speed : {2, 4, 6})
             r.scene.SetInput(r.beh, speed, INF_F);
     }, true},
    {"Mimic: NaN frame time, time based",
     [](Rig& r) {
         r.Entity(); r.Behavior(CreateMimicPrototype);
         r.scene.SetLocal(r.beh, 0, CKBOOL(TRUE));
         r.scene.SetInputObject(r.beh, 0, r.scene.AddEntity("model", nullptr, MkVector(1, 2, 3)));
         r.deltaMs = NAN_F;
     }, true},
    // Billboard
    {"Billboard: NaN local up",
     [](Rig& r) { r.Entity(); r.Behavior(CreateBillboardPrototype); r.scene.SetInput(r.beh, 2, MkVector(NAN_F, 1, 0)); }},
    {"Billboard: texture never sized (height 0)",
     [](Rig& r) { r.Quad(QUAD_FACE, QUAD_UV, 0); r.BillboardFace(FALSE); }},
    {"Billboard: NaN texture factor",
     [](Rig& r) { r.Quad(QUAD_FACE, QUAD_UV); r.BillboardFace(FALSE); r.scene.SetInput(r.beh, 3, NAN_F); }},
    {"Billboard: infinite texture factor",
     [](Rig& r) { r.Quad(QUAD_FACE, QUAD_UV); r.BillboardFace(FALSE); r.scene.SetInput(r.beh, 3, INF_F); }},
};

TEST(ConstraintDegenerateInputs, NeverLeaveNonFiniteValuesOrCollapseTheEntity)
{
    for (const DegenerateCase& c : DEGENERATE_CASES) {
        SCOPED_TRACE(c.name);
        Rig rig;
        c.build(rig);
        ASSERT_NE(rig.beh, nullptr);
        MkVector scaleBefore, positionBefore;
        rig.target->GetScale(&scaleBefore);
        rig.target->GetPosition(&positionBefore);
        EXPECT_EQ(rig.scene.Run(rig.beh, rig.deltaMs), BEHAVIOR_OK);
        EXPECT_TRUE(rig.beh->IsOutputActive(0));

        const MkMatrix& world = rig.target->GetWorldMatrix();
        EXPECT_TRUE(IsFinite(world));
        if (CKIsChildClassOf(rig.target, CKCID_FLATENTITY)) {
            MkVector2 size;
            static_cast<CKFlatEntity*>(rig.target)->GetSize(&size);
            EXPECT_TRUE(std::isfinite(size.x) && std::isfinite(size.y));
        }
        if (!c.mayMove) {
            MkVector scale, position;
            rig.target->GetScale(&scale);
            rig.target->GetPosition(&position);
            ExpectNear(scale, scaleBefore);
            ExpectNear(position, positionBefore);
        }
        if (rig.beh->GetOutputParameterCount() > 0 && rig.beh->GetOutputParameter(0)->WasWritten()) {
            MkMatrix out;
            rig.beh->GetOutputParameterValue(0, &out);
            EXPECT_TRUE(IsFinite(out));
        }
    }
}

} // namespace
