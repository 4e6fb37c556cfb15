// Small text helpers the player's parts share: class names, hexadecimal, lower case, UTF-8.
#pragma once

#include "host/CKDefines.h"

#include <cstddef>
#include <string>

// The host's name of a class, or "class N" for an id it does not know.
std::string ClassName(CK_CLASSID cid);
// "0x" and eight upper-case hexadecimal digits.
std::string Hex(CKDWORD value);
// The text with its ASCII letters in lower case.
std::string Lower(std::string text);
// The length (1 to 4) of the well-formed UTF-8 sequence at `s`, within `left` bytes, or 0 when the
// bytes there are not one (overlong forms, surrogates and values past U+10FFFF are not).
size_t Utf8Length(const unsigned char* s, size_t left);
