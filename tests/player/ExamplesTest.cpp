// The example scenes of the reference (scenes/examples/<family>/): each plays without an error
// and ends showing what its description says, its picture is its last frame as the build draws
// it, and the reference links every example and every picture.
#include "player/app/Play.h"
#include "tests/support/MathConstants.h"
#include "tests/support/MathExpect.h"
#include "tests/support/PngPicture.h"
#include "tests/support/ReadText.h"
#include "tests/support/Scenario.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <unistd.h>

namespace {

// The two paths are filled at program start in the order they stand here, so SOURCE_DIR has to
// come before EXAMPLES_DIR, which is built from it.
const std::filesystem::path SOURCE_DIR = TestSourcePath();
const std::filesystem::path EXAMPLES_DIR = SOURCE_DIR / "scenes/examples";

// Trace readers for the checks below.
const nlohmann::json& Outputs(const Scenario& s, int frame, const char* behavior)
{
    return s.Behavior(frame, behavior)["outputs"];
}
// An output that is not a number records a failure and comes back as NAN. Every ordered or near
// comparison with NAN is false, so the caller's own check fails too, and no exception is thrown by
// converting the wrong JSON type.
float Output(const Scenario& s, int frame, const char* behavior, const char* output)
{
    const nlohmann::json& value = Outputs(s, frame, behavior)[output];
    EXPECT_TRUE(value.is_number()) << behavior << "." << output << " in frame " << frame << ": "
                                   << value.dump();
    return value.is_number() ? value.get<float>() : NAN;
}
bool Visible(const Scenario& s, int frame, const char* place)
{
    return s.Record(frame)["places"][place]["visible"];
}
// The frames in which a behaviour fired an output.
std::vector<int> FramesFiring(const Scenario& s, const char* behavior, const char* output)
{
    // The frames come out in rising order, each at most once even if the output is listed twice in
    // it, and the list is empty if it never fired. Comparing the result with a one-element vector
    // therefore also proves that the output fired in no other frame.
    std::vector<int> frames;
    for (int frame = 0; frame < s.FrameCount(); ++frame) {
        std::vector<std::string> fired = s.Fired(frame, behavior);
        if (std::find(fired.begin(), fired.end(), output) != fired.end())
            frames.push_back(frame);
    }
    return frames;
}
MkVector Unit(MkVector v)
{
    // The vector must not be zero, as its length is the divisor. For example (1, 0, 1) becomes
    // about (0.707, 0, 0.707).
    return v * (1.0f / v.Magnitude());
}

// What each example shows, as its description says it, checked on its trace. `last` is the index
// of its last frame.
struct ExampleCase {
    // Serves as the file to load, the source of the gtest name and the key compared with the files
    // on disk, so it must be the exact relative path, ending in ".json".
    const char* scene; // under scenes/examples/
    // A plain function pointer, so the lambdas of the table cannot capture; whatever they need
    // comes from the trace or from namespace scope.
    void (*check)(const Scenario& s, int last);
};

// Each row gives one run of every Example test, and the Examples test at the end compares the rows
// with the directory. A new scene needs a row here, and a row needs its scene.
const ExampleCase EXAMPLE_CASES[] = {
    // --- Basic ------------------------------------------------------------------------------------
    {"basic/set-position.json",
     [](const Scenario& s, int last) {
         // The target is built from the pallet's own axes in the trace, 0.7 along its up and 1.5
         // along its dir, so the check holds however the pallet is turned.
         MkVector expected = s.Position(last, "Pallet") + s.Axis(last, "Pallet", "up") * 0.7f +
                             s.Axis(last, "Pallet", "dir") * 1.5f;
         ExpectNear(s.Position(last, "Crate"), expected);
         ExpectNear(s.Position(last, "Lid") - s.Position(last, "Crate"), MkVector(0, 0.55f, 0));
     }},
    {"basic/translate.json",
     [](const Scenario& s, int last) {
         // Frame 0 and the last frame are both pinned, which tells a cart that travels from one
         // that is simply placed at its goal. The goal's x is read from End in the trace.
         ExpectNear(s.Position(0, "Cart"), MkVector(-1.9f, 0.3f, 0));
         ExpectNear(s.Position(last, "Cart"), MkVector(s.Position(last, "End").x, 0.3f, 0));
     }},
    {"basic/add-child.json",
     [](const Scenario& s, int last) {
         EXPECT_EQ(s.Object(last, "Lamp")["parent"], "Post");
         // 40 turns of 3 degrees: a third of a turn, clockwise seen from above.
         ExpectNear(s.Position(last, "Lamp"),
                    MkVector(1.5f * std::cos(120 * DEGREE), 1.8f, -1.5f * std::sin(120 * DEGREE)), 1e-3f);
         // This is the point of the lamp's circle at angle zero, 1.5 * cos(0) = 1.5, while the
         // lamp itself ends at about (-0.75, 1.8, -1.3).
         ExpectNear(s.Position(last, "Marker"), MkVector(1.5f, 0.02f, 0));
     }},
    {"basic/set-parent.json",
     [](const Scenario& s, int last) {
         EXPECT_EQ(s.Object(last, "Crate")["parent"], "Ferry");
         ExpectNear(s.Position(last, "Ferry"), MkVector(2.5f, 0.15f, 1), 1e-3f);
         // The crate shares the ferry's x and z and sits 0.45 above its position, so it must have
         // arrived together with its parent.
         ExpectNear(s.Position(last, "Crate"), MkVector(2.5f, 0.6f, 1), 1e-3f);
         ExpectNear(s.Position(last, "Barrel"), MkVector(-2, 0.3f, -1));
     }},
    {"basic/rotate.json",
     [](const Scenario& s, int last) {
         // Frame 9 catches the turn halfway, at 45 degrees, and the last frame at 90. The right
         // axis is checked as well because dir alone would not show a roll about itself.
         ExpectNear(s.Axis(9, "Signpost", "dir"), Unit(MkVector(1, 0, 1)), 1e-3f);
         ExpectNear(s.Axis(last, "Signpost", "dir"), MkVector(1, 0, 0), 1e-3f);
         ExpectNear(s.Axis(last, "Signpost", "right"), MkVector(0, 0, -1), 1e-3f);
     }},
    {"basic/rotate-around.json",
     [](const Scenario& s, int last) {
         ExpectNear(s.Position(14, "Moon"), MkVector(0, 0.6f, -1.5f), 1e-3f);
         ExpectNear(s.Position(last, "Moon"), MkVector(-2.5f, 0.6f, 1), 1e-3f);
         ExpectNear(s.Axis(last, "Moon", "dir"), MkVector(0, 0, -1), 1e-3f);
     }},
    {"basic/scale.json",
     [](const Scenario& s, int last) {
         // Twenty steps multiply the height by 1.05 each: 1.05^20 is about 2.653. The flag's
         // height follows, 1.1 * 2.653 or about 2.92, while its x stays at 0.2 because only y is
         // scaled.
         float grown = std::pow(1.05f, 20.0f);
         ExpectNear(s.Scale(last, "Tower"), MkVector(1, grown, 1), 1e-3f);
         ExpectNear(s.Position(last, "Flag"), MkVector(0.2f, 1.1f * grown, 0), 1e-3f);
         ExpectNear(s.Position(last, "Ruler"), MkVector(-1, 0.5f, 0));
     }},
    {"basic/set-scale.json",
     [](const Scenario& s, int last) {
         ExpectNear(s.Scale(last, "Crate"), MkVector(2, 0.5f, 1));
         // JSON equality compares numbers by value, so 3 and 3.0 match, but there is no tolerance
         // as there is in ExpectNear.
         EXPECT_EQ(s.Object(last, "Sign")["size"], nlohmann::json::parse("[3, 1]"));
     }},
    {"basic/set-orientation.json",
     [](const Scenario& s, int last) {
         ExpectNear(s.Axis(last, "Left", "dir"), Unit(MkVector(1, 0, 1)));
         ExpectNear(s.Axis(last, "Left", "up"), MkVector(0, 1, 0));
         // Left is checked by dir and Right by its right axis; together with up, either pair fixes
         // the whole orientation.
         ExpectNear(s.Axis(last, "Right", "right"), Unit(MkVector(-1, 0, -1)));
         ExpectNear(s.Axis(last, "Right", "up"), MkVector(0, 1, 0));
     }},
    {"basic/set-euler-orientation.json",
     [](const Scenario& s, int last) {
         MkMatrix expected;
         // Rows 2 and 1 of the matrix are compared with dir and up. The literal check of dir
         // below, about (0.866, -0.5, 0), keeps the test from resting on this library call alone.
         Mk3DMatrixFromEulerAngles(expected, 30 * DEGREE, 90 * DEGREE, 0);
         ExpectNear(s.Axis(last, "Glider", "dir"), expected.GetRow(2));
         ExpectNear(s.Axis(last, "Glider", "up"), expected.GetRow(1));
         ExpectNear(s.Axis(last, "Glider", "dir"), MkVector(std::cos(30 * DEGREE), -0.5f, 0), 1e-3f);
     }},
    {"basic/get-euler-orientation.json",
     [](const Scenario& s, int last) {
         // The outputs are in radians. Three degrees in the first frame and 60 in the last show
         // that the reading follows the turning object; the later value gets the wider tolerance
         // since rounding adds up over the frames.
         EXPECT_NEAR(Output(s, 0, "read", "Y"), 3 * DEGREE, 1e-4f);
         EXPECT_NEAR(Output(s, last, "read", "Y"), 60 * DEGREE, 1e-3f);
         EXPECT_NEAR(Output(s, last, "read", "X"), 0, 1e-4f);
         EXPECT_NEAR(Output(s, last, "read", "Z"), 0, 1e-4f);
     }},
    {"basic/set-quaternion-orientation.json",
     [](const Scenario& s, int last) {
         ExpectNear(s.Axis(last, "Left", "dir"), Unit(MkVector(1, 0, 1)));
         // All three axes have to agree with the ramp's. The literal dir below, raised by 30
         // degrees, makes sure that the ramp is tilted, so two unrotated objects cannot pass.
         for (const char* axis : {"right", "up", "dir"})
             ExpectNear(s.Axis(last, "Right", axis), s.Axis(last, "Ramp", axis));
         ExpectNear(s.Axis(last, "Right", "dir"), MkVector(0, 0.5f, std::cos(30 * DEGREE)), 1e-3f);
     }},
    {"basic/set-world-matrix.json",
     [](const Scenario& s, int last) {
         ExpectNear(s.Position(last, "Bench"), MkVector(1.5f, 0.3f, 1));
         ExpectNear(s.Axis(last, "Bench", "right"), MkVector(0, 0, -1));
         ExpectNear(s.Scale(last, "Bench"), MkVector(2, 0.1f, 0.2f));
         // Measured from the bench, the cushion is one unit along the bench's right axis, (0, 0,
         // -1), and 0.2 up: z goes from 1 to 0 and y from 0.3 to 0.5.
         ExpectNear(s.Position(last, "Cushion"), MkVector(1.5f, 0.5f, 0));
     }},
    {"basic/set-local-matrix.json",
     [](const Scenario& s, int last) {
         ExpectNear(s.Position(last, "Lamp"), MkVector(2.5f, 1.5f, 1));
         ExpectNear(s.Axis(last, "Lamp", "dir"), s.Axis(last, "Post", "dir"));
     }},
    // --- Constraint -------------------------------------------------------------------------------
    {"constraint/look-at.json",
     [](const Scenario& s, int last) {
         MkVector toDrone = Unit(s.Position(last, "Drone") - s.Position(last, "Turret"));
         // A dot product of unit vectors is the cosine of the angle between them, so below 0.5
         // means that the turret is still more than 60 degrees off after the first frame. Without
         // this, a turret that snaps to its target would pass.
         EXPECT_LT(DotProduct(s.Axis(0, "Turret", "dir"), toDrone), 0.5f) << "not aimed after one step";
         ExpectNear(s.Axis(last, "Turret", "dir"), toDrone, 1e-3f);
     }},
    {"constraint/look-at-pos.json",
     [](const Scenario& s, int last) {
         ExpectNear(s.Axis(last, "Spotlight", "dir"),
                    Unit(MkVector(2, 0, 3) - s.Position(last, "Spotlight")), 1e-3f);
     }},
    {"constraint/keep-at-constant-distance.json",
     [](const Scenario& s, int last) {
         // The distance is held to a band instead of one value. It says nothing about which of the
         // two moved, hence the separate check of the balloon's x.
         float distance = (s.Position(last, "Balloon") - s.Position(last, "Child")).Magnitude();
         EXPECT_GT(distance, 2.0f);
         EXPECT_LT(distance, 2.3f);
         EXPECT_GT(s.Position(last, "Balloon").x, -1.0f) << "the balloon, from x = -2, followed the child";
     }},
    {"constraint/billboard.json",
     [](const Scenario& s, int last) {
         // Comes first because the loop below proves little with a camera at rest: a sign with a
         // fixed orientation would then match in every frame.
         EXPECT_GT((s.Position(last, "Camera") - s.Position(0, "Camera")).Magnitude(), 3.0f)
             << "the camera moved";
         for (int frame : {0, last / 2, last}) {
             SCOPED_TRACE(frame);
             // The sign's dir is the exact opposite of the camera's, and equal up axes rule out a
             // roll between them.
             ExpectNear(s.Axis(frame, "Sign", "dir"), -s.Axis(frame, "Camera", "dir"), 1e-3f);
             ExpectNear(s.Axis(frame, "Sign", "up"), s.Axis(frame, "Camera", "up"), 1e-3f);
         }
     }},
    {"constraint/mimic.json",
     [](const Scenario& s, int last) {
         ExpectNear(s.Position(last, "Copycat"), MkVector(1.5f, 1, 0));
         ExpectNear(s.Axis(last, "Copycat", "dir"), s.Axis(last, "Leader", "dir"), 1e-2f);
         ExpectNear(s.Scale(last, "Copycat"), s.Scale(last, "Leader"), 1e-2f);
     }},
    // --- Curve ------------------------------------------------------------------------------------
    {"curve/add-control-point.json",
     [](const Scenario& s, int last) {
         // The new points are recognised by a name that starts with X and by their parent. JSON
         // objects iterate in key order, so added[0] is the first by name, which need not be the
         // first created.
         std::vector<MkVector> added;
         for (const auto& [name, object] : s.Record(last)["objects"].items())
             if (name.rfind("X", 0) == 0 && object["parent"] == "Track")
                 added.push_back(Scenario::Vector(object["position"]));
         // ASSERT leaves this lambda at once, so the two lookups below never index past the end of
         // the vector.
         ASSERT_EQ(added.size(), 2u);
         ExpectNear(added[0], MkVector(4, 0, 3));
         ExpectNear(added[1], MkVector(-2, 0, 3));
         // The point from "extend" lies at the very end of the curve, at 1, and the one from
         // "insert" strictly inside its first half.
         EXPECT_NEAR(Output(s, last, "extend", "Percentage"), 1.0f, 1e-5f);
         float inserted = Output(s, last, "insert", "Percentage");
         EXPECT_GT(inserted, 0.0f);
         EXPECT_LT(inserted, 0.5f);
     }},
    {"curve/remove-control-point.json",
     [](const Scenario& s, int last) {
         // The point is detached, not deleted: it is still in the trace, without a parent, at its
         // own position.
         EXPECT_TRUE(s.Object(last, "Bend")["parent"].is_null());
         ExpectNear(s.Position(last, "Bend"), MkVector(0, 0, 3));
         ExpectNear(s.Position(last, "Marker"), MkVector(0, 0, 0), 1e-3f);
     }},
    {"curve/get-control-point-properties.json",
     [](const Scenario& s, int last) {
         // Comparing the whole object also fails on an extra or a missing output. The fractions
         // are exact in binary, so no tolerance is needed.
         EXPECT_EQ(
             Outputs(s, last, "read"),
             nlohmann::json::parse(R"({"Bias": 0.25, "Tension": 0.5, "Continuity": -0.5, "Linear": true})"));
     }},
    {"curve/get-curve-properties.json",
     [](const Scenario& s, int last) {
         EXPECT_EQ(Outputs(s, last, "read")["Open"], false);
         EXPECT_EQ(Outputs(s, last, "read")["Number Of Steps"], 20);
         EXPECT_EQ(Outputs(s, last, "read")["Fitting Coef"], 0);
         // The length is a computed float and gets a tolerance; the settings above are compared
         // exactly.
         EXPECT_NEAR(Output(s, last, "read", "Length"), 16.0f, 1e-3f);
     }},
    {"curve/set-control-point-properties.json",
     [](const Scenario& s, int last) {
         EXPECT_EQ(Outputs(s, last, "read"),
                   nlohmann::json::parse(R"({"Bias": 0, "Tension": 1, "Continuity": 0, "Linear": true})"));
     }},
    {"curve/set-curve-properties.json",
     [](const Scenario& s, int last) {
         EXPECT_EQ(Outputs(s, last, "read")["Open"], false);
         EXPECT_EQ(Outputs(s, last, "read")["Number Of Steps"], 3);
     }},
    {"curve/curve-follow.json",
     [](const Scenario& s, int last) {
         // FramesFiring counts a frame once, so "Loop Out" fired in 62 different frames, while
         // "Out" fired in frame 62 alone.
         EXPECT_EQ(FramesFiring(s, "ride", "Out"), std::vector<int>{62});
         EXPECT_EQ(FramesFiring(s, "ride", "Loop Out").size(), 62u);
         ExpectNear(s.Position(last, "Tram"), s.Position(last, "Rail.3"));
         // Frame 31 is half of 62. Being more than one unit from both end points shows that the
         // tram travels along the rail and does not jump from one end to the other.
         MkVector halfway = s.Position(31, "Tram");
         EXPECT_GT((halfway - s.Position(last, "Rail.0")).Magnitude(), 1.0f);
         EXPECT_GT((halfway - s.Position(last, "Rail.3")).Magnitude(), 1.0f);
     }},
    {"curve/position-on-curve.json",
     [](const Scenario& s, int last) {
         ExpectNear(s.Position(last, "First"), s.Position(last, "Road.0"));
         ExpectNear(s.Position(last, "Last"), s.Position(last, "Road.4"));
         // The wider tolerance allows for the middle of the curve not falling exactly on the
         // control point Road.2, unlike the two ends.
         ExpectNear(s.Position(last, "Middle"), s.Position(last, "Road.2"), 0.05f);
         ExpectNear(s.Axis(last, "Middle", "dir"), MkVector(1, 0, 0), 1e-3f);
         EXPECT_GT(s.Axis(last, "Middle", "up").z, 0.2f) << "banked, its top toward the outside of the bend";
         // The tangent at the start is only near the straight line to the next point, as the curve
         // bends away from it: 0.9 allows about 26 degrees between them.
         EXPECT_GT(DotProduct(s.Axis(last, "First", "dir"),
                              Unit(s.Position(last, "Road.1") - s.Position(last, "Road.0"))),
                   0.9f);
     }},
    // --- Movement ---------------------------------------------------------------------------------
    {"movement/move-to.json",
     [](const Scenario& s, int last) {
         EXPECT_EQ(FramesFiring(s, "move", "Out"), std::vector<int>{62});
         MkVector start(-3, 0.3f, -1), goal(3, 0.3f, 2);
         ExpectNear(s.Position(last, "Crate"), goal);
         // Finds the first frame with a progression of at least 0.25. The bound keeps the search
         // inside the trace, and a NAN from Output ends it too, since NAN < 0.25 is false.
         int quarter = 0;
         while (quarter < last && Output(s, quarter, "move", "Progression") < 0.25f)
             ++quarter;
         // Projects the way covered onto the whole way, giving 0 at the start and 1 at the goal.
         // The whole way is (6, 0, 3) with square 45; an offset of (1.5, 0, 0.75) gives 11.25 / 45
         // = 0.25, which is what even speed would reach and the check refuses.
         float covered = DotProduct(s.Position(quarter, "Crate") - start, goal - start) /
                         (goal - start).SquareMagnitude();
         EXPECT_GT(covered, 0.0f);
         EXPECT_LT(covered, 0.25f) << "eased in: less than a quarter of the way at a quarter of the time";
     }},
    // --- Animation --------------------------------------------------------------------------------
    {"animation/play-animation-3d-entity.json",
     [](const Scenario& s, int last) {
         EXPECT_EQ(FramesFiring(s, "bounce", "One Loop Played"), std::vector<int>{63});
         EXPECT_NEAR(s.Position(last, "Ball").y, 2.3f, 0.05f);
         // One loop ended in frame 63, yet the progression is about half again in the last frame,
         // so the animation went on into another loop.
         EXPECT_NEAR(Output(s, last, "bounce", "Progression"), 0.504f, 1e-3f);
     }},
    {"animation/play-global-animation.json",
     [](const Scenario& s, int last) {
         EXPECT_EQ(FramesFiring(s, "greet", "One Loop Played"), std::vector<int>{63});
         // The behaviour returns 0 in the very frame that ends the loop and does not run in the
         // last frame, so the pose checked below is the one it left behind.
         EXPECT_EQ(s.ResultCode(63, "greet"), 0) << "without Loop it stops at the end";
         EXPECT_FALSE(s.Ran(last, "greet"));
         ExpectNear(s.Position(0, "Robot"), MkVector(0, 0, 0));
         ExpectNear(s.Axis(0, "Robot", "dir"), MkVector(0, 0, 1));
         // Up leaned by 110 degrees about z is about (-0.94, -0.34, 0): the arm has gone past the
         // horizontal.
         ExpectNear(s.Axis(last, "Arm", "up"), MkVector(-std::sin(110 * DEGREE), std::cos(110 * DEGREE), 0),
                    1e-3f);
     }},
    {"animation/set-animation-step-entity.json",
     [](const Scenario& s, int last) {
         // A turn of 67.5 degrees about y, which takes dir from (0, 0, 1) to about (-0.924, 0,
         // 0.383).
         ExpectNear(s.Axis(last, "Hinge", "dir"),
                    MkVector(-std::sin(67.5f * DEGREE), 0, std::cos(67.5f * DEGREE)), 1e-3f);
     }},
    {"animation/set-global-animation-step.json",
     [](const Scenario& s, int last) {
         ExpectNear(s.Position(last, "Robot"), MkVector(0, 0, 0));
         ExpectNear(s.Axis(last, "Robot", "dir"), MkVector(0, 0, 1));
         EXPECT_NEAR(s.Position(last, "Body").y, 1.08f, 1e-4f);
         ExpectNear(s.Axis(last, "Arm", "up"), MkVector(-std::sin(110 * DEGREE), std::cos(110 * DEGREE), 0),
                    1e-3f);
     }},
    // --- Portals ----------------------------------------------------------------------------------
    {"portals/portal-management.json",
     [](const Scenario& s, int last) {
         EXPECT_TRUE(Visible(s, last, "Hall"));
         EXPECT_TRUE(Visible(s, last, "Gallery"));
         EXPECT_FALSE(Visible(s, last, "Library"));
         EXPECT_FALSE(Visible(s, last, "Vault"));
         EXPECT_TRUE(s.Object(last, "Lamp")["visible"]);
         // JSON arrays compare in order, so Hall has to be listed before Gallery, and no further
         // place may appear.
         EXPECT_EQ(Outputs(s, last, "portals")["Rendered Places"],
                   nlohmann::json::parse(R"(["Hall", "Gallery"])"));
         EXPECT_EQ(Outputs(s, last, "portals")["Rendered TransPlace Objects"],
                   nlohmann::json::parse(R"(["Lamp"])"));
     }},
    {"portals/portals-manager.json",
     [](const Scenario& s, int last) {
         EXPECT_TRUE(Visible(s, last, "Gallery"));
         EXPECT_TRUE(Visible(s, last, "Library"));
         EXPECT_FALSE(Visible(s, last, "Store"));
         EXPECT_FALSE(s.Object(last, "Crates")["visible"]);
         const nlohmann::json& places = s.Record(last)["places"];
         // Elements 0 and 2 of a clip are used as the two edges of a span. The library's span must
         // lie within the gallery's, and the hidden Store keeps a clip of zeros.
         std::vector<float> gallery = places["Gallery"]["clip"], library = places["Library"]["clip"];
         EXPECT_GT(gallery[2] - gallery[0], 0.05f);
         EXPECT_LT(gallery[2] - gallery[0], 0.5f) << "narrowed to the door";
         EXPECT_GE(library[0], gallery[0]);
         EXPECT_LE(library[2], gallery[2]);
         EXPECT_EQ(places["Store"]["clip"], nlohmann::json::parse("[0, 0, 0, 0]"));
     }},
    {"portals/set-portal.json",
     [](const Scenario& s, int last) {
         ExpectNear(s.Position(last, "Door"), MkVector(0, 1.5f, 4));
         ExpectNear(s.Scale(last, "Door"), MkVector(2, 1.5f, 0));
         EXPECT_TRUE(Visible(s, last, "Gallery"));
         EXPECT_FALSE(Visible(s, last, "Vault"));
     }},
};

// How gtest names a case in its messages: by its scene.
void PrintTo(const ExampleCase& c, std::ostream* out)
{
    *out << c.scene;
}

std::string CaseName(const ::testing::TestParamInfo<ExampleCase>& info)
{
    // Drops the five characters of ".json", then turns slashes and hyphens into underscores, since
    // gtest accepts only letters, digits and underscores: "basic/set-position.json" becomes
    // "basic_set_position". Two scenes that differ only in those characters would clash.
    std::string name = std::string(info.param.scene).substr(0, std::string(info.param.scene).size() - 5);
    std::replace_if(
        name.begin(), name.end(), [](char c) { return c == '/' || c == '-'; }, '_');
    return name;
}

// Both tests on this fixture find their scene through ScenePath: one plays it and judges the
// trace, the other draws it and judges the picture.
class Example : public ::testing::TestWithParam<ExampleCase>
{
  protected:
    std::filesystem::path ScenePath() const { return EXAMPLES_DIR / GetParam().scene; }
};

// Mean difference of two pictures over each block of 16 by 16 pixels, at its largest: a picture
// drawn again by another build differs by a few pixels along edges; an object that moved, or
// a label, changes whole blocks.
int LargestBlockDifference(const Picture& a, const Picture& b)
{
    // Both pictures are indexed by the size of the first, so the caller has to make sure that the
    // sizes are equal. Pictures with no pixels give 0.
    const int BLOCK = 16;
    int largest = 0;
    for (int by = 0; by < a.Height; by += BLOCK)
        for (int bx = 0; bx < a.Width; bx += BLOCK) {
            long total = 0, count = 0;
            // Blocks at the right and bottom edges may be smaller. Counting the samples really
            // read, three per pixel, keeps their mean right and the divisor above zero.
            for (int y = by; y < std::min(by + BLOCK, a.Height); ++y)
                for (int x = bx; x < std::min(bx + BLOCK, a.Width); ++x) {
                    Rgb p = a.At(x, y), q = b.At(x, y);
                    total += std::abs(p.R - q.R) + std::abs(p.G - q.G) + std::abs(p.B - q.B);
                    count += 3;
                }
            // The division drops the fraction. In a full block of 768 samples, 13 pixels gone from
            // black to white give 9945 / 768, that is 12, and 14 give 13. Taking the largest block
            // keeps a small local change from being averaged away over the picture.
            largest = std::max(largest, static_cast<int>(total / count));
        }
    return largest;
}

} // namespace

TEST_P(Example, PlaysAndShowsWhatItSays)
{
    std::string text = ReadText(ScenePath());
    // Parsed here only to look at the top-level keys; the scenario below gets the raw text.
    // Malformed JSON throws and so fails the test.
    nlohmann::json scene = nlohmann::json::parse(text);
    EXPECT_TRUE(scene.contains("description")) << "an example says what it shows";
    EXPECT_TRUE(scene.contains("render")) << "an example has a camera to take its picture with";
    // Named by its path, as `kinemora play scenes/examples/...` names it.
    Scenario s(text, -1, ScenePath().string());
    // The two ASSERTs guard what follows: with no frames, Record(0) would have nothing to read and
    // the last index would be -1.
    ASSERT_TRUE(s.Played()) << s.Error();
    ASSERT_GT(s.FrameCount(), 0);
    // The streamed message is evaluated only when the check fails, that is when "warnings" exists,
    // so the lookup in it never meets a missing key.
    EXPECT_FALSE(s.Record(0).contains("warnings")) << "an example shows values as they are meant: "
                                                   << s.Record(0)["warnings"].dump();
    // Holds for every behaviour in every frame: only the results 0 and 1 pass. These are EXPECTs,
    // so the scene's own check still runs after a failure and one run reports everything.
    for (int frame = 0; frame < s.FrameCount(); ++frame)
        for (const auto& [name, entry] : s.Record(frame)["behaviors"].items())
            EXPECT_TRUE(entry["result"] == 0 || entry["result"] == 1)
                << name << " returned " << entry["result"] << " in frame " << frame;
    GetParam().check(s, s.FrameCount() - 1);
}

TEST_P(Example, ItsPictureIsItsLastFrame)
{
    std::filesystem::path checkedIn = ScenePath();
    checkedIn.replace_extension(".png");
    ASSERT_TRUE(std::filesystem::exists(checkedIn)) << checkedIn << " is missing: run ./dev.sh docs";
    // The process id keeps test processes running at the same time from writing to the same file.
    std::filesystem::path drawn =
        std::filesystem::temp_directory_path() / ("kinemora-example-" + std::to_string(getpid()) + ".png");
    PlayRequest request;
    request.SceneText = ReadText(ScenePath());
    request.SceneName = ScenePath().string();
    request.ModulePath = Scenario::ModulePath();
    request.SnapshotPath = drawn.string();
    PlayResult result = PlayScene(request);
    ASSERT_EQ(result.ExitCode, 0) << result.Error;
    Picture now = ReadPng(drawn.string()), then = ReadPng(checkedIn.string());
    // Removed as soon as it is read, ahead of the size checks, which can leave the test early.
    std::filesystem::remove(drawn);
    // Equal sizes are required before the comparison, which reads both pictures at the same
    // coordinates.
    ASSERT_EQ(then.Width, now.Width) << checkedIn << " is not the size the scene draws: run ./dev.sh docs";
    ASSERT_EQ(then.Height, now.Height) << checkedIn << " is not the size the scene draws: run ./dev.sh docs";
    // The limit applies to the worst block's mean difference per colour channel, already rounded
    // down, so a mean of 12.9 still passes.
    EXPECT_LE(LargestBlockDifference(now, then), 12)
        << checkedIn << " is not the scene's last frame: run ./dev.sh docs";
}

// ValuesIn takes every row of the table, so a new row needs no registration; its tests get names
// such as Scenes/Example.PlaysAndShowsWhatItSays/basic_translate.
INSTANTIATE_TEST_SUITE_P(Scenes, Example, ::testing::ValuesIn(EXAMPLE_CASES), CaseName);

TEST(Examples, EveryExampleIsCheckedAndLinkedFromTheReference)
{
    std::set<std::string> files, checked, linked;
    // Walks all the family directories and stores paths relative to the examples directory, the
    // form used in the table, so that the sets can be compared directly. Equality catches both a
    // scene without a row and a row without a scene.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(EXAMPLES_DIR))
        if (entry.path().extension() == ".json")
            files.insert(std::filesystem::relative(entry.path(), EXAMPLES_DIR).string());
    for (const ExampleCase& c : EXAMPLE_CASES)
        checked.insert(c.scene);
    EXPECT_EQ(files, checked) << "each example has its row in EXAMPLE_CASES";

    // Every link of the reference into scenes/examples reaches a file; every example is linked,
    // with its picture.
    std::string reference = ReadText(SOURCE_DIR / "docs/behaviors.md");
    // Matches the target part of a Markdown link and captures what follows the examples directory
    // up to the closing bracket: "](../scenes/examples/basic/scale.json)" gives
    // "basic/scale.json". Links written in another form are not seen.
    std::regex link(R"(\]\(\.\./scenes/examples/([^)]+)\))");
    // The iterator refers to the text and the expression without copying them, so both are named
    // locals that outlive the loop.
    for (std::sregex_iterator it(reference.begin(), reference.end(), link), end; it != end; ++it) {
        std::string target = (*it)[1];
        EXPECT_TRUE(std::filesystem::exists(EXAMPLES_DIR / target)) << "docs/behaviors.md links " << target;
        linked.insert(target);
    }
    for (const std::string& file : files) {
        EXPECT_TRUE(linked.count(file)) << file << " is not linked from docs/behaviors.md";
        // For "basic/scale.json" this looks for "basic/scale.png" among the links. Every linked
        // target was checked for existence above, so a linked picture is also known to be on disk.
        EXPECT_TRUE(linked.count(file.substr(0, file.size() - 5) + ".png")) << "the picture of " << file;
    }
}
