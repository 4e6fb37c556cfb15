// "Automatically Create Portals" against trying every pair of places (ReferenceAutoPortals.h)
// on random scenes built twice alike: places on a lattice fine enough that boxes touch, overlap
// and stand exactly the tolerance apart, turned, scaled unevenly and with children that widen
// their boxes, places without a mesh, links made beforehand one way or both, with and without a
// portal entity. Both must make the same portals, with the same names, frames and flags, in the
// same order, and leave every place with the same links, after a first run and after a second.
#include "tests/support/PortalSceneBuilders.h"
#include "tests/portals/ReferenceAutoPortals.h"

#include "host/CKScene.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

// Everything a run can change, by object id: both worlds make their objects in the same order.
struct AutoPortalsResult {
    struct Entity {
        CK_ID Id;
        std::string Name;
        CKDWORD Flags;
        MkMatrix World;
        bool InScene, InLevel, Active;
    };
    std::vector<Entity> Entities;
    std::vector<std::vector<std::pair<CK_ID, CK_ID>>> Links; // per place: (place, portal entity)
    std::vector<std::string> Console;
};

AutoPortalsResult Capture(PortalWorld& world)
{
    AutoPortalsResult r;
    CKScene* scene = world.Context.GetCurrentScene();
    CKLevel* level = world.Context.GetCurrentLevel();
    for (CK_ID id : world.Context.GetObjectsListByClassID(CKCID_3DENTITY)) {
        auto* entity = static_cast<CK3dEntity*>(world.Context.GetObject(id));
        r.Entities.push_back({id, entity->GetName(), entity->GetEntityFlags(), entity->GetWorldMatrix(),
                              scene->IsObjectHere(entity), level->IsObjectHere(entity),
                              entity->IsActiveInCurrentScene() != 0});
    }
    for (CK_ID id : world.Context.GetObjectsListByClassID(CKCID_PLACE)) {
        auto* place = static_cast<CKPlace*>(world.Context.GetObject(id));
        std::vector<std::pair<CK_ID, CK_ID>> links;
        for (int k = 0; k < place->GetPortalCount(); ++k) {
            CK3dEntity* portal = nullptr;
            CKPlace* to = place->GetPortal(k, &portal);
            links.emplace_back(to ? to->GetID() : 0, portal ? portal->GetID() : 0);
        }
        r.Links.push_back(links);
    }
    r.Console = world.Context.GetConsoleLines();
    return r;
}

void ExpectSame(const AutoPortalsResult& expected, const AutoPortalsResult& actual)
{
    ASSERT_EQ(expected.Entities.size(), actual.Entities.size());
    for (size_t i = 0; i < expected.Entities.size(); ++i) {
        const auto& e = expected.Entities[i];
        const auto& a = actual.Entities[i];
        SCOPED_TRACE(e.Name);
        EXPECT_EQ(e.Id, a.Id);
        EXPECT_EQ(e.Name, a.Name);
        EXPECT_EQ(e.Flags, a.Flags);
        for (int row = 0; row < 4; ++row)
            for (int column = 0; column < 4; ++column)
                EXPECT_EQ(e.World.m[row][column], a.World.m[row][column]);
        EXPECT_EQ(e.InScene, a.InScene);
        EXPECT_EQ(e.InLevel, a.InLevel);
        EXPECT_EQ(e.Active, a.Active);
    }
    EXPECT_EQ(expected.Links, actual.Links);
    EXPECT_EQ(expected.Console, actual.Console);
}

// Places whose boxes lie on a lattice of 0.05 in a small room, so that many touch, overlap or
// stand exactly 0.1 apart; the same seed builds the same scene.
void BuildRandomPlaces(PortalWorld& world, unsigned seed)
{
    std::mt19937 rng(seed);
    auto pick = [&](int a, int b) { return std::uniform_int_distribution<int>(a, b)(rng); };
    auto lattice = [&](int a, int b) { return 0.05f * static_cast<float>(pick(a, b)); };
    std::vector<CKPlace*> places;
    int count = pick(2, 40);
    for (int i = 0; i < count; ++i) {
        // Some places share a name, some have none.
        std::string name = pick(0, 9) == 0 ? "" : "P" + std::to_string(pick(0, 9) == 0 ? 0 : i);
        MkVector half(lattice(2, 30), lattice(2, 30), lattice(2, 30));
        CKPlace* place = world.AddPlace(name, MkVector(lattice(-60, 60), lattice(-20, 20), lattice(-60, 60)), half);
        if (pick(0, 4) == 0) {
            // Turned about y and scaled unevenly: its box is the world box of the turned one.
            MkMatrix m;
            Mk3DMatrixFromEulerAngles(m, 0.0f, 0.1f * static_cast<float>(pick(1, 15)), 0.0f);
            m.SetRow(0, m.GetRow(0) * half.x);
            m.SetRow(1, m.GetRow(1) * half.y * 1.5f);
            m.SetRow(2, m.GetRow(2) * half.z * 0.5f);
            m.SetRow(3, place->GetWorldMatrix().GetRow(3));
            place->SetWorldMatrix(m);
        }
        if (pick(0, 5) == 0) {
            // A child beyond its own box widens the place's hierarchy box.
            auto* child = static_cast<CK3dEntity*>(world.Context.CreateObject(CKCID_3DENTITY, "lamp"));
            child->SetParent(place, FALSE);
            child->SetPosition(MkVector(lattice(-80, 80), lattice(-20, 20), lattice(-80, 80)));
            if (pick(0, 1))
                child->SetMesh(world.Cube);
        }
        if (pick(0, 9) == 0)
            place->SetMesh(nullptr); // its box is its position, and what hangs below it
        places.push_back(place);
    }
    // Links made beforehand: both ways or one way, through an entity or open.
    for (int l = pick(0, count); l > 0; --l) {
        CKPlace* a = places[pick(0, count - 1)];
        CKPlace* b = places[pick(0, count - 1)];
        CK3dEntity* door = pick(0, 1) ? world.AddPortal("Door", MkMatrix::Identity()) : nullptr;
        a->LinkPortal(b, door, pick(0, 1) ? TRUE : FALSE);
    }
}

TEST(AutoPortalsDifferential, MatchesTryingEveryPairOnRandomPlaces)
{
    const int SCENES = 2000;
    long long made = 0;
    for (int scene = 0; scene < SCENES; ++scene) {
        SCOPED_TRACE("scene " + std::to_string(scene));
        PortalWorld expected, actual;
        BuildRandomPlaces(expected, 900000u + static_cast<unsigned>(scene));
        BuildRandomPlaces(actual, 900000u + static_cast<unsigned>(scene));
        int before = expected.Context.GetObjectsListByClassID(CKCID_3DENTITY).Size();
        for (int run = 0; run < 2; ++run) {
            SCOPED_TRACE("run " + std::to_string(run));
            ReferenceAutoCreatePortals(expected.Context);
            actual.Manager->AutoCreatePortals();
            ExpectSame(Capture(expected), Capture(actual));
        }
        made += static_cast<long long>(expected.Context.GetObjectsListByClassID(CKCID_3DENTITY).Size() - before);
        if (::testing::Test::HasFailure())
            break; // one scene's differences say enough
    }
    EXPECT_GT(made, 5 * SCENES) << "the scenes make portals in numbers";
}

// Past AUTO_PORTAL_LIMIT portals a run stops with one line, keeping the portals it made, which
// are those trying every pair makes first. 450 places overlapping as one ask for 101,025.
TEST(AutoPortalsDifferential, ARunStopsAtTheLimitKeepingWhatItMade)
{
    const int PLACES = 450;
    ASSERT_GT(PLACES * (PLACES - 1) / 2, PortalsManager::AUTO_PORTAL_LIMIT);
    PortalWorld world;
    std::vector<CKPlace*> places;
    for (int i = 0; i < PLACES; ++i)
        places.push_back(world.AddPlace("P" + std::to_string(i), MkVector(0.001f * i, 0, 0), MkVector(1, 1, 1)));
    world.Manager->AutoCreatePortals();
    const XObjectArray& entities = world.Context.GetObjectsListByClassID(CKCID_3DENTITY);
    std::vector<std::string> portals;
    for (CK_ID id : entities)
        if (std::string name = world.Context.GetObject(id)->GetName(); name.rfind("Portal ", 0) == 0)
            portals.push_back(name);
    ASSERT_EQ(static_cast<int>(portals.size()), PortalsManager::AUTO_PORTAL_LIMIT);
    // Place i gets a portal to every later place: the first 449 + 448 + ... until the limit.
    EXPECT_EQ(portals.front(), "Portal P0-P1");
    int i = 0, left = PortalsManager::AUTO_PORTAL_LIMIT;
    while (left > PLACES - 1 - i)
        left -= PLACES - 1 - i++;
    EXPECT_EQ(portals.back(), "Portal P" + std::to_string(i) + "-P" + std::to_string(i + left));
    EXPECT_EQ(world.Context.GetConsoleLines(),
              std::vector<std::string>{"Automatically Create Portals stopped after 100000 portals: more places touch "
                                       "than that, and the rest are left without portals"});
    EXPECT_EQ(places[i]->GetPortalCount(), i + left) << "linked to every place before it, and to as many after";
}

} // namespace
