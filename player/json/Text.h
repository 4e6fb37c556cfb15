// Small text helpers the player's parts share: class names, hexadecimal, lower case, UTF-8.
#pragma once

#include "host/CKDefines.h"

#include <cstddef>
#include <span>
#include <string>
#include <vector>

// The host's name of a class, or "class N" for an id it does not know.
std::string ClassName(CK_CLASSID cid);
// "0x" and eight upper-case hexadecimal digits.
std::string Hex(CKDWORD value);
// The text with its ASCII letters in lower case.
std::string Lower(std::string text);
// The length (1 to 4) of the well-formed UTF-8 sequence at `s`, within `left` bytes, or 0 when the
// bytes there are not one (overlong forms, surrogates and values past U+10FFFF are not).
size_t Utf8Length(const unsigned char* s, size_t left);
// The candidate closest to a mistyped `name`, for "did you mean" in messages: the one with the
// fewest single-character edits, letter case aside, when that is few enough for a slip (a third
// of the name's length, at least 1, at most 3; for a name under 3 characters only letter case);
// empty when none is that close. Candidates are
// taken in order, so the first of equally close ones wins.
std::string ClosestName(const std::string& name, std::span<const std::string> candidates);
// " (did you mean \"X\"?)", or empty when no candidate is close.
std::string DidYouMean(const std::string& name, std::span<const std::string> candidates);
// DidYouMean among the keys of a map of names.
template <class NameMap> std::string DidYouMeanKey(const std::string& name, const NameMap& names)
{
    std::vector<std::string> keys;
    keys.reserve(names.size());
    for (const auto& entry : names)
        keys.push_back(entry.first);
    return DidYouMean(name, keys);
}
