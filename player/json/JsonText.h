// JSON text written by hand, for the outputs that build their records in a buffer of their own
// (the trace, parameter values): strings escaped, floats in their shortest exact form.
#pragma once

#include <string>

// Writes `text` as a JSON string (quoted and escaped; invalid UTF-8 becomes U+FFFD) to `out`.
void AppendJsonString(std::string& out, const char* text);
// Writes a float as the shortest text that reads back as the same float (null when not finite).
void AppendJsonFloat(std::string& out, float value);
// Writes [a,b,...] of `count` floats.
void AppendJsonFloats(std::string& out, const float* values, int count);
void AppendJsonInteger(std::string& out, long long value);
