// Text from outside (scene files, names, paths) made safe to print on a terminal or in a log.
#pragma once

#include <string>

// `text` with every control character written as an escape: "\n", "\t", "\r" and "\xNN" for the
// other bytes below 0x20 and for DEL, "\u0085" style for the C1 controls U+0080 to U+009F (which
// some terminals obey as ESC sequences), and "\xNN" for bytes that are not valid UTF-8. Printable
// text, in any script, is left as it is; the result is always one line.
std::string EscapeForTerminal(const std::string& text);
