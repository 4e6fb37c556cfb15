// Billboard played end to end through the scene's render context: facing its camera with the
// default, input and face axes, the world scale of meshes, "Apply Transformation" both ways, and
// the constant texture ratio, measured by projecting the face from the trace after the call.
#include "tests/support/MathExpect.h"
#include "tests/support/Scenario.h"

#include <cmath>

namespace {

// The camera of a scene as the trace shows it, with its lens and the picture's size: enough to
// project points the way the render context does, independently of the host.
struct TraceCamera {
    Placement Place;
    float Fov = 0.9f; // horizontal, radians
    int Width = 640, Height = 480;

    // A world point in the camera's frame.
    MkVector ToCamera(const MkVector& world) const
    {
        MkVector d = world - Place.position;
        return MkVector(DotProduct(d, Place.right), DotProduct(d, Place.up), DotProduct(d, Place.dir));
    }
    // Screen pixels of a world point in front of the camera: the field of view spans the width,
    // pixels are square, y grows downward.
    MkVector2 ToScreen(const MkVector& world) const
    {
        MkVector c = ToCamera(world);
        float pixelsPerUnit = Width * 0.5f / std::tan(Fov * 0.5f);
        return MkVector2(Width * 0.5f + c.x / c.z * pixelsPerUnit, Height * 0.5f - c.y / c.z * pixelsPerUnit);
    }
};

// A camera placed and turned off every world axis, so that no axis lines up by chance; its up
// is made square to its dir as the scene loader does. 90 degrees across 512 pixels: at depth z
// a vertical length h covers h * 256 / z pixels, so the quad (2 high) covers 128 at depth 4.
const MkVector CAMERA_POSITION(1, 2, -3);
const MkVector CAMERA_DIR = Normalize(MkVector(1, 0.5f, 2));
const MkVector CAMERA_UP = Normalize(MkVector(0, 1, 0) - CAMERA_DIR * CAMERA_DIR.y);
const MkVector CAMERA_RIGHT = CrossProduct(CAMERA_UP, CAMERA_DIR);
constexpr float QUAD_128_PIXELS_DEPTH = 4.0f;

const Json CAMERA = Json::parse(R"({"name": "Camera", "class": "Camera", "position": [1, 2, -3],
                                    "dir": [1, 0.5, 2], "up": [0, 1, 0], "fov": 1.5707963})");
const Json RENDER = Json::parse(R"({"camera": "Camera", "width": 512, "height": 384})");

Json Vec(const MkVector& v) { return {v.x, v.y, v.z}; }

// The quad -1..1 in z = 0 facing -z, as "quad" is, with a texture `textureHeight` texels high:
// face 0 is bottom left, top left, top right; v grows from the top edge to the bottom one.
Json TexturedQuad(int textureHeight)
{
    Json mesh = Json::parse(R"({"positions": [[-1, -1, 0], [-1, 1, 0], [1, 1, 0], [1, -1, 0]],
                                "faces": [[0, 1, 2], [0, 2, 3]], "uvs": [[0, 1], [0, 0], [1, 0], [1, 1]]})");
    mesh["material"] = {{"texture", {{"width", textureHeight}, {"height", textureHeight}}}};
    return mesh;
}

// The sprite with the given extra fields, on the camera's line of sight at `depth`.
Json Sprite(const Json& fields, float depth)
{
    Json sprite = fields;
    sprite["name"] = "Sprite";
    if (!sprite.contains("position"))
        sprite["position"] = Vec(CAMERA_POSITION + CAMERA_DIR * depth);
    return sprite;
}

Scenario PlayBillboard(const Json& sprite, const Json& inputs, const Json& render = RENDER)
{
    return Scenario(SceneBuilder(Json::array({CAMERA, sprite}),
                                 Json::array({StartedBehavior("bb", "Billboard", "Sprite", inputs)}))
                        .FrameMs(20.0f)
                        .Render(render));
}

TraceCamera CameraOf(const Scenario& s)
{
    return {TracePlacement(s, 0, "Camera"), 1.5707963f, 512, 384};
}

MkMatrix MatrixOf(const Json& rows)
{
    MkMatrix m;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            m[i][j] = rows[i][j].get<float>();
    return m;
}

struct FacingCase {
    const char* name;
    const char* sprite; // JSON fields besides the name
    const char* inputs; // JSON
    bool withCamera;
    MkVector right, up, dir, scale; // after the call
};

const FacingCase FACING_CASES[] = {
    // The front (local +Z) points back at the camera, upright; without a mesh the axes have
    // unit length whatever the scale was.
    {"defaults turn the front back to the camera", R"({"position": [3, 1, 4], "scale": [2, 3, 4]})", "{}", true,
     -CAMERA_RIGHT, CAMERA_UP, -CAMERA_DIR, {1, 1, 1}},
    // The viewpoint stands at the origin and looks along +Z.
    {"without a camera the viewpoint is faced", R"({"position": [0, 0, 5]})", "{}", false, {-1, 0, 0}, {0, 1, 0},
     {0, 0, -1}, {1, 1, 1}},
    // Local +X is the front and local +Z the up: X goes to -camDir, Z to camUp, and Y (= Z x X)
    // to -camRight.
    {"local axes from the inputs", R"({"position": [3, 1, 4]})", R"({"Local Dir": [1, 0, 0], "Local Up": [0, 0, 1]})",
     true, -CAMERA_DIR, -CAMERA_RIGHT, CAMERA_UP, {1, 1, 1}},
    {"a mesh keeps its scale", R"({"class": "3dObject", "mesh": "quad", "position": [3, 1, 4], "scale": [2, 2, 2]})",
     "{}", true, -CAMERA_RIGHT, CAMERA_UP, -CAMERA_DIR, {2, 2, 2}},
    // Face 0 of the quad faces -z: its normal is the local front, so the entity's +Z ends up
    // along camDir and the face looks back at the camera. Without a texture the face's first
    // edge, corner 0 minus corner 1, is its up: for the quad that edge points down its left
    // side, so the quad is shown upside down.
    {"the face's normal is the front", R"({"class": "3dObject", "mesh": "quad", "position": [3, 1, 4], "euler": [2, 1, 0.5]})",
     R"({"Face Index": 0})", true, -CAMERA_RIGHT, -CAMERA_UP, CAMERA_DIR, {1, 1, 1}},
    // Past the last face the default axes are used, "Local Dir" is not read, and there is no
    // texture: the quad (textured, 256 texels, drawn 128 pixels high) is not moved for its ratio.
    {"a face index past the last face uses the defaults",
     R"({"class": "3dObject", "mesh": {"positions": [[-1, -1, 0], [-1, 1, 0], [1, 1, 0], [1, -1, 0]],
         "faces": [[0, 1, 2], [0, 2, 3]], "uvs": [[0, 1], [0, 0], [1, 0], [1, 1]],
         "material": {"texture": {"width": 256, "height": 256}}}})",
     R"({"Face Index": 2, "Local Dir": [1, 0, 0], "Scale Instead Of Move": false})", true, -CAMERA_RIGHT, CAMERA_UP,
     -CAMERA_DIR, {1, 1, 1}},
};

TEST(BillboardScenario, FacesTheCameraOfTheRenderContext)
{
    for (const FacingCase& c : FACING_CASES) {
        SCOPED_TRACE(c.name);
        Json render = RENDER;
        if (!c.withCamera)
            render.erase("camera");
        // A sprite without a position of its own stands on the line of sight, 128 pixels high.
        Json sprite = Sprite(Json::parse(c.sprite), QUAD_128_PIXELS_DEPTH);
        Scenario s = PlayBillboard(sprite, Json::parse(c.inputs), render);
        ASSERT_TRUE(s.Played()) << s.Error();
        EXPECT_EQ(s.ResultCode(0, "bb"), 0);
        EXPECT_EQ(s.Fired(0, "bb"), FIRED_OUT);
        EXPECT_FALSE(s.Behavior(0, "bb")["outputs"].contains("World Matrix")) << "applied: no output";
        ExpectPlacement(TracePlacement(s, 0, "Sprite"),
                        {Scenario::Vector(sprite["position"]), c.right, c.up, c.dir, c.scale});
    }
}

TEST(BillboardScenario, WithoutApplyOnlyTheOutputGetsTheMatrix)
{
    Scenario s = PlayBillboard(Sprite({{"position", {3, 1, 4}}}, 0.0f), {{"Apply Transformation", false}});
    ASSERT_TRUE(s.Played()) << s.Error();
    ExpectPlacement(TracePlacement(s, 0, "Sprite"), {{3, 1, 4}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 1}});
    const Json& outputs = s.Behavior(0, "bb")["outputs"];
    ASSERT_TRUE(outputs.contains("World Matrix"));
    ExpectNear(MatrixOf(outputs["World Matrix"]), MatrixFromAxes(-CAMERA_RIGHT, CAMERA_UP, -CAMERA_DIR, {3, 1, 4}));
}

TEST(BillboardScenario, ATexturedFaceIsDrawnUprightFacingTheCamera)
{
    // From an arbitrary orientation, upside down, the face turns to the camera with v = 0 (its
    // top left corner) drawn above v = 1 (its bottom left corner). With a mesh, "Scale Instead
    // Of Move" (the default) neither moves nor resizes.
    Json sprite = Sprite({{"class", "3dObject"}, {"mesh", TexturedQuad(64)}, {"euler", {2.5, 0.3, 2.9}}}, 6.0f);
    Scenario s = PlayBillboard(sprite, {{"Face Index", 0}});
    ASSERT_TRUE(s.Played()) << s.Error();
    Placement p = TracePlacement(s, 0, "Sprite");
    // The face's normal, local -Z, looks back at the camera.
    ExpectNear(-p.dir, -CAMERA_DIR);
    TraceCamera camera = CameraOf(s);
    MkVector2 bottomLeft = camera.ToScreen(WorldPoint(p, {-1, -1, 0}));
    MkVector2 topLeft = camera.ToScreen(WorldPoint(p, {-1, 1, 0}));
    EXPECT_LT(topLeft.y, bottomLeft.y - 50.0f);
    EXPECT_NEAR(camera.ToCamera(p.position).z, 6.0f, 1e-4f);
}

struct RatioCase {
    const char* name;
    int textureHeight;
    float factor;
    float depthBefore;
    bool apply;
    float depthAfter;  // of the entity, or of the output matrix's position without apply
    float pixelsAfter; // the face's vertical extent on the screen
};

const RatioCase RATIO_CASES[] = {
    {"256 texels at factor 1 cover 256 pixels", 256, 1.0f, QUAD_128_PIXELS_DEPTH, true, 2.0f, 256.0f},
    {"64 texels at factor 1 cover 64 pixels", 64, 1.0f, QUAD_128_PIXELS_DEPTH, true, 8.0f, 64.0f},
    {"factor 0.5 halves the pixels per texel", 256, 0.5f, QUAD_128_PIXELS_DEPTH, true, 4.0f, 128.0f},
    {"from further away", 256, 1.0f, 10.0f, true, 2.0f, 256.0f},
    // Not applied: the entity stays, the output matrix carries the new position.
    {"without apply only the output moves", 256, 1.0f, QUAD_128_PIXELS_DEPTH, false, 2.0f, 128.0f},
};

TEST(BillboardScenario, MovingAlongTheLineOfSightKeepsTheTextureRatio)
{
    for (const RatioCase& c : RATIO_CASES) {
        SCOPED_TRACE(c.name);
        // Already facing the camera, so that the drawn extent before the call is the full height.
        Json sprite = Sprite({{"class", "3dObject"},
                              {"mesh", TexturedQuad(c.textureHeight)},
                              {"dir", Vec(-CAMERA_DIR)},
                              {"up", Vec(CAMERA_UP)}},
                             c.depthBefore);
        Scenario s = PlayBillboard(sprite, {{"Face Index", 0},
                                            {"Texture Factor", c.factor},
                                            {"Apply Transformation", c.apply},
                                            {"Scale Instead Of Move", false}});
        ASSERT_TRUE(s.Played()) << s.Error();
        TraceCamera camera = CameraOf(s);
        Placement p = TracePlacement(s, 0, "Sprite");
        MkVector position = p.position;
        if (!c.apply) {
            const Json& outputs = s.Behavior(0, "bb")["outputs"];
            ASSERT_TRUE(outputs.contains("World Matrix"));
            position = MatrixOf(outputs["World Matrix"]).GetRow(3);
        }
        ExpectNear(camera.ToCamera(position), MkVector(0, 0, c.depthAfter), 1e-3f);
        MkVector2 bottomLeft = camera.ToScreen(WorldPoint(p, {-1, -1, 0}));
        MkVector2 topLeft = camera.ToScreen(WorldPoint(p, {-1, 1, 0}));
        EXPECT_NEAR(bottomLeft.y - topLeft.y, c.pixelsAfter, 0.5f);
    }
}

TEST(BillboardScenario, AFlatEntityIsResizedToKeepTheTextureRatio)
{
    // Size 2 x 2 at depth 8: 64 pixels high for a 128-texel texture at factor 1. "Scale Instead
    // Of Move" is on by default.
    Json flat = Sprite({{"class", "FlatEntity"}, {"size", {2, 2}}, {"material", {{"texture", {{"width", 32}, {"height", 128}}}}}},
                       8.0f);
    Scenario s = PlayBillboard(flat, Json::object());
    ASSERT_TRUE(s.Played()) << s.Error();
    ExpectNear(TraceSize(s, 0, "Sprite"), MkVector2(4, 4));
    TraceCamera camera = CameraOf(s);
    Placement p = TracePlacement(s, 0, "Sprite");
    EXPECT_NEAR(camera.ToCamera(p.position).z, 8.0f, 1e-4f);
    // The rectangle is its size, centred on its origin: 4 high covers 128 pixels.
    MkVector2 bottom = camera.ToScreen(WorldPoint(p, {0, -2, 0}));
    MkVector2 top = camera.ToScreen(WorldPoint(p, {0, 2, 0}));
    EXPECT_NEAR(bottom.y - top.y, 128.0f, 0.5f);

    // Without a texture there is no ratio to keep.
    flat["material"] = Json::object();
    Scenario untextured = PlayBillboard(flat, Json::object());
    ASSERT_TRUE(untextured.Played()) << untextured.Error();
    ExpectNear(TraceSize(untextured, 0, "Sprite"), MkVector2(2, 2));
}

TEST(BillboardScenario, WithoutARenderContextOrATargetNothingTurns)
{
    Json sprite = Sprite({{"position", {3, 1, 4}}}, 0.0f);
    Scenario s(SceneBuilder(Json::array({sprite}),
                            Json::array({StartedBehavior("bb", "Billboard", "Sprite", Json::object()),
                                         StartedBehavior("orphan", "Billboard", "", Json::object())}))
                   .Frames(2)
                   .FrameMs(20));
    ASSERT_TRUE(s.Played()) << s.Error();
    EXPECT_EQ(s.ResultCode(0, "bb"), 0);
    EXPECT_EQ(s.Fired(0, "bb"), FIRED_OUT);
    ExpectPlacement(TracePlacement(s, 0, "Sprite"), {{3, 1, 4}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 1}});
    EXPECT_EQ(s.ResultCode(0, "orphan"), BEHAVIOR_NO_OWNER);
    EXPECT_EQ(s.Fired(0, "orphan"), FIRED_OUT);
    EXPECT_FALSE(s.Ran(1, "orphan"));
}

} // namespace
