// Keyed value data: one key track per block (four for texture-coordinate
// data), the key forms per key type and value type, and the typeless
// visibility keys.
#include "blocks/anim/KeyedData.h"
#include "blocks/scene/EffectTestSupport.h"
#include "core/Registry.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace {

using namespace Vornik;
using EffectTest::RoundTrip;
using EffectTest::Written;
using VornikTest::Bytes;

// These classes hold no links, so each round trip gets an empty object list and expects 0 pushed
// links.
TEST(KeyedDataTracks, RoundTripPerClassAndKeyType) {
    struct Case {
        const char* what;
        const char* name;
        Bytes bytes;
    };
    // Each of the four tracks starts with its key count, and a type word follows only if the count
    // is not zero. Track 0 has one linear key and track 2 has two TBC keys of five floats, so the
    // stream is 16 + 4 + 48 + 4 = 72 bytes.
    Bytes uv;
    uv.u32(1).u32(1).f32(0).f32(0.5f);
    uv.u32(0);
    uv.u32(2)
        .u32(3)
        .f32(0)
        .f32(1)
        .f32(0.1f)
        .f32(0.2f)
        .f32(0.3f)
        .f32(1)
        .f32(2)
        .f32(0.4f)
        .f32(0.5f)
        .f32(0.6f);
    uv.u32(0);
    // A quadratic key adds two tangents of the value's own type, so a boolean key is 4 + 3 = 7
    // bytes. A TBC key adds three floats whatever the value type. Visibility keys have no type
    // word and take 5 bytes each.
    const Case cases[] = {
        {"empty", "NiFloatData", Bytes().u32(0)},
        {"linear", "NiFloatData", Bytes().u32(2).u32(1).f32(0).f32(1).f32(1).f32(2)},
        {"quadratic", "NiFloatData", Bytes().u32(1).u32(2).f32(0).f32(1).f32(0.5f).f32(-0.5f)},
        {"tbc", "NiFloatData", Bytes().u32(1).u32(3).f32(0).f32(1).f32(0.1f).f32(0.2f).f32(0.3f)},
        {"type 5 as linear", "NiFloatData", Bytes().u32(1).u32(5).f32(0).f32(1)},
        {"tbc", "NiPosData",
         Bytes().u32(1).u32(3).f32(0).f32(1).f32(2).f32(3).f32(0.1f).f32(0.2f).f32(0.3f)},
        {"quadratic", "NiPosData",
         Bytes().u32(1).u32(2).f32(0).f32(1).f32(2).f32(3).f32(4).f32(5).f32(6).f32(7).f32(8).f32(
             9)},
        {"linear", "NiColorData", Bytes().u32(1).u32(1).f32(0).f32(1).f32(0.5f).f32(0.25f).f32(1)},
        // byte values and byte tangents
        {"quadratic", "NiBoolData",
         Bytes().u32(2).u32(2).f32(0).u8(1).u8(0).u8(1).f32(1).u8(0).u8(2).u8(3)},
        {"linear", "NiBoolData", Bytes().u32(1).u32(1).f32(0.5f).u8(200)},
        {"tracks 1 and 3 empty", "NiUVData", uv},
        {"all empty", "NiUVData", Bytes().u32(0).u32(0).u32(0).u32(0)},
        {"three keys", "NiVisData", Bytes().u32(3).f32(0).u8(1).f32(1).u8(0).f32(2).u8(1)},
        {"empty", "NiVisData", Bytes().u32(0)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + c.what);
        RoundTrip(c.name, c.bytes, V(10, 2, 0, 0), {}, 0);
    }
}

// The floats run from 0 to 9, so each value tells its position: time 0, data 1 to 3, forward
// tangent 4 to 6, backward tangent 7 to 9.
TEST(KeyedDataTracks, KeyFormsAsRead) {
    auto pos = RoundTrip(
        "NiPosData",
        Bytes().u32(1).u32(2).f32(0).f32(1).f32(2).f32(3).f32(4).f32(5).f32(6).f32(7).f32(8).f32(9),
        V(20, 0, 0, 5), {}, 0);
    ASSERT_TRUE(pos);
    auto keys = static_cast<NiPosData&>(*pos).GetKeys();
    ASSERT_EQ(keys.size(), 1u);
    EXPECT_EQ(keys[0].forwardTangent.x, 4.0f);
    EXPECT_EQ(keys[0].backwardTangent.z, 9.0f);
    auto odd = RoundTrip("NiFloatData", Bytes().u32(1).u32(5).f32(0).f32(1), V(20, 0, 0, 5), {}, 0);
    ASSERT_TRUE(odd);
    // The unknown type is kept as the number 5 rather than replaced by linear, which lets it be
    // written back unchanged.
    EXPECT_EQ(static_cast<uint32_t>(static_cast<NiFloatData&>(*odd).GetKeyType()), 5u);
    EXPECT_NE(odd->AsText(false).find("    Interpolation:  Invalid Value! - 5\n"),
              std::string::npos);
}

// With no type set, the type word is still written, as 0, because there are keys. The result is 8
// + 4 * 16 = 72 bytes, and a tangent value of 9 in the output would mean the wrong key form was
// used.
TEST(KeyedDataTracks, SetKeysWithoutTypeWritesCountTypeZeroAndLinearKeys) {
    NiPosData data;
    std::vector<AnimKey<Float3>> keys(4);
    for (int i = 0; i < 4; ++i) {
        keys[i].time = float(i);
        keys[i].data = Float3{float(i), 0, 1};
        keys[i].forwardTangent = Float3{9, 9, 9}; // not in a linear key's form
    }
    data.SetKeys(keys);
    Bytes expected;
    expected.u32(4).u32(0);
    for (int i = 0; i < 4; ++i)
        expected.f32(float(i)).f32(float(i)).f32(0).f32(1);
    EXPECT_EQ(Written(data, V(10, 2, 0, 0)), expected.str());
}

// Builds the listing of one key. Tangents, bias and continuity are printed whatever the key form,
// so unread ones appear as zeros, and a blank line ends each key.
std::string Key(const std::string& time, const std::string& data, const std::string& tangent) {
    return "Time:  " + time + "\nData:  " + data + "\nForward Tangent:  " + tangent +
           "\nBackward Tangent:  " + tangent + "\nBias:  0\nContinuity:  0\n\n";
}

TEST(KeyedDataTracks, Listings) {
    auto vis = RoundTrip("NiVisData", Bytes().u32(3).f32(0).u8(1).f32(1).u8(0).f32(2).u8(200),
                         V(10, 2, 0, 0), {}, 0);
    ASSERT_TRUE(vis);
    // There is no Interpolation line here, as these keys have no type. The byte 200 must print as
    // a number.
    EXPECT_EQ(vis->AsText(false), "  Num Vis Keys:  3\n"
                                  "    Vis Keys[0]:  " +
                                      Key("0", "1", "0") +
                                      "    Vis Keys[1]:  " + Key("1", "0", "0") +
                                      "    Vis Keys[2]:  " + Key("2", "200", "0"));

    // Only track 1 has keys. An empty track lists its count alone, without an Interpolation line.
    Bytes uvBytes;
    uvBytes.u32(0).u32(1).u32(1).f32(0.5f).f32(2).u32(0).u32(0);
    auto uv = RoundTrip("NiUVData", uvBytes, V(4, 0, 0, 2), {}, 0);
    ASSERT_TRUE(uv);
    EXPECT_EQ(uv->AsText(false), "    Num Keys:  0\n"
                                 "    Num Keys:  1\n"
                                 "      Interpolation:  LINEAR_KEY\n"
                                 "      Keys[0]:  " +
                                     Key("0.5", "2", "0") +
                                     "    Num Keys:  0\n"
                                     "    Num Keys:  0\n");

    auto color =
        RoundTrip("NiColorData", Bytes().u32(1).u32(1).f32(0).f32(1).f32(0.5f).f32(0.25f).f32(1),
                  V(10, 2, 0, 0), {}, 0);
    ASSERT_TRUE(color);
    EXPECT_EQ(color->AsText(false), "  Num Keys:  1\n"
                                    "    Interpolation:  LINEAR_KEY\n"
                                    "    Keys[0]:  " +
                                        Key("0", "{R:     1 G:   0.5 B:  0.25 A:     1}",
                                            "{R:     0 G:     0 B:     0 A:     0}"));
}

// Without verbose the listing stops after 21 keys, so Keys[20] is the last of 22 to be shown and
// the notice follows it directly.
TEST(KeyedDataTracks, TwentySecondKeyIsCutWithoutVerbose) {
    NiFloatData data;
    data.SetKeyType(KeyType::LINEAR_KEY);
    data.SetKeys(std::vector<AnimKey<float>>(22));
    const std::string text = data.AsText(false);
    const std::string tail = "    Keys[20]:  " + Key("0", "0", "0") +
                             "<Data Truncated. Use verbose mode to see complete listing.>\n";
    // If the text were shorter than the tail, the subtraction below would wrap and substr would
    // throw, hence the fatal check.
    ASSERT_GE(text.size(), tail.size());
    EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
    EXPECT_NE(data.AsText(true).find("    Keys[21]:  "), std::string::npos);
    // Exactly 21 keys: all shown, no cut.
    data.SetKeys(std::vector<AnimKey<float>>(21));
    EXPECT_EQ(data.AsText(false).find("<Data Truncated"), std::string::npos);
}

// The count promises far more keys than the 9 bytes after it can hold. The error must be a
// runtime_error: std::bad_alloc and std::length_error do not derive from it, so a reader that
// simply tried to allocate would fail this test.
TEST(KeyedDataTracks, CorruptCountsAreRefused) {
    for (const char* name : {"NiFloatData", "NiBoolData", "NiVisData", "NiUVData"}) {
        SCOPED_TRACE(name);
        BlockRef<NiObject> block = CreateBlock(name);
        Bytes b;
        b.u32(0x7FFFFFFF).u32(1).f32(0).u8(0);
        InStream in(b.str());
        LinkStack links;
        EXPECT_THROW(block->Read(in, links, V(10, 2, 0, 0), 0), std::runtime_error);
    }
}

} // namespace
