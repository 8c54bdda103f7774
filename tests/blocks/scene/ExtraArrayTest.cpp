// Array and marker extra data: counted arrays, the carried byte count of
// vertex weights, the fixed bound and the furniture positions.
#include "EffectTestSupport.h"

#include "blocks/scene/ArrayExtraData.h"
#include "blocks/scene/NiNode.h"
#include "core/Registry.h"

#include <gtest/gtest.h>

#include <functional>

using namespace Vornik;
using namespace EffectTest;

namespace {

const FileVersion kVersions[] = {V(4, 0, 0, 2), V(4, 2, 2, 0), V(10, 0, 0, 0), V(10, 0, 1, 0),
                                 V(20, 0, 0, 5)};

TEST(ExtraArray, EveryClassRoundTripsAtEachVersion) {
    struct Case {
        const char* name;
        std::function<void(Bytes&)> own;
        // The size of the class's own part, the same at each version. Two strings "a" and "" take
        // 4 for the count, 4 + 1 and 4 + 0, which makes 13.
        size_t ownBytes;
    } cases[] = {
        {"NiBinaryExtraData", [](Bytes& b) { b.u32(3).u8(0).u8(128).u8(255); }, 7},
        {"NiBinaryExtraData", [](Bytes& b) { b.u32(0); }, 4},
        {"NiFloatsExtraData", [](Bytes& b) { b.u32(2).f32(1.5f).f32(-2); }, 12},
        {"NiIntegersExtraData", [](Bytes& b) { b.u32(2).u32(7).u32(0xFFFFFFFF); }, 12},
        {"NiStringsExtraData", [](Bytes& b) { b.u32(2).str("a").str(""); }, 13},
        {"NiVertWeightsExtraData", [](Bytes& b) { b.u32(14).u16(2).f32(0.5f).f32(1); }, 14},
        {"BSBound",
         [](Bytes& b) {
             // The bound has no count in front: six floats, 24 bytes.
             for (int i = 0; i < 6; ++i)
                 b.f32(float(i));
         },
         24},
        {"BSFurnitureMarker",
         [](Bytes& b) {
             // One position takes 16 bytes: an offset of 12, an orientation of 2 and two
             // single-byte references. With the count that is 4 + 2 * 16 = 36. The second position
             // holds the largest orientation.
             b.u32(2).f32(1).f32(2).f32(3).u16(90).u8(1).u8(2).zeros(12).u16(0xFFFF).u8(255).u8(0);
         },
         36},
    };
    for (const auto& c : cases) {
        for (FileVersion v : kVersions) {
            SCOPED_TRACE(testing::Message() << c.name << " " << std::hex << v);
            Bytes b = ExtraBytes(v, "Extra");
            const size_t parentEnd = b.size();
            c.own(b);
            EXPECT_EQ(b.size() - parentEnd, c.ownBytes);
            // The object list may be empty because the one link these blocks can hold here is
            // kNone.
            auto block = RoundTrip(c.name, b, v, {}, ExtraLinks(v));
            auto extra = CastBlock<NiExtraData>(block);
            ASSERT_TRUE(extra);
            // Older files store no name, so the block keeps its empty default there.
            EXPECT_EQ(extra->GetName(), v >= V(10, 0, 1, 0) ? "Extra" : "");
            EXPECT_TRUE(extra->OwnedLinks().empty());
        }
    }
}

TEST(ExtraArray, SettersSetTheCountsThatAreWritten) {
    const FileVersion v = V(20, 0, 0, 5);
    const std::string header = ExtraBytes(v, "").str();
    // Cuts off the parent part. This works because the blocks below are left unnamed, matching the
    // empty name the header was built with.
    auto ownBytes = [&](NiObject& block) { return Written(block, v).substr(header.size()); };

    BlockRef<NiBinaryExtraData> binary(new NiBinaryExtraData);
    // The byte 0x5A is the letter Z, which lets the expected bytes be written as text. A length of
    // 300 does not fit in one byte, so a count cut to its low byte would show.
    binary->SetData(std::vector<uint8_t>(300, 0x5A));
    Bytes b300;
    b300.u32(300).text(std::string(300, 'Z'));
    EXPECT_EQ(ownBytes(*binary), b300.str());
    EXPECT_EQ(binary->GetData().size(), 300u);

    BlockRef<NiIntegersExtraData> ints(new NiIntegersExtraData);
    ints->SetData({1, 2, 3});
    EXPECT_EQ(ownBytes(*ints), Bytes().u32(3).u32(1).u32(2).u32(3).str());

    BlockRef<NiStringsExtraData> strings(new NiStringsExtraData);
    strings->SetData({"ab"});
    EXPECT_EQ(ownBytes(*strings), Bytes().u32(1).str("ab").str());

    BlockRef<BSFurnitureMarker> marker(new BSFurnitureMarker);
    FurniturePosition p;
    p.orientation = 3;
    p.positionRef2 = 4;
    marker->SetPositions({p});
    // Fields that were not set are written as zero: the twelve bytes of the offset and the first
    // reference.
    EXPECT_EQ(ownBytes(*marker), Bytes().u32(1).zeros(12).u16(3).u8(0).u8(4).str());
    EXPECT_EQ(marker->GetPositions()[0].positionRef2, 4u);

    // "Num Bytes" is the vertex count plus two, a plain sum.
    BlockRef<NiVertWeightsExtraData> weights(new NiVertWeightsExtraData);
    // Three weights give a count of 3 + 2 = 5, although the vertex count and the floats take 2 + 3
    // * 4 = 14 bytes.
    weights->SetWeights({0.25f, 0.5f, 1});
    EXPECT_EQ(ownBytes(*weights), Bytes().u32(5).u16(3).f32(0.25f).f32(0.5f).f32(1).str());
}

TEST(ExtraArray, VertexWeightsCarryTheirByteCountAndRefuseTooMany) {
    const FileVersion v = V(20, 0, 0, 5);
    Bytes b = ExtraBytes(v, "W");
    // The stored 14 differs from the 5 the setter would compute for three weights. Getting it back
    // in the listing and in the written bytes shows that reading keeps the number as found.
    b.u32(14).u16(3).f32(1).f32(2).f32(3);
    auto weights =
        CastBlock<NiVertWeightsExtraData>(RoundTrip("NiVertWeightsExtraData", b, v, {}, 0));
    ASSERT_TRUE(weights);
    EXPECT_EQ(weights->GetWeights(), (std::vector<float>{1, 2, 3}));
    EXPECT_NE(
        weights->AsText(false).find("  Num Bytes:  14\n  Num Vertices:  3\n    Weight[0]:  1\n"),
        std::string::npos);

    // A longer list could only be written with a wrapped count.
    EXPECT_THROW(weights->SetWeights(std::vector<float>(65536, 1.0f)), std::runtime_error);
    // The refusal comes before anything is changed: the three weights and the carried byte count
    // survive, and the block still writes its original bytes.
    EXPECT_EQ(weights->GetWeights().size(), 3u);
    EXPECT_EQ(Written(*weights, v), b.str());
    // The largest list a 16-bit vertex count can hold. The size below swaps the 12 bytes of the
    // three old weights for 65535 * 4.
    weights->SetWeights(std::vector<float>(65535, 1.0f));
    const std::string written = Written(*weights, v);
    EXPECT_EQ(written.size(), b.size() - 12 + 65535 * 4);
}

TEST(ExtraArray, CountedListingsAreCutAfterTwentyOneValues) {
    BlockRef<NiFloatsExtraData> floats(new NiFloatsExtraData);
    EXPECT_EQ(floats->AsText(false), floats->NiExtraData::AsText(false) + "  Num Floats:  0\n");
    std::vector<float> values(25);
    for (size_t i = 0; i < values.size(); ++i)
        values[i] = float(i);
    floats->SetData(values);
    std::string cut = "  Num Floats:  25\n";
    // Index 20 is still printed, so 21 of the 25 values appear before the marker line.
    for (int i = 0; i <= 20; ++i)
        cut += "    Data[" + std::to_string(i) + "]:  " + std::to_string(i) + "\n";
    cut += std::string(kTruncated) + "\n";
    EXPECT_EQ(floats->AsText(false), floats->NiExtraData::AsText(false) + cut);
    EXPECT_NE(floats->AsText(true).find("    Data[24]:  24\n"), std::string::npos);

    BlockRef<NiBinaryExtraData> binary(new NiBinaryExtraData);
    // Bytes are listed as numbers, not as characters: 200 appears as 200.
    binary->SetData({0, 200});
    EXPECT_EQ(binary->AsText(false), binary->NiExtraData::AsText(false) +
                                         "  Data Size:  2\n    Data[0]:  0\n    Data[1]:  200\n");
}

TEST(ExtraArray, BoundListing) {
    Bytes b = ExtraBytes(V(20, 0, 0, 5), "Bound");
    // The half in each value shows that the fraction is listed, and the index in front of it shows
    // the order.
    for (int i = 0; i < 6; ++i)
        b.f32(float(i) + 0.5f);
    auto bound = CastBlock<BSBound>(RoundTrip("BSBound", b, V(20, 0, 0, 5), {}, 0));
    ASSERT_TRUE(bound);
    std::string own;
    for (int i = 0; i < 6; ++i)
        own += "    Unknown Floats[" + std::to_string(i) + "]:  " + std::to_string(i) + ".5\n";
    EXPECT_EQ(bound->AsText(false), bound->NiExtraData::AsText(false) + own);
}

TEST(ExtraArray, FurnitureMarkerListing) {
    BlockRef<BSFurnitureMarker> marker(new BSFurnitureMarker);
    marker->SetName("Chair");
    FurniturePosition a;
    a.offset = {1, 2.5f, -3};
    a.orientation = 90;
    a.positionRef1 = 1;
    a.positionRef2 = 255;
    // Left at its defaults, so the listing also proves that a new position is all zero.
    FurniturePosition b;
    marker->SetPositions({a, b});
    const std::string own = "  Num Positions:  2\n"
                            "    Offset:  (     1,   2.5,    -3)\n"
                            "    Orientation:  90\n"
                            "    Position Ref 1:  1\n"
                            "    Position Ref 2:  255\n"
                            "    Offset:  (     0,     0,     0)\n"
                            "    Orientation:  0\n"
                            "    Position Ref 1:  0\n"
                            "    Position Ref 2:  0\n";
    EXPECT_EQ(marker->AsText(false), marker->NiExtraData::AsText(false) + own);
    EXPECT_NE(marker->IdText().find("(BSFurnitureMarker) {Chair}"), std::string::npos);

    // Thirty positions are listed in full without the verbose flag.
    marker->SetPositions(std::vector<FurniturePosition>(30));
    const std::string text = marker->AsText(false);
    size_t lines = 0;
    // The last line of a position is counted, so a position cut off in the middle would not be
    // included.
    for (size_t p = text.find("    Position Ref 2:  "); p != std::string::npos;
         p = text.find("    Position Ref 2:  ", p + 1))
        ++lines;
    EXPECT_EQ(lines, 30u);
    EXPECT_EQ(text.find(kTruncated), std::string::npos);
}

// The importer finds a Biped skeleton by a BSBound among a node's extra
// data, in the chain of old files and in the list of newer ones.
TEST(ExtraArray, BoundIsFoundAmongTheExtraDataOfANodeRead) {
    for (FileVersion v : {V(4, 2, 2, 0), V(10, 0, 1, 0)}) {
        SCOPED_TRACE(testing::Message() << std::hex << v);
        // Block 0 is a floats entry, block 1 the bound.
        ObjectList objects = {CreateBlock("NiFloatsExtraData"), CreateBlock("BSBound")};
        Bytes b;
        b.str("Bip01");
        // An old node stores a single link to the head of the chain, here the bound itself. The
        // floats entry is reachable only through the list of the newer layout.
        if (v <= V(4, 2, 2, 0)) b.u32(1);
        if (v >= V(10, 0, 1, 0)) b.u32(2).u32(0).u32(1);
        b.u32(kNone);
        // AVBytes begins with NETBytes for the same name. Cutting that prefix leaves the part from
        // the flags onward, which follows the extra data written by hand above.
        const Bytes avTail = AVBytes(v, "");
        b.text(avTail.str().substr(NETBytes(v, "").size()));
        b.u32(0).u32(0);
        const size_t links = v <= V(4, 2, 2, 0) ? AVLinks(v) : AVLinks(v) + 2;
        auto node = CastBlock<NiNode>(RoundTrip("NiNode", b, v, objects, links));
        ASSERT_TRUE(node);
        size_t bounds = 0;
        for (const auto& e : node->GetExtraData())
            if (CastBlock<BSBound>(e)) ++bounds;
        EXPECT_EQ(bounds, 1u);
    }
}

} // namespace
