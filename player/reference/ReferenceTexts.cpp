// The reference's texts, embedded byte for byte by the build (player/reference/ReferenceTexts.cmake).
#include "player/reference/Reference.h"

#include <cstddef>

namespace {

// Copies the build's embedded byte tables into path and text strings on the first call, then hands
// out that one list.
struct EmbeddedText {
    const char* Path;
    const unsigned char* Bytes;
    size_t Size;
};

#include "ReferenceTexts.inc"

} // namespace

const std::vector<ReferenceText>& EmbeddedReferenceTexts()
{
    static const std::vector<ReferenceText> texts = [] {
        std::vector<ReferenceText> list;
        // The length comes from Size, so a zero byte cannot cut a text short.
        for (const EmbeddedText& text : EMBEDDED_TEXTS)
            list.push_back({text.Path, std::string(reinterpret_cast<const char*>(text.Bytes), text.Size)});
        return list;
    }();
    return texts;
}
