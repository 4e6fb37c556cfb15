// What a render sees of the scene: entities' bounding spheres in turned, unevenly scaled and
// nested frames, the test against the view frustum while a render context is drawn, the root
// entities a walk starts from, the lines managers add to explain a render, and meshes read as
// strided arrays.
#include "host/CK3dEntity.h"
#include "host/CK3dObject.h"
#include "host/CKBaseManager.h"
#include "host/CKCamera.h"
#include "host/CKContext.h"
#include "host/CKFlatEntity.h"
#include "host/CKMesh.h"
#include "host/CKRenderContext.h"
#include "host/CKScene.h"
#include "tests/support/MathConstants.h"
#include "tests/support/MathExpect.h"

#include <cstring>
#include <functional>

namespace {

// A box from (-1, -0.5, 0) to (3, 0.5, 2): off-centre, so that the centre is not the origin.
CKMesh* OffCentreBox(CKContext& context)
{
    auto* mesh = context.CreateObjectOfClass<CKMesh>("box");
    mesh->SetVertexCount(8);
    for (int i = 0; i < 8; ++i)
        mesh->SetVertexPosition(i, MkVector(i & 1 ? 3.0f : -1.0f, i & 2 ? 0.5f : -0.5f, i & 4 ? 2.0f : 0.0f));
    return mesh;
}

struct SphereCase {
    const char* name;
    MkMatrix parent, local;
};

const SphereCase SPHERE_CASES[] = {
    {"identity", MkMatrix::Identity(), MkMatrix::Identity()},
    {"turned and moved", MkMatrix::Identity(),
     MatrixFromAxes({0.6f, 0, -0.8f}, {0, 1, 0}, {0.8f, 0, 0.6f}, {4, 1, -2})},
    {"unevenly scaled", MkMatrix::Identity(), MatrixFromAxes({3, 0, 0}, {0, 0.2f, 0}, {0, 0, 1.5f}, {0, 0, 0})},
    // A turned child of an unevenly scaled parent is sheared in the world: its longest
    // stretch lies along no axis of its own.
    {"turned under an unevenly scaled, turned parent",
     MatrixFromAxes({2.4f, 0, -1.8f}, {0, 0.5f, 0}, {0.8f, 0, 0.6f}, {1, 2, 3}),
     MatrixFromAxes({0.7071f, 0.7071f, 0}, {-0.7071f, 0.7071f, 0}, {0, 0, 1}, {0.5f, 0, 0})},
};

TEST(RenderBounds, TheBoundingSphereHoldsEveryCornerAndTouchesOne)
{
    for (const SphereCase& c : SPHERE_CASES) {
        SCOPED_TRACE(c.name);
        CKContext context;
        auto* parent = context.CreateObjectOfClass<CK3dEntity>("parent");
        auto* object = context.CreateObjectOfClass<CK3dObject>("object");
        parent->SetWorldMatrix(c.parent);
        object->SetParent(parent, FALSE);
        object->SetLocalMatrix(c.local);
        object->SetMesh(OffCentreBox(context));

        MkVector centre = object->GetCentre();
        float radius = object->GetBoundingRadius();
        MkBbox local = object->GetOwnBox(TRUE);
        MkVector expectedCentre;
        Mk3DMultiplyMatrixVector(expectedCentre, object->GetWorldMatrix(), local.GetCenter());
        ExpectNear(centre, expectedCentre);
        float farthest = 0.0f;
        for (int i = 0; i < 8; ++i) {
            MkVector corner;
            Mk3DMultiplyMatrixVector(corner, object->GetWorldMatrix(), local.GetCorner(i));
            farthest = std::max(farthest, Magnitude(corner - centre));
        }
        EXPECT_NEAR(radius, farthest, 1e-4f * farthest);
    }
}

TEST(RenderBounds, AnEntityWithoutGeometryIsAPointAndAFlatEntityItsRectangle)
{
    CKContext context;
    auto* marker = context.CreateObjectOfClass<CK3dEntity>("marker");
    marker->SetPosition(MkVector(1, 2, 3));
    ExpectNear(marker->GetCentre(), MkVector(1, 2, 3));
    EXPECT_EQ(marker->GetBoundingRadius(), 0.0f);

    auto* sign = context.CreateObjectOfClass<CKFlatEntity>("sign");
    sign->SetSize(MkVector2(6, 8));
    sign->SetPosition(MkVector(0, 0, 5));
    ExpectNear(sign->GetCentre(), MkVector(0, 0, 5));
    EXPECT_NEAR(sign->GetBoundingRadius(), 5.0f, 1e-5f); // half its diagonal
}

// A manager that runs a probe while the host tells it a render is about to happen.
class RenderProbe : public CKBaseManager {
public:
    explicit RenderProbe(CKContext* context) : CKBaseManager(context, CKGUID(0x1234, 0x5678), "probe")
    {
        context->RegisterNewManager(this);
    }
    int HandleBeforeRender(CKRenderContext* renderContext) override
    {
        if (Probe)
            Probe(renderContext);
        return 0;
    }
    CKDWORD GetCallbackMask() override { return CKMANAGER_FUNC_BeforeRender; }
    std::function<void(CKRenderContext*)> Probe;
};

struct ViewCase {
    const char* name;
    MkVector position;
    bool outOfView;
};

// A camera at the origin looking along +z, 90 degrees across, 0.1 to 100 deep, on a square
// view; the boxes are 1 across (radius sqrt(3)/2).
const ViewCase VIEW_CASES[] = {
    {"straight ahead", {0, 0, 10}, false},
    {"behind the eye", {0, 0, -10}, true},
    {"far to the right", {30, 0, 10}, true},
    {"centre outside the left side, the sphere across it", {-10.5f, 0, 10}, false},
    {"wholly past the left side", {-12, 0, 10}, true},
    {"above the top", {0, 15, 10}, true},
    {"beyond the far plane", {0, 0, 101}, true},
    {"across the far plane", {0, 0, 100.5f}, false},
};

TEST(RenderView, EntitiesOutsideTheFrustumOfTheContextBeingDrawnAreOutOfView)
{
    CKContext context;
    RenderProbe probe(&context);
    auto* view = context.CreateObjectOfClass<CKRenderContext>("view");
    view->Resize(400, 400);
    auto* camera = context.CreateObjectOfClass<CKCamera>("camera");
    camera->SetFieldOfView(HALF_PI);
    camera->SetFarDistance(100.0f);
    view->AttachViewCamera(camera);
    auto* cube = context.CreateObjectOfClass<CKMesh>("cube");
    cube->SetVertexCount(8);
    for (int i = 0; i < 8; ++i)
        cube->SetVertexPosition(i, MkVector(i & 1 ? 0.5f : -0.5f, i & 2 ? 0.5f : -0.5f, i & 4 ? 0.5f : -0.5f));
    std::vector<CK3dObject*> boxes;
    for (const ViewCase& c : VIEW_CASES) {
        auto* box = context.CreateObjectOfClass<CK3dObject>(c.name);
        box->SetMesh(cube);
        box->SetPosition(c.position);
        boxes.push_back(box);
    }

    EXPECT_FALSE(boxes[1]->IsOutOfView()) << "outside a render nothing is out of view";
    std::vector<bool> seen;
    probe.Probe = [&](CKRenderContext* drawn) {
        EXPECT_EQ(context.GetDrawnRenderContext(), drawn);
        for (CK3dObject* box : boxes)
            seen.push_back(box->IsOutOfView() != FALSE);
    };
    context.NotifyBeforeRender(view);
    EXPECT_EQ(context.GetDrawnRenderContext(), nullptr) << "only while the render is prepared";
    ASSERT_EQ(seen.size(), boxes.size());
    for (size_t i = 0; i < boxes.size(); ++i)
        EXPECT_EQ(seen[i], VIEW_CASES[i].outOfView) << VIEW_CASES[i].name;

    // The frustum is the viewpoint's as the render begins: turned round, the camera sees what
    // was behind it.
    camera->SetOrientation(MkVector(0, 0, -1), MkVector(0, 1, 0));
    seen.clear();
    context.NotifyBeforeRender(view);
    EXPECT_FALSE(seen[1]);
    EXPECT_TRUE(seen[0]);
}

TEST(RenderView, RootEntitiesAreTheSceneEntitiesWithoutAParentAndFollowChanges)
{
    CKContext context;
    auto* view = context.CreateObjectOfClass<CKRenderContext>("view");
    CKScene* scene = context.GetCurrentScene();
    auto* a = context.CreateObjectOfClass<CK3dEntity>("A");
    auto* b = context.CreateObjectOfClass<CK3dObject>("B");
    auto* offstage = context.CreateObjectOfClass<CK3dEntity>("offstage");
    auto* d = context.CreateObjectOfClass<CK3dEntity>("D");
    b->SetParent(a);
    for (CK3dEntity* e : {a, static_cast<CK3dEntity*>(b), d})
        scene->AddObjectToScene(e);
    auto ids = [&] {
        const XObjectArray& roots = view->GetRootEntities();
        return std::vector<CK_ID>(roots.begin(), roots.end());
    };
    EXPECT_EQ(ids(), (std::vector<CK_ID>{a->GetID(), d->GetID()}));

    d->SetParent(b);
    EXPECT_EQ(ids(), (std::vector<CK_ID>{a->GetID()}));
    scene->AddObjectToScene(offstage);
    EXPECT_EQ(ids(), (std::vector<CK_ID>{a->GetID(), offstage->GetID()}));
    scene->RemoveObjectFromScene(offstage);
    EXPECT_FALSE(scene->IsObjectHere(offstage));
    // A deleted parent leaves its children where they are, as roots.
    context.DestroyObject(a);
    EXPECT_EQ(ids(), (std::vector<CK_ID>{b->GetID()}));
}

TEST(RenderView, DebugLinesAreKeptOnlyWhenAskedForAndOnlyUntilTheNextRender)
{
    // Kinds are the managers' own numbers: the host keeps whichever it is given.
    constexpr CKDWORD SOME_KIND = 1, ANOTHER_KIND = 0x70000002;
    CKContext context;
    auto* view = context.CreateObjectOfClass<CKRenderContext>("view");
    view->AddDebugLine(SOME_KIND, MkVector(0, 0, 0), MkVector(1, 0, 0));
    EXPECT_TRUE(view->GetDebugLines().empty());
    view->EnableDebugLines(TRUE);
    view->AddDebugLine(ANOTHER_KIND, MkVector(0, 0, 0), MkVector(1, 0, 0));
    ASSERT_EQ(view->GetDebugLines().size(), 1u);
    EXPECT_EQ(view->GetDebugLines()[0].Kind, ANOTHER_KIND);
    context.NotifyBeforeRender(view);
    EXPECT_TRUE(view->GetDebugLines().empty());
}

TEST(RenderView, MeshArraysReadWithAStrideAreThePositionsAndFaceNormals)
{
    CKContext context;
    auto* mesh = context.CreateObjectOfClass<CKMesh>("mesh");
    CKDWORD stride = 99;
    EXPECT_EQ(mesh->GetPositions(&stride), nullptr);
    EXPECT_EQ(stride, 0u);
    mesh->SetVertexCount(3);
    mesh->SetVertexPosition(1, MkVector(1, 0, 0));
    mesh->SetVertexPosition(2, MkVector(0, 1, 0));
    mesh->SetFaceCount(1);
    mesh->SetFaceVertexIndex(0, 0, 1, 2);
    const CKBYTE* positions = mesh->GetPositions(&stride);
    ASSERT_NE(positions, nullptr);
    MkVector second;
    std::memcpy(&second, positions + stride, sizeof second);
    ExpectNear(second, MkVector(1, 0, 0));
    const CKBYTE* normals = mesh->GetFaceNormals(&stride);
    ASSERT_NE(normals, nullptr);
    MkVector normal;
    std::memcpy(&normal, normals, sizeof normal);
    ExpectNear(normal, mesh->GetFaceNormal(0));
}

} // namespace
