// Portal Management and Set Portal played end to end: which rooms a camera sees through doors,
// the rectangles it sees them through, the behaviour's outputs and the console, read from the
// trace.
//
// The rooms stand along +z, each 4 x 3 x 4: A (z 0..4), B (z 4..8), C (z 8..12), with doors 1
// wide and 2 high in the walls between them. The camera stands in A at (0, 1, 1) looking
// along +z with a horizontal field of view of 1.2 at 4:3.
#include "tests/support/MathExpect.h"
#include "tests/support/Scenario.h"

#include <algorithm>

namespace {

const float FOV = 1.2f;
const MkVector EYE(0, 1, 1);

Json Room(const std::string& name, const MkVector& centre, const MkVector& half = MkVector(2, 1.5f, 2))
{
    return {{"name", name}, {"class", "Place"}, {"mesh", "box"}, {"position", {centre.x, centre.y, centre.z}},
            {"scale", {half.x, half.y, half.z}}};
}

// A door entity without a mesh (the cube -1..1 of its frame) whose box is centre +- half.
Json Door(const std::string& name, const MkVector& centre, const MkVector& half = MkVector(0.5f, 1, 0.05f))
{
    return {{"name", name}, {"position", {centre.x, centre.y, centre.z}}, {"scale", {half.x, half.y, half.z}}};
}

Json Camera(const std::string& name, const MkVector& position, const MkVector& dir = MkVector(0, 0, 1))
{
    return {{"name", name},
            {"class", "Camera"},
            {"position", {position.x, position.y, position.z}},
            {"dir", {dir.x, dir.y, dir.z}},
            {"up", {0, 1, 0}},
            {"fov", FOV},
            {"near", 0.1}};
}

Json Portal(const std::string& from, const std::string& to, const std::string& entity = "")
{
    Json p = {{"from", from}, {"to", to}};
    if (!entity.empty())
        p["entity"] = entity;
    return p;
}

Json Management(const Json& inputs = Json::object(), const Json& start = {"On"})
{
    return {{"name", "portals"}, {"behavior", "Portal Management"}, {"inputs", inputs}, {"start", start}};
}

// The three rooms in a row with their two doors and the camera.
Json Chain()
{
    return Json::array({Room("A", {0, 1.5f, 2}), Room("B", {0, 1.5f, 6}), Room("C", {0, 1.5f, 10}),
                        Door("AB", {0, 1, 4}), Door("BC", {0, 1, 8}), Camera("Eye", EYE)});
}
const Json CHAIN_PORTALS = Json::array({Portal("A", "B", "AB"), Portal("B", "C", "BC")});

SceneBuilder PortalScene(const Json& objects, const Json& portals, const Json& behaviors, int frames = 1,
                         bool playing = true)
{
    return SceneBuilder(objects, behaviors)
        .Frames(frames)
        .Playing(playing)
        .Portals(portals)
        .Render({{"camera", "Eye"}, {"width", 640}, {"height", 480}});
}

// Where a world box lies on the screen of a camera at `eye` looking along `dir` with world up
// above it: a pinhole with the horizontal field of view across the width, square pixels at
// 4:3, y growing downward.
MkRect Projected(const MkVector& centre, const MkVector& half, const MkVector& eye = EYE,
                 const MkVector& dir = MkVector(0, 0, 1))
{
    MkVector forward = Normalize(dir), right = Normalize(CrossProduct(MkVector(0, 1, 0), forward));
    MkVector up = CrossProduct(forward, right);
    float scale = 0.5f / std::tan(FOV * 0.5f);
    MkRect r(1e9f, 1e9f, -1e9f, -1e9f);
    for (int i = 0; i < 8; ++i) {
        MkVector p = centre + MkVector(i & 1 ? half.x : -half.x, i & 2 ? half.y : -half.y, i & 4 ? half.z : -half.z);
        MkVector c = p - eye;
        float z = DotProduct(c, forward);
        float u = 0.5f + DotProduct(c, right) / z * scale, v = 0.5f - DotProduct(c, up) / z * scale * (4.0f / 3.0f);
        r = MkRect(std::min(r.left, u), std::min(r.top, v), std::max(r.right, u), std::max(r.bottom, v));
    }
    return r;
}

MkRect Clipped(MkRect r, const MkRect& to)
{
    return MkRect(std::max(r.left, to.left), std::max(r.top, to.top), std::min(r.right, to.right),
                  std::min(r.bottom, to.bottom));
}

const MkRect SCREEN(0, 0, 1, 1);
const MkRect NONE(0, 0, 0, 0);

bool Visible(const Scenario& s, int frame, const std::string& place)
{
    const Json& entry = s.Record(frame)["places"][place];
    EXPECT_TRUE(entry.is_object()) << place << " is not among the places of frame " << frame;
    return entry.is_object() && entry["visible"].get<bool>();
}

void ExpectClip(const Scenario& s, int frame, const std::string& place, const MkRect& expected)
{
    SCOPED_TRACE("clip of " + place);
    const Json& clip = s.Record(frame)["places"][place]["clip"];
    ASSERT_TRUE(clip.is_array() && clip.size() == 4) << clip.dump();
    EXPECT_NEAR(clip[0].get<float>(), expected.left, 1e-4f) << "left";
    EXPECT_NEAR(clip[1].get<float>(), expected.top, 1e-4f) << "top";
    EXPECT_NEAR(clip[2].get<float>(), expected.right, 1e-4f) << "right";
    EXPECT_NEAR(clip[3].get<float>(), expected.bottom, 1e-4f) << "bottom";
}

std::vector<std::string> Output(const Scenario& s, int frame, const char* name)
{
    const Json& outputs = s.Behavior(frame, "portals")["outputs"];
    return outputs.contains(name) ? outputs[name].get<std::vector<std::string>>() : std::vector<std::string>{"absent"};
}

using Names = std::vector<std::string>;

} // namespace

TEST(PortalScenario, AChainOfDoorsNarrowsTheViewRoomByRoom)
{
    Scenario s(PortalScene(Chain(), CHAIN_PORTALS, Json::array({Management()})));
    ASSERT_TRUE(s.Played()) << s.Error();
    EXPECT_EQ(s.ResultCode(0, "portals"), BEHAVIOR_RUN_NEXT_FRAME);
    EXPECT_EQ(s.Fired(0, "portals"), Names{"Exit On"});
    EXPECT_EQ(Output(s, 0, "Current Places"), Names{"A"});
    EXPECT_EQ(Output(s, 0, "Rendered Places"), (Names{"A", "B", "C"}));
    EXPECT_EQ(Output(s, 0, "Rendered TransPlace Objects"), Names{});
    for (const char* room : {"A", "B", "C"})
        EXPECT_TRUE(Visible(s, 0, room)) << room;
    MkRect throughAB = Clipped(Projected({0, 1, 4}, {0.5f, 1, 0.05f}), SCREEN);
    ExpectClip(s, 0, "A", SCREEN);
    ExpectClip(s, 0, "B", throughAB);
    ExpectClip(s, 0, "C", Clipped(Projected({0, 1, 8}, {0.5f, 1, 0.05f}), throughAB));
}

TEST(PortalScenario, WhatOpensAndClosesALink)
{
    struct {
        const char* name;
        Json doorAB;  // the door between A and B
        bool linkAB;  // link A and B through it (false: without an entity)
        Names rendered;
        MkRect clipB;
    } cases[] = {
        {"an inactive door closes the link", {{"active", false}}, true, {"A"}, NONE},
        {"a link without an entity is open and keeps the rectangle", Json::object(), false, {"A", "B", "C"}, SCREEN},
        {"a door with a box mesh is its box, as one without a mesh is its cube", {{"class", "3dObject"}, {"mesh", "box"}},
         true, {"A", "B", "C"}, Clipped(Projected({0, 1, 4}, {0.5f, 1, 0.05f}), SCREEN)},
        {"a door behind the camera is not seen", {{"position", {0, 1, -0.5f}}}, true, {"A"}, NONE},
        {"a door off to the side is not seen", {{"position", {1.9f, 1, 1.5f}}, {"scale", {0.05f, 1, 0.5f}}}, true,
         {"A"}, NONE},
        // Seen as a point, or as a line: no opening, although it lies in view.
        {"a door scaled to nothing lets nothing through", {{"scale", {0, 0, 0}}}, true, {"A"}, NONE},
        {"a flat door in the plane x = 0 of the eye, seen exactly edge on, lets nothing through",
         {{"scale", {0, 1, 0.5f}}}, true, {"A"}, NONE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Json objects = Chain();
        objects[3].update(c.doorAB);
        Json portals = {c.linkAB ? Portal("A", "B", "AB") : Portal("A", "B"), Portal("B", "C", "BC")};
        Scenario s(PortalScene(objects, portals, Json::array({Management()})));
        ASSERT_TRUE(s.Played()) << s.Error();
        EXPECT_EQ(Output(s, 0, "Rendered Places"), c.rendered);
        EXPECT_EQ(Visible(s, 0, "B"), c.rendered.size() > 1);
        ExpectClip(s, 0, "B", c.clipB);
    }
}

TEST(PortalScenario, TraversalDepthLimitsHowManyDoorsDeep)
{
    struct {
        int depth;
        Names rendered;
    } cases[] = {{1, {"A"}}, {2, {"A", "B"}}, {3, {"A", "B", "C"}}, {0, {"A", "B", "C"}}, {-4, {"A", "B", "C"}}};
    for (const auto& c : cases) {
        SCOPED_TRACE("depth " + std::to_string(c.depth));
        Scenario s(PortalScene(Chain(), CHAIN_PORTALS, Json::array({Management({{"Traversal Depth", c.depth}})})));
        ASSERT_TRUE(s.Played()) << s.Error();
        EXPECT_EQ(Output(s, 0, "Rendered Places"), c.rendered);
        EXPECT_EQ(Visible(s, 0, "C"), c.rendered.size() == 3);
    }
}

TEST(PortalScenario, ARingReachesEachRoomOnceAndUnitesItsRectangles)
{
    // A with B to its right (+x) and C ahead (+z); B and C share an archway without an entity.
    // The camera in A looks ahead and to the right: it sees C through its own door, and through
    // B's door and the archway.
    Json objects = Json::array({Room("A", {0, 1.5f, 2}), Room("B", {4, 1.5f, 2}), Room("C", {2, 1.5f, 6}, {4, 1.5f, 2}),
                                Door("AB", {2, 1, 2}, {0.05f, 1, 0.5f}), Door("AC", {0, 1, 4}),
                                Camera("Eye", {-1, 1, 0.5f}, {1, 0, 1})});
    Json portals = {Portal("A", "B", "AB"), Portal("A", "C", "AC"), Portal("B", "C")};
    Scenario s(PortalScene(objects, portals, Json::array({Management()})));
    ASSERT_TRUE(s.Played()) << s.Error();
    EXPECT_EQ(Output(s, 0, "Rendered Places"), (Names{"A", "B", "C"}));
    // C is seen through its own door, and through B's door and the archway (which narrows
    // nothing); B likewise through its door, and through C's door and the archway.
    MkVector eye(-1, 1, 0.5f), dir(1, 0, 1);
    MkRect both = Clipped(Projected({2, 1, 2}, {0.05f, 1, 0.5f}, eye, dir), SCREEN);
    both.Merge(Clipped(Projected({0, 1, 4}, {0.5f, 1, 0.05f}, eye, dir), SCREEN));
    ExpectClip(s, 0, "B", both);
    ExpectClip(s, 0, "C", both);
}

TEST(PortalScenario, WhereTheCameraStands)
{
    struct {
        const char* name;
        MkVector eye;
        Names current, rendered;
        MkRect clipB;
    } cases[] = {
        // Everything is shown, and nothing is clipped; the closed door does not matter.
        {"in no place", {0, 1, -3}, {}, {"A", "B", "C"}, NONE},
        // The near point (0.1 ahead) lies on the face A and B share: both hold it, and each is
        // walked from with the whole screen. C stays behind its shut door.
        {"on the face between two places", {0, 1, 3.9f}, {"A", "B"}, {"A", "B"}, SCREEN},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Json objects = Chain();
        objects[5] = Camera("Eye", c.eye);
        objects[4]["active"] = false; // the door between B and C is shut
        Scenario s(PortalScene(objects, CHAIN_PORTALS, Json::array({Management()})));
        ASSERT_TRUE(s.Played()) << s.Error();
        EXPECT_EQ(Output(s, 0, "Current Places"), c.current);
        EXPECT_EQ(Output(s, 0, "Rendered Places"), c.rendered);
        EXPECT_EQ(Visible(s, 0, "C"), c.rendered.size() == 3);
        ExpectClip(s, 0, "B", c.clipB);
    }
}

TEST(PortalScenario, DebugCamerasDecideWhatIsShownAndClipNothing)
{
    // The render camera in A would see A, B and C; the debug camera stands in C looking back
    // toward B with the door between B and A shut... so it sees C and B only.
    Json objects = Chain();
    objects[3]["active"] = false;
    objects.push_back(Camera("Back", {0, 1, 11}, {0, 0, -1}));
    objects.push_back({{"name", "Debug"}, {"class", "Group"}, {"members", {"Back"}}});
    Scenario s(PortalScene(objects, CHAIN_PORTALS, Json::array({Management({{"Debug Cameras", "Debug"}})})));
    ASSERT_TRUE(s.Played()) << s.Error();
    EXPECT_EQ(Output(s, 0, "Current Places"), Names{"C"});
    EXPECT_EQ(Output(s, 0, "Rendered Places"), (Names{"C", "B"}));
    EXPECT_FALSE(Visible(s, 0, "A"));
    for (const char* room : {"A", "B", "C"})
        ExpectClip(s, 0, room, NONE);
}

TEST(PortalScenario, TransPlaceObjectsShowWhereTheyAreSeen)
{
    // The lamp hangs across the wall between B and a side room D, to the right of B, low and
    // to the side: B's door does not show it. D, reached from A through a wide archway
    // (without an entity), sees it when that link is there.
    Json base = Chain();
    base.push_back(Room("D", {4, 1.5f, 6}));
    base.push_back({{"name", "Lamp"}, {"class", "3dObject"}, {"mesh", "box"}, {"position", {2, 0.3f, 7}},
                    {"scale", {0.3f, 0.2f, 0.3f}}});
    base.push_back({{"name", "Lamps"}, {"class", "Group"}, {"members", {"Lamp"}}});
    struct {
        const char* name;
        bool archway;
        Names rendered, shown;
    } cases[] = {
        {"overlapping a seen place but outside its rectangle: hidden", false, {"A", "B", "C"}, {}},
        {"a second place that sees it shows it", true, {"A", "B", "C", "D"}, {"Lamp"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Json portals = CHAIN_PORTALS;
        if (c.archway)
            portals.push_back(Portal("A", "D"));
        Scenario s(PortalScene(base, portals, Json::array({Management({{"TransPlace Objects", "Lamps"}})})));
        ASSERT_TRUE(s.Played()) << s.Error();
        EXPECT_EQ(Output(s, 0, "Rendered Places"), c.rendered);
        EXPECT_EQ(Output(s, 0, "Rendered TransPlace Objects"), c.shown);
        EXPECT_EQ(s.Object(0, "Lamp")["visible"].get<bool>(), !c.shown.empty());
    }
}

TEST(PortalScenario, APlaceInTheTransPlaceGroupIsListedAsShownWhereTheCameraStands)
{
    // The alcove is a place without portals, a box inside A around the eye, or off behind A
    // where the camera then stands outside every place with portals.
    struct {
        const char* name;
        Names group;
        MkVector alcove, eye;
        Names current, shown;
    } cases[] = {
        {"the camera's own place, shown by the walk before any TransPlace test",
         {"A"}, {0, 1.5f, 1.5f}, EYE, {"A"}, {"A"}},
        {"a place without portals around the eye, inside the camera's place",
         {"Alcove"}, {0, 1.5f, 1.5f}, EYE, {"A"}, {"Alcove"}},
        {"a place without portals around the eye, outside every place with portals",
         {"Alcove"}, {0, 1.5f, -3}, {0, 1, -3.5f}, {}, {"Alcove"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Json objects = Chain();
        objects[5] = Camera("Eye", c.eye);
        objects.push_back(Room("Alcove", c.alcove, {1, 1, 1}));
        objects.push_back({{"name", "Across"}, {"class", "Group"}, {"members", c.group}});
        Json management = Management({{"TransPlace Objects", "Across"}});
        Scenario s(PortalScene(objects, CHAIN_PORTALS, Json::array({management})));
        ASSERT_TRUE(s.Played()) << s.Error();
        // "Current Places" holds only places with portals: one without is no start of the walk.
        EXPECT_EQ(Output(s, 0, "Current Places"), c.current);
        EXPECT_EQ(Output(s, 0, "Rendered TransPlace Objects"), c.shown);
        EXPECT_EQ(Output(s, 0, "Rendered Places"), (Names{"A", "B", "C"}));
        EXPECT_TRUE(s.Object(0, c.group[0])["visible"].get<bool>());
    }
}

TEST(PortalScenario, ATransPlaceGroupWithOtherObjectsIsIgnoredWithAMessage)
{
    Json objects = Chain();
    objects.push_back({{"name", "Lamp"}, {"class", "3dObject"}, {"mesh", "box"}, {"position", {0, 2.5f, 2}},
                       {"visible", false}});
    objects.push_back({{"name", "Other"}, {"class", "Group"}});
    objects.push_back({{"name", "Lamps"}, {"class", "Group"}, {"members", {"Lamp", "Other"}}});
    Scenario s(PortalScene(objects, CHAIN_PORTALS, Json::array({Management({{"TransPlace Objects", "Lamps"}})}), 2));
    ASSERT_TRUE(s.Played()) << s.Error();
    const Names message = {"The TransPlace Group passed to the building block \"Portal Management\" contain invalid "
                           "objects"};
    for (int frame = 0; frame < 2; ++frame) {
        EXPECT_EQ(s.Record(frame)["console"].get<Names>(), message) << "once per pass, frame " << frame;
        EXPECT_EQ(Output(s, frame, "Rendered TransPlace Objects"), Names{});
        EXPECT_FALSE(s.Object(frame, "Lamp")["visible"].get<bool>()) << "neither hidden nor shown: left as it was";
        EXPECT_EQ(Output(s, frame, "Rendered Places"), (Names{"A", "B", "C"})) << "the walk itself goes on";
    }
}

TEST(PortalScenario, OnAndOffSwitchManagementAndPlacesKeepTheirState)
{
    // "On" in frame 0, "Off" 2 frames later: while on, C is hidden behind a shut door; off, every
    // place is shown again and stays so.
    Json objects = Chain();
    objects[4]["active"] = false;
    Json behaviors = Json::array({Management(), {{"name", "relay"}, {"behavior", "Translate"}, {"owner", "Eye"},
                                                 {"inputs", {{"Translate Vector", {0, 0, 0}}}}}});
    Json links = Json::array({{{"from", "portals.Exit On"}, {"to", "relay.In"}, {"delay", 1}},
                              {{"from", "relay.Out"}, {"to", "portals.Off"}, {"delay", 1}}});
    Scenario s(PortalScene(objects, CHAIN_PORTALS, behaviors, 4).Links(links));
    ASSERT_TRUE(s.Played()) << s.Error();
    EXPECT_FALSE(Visible(s, 1, "C"));
    EXPECT_EQ(s.ResultCode(2, "portals"), BEHAVIOR_OK);
    EXPECT_EQ(s.Fired(2, "portals"), Names{"Exit Off"});
    for (int frame : {2, 3})
        EXPECT_TRUE(Visible(s, frame, "C")) << frame;
    EXPECT_FALSE(s.Ran(3, "portals")) << "off: it no longer runs";

    // Both in the same frame: both outputs fire and management ends switched off.
    Scenario both(PortalScene(objects, CHAIN_PORTALS, Json::array({Management(Json::object(), {"On", "Off"})}), 2));
    ASSERT_TRUE(both.Played()) << both.Error();
    EXPECT_EQ(both.ResultCode(0, "portals"), BEHAVIOR_OK);
    EXPECT_EQ(both.Fired(0, "portals"), (Names{"Exit On", "Exit Off"}));
    EXPECT_TRUE(Visible(both, 0, "C"));
    EXPECT_FALSE(both.Ran(1, "portals"));
}

TEST(PortalScenario, NotPlayingLeavesPlacesAsTheyAre)
{
    Json objects = Chain();
    objects[2]["visible"] = false; // C starts hidden, B shown
    objects[4]["active"] = false;
    Scenario s(PortalScene(objects, CHAIN_PORTALS, Json::array({Management()}), 1, false));
    ASSERT_TRUE(s.Played()) << s.Error();
    EXPECT_TRUE(Visible(s, 0, "A"));
    EXPECT_TRUE(Visible(s, 0, "B"));
    EXPECT_FALSE(Visible(s, 0, "C"));
    EXPECT_EQ(Output(s, 0, "Rendered Places"), Names{});
}

TEST(PortalScenario, AutomaticPortalsJoinPlacesThatTouch)
{
    // A and B, 0.05 or 0.2 apart along z; no portals of their own. The camera in A looks at B.
    struct {
        const char* name;
        float gap;
        bool created;
    } cases[] = {{"0.05 apart: one portal", 0.05f, true}, {"0.2 apart: none", 0.2f, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Json objects = Json::array({Room("A", {0, 1.5f, 2}), Room("B", {0, 1.5f, 6 + c.gap}), Camera("Eye", EYE)});
        Json management = Management();
        management["settings"] = {{"Automatically Create Portals", true}};
        Scenario s(PortalScene(objects, Json::array(), Json::array({management}), 2));
        ASSERT_TRUE(s.Played()) << s.Error();
        const Json& created = s.Record(0)["objects"];
        EXPECT_EQ(created.contains("Portal A-B"), c.created);
        EXPECT_FALSE(created.contains("Portal B-A")) << "one portal per pair";
        if (!c.created) {
            EXPECT_TRUE(s.Record(0)["places"].empty()) << "places without portals are not managed";
            continue;
        }
        // The portal fills the gap between the two boxes: the whole shared wall, 0.05 thick.
        ExpectNear(s.Position(0, "Portal A-B"), MkVector(0, 1.5f, 4.025f));
        ExpectNear(s.Scale(0, "Portal A-B"), MkVector(2, 1.5f, 0.025f));
        EXPECT_EQ(Output(s, 1, "Rendered Places"), (Names{"A", "B"}));
    }
}

TEST(SetPortalScenario, LinksFlagsAndFitsItsTarget)
{
    // A and B touch along z = 4; the door starts anywhere and unit-sized.
    struct {
        const char* name;
        Json inputs;
        bool owner;
        int result;
        bool linked;    // the camera in A then sees B through the door
        MkVector scale; // the door's scale after the run
    } cases[] = {
        {"two places: linked", {{"Place 1", "A"}, {"Place 2", "B"}}, true, BEHAVIOR_OK, true, {0.5f, 1, 0.05f}},
        {"auto fit: placed on the shared face", {{"Place 1", "A"}, {"Place 2", "B"}, {"Auto Fit", true}}, true,
         BEHAVIOR_OK, true, {2, 1.5f, 0}},
        {"the second place missing: linked toward nothing", {{"Place 1", "A"}, {"Place 2", nullptr}}, true,
         BEHAVIOR_OK, false, {0.5f, 1, 0.05f}},
        {"the second place missing with auto fit", {{"Place 1", "A"}, {"Auto Fit", true}}, true,
         BEHAVIOR_PARAMETER_ERROR, false, {0.5f, 1, 0.05f}},
        {"the same place twice", {{"Place 1", "A"}, {"Place 2", "A"}, {"Auto Fit", true}}, true,
         BEHAVIOR_PARAMETER_ERROR, false, {0.5f, 1, 0.05f}},
        {"no target", {{"Place 1", "A"}, {"Place 2", "B"}}, false, BEHAVIOR_NO_OWNER, false, {0.5f, 1, 0.05f}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Json objects = Json::array({Room("A", {0, 1.5f, 2}), Room("B", {0, 1.5f, 6}), Door("Door", {0, 1, 4}),
                                    Camera("Eye", EYE)});
        Json set = StartedBehavior("set", "Set Portal", c.owner ? "Door" : "", c.inputs);
        Scenario s(PortalScene(objects, Json::array(), Json::array({set, Management()}), 2));
        ASSERT_TRUE(s.Played()) << s.Error();
        EXPECT_EQ(s.ResultCode(0, "set"), c.result);
        EXPECT_EQ(s.Fired(0, "set"), FIRED_OUT) << "Out fires on every run";
        EXPECT_EQ(Output(s, 1, "Rendered Places"), (c.linked ? Names{"A", "B"} : Names{}));
        ExpectNear(s.Scale(1, "Door"), c.scale);
    }
}
