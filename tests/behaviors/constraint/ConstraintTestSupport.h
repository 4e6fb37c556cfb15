// Helpers shared by the constraint behaviours' tests: a camera with its render context, and a
// textured quad mesh.
#pragma once

#include "host/CKCamera.h"
#include "host/CKMaterial.h"
#include "host/CKMesh.h"
#include "host/CKRenderContext.h"
#include "host/CKTexture.h"
#include "tests/support/MathConstants.h"
#include "tests/support/TestScene.h"

#include <cmath>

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
