// Escaping text for terminals and logs.
#include "player/outputs/TerminalText.h"

#include "player/json/Text.h"

#include <cstdio>

namespace {

// Rewrites text byte by byte, or by whole UTF-8 sequence, so that EscapeForTerminal copies
// printable characters and spells out the rest, with AppendByte writing the \xNN form.
void AppendByte(std::string& out, unsigned char c)
{
    char escaped[8];
    std::snprintf(escaped, sizeof escaped, "\\x%02x", c);
    out += escaped;
}

} // namespace

std::string EscapeForTerminal(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    size_t size = text.size();
    for (size_t i = 0; i < size;) {
        unsigned char c = s[i];
        if (c == '\n') {
            out += "\\n";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c < 0x20 || c == 0x7F) {
            AppendByte(out, c);
        } else if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else {
            size_t length = Utf8Length(s + i, size - i);
            if (length == 0) {
                AppendByte(out, c);
            } else if (length == 2 && c == 0xC2 && s[i + 1] < 0xA0) {
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\u%04x", s[i + 1]); // a C1 control
                out += escaped;
            } else {
                out.append(text, i, length);
            }
            // An invalid byte is stepped over alone, so the byte after it is still examined as a
            // possible start of a character.
            i += length == 0 ? 1 : length;
            continue;
        }
        ++i;
    }
    return out;
}
