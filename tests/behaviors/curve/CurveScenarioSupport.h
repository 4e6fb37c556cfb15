// Scenario tables for the curve and movement behaviours: scenes with curves, timed runs whose
// "Loop Out" feeds back into "Loop In", and the outputs and placements read from the trace.
#pragma once

#include "tests/behaviors/basic/BasicScenarioSupport.h"

#include <string>
#include <vector>

const std::vector<std::string> LOOP_OUT = {"Loop Out"};

// An output parameter of a behaviour in a frame, as the trace shows it (NaN when absent).
inline float OutputNumber(const Scenario& s, int frame, const std::string& behavior, const char* output)
{
    const Json& outputs = s.Behavior(frame, behavior)["outputs"];
    if (!outputs.is_object() || !outputs.contains(output) || !outputs[output].is_number())
        return NAN;
    return outputs[output].get<float>();
}

// Every number of every object in every frame of the run is finite.
inline void ExpectFiniteRun(const Scenario& s)
{
    for (int frame = 0; frame < s.FrameCount(); ++frame)
        ExpectFiniteObjects(s, frame);
}
