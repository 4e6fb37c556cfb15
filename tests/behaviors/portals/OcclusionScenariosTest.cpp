// Occlusion played end to end: scenes with "Occluder" attributes, the visibility the trace
// reports frame by frame, what the attribute's values change, and scenes where occlusion has
// nothing to work with.
//
// The camera stands at (0, 1, 0) looking along +z; the wall is the quad scaled by 2 at
// (0, 1, 5), facing it. Behind the wall, at a depth z, it hides what lies within |x| < 0.4 z
// (and as much above and below the eye).
#include "tests/support/MathExpect.h"
#include "tests/support/Scenario.h"

#include <cmath>

namespace {

Json Box(const std::string& name, const MkVector& position, float half)
{
    return {{"name", name},
            {"class", "3dObject"},
            {"mesh", "box"},
            {"position", {position.x, position.y, position.z}},
            {"scale", {half, half, half}}};
}

Json Wall(const Json& occluder = Json::object())
{
    return {{"name", "Wall"},     {"class", "3dObject"},      {"mesh", "quad"},
            {"position", {0, 1, 5}}, {"scale", {2, 2, 1}}, {"attributes", {{"Occluder", occluder}}}};
}

const Json EYE = {{"name", "Eye"}, {"class", "Camera"}, {"position", {0, 1, 0}}, {"fov", 1.2}};

SceneBuilder OcclusionScene(const Json& objects, const Json& behaviors = Json::array(), int frames = 1,
                            const Json& render = {{"camera", "Eye"}})
{
    return SceneBuilder(objects, behaviors).Frames(frames).Render(render);
}

bool Drawn(const Scenario& s, int frame, const std::string& name)
{
    return s.Object(frame, name)["visible"].get<bool>();
}

} // namespace

TEST(OcclusionScenario, ACrateRollingBehindAWallIsHiddenExactlyWhileTheWallHidesItWholly)
{
    // The crate (0.6 across) rolls along z = 10 at eye height, 0.25 a frame from x = -6: its near
    // face is at z = 9.7, where the wall's shadow reaches |x| < 3.88, so it is hidden while
    // |x| < 3.58. No frame puts it within 0.08 of that.
    Json objects = {EYE, Wall(), Box("Crate", {-6, 1, 10}, 0.3f)};
    Json roll = {{"name", "roll"},
                 {"behavior", "Translate"},
                 {"owner", "Crate"},
                 {"inputs", {{"Translate Vector", {0.25, 0, 0}}}},
                 {"every_frame", {"In"}}};
    const int FRAMES = 48;
    Scenario s(OcclusionScene(objects, Json::array({roll}), FRAMES));
    ASSERT_TRUE(s.Played()) << s.Error();
    int hidden = 0;
    for (int frame = 0; frame < FRAMES; ++frame) {
        float x = s.Position(frame, "Crate").x;
        EXPECT_EQ(Drawn(s, frame, "Crate"), std::fabs(x) >= 3.58f) << "frame " << frame << ", x " << x;
        EXPECT_TRUE(Drawn(s, frame, "Wall"));
        hidden += !Drawn(s, frame, "Crate");
    }
    EXPECT_EQ(hidden, 29); // x = -3.5 to 3.5
}

struct AttributeCase {
    const char* name;
    Json occluder; // the Wall's "Occluder" value
    bool hides;
};

TEST(OcclusionScenario, TheAttributeSaysWhetherAndWithWhatMeshAnOccluderHides)
{
    const AttributeCase CASES[] = {
        {"the default: the wall's own mesh, active", Json::object(), true},
        {"its own mesh, said so", {{"mesh", nullptr}, {"active", true}}, true},
        {"switched off", {{"active", false}}, false},
        {"off in the text syntax", {{"active", "FALSE"}}, false},
        // The pin's mesh is a small square: in the wall's frame it covers a tenth of the wall's
        // width, too little to hide the crate.
        {"standing for a smaller mesh", {{"mesh", "Pin.mesh"}}, false},
    };
    for (const AttributeCase& c : CASES) {
        SCOPED_TRACE(c.name);
        Json pin = {{"name", "Pin"},
                    {"class", "3dObject"},
                    {"mesh", {{"positions", {{-0.1, -0.1, 0}, {-0.1, 0.1, 0}, {0.1, 0.1, 0}, {0.1, -0.1, 0}}},
                              {"faces", {{0, 1, 2}, {0, 2, 3}}}}},
                    {"position", {20, 0, 0}}};
        Scenario s(OcclusionScene({EYE, Wall(c.occluder), Box("Crate", {0, 1, 10}, 0.5f), pin}));
        ASSERT_TRUE(s.Played()) << s.Error();
        EXPECT_EQ(Drawn(s, 0, "Crate"), !c.hides);
    }
}

TEST(OcclusionScenario, AFlatEntityHidesWithTheMeshItsAttributeNames)
{
    // A flat entity has no mesh of its own: named, the quad stands in its frame (scaled by 2).
    Json sign = {{"name", "Sign"},
                 {"class", "FlatEntity"},
                 {"size", {4, 4}},
                 {"position", {0, 1, 5}},
                 {"scale", {2, 2, 1}},
                 {"attributes", {{"Occluder", {{"mesh", "Quad.mesh"}}}}}};
    Json quad = {{"name", "Quad"}, {"class", "3dObject"}, {"mesh", "quad"}, {"position", {30, 0, 0}}};
    Scenario named(OcclusionScene({EYE, sign, quad, Box("Crate", {0, 1, 10}, 0.3f)}));
    ASSERT_TRUE(named.Played()) << named.Error();
    EXPECT_FALSE(Drawn(named, 0, "Crate"));

    sign["attributes"]["Occluder"] = Json::object();
    Scenario unnamed(OcclusionScene({EYE, sign, quad, Box("Crate", {0, 1, 10}, 0.3f)}));
    ASSERT_TRUE(unnamed.Played()) << unnamed.Error();
    EXPECT_TRUE(Drawn(unnamed, 0, "Crate")) << "no mesh to stand for: it hides nothing";
}

TEST(OcclusionScenario, ScenesGivingOcclusionNothingToWorkWithPlayAndHideNothing)
{
    Json collinear = Wall();
    collinear["mesh"] = {{"positions", {{-1, 0, 0}, {0, 0, 0}, {1, 0, 0}, {2, 0, 0}}},
                         {"faces", {{0, 1, 2}, {1, 2, 3}}}};
    Json coincident = Wall();
    coincident["mesh"] = {{"positions", {{1, 1, 1}, {1, 1, 1}, {1, 1, 1}, {1, 1, 1}}},
                          {"faces", {{0, 1, 2}, {1, 2, 3}}}};
    Json flattened = Wall();
    flattened["scale"] = {2, 0, 1};
    struct NothingCase {
        const char* name;
        Json objects;
        Json render;
        bool reported; // the console says why, in the first frame only
    };
    const NothingCase CASES[] = {
        {"a mesh of points on a line", {EYE, collinear}, {{"camera", "Eye"}}, false},
        {"a mesh of points at one place", {EYE, coincident}, {{"camera", "Eye"}}, false},
        {"a wall scaled flat to a line: its world matrix cannot be inverted",
         {EYE, flattened},
         {{"camera", "Eye"}},
         true},
        {"a render context without a camera", {EYE, Wall()}, Json::object(), false},
        {"the eye inside a convex occluder",
         {EYE, {{"name", "Room"}, {"class", "3dObject"}, {"mesh", "box"}, {"position", {0, 1, 0}}, {"scale", {3, 3, 3}},
                {"attributes", {{"Occluder", Json::object()}}}}},
         {{"camera", "Eye"}},
         false},
    };
    const Json FLAT_WALL = {"The occluder \"Wall\" hides nothing: its world matrix cannot be inverted (is it "
                            "scaled to zero on an axis?)"};
    for (const NothingCase& c : CASES) {
        SCOPED_TRACE(c.name);
        Json objects = c.objects;
        objects.push_back(Box("Crate", {0, 1, 10}, 0.3f));
        Scenario s(OcclusionScene(objects, Json::array(), 3, c.render));
        ASSERT_TRUE(s.Played()) << s.Error();
        for (int frame = 0; frame < 3; ++frame) {
            EXPECT_TRUE(Drawn(s, frame, "Crate")) << "frame " << frame;
            EXPECT_EQ(s.Record(frame)["console"], c.reported && frame == 0 ? FLAT_WALL : Json::array())
                << "frame " << frame;
        }
    }
}
