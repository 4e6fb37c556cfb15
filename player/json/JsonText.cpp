// JSON strings and numbers as text.
#include "player/json/JsonText.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace {

// Length of the valid UTF-8 sequence at `s` (1 to 4), or 0 when the bytes there are not one.
int Utf8Length(const unsigned char* s)
{
    unsigned char c = s[0];
    if (c < 0x80)
        return 1;
    int length = c >= 0xF0 && c <= 0xF4 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 && c < 0xE0 ? 2 : 0;
    if (length == 0)
        return 0;
    for (int i = 1; i < length; ++i)
        if ((s[i] & 0xC0) != 0x80)
            return 0;
    // Overlong forms, surrogates and values past U+10FFFF.
    if (length == 3 && ((c == 0xE0 && s[1] < 0xA0) || (c == 0xED && s[1] >= 0xA0)))
        return 0;
    if (length == 4 && ((c == 0xF0 && s[1] < 0x90) || (c == 0xF4 && s[1] >= 0x90)))
        return 0;
    return length;
}

} // namespace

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
                int length = Utf8Length(s);
                if (length == 0) {
                    out += "\\ufffd";
                } else {
                    out.append(reinterpret_cast<const char*>(s), static_cast<size_t>(length));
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
