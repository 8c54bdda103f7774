// Floats from a file are written back as the very bit patterns that were
// read: a signalling NaN must not come out quiet, whichever form holds it
// (plain value, compound value, record, key, bulk array), nor when the
// keyframe split copies text keys and controllers into the .kf tree.
#include "blocks/TreeUtilities.h"
#include "blocks/anim/NiKeyframeController.h"
#include "blocks/anim/NiKeyframeData.h"
#include "blocks/anim/NiTextKeyExtraData.h"
#include "blocks/scene/NiNode.h"
#include "core/BlockImpl.h"
#include "core/NifFile.h"
#include "support/ByteBuilder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

using namespace Vornik;
using VornikTest::Bytes;

namespace {

struct Weighted {
    uint16_t index = 0;
    float weight = 0;
    template <class A> void Fields(A& a) {
        a.field("Index", index);
        a.field("Weight", weight);
    }
};

class FloatProbe : public NiObject {
    VORNIK_BLOCK(FloatProbe, NiObject)
public:
    float single = 0;
    FixedArray<2, float> pair;
    UVCoord uv;
    Float3 position;
    Float4 plane;
    ColorRGB rgb;
    ColorRGBA rgba;
    Quaternion rotation;
    Mat22 m2;
    Mat33 m3;
    Mat44 m4;
    uint32_t numWeights = 0;
    std::vector<Weighted> weights;
    uint32_t numValues = 0;
    std::vector<float> values;
    std::vector<Float3> points;
    KeyTrack<float> tbc;
    KeyTrack<Float3> quadratic;
    KeyTrack<Quaternion> linear;
};

template <class A> void FloatProbe::Fields(A& a) {
    a.field("Single", single);
    a.field("Pair", pair);
    a.field("UV", uv);
    a.field("Position", position);
    a.field("Plane", plane);
    a.field("RGB", rgb);
    a.field("RGBA", rgba);
    a.field("Rotation", rotation);
    a.field("M2", m2);
    a.field("M3", m3);
    a.field("M4", m4);
    a.count("Num Weights", numWeights, weights);
    a.array("Weights", weights);
    a.count("Num Values", numValues, values);
    a.array("Values", values);
    a.array("Points", points, numValues);
    Track(a, tbc);
    Track(a, quadratic);
    Track(a, linear);
}

VORNIK_BLOCK_IMPL(FloatProbe)

// Signalling NaNs of both signs (the first as a real particle controller
// holds it), a quiet NaN with payload, an infinity, negative zero and the
// smallest subnormal: x87 loads change the first two, and some compilers
// flush the last.
constexpr uint32_t kPatterns[] = {0xff992211, 0x7f800001, 0x7fc12345,
                                  0xff800000, 0x80000000, 0x00000001};

class Patterns {
public:
    // The next float, as its bytes in the file.
    Bytes& f(Bytes& b) { return b.u32(kPatterns[next_++ % std::size(kPatterns)]); }
    Bytes& f(Bytes& b, int n) {
        for (int i = 0; i < n; ++i) f(b);
        return b;
    }

private:
    size_t next_ = 0;
};

std::string ProbeBytes() {
    Patterns p;
    Bytes b;
    p.f(b, 1 + 2 + 2 + 3 + 4 + 3 + 4 + 4 + 4 + 9 + 16);
    b.u32(2);
    for (uint16_t i = 0; i < 2; ++i) p.f(b.u16(i));
    b.u32(3);
    p.f(b, 3);     // values
    p.f(b, 3 * 3); // points
    b.u32(2).u32(3);
    for (int k = 0; k < 2; ++k) p.f(b, 1 + 1 + 3); // time, value, tension, bias, continuity
    b.u32(1).u32(2);
    p.f(b, 1 + 3 * 3); // time, value, forward and backward tangents
    b.u32(1).u32(1);
    p.f(b, 1 + 4);
    return b.str();
}

std::string Written(NiObject& block) {
    OutStream out;
    block.Write(out, LinkMap{}, V(20, 0, 0, 5), 0);
    return out.str();
}

TEST(FloatPatterns, EveryFormWritesBackTheBitsItRead) {
    const std::string bytes = ProbeBytes();
    FloatProbe probe;
    InStream in(bytes);
    LinkStack links;
    probe.Read(in, links, V(20, 0, 0, 5), 0);
    ASSERT_TRUE(in.AtEnd());

    uint32_t bits;
    std::memcpy(&bits, &probe.single, sizeof bits);
    EXPECT_EQ(bits, 0xff992211u);
    EXPECT_EQ(Written(probe), bytes);
}

TEST(FloatPatterns, PrimitiveAndFieldLayersKeepTheBits) {
    for (uint32_t pattern : kPatterns) {
        SCOPED_TRACE(pattern);
        const std::string bytes = Bytes().u32(pattern).str();
        InStream in(bytes);
        float v;
        GetFloat(in, v);
        OutStream direct, field;
        PutFloat(v, direct);
        WriteFloat(v, field, V(20, 0, 0, 5));
        EXPECT_EQ(direct.str(), bytes);
        EXPECT_EQ(field.str(), bytes);
    }
}

size_t Count(const std::string& bytes, const std::string& part) {
    size_t n = 0;
    for (size_t at = bytes.find(part); at != std::string::npos; at = bytes.find(part, at + 1))
        ++n;
    return n;
}

TEST(FloatPatterns, TheKeyframeSplitCopiesTextKeyAndControllerTimesAsTheyWere) {
    // The times are written as a marker whose bytes then become the pattern.
    constexpr float kMarker = 1234.5f;
    BlockRef<NiNode> root(new NiNode), node(new NiNode);
    root->SetName("root");
    node->SetName("A");
    root->AddChild(node);
    BlockRef<NiTextKeyExtraData> keys(new NiTextKeyExtraData);
    AnimKey<std::string> start;
    start.time = kMarker;
    start.data = "start";
    keys->SetKeys({start});
    root->AddExtraData(keys, V(4, 0, 0, 2));
    BlockRef<NiKeyframeController> controller(new NiKeyframeController);
    controller->SetFrequency(kMarker);
    controller->SetPhase(kMarker);
    controller->SetStartTime(kMarker);
    controller->SetStopTime(kMarker);
    controller->SetData(BlockRef<NiKeyframeData>(new NiKeyframeData));
    node->AddController(controller);
    OutStream out;
    WriteStream(out, root, V(4, 0, 0, 2), 0);
    std::string bytes = out.Take();
    const std::string marker = Bytes().f32(kMarker).str();
    const std::string pattern = Bytes().u32(kPatterns[0]).str();
    ASSERT_EQ(Count(bytes, marker), 5u);
    for (size_t at = bytes.find(marker); at != std::string::npos; at = bytes.find(marker, at))
        bytes.replace(at, marker.size(), pattern);

    InStream in(bytes);
    BlockRef<NiObject> model, keyframes;
    SplitKeyframes(ReadStream(in), model, keyframes, false);
    ASSERT_TRUE(keyframes);
    OutStream split;
    WriteStream(split, keyframes, V(4, 0, 0, 2), 0);
    EXPECT_EQ(Count(split.str(), pattern), 5u);
}

} // namespace
