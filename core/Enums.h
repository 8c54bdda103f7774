// The named enumerations of the format. Each is its own type over uint32, so
// that a listing always picks the right names; values without a name are kept
// as read.
#pragma once

#include "core/Stream.h"

#include <cstdint>
#include <ostream>
#include <string>

namespace Vornik {

// Enumerators count up from the first, and the number itself is what WriteEnum puts in the file.
// Inserting or reordering one would change the meaning of files already written, and would also
// shift it against its name table below.
enum class TextureSlot : uint32_t {
    BASE_MAP = 0, DARK_MAP, DETAIL_MAP, GLOSS_MAP, GLOW_MAP, BUMP_MAP, DECAL_0_MAP
};
enum class ApplyMode : uint32_t {
    APPLY_REPLACE = 0, APPLY_DECAL, APPLY_MODULATE, APPLY_HILIGHT, APPLY_HILIGHT2
};
// The four values work as two bits: wrapping in S adds 2 and wrapping in T adds 1, so
// WRAP_S_CLAMP_T is 2 and WRAP_S_WRAP_T is 3.
enum class ClampMode : uint32_t { CLAMP_S_CLAMP_T = 0, CLAMP_S_WRAP_T, WRAP_S_CLAMP_T, WRAP_S_WRAP_T };
enum class FilterMode : uint32_t {
    FILTER_NEAREST = 0, FILTER_BILERP, FILTER_TRILERP, FILTER_NEAREST_MIPNEAREST,
    FILTER_NEAREST_MIPLERP, FILTER_BILERP_MIPNEAREST
};
enum class AlphaFormat : uint32_t { ALPHA_NONE = 0, ALPHA_BINARY, ALPHA_SMOOTH, ALPHA_DEFAULT };
// Counts from 1, so the 0 that a fresh KeyTrack holds has no name here. KeyForm in Keys.h tests
// the raw numbers 2 and 3, which ties its branches to this order.
enum class KeyType : uint32_t { LINEAR_KEY = 1, QUADRATIC_KEY, TBC_KEY, XYZ_ROTATION_KEY };
enum class PixelFormat : uint32_t { PX_FMT_RGB8 = 0, PX_FMT_RGBA8, PX_FMT_PAL8 };
enum class MipMapFormat : uint32_t { MIP_FMT_NO = 0, MIP_FMT_YES, MIP_FMT_DEFAULT };
enum class PixelLayout : uint32_t {
    PIX_LAY_PALETTISED = 0, PIX_LAY_HIGH_COLOR_16, PIX_LAY_TRUE_COLOR_32, PIX_LAY_COMPRESSED,
    PIX_LAY_BUMPMAP, PIX_LAY_DEFAULT
};
enum class VertexMode : uint32_t { VERT_MODE_SRC_IGNORE = 0, VERT_MODE_SRC_EMISSIVE, VERT_MODE_SRC_AMB_DIF };
enum class LightingMode : uint32_t { LIGHT_MODE_EMISSIVE = 0, LIGHT_MODE_EMI_AMB_DIF };

// Name table of an enumeration: names[i] belongs to the value first + i.
template <class E> struct EnumInfo;

// FIRST must equal the lowest enumerator and the names must follow the enumerators without gaps;
// nothing checks either. The count comes from the array, so a forgotten name at the end makes that
// value print as invalid.
#define VORNIK_ENUM_INFO(E, FIRST, ...)                                                            \
    template <> struct EnumInfo<E> {                                                               \
        static constexpr uint32_t first = FIRST;                                                   \
        static constexpr const char* names[] = {__VA_ARGS__};                                      \
        static constexpr uint32_t count = sizeof(names) / sizeof(names[0]);                        \
    };

// EnumInfo has no general definition, so these specializations are what make an enumeration
// satisfy NamedEnum. They must stand before its first use with the helpers below.
VORNIK_ENUM_INFO(TextureSlot, 0, "BASE_MAP", "DARK_MAP", "DETAIL_MAP", "GLOSS_MAP", "GLOW_MAP",
                 "BUMP_MAP", "DECAL_0_MAP")
VORNIK_ENUM_INFO(ApplyMode, 0, "APPLY_REPLACE", "APPLY_DECAL", "APPLY_MODULATE", "APPLY_HILIGHT",
                 "APPLY_HILIGHT2")
VORNIK_ENUM_INFO(ClampMode, 0, "CLAMP_S_CLAMP_T", "CLAMP_S_WRAP_T", "WRAP_S_CLAMP_T",
                 "WRAP_S_WRAP_T")
VORNIK_ENUM_INFO(FilterMode, 0, "FILTER_NEAREST", "FILTER_BILERP", "FILTER_TRILERP",
                 "FILTER_NEAREST_MIPNEAREST", "FILTER_NEAREST_MIPLERP", "FILTER_BILERP_MIPNEAREST")
VORNIK_ENUM_INFO(AlphaFormat, 0, "ALPHA_NONE", "ALPHA_BINARY", "ALPHA_SMOOTH", "ALPHA_DEFAULT")
VORNIK_ENUM_INFO(KeyType, 1, "LINEAR_KEY", "QUADRATIC_KEY", "TBC_KEY", "XYZ_ROTATION_KEY")
VORNIK_ENUM_INFO(PixelFormat, 0, "PX_FMT_RGB8", "PX_FMT_RGBA8", "PX_FMT_PAL8")
VORNIK_ENUM_INFO(MipMapFormat, 0, "MIP_FMT_NO", "MIP_FMT_YES", "MIP_FMT_DEFAULT")
VORNIK_ENUM_INFO(PixelLayout, 0, "PIX_LAY_PALETTISED", "PIX_LAY_HIGH_COLOR_16",
                 "PIX_LAY_TRUE_COLOR_32", "PIX_LAY_COMPRESSED", "PIX_LAY_BUMPMAP",
                 "PIX_LAY_DEFAULT")
VORNIK_ENUM_INFO(VertexMode, 0, "VERT_MODE_SRC_IGNORE", "VERT_MODE_SRC_EMISSIVE",
                 "VERT_MODE_SRC_AMB_DIF")
VORNIK_ENUM_INFO(LightingMode, 0, "LIGHT_MODE_EMISSIVE", "LIGHT_MODE_EMI_AMB_DIF")
#undef VORNIK_ENUM_INFO

template <class E>
concept NamedEnum = requires { EnumInfo<E>::count; };

template <NamedEnum E> std::ostream& PrintEnum(std::ostream& os, E value) {
    const uint32_t v = static_cast<uint32_t>(value);
    using I = EnumInfo<E>;
    // For KeyType, first is 1 and count is 4: value 3 gives index 2, "TBC_KEY", while 5 gives
    // index 4 and is refused. Testing the lower bound first keeps 0 from wrapping around in the
    // unsigned subtraction.
    if (v >= I::first && v - I::first < I::count)
        os << I::names[v - I::first];
    else
        os << "Invalid Value! - " << v;
    return os;
}

// The same text appended to a string.
template <NamedEnum E> void AppendEnumText(std::string& out, E value) {
    const uint32_t v = static_cast<uint32_t>(value);
    using I = EnumInfo<E>;
    if (v >= I::first && v - I::first < I::count) {
        out += I::names[v - I::first];
    } else {
        out += "Invalid Value! - ";
        // The value goes out as a plain number, so an ApplyMode of 9 reads "Invalid Value! - 9",
        // as PrintEnum gives on a stream in its default state.
        AppendText(out, static_cast<uint64_t>(v));
    }
}

// No range check: the fixed uint32_t base lets the enumeration hold any 32-bit number, named or
// not. The version is ignored because the encoding does not depend on it.
template <NamedEnum E> void ReadEnum(E& field, InStream& in, FileVersion) {
    field = static_cast<E>(GetUInt32(in));
}
// Writes the number back unchanged, so a value without a name survives reading and writing.
template <NamedEnum E> void WriteEnum(E field, OutStream& out, FileVersion) {
    PutUInt32(static_cast<uint32_t>(field), out);
}

// Pastes the enumeration's name into ordinary functions, such as ReadKeyType and PrintKeyType.
// They are inline because a header defines them for every source that includes it.
#define VORNIK_ENUM_FUNCS(E)                                                                       \
    inline void Read##E(E& f, InStream& in, FileVersion v) { ReadEnum(f, in, v); }                 \
    inline void Write##E(E f, OutStream& out, FileVersion v) { WriteEnum(f, out, v); }             \
    inline std::ostream& Print##E(std::ostream& os, E f) { return PrintEnum(os, f); }
VORNIK_ENUM_FUNCS(TextureSlot)
VORNIK_ENUM_FUNCS(ApplyMode)
VORNIK_ENUM_FUNCS(ClampMode)
VORNIK_ENUM_FUNCS(FilterMode)
VORNIK_ENUM_FUNCS(AlphaFormat)
VORNIK_ENUM_FUNCS(KeyType)
VORNIK_ENUM_FUNCS(PixelFormat)
VORNIK_ENUM_FUNCS(MipMapFormat)
VORNIK_ENUM_FUNCS(PixelLayout)
VORNIK_ENUM_FUNCS(VertexMode)
VORNIK_ENUM_FUNCS(LightingMode)
#undef VORNIK_ENUM_FUNCS

} // namespace Vornik
