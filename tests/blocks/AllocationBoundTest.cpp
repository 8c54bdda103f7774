// Damaged counts are checked against the bytes left with the true smallest
// size of one entry, so that a count the bytes could never fill is refused
// before anything is sized from it; entries that take no bytes are bounded
// over the whole stream.
#include "blocks/anim/NiMorphData.h"
#include "core/Registry.h"
#include "support/ByteBuilder.h"

#include <gtest/gtest.h>

#include <string>

using namespace Vornik;
using VornikTest::Bytes;

namespace {

constexpr uint32_t kNone = 0xFFFFFFFF;

Bytes Controller() {
    Bytes b;
    b.u32(kNone).u16(0).f32(1).f32(0).f32(0).f32(1).u32(kNone);
    return b;
}

std::string ReadError(const std::string& className, const std::string& bytes, FileVersion v) {
    BlockRef<NiObject> block = CreateBlock(className);
    InStream in(bytes);
    LinkStack links;
    try {
        block->Read(in, links, v, 0);
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    return "read without an error";
}

TEST(AllocationBound, CountsBeyondWhatTheirEntriesTakeAreRefused) {
    struct Case {
        const char* what;
        const char* className;
        FileVersion v;
        Bytes bytes;
        const char* label;
    };
    // Each count would fit the bytes left at one byte an entry, not at the
    // entry's true size.
    Bytes particles = Controller();
    particles.zeros(52 + 12 + 1 + 12 + 2 + 12).u32(kNone).zeros(2 + 4 + 4 + 4 + 2);
    particles.u16(100).u16(0).zeros(400); // records of 40 bytes
    Bytes lod = Controller();
    lod.u32(0).u32(300).u32(0).zeros(400); // groups start with a 4-byte count
    Bytes sequence;
    sequence.str("").str("").u32(kNone).u32(60).zeros(400); // a name and a link each
    Bytes frames;
    frames.u32(150).u32(0).u8(0).zeros(400); // a frame name each, even without vertices
    const Case cases[] = {
        {"particle records", "NiParticleSystemController", V(4, 0, 0, 2), particles,
         "Num Particles"},
        {"bone groups", "NiBoneLODController", V(10, 0, 1, 0), lod, "Num Node Groups"},
        {"controlled blocks", "NiControllerSequence", V(10, 0, 1, 0), sequence,
         "Num Controlled Blocks"},
        {"morphs with frame names", "NiMorphData", V(20, 0, 0, 4), frames, "Morphs"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string error = ReadError(c.className, c.bytes, c.v);
        EXPECT_EQ(error.rfind("Invalid count ", 0), 0u) << error;
        EXPECT_NE(error.find(std::string("\"") + c.label + "\""), std::string::npos) << error;
    }
}

// Morphs without vertices take no bytes in the files of 10.0.1.3 to
// 10.1.0.105: a block of them reads, also as its own clone, where nothing
// follows it; a count no file could mean is still refused.
TEST(AllocationBound, EntriesThatTakeNoBytesReadButAreBounded) {
    const FileVersion v = V(10, 1, 0, 0);
    Bytes empty;
    empty.u32(3).u32(0).u8(7);
    BlockRef<NiObject> block = CreateBlock("NiMorphData");
    InStream in(empty.str());
    LinkStack links;
    block->Read(in, links, v, 0);
    EXPECT_TRUE(in.AtEnd());
    EXPECT_EQ(CastBlock<NiMorphData>(block)->GetMorphCount(), 3u);
    BlockRef<NiObject> copy = block->Clone(v, 0);
    EXPECT_EQ(CastBlock<NiMorphData>(copy)->GetMorphCount(), 3u);

    Bytes many;
    many.u32(5000).u32(0).u8(0).zeros(8000);
    EXPECT_EQ(ReadError("NiMorphData", many, v).rfind("Invalid count 5000 for \"Morphs\"", 0), 0u);

    // Rows of weights with no weights in them, one per vertex.
    Bytes partition;
    partition.u32(1).u16(65535).u16(0).u16(0).u16(0).u16(0);
    partition.u8(0).u8(1).u8(0).u8(0).zeros(70000);
    EXPECT_EQ(ReadError("NiSkinPartition", partition, V(20, 0, 0, 5))
                  .rfind("Invalid count 65535 for \"Vertex Weights\"", 0),
              0u);
}

} // namespace
