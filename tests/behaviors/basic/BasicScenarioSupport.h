// Scenario tables for the basic behaviours: scenes assembled from JSON pieces, played exactly as
// `kinemora play` plays them (tests/support/Scenario.h), and world placements read back from
// the trace.
#pragma once

#include "tests/support/MathConstants.h"
#include "tests/support/MathExpect.h"
#include "tests/support/Scenario.h"

#include <cmath>
#include <string>
#include <vector>

const std::vector<std::string> OUT = {"Out"};
const std::vector<std::string> NOTHING = {};

// Where the trace says an entity is in that frame: world position and unit world axes, and its
// scale along its own axes relative to its parent (the trace's local scale).
inline Placement TracePlacement(const Scenario& s, int frame, const std::string& name)
{
    const Json& o = s.Object(frame, name);
    if (!o.is_object())
        return Placement();
    return {Scenario::Vector(o["position"]), Scenario::Vector(o["right"]), Scenario::Vector(o["up"]),
            Scenario::Vector(o["dir"]), Scenario::Vector(o["scale"])};
}

inline MkVector2 TraceSize(const Scenario& s, int frame, const std::string& name)
{
    const Json& size = s.Object(frame, name)["size"];
    if (!size.is_array() || size.size() != 2) {
        ADD_FAILURE() << name << " has no size [w, h] in frame " << frame;
        return MkVector2();
    }
    return MkVector2(size[0].get<float>(), size[1].get<float>());
}

inline std::string TraceParent(const Scenario& s, int frame, const std::string& name)
{
    const Json& parent = s.Object(frame, name)["parent"];
    return parent.is_string() ? parent.get<std::string>() : "";
}

// Every number the trace gives for every object of that frame is finite (the trace writes a
// non-finite number as null).
inline void ExpectFiniteObjects(const Scenario& s, int frame)
{
    const Json& objects = s.Record(frame)["objects"];
    ASSERT_TRUE(objects.is_object());
    for (auto object = objects.begin(); object != objects.end(); ++object) {
        for (const char* field : {"position", "right", "up", "dir", "scale", "size"}) {
            if (!object.value().contains(field))
                continue;
            for (const Json& number : object.value()[field])
                EXPECT_TRUE(number.is_number() && std::isfinite(number.get<double>()))
                    << "frame " << frame << ": " << object.key() << "." << field << " = "
                    << object.value()[field].dump();
        }
    }
}

// The input parameter names the loader reports for a behaviour once it is loaded (after its
// settings message and load message), found by asking for an input it does not have: the
// loader's message lists the inputs as they stand.
inline std::vector<std::string> ReportedInputNames(const Json& objects, Json behavior)
{
    behavior["inputs"]["no such input"] = 0;
    Scenario s(SceneBuilder(objects, Json::array({behavior})));
    const std::string marker = "(input parameters: ";
    size_t at = s.Error().find(marker);
    if (s.Played() || at == std::string::npos) {
        ADD_FAILURE() << "the loader did not list the input parameters: " << s.Error();
        return {};
    }
    // "a", "b (ms)", "c"): names may hold parentheses, so the list ends at the first quote
    // followed by the closing parenthesis.
    std::vector<std::string> names;
    const std::string& text = s.Error();
    for (size_t open = text.find('"', at); open != std::string::npos;) {
        size_t close = text.find('"', open + 1);
        if (close == std::string::npos)
            break;
        names.push_back(text.substr(open + 1, close - open - 1));
        if (close + 1 >= text.size() || text[close + 1] == ')')
            break;
        open = text.find('"', close + 1);
    }
    return names;
}
