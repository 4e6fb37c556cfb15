// Occlusion culling through the player: a scene of N boxes behind 8 walls (occluders), loaded
// by the player's loader and played by the player's frame loop, the Portals Manager hiding
// before each render what the walls hide from the render context's camera. One box in a hundred
// circles a hub in the middle of the field every frame ("Rotate Around"), passing behind the
// walls and out again. Beside it, a hand-written loop doing the culling's arithmetic on
// contiguous arrays, as BM_CullPass's (bench/OcclusionBench.cpp): each box's bounding sphere
// against each wall's planes, the circling boxes' spheres carried round first.
//
// Counters, in one run and in this thread's CPU time (bench/HandLoopTiming.h):
//   ns_per_call       a whole frame of the player (the circling boxes' behaviours, the render's
//                     culling) per box;
//   hand_ns_per_call  the hand loop per box;
//   ratio             the two divided;
//   hidden, hand_hidden  the boxes each hid in the last frame: the culling also tries the box of
//                     an object whose sphere crosses a plane, and so hides a few more.
#include "bench/OcclusionHandLoop.h"
#include "bench/SceneBench.h"
#include "host/CK3dEntity.h"
#include "host/CKCamera.h"
#include "host/CKContext.h"
#include "host/CKRenderContext.h"
#include "portals/PortalsManager.h"

#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int WALLS = 8;
constexpr int CIRCLING_EVERY = 100; // one box in this many circles the hub
constexpr float TURN = 0.01f;       // radians a frame
const MkVector HUB(0.0f, 0.0f, 40.0f);

// The walls 2 wide and 3 high, 5 apart across the view 20 ahead of the eye, and the boxes 0.6
// across scattered behind and beside them, as BM_CullPass has them, seen by a camera at the
// origin looking along +z.
SceneBuilder WallsAndBoxes(int count)
{
    SceneBuilder scene;
    scene.Object({{"name", "Eye"},
                  {"class", "Camera"},
                  {"position", {0, 0, 0}},
                  {"dir", {0, 0, 1}},
                  {"up", {0, 1, 0}},
                  {"fov", 1.2},
                  {"far", 10000}});
    scene.Object({{"name", "Hub"}, {"position", {HUB.x, HUB.y, HUB.z}}});
    for (int i = 0; i < WALLS; ++i)
        scene.Object({{"name", "Wall" + std::to_string(i)},
                      {"class", "3dObject"},
                      {"mesh", "quad"},
                      {"position", {-17.5f + 5.0f * i, 0, 20}},
                      {"scale", {1, 1.5, 1}},
                      {"attributes", {{"Occluder", Json::object()}}}});
    std::mt19937 random(12345);
    std::uniform_real_distribution<float> x(-40.0f, 40.0f), y(-5.0f, 5.0f), z(22.0f, 60.0f);
    for (int i = 0; i < count; ++i) {
        MkVector position{x(random), y(random), z(random)}; // braces: drawn in this order
        std::string box = "Box" + std::to_string(i);
        scene.Object({{"name", box},
                      {"class", "3dObject"},
                      {"mesh", "box"},
                      {"position", {position.x, position.y, position.z}},
                      {"scale", {0.3, 0.3, 0.3}}});
        if (i % CIRCLING_EVERY == 0)
            scene.Behavior(EveryFrameBehavior("circle" + box, "Rotate Around", box,
                                              {{"Axis Of Rotation", {0, 1, 0}},
                                               {"Angle Of Rotation", TURN},
                                               {"Referential", "Hub"}}));
    }
    scene.Render({{"camera", "Eye"}, {"width", 640}, {"height", 480}});
    return scene;
}

struct LoadedScene {
    PlayerHost Host;
    Scene TheScene;
    std::vector<CK3dEntity*> Boxes;
    // The hand loop's copy: each box's bounding sphere as loaded, which boxes circle, the planes
    // of each wall that has some (as the culling works them out), and which boxes are hidden.
    std::vector<MkVector4> Spheres;
    std::vector<int> Circling;
    std::vector<std::vector<MkPlane>> Planes;
    std::vector<unsigned char> Hidden;
    bool Ok = false;

    explicit LoadedScene(int count)
    {
        Ok = StartBenchHost(Host) && LoadGeneratedScene(Host, WallsAndBoxes(count), TheScene);
        if (!Ok)
            return;
        CKContext& context = Host.GetContext();
        // The walls, then the boxes in their order, as made.
        std::vector<CK3dEntity*> walls;
        for (CK_ID id : context.GetObjectsListByClassID(CKCID_3DOBJECT)) {
            auto* object = static_cast<CK3dEntity*>(context.GetObject(id));
            (std::string(object->GetName()).rfind("Wall", 0) == 0 ? walls : Boxes).push_back(object);
        }
        for (int i = 0; i < count; ++i) {
            CK3dEntity* box = Boxes[i];
            MkVector centre;
            float radius = 0.0f;
            box->GetBoundingSphere(centre, radius);
            Spheres.emplace_back(centre.x, centre.y, centre.z, radius);
            if (i % CIRCLING_EVERY == 0)
                Circling.push_back(i);
        }
        Hidden.resize(Spheres.size());

        // The walls' planes, from the manager the module made, as a render works them out.
        auto* manager = static_cast<PortalsManager*>(context.GetManagerByGuid(PORTALS_MANAGER_GUID));
        CKCamera* eye = TheScene.RenderContext->GetViewCamera();
        const MkMatrix& view = eye->GetWorldMatrix();
        MkFrustum frustum(view.GetRow(3), view.GetRow(0), view.GetRow(1), view.GetRow(2), eye->GetNearDistance(),
                          eye->GetFarDistance(), eye->GetFieldOfView(), 4.0f / 3.0f);
        PortalsManagerProbe probe(*manager);
        for (CK3dEntity* wall : walls)
            if (const std::vector<MkPlane>& planes = probe.ComputeOccluderVolume(wall, frustum); !planes.empty())
                Planes.push_back(planes);
    }

    void HandLoop()
    {
        // The circling boxes carried round the hub's vertical axis.
        const float c = std::cos(TURN), s = std::sin(TURN);
        for (int i : Circling) {
            MkVector4& sphere = Spheres[i];
            float dx = sphere.x - HUB.x, dz = sphere.z - HUB.z;
            sphere.x = HUB.x + c * dx - s * dz;
            sphere.z = HUB.z + s * dx + c * dz;
        }
        HideSpheresBehindPlanes(Planes, Spheres, Hidden);
    }
};

void BM_CullThroughPlayer(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    LoadedScene loaded(count);
    if (!loaded.Ok) {
        state.SkipWithError("scene not loaded");
        return;
    }
    PlayBesideHandLoop(
        state, loaded.Host, loaded.TheScene, count, -1, [&] { loaded.HandLoop(); }, loaded.Hidden.data());
    int hidden = 0, handHidden = 0;
    for (size_t i = 0; i < loaded.Boxes.size(); ++i) {
        hidden += loaded.Boxes[i]->IsVisible() ? 0 : 1;
        handHidden += loaded.Hidden[i];
    }
    state.counters["hidden"] = hidden;
    state.counters["hand_hidden"] = handHidden;
    if (loaded.Planes.empty())
        state.SkipWithError("no wall has planes");
}

} // namespace

// Loading 100,000 boxes takes a while: each size is loaded once, for a set number of frames.
BENCHMARK(BM_CullThroughPlayer)->Arg(10000)->Iterations(300)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CullThroughPlayer)->Arg(100000)->Iterations(40)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
