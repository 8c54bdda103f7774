// Several threads at once from a cold start: each reads, lists, writes,
// copies, merges, splits and releases files of its own, and reads a KFM
// file, and what each makes of its files is what one thread alone makes of
// them. Distinct graphs share nothing but the library's process-wide
// tables, and the first reads are what fill the block registry: so the
// threads must be the first users of the library in their process.
//
// The program therefore runs as separate processes (see
// tests/CMakeLists.txt): `--write-fixtures DIR` writes the files with the
// library's writer, and each test runs alone in a process of its own, which
// it checks first: a registry that is still empty is filled by the next
// lookup, and a fill that runs out of memory throws.
#include "blocks/TreeUtilities.h"
#include "blocks/anim/NiKeyframeController.h"
#include "blocks/anim/NiKeyframeData.h"
#include "blocks/anim/NiTextKeyExtraData.h"
#include "blocks/scene/NiMaterialProperty.h"
#include "blocks/scene/NiNode.h"
#include "blocks/scene/NiSkinData.h"
#include "blocks/scene/NiSkinInstance.h"
#include "blocks/scene/NiSourceTexture.h"
#include "blocks/scene/NiTexturingProperty.h"
#include "blocks/scene/NiTriShape.h"
#include "blocks/scene/NiTriShapeData.h"
#include "blocks/scene/NiTriStrips.h"
#include "blocks/scene/NiTriStripsData.h"
#include "blocks/scene/NiValueExtraData.h"
#include "core/Kfm.h"
#include "core/NifFile.h"
#include "core/Registry.h"
#include "support/ByteBuilder.h"
#include "support/RootsFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <latch>
#include <map>
#include <new>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using namespace Vornik;

// Allocation failure on demand, for this thread only: with `tFailAfter` at n,
// the n-th allocation from then on throws std::bad_alloc (at 0, none does).
namespace {
thread_local unsigned tFailAfter = 0;

void* Allocate(std::size_t n) {
    if (tFailAfter != 0 && --tFailAfter == 0) throw std::bad_alloc();
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
} // namespace

void* operator new(std::size_t n) { return Allocate(n); }
void* operator new[](std::size_t n) { return Allocate(n); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
    try {
        return Allocate(n);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
void* operator new[](std::size_t n, const std::nothrow_t& tag) noexcept {
    return operator new(n, tag);
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

namespace {

namespace fs = std::filesystem;

constexpr int kThreads = 8;
constexpr FileVersion kWriteVersion = 0x14000005; // 20.0.0.5
const FileVersion kSceneVersions[] = {0x04000002, 0x0A000100, 0x14000005};
const FileVersion kEveryClassVersions[] = {0x04000002, 0x0A000100, 0x0A020000, 0x14000005};
constexpr int kScenes = 8;

std::string gFixtures; // the folder given by --fixtures

// Whether the registry has been filled in this process: with the next
// allocation failing, a lookup that must fill it throws, and a failed fill
// keeps nothing, so asking leaves it as it was. Not a test of the fill.
bool RegistryIsEmpty() {
    tFailAfter = 1;
    bool empty = false;
    try {
        BlockRegistry::Instance().IsCreatable("NiNode");
    } catch (const std::bad_alloc&) {
        empty = true;
    }
    tFailAfter = 0;
    return empty;
}

// ---- The fixtures, written by a process of their own.

template <class T> BlockRef<T> Named(const std::string& name) {
    BlockRef<T> block(new T);
    block->SetName(name);
    return block;
}

// Scene k: a textured, lit shape, a strip skinned to two nodes, keyframe
// animation with text keys, extra data; names and numbers differ by k.
BlockRef<NiNode> Scene(int k) {
    const float f = static_cast<float>(k);
    const std::string tag = std::to_string(k);
    BlockRef<NiNode> root = Named<NiNode>("Scene " + tag);
    BlockRef<NiNode> arm = Named<NiNode>("Arm " + tag), hand = Named<NiNode>("Hand " + tag);
    arm->SetLocalTranslation(Float3(f, 2 * f, 3));
    arm->SetLocalScale(1.0f + f / 8);
    hand->SetLocalTranslation(Float3(0, 0, 4 + f));
    arm->AddChild(hand);
    root->AddChild(arm);

    BlockRef<NiTriShapeData> boxData(new NiTriShapeData);
    std::vector<Float3> corners;
    std::vector<UVCoord> uvs;
    for (int i = 0; i < 8; ++i) {
        corners.emplace_back(i & 1 ? f : -1.0f, i & 2 ? 1.0f : -f, i & 4 ? 2.0f + f : 0.0f);
        uvs.push_back(UVCoord{i & 1 ? 1.0f : 0.0f, i & 4 ? 0.5f * f : 0.0f});
    }
    boxData->SetVertices(corners);
    boxData->SetNormals(std::vector<Float3>(8, Float3(0, 0, 1)));
    boxData->SetUVSetCount(1);
    boxData->SetUVSet(0, uvs);
    boxData->SetTriangles(
        {Triangle(0, 2, 1), Triangle(1, 2, 3), Triangle(4, 5, 6), Triangle(5, 7, 6)});
    BlockRef<NiTriShape> box = Named<NiTriShape>("Box " + tag);
    box->SetData(boxData);
    BlockRef<NiMaterialProperty> material = Named<NiMaterialProperty>("Paint " + tag);
    material->SetDiffuseColor(ColorRGB{0.1f * f, 0.5f, 0.25f});
    material->SetAlpha(1);
    box->AddProperty(material);
    BlockRef<NiSourceTexture> image = Named<NiSourceTexture>("image " + tag);
    image->SetExternalFile("textures\\image" + tag + ".dds", BlockRef<NiObject>());
    BlockRef<NiTexturingProperty> texturing(new NiTexturingProperty);
    texturing->SetTextureCount(7);
    TextureBinding base;
    base.source = image;
    texturing->SetTexture(static_cast<int>(TextureSlot::BASE_MAP), base);
    box->AddProperty(texturing);
    hand->AddChild(box);

    BlockRef<NiTriStripsData> stripData(new NiTriStripsData);
    stripData->SetVertices(
        {Float3(0, 0, 0), Float3(1, 0, 0), Float3(0, 0, 4), Float3(1, 0, 4 + f)});
    stripData->SetStripCount(1);
    stripData->SetStrip(0, {0, 1, 2, 3});
    BlockRef<NiTriStrips> sleeve = Named<NiTriStrips>("Sleeve " + tag);
    sleeve->SetData(stripData);
    root->AddChild(sleeve);
    sleeve->BindSkin(root, {arm, hand});
    BlockRef<NiSkinData> skin = sleeve->GetSkinInstance()->GetSkinData();
    skin->SetBoneWeights(0, {SkinWeight{0, 1.0f}, SkinWeight{1, 0.5f}});
    skin->SetBoneWeights(1, {SkinWeight{1, 0.5f}, SkinWeight{2, 1.0f}, SkinWeight{3, 1.0f}});

    BlockRef<NiKeyframeController> swing(new NiKeyframeController);
    swing->SetFlags(12);
    swing->SetStartTime(0);
    swing->SetStopTime(1 + f);
    BlockRef<NiKeyframeData> keys(new NiKeyframeData);
    keys->SetRotationType(KeyType::XYZ_ROTATION_KEY);
    keys->SetXRotationType(KeyType::LINEAR_KEY);
    AnimKey<float> first, last;
    last.time = 1 + f;
    last.data = 0.25f * f;
    keys->SetXRotationKeys({first, last});
    swing->SetData(keys);
    arm->AddController(swing);

    BlockRef<NiTextKeyExtraData> textKeys(new NiTextKeyExtraData);
    AnimKey<std::string> start, end;
    start.data = "start";
    end.time = 1 + f;
    end.data = "end";
    textKeys->SetKeys({start, end});
    root->AddExtraData(textKeys, 0x0A000100);
    BlockRef<NiStringExtraData> note(new NiStringExtraData);
    note->SetData("scene " + tag);
    root->AddExtraData(note, 0x0A000100);
    return root;
}

// One block of each class that a file may name, as made: whichever of them
// the version can hold, under a node that the footer names.
size_t WriteEveryClass(const std::string& path, FileVersion version) {
    std::vector<BlockRef<NiObject>> blocks;
    BlockRef<NiObject> root = CreateBlock("NiNode");
    blocks.push_back(root);
    for (const ClassTreeEntry& entry : ClassTree()) {
        BlockRef<NiObject> block = CreateBlock(entry.name);
        if (!block) continue;
        try {
            OutStream out;
            WriteStream(out, block, version, 0);
            blocks.push_back(block);
        } catch (const std::runtime_error&) {
            // This version has no form for a block of the class as made.
        }
    }
    VornikTest::WriteRootsFile(path, blocks, {root}, version);
    return blocks.size();
}

// A KFM file naming its model and two actions with events.
std::string KfmBytes(int k) {
    const std::string tag = std::to_string(k);
    VornikTest::Bytes b;
    b.line(";Gamebryo KFM File Version 2.0.0.0b")
        .u8(1)
        .str("scene" + tag + ".nif")
        .str("Scene " + tag);
    b.u32(1).u32(2).f32(0.5f).f32(1.0f + static_cast<float>(k)).u32(2).u32(3);
    b.str("scene" + tag + "_walk.kf").u32(4).u32(2);
    b.u32(1).u32(5);
    b.u32(2).u32(1).f32(0.25f).u32(1).u32(9).str("step " + tag).u32(10);
    b.u32(11);
    b.str("scene" + tag + "_run.kf").u32(6).u32(0).u32(12);
    return b.str();
}

std::string Dotted(FileVersion v) {
    return std::to_string(v >> 24) + "." + std::to_string((v >> 16) & 0xFF) + "." +
           std::to_string((v >> 8) & 0xFF) + "." + std::to_string(v & 0xFF);
}

int WriteFixtures(const std::string& dir) {
    try {
        fs::remove_all(dir);
        fs::create_directories(dir);
        for (int k = 0; k < kScenes; ++k)
            for (FileVersion v : kSceneVersions)
                WriteModelFile(
                    (fs::path(dir) / ("scene" + std::to_string(k) + "-" + Dotted(v) + ".nif"))
                        .string(),
                    Scene(k), v, 0);
        for (FileVersion v : kEveryClassVersions)
            std::cout << "every class at " << Dotted(v) << ": "
                      << WriteEveryClass(
                             (fs::path(dir) / ("every-class-" + Dotted(v) + ".nif")).string(), v)
                      << " blocks\n";
        for (int k = 0; k < kThreads; ++k) {
            const std::string bytes = KfmBytes(k);
            std::ofstream(fs::path(dir) / ("set" + std::to_string(k) + ".kfm"), std::ios::binary)
                .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        }
    } catch (const std::exception& e) {
        std::cerr << "cannot write the fixtures: " << e.what() << "\n";
        return 1;
    }
    return 0;
}

// ---- The work of one thread on one file.

std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

std::string Written(const BlockRef<NiObject>& root) {
    OutStream out;
    WriteStream(out, root, kWriteVersion, 0);
    return out.Take();
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Every block's listing, each link named by its block's place in the list
// rather than its address, which differs from read to read.
std::string Listing(const ObjectList& blocks) {
    std::map<uintptr_t, size_t> index;
    for (size_t i = 0; i < blocks.size(); ++i)
        index[reinterpret_cast<uintptr_t>(blocks[i].Get())] = i;
    std::string text;
    for (size_t i = 0; i < blocks.size(); ++i) {
        text += "==== " + std::to_string(i) + " " + blocks[i]->TypeObject().Name() + "\n";
        const std::string raw = blocks[i]->AsText(true);
        for (size_t at = 0; at < raw.size();) {
            const size_t hex = raw.find("0x", at);
            text.append(raw, at, hex == std::string::npos ? std::string::npos : hex - at);
            if (hex == std::string::npos) break;
            size_t end = hex + 2;
            uintptr_t address = 0;
            for (int digit; end < raw.size() && (digit = HexDigit(raw[end])) >= 0; ++end)
                address = address * 16 + static_cast<uintptr_t>(digit);
            auto known = index.find(address);
            if (known == index.end()) {
                text.append(raw, hex, end - hex);
            } else {
                text += '#';
                text += std::to_string(known->second);
            }
            at = end;
        }
    }
    return text;
}

struct FileWork {
    std::string path;
    std::string bytes; // loaded before the threads start
    std::string result;
    std::vector<std::string> faults;
};

// Reads the file in each form, lists every block, writes the tree, a copy of
// it, the copy with another copy merged into it and the keyframe split, and
// releases it all; the result holds what is compared across threads.
void Work(FileWork& file) {
    auto fault = [&](const std::string& what) { file.faults.push_back(file.path + ": " + what); };
    try {
        BlockRef<NiObject> fromFile = ReadModelFile(file.path);
        InStream memory(file.bytes);
        BlockRef<NiObject> fromMemory = ReadStream(memory);
        InStream loaded = InStream::FromFile(file.path);
        BlockRef<NiObject> fromStream = ReadStream(loaded);
        if (!fromFile) return fault("no root");
        const std::string written = Written(fromFile);
        if (Written(fromMemory) != written) fault("the read from memory writes other bytes");
        if (Written(fromStream) != written)
            fault("the read through a file stream writes other bytes");

        file.result = Listing(ReadBlockList(file.path));
        file.result += "==== written\n" + written;

        BlockRef<NiObject> copy = CloneTree(fromFile, kWriteVersion, 0);
        if (Written(copy) != written) fault("the copy writes other bytes");
        BlockRef<NiNode> target = CastBlock<NiNode>(copy.Get());
        BlockRef<NiAVObject> source =
            CastBlock<NiAVObject>(CloneTree(fromMemory, kWriteVersion, 0).Get());
        if (target && source) {
            MergeNodeTrees(target, source);
            file.result += "==== merged\n" + Written(copy);
        }
        BlockRef<NiObject> model, keyframes;
        SplitKeyframes(fromStream, model, keyframes, false);
        if (keyframes) file.result += "==== keyframes\n" + Written(keyframes);
    } catch (const std::exception& e) {
        fault(e.what());
    }
}

std::string KfmSummary(const KfmFile& kfm) {
    std::string text = std::to_string(kfm.version) + " " + kfm.nifFileName + " " + kfm.masterName;
    for (const KfmAction& action : kfm.actions) {
        text += " [" + action.actionName + " " + action.kfFileName;
        for (const KfmEvent& event : action.events) {
            text += ' ';
            text += std::to_string(event.id);
            text += '/';
            text += std::to_string(event.type);
            for (const KfmEventString& s : event.strings)
                text += ":" + s.text;
        }
        text += "]";
    }
    return text;
}

// Both forms of the KFM read; the result, or the error, is what is compared.
std::string ReadKfm(const std::string& path) {
    try {
        KfmFile fromFile, fromStream;
        fromFile.Read(path);
        std::ifstream in(path, std::ios::binary);
        fromStream.ReadStream(in);
        const std::string a = KfmSummary(fromFile), b = KfmSummary(fromStream);
        return a == b ? a : "the two reads differ: " + a + " / " + b;
    } catch (const std::exception& e) {
        return std::string("error: ") + e.what();
    }
}

// Where two results first differ, for the message (they may hold bytes).
std::string FirstDifference(const std::string& a, const std::string& b) {
    size_t i = 0;
    while (i < a.size() && i < b.size() && a[i] == b[i])
        ++i;
    return "sizes " + std::to_string(a.size()) + " and " + std::to_string(b.size()) +
           ", first difference at " + std::to_string(i);
}

TEST(ColdStart, ThreadsReadListWriteAndReleaseAtOnce) {
    ASSERT_FALSE(gFixtures.empty()) << "give the folder the fixture step wrote with --fixtures DIR";
    std::vector<FileWork> files;
    for (const auto& entry : fs::directory_iterator(gFixtures))
        if (entry.path().extension() == ".nif")
            files.push_back(FileWork{entry.path().string(), {}, {}, {}});
    std::sort(files.begin(), files.end(),
              [](const FileWork& a, const FileWork& b) { return a.path < b.path; });
    const size_t expected = kScenes * std::size(kSceneVersions) + std::size(kEveryClassVersions);
    ASSERT_EQ(files.size(), expected) << "the fixture step wrote other files";
    for (FileWork& file : files)
        file.bytes = Slurp(file.path);
    std::vector<std::string> kfm(kThreads);

    ASSERT_TRUE(RegistryIsEmpty())
        << "something in this process used the library before the threads: run "
           "each test of this program in a process of its own";
    // Every thread waits until all are there, so that their first reads,
    // and with them the first lookups in the registry, meet.
    {
        std::latch start(kThreads);
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t)
            threads.emplace_back([&, t] {
                start.arrive_and_wait();
                for (size_t i = static_cast<size_t>(t); i < files.size(); i += kThreads)
                    Work(files[i]);
                kfm[static_cast<size_t>(t)] =
                    ReadKfm((fs::path(gFixtures) / ("set" + std::to_string(t) + ".kfm")).string());
            });
        for (std::thread& thread : threads)
            thread.join();
    }

    // The same work on this thread alone.
    size_t ok = 0;
    for (FileWork& file : files) {
        for (const std::string& f : file.faults)
            ADD_FAILURE() << "on its thread: " << f;
        FileWork alone{file.path, file.bytes, {}, {}};
        Work(alone);
        for (const std::string& f : alone.faults)
            ADD_FAILURE() << "alone: " << f;
        EXPECT_NE(alone.result.find("==== written\n"), std::string::npos) << file.path;
        if (fs::path(file.path).filename().string().starts_with("scene")) {
            EXPECT_NE(alone.result.find("==== merged\n"), std::string::npos) << file.path;
            EXPECT_NE(alone.result.find("==== keyframes\n"), std::string::npos) << file.path;
        }
        if (file.result == alone.result)
            ++ok;
        else
            ADD_FAILURE() << file.path << ": its thread's result differs from one thread's: "
                          << FirstDifference(file.result, alone.result);
    }
    EXPECT_EQ(ok, files.size());
    for (int t = 0; t < kThreads; ++t) {
        const std::string alone =
            ReadKfm((fs::path(gFixtures) / ("set" + std::to_string(t) + ".kfm")).string());
        EXPECT_EQ(kfm[static_cast<size_t>(t)], alone);
        const std::string tag = std::to_string(t);
        EXPECT_NE(alone.find("Scene " + tag + " [walk scene" + tag + "_walk.kf 1/5 2/1:step " +
                             tag + "] [run "),
                  std::string::npos)
            << alone;
    }
}

// A fill that runs out of memory throws and keeps nothing: the next lookup
// fills afresh, whichever allocation failed, until one fill is complete.
TEST(ColdStart, AFailedFillLeavesTheRegistryEmpty) {
    ASSERT_TRUE(RegistryIsEmpty())
        << "something in this process used the library before this test: run "
           "each test of this program in a process of its own";
    unsigned failures = 0;
    bool filled = false;
    for (unsigned n = 1; !filled && n < 100000; ++n) {
        tFailAfter = n;
        try {
            filled = BlockRegistry::Instance().IsCreatable("NiNode");
            tFailAfter = 0;
        } catch (const std::bad_alloc&) {
            tFailAfter = 0;
            ++failures;
            ASSERT_TRUE(RegistryIsEmpty())
                << "a fill that failed at allocation " << n << " kept a registry";
        }
    }
    ASSERT_TRUE(filled);
    EXPECT_GT(failures, 100u);
    size_t registered = 0, creatable = 0;
    for (const ClassTreeEntry& entry : ClassTree()) {
        registered += entry.registered;
        creatable += static_cast<bool>(CreateBlock(entry.name));
    }
    EXPECT_EQ(creatable, registered);
    EXPECT_EQ(BlockRegistry::Instance().BuiltTypes().size() + 1, ClassTree().size());
    EXPECT_TRUE(BlockRegistry::Instance().SceneGraph().parentOf);
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--write-fixtures") == 0) return WriteFixtures(argv[2]);
    testing::InitGoogleTest(&argc, argv);
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--fixtures") == 0) gFixtures = argv[i + 1];
    return RUN_ALL_TESTS();
}
