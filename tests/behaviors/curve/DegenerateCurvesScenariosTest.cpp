// Curves with nothing to follow: no points, one point, points on top of each other, a curve
// scaled to nothing. Every behaviour of the family plays on each without leaving a number that
// is not finite in any object or output.
#include "tests/support/MathExpect.h"
#include "tests/support/Scenario.h"

namespace {

struct DegenerateCurve {
    const char* name;
    Json curve; // named "Track"
};

std::vector<DegenerateCurve> DegenerateCurves()
{
    return {
        {"no points", CurveObject("Track", {})},
        {"one point", CurveObject("Track", {{1, 2, 3}})},
        {"one point, closed", CurveObject("Track", {{1, 2, 3}}, {{"open", false}})},
        {"coincident points", CurveObject("Track", {{1, 2, 3}, {1, 2, 3}, {1, 2, 3}})},
        {"coincident points, closed, one step",
         CurveObject("Track", {{1, 2, 3}, {1, 2, 3}}, {{"open", false}, {"steps", 1}})},
        {"a curve scaled to nothing",
         CurveObject("Track", {{0, 0, 0}, {5, 0, 0}, {5, 0, 5}}, {{"scale", {0, 0, 0}}})},
        {"a vertical curve", CurveObject("Track", {{0, 0, 0}, {0, 5, 0}, {0, 10, 0}})},
    };
}

// Every timed clock and every placement of the family, on the same curve.
Json Behaviors()
{
    Json frames =
        StartedBehavior("frames", "Curve Follow", "A", {{"Curve to cover", "Track"}, {"Velocity", 3}});
    frames["settings"] = {{"Time Based", false}};
    Json ms =
        StartedBehavior("ms", "Curve Follow", "B",
                        {{"Curve to cover", "Track"}, {"Duration", {{"type", "Integer"}, {"value", 40}}}});
    ms["version"] = 0x10000;
    Json place = StartedBehavior("place", "Position On Curve", "C",
                                 {{"Curve", "Track"}, {"Follow", true}, {"Bank", true}, {"Progression", 1}});
    place["every_frame"] = {"In"};
    Json add = StartedBehavior("add", "Add Control Point", "Track", {{"Position", {1, 2, 3}}});
    add["settings"] = {{"Update Percentage", true}};
    return Json::array({
        StartedBehavior("time", "Curve Follow", "D",
                        {{"Curve to cover", "Track"}, {"Duration", 40}, {"Progression Curve", nullptr}}),
        frames,
        ms,
        place,
        add,
        StartedBehavior("get", "Get Curve Properties", "Track", Json::object()),
    });
}

TEST(DegenerateCurvesScenario, NothingBecomesNotFinite)
{
    for (const DegenerateCurve& c : DegenerateCurves()) {
        SCOPED_TRACE(c.name);
        Json objects = Json::array({c.curve});
        for (const char* name : {"A", "B", "C", "D"})
            objects.push_back({{"name", name}, {"position", {7, 7, 7}}});
        Scenario s(SceneBuilder(objects, Behaviors())
                       .Frames(5)
                       .FrameMs(16.7f)
                       .LoopBack("time")
                       .LoopBack("frames")
                       .LoopBack("ms"));
        ASSERT_TRUE(s.Played()) << s.Error();
        ExpectFiniteRun(s);
        for (int frame = 0; frame < s.FrameCount(); ++frame) {
            const Json& behaviors = s.Record(frame)["behaviors"];
            for (auto b = behaviors.begin(); b != behaviors.end(); ++b) {
                EXPECT_EQ(b.value()["result"], 0) << frame << ": " << b.key();
                // Numbers that are not finite are written as null.
                for (auto o = b.value()["outputs"].begin(); o != b.value()["outputs"].end(); ++o) {
                    EXPECT_FALSE(o.value().is_null()) << frame << ": " << b.key() << "." << o.key();
                }
            }
        }
        // The runs end as on any curve.
        EXPECT_EQ(s.Fired(2, "frames"), FIRED_OUT);
        EXPECT_EQ(s.Fired(2, "ms"), FIRED_OUT);
        EXPECT_EQ(s.Fired(2, "time"), FIRED_OUT);
    }
}

} // namespace
