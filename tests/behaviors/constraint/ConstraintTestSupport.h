// Helpers shared by the constraint behaviours' tests: reading and setting an entity's frame, a
// camera with its render context, and a textured quad mesh.
#pragma once

#include "host/CKCamera.h"
#include "host/CKMaterial.h"
#include "host/CKMesh.h"
#include "host/CKRenderContext.h"
#include "host/CKTexture.h"
#include "tests/support/MathConstants.h"
#include "tests/support/MathExpect.h"
#include "tests/support/TestScene.h"

#include <cmath>

struct Frame {
    MkVector Right, Up, Dir;
};

inline Frame WorldAxes(const CK3dEntity* entity)
{
    Frame f;
    entity->GetOrientation(&f.Dir, &f.Up, &f.Right, nullptr);
    return f;
}

inline void ExpectAxes(const CK3dEntity* entity, const MkVector& right, const MkVector& up, const MkVector& dir,
                       float tolerance = MATH_TOLERANCE)
{
    Frame f = WorldAxes(entity);
    {
        SCOPED_TRACE("right");
        ExpectNear(f.Right, right, tolerance);
    }
    {
        SCOPED_TRACE("up");
        ExpectNear(f.Up, up, tolerance);
    }
    {
        SCOPED_TRACE("dir");
        ExpectNear(f.Dir, dir, tolerance);
    }
}

// The world matrix is finite, its axes have length and are at right angles, and it is
// left-handed: dir = right x up.
inline void ExpectSoundFrame(const CK3dEntity* entity)
{
    const MkMatrix& m = entity->GetWorldMatrix();
    ASSERT_TRUE(IsFinite(m));
    MkVector right = Normalize(m.GetRow(0)), up = Normalize(m.GetRow(1)), dir = Normalize(m.GetRow(2));
    for (const MkVector& axis : {right, up, dir})
        EXPECT_NEAR(axis.Magnitude(), 1.0f, 1e-3f) << "an axis lost its length";
    EXPECT_NEAR(DotProduct(right, up), 0.0f, 1e-3f);
    EXPECT_NEAR(DotProduct(up, dir), 0.0f, 1e-3f);
    EXPECT_NEAR(DotProduct(dir, right), 0.0f, 1e-3f);
    ExpectNear(CrossProduct(right, up), dir, 1e-3f);
}

// Sets a world orientation from dir and up (right = up x dir).
inline void Orient(CK3dEntity* entity, const MkVector& dir, const MkVector& up)
{
    MkVector right = CrossProduct(up, dir);
    entity->SetOrientation(dir, up, &right, nullptr, FALSE);
}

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
