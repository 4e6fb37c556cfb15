// JSON strings and numbers as text.
#include "player/json/JsonText.h"

#include "player/json/Text.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>

void AppendJsonString(std::string& out, const char* text)
{
    out.push_back('"');
    const auto* s = reinterpret_cast<const unsigned char*>(text ? text : "");
    while (*s) {
        unsigned char c = *s;
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (c < 0x20) {
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
                out += escaped;
            } else if (c >= 0x80) {
                // The text ends at a zero byte, which no sequence holds: the bound is never reached.
                size_t length = Utf8Length(s, SIZE_MAX);
                if (length == 0) {
                    out += "\\ufffd";
                } else {
                    out.append(reinterpret_cast<const char*>(s), length);
                    s += length - 1;
                }
            } else {
                out.push_back(static_cast<char>(c));
            }
        }
        ++s;
    }
    out.push_back('"');
}

// The shortest text that reads back as the same float ("0.1", not "0.100000001").
void AppendJsonFloat(std::string& out, float value)
{
    if (!std::isfinite(value)) {
        out += "null"; // JSON has no infinities; the host never stores them in entities
        return;
    }
    char buffer[32];
    auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, error == std::errc() ? end : buffer);
}

void AppendJsonFloats(std::string& out, const float* values, int count)
{
    out.push_back('[');
    for (int i = 0; i < count; ++i) {
        if (i)
            out.push_back(',');
        AppendJsonFloat(out, values[i]);
    }
    out.push_back(']');
}

void AppendJsonInteger(std::string& out, long long value)
{
    char buffer[24];
    std::snprintf(buffer, sizeof buffer, "%lld", value);
    out += buffer;
}
