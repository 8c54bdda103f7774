/*
 * Walks the two palettes and handles the names packed into the text of NiStringPalette. AddSubStr
 * yields a byte offset into that text and GetSubStr turns such an offset back into a name, both
 * relying on the NUL that ends each added name.
 */
#include "blocks/anim/Palettes.h"

#include "blocks/anim/RecordCount.h"
#include "blocks/scene/NiAVObject.h"
#include "core/BlockImpl.h"

namespace Vornik {

template <class A> void NiStringPalette::Fields(A& a) { a.field("Palette", palette); }

// Stands before VORNIK_BLOCK_IMPL because C++ wants a specialization declared before its first
// use.
template <> struct ListingTraits<NiStringPalette> { static constexpr bool parentVerbose = false; };
VORNIK_BLOCK_IMPL(NiStringPalette)

std::string NiStringPalette::GetSubStr(int16_t offset) const {
    const std::string& text = palette.palette;
    if (offset < 0 || static_cast<size_t>(offset) >= text.size()) return std::string();
    // With the text "a", NUL, "bc", NUL and offset 2, the NUL is found at 4 and the two characters
    // "bc" are returned.
    const size_t end = text.find('\0', static_cast<size_t>(offset));
    return text.substr(static_cast<size_t>(offset),
                       end == std::string::npos ? std::string::npos : end - offset);
}

uint32_t NiStringPalette::AddSubStr(const std::string& text) {
    std::string& buffer = palette.palette;
    // With its NUL, so that only a whole name or the tail of one matches.
    const std::string pattern = text + '\0';
    // In a text holding "Bip01 Head" and its NUL, "Head" is found at offset 6 and nothing is
    // appended, while "Bip01" is not followed by a NUL there and gets its own entry.
    const size_t found = buffer.find(pattern);
    if (found != std::string::npos) return static_cast<uint32_t>(found);
    const size_t at = buffer.size();
    buffer += pattern;
    return static_cast<uint32_t>(at);
}

template <class A> void NiDefaultAVObjectPalette::Fields(A& a) {
    a.field("Unknown Int", unknownInt);
    // Each entry is at least an empty name and an index.
    RecordCount(a, "Num Objs", numObjs, objs, 8);
    a.array("Objs", objs);
}

template <> struct ListingTraits<NiDefaultAVObjectPalette> {
    static constexpr bool parentVerbose = false;
};
VORNIK_BLOCK_IMPL(NiDefaultAVObjectPalette)

} // namespace Vornik
