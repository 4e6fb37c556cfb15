// Degenerate parameters and geometry for every constraint behaviour, as far as a scene can give
// them (JSON has no NaN or infinity: extreme finite values stand in; the unit table covers the
// rest): whatever they are, the trace shows no non-finite position, axis, scale, size or output,
// and a step that cannot be taken leaves the entity where and as large as it was.
#include "tests/support/MathExpect.h"
#include "tests/support/Scenario.h"

namespace {

// A camera at the origin looking along +Z, 512 x 384 pixels; the target stands at (0, 0, 5)
// unless a case places it elsewhere.
const Json CAMERA = Json::parse(R"({"name": "Camera", "class": "Camera", "fov": 1.5707963})");
const Json RENDER = Json::parse(R"({"camera": "Camera", "width": 512, "height": 384})");

struct DegenerateCase {
    const char* name;
    const char* target;   // JSON fields of the target besides its name
    const char* behavior; // the behaviour on it
    const char* inputs;   // JSON
    const char* settings; // JSON
    float frameMs = 20.0f;
    // Whether the case may legitimately move or rescale the target (Mimic copies placement, an
    // enormous frame time still closes the gap). Otherwise it must stay as it was.
    bool mayMove = false;
    const char* extra = "[]"; // JSON: more objects
};

// A quad object at `at` with a texture 256 texels high, whose face 0 has the given corners and
// texture coordinates.
#define QUAD_TARGET_AT(positions, uvs, at)                                                                          \
    R"({"class": "3dObject", "position": )" at R"(, "mesh": {"positions": )" positions                            \
    R"(, "faces": [[0, 1, 2], [0, 2, 3]], "uvs": )" uvs R"(, "material": {"texture": {"width": 256, "height": 256}}}})"
#define QUAD_TARGET(positions, uvs) QUAD_TARGET_AT(positions, uvs, "[0, 0, 5]")
#define QUAD_CORNERS "[[-1, -1, 0], [-1, 1, 0], [1, 1, 0], [1, -1, 0]]"
#define QUAD_UVS "[[0, 1], [0, 0], [1, 0], [1, 1]]"
#define FLAT_TARGET(size) R"({"class": "FlatEntity", "size": )" size R"(, "material": {"texture": {"width": 128, "height": 128}}})"

const DegenerateCase DEGENERATE_CASES[] = {
    // Look At
    {"Look At: a point near the largest float", "{}", "Look At", R"({"Position": [3e38, 3e38, 0], "Following Speed": 1})",
     R"({"Time Based": false})"},
    {"Look At: a huge negative speed", "{}", "Look At", R"({"Position": [1, 0, 0], "Following Speed": -1e30})",
     R"({"Time Based": false})"},
    {"Look At: a huge frame time, time based", "{}", "Look At", R"({"Position": [1, 0, 0]})", "{}", 3e38f},
    {"Look At: straight down at full speed", "{}", "Look At", R"({"Position": [0, -100, 5], "Following Speed": 1})",
     R"({"Time Based": false})"},
    {"Look At: straight up with Y aligned", "{}", "Look At", R"({"Position": [0, 100, 5], "Following Speed": 1})",
     R"({"Time Based": false, "Direction": "Y"})"},
    {"Look At: straight back at full speed with a roll", "{}", "Look At",
     R"({"Position": [0, 0, -5], "Following Speed": 1})", R"({"Time Based": false, "Roll": 1e30})"},
    {"Look At: a referential scaled to nothing", "{}", "Look At",
     R"({"Position": [1, 1, 1], "Referential": "Ref", "Following Speed": 1})", R"({"Time Based": false})", 20.0f, false,
     R"([{"name": "Ref", "position": [2, 0, 0], "scale": [0, 0, 0]}])"},
    {"Look At: a target scaled to nothing", R"({"scale": [0, 0, 0]})", "Look At",
     R"({"Position": [3, 0, 0], "Following Speed": 1})", R"({"Time Based": false})"},
    // Look At Pos
    {"Look At Pos: a point near the largest float", "{}", "Look At Pos", R"({"Target Position": [3e38, 3e38, 0]})", "{}"},
    {"Look At Pos: straight up", "{}", "Look At Pos", R"({"Target Position": [0, 50, 5]})", "{}"},
    {"Look At Pos: half speed straight behind (the blend cancels)", "{}", "Look At Pos",
     R"({"Target Position": [0, 0, -5], "Following Speed": 0.5})", "{}"},
    {"Look At Pos: a huge speed", "{}", "Look At Pos", R"({"Target Position": [1, 0, 0], "Following Speed": 3e38})", "{}"},
    // Keep At Constant Distance
    {"Keep: a point near the largest float", "{}", "Keep At Constant Distance",
     R"({"Position": [3e38, -3e38, 3e38], "Distance": 1})", R"({"Time Based": false})"},
    {"Keep: a huge distance", "{}", "Keep At Constant Distance", R"({"Position": [0, 0, 0], "Distance": 3e38})",
     R"({"Time Based": false})"},
    {"Keep: a huge negative distance", "{}", "Keep At Constant Distance", R"({"Position": [0, 0, 0], "Distance": -3e38})",
     R"({"Time Based": false})"},
    {"Keep: a huge attenuation", "{}", "Keep At Constant Distance",
     R"({"Position": [0, 0, 0], "Distance": 1, "Attenuation": 3e38})", R"({"Time Based": false})"},
    {"Keep: the frame-time floor, time based", "{}", "Keep At Constant Distance",
     R"({"Position": [0, 0, 0], "Distance": 1, "Attenuation": 3e38})", "{}", 2e-7f},
    {"Keep: a huge frame time, time based", "{}", "Keep At Constant Distance",
     R"({"Position": [0, 0, 0], "Distance": 1, "Attenuation": 1})", "{}", 3e38f, true},
    {"Keep: at the point with a huge distance", R"({"position": [0, 0, 0]})", "Keep At Constant Distance",
     R"({"Position": [0, 0, 0], "Distance": 3e38})", R"({"Time Based": false})"},
    // Mimic
    {"Mimic: huge speeds", "{}", "Mimic",
     R"({"Object": "Model", "Position Speed": 3e38, "Orientation Speed": 3e38, "Scale Speed": 3e38})",
     R"({"Time Based": false})", 20.0f, true,
     R"([{"name": "Model", "position": [1, 2, 3], "euler": [0, 1, 0], "scale": [2, 2, 2]}])"},
    {"Mimic: huge negative speeds", "{}", "Mimic",
     R"({"Object": "Model", "Position Speed": -3e38, "Orientation Speed": -3e38, "Scale Speed": -3e38})",
     R"({"Time Based": false})", 20.0f, true,
     R"([{"name": "Model", "position": [1, 2, 3], "euler": [0, 1, 0], "scale": [2, 2, 2]}])"},
    {"Mimic: a model far away and scaled to nothing", "{}", "Mimic", R"({"Object": "Model"})", "{}", 20.0f, true,
     R"([{"name": "Model", "position": [3e18, -3e18, 3e18], "scale": [0, 0, 0]}])"},
    // Billboard
    {"Billboard: local dir along local up", "{}", "Billboard", R"({"Local Dir": [0, 2, 0]})", "{}"},
    {"Billboard: no local dir", "{}", "Billboard", R"({"Local Dir": [0, 0, 0]})", "{}"},
    {"Billboard: huge local axes", "{}", "Billboard", R"({"Local Dir": [0, 0, 3e38], "Local Up": [0, 3e38, 0]})", "{}"},
    {"Billboard: tiny local axes", "{}", "Billboard", R"({"Local Dir": [0, 0, 1e-30], "Local Up": [0, 1e-30, 0]})", "{}"},
    {"Billboard: texture coordinates all equal", QUAD_TARGET(QUAD_CORNERS, "[[0.5, 0.5], [0.5, 0.5], [0.5, 0.5], [0, 0]]"),
     "Billboard", R"({"Face Index": 0, "Scale Instead Of Move": false})", "{}"},
    {"Billboard: collinear texture coordinates", QUAD_TARGET(QUAD_CORNERS, "[[0, 1], [0, 0], [0, 0.5], [1, 1]]"),
     "Billboard", R"({"Face Index": 0, "Scale Instead Of Move": false})", "{}", 20.0f, true},
    {"Billboard: a face of no area", QUAD_TARGET("[[1, 1, 0], [1, 1, 0], [1, 1, 0], [1, -1, 0]]", QUAD_UVS), "Billboard",
     R"({"Face Index": 0, "Scale Instead Of Move": false})", "{}"},
    {"Billboard: the first two corners coincide", QUAD_TARGET("[[-1, -1, 0], [-1, -1, 0], [1, 1, 0], [1, -1, 0]]", QUAD_UVS),
     "Billboard", R"({"Face Index": 0, "Scale Instead Of Move": false})", "{}"},
    {"Billboard: a huge texture factor", QUAD_TARGET(QUAD_CORNERS, QUAD_UVS), "Billboard",
     R"({"Face Index": 0, "Scale Instead Of Move": false, "Texture Factor": 3e38})", "{}"},
    {"Billboard: a negative texture factor", QUAD_TARGET(QUAD_CORNERS, QUAD_UVS), "Billboard",
     R"({"Face Index": 0, "Scale Instead Of Move": false, "Texture Factor": -1})", "{}"},
    {"Billboard: the target at the camera", QUAD_TARGET_AT(QUAD_CORNERS, QUAD_UVS, "[0, 0, 0]"), "Billboard",
     R"({"Face Index": 0, "Scale Instead Of Move": false})", "{}"},
    {"Billboard: the target behind the camera", QUAD_TARGET_AT(QUAD_CORNERS, QUAD_UVS, "[0, 0, -5]"), "Billboard",
     R"({"Face Index": 0, "Scale Instead Of Move": false})", "{}"},
    {"Billboard: a flat entity of no size, moved", FLAT_TARGET("[0, 0]"), "Billboard",
     R"({"Scale Instead Of Move": false})", "{}"},
    {"Billboard: a flat entity of no size, resized", FLAT_TARGET("[0, 0]"), "Billboard", "{}", "{}"},
    {"Billboard: a flat entity of no height, resized", FLAT_TARGET("[3, 0]"), "Billboard", "{}", "{}"},
    {"Billboard: a huge flat entity, resized", FLAT_TARGET("[3e38, 3e38]"), "Billboard", "{}", "{}"},
    // "Local Up" is the rectangle's -y: turned that way v grows up the screen, and the ratio
    // would put the entity behind the eye.
    {"Billboard: the texture turned upside down", FLAT_TARGET("[2, 2]"), "Billboard",
     R"({"Local Up": [0, -1, 0], "Scale Instead Of Move": false})", "{}"},
    {"Billboard: a flat entity seen edge on, not turned",
     R"({"class": "FlatEntity", "size": [2, 2], "dir": [0, 1, 0], "up": [0, 0, -1],
         "material": {"texture": {"width": 128, "height": 128}}})",
     "Billboard", R"({"Apply Transformation": false})", "{}"},
};

#undef QUAD_TARGET
#undef QUAD_TARGET_AT
#undef QUAD_CORNERS
#undef QUAD_UVS
#undef FLAT_TARGET

// Every number of the behaviour's outputs in the trace is finite (a non-finite one is null).
void ExpectFiniteOutputs(const Json& value, const std::string& where)
{
    if (value.is_array() || value.is_object()) {
        for (const Json& item : value)
            ExpectFiniteOutputs(item, where);
        return;
    }
    EXPECT_FALSE(value.is_null()) << where << ": a non-finite output";
    if (value.is_number()) {
        EXPECT_TRUE(std::isfinite(value.get<double>())) << where;
    }
}

TEST(ConstraintDegenerateScenario, NeverLeaveNonFiniteValuesOrCollapseTheTarget)
{
    for (const DegenerateCase& c : DEGENERATE_CASES) {
        SCOPED_TRACE(c.name);
        Json target = Json::parse(c.target);
        target["name"] = "Target";
        if (!target.contains("position"))
            target["position"] = {0, 0, 5};
        Json objects = Json::array({CAMERA, target});
        for (const Json& extra : Json::parse(c.extra))
            objects.push_back(extra);
        Json behavior = EveryFrameBehavior("b", c.behavior, "Target", Json::parse(c.inputs), Json::parse(c.settings));
        Scenario s(
            SceneBuilder(objects, Json::array({behavior})).Frames(2).FrameMs(c.frameMs).Render(RENDER));
        ASSERT_TRUE(s.Played()) << s.Error();
        // The placement before the behaviour ran, as the scene loaded it.
        Scenario still(SceneBuilder(objects, Json::array()).FrameMs(c.frameMs).Render(RENDER));
        ASSERT_TRUE(still.Played()) << still.Error();
        for (int frame = 0; frame < 2; ++frame) {
            SCOPED_TRACE(frame);
            EXPECT_EQ(s.ResultCode(frame, "b"), 0);
            EXPECT_EQ(s.Fired(frame, "b"), FIRED_OUT);
            ExpectFiniteObjects(s, frame);
            ExpectFiniteOutputs(s.Behavior(frame, "b")["outputs"], "outputs");
            if (!c.mayMove) {
                Placement before = TracePlacement(still, 0, "Target"), after = TracePlacement(s, frame, "Target");
                ExpectNear(after.position, before.position);
                ExpectNear(after.scale, before.scale);
                if (target.contains("size"))
                    ExpectNear(TraceSize(s, frame, "Target"), TraceSize(still, 0, "Target"));
            }
        }
    }
}

} // namespace
