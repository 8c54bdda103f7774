// Enumerations and animation keys: names, byte forms and listings.
#include "core/Archive.h"
#include "core/Enums.h"
#include "core/Keys.h"
#include "support/ByteBuilder.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace Vornik;
using VornikTest::Bytes;

namespace {

// Casts the raw number without a check, so the tests can also ask for the name of a value that has
// no enumerator, such as 7 for a ClampMode.
template <class E> std::string Name(uint32_t v) {
    std::ostringstream os;
    PrintEnum(os, static_cast<E>(v));
    return os.str();
}

TEST(Enums, Names) {
    EXPECT_EQ(Name<TextureSlot>(0), "BASE_MAP");
    EXPECT_EQ(Name<TextureSlot>(6), "DECAL_0_MAP");
    EXPECT_EQ(Name<ApplyMode>(4), "APPLY_HILIGHT2");
    EXPECT_EQ(Name<ClampMode>(7), "Invalid Value! - 7");
    EXPECT_EQ(Name<FilterMode>(5), "FILTER_BILERP_MIPNEAREST");
    EXPECT_EQ(Name<AlphaFormat>(3), "ALPHA_DEFAULT");
    EXPECT_EQ(Name<KeyType>(0), "Invalid Value! - 0");
    EXPECT_EQ(Name<KeyType>(1), "LINEAR_KEY");
    EXPECT_EQ(Name<KeyType>(4), "XYZ_ROTATION_KEY");
    EXPECT_EQ(Name<PixelFormat>(2), "PX_FMT_PAL8");
    EXPECT_EQ(Name<MipMapFormat>(1), "MIP_FMT_YES");
    EXPECT_EQ(Name<PixelLayout>(5), "PIX_LAY_DEFAULT");
    EXPECT_EQ(Name<VertexMode>(2), "VERT_MODE_SRC_AMB_DIF");
    EXPECT_EQ(Name<LightingMode>(2), "Invalid Value! - 2");
    EXPECT_EQ(Name<ApplyMode>(0xFFFFFFFF), "Invalid Value! - 4294967295");
    // A value without a name still passes through reading and writing unchanged: the four bytes of
    // 7 come out as they went in.
    ClampMode c;
    InStream in(Bytes().u32(7).str());
    ReadClampMode(c, in, 0);
    OutStream out;
    WriteClampMode(c, out, 0);
    EXPECT_EQ(out.str(), Bytes().u32(7).str());
}

// Writes a default key and reads it back under the same key type. The AtEnd check fails if the
// reader takes fewer bytes than the writer produced, so the returned size holds for both
// directions.
template <class T> size_t KeyBytes(KeyType type) {
    AnimKey<T> k;
    OutStream out;
    WriteKey(k, out, 0, type);
    InStream in(out.str());
    AnimKey<T> back;
    ReadKey(back, in, 0, type);
    EXPECT_TRUE(in.AtEnd());
    return out.str().size();
}

TEST(Keys, FormsPerValueAndKeyType) {
    // A quadratic float key is time, value and two tangents, 4 * 4 = 16 bytes. A quaternion key
    // has no tangents even then: 4 + 16 = 20. A TBC key adds three floats to time and value: 4 +
    // 12 + 12 = 28.
    EXPECT_EQ(KeyBytes<float>(KeyType::QUADRATIC_KEY), 16u);
    EXPECT_EQ(KeyBytes<Quaternion>(KeyType::QUADRATIC_KEY), 20u);
    EXPECT_EQ(KeyBytes<Float3>(KeyType::TBC_KEY), 28u);
    EXPECT_EQ(KeyBytes<uint8_t>(KeyType::LINEAR_KEY), 5u);
    // Key types without extra fields of their own, named or not, fall back to time and value: 4 +
    // 4 = 8 bytes.
    for (uint32_t t : {4u, 0u, 7u, 0xFFFFFFFFu}) EXPECT_EQ(KeyBytes<float>(static_cast<KeyType>(t)), 8u);
    AnimKey<std::string> text;
    text.time = 1;
    text.data = "start";
    OutStream out;
    WriteKey(text, out, 0, KeyType::LINEAR_KEY);
    EXPECT_EQ(out.str(), Bytes().f32(1).str("start").str());
}

// Offers the track through the same Fields template that a block has, so one description serves
// reading, refreshing, writing and listing.
struct TrackHolder {
    KeyTrack<float> track;
    template <class A> void Fields(A& a) { Track(a, track); }
};

TEST(Keys, TrackFormAndListing) {
    TrackHolder h;
    h.track.keyType = KeyType::TBC_KEY;
    {
        // No keys: only the count, and the key type stays as it was.
        InStream in(Bytes().u32(0).str());
        LinkStack links;
        ReadArchive a(in, links, 0, 0);
        h.Fields(a);
        EXPECT_TRUE(in.AtEnd());
        EXPECT_EQ(h.track.keyType, KeyType::TBC_KEY);
    }
    // The refresh pass must come before the write: it replaces the stale 5 with the size of the
    // vector, 3, and the count in the file would otherwise not match the keys.
    h.track.numKeys = 5; // stale
    h.track.keyType = KeyType::LINEAR_KEY;
    h.track.keys.resize(3);
    RefreshArchive r;
    h.Fields(r);
    OutStream out;
    WriteArchive w(out, LinkMap(), 0, 0);
    h.Fields(w);
    EXPECT_EQ(h.track.numKeys, 3u);
    // The count and the key type take 4 bytes each, then three linear float keys take 8 bytes
    // each: 32 in all.
    EXPECT_EQ(out.str().size(), 4u + 4u + 3 * 8u);

    // With 22 keys the short listing has something to cut: it shows indices 0 to 20, then the
    // notice in place of index 21.
    h.track.keys.resize(22);
    h.Fields(r);
    TextArchive t(false);
    h.Fields(t);
    const std::string text = t.str();
    EXPECT_EQ(text.rfind("  Num Keys:  22\n    Interpolation:  LINEAR_KEY\n    Keys[0]:  Time:  0\nData:  0\n", 0), 0u);
    EXPECT_NE(text.find("    Keys[20]:  "), std::string::npos);
    EXPECT_EQ(text.find("    Keys[21]:  "), std::string::npos);
    // The notice with its line feeds at both ends is 61 characters long, so this also shows that
    // nothing follows it.
    EXPECT_EQ(text.substr(text.size() - 61), "\n<Data Truncated. Use verbose mode to see complete listing.>\n");

    std::ostringstream os;
    AnimKey<uint8_t> byte;
    // A byte value has to be listed as the number 200, not as the character with that code.
    byte.data = 200;
    PrintKey(os, byte);
    EXPECT_EQ(os.str(), "Time:  0\nData:  200\nForward Tangent:  0\nBackward Tangent:  0\nBias:  0\nContinuity:  0\n");
}

} // namespace
