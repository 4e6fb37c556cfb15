// The culling walk against the plain recursive one it stands for, on random scenes: hierarchies
// of turned, unevenly scaled entities, some hidden by the user, some without geometry, with
// occluders among them (flat and convex, some with children), seen from a camera that moves
// between renders. Both sides work out the occluders' planes the same way; what is compared is
// what the walks hide, and the order in which they list it.
#include "host/CK3dObject.h"
#include "tests/support/OcclusionScene.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

// The walk as first written: recursive, every entity asked through the host each time. It stands
// in for the Portals Manager in its context (registering the "Occluder" attribute as the manager
// does) and works out each occluder's planes with the manager's own step; what it hides, it
// lists in Hidden and shows again at the next render.
class ReferenceCulling : public PortalsManager {
public:
    using PortalsManager::PortalsManager;

    XObjectPointerArray Hidden;

    int HandleBeforeRender(CKRenderContext* renderContext) override
    {
        for (CKObject* object : Hidden)
            static_cast<CK3dEntity*>(object)->SetVisibility(VISIBILITY_SHOW);
        Hidden.Clear();
        const XObjectPointerArray& occluders =
            Context->GetAttributeManager()->GetAttributeListPtr(GetOccluderAttribute());
        CKCamera* camera = renderContext->GetViewCamera();
        if (occluders.IsEmpty() || !camera)
            return 0;
        XObjectPointerArray list = occluders;
        const MkMatrix& eye = camera->GetWorldMatrix();
        MkFrustum frustum(eye.GetRow(3), eye.GetRow(0), eye.GetRow(1), eye.GetRow(2), camera->GetNearDistance(),
                          camera->GetFarDistance(), camera->GetFieldOfView(), 1.0f);
        for (CKObject* object : list) {
            auto* occluder = static_cast<CK3dEntity*>(object);
            if (!occluder || occluder->IsOutOfView() || !occluder->IsVisible())
                continue;
            if (Probe.ComputeOccluderVolume(occluder, frustum).empty())
                continue;
            const XObjectArray& roots = renderContext->GetRootEntities();
            for (int i = 0; i < roots.Size(); ++i)
                if (auto* root = static_cast<CK3dEntity*>(roots.GetObjectA(Context, i)))
                    Hide(root, occluder);
        }
        return 0;
    }

private:
    PortalsManagerProbe Probe{*this};

    void Hide(CK3dEntity* entity, CK3dEntity* occluder)
    {
        if (entity == occluder)
            return;
        if (entity->GetChildCount() > 0) {
            if (entity->IsVisible() && Probe.IsBoxOccluded(entity)) {
                entity->SetVisibility(VISIBILITY_HIDE_HIERARCHY);
                Hidden.AddIfNotHere(entity);
                return;
            }
            for (int i = 0; i < entity->GetChildCount(); ++i)
                if (CK3dEntity* child = entity->GetChild(i))
                    Hide(child, occluder);
        }
        if (!entity->IsOutOfView() && entity->GetClassId() == CKCID_3DOBJECT && entity->IsVisible() &&
            Probe.IsObjectOccluded(entity))
        {
            entity->SetVisibility(VISIBILITY_HIDE);
            Hidden.AddIfNotHere(entity);
        }
    }
};

// What each side hid in the last render, in the order it hid them.
const XObjectPointerArray& HiddenBy(PortalsManager& manager) { return PortalsManagerProbe(manager).OccludedObjects(); }
const XObjectPointerArray& HiddenBy(ReferenceCulling& reference) { return reference.Hidden; }

// One random scene, built alike in a context run by the Portals Manager and in one run by the
// reference.
template <class Manager> struct RandomScene {
    CKContext Context;
    Manager* Culling = new Manager(&Context);
    CKRenderContext* View = Context.CreateObjectOfClass<CKRenderContext>("view");
    CKCamera* Eye = Context.CreateObjectOfClass<CKCamera>("eye");
    std::vector<CK3dEntity*> Entities;

    explicit RandomScene(unsigned seed)
    {
        Culling->HandleEngineStart();
        CKScene* scene = Context.GetCurrentScene();
        View->AttachViewCamera(Eye);
        scene->AddObjectToScene(Eye);
        CKMesh* quad = QuadMesh(Context);
        CKMesh* box = BoxMesh(Context);
        std::mt19937 random(seed);
        auto uniform = [&](float a, float b) { return std::uniform_real_distribution<float>(a, b)(random); };
        auto chance = [&](float p) { return uniform(0, 1) < p; };
        int count = 20 + static_cast<int>(random() % 40);
        for (int i = 0; i < count; ++i) {
            bool object = chance(0.8f);
            CK3dEntity* entity = object ? static_cast<CK3dEntity*>(Context.CreateObjectOfClass<CK3dObject>())
                                        : Context.CreateObjectOfClass<CK3dEntity>();
            if (object && chance(0.9f))
                entity->SetMesh(chance(0.3f) ? quad : box);
            if (!Entities.empty() && chance(0.4f))
                entity->SetParent(Entities[random() % Entities.size()], FALSE);
            // Turned about a random axis and scaled unevenly, in its parent's frame.
            // Braces: the numbers are drawn in the order written.
            MkVector position{uniform(-6, 6), uniform(-3, 3), uniform(-4, 10)};
            MkVector scale{uniform(0.2f, 1.5f), uniform(0.2f, 1.5f), uniform(0.2f, 1.5f)};
            MkMatrix local = AlignedMatrix(position, scale);
            if (entity->GetParent())
                local.SetRow(3, MkVector{uniform(-2, 2), uniform(-2, 2), uniform(-2, 2)});
            entity->SetLocalMatrix(local);
            MkVector axis{uniform(-1, 1), uniform(-1, 1), uniform(-1, 1)};
            entity->Rotate(axis, uniform(-3, 3));
            if (chance(0.1f))
                entity->SetVisibility(chance(0.5f) ? VISIBILITY_HIDE : VISIBILITY_HIDE_HIERARCHY);
            if (object && entity->GetActiveMesh() && chance(0.15f))
                entity->SetAttribute(Culling->GetOccluderAttribute());
            scene->AddObjectToScene(entity);
            Entities.push_back(entity);
        }
        MoveEye(random);
    }
    ~RandomScene() { delete Culling; }

    void MoveEye(std::mt19937& random)
    {
        std::uniform_real_distribution<float> u(-1, 1);
        Eye->SetPosition(MkVector{u(random) * 4, u(random) * 2, -12 + u(random) * 2});
        Eye->SetOrientation(MkVector{u(random) * 0.3f, u(random) * 0.3f, 1}, MkVector(0, 1, 0));
    }
    void Render() { Context.NotifyBeforeRender(View); }

    // What behaviours do between renders: a few entities (occluders among them) moved or
    // turned, one shown or hidden (perhaps one occlusion hid), one given another mesh.
    void ChangeBetweenRenders(std::mt19937& random)
    {
        std::uniform_real_distribution<float> u(-1, 1);
        CKMesh* box = static_cast<CKMesh*>(Context.GetObjectByName("box"));
        CKMesh* quad = static_cast<CKMesh*>(Context.GetObjectByName("quad"));
        for (int k = 0; k < 3; ++k) {
            CK3dEntity* entity = Entities[random() % Entities.size()];
            MkVector position;
            entity->GetPosition(&position, entity->GetParent());
            entity->SetPosition(position + MkVector{u(random) * 3, u(random) * 2, u(random) * 4}, entity->GetParent());
            entity->Rotate(MkVector{u(random), u(random), u(random)}, u(random));
        }
        const int modes[] = {VISIBILITY_SHOW, VISIBILITY_HIDE, VISIBILITY_HIDE_HIERARCHY};
        Entities[random() % Entities.size()]->SetVisibility(modes[random() % 3]);
        CK3dEntity* reshaped = Entities[random() % Entities.size()];
        if (reshaped->GetClassId() == CKCID_3DOBJECT)
            reshaped->SetMesh(random() % 2 ? box : quad);
    }

    // Each entity's visibility mode, and the occluded list as indices into Entities.
    std::vector<int> Visibility() const
    {
        std::vector<int> modes;
        for (CK3dEntity* e : Entities)
            modes.push_back(e->GetVisibility());
        return modes;
    }
    std::vector<int> Occluded() const
    {
        std::vector<int> indices;
        for (CKObject* object : HiddenBy(*Culling))
            indices.push_back(static_cast<int>(std::find(Entities.begin(), Entities.end(), object) - Entities.begin()));
        return indices;
    }
};

TEST(OcclusionDifferential, TheWalkHidesWhatTheRecursiveWalkHidesInTheSameOrder)
{
    int scenesWithHiding = 0;
    for (unsigned seed = 1; seed <= 300; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        RandomScene<PortalsManager> culled(seed);
        RandomScene<ReferenceCulling> reference(seed);
        std::mt19937 moves(seed * 7919u);
        std::mt19937 sameMoves = moves;
        for (int render = 0; render < 3; ++render) {
            culled.Render();
            reference.Render();
            ASSERT_EQ(culled.Occluded(), reference.Occluded()) << "render " << render;
            ASSERT_EQ(culled.Visibility(), reference.Visibility()) << "render " << render;
            scenesWithHiding += !culled.Occluded().empty();
            culled.MoveEye(moves);
            reference.MoveEye(sameMoves);
        }
    }
    // The scenes are meant to hide things: a comparison of empty lists shows little.
    EXPECT_GT(scenesWithHiding, 150);
}

// The same with the scene changing between renders as behaviours change it, the eye still or
// moving: the culling keeps what it can of one render for the next, and must see every change.
TEST(OcclusionDifferential, RendersAfterObjectsOccludersVisibilityAndMeshesChangeHideTheSame)
{
    int rendersWithHiding = 0, changedHidden = 0;
    for (unsigned seed = 1; seed <= 300; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        RandomScene<PortalsManager> culled(seed);
        RandomScene<ReferenceCulling> reference(seed);
        std::mt19937 moves(seed * 104729u);
        std::mt19937 sameMoves = moves;
        std::vector<int> lastOccluded;
        for (int render = 0; render < 6; ++render) {
            culled.Render();
            reference.Render();
            ASSERT_EQ(culled.Occluded(), reference.Occluded()) << "render " << render;
            ASSERT_EQ(culled.Visibility(), reference.Visibility()) << "render " << render;
            rendersWithHiding += !culled.Occluded().empty();
            changedHidden += render > 0 && culled.Occluded() != lastOccluded;
            lastOccluded = culled.Occluded();
            culled.ChangeBetweenRenders(moves);
            reference.ChangeBetweenRenders(sameMoves);
            if (render % 3 == 2) {
                culled.MoveEye(moves);
                reference.MoveEye(sameMoves);
            }
        }
    }
    EXPECT_GT(rendersWithHiding, 300) << "of 1,800 renders";
    // The changes are meant to change what is hidden from one render to the next.
    EXPECT_GT(changedHidden, 100) << "of 1,500 renders after another";
}

} // namespace
