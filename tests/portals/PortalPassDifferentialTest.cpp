// The manager's portal pass against the walk over every route (ReferencePortalPass.h) on many
// random place graphs: random boxes, links with and without portal entities (turned, scaled
// unevenly, flattened, nested under places, shared between links, inactive), cameras inside and
// outside places, traversal depths, debug cameras, TransPlace objects (places among them, and
// groups holding objects that are not 3D entities). Both must leave exactly the same places and
// objects shown, the same clip rectangles, the same three outputs in the same order, and the
// same console lines, after a first pass and after a second one with the cameras turned.
#include "tests/support/PortalSceneBuilders.h"
#include "tests/support/ReferencePortalPass.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

namespace {

constexpr int GRAPHS = 10000;

struct PassResult {
    std::vector<std::pair<CK_ID, int>> Visibility; // every 3D entity's own mode
    std::vector<std::pair<CK_ID, MkRect>> Clips;   // every place's clip rectangle
    std::vector<CK_ID> Outputs[3];
    std::vector<std::string> Console;
};

PassResult Capture(PortalWorld& world)
{
    PassResult r;
    for (CK_ID id : world.Context.GetObjectsListByClassID(CKCID_3DENTITY)) {
        auto* entity = static_cast<CK3dEntity*>(world.Context.GetObject(id));
        r.Visibility.emplace_back(id, entity->GetVisibility());
        if (CKIsChildClassOf(entity, CKCID_PLACE))
            r.Clips.emplace_back(id, static_cast<CKPlace*>(entity)->GetClipRect());
    }
    for (int i = 0; i < 3; ++i)
        for (CK_ID id : world.Output(i))
            r.Outputs[i].push_back(id);
    r.Console = world.Context.GetConsoleLines();
    return r;
}

// Puts every entity back to the visibility and clip rectangle it had before a pass.
void Restore(PortalWorld& world, const PassResult& before)
{
    for (const auto& [id, mode] : before.Visibility)
        static_cast<CK3dEntity*>(world.Context.GetObject(id))->SetVisibility(mode);
    for (const auto& [id, clip] : before.Clips)
        static_cast<CKPlace*>(world.Context.GetObject(id))->GetClipRect() = clip;
    for (int i = 0; i < 3; ++i)
        world.Output(i).Clear();
    world.Context.ClearConsoleLines();
}

std::string Describe(const MkRect& r)
{
    std::ostringstream text;
    text << "(" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << ")";
    return text.str();
}

class RandomScene {
public:
    RandomScene(PortalWorld& world, unsigned seed) : W(world), Rng(seed) { Build(); }

private:
    float Uniform(float a, float b) { return std::uniform_real_distribution<float>(a, b)(Rng); }
    int Int(int a, int b) { return std::uniform_int_distribution<int>(a, b)(Rng); }
    bool Chance(float p) { return Uniform(0.0f, 1.0f) < p; }

    MkMatrix RandomFrame(float minScale, float maxScale)
    {
        MkMatrix m;
        Mk3DMatrixFromEulerAngles(m, Uniform(-3.2f, 3.2f), Uniform(-3.2f, 3.2f), Uniform(-3.2f, 3.2f));
        for (int axis = 0; axis < 3; ++axis)
            m.SetRow(axis, m.GetRow(axis) * Uniform(minScale, maxScale));
        if (Chance(0.1f)) { // flattened to a point or a sheet
            m.SetRow(0, MkVector());
            m.SetRow(Chance(0.5f) ? 1 : 2, MkVector());
        }
        m.SetRow(3, MkVector(Uniform(-5, 5), Uniform(-2, 2), Uniform(-5, 5)));
        return m;
    }

    CKCamera* RandomCamera(const std::string& name)
    {
        MkVector position(Uniform(-8, 8), Uniform(-3, 3), Uniform(-8, 8));
        if (!Places.empty() && Chance(0.85f)) {
            // Inside a place, or on a face of its box.
            MkBbox box = Places[Int(0, static_cast<int>(Places.size()) - 1)]->GetHierarchyBox(FALSE);
            for (int axis = 0; axis < 3; ++axis)
                position[axis] = Chance(0.05f) ? (Chance(0.5f) ? box.Min[axis] : box.Max[axis])
                                               : Uniform(box.Min[axis], box.Max[axis]);
        }
        MkVector dir(Uniform(-1, 1), Uniform(-0.5f, 0.5f), Uniform(-1, 1));
        if (dir.SquareMagnitude() < 1e-3f)
            dir = MkVector(0, 0, 1);
        CKCamera* camera = W.AddCamera(name, position, dir, Uniform(0.3f, 2.5f));
        camera->SetNearDistance(Uniform(0.05f, 0.8f));
        // The near point is what must lie in a place: pull the camera back by the near distance.
        camera->Translate(MkVector(0, 0, -camera->GetNearDistance()), camera);
        return camera;
    }

    void Build()
    {
        CKMesh* halfCube = static_cast<CKMesh*>(W.Context.CreateObject(CKCID_MESH, "half"));
        halfCube->SetVertexCount(2);
        halfCube->SetVertexPosition(0, MkVector(0, 0, 0));
        halfCube->SetVertexPosition(1, MkVector(1, 0.5f, 0.25f));

        int placeCount = Int(2, 7);
        for (int i = 0; i < placeCount; ++i) {
            CKPlace* place = W.AddPlace("P" + std::to_string(i), MkVector(Uniform(-5, 5), Uniform(-2, 2), Uniform(-5, 5)),
                                        MkVector(Uniform(0.5f, 4), Uniform(0.5f, 3), Uniform(0.5f, 4)));
            if (Chance(0.1f))
                place->SetMesh(nullptr); // its box is its position and what hangs below it
            Places.push_back(place);
        }
        std::vector<CK3dEntity*> portals;
        int linkCount = Int(placeCount, 3 * placeCount + 3);
        for (int l = 0; l < linkCount; ++l) {
            CKPlace* a = Places[Int(0, placeCount - 1)];
            CKPlace* b = Places[Int(0, placeCount - 1)];
            CK3dEntity* portal = nullptr;
            if (!portals.empty() && Chance(0.1f)) {
                portal = portals[Int(0, static_cast<int>(portals.size()) - 1)];
            } else if (Chance(0.75f)) {
                CK3dEntity* parent = Chance(0.3f) ? Places[Int(0, placeCount - 1)] : nullptr;
                portal = W.AddPortal("D" + std::to_string(l), RandomFrame(0.2f, 3.0f), parent);
                if (Chance(0.15f))
                    portal->SetActiveInCurrentScene(FALSE);
                if (Chance(0.2f))
                    portal->SetMesh(Chance(0.5f) ? W.Cube : halfCube);
                portals.push_back(portal);
            }
            a->LinkPortal(b, portal, Chance(0.85f) ? TRUE : FALSE);
        }

        W.View->AttachViewCamera(Chance(0.95f) ? RandomCamera("Eye") : nullptr);
        PortalSettings settings;
        if (Chance(0.25f)) {
            auto* group = static_cast<CKGroup*>(W.Context.CreateObject(CKCID_GROUP, "debug"));
            for (int i = Int(0, 3); i > 0; --i)
                group->AddObject(Chance(0.9f) ? static_cast<CK3dEntity*>(RandomCamera("Debug" + std::to_string(i)))
                                              : W.AddPortal("NotACamera", RandomFrame(0.5f, 1)));
            settings.DebugCameras = group;
        }
        if (Chance(0.5f)) {
            auto* group = static_cast<CKGroup*>(W.Context.CreateObject(CKCID_GROUP, "trans"));
            for (int i = Int(1, 4); i > 0; --i) {
                if (Chance(0.1f)) {
                    group->AddObject(Places[Int(0, placeCount - 1)]);
                    continue;
                }
                CK3dEntity* parent = Chance(0.3f) ? Places[Int(0, placeCount - 1)] : nullptr;
                CK3dEntity* object = W.AddPortal("T" + std::to_string(i), RandomFrame(0.1f, 1.5f), parent);
                object->SetMesh(Chance(0.7f) ? W.Cube : halfCube);
                group->AddObject(object);
            }
            if (Chance(0.05f))
                group->AddObject(halfCube); // not a 3D entity: the group is refused
            W.SetInputObject(2, group);
        }
        const int DEPTHS[] = {0, 0, 0, -1, 1, 2, 3, 4};
        settings.TraversalDepth = DEPTHS[Int(0, 7)];
        settings.ControllingBehavior = Chance(0.85f) ? W.Management : nullptr;
        W.Manager->Configure(settings);
        // Some entities start hidden: the pass must leave those it does not manage alone.
        for (CK_ID id : W.Context.GetObjectsListByClassID(CKCID_3DENTITY))
            if (Chance(0.1f))
                static_cast<CK3dEntity*>(W.Context.GetObject(id))->SetVisibility(Int(0, 2));
    }

    PortalWorld& W;
    std::mt19937 Rng;
    std::vector<CKPlace*> Places;
};

// A grid of rooms (up to 4 x 5) with doors of random widths in the walls between them, some
// shut, some links without an entity, and cameras standing in random rooms looking anywhere:
// many routes, much narrowing, and doors that line up.
void BuildRandomGrid(PortalWorld& world, unsigned seed)
{
    std::mt19937 rng(seed);
    auto uniform = [&](float a, float b) { return std::uniform_real_distribution<float>(a, b)(rng); };
    int w = std::uniform_int_distribution<int>(2, 4)(rng), h = std::uniform_int_distribution<int>(2, 5)(rng);
    std::vector<CKPlace*> rooms = BuildGrid(world, w, h, false);
    // BuildGrid linked every neighbour without an entity: redo the links with random doors.
    for (CKPlace* room : rooms)
        while (room->GetPortalCount() > 0)
            room->UnLinkPortal(room->GetPortal(0));
    for (int z = 0; z < h; ++z)
        for (int x = 0; x < w; ++x)
            for (int along = 0; along < 2; ++along) {
                int nx = x + (along == 0), nz = z + (along == 1);
                if (nx >= w || nz >= h || uniform(0, 1) < 0.1f)
                    continue; // a wall without a door
                CK3dEntity* door = nullptr;
                if (uniform(0, 1) < 0.3f) {
                    MkMatrix m = MkMatrix::Identity();
                    float width = uniform(0.0f, 2.0f), height = uniform(0.5f, 1.5f); // half sizes
                    m.SetRow(0, MkVector(along == 0 ? 0.05f : width, 0, 0));
                    m.SetRow(1, MkVector(0, height, 0));
                    m.SetRow(2, MkVector(0, 0, along == 0 ? width : 0.05f));
                    m.SetRow(3, MkVector(along == 0 ? nx * 4.0f : x * 4.0f + uniform(1, 3), height,
                                         along == 1 ? nz * 4.0f : z * 4.0f + uniform(1, 3)));
                    door = world.AddPortal("Door", m);
                    if (uniform(0, 1) < 0.1f)
                        door->SetActiveInCurrentScene(FALSE);
                }
                rooms[z * w + x]->LinkPortal(rooms[nz * w + nx], door);
            }
    CKCamera* camera = world.View->GetViewCamera();
    camera->SetPosition(MkVector(uniform(0.2f, w * 4.0f - 0.2f), uniform(0.5f, 2.5f), uniform(0.2f, h * 4.0f - 0.2f)));
    camera->SetOrientation(MkVector(uniform(-1, 1), uniform(-0.2f, 0.2f), uniform(-1, 1)) + MkVector(0.01f, 0, 0),
                           MkVector(0, 1, 0));
    camera->SetFieldOfView(uniform(0.5f, 2.0f));
    const int DEPTHS[] = {0, 0, 0, 3, 6};
    PortalSettings settings = world.Manager->GetSettings();
    settings.TraversalDepth = DEPTHS[std::uniform_int_distribution<int>(0, 4)(rng)];
    world.Manager->Configure(settings);
}

void ExpectSamePass(const PassResult& expected, const PassResult& actual)
{
    ASSERT_EQ(expected.Visibility.size(), actual.Visibility.size());
    for (size_t i = 0; i < expected.Visibility.size(); ++i)
        EXPECT_EQ(expected.Visibility[i], actual.Visibility[i]) << "visibility of object " << expected.Visibility[i].first;
    ASSERT_EQ(expected.Clips.size(), actual.Clips.size());
    for (size_t i = 0; i < expected.Clips.size(); ++i)
        EXPECT_TRUE(expected.Clips[i].second == actual.Clips[i].second)
            << "clip of place " << expected.Clips[i].first << ": " << Describe(expected.Clips[i].second) << " vs "
            << Describe(actual.Clips[i].second);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(expected.Outputs[i], actual.Outputs[i]) << "output " << i;
    EXPECT_EQ(expected.Console, actual.Console);
}

} // namespace

// Runs the walk over every route for one pass and one more per entry of `turns` (every camera
// turned about the vertical through its position by that many radians first), then the
// manager's pass from the same start, three times over (the second time on the place graph the
// first kept, the third with every search sent to the cells), and expects the same after every
// pass. Nothing is put back between passes: each
// starts from what the one before left, as from frame to frame, so that a pass keeping
// anything of the last one's rectangles would differ. Adds the walk's visits and the objects
// the first pass left shown to the counts, and gives what the walk left after each pass.
std::vector<PassResult> ExpectPassesMatchWalk(PortalWorld& world, const std::vector<float>& turns,
                                              long long& visits, long long& shown)
{
    std::vector<std::pair<CK3dEntity*, MkMatrix>> cameras;
    for (CK_ID id : world.Context.GetObjectsListByClassID(CKCID_CAMERA)) {
        auto* camera = static_cast<CK3dEntity*>(world.Context.GetObject(id));
        cameras.emplace_back(camera, camera->GetWorldMatrix());
    }
    auto turn = [&](float angle) {
        for (const auto& [camera, start] : cameras)
            camera->Rotate(MkVector(0, 1, 0), angle);
    };
    auto putCamerasBack = [&] {
        for (const auto& [camera, start] : cameras)
            camera->SetWorldMatrix(start);
    };
    PassResult before = Capture(world);
    ReferencePortalPass reference(*world.Manager);
    std::vector<PassResult> expected;
    for (size_t pass = 0; pass <= turns.size(); ++pass) {
        if (pass > 0)
            turn(turns[pass - 1]);
        reference.Run();
        visits += reference.Visits;
        expected.push_back(Capture(world));
    }
    PortalsManagerProbe probe(*world.Manager);
    int budget = probe.StateBudget();
    for (int round = 0; round < 3; ++round) {
        Restore(world, before);
        putCamerasBack();
        probe.SetStateBudget(round == 2 ? 0 : budget);
        for (size_t pass = 0; pass <= turns.size(); ++pass) {
            SCOPED_TRACE("round " + std::to_string(round) + ", pass " + std::to_string(pass));
            if (pass > 0)
                turn(turns[pass - 1]);
            world.Manager->HandleBeforeRender(world.View); // no occluders: the pass alone
            PassResult actual = Capture(world);
            ExpectSamePass(expected[pass], actual);
            for (const auto& [id, mode] : actual.Visibility)
                shown += round == 0 && pass == 0 && mode == VISIBILITY_SHOW;
        }
    }
    probe.SetStateBudget(budget);
    putCamerasBack();
    return expected;
}

TEST(PortalPassDifferential, MatchesTheWalkOverEveryRouteOnRandomGridsOfRooms)
{
    long long visits = 0, shown = 0;
    const int GRIDS = 5000;
    for (int graph = 0; graph < GRIDS; ++graph) {
        SCOPED_TRACE("grid " + std::to_string(graph));
        PortalWorld world;
        BuildRandomGrid(world, 500000u + static_cast<unsigned>(graph));
        ExpectPassesMatchWalk(world, {0.4f}, visits, shown);
        if (::testing::Test::HasFailure())
            break; // one graph's differences say enough
    }
    EXPECT_GT(visits, 20 * GRIDS) << "the grids are walked deep";
}

// Strip scenes whose doors all stand in one plane, their edges taken from a few values: the
// rectangles of different doors share edges, touch on any side and are clipped to strips of no
// width, which is where the rectangle rules are delicate. Stages of one to four doors, links
// back and across stages, some without an entity, TransPlace objects in the same plane.
void BuildRandomStrips(PortalWorld& world, unsigned seed)
{
    std::mt19937 rng(seed);
    auto pick = [&](int a, int b) { return std::uniform_int_distribution<int>(a, b)(rng); };
    const float EDGES[] = {-9.0f, -1.5f, -1.0f, -0.5f, 0.0f, 0.5f, 1.0f, 1.5f, 9.0f};
    auto span = [&](float& low, float& high) {
        int a = pick(0, 8), b = pick(0, 8);
        while (b == a)
            b = pick(0, 8);
        low = EDGES[std::min(a, b)];
        high = EDGES[std::max(a, b)];
    };
    std::vector<std::vector<StripDoor>> stages(pick(2, 4));
    for (auto& stage : stages) {
        stage.resize(pick(1, 4));
        for (StripDoor& door : stage) {
            span(door.Left, door.Right);
            span(door.Bottom, door.Top);
        }
    }
    std::vector<CKPlace*> places = BuildStrips(world, stages, std::vector<float>(stages.size(), 2.0f));
    int extra = pick(0, 3);
    for (int i = 0; i < extra; ++i) {
        CKPlace* from = places[pick(0, static_cast<int>(places.size()) - 1)];
        CKPlace* to = places[pick(0, static_cast<int>(places.size()) - 1)];
        CK3dEntity* door = nullptr;
        if (pick(0, 3) > 0) {
            StripDoor edges;
            span(edges.Left, edges.Right);
            span(edges.Bottom, edges.Top);
            MkMatrix m = MkMatrix::Identity();
            m.SetRow(0, MkVector((edges.Right - edges.Left) * 0.5f, 0, 0));
            m.SetRow(1, MkVector(0, (edges.Top - edges.Bottom) * 0.5f, 0));
            m.SetRow(2, MkVector(0, 0, 0));
            m.SetRow(3, MkVector((edges.Left + edges.Right) * 0.5f, (edges.Bottom + edges.Top) * 0.5f, 2.0f));
            door = world.AddPortal("Across", m);
        }
        from->LinkPortal(to, door, pick(0, 1) ? TRUE : FALSE);
    }
    if (pick(0, 1)) {
        auto* group = static_cast<CKGroup*>(world.Context.CreateObject(CKCID_GROUP, "trans"));
        for (int i = pick(1, 3); i > 0; --i) {
            StripDoor edges;
            span(edges.Left, edges.Right);
            span(edges.Bottom, edges.Top);
            MkMatrix m = MkMatrix::Identity();
            // Some of no width: a point of the view touching the routes' rectangles.
            float width = pick(0, 3) ? (edges.Right - edges.Left) * 0.5f : 0.0f;
            m.SetRow(0, MkVector(width, 0, 0));
            m.SetRow(1, MkVector(0, (edges.Top - edges.Bottom) * 0.5f, 0));
            m.SetRow(2, MkVector(0, 0, 0));
            m.SetRow(3, MkVector(width > 0 ? (edges.Left + edges.Right) * 0.5f : edges.Left,
                                 (edges.Bottom + edges.Top) * 0.5f, 2.0f));
            CK3dEntity* object = world.AddPortal("T" + std::to_string(i), m);
            object->SetMesh(world.Cube);
            group->AddObject(object);
        }
        world.SetInputObject(2, group);
    }
    const int DEPTHS[] = {0, 0, 0, 2, 3, 4};
    PortalSettings settings = world.Manager->GetSettings();
    settings.TraversalDepth = DEPTHS[pick(0, 5)];
    world.Manager->Configure(settings);
}

TEST(PortalPassDifferential, MatchesTheWalkOverEveryRouteOnStripScenesWhoseDoorsShareEdges)
{
    long long visits = 0, shown = 0;
    const int SCENES = 3000;
    for (int scene = 0; scene < SCENES; ++scene) {
        SCOPED_TRACE("strips " + std::to_string(scene));
        PortalWorld world;
        BuildRandomStrips(world, 700000u + static_cast<unsigned>(scene));
        ExpectPassesMatchWalk(world, {0.05f}, visits, shown);
        if (::testing::Test::HasFailure())
            break;
    }
    EXPECT_GT(visits, 3 * SCENES);
    EXPECT_GT(shown, SCENES);
}

// The scene whose rectangles multiply stage by stage, small enough for the walk: the pass
// must keep to the walk's results while the rectangles outgrow what it keeps per place.
TEST(PortalPassDifferential, MatchesTheWalkOverEveryRouteWhereRectanglesMultiply)
{
    for (int perStage : {1, 2, 5, 9}) {
        SCOPED_TRACE(std::to_string(perStage) + " doors a stage");
        PortalWorld world;
        std::vector<CKPlace*> places = BuildAdversarialStrips(world, perStage);
        long long visits = 0, shown = 0;
        std::vector<PassResult> passes = ExpectPassesMatchWalk(world, {0.1f}, visits, shown);
        EXPECT_EQ(passes[0].Outputs[1].size(), places.size()) << "every place is seen";
        EXPECT_GE(visits, 2 * perStage * perStage * perStage * perStage);
    }
}

TEST(PortalPassDifferential, MatchesTheWalkOverEveryRouteOnRandomGraphs)
{
    long long visits = 0, shown = 0;
    for (int graph = 0; graph < GRAPHS; ++graph) {
        SCOPED_TRACE("graph " + std::to_string(graph));
        PortalWorld world;
        RandomScene scene(world, 1000u + static_cast<unsigned>(graph));
        ExpectPassesMatchWalk(world, {0.4f}, visits, shown);
        if (::testing::Test::HasFailure())
            break;
    }
    // The graphs must exercise the walk: places visited and shown in numbers.
    EXPECT_GT(visits, 5 * GRAPHS);
    EXPECT_GT(shown, GRAPHS);
}

TEST(PortalPassDifferential, AClipRectangleIsRebuiltAtEveryPassAsTheCameraTurns)
{
    // A place with portals, A (z 0..4), leads one way through a door in its far wall to N
    // (z 4..8), which has no portals of its own. The camera stands in A looking down +z a little
    // to the left, turns right, then turns away: N is seen through two different rectangles,
    // then not at all. The door is turned and scaled unevenly, hung below A.
    PortalWorld world;
    CKPlace* a = world.AddPlace("A", MkVector(0, 1.5f, 2), MkVector(2, 1.5f, 2));
    CKPlace* n = world.AddPlace("N", MkVector(0, 1.5f, 6), MkVector(2, 1.5f, 2));
    MkMatrix door;
    Mk3DMatrixFromEulerAngles(door, 0.0f, 0.3f, 0.0f);
    door.SetRow(0, door.GetRow(0) * 0.6f);
    door.SetRow(1, door.GetRow(1) * 1.0f);
    door.SetRow(2, door.GetRow(2) * 0.05f);
    door.SetRow(3, MkVector(0.2f, 1, 4));
    a->LinkPortal(n, world.AddPortal("Door", door, a), FALSE);
    world.View->AttachViewCamera(world.AddCamera("Eye", MkVector(0, 1, 0.5f), MkVector(-0.2f, 0, 1), 1.2f));

    long long visits = 0, shown = 0;
    std::vector<PassResult> passes = ExpectPassesMatchWalk(world, {0.35f, 2.5f}, visits, shown);
    ASSERT_EQ(passes.size(), 3u);
    auto clipOfN = [&](const PassResult& pass) {
        for (const auto& [id, clip] : pass.Clips)
            if (id == n->GetID())
                return clip;
        ADD_FAILURE() << "N has no clip rectangle";
        return MkRect();
    };
    MkRect first = clipOfN(passes[0]), second = clipOfN(passes[1]);
    SCOPED_TRACE("N seen through " + Describe(first) + ", then " + Describe(second));
    // Turned right, the camera sees the door further left: the two rectangles do not even
    // overlap, so a union with the first would show at once.
    EXPECT_GT(second.right, second.left);
    EXPECT_GT(first.left, second.right);
    EXPECT_TRUE(clipOfN(passes[2]) == MkRect()) << "not reached in the last pass: not set";
    EXPECT_EQ(passes[2].Outputs[1], std::vector<CK_ID>{a->GetID()});
}
