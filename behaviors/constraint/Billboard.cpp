// Billboard: turns the target to face the camera of the render context being drawn, like a
// sprite, and optionally keeps its texture drawn at a constant number of pixels per texel by
// moving it along the line of sight or resizing a flat entity. "Out" fires before the target
// is looked for.
#include "behaviors/constraint/ConstraintBehaviors.h"

#include "host/CKCamera.h"
#include "host/CKFlatEntity.h"
#include "host/CKMaterial.h"
#include "host/CKMesh.h"
#include "host/CKRenderContext.h"
#include "host/CKTexture.h"

#include <cmath>

namespace {
enum {
    PARAM_FACE_INDEX,
    PARAM_LOCAL_DIR,
    PARAM_LOCAL_UP,
    PARAM_TEXTURE_FACTOR,
    PARAM_APPLY_TRANSFORMATION,
    PARAM_SCALE_INSTEAD_OF_MOVE,
};
enum { OUTPUT_PARAM_WORLD_MATRIX };

// Below this squared sine between the local up and dir there is no right axis to build.
constexpr float PARALLEL_SINE_SQUARED = 1e-10f;

// One corner of a face: its position in the mesh (or entity) frame and its texture coordinates.
struct Corner {
    MkVector Position;
    float U = 0.0f;
    float V = 0.0f;
};

void FaceCorners(const CKMesh* mesh, int face, Corner corners[3])
{
    int index[3] = {0, 0, 0};
    mesh->GetFaceVertexIndex(face, index[0], index[1], index[2]);
    for (int k = 0; k < 3; ++k) {
        mesh->GetVertexPosition(index[k], &corners[k].Position);
        mesh->GetVertexTextureCoordinates(index[k], &corners[k].U, &corners[k].V, -1);
    }
}

// The corners of a flat entity's rectangle, as a face would give them: bottom left, top left,
// top right, with v growing down the texture.
void FlatCorners(const CKFlatEntity* flat, Corner corners[3])
{
    MkVector2 size(0.0f, 0.0f);
    flat->GetSize(&size);
    float hw = size.x * 0.5f, hh = size.y * 0.5f;
    corners[0] = {MkVector(-hw, -hh, 0.0f), 0.0f, 1.0f};
    corners[1] = {MkVector(-hw, hh, 0.0f), 0.0f, 0.0f};
    corners[2] = {MkVector(hw, hh, 0.0f), 1.0f, 0.0f};
}

// The direction in which the texture is upright on the face: minus the derivative of position
// along v, T = (du2 E1 - du1 E2) / (dv1 du2 - dv2 du1). False when the texture coordinates
// give no such direction (collinear coordinates, or a face of no area).
bool TextureUp(const Corner corners[3], MkVector& up)
{
    MkVector e1 = corners[1].Position - corners[0].Position;
    MkVector e2 = corners[2].Position - corners[0].Position;
    float du1 = corners[1].U - corners[0].U, du2 = corners[2].U - corners[0].U;
    float dv1 = corners[1].V - corners[0].V, dv2 = corners[2].V - corners[0].V;
    float denominator = dv1 * du2 - dv2 * du1;
    if (!(denominator != 0.0f) || !std::isfinite(denominator))
        return false;
    // Only T's direction is used, so dividing by the denominator is taking its sign.
    MkVector t = e1 * du2 - e2 * du1;
    if (denominator < 0.0f)
        t = -t;
    if (!MkUnitVector(t, up))
        return false;
    up = -up;
    return true;
}

// Screen pixels per unit of v along the screen's vertical, as the face is drawn now, from three
// projected corners: the v at the top and bottom of their vertical extent (ties keep the
// earlier corner). False when a corner is not in front of the eye or the extent is empty.
bool ScreenPerV(const CKRenderContext* renderContext, CK3dEntity* entity, const Corner corners[3], float& perV)
{
    MkVector screen[3];
    for (int k = 0; k < 3; ++k)
        if (!renderContext->ProjectToScreen(&screen[k], corners[k].Position, entity))
            return false;
    float minY = screen[0].y, maxY = screen[0].y;
    float vMin = corners[0].V, vMax = corners[0].V;
    for (int k = 1; k < 3; ++k) {
        if (screen[k].y < minY) {
            minY = screen[k].y;
            vMin = corners[k].V;
        } else if (screen[k].y > maxY) {
            maxY = screen[k].y;
            vMax = corners[k].V;
        }
    }
    perV = (maxY - minY) / (vMax - vMin);
    // An empty extent, equal v at both ends, or a texture drawn upside down (v growing up the
    // screen) gives no scale to correct toward.
    return perV > 0.0f && std::isfinite(perV);
}
} // namespace

CKObjectDeclaration* DeclareBillboard()
{
    return DeclareBehavior("Billboard",
                           "Makes a 3dEntity act like a billboard sprite (with possible constant texture ratio for "
                           "a face).",
                           CATEGORY_CONSTRAINT, CKGUID(0x641822B0, 0x15AA42D7), BEHAVIOR_VERSION,
                           CreateBillboardPrototype, CKCID_3DENTITY);
}

CKERROR CreateBillboardPrototype(CKBehaviorPrototype** prototype)
{
    CKBehaviorPrototype* proto = CreateCKBehaviorPrototype("Billboard");
    if (!proto)
        return PROTOTYPE_CREATION_FAILED;
    proto->DeclareInput("In");
    proto->DeclareOutput("Out");
    proto->DeclareInputParameter("Face Index", CKPGUID_INT, "-1");
    proto->DeclareInputParameter("Local Dir", CKPGUID_VECTOR, "0,0,1");
    proto->DeclareInputParameter("Local Up", CKPGUID_VECTOR, "0,1,0");
    proto->DeclareInputParameter("Texture Factor", CKPGUID_FLOAT, "1.0f");
    proto->DeclareInputParameter("Apply Transformation", CKPGUID_BOOL, "TRUE");
    proto->DeclareInputParameter("Scale Instead Of Move", CKPGUID_BOOL, "TRUE");
    proto->DeclareOutputParameter("World Matrix", CKPGUID_MATRIX);
    proto->SetFlags(PROTOTYPE_FLAG_NORMAL);
    proto->SetFunction(RunBillboard);
    proto->SetBehaviorFlags(BEHAVIOR_FLAG_HAS_TARGET);
    *prototype = proto;
    return CK_OK;
}

int RunBillboard(const CKBehaviorContext& behContext)
{
    CKBehavior* beh = behContext.Behavior;
    beh->ActivateInput(0, FALSE);
    beh->ActivateOutput(0, TRUE);
    CK3dEntity* target = TargetAs<CK3dEntity>(beh);
    if (!target)
        return BEHAVIOR_NO_OWNER;
    int faceIndex = -1;
    beh->GetInputParameterValue(PARAM_FACE_INDEX, &faceIndex);

    // Outside a render there is no camera to face.
    CKRenderContext* renderContext = behContext.CurrentRenderContext;
    if (!renderContext)
        return BEHAVIOR_OK;
    CK3dEntity* camera = renderContext->GetViewCamera();
    if (!camera)
        camera = renderContext->GetViewpoint();
    MkVector camDir(0.0f, 0.0f, 0.0f), camUp(0.0f, 0.0f, 0.0f), camRight(0.0f, 0.0f, 0.0f);
    camera->GetOrientation(&camDir, &camUp, &camRight, nullptr);

    MkVector localDir(0.0f, 0.0f, 1.0f);
    MkVector localUp(0.0f, 1.0f, 0.0f);
    float textureFactor = 1.0f;
    beh->GetInputParameterValue(PARAM_TEXTURE_FACTOR, &textureFactor);

    // The local axes come from a face of the mesh, or from the inputs.
    CKMesh* mesh = target->GetActiveMesh();
    CKTexture* texture = nullptr;
    Corner corners[3];
    if (mesh && faceIndex >= 0) {
        // A face index past the last face keeps the default axes, without texture.
        if (faceIndex < mesh->GetFaceCount()) {
            localDir = mesh->GetFaceNormal(faceIndex);
            if (CKMaterial* material = mesh->GetFaceMaterial(faceIndex))
                texture = material->GetTexture(0);
            FaceCorners(mesh, faceIndex, corners);
            // Without a texture, or when its coordinates give no upright direction, the face's
            // first edge stands for its up.
            if (!texture || !TextureUp(corners, localUp))
                if (!MkUnitVector(corners[0].Position - corners[1].Position, localUp))
                    return BEHAVIOR_OK; // a face of no area: nothing to face the camera with
        }
    } else {
        // A flat entity has no mesh; its material's texture is on its rectangle.
        if (CKIsChildClassOf(target, CKCID_FLATENTITY))
            if (CKMaterial* material = static_cast<CKFlatEntity*>(target)->GetMaterial())
                texture = material->GetTexture(0);
        beh->GetInputParameterValue(PARAM_LOCAL_DIR, &localDir);
        beh->GetInputParameterValue(PARAM_LOCAL_UP, &localUp);
        if (texture)
            FlatCorners(static_cast<CKFlatEntity*>(target), corners);
    }
    MkVector localRight = CrossProduct(localUp, localDir);
    // Parallel (or zero, or non-finite) local axes leave no frame to turn: nothing changes.
    if (!IsFinite(localRight) ||
        !(localRight.SquareMagnitude() > PARALLEL_SINE_SQUARED * localUp.SquareMagnitude() * localDir.SquareMagnitude()))
        return BEHAVIOR_OK;

    // R applies L (the local axes, as columns, onto the world axes) and then C (those onto the
    // camera's axes): it carries localDir onto -camDir, localUp onto camUp and localRight onto
    // -camRight, so the entity's front looks back at the camera, upright on the screen.
    MkMatrix c = MkMatrix::Identity();
    c.SetRow(0, -camDir);
    c.SetRow(1, camUp);
    c.SetRow(2, -camRight);
    MkMatrix l = MkMatrix::Identity();
    for (int i = 0; i < 3; ++i) {
        l[i][0] = localDir[i];
        l[i][1] = localUp[i];
        l[i][2] = localRight[i];
    }
    MkMatrix r;
    Mk3DMultiplyMatrix(r, c, l);
    MkVector position(0.0f, 0.0f, 0.0f);
    target->GetPosition(&position, nullptr);
    r.SetRow(3, position);

    // A mesh keeps its world scale: each column is brought to the scale's length. A column of no
    // length has no direction to scale and is left as it is.
    if (mesh) {
        MkVector scale(0.0f, 0.0f, 0.0f);
        target->GetScale(&scale, FALSE);
        for (int j = 0; j < 3; ++j) {
            float length = std::sqrt(r[0][j] * r[0][j] + r[1][j] * r[1][j] + r[2][j] * r[2][j]);
            if (!(length > 0.0f) || !std::isfinite(length))
                continue;
            float k = scale[j] / length;
            for (int i = 0; i < 3; ++i)
                r[i][j] *= k;
        }
    }
    if (!IsFinite(r))
        return BEHAVIOR_OK;

    CKBOOL apply = TRUE;
    beh->GetInputParameterValue(PARAM_APPLY_TRANSFORMATION, &apply);
    if (apply)
        target->SetWorldMatrix(r, FALSE);

    // Constant texture ratio: the texture's height in texels, times the factor, is the number of
    // pixels one unit of v should cover on the screen.
    float screenPerV = 0.0f;
    float wanted = texture ? static_cast<float>(texture->GetHeight()) * textureFactor : 0.0f;
    if (texture && textureFactor > 0.0f && wanted > 0.0f && std::isfinite(wanted) &&
        ScreenPerV(renderContext, target, corners, screenPerV)) {
        MkVector inCamera(0.0f, 0.0f, 0.0f);
        target->GetPosition(&inCamera, camera);
        CKBOOL scaleInsteadOfMove = FALSE;
        beh->GetInputParameterValue(PARAM_SCALE_INSTEAD_OF_MOVE, &scaleInsteadOfMove);
        if (!scaleInsteadOfMove) {
            // Along the line of sight: the drawn size goes as the inverse of the depth.
            inCamera.z = (screenPerV / wanted) * inCamera.z;
            MkVector world;
            camera->Transform(&world, inCamera, nullptr);
            if (IsFinite(world)) {
                if (apply)
                    target->SetPosition(inCamera, camera, FALSE);
                r.SetRow(3, world);
            }
        } else if (!mesh && CKIsChildClassOf(target, CKCID_FLATENTITY)) {
            CKFlatEntity* flat = static_cast<CKFlatEntity*>(target);
            MkVector2 size(0.0f, 0.0f);
            flat->GetSize(&size);
            float k = wanted / screenPerV;
            MkVector2 resized(k * size.x, k * size.y);
            if (std::isfinite(resized.x) && std::isfinite(resized.y))
                flat->SetSize(resized);
        }
    }

    if (!apply)
        beh->SetOutputParameterValue(OUTPUT_PARAM_WORLD_MATRIX, &r, 0);
    return BEHAVIOR_OK;
}
