// Once a scene is loaded, playing a frame allocates nothing: not the frame loop, not the
// behaviours' host calls, and not the trace once its buffer has grown to the record's size.
// Loading itself makes no parameter handles for the values it sets.
#include "host/CK3dEntity.h"
#include "host/CKBehavior.h"
#include "host/CKContext.h"
#include "host/CKParameter.h"
#include "math/MkVector.h"
#include "player/app/FramePlayer.h"
#include "player/app/PlayerHost.h"
#include "player/outputs/TraceWriter.h"
#include "player/scene/SceneJson.h"
#include "player/scene/SceneLoader.h"
#include "player/view/SceneView.h"
#include "tests/support/CountingAllocator.h"
#include "tests/support/Scenario.h"

#include <gtest/gtest.h>

#include <new>

// Plays `text` for 50 frames, with and without the trace, and counts allocations after a
// warm-up of 5 frames.
void ExpectFramesAllocateNothing(const char* text)
{
    PlayerHost host;
    std::string error;
    ASSERT_TRUE(host.Start(Scenario::ModulePath(), error)) << error;
    Json document;
    ASSERT_TRUE(ParseSceneText(text, "alloc.json", document, error)) << error;
    Scene scene;
    ASSERT_TRUE(LoadScene(host.GetContext(), host.GetModule(), document, "alloc.json", scene, error)) << error;

    const int FRAMES = 50;
    FILE* sink = std::fopen("/dev/null", "w");
    ASSERT_NE(sink, nullptr);
    for (bool traced : {false, true}) {
        SCOPED_TRACE(traced ? "trace on" : "trace off");
        FramePlayer player(host.GetContext(), scene, FRAMES);
        SceneView view(host.GetContext(), scene.RenderContext);
        TraceWriter trace(host.GetContext(), scene, player, view, sink, nullptr, nullptr);
        // Warm-up: the host's scratch arrays and the trace buffer reach their sizes.
        for (int f = 0; f < 5; ++f) {
            player.PlayFrame();
            if (traced)
                trace.WriteFrame();
        }
        StartCountingAllocations();
        for (int f = 5; f < FRAMES; ++f) {
            player.PlayFrame();
            if (traced)
                trace.WriteFrame();
            host.GetContext().ClearConsoleLines();
        }
        EXPECT_EQ(StopCountingAllocations(), 0);
        EXPECT_GT(player.GetCounters().Calls, 3 * FRAMES / 2) << "the scene did run";
    }
    std::fclose(sink);
}

TEST(Allocation, FramesAllocateNothingOnceLoaded)
{
    // Behaviours running every frame, one started by a delayed link each frame, entities in a
    // hierarchy with a referential; animations played through a curve, and a global animation
    // of a character's parts restarted every frame (its characters readied and reset) and
    // stepped.
    ExpectFramesAllocateNothing(R"({"kinemora_scene": 1,
        "objects": [{"name": "Frame", "euler": [0, 0.5, 0]}, {"name": "A"}, {"name": "B", "parent": "A"},
                    {"name": "Slide", "class": "EntityAnimation", "entity": "B", "length": 10,
                     "keys": [{"frame": 0, "position": [0, 0, 0], "quaternion": [0, 0, 0, 1]},
                              {"frame": 10, "position": [1, 0, 0], "quaternion": [0, 1, 0, 0], "scale": [2, 2, 2]}]},
                    {"name": "Dancer", "class": "Character"},
                    {"name": "Arm", "class": "CharacterPart", "character": "Dancer"},
                    {"name": "Wave", "class": "EntityAnimation", "entity": "Arm", "length": 4,
                     "keys": [{"frame": 0, "position": [1, 0, 0]}, {"frame": 4, "position": [1, 1, 0]}]},
                    {"name": "Dance", "class": "GlobalAnimation", "animations": ["Wave"]}],
        "behaviors": [
            {"name": "move", "behavior": "Translate", "owner": "A",
             "inputs": {"Translate Vector": [0.1, 0, 0], "Referential": "Frame"}, "every_frame": ["In"]},
            {"name": "echo", "behavior": "Translate", "owner": "B", "inputs": {"Hierarchy": false}},
            {"name": "place", "behavior": "Set Position", "owner": "B", "inputs": {"Position": [0, 1, 0]}},
            {"name": "play", "behavior": "Play Animation 3D Entity", "owner": "B",
             "inputs": {"Animation": "Slide", "Duration": 100,
                        "Progression Curve": {"points": [[0, 0], [0.5, 0.8], [1, 1]], "smooth": true}},
             "start": ["On"]},
            {"name": "dance", "behavior": "Play Global Animation", "owner": "Dancer",
             "inputs": {"Animation": "Dance", "Duration": 50}},
            {"name": "pose", "behavior": "Set Global Animation Step", "owner": "Dancer",
             "inputs": {"Animation": "Dance", "Step": 0.5}, "every_frame": ["In"]}
        ],
        "links": [{"from": "move.Out", "to": "echo.In", "delay": 2}, {"from": "echo.Out", "to": "place.In", "delay": 0},
                  {"from": "move.Out", "to": "dance.On", "delay": 1}],
        "render": {}})");
}

TEST(Allocation, CurvesAllocateNothingOnceWarm)
{
    // A follower on a turned curve whose shape changes every frame (one point moves, so the
    // curve is measured again), another placed and banked on it, and Move To on its frame clock
    // restarted as it ends.
    ExpectFramesAllocateNothing(R"({"kinemora_scene": 1,
        "objects": [{"name": "Track", "class": "Curve", "euler": [0, 0.4, 0],
                     "points": [{"position": [0, 0, 0]}, {"position": [4, 0, 1]}, {"position": [6, 1, 5]}]},
                    {"name": "A"}, {"name": "B"}, {"name": "C"}],
        "behaviors": [
            {"name": "reshape", "behavior": "Translate", "owner": "Track.2",
             "inputs": {"Translate Vector": [0, 0, 0.05]}, "every_frame": ["In"]},
            {"name": "follow", "behavior": "Curve Follow", "owner": "A",
             "inputs": {"Curve to cover": "Track", "Duration": 300}, "start": ["In"]},
            {"name": "place", "behavior": "Position On Curve", "owner": "B",
             "inputs": {"Curve": "Track", "Progression": {"from": "follow.Progression"}, "Follow": true, "Bank": true},
             "every_frame": ["In"]},
            {"name": "move", "behavior": "Move To", "owner": "C", "settings": {"Time Based": false},
             "inputs": {"Destination Point": [3, 0, 3], "Number of Frame": 4}, "start": ["In"]}
        ],
        "links": [{"from": "follow.Loop Out", "to": "follow.Loop In"}, {"from": "follow.Out", "to": "follow.In"},
                  {"from": "move.Loop Out", "to": "move.Loop In"}, {"from": "move.Out", "to": "move.In"}],
        "render": {}})");
}

TEST(Allocation, ThePortalPassAllocatesNothingOnceWarm)
{
    // A camera walking through a ring of rooms with doors (one shut), an open archway and a
    // lamp among the TransPlace objects: the pass walks in order and searches ahead each frame.
    ExpectFramesAllocateNothing(R"({"kinemora_scene": 1,
        "objects": [
            {"name": "A", "class": "Place", "mesh": "box", "position": [0, 1.5, 2], "scale": [2, 1.5, 2]},
            {"name": "B", "class": "Place", "mesh": "box", "position": [0, 1.5, 6], "scale": [2, 1.5, 2]},
            {"name": "C", "class": "Place", "mesh": "box", "position": [4, 1.5, 6], "scale": [2, 1.5, 2]},
            {"name": "D", "class": "Place", "mesh": "box", "position": [4, 1.5, 2], "scale": [2, 1.5, 2]},
            {"name": "AB", "position": [0, 1, 4], "scale": [0.5, 1, 0.05]},
            {"name": "BC", "position": [2, 1, 6], "scale": [0.05, 1, 0.5]},
            {"name": "DA", "position": [2, 1, 2], "scale": [0.05, 1, 0.5], "active": false},
            {"name": "Lamp", "class": "3dObject", "mesh": "box", "position": [2, 2.5, 6], "scale": [0.3, 0.2, 0.3]},
            {"name": "Lamps", "class": "Group", "members": ["Lamp"]},
            {"name": "Eye", "class": "Camera", "position": [0, 1, 0.5], "dir": [0.3, 0, 1], "up": [0, 1, 0]}
        ],
        "portals": [{"from": "A", "to": "B", "entity": "AB"}, {"from": "B", "to": "C", "entity": "BC"},
                    {"from": "C", "to": "D"}, {"from": "D", "to": "A", "entity": "DA"}],
        "behaviors": [
            {"name": "portals", "behavior": "Portal Management", "inputs": {"TransPlace Objects": "Lamps"},
             "start": ["On"]},
            {"name": "walk", "behavior": "Translate", "owner": "Eye", "inputs": {"Translate Vector": [0, 0, 0.1]},
             "every_frame": ["In"]}
        ],
        "render": {"camera": "Eye"}})");
}

TEST(Allocation, OcclusionAllocatesNothingOnceWarm)
{
    // A crate rolling behind a wall (hidden, then shown again), a cart hidden as a whole behind
    // a turned pillar, a lamp under a screen in a turned, stretched frame, and the camera
    // drifting so that what each occluder hides changes every frame.
    ExpectFramesAllocateNothing(R"({"kinemora_scene": 1,
        "objects": [
            {"name": "Eye", "class": "Camera", "position": [0, 1.6, -6], "fov": 1.1},
            {"name": "Wall", "class": "3dObject", "mesh": "quad", "position": [-3, 1.5, 3], "scale": [3, 1.5, 1],
             "attributes": {"Occluder": {}}},
            {"name": "Crate", "class": "3dObject", "mesh": "box", "position": [-9, 0.4, 7], "scale": [0.4, 0.4, 0.4]},
            {"name": "Pillar", "class": "3dObject", "mesh": "box", "position": [3, 2, 3], "scale": [0.8, 2, 0.8],
             "euler": [0, 0.6, 0], "attributes": {"Occluder": {}}},
            {"name": "Cart", "position": [4.2, 0, 9]},
            {"name": "Body", "class": "3dObject", "mesh": "box", "parent": "Cart", "position": [0, 0.5, 0],
             "scale": [0.5, 0.3, 0.8]},
            {"name": "Frame", "position": [-8, 1.5, 10], "euler": [0, 0.4, 0], "scale": [2.5, 1, 0.5]},
            {"name": "Screen", "class": "3dObject", "mesh": "quad", "parent": "Frame", "euler": [0, 0.5, 0],
             "attributes": {"Occluder": {}}},
            {"name": "Lamp", "class": "3dObject", "mesh": "box", "parent": "Screen", "position": [0, 0, 4],
             "scale": [0.1, 0.1, 0.1]}
        ],
        "behaviors": [
            {"name": "roll", "behavior": "Translate", "owner": "Crate", "inputs": {"Translate Vector": [0.3, 0, 0]},
             "every_frame": ["In"]},
            {"name": "drift", "behavior": "Translate", "owner": "Eye", "inputs": {"Translate Vector": [0.02, 0, 0]},
             "every_frame": ["In"]}
        ],
        "render": {"camera": "Eye"}})");
}

// Loading values into a behaviour's inputs and settings writes them into its block and makes
// no parameter handles; only an input given no source needs its handle (to drop the source).
// A parent change that cannot grow the new parent's list of children fails before it changes
// anything: the entity stays under its old parent, on its list.
TEST(Allocation, AParentChangeThatCannotAllocateLeavesTheEntityWhereItWas)
{
    CKContext context;
    CK3dEntity* oldParent = context.CreateObjectOfClass<CK3dEntity>("old");
    CK3dEntity* newParent = context.CreateObjectOfClass<CK3dEntity>("new");
    CK3dEntity* sibling = context.CreateObjectOfClass<CK3dEntity>("sibling");
    CK3dEntity* child = context.CreateObjectOfClass<CK3dEntity>("child");
    ASSERT_TRUE(child->SetParent(oldParent, FALSE));
    ASSERT_TRUE(sibling->SetParent(newParent, FALSE)); // the new parent's list is full: one of one

    SetAllocationsFail(true);
    bool threw = false;
    try {
        child->SetParent(newParent, FALSE);
    } catch (const std::bad_alloc&) {
        threw = true;
    }
    SetAllocationsFail(false);
    EXPECT_TRUE(threw);
    EXPECT_EQ(child->GetParent(), oldParent);
    ASSERT_EQ(oldParent->GetChildCount(), 1);
    EXPECT_EQ(oldParent->GetChild(0), child);
    ASSERT_EQ(newParent->GetChildCount(), 1);
    EXPECT_EQ(newParent->GetChild(0), sibling);

    // With memory again, the move is made.
    ASSERT_TRUE(child->SetParent(newParent, FALSE));
    EXPECT_EQ(oldParent->GetChildCount(), 0);
    ASSERT_EQ(newParent->GetChildCount(), 2);
    EXPECT_EQ(newParent->GetChild(1), child);
}

TEST(Allocation, LoadedValuesMakeNoParameterHandles)
{
    PlayerHost host;
    std::string error;
    ASSERT_TRUE(host.Start(Scenario::ModulePath(), error)) << error;
    Json document;
    ASSERT_TRUE(ParseSceneText(R"({"kinemora_scene": 1,
        "objects": [{"name": "Turret", "euler": [0.3, 1.1, 0], "scale": [1, 2, 0.5]}, {"name": "Base"}],
        "behaviors": [
            {"name": "look", "behavior": "Look At", "owner": "Turret",
             "inputs": {"Position": [4, 5, 6], "Referential": "Base", "Following Speed": "50"},
             "settings": {"Time Based": false}},
            {"name": "free", "behavior": "Look At", "owner": "Turret", "inputs": {"Referential": null}}
        ]})",
                               "handles.json", document, error))
        << error;
    Scene scene;
    CKContext& context = host.GetContext();
    ASSERT_TRUE(LoadScene(context, host.GetModule(), document, "handles.json", scene, error)) << error;

    EXPECT_EQ(context.GetObjectsCountByClassID(CKCID_PARAMETERIN), 1) << "free's Referential only";
    EXPECT_EQ(context.GetObjectsCountByClassID(CKCID_PARAMETERLOCAL), 1) << "its own source";
    CKBehavior* look = scene.Behaviors[0].Behavior;
    MkVector position;
    float speed = 0.0f;
    CKBOOL timeBased = TRUE;
    EXPECT_EQ(look->GetInputParameterValue(0, &position), CK_OK);
    EXPECT_EQ(look->GetInputParameterValue(2, &speed), CK_OK);
    EXPECT_EQ(look->GetLocalParameterValue(0, &timeBased), CK_OK);
    EXPECT_EQ(position.y, 5.0f);
    EXPECT_FLOAT_EQ(speed, 0.5f);
    EXPECT_FALSE(timeBased);
    EXPECT_EQ(look->GetInputParameterObject(1), context.GetObjectByName("Base"));
    CKBehavior* free = scene.Behaviors[1].Behavior;
    EXPECT_EQ(free->GetInputParameterObject(1), nullptr);
    EXPECT_EQ(free->GetInputParameter(1)->GetDirectSource(), nullptr) << "no source, as the scene asked";
}
