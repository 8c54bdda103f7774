// Keyframe data: quaternion or per-axis rotation keys, translation and scale
// tracks, the stored rotation count, and the listing of both rotation forms.
#include "blocks/anim/NiKeyframeData.h"
#include "blocks/scene/EffectTestSupport.h"
#include "core/Registry.h"

#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>
#include <string>

namespace {

using namespace Vornik;
using EffectTest::RoundTrip;
using EffectTest::Written;
using VornikTest::Bytes;

// These are the type words as stored in a stream. They must stay equal to the matching KeyType
// values, which other tests here compare with what was read.
constexpr uint32_t kLinear = 1, kQuadratic = 2, kTbc = 3, kXyz = 4;

// Appends one quaternion key of 20 bytes, time first and w before x, y and z. Returning the stream
// lets a caller add TBC values straight after it.
Bytes& Quat(Bytes& b, float t, float w, float x, float y, float z) {
    return b.f32(t).f32(w).f32(x).f32(y).f32(z);
}

// Two linear quaternion keys, one linear translation key, no scale keys.
Bytes LinearRotation() {
    // The empty scale track is a zero count with no type word after it. The stream is 48 bytes of
    // rotation, 24 of translation and 4 of scale.
    Bytes b;
    b.u32(2).u32(kLinear);
    Quat(b, 0.0f, 1, 0, 0, 0);
    Quat(b, 0.5f, 0, 1, 0, 0);
    b.u32(1).u32(kLinear).f32(0.5f).f32(1).f32(2).f32(3);
    b.u32(0);
    return b;
}

// Per-axis rotation: X one linear key, Y none, Z two TBC keys; no
// translation; one quadratic scale key.
Bytes XyzRotation(FileVersion v, uint32_t storedCount = 1) {
    // The stored count is written as given and does not count the axis keys: by default it is 1,
    // although the axes hold three keys between them.
    Bytes b;
    b.u32(storedCount).u32(kXyz);
    // The extra float exists up to and including 10.1.0.0. In later versions the X track's count
    // follows the type word at once.
    if (v <= V(10, 1, 0, 0)) b.f32(0.5f);
    b.u32(1).u32(kLinear).f32(0.25f).f32(1.5f);
    b.u32(0);
    b.u32(2).u32(kTbc).f32(0).f32(-1).f32(0.1f).f32(0.2f).f32(0.3f);
    b.f32(1).f32(1).f32(0.4f).f32(0.5f).f32(0.6f);
    b.u32(0);
    b.u32(1).u32(kQuadratic).f32(2).f32(1.25f).f32(0.5f).f32(-0.5f);
    return b;
}

TEST(KeyframeData, RoundTripPerRotationFormAndVersion) {
    struct Case {
        const char* what;
        const char* name;
        FileVersion version;
        Bytes bytes;
    };
    Bytes quadratic, tbc, none, oddType;
    quadratic.u32(1).u32(kQuadratic);
    Quat(quadratic, 1, 0.5f, 0.5f, 0.5f, 0.5f); // quaternion keys carry no tangents
    quadratic.u32(0).u32(0);
    // Unlike the quadratic form, TBC does lengthen a quaternion key, by three floats to 32 bytes.
    tbc.u32(1).u32(kTbc);
    Quat(tbc, 1, 1, 0, 0, 0).f32(0.1f).f32(0.2f).f32(0.3f);
    tbc.u32(0).u32(0);
    // With no rotation keys the type word is missing too, so the second word is already the
    // translation count.
    none.u32(0).u32(1).u32(kLinear).f32(0).f32(4).f32(5).f32(6).u32(0);
    oddType.u32(0).u32(1).u32(7).f32(0).f32(4).f32(5).f32(6).u32(0); // written back as 7
    // In the "xyz count as stored" case a count of 7 must survive reading and writing, even though
    // it matches no number of keys in the stream.
    const Case cases[] = {
        {"linear", "NiKeyframeData", V(10, 1, 0, 0), LinearRotation()},
        {"linear", "NiTransformData", V(20, 0, 0, 5), LinearRotation()},
        {"quadratic", "NiKeyframeData", V(10, 2, 0, 0), quadratic},
        {"tbc", "NiKeyframeData", V(20, 0, 0, 5), tbc},
        {"xyz with unknown float", "NiKeyframeData", V(10, 1, 0, 0), XyzRotation(V(10, 1, 0, 0))},
        {"xyz with unknown float", "NiTransformData", V(4, 0, 0, 2), XyzRotation(V(4, 0, 0, 2))},
        {"xyz without unknown float", "NiTransformData", V(10, 2, 0, 0),
         XyzRotation(V(10, 2, 0, 0))},
        {"xyz count as stored", "NiKeyframeData", V(20, 0, 0, 5), XyzRotation(V(20, 0, 0, 5), 7)},
        {"no rotation keys", "NiKeyframeData", V(4, 0, 0, 2), none},
        {"key type outside 1..3", "NiKeyframeData", V(10, 2, 0, 0), oddType},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + c.what);
        RoundTrip(c.name, c.bytes, c.version, {}, 0);
    }
}

// The listing has no line for tension, so there is no parameter for it. The defaults suit float
// keys; vector and quaternion keys must pass their own zero tangents.
std::string Key(const std::string& time, const std::string& data, const std::string& fwd = "0",
                const std::string& bwd = "0", const std::string& bias = "0",
                const std::string& cont = "0") {
    return "Time:  " + time + "\nData:  " + data + "\nForward Tangent:  " + fwd +
           "\nBackward Tangent:  " + bwd + "\nBias:  " + bias + "\nContinuity:  " + cont + "\n\n";
}

const std::string kZeroQuat = "[     0,(     0,     0,     0)]";

// Quaternion keys never read tangents, yet the listing prints them, so zero quaternions are
// expected in both places.
TEST(KeyframeData, ListingOfQuaternionRotation) {
    auto block = RoundTrip("NiKeyframeData", LinearRotation(), V(10, 1, 0, 0), {}, 0);
    ASSERT_TRUE(block);
    EXPECT_EQ(block->AsText(false),
              "  Num Rotation Keys:  2\n"
              "    Rotation Type:  LINEAR_KEY\n"
              "      Quaternion Keys[0]:  " +
                  Key("0", "[     1,(     0,     0,     0)]", kZeroQuat, kZeroQuat) +
                  "      Quaternion Keys[1]:  " +
                  Key("0.5", "[     0,(     1,     0,     0)]", kZeroQuat, kZeroQuat) +
                  "  Num Keys:  1\n"
                  "    Interpolation:  LINEAR_KEY\n"
                  "    Keys[0]:  " +
                  Key("0.5", "(     1,     2,     3)", "(     0,     0,     0)",
                      "(     0,     0,     0)") +
                  "  Num Keys:  0\n");
}

TEST(KeyframeData, ListingOfPerAxisRotation) {
    // Read without the unknown float: the listing shows it anyway, as 0.
    auto block = RoundTrip("NiTransformData", XyzRotation(V(10, 2, 0, 0)), V(10, 2, 0, 0), {}, 0);
    ASSERT_TRUE(block);
    // The first Z key stores 0.1, 0.2 and 0.3 as tension, bias and continuity. Only 0.2 and 0.3
    // appear in its text, and the tangents stay 0 because a TBC key has none.
    EXPECT_EQ(block->AsText(false),
              "  Num Rotation Keys:  1\n"
              "    Rotation Type:  XYZ_ROTATION_KEY\n"
              "    Unknown Float:  0\n"
              "      Num Keys:  1\n"
              "        Interpolation:  LINEAR_KEY\n"
              "        Keys[0]:  " +
                  Key("0.25", "1.5") +
                  "      Num Keys:  0\n"
                  "      Num Keys:  2\n"
                  "        Interpolation:  TBC_KEY\n"
                  "        Keys[0]:  " +
                  Key("0", "-1", "0", "0", "0.2", "0.3") +
                  "        Keys[1]:  " + Key("1", "1", "0", "0", "0.5", "0.6") +
                  "  Num Keys:  0\n"
                  "  Num Keys:  1\n"
                  "    Interpolation:  QUADRATIC_KEY\n"
                  "    Keys[0]:  " +
                  Key("2", "1.25", "0.5", "-0.5"));
}

TEST(KeyframeData, PerAxisRotationIsReadOnlyForType4) {
    auto block = RoundTrip("NiKeyframeData", XyzRotation(V(10, 1, 0, 0)), V(10, 1, 0, 0), {}, 0);
    ASSERT_TRUE(block);
    auto& data = static_cast<NiKeyframeData&>(*block);
    EXPECT_EQ(data.GetRotationType(), KeyType::XYZ_ROTATION_KEY);
    EXPECT_TRUE(data.GetQuaternionKeys().empty());
    EXPECT_EQ(data.GetXRotationKeys().size(), 1u);
    EXPECT_TRUE(data.GetYRotationKeys().empty());
    // This check is fatal because the second key is indexed below.
    ASSERT_EQ(data.GetZRotationKeys().size(), 2u);
    EXPECT_EQ(data.GetZRotationType(), KeyType::TBC_KEY);
    EXPECT_EQ(data.GetZRotationKeys()[1].tension, 0.4f);
    EXPECT_EQ(data.GetScaleType(), KeyType::QUADRATIC_KEY);
    EXPECT_EQ(data.GetScaleKeys()[0].backwardTangent, -0.5f);
    // The translation track is empty, so no type word was read and its type stays 0.
    EXPECT_EQ(static_cast<uint32_t>(data.GetTranslationType()), 0u);
}

// Reads the first four bytes in the host's byte order, so the result matches the stored count on a
// little-endian machine. A shorter string leaves the remaining bytes of v at zero.
uint32_t FirstWord(const std::string& bytes) {
    uint32_t v = 0;
    bytes.copy(reinterpret_cast<char*>(&v), 4);
    return v;
}

// Follows the stored count through a change of form: five quaternion keys give 5, switching to
// per-axis gives 1, and switching back gives 5 again. Setting three X keys in between does not
// alter it.
TEST(KeyframeData, RotationCountFollowsOnlyTheTwoSetters) {
    NiKeyframeData data;
    data.SetRotationType(KeyType::LINEAR_KEY);
    std::vector<AnimKey<Quaternion>> five(5);
    for (int i = 0; i < 5; ++i)
        five[i].time = float(i);
    data.SetQuaternionKeys(five);
    EXPECT_EQ(FirstWord(Written(data, V(10, 2, 0, 0))), 5u);

    // Switching to per-axis keeps the quaternion keys but writes none.
    data.SetRotationType(KeyType::XYZ_ROTATION_KEY);
    data.SetXRotationKeys({AnimKey<float>{0, 1}, AnimKey<float>{1, 2}, AnimKey<float>{2, 3}});
    data.SetXRotationType(KeyType::LINEAR_KEY);
    Bytes xyz;
    xyz.u32(1).u32(kXyz);
    xyz.u32(3).u32(kLinear).f32(0).f32(1).f32(1).f32(2).f32(2).f32(3);
    xyz.u32(0).u32(0).u32(0).u32(0);
    EXPECT_EQ(Written(data, V(10, 2, 0, 0)), xyz.str());
    EXPECT_EQ(data.GetQuaternionKeys().size(), 5u);

    data.SetRotationType(KeyType::LINEAR_KEY);
    const std::string back = Written(data, V(10, 2, 0, 0));
    EXPECT_EQ(FirstWord(back), 5u);
    // 8 bytes of count and type, five keys of 20 bytes, and two empty tracks of 4 bytes each make
    // 116. Any leftover X keys in the output would make it longer.
    EXPECT_EQ(back.size(), 8u + 5 * 20 + 8);
}

// Only the keys are set, never a count, so the listed 3 and 2 must come from the key vectors.
TEST(KeyframeData, TrackCountsFollowTheirKeysOnWriteAndListing) {
    NiKeyframeData data;
    data.SetRotationType(KeyType::XYZ_ROTATION_KEY);
    data.SetYRotationKeys(std::vector<AnimKey<float>>(3));
    data.SetTranslationKeys(std::vector<AnimKey<Float3>>(2));
    const std::string text = data.AsText(false);
    EXPECT_NE(text.find("    Unknown Float:  0\n      Num Keys:  0\n      Num Keys:  3\n"),
              std::string::npos)
        << text;
    // The leading newline pins the two-space indent, so a per-axis track, indented by six, cannot
    // match. The translation type was never set and is listed as an invalid 0.
    EXPECT_NE(text.find("\n  Num Keys:  2\n    Interpolation:  Invalid Value! - 0\n"),
              std::string::npos)
        << text;
}

TEST(KeyframeData, LongTracksAreCutWithoutVerbose) {
    NiKeyframeData data;
    data.SetTranslationType(KeyType::LINEAR_KEY);
    data.SetTranslationKeys(std::vector<AnimKey<Float3>>(30));
    data.SetScaleType(KeyType::LINEAR_KEY);
    // The single scale key shows that the cut ends only the long track and that the listing goes
    // on with the next one.
    data.SetScaleKeys(std::vector<AnimKey<float>>(1));
    const std::string text = data.AsText(false);
    EXPECT_NE(text.find("    Keys[20]:  "), std::string::npos);
    EXPECT_EQ(text.find("    Keys[21]:  "), std::string::npos);
    // The first newline is the blank line that closes the last key shown.
    const std::string cut = "\n<Data Truncated. Use verbose mode to see complete listing.>\n"
                            "  Num Keys:  1\n";
    EXPECT_NE(text.find(cut), std::string::npos) << text;
    EXPECT_NE(data.AsText(true).find("    Keys[29]:  "), std::string::npos);
}

// A count of 0x40000000 times 20 bytes per quaternion key is 5 * 2^32, which is 0 in 32-bit
// arithmetic, and 8-byte float keys wrap to 0 as well. A size check must therefore use wider
// numbers or divide.
TEST(KeyframeData, CorruptCountsAreRefusedBeforeAllocating) {
    for (uint32_t type : {kLinear, kXyz}) {
        Bytes b;
        b.u32(type == kXyz ? 1 : 0x40000000).u32(type);
        // For the per-axis form the rotation count stays at 1 and the huge count goes into the X
        // track, so the track reader is tested as well as the quaternion reader.
        if (type == kXyz) b.u32(0x40000000).u32(kLinear);
        b.u32(0).u32(0);
        NiKeyframeData data;
        InStream in(b.str());
        LinkStack links;
        EXPECT_THROW(data.Read(in, links, V(10, 2, 0, 0), 0), std::runtime_error);
    }
}

} // namespace
