// Small text helpers the player's parts share.
#include "player/json/Text.h"

#include "host/CKObject.h"

#include <cctype>
#include <algorithm>
#include <cstdio>
#include <vector>

std::string ClassName(CK_CLASSID cid)
{
    const char* name = CKClassIDToString(cid);
    return name ? name : "class " + std::to_string(cid);
}

std::string Hex(CKDWORD value)
{
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "0x%08X", static_cast<unsigned>(value));
    return buffer;
}

std::string Lower(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

size_t Utf8Length(const unsigned char* s, size_t left)
{
    unsigned char c = s[0];
    size_t length = c < 0x80 ? 1 : c >= 0xC2 && c < 0xE0 ? 2 : c >= 0xE0 && c < 0xF0 ? 3 : c >= 0xF0 && c <= 0xF4 ? 4 : 0;
    if (length == 0 || length > left)
        return 0;
    for (size_t i = 1; i < length; ++i)
        if ((s[i] & 0xC0) != 0x80)
            return 0;
    if ((c == 0xE0 && s[1] < 0xA0) || (c == 0xED && s[1] >= 0xA0) || (c == 0xF0 && s[1] < 0x90) ||
        (c == 0xF4 && s[1] >= 0x90))
        return 0;
    return length;
}

namespace {

// The number of single-character edits from `a` to `b` when it is at most `limit`, else
// limit + 1: the dynamic programme is kept to the band of width 2 * limit + 1 around the
// diagonal, so a long list of long names costs little.
size_t EditDistanceWithin(const std::string& a, const std::string& b, size_t limit)
{
    size_t n = a.size(), m = b.size();
    if ((n > m ? n - m : m - n) > limit)
        return limit + 1;
    const size_t far = limit + 1;
    std::vector<size_t> previous(m + 1, far), current(m + 1, far);
    for (size_t j = 0; j <= std::min(m, limit); ++j)
        previous[j] = j;
    for (size_t i = 1; i <= n; ++i) {
        size_t from = i > limit ? i - limit : 1, to = std::min(m, i + limit);
        std::fill(current.begin(), current.end(), far);
        if (i <= limit)
            current[0] = i;
        size_t best = current[0];
        for (size_t j = from; j <= to; ++j) {
            size_t cost = a[i - 1] == b[j - 1] ? 0 : 1;
            size_t d = std::min({previous[j - 1] + cost, previous[j] + 1, current[j - 1] + 1});
            current[j] = std::min(d, far);
            best = std::min(best, current[j]);
        }
        if (best > limit)
            return far;
        std::swap(previous, current);
    }
    return std::min(previous[m], far);
}

} // namespace

std::string ClosestName(const std::string& name, std::span<const std::string> candidates)
{
    std::string lowered = Lower(name);
    // A name of one or two characters is too short to tell a slip from another name.
    size_t limit = name.size() < 3 ? 0 : std::clamp<size_t>(name.size() / 3, 1, 3);
    const std::string* best = nullptr;
    size_t bestDistance = limit + 1;
    for (const std::string& candidate : candidates) {
        if (candidate == name)
            continue;
        // Only a closer one than the best so far is of interest.
        size_t distance = EditDistanceWithin(lowered, Lower(candidate), bestDistance - 1);
        if (distance < bestDistance) {
            best = &candidate;
            bestDistance = distance;
            if (distance == 0)
                break; // differs only in letter case: none is closer
        }
    }
    return best ? *best : std::string();
}

std::string DidYouMean(const std::string& name, std::span<const std::string> candidates)
{
    std::string closest = ClosestName(name, candidates);
    return closest.empty() ? std::string() : " (did you mean \"" + closest + "\"?)";
}
