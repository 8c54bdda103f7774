#include "core/NifFile.h"

#include "core/Archive.h"
#include "core/Chains.h"
#include "core/Registry.h"

#include <algorithm>
#include <functional>
#include <iostream>
#include <locale>
#include <sstream>
#include <stdexcept>

namespace Vornik {

namespace {

struct KnownLine {
    const char* text;
    FileVersion version;
};
const KnownLine kKnownLines[] = {
    {"NetImmerse File Format, Version 4.0.0.2", 0x04000002},
    {"NetImmerse File Format, Version 4.1.0.12", 0x0401000C},
    {"NetImmerse File Format, Version 4.2.0.2", 0x04020002},
    {"NetImmerse File Format, Version 4.2.1.0", 0x04020100},
    {"NetImmerse File Format, Version 4.2.2.0", 0x04020200},
    {"NetImmerse File Format, Version 10.0.1.0", 0x0A000100},
    {"Gamebryo File Format, Version 10.1.0.0", 0x0A010000},
    {"Gamebryo File Format, Version 10.2.0.0", 0x0A020000},
    {"Gamebryo File Format, Version 20.0.0.4", 0x14000004},
    {"Gamebryo File Format, Version 20.0.0.5", 0x14000005},
};
// These lines pass HasNifPrefix, so ReadHeaderString needs the list to refuse them by name.
// CheckFileVersion does not consult it and answers 0xFFFFFFFF for them, as for other unlisted NIF
// lines.
const char* const kOldLines[] = {
    "NetImmerse File Format, Version 3.1",
    "NetImmerse File Format, Version 3.03",
    "NetImmerse File Format, Version 3.0",
    "NetImmerse File Format, Version 2.3",
};

// Headers and their listings hold the same digits whatever the program's
// global locale (which a stream takes when it is made).
std::ostringstream ClassicStream() {
    std::ostringstream os;
    os.imbue(std::locale::classic());
    return os;
}

bool HasNifPrefix(const std::string& line) {
    // A search backwards from position 0 can match at the start of the line only, so this is a
    // prefix test that does not scan the rest.
    return line.rfind("NetImmerse File Format", 0) == 0 || line.rfind("Gamebryo File Format", 0) == 0;
}

// The first line, up to its line feed. `tooLong` tells a line of more than 63
// characters, which no NIF file has.
std::string FirstLine(std::string_view bytes, size_t& consumed, bool& tooLong) {
    const size_t lf = bytes.find('\n');
    const size_t end = lf == std::string_view::npos ? bytes.size() : lf;
    // Both callers pass at most 128 bytes. If these hold no line feed, the end is 128 and the line
    // is too long; a 40-byte input without one is still taken as a line of 40 characters, with 40
    // consumed rather than 41.
    tooLong = end > 63;
    consumed = lf == std::string_view::npos ? bytes.size() : lf + 1;
    return std::string(bytes.substr(0, std::min<size_t>(end, 63)));
}

const char* const kTruncatedLine = "<Data Truncated. Use verbose mode to see complete listing.>";

} // namespace

// The line is examined before the stream moves, so a refusal as "Not a NIF file." leaves the
// position where it was. An old version is refused after the skip, and `header` is assigned only
// for an accepted line.
void ReadHeaderString(std::string& header, InStream& in, FileVersion) {
    const std::string_view bytes = in.Bytes();
    size_t consumed = 0;
    bool tooLong = false;
    std::string line = FirstLine(bytes.substr(in.Tell(), 128), consumed, tooLong);
    if (tooLong || !HasNifPrefix(line)) throw std::runtime_error("Not a NIF file.");
    in.Skip(consumed);
    for (const char* old : kOldLines)
        if (line == old) throw std::runtime_error("Unsupported: " + line);
    header = line;
}

void WriteHeaderString(const FileHeader&, OutStream& out, FileVersion version) {
    std::ostringstream os = ClassicStream();
    os << (version > 0x0A000100 ? "Gamebryo File Format, Version " : "NetImmerse File Format, Version ")
       << (version >> 24) << "." << ((version >> 16) & 0xFF) << "." << ((version >> 8) & 0xFF) << "."
       << (version & 0xFF) << "\n";
    const std::string line = os.str();
    out.WriteBytes(line.data(), line.size());
}

std::ostream& PrintHeaderString(std::ostream& os, const std::string& header) { return os << header; }

void FileHeader::Read(InStream& in) {
    ReadHeaderString(headerString, in, 0);
    // From here on this number, not the text line, decides which fields are present. The order of
    // the reads is the order in the file, and Write must keep to the same conditions or the fields
    // after a difference shift.
    version = GetUInt32(in);
    const FileVersion v = version;
    if (v >= 0x14000004) endianType = GetByte(in);
    userVersion = v >= 0x0A010000 ? GetUInt32(in) : 0;
    numBlocks = GetUInt32(in);
    // ReadBlocks makes its object list this long, so the count is checked where it is read, before
    // anything is allocated from it.
    in.CheckCount(numBlocks, 1, "Num Blocks");
    if (v == 0x0A000102) unknownInt1 = GetUInt32(in);
    if (v >= 0x0A010000 && userVersion != 0) unknownInt3 = GetUInt32(in);
    if (v >= 0x0A000102 && userVersion != 0) {
        ReadShortString(creator, in, v);
        ReadShortString(exportType, in, v);
        ReadShortString(exportScript, in, v);
    }
    if (v >= 0x0A000100) {
        numBlockTypes = GetUInt16(in);
        in.CheckCount(numBlockTypes, 4, "Num Block Types");
        blockTypes.resize(numBlockTypes);
        for (auto& t : blockTypes) t = GetString(in);
        in.CheckCount(numBlocks, 2, "Block Type Index");
        blockTypeIndex.resize(numBlocks);
        for (auto& i : blockTypeIndex) i = GetUInt16(in);
        unknownInt2 = GetUInt32(in);
    }
}

void FileHeader::Write(OutStream& out) {
    // The count is stored in 16 bits, so 65536 types would be written as 0. The check stands
    // before the first byte goes out.
    if (blockTypes.size() > 0xFFFF)
        throw std::runtime_error("Too many block types to write: " + std::to_string(blockTypes.size()) + ".");
    numBlockTypes = static_cast<uint16_t>(blockTypes.size());
    // The number of blocks comes from the length of the type index even at versions that do not
    // store that index. A caller writing an old version must still size it to its blocks.
    numBlocks = static_cast<uint32_t>(blockTypeIndex.size());
    const FileVersion v = version;
    // Files below 10.1.0.0 carry no user version, so it counts as 0 there.
    const UserVersion uv = v >= 0x0A010000 ? userVersion : 0;
    WriteHeaderString(*this, out, v);
    PutUInt32(v, out);
    if (v >= 0x14000004) PutByte(endianType, out);
    if (v >= 0x0A010000) PutUInt32(uv, out);
    PutUInt32(numBlocks, out);
    if (v == 0x0A000102) PutUInt32(unknownInt1, out);
    if (v >= 0x0A010000 && uv != 0) PutUInt32(unknownInt3, out);
    if (v >= 0x0A000102 && uv != 0) {
        WriteShortString(creator, out, v);
        WriteShortString(exportType, out, v);
        WriteShortString(exportScript, out, v);
    }
    if (v >= 0x0A000100) {
        PutUInt16(numBlockTypes, out);
        for (const auto& t : blockTypes) PutString(t, out);
        for (auto i : blockTypeIndex) PutUInt16(i, out);
        PutUInt32(unknownInt2, out);
    }
}

// Both counts are taken from the lists again before printing, so a header changed in memory lists
// its present sizes. This is also why listing a header modifies it.
std::string FileHeader::AsText(bool verbose) {
    numBlockTypes = static_cast<uint16_t>(blockTypes.size());
    numBlocks = static_cast<uint32_t>(blockTypeIndex.size());
    std::ostringstream os = ClassicStream();
    os << "  Header String:  " << headerString << "\n";
    os << "  Version:  " << version << "\n";
    os << "  Endian Type:  ";
    PrintByte(os, endianType) << "\n";
    os << "  User Version:  " << userVersion << "\n";
    os << "  Num Blocks:  " << numBlocks << "\n";
    os << "  Unknown Int 1:  " << unknownInt1 << "\n";
    if (userVersion != 0) {
        os << "    Unknown Int 3:  " << unknownInt3 << "\n";
        os << "    Creator?:  " << creator << "\n";
        os << "    Export Type?:  " << exportType << "\n";
        os << "    Export Script?:  " << exportScript << "\n";
    }
    os << "  Num Block Types:  " << numBlockTypes << "\n";
    for (size_t i = 0; i < blockTypes.size(); ++i) {
        // Entries 0 to 20 are printed, and the notice takes the place of entry 21. A list of
        // exactly 21 entries is therefore shown whole.
        if (!verbose && i > 20) {
            os << kTruncatedLine << "\n";
            break;
        }
        os << "    Block Types[" << i << "]:  " << blockTypes[i] << "\n";
    }
    for (size_t i = 0; i < blockTypeIndex.size(); ++i) {
        if (!verbose && i > 20) {
            os << kTruncatedLine << "\n";
            break;
        }
        os << "    Block Type Index[" << i << "]:  " << blockTypeIndex[i] << "\n";
    }
    os << "  Unknown Int 2:  " << unknownInt2 << "\n";
    return os.str();
}

// The root indices are kept as numbers and also pushed behind the links of all blocks, so the
// blocks, which resolve from the front, come to their own links first. ReadBlocks later turns
// `rootIndices` into `roots`.
void FileFooter::Read(InStream& in, LinkStack& links, FileVersion, UserVersion) {
    numRoots = GetUInt32(in);
    in.CheckCount(numRoots, 4, "Num Roots");
    rootIndices.resize(numRoots);
    for (auto& index : rootIndices) {
        index = GetUInt32(in);
        links.push_back(index);
    }
}

// Writes from `roots`, not from the `rootIndices` a read left behind. An empty root, or one that
// has no number in `links`, is stored as 0xFFFFFFFF and still counts as an entry.
void FileFooter::Write(OutStream& out, const LinkMap& links, FileVersion, UserVersion) {
    numRoots = static_cast<uint32_t>(roots.size());
    PutUInt32(numRoots, out);
    for (const auto& r : roots) {
        PutUInt32(links.IndexOf(r.Get()), out);
    }
}

std::string FileFooter::AsText(bool verbose) {
    numRoots = static_cast<uint32_t>(roots.size());
    std::ostringstream os = ClassicStream();
    os << "  Num Roots:  " << numRoots << "\n";
    for (size_t i = 0; i < roots.size(); ++i) {
        if (!verbose && i > 20) {
            os << kTruncatedLine << "\n";
            break;
        }
        os << "    Roots[" << i << "]:  ";
        PrintLink(os, roots[i]) << "\n";
    }
    return os.str();
}

namespace {

// A bad name or check value usually means that the block before it took too many or too few bytes,
// so that block is listed to help find the cause. For block 0 there is none to show.
[[noreturn]] void BadPosition(const std::string& what, const ObjectList& objects, size_t i) {
    std::string text = "ERROR!  Bad object position.  " + what + "\a\n";
    if (i > 0 && objects[i - 1].Get()) {
        NiObject& prev = *objects[i - 1].Get();
        text +=
            "====[ Object " + std::to_string(i - 1) + " | " + prev.TypeObject().Name() + " ]====\n";
        text += prev.AsText(false);
    }
    // One insertion, so that reads on other threads do not cut into it.
    std::cout << text << std::flush;
    throw std::runtime_error("Read failue - Bad object position");
}

// One insertion a line, so that reads on several threads at once print
// whole lines.
void PrintFileName(const std::string& fileName) {
    std::cout << "File name:  " + fileName + "\n" << std::flush;
}

bool IsSceneGraph(const NiObject* block) {
    const ObjectType* avObject = BlockRegistry::Instance().SceneGraph().avObject;
    return block && avObject && block->DerivesFrom(*avObject);
}

// The topmost scene-graph object above a block; a parent chain that leads
// back into itself stops at the first repeat.
BlockRef<NiObject> TopOf(NiObject* block) {
    NiObject* (*const parentOf)(NiObject*) = BlockRegistry::Instance().SceneGraph().parentOf;
    // Without a parent function no block has a known parent, so the block counts as its own top.
    if (!parentOf) return BlockRef<NiObject>(block);
    return BlockRef<NiObject>(LastOfChain(block, parentOf));
}
} // namespace

// Where a walk starts decides which link of a cycle gives up its count. If A and B own each other,
// starting at A uncounts B's link to A, and starting at B uncounts A's link to B. `objects` keeps
// a count on its blocks throughout, so giving one back cannot destroy a listed block in the middle
// of the walk.
void BreakOwnershipCycles(const ObjectList& objects, const std::vector<NiObject*>& first) {
    // A depth-first walk over the owning links, from the `first` blocks and
    // then from every block in file order: an owning link to a block still on
    // the walk's path names a block that owns its holder, and is held uncounted.
    // The state of a block is at its number: 1 on the path, 2 done.
    BlockNumbers numbers(objects);
    std::vector<uint8_t> state(numbers.Size(), 0);
    // A block outside the list gets the next free number and the states grow to hold it, starting
    // at 0. The returned reference is good only until the next call, which may move the vector.
    auto stateOf = [&](NiObject* block) -> uint8_t& {
        const uint32_t n = numbers.Add(block);
        if (n >= state.size()) state.resize(n + 1, 0);
        return state[n];
    };
    // The targets of every block on the path, each block's after its parent's.
    std::vector<NiObject*> targets;
    // Places are kept as indices because `targets` grows while blocks are entered, which would
    // invalidate pointers or iterators into it.
    struct Frame {
        NiObject* block;
        size_t first; // its targets are targets[first, end)
        size_t next;
    };
    std::vector<Frame> path;
    auto enter = [&](NiObject* block) {
        stateOf(block) = 1;
        path.push_back({block, targets.size(), targets.size()});
        block->AppendOwned(targets);
    };
    auto walk = [&](NiObject* start) {
        if (!start || stateOf(start) != 0) return;
        enter(start);
        while (!path.empty()) {
            Frame& top = path.back();
            // A finished block cuts its targets off the end again, so when a frame is on top its
            // own targets are the last ones. Reaching the end of the whole vector therefore means
            // that this block has no target left.
            if (top.next == targets.size()) {
                stateOf(top.block) = 2;
                targets.resize(top.first);
                path.pop_back();
                continue;
            }
            // The holder is copied and `next` advanced before `enter` runs, because pushing a
            // frame may move `path` and leave `top` dangling.
            NiObject* holder = top.block;
            NiObject* target = targets[top.next++];
            const uint8_t seen = stateOf(target);
            if (seen == 0)
                enter(target);
            else if (seen == 1)
                BlockRegistry::Instance().UncountLinks(*holder, *target);
        }
    };
    for (NiObject* block : first) walk(block);
    for (const auto& block : objects) walk(block.Get());
}

namespace {

ObjectList ReadBlocks(InStream& in, FileHeader* headerOut, FileFooter* footerOut) {
    FileHeader header;
    header.Read(in);
    const FileVersion v = header.version;
    const UserVersion uv = header.userVersion;
    // These versions name their blocks through a type list their header lacks.
    if (v >= 0x05000001 && v < 0x0A000100)
        throw std::runtime_error("Unsupported: files of version " + VersionText(v) +
                                 " name their blocks through a type list their header does not hold.");
    ObjectList objects(header.numBlocks);
    LinkStack links;
    links.reserve(objects.size());
    // The creation function of each entry of the type list, found once.
    std::vector<CreateFunction> creators;
    std::string name;
    for (size_t i = 0; i < objects.size(); ++i) {
        size_t type = 0;
        if (v < 0x05000001) {
            const uint32_t len = GetUInt32(in);
            if (len > 30 || len < 6) BadPosition("Invalid Type Name Length:  " + std::to_string(len), objects, i);
            name.resize(len);
            in.ReadBytes(name.data(), len);
            auto zero = name.find('\0');
            if (zero != std::string::npos) name.resize(zero);
            const std::string two = name.substr(0, 2);
            if (two != "Ni" && two != "Ro" && two != "Av") BadPosition("Invalid Type Name:  " + name, objects, i);
            // Old files name each block in place; the header keeps the list too,
            // so that it counts and lists the blocks as newer headers do.
            auto known = std::find(header.blockTypes.begin(), header.blockTypes.end(), name);
            if (known == header.blockTypes.end()) known = header.blockTypes.insert(known, name);
            type = static_cast<size_t>(known - header.blockTypes.begin());
            header.blockTypeIndex.push_back(static_cast<uint16_t>(type));
        } else {
            if (v <= 0x0A010000 && GetUInt32(in) != 0) BadPosition("Invalid check value", objects, i);
            const uint16_t index = header.blockTypeIndex[i];
            if (index >= header.blockTypes.size())
                throw std::runtime_error("Invalid block type index " + std::to_string(index) + " for block " +
                                         std::to_string(i) + ": the header lists only " +
                                         std::to_string(header.blockTypes.size()) + " block types.");
            type = index;
        }
        if (type >= creators.size()) creators.resize(header.blockTypes.size(), nullptr);
        if (!creators[type]) creators[type] = BlockRegistry::Instance().CreatorOf(header.blockTypes[type]);
        if (!creators[type])
            throw std::runtime_error("Unknown object type encountered during file read:  " +
                                     header.blockTypes[type]);
        objects[i] = creators[type]();
        objects[i]->Read(in, links, v, uv);
    }
    FileFooter footer;
    footer.Read(in, links, v, uv);
    if (!in.AtEnd())
        throw std::runtime_error("End of file not reached.  This NIF may be corrupt or improperly supported.");
    try {
        for (auto& block : objects) block->ResolveLinks(objects, links, v, uv);
    } catch (...) {
        // The links bound so far may close cycles too; the blocks are then
        // released with them.
        BreakOwnershipCycles(objects, {});
        throw;
    }
    // An index past the blocks names no block, as a block's link does.
    for (uint32_t index : footer.rootIndices)
        footer.roots.push_back(index < objects.size() ? objects[index] : BlockRef<NiObject>());
    // The trees a reader hands out keep their own links counted: the walk
    // starts at the root and at the footer's roots, a scene-graph one from
    // the top of its tree.
    std::vector<NiObject*> tops{FindRoot(objects).Get()};
    for (const auto& root : footer.roots)
        if (root) tops.push_back(IsSceneGraph(root.Get()) ? TopOf(root.Get()).Get() : root.Get());
    BreakOwnershipCycles(objects, tops);
    if (headerOut) *headerOut = std::move(header);
    if (footerOut) *footerOut = std::move(footer);
    return objects;
}

} // namespace

// Running out of memory or exceeding a container's limit becomes a runtime_error that gives the
// offset reached, so callers need one handler. Neither original type derives from runtime_error.
// Other exceptions pass through unchanged.
ObjectList ReadBlocksFromStream(InStream& in, FileHeader* headerOut, FileFooter* footerOut) {
    try {
        return ReadBlocks(in, headerOut, footerOut);
    } catch (const std::bad_alloc&) {
        throw std::runtime_error("Out of memory while reading the file at offset " +
                                 std::to_string(in.Tell()) + ".");
    } catch (const std::length_error&) {
        throw std::runtime_error("A container of the file at offset " + std::to_string(in.Tell()) +
                                 " would exceed the largest size memory can hold.");
    }
}

namespace {

// Every block an owning link reaches from `root` that `seen` does not hold
// yet, numbered in depth-first pre-order, owned links in field order.
void Reach(NiObject* root, BlockNumbers& seen) {
    if (!root) return;
    std::vector<NiObject*> stack{root};
    while (!stack.empty()) {
        NiObject* block = stack.back();
        stack.pop_back();
        // A block is marked when it is taken off the stack, not when it is pushed, so it may wait
        // there several times. This keeps true pre-order: if R owns A, B and C, and A owns C, the
        // order is R, A, C, B.
        if (seen.Contains(block)) continue;
        seen.Add(block);
        const size_t from = stack.size();
        block->AppendOwned(stack);
        // The stack gives back the last entry first, so the links just added are reversed to come
        // off in field order. Numbering continues from what `seen` already holds, which lets
        // several roots share one numbering.
        std::reverse(stack.begin() + static_cast<std::ptrdiff_t>(from), stack.end());
    }
}

} // namespace

BlockRef<NiObject> FindRoot(const ObjectList& objects) {
    NiObject* current = nullptr;
    for (const auto& block : objects)
        if (IsSceneGraph(block.Get())) {
            current = block.Get();
            break;
        }
    if (!current) return objects.empty() ? BlockRef<NiObject>() : objects[0];
    return TopOf(current);
}

std::vector<NiObject*> ReachableBlocks(NiObject* root) {
    BlockNumbers seen;
    Reach(root, seen);
    return seen.Take();
}

namespace {
// Only the roots survive a read; weak links into blocks they do not reach
// would point into freed memory once the block list is released.
void ClearLinksOutside(const std::vector<BlockRef<NiObject>>& roots) {
    BlockNumbers live;
    // All trees are collected before any link is cleared, so a weak link from one root's tree into
    // another's survives.
    for (const auto& root : roots) Reach(root.Get(), live);
    for (NiObject* block : live.Blocks()) BlockRegistry::Instance().ClearDanglingWeakLinks(*block, live);
}
void ClearLinksOutside(NiObject* root) { ClearLinksOutside({BlockRef<NiObject>(root)}); }
} // namespace

BlockRef<NiObject> ReadStream(InStream& in) {
    ObjectList objects = ReadBlocksFromStream(in);
    BlockRef<NiObject> root = FindRoot(objects);
    // This must happen while `objects` still holds every block. After the return only what the
    // root keeps alive remains.
    ClearLinksOutside(root.Get());
    return root;
}

BlockRef<NiObject> ReadWrittenTree(InStream& in) {
    ObjectList objects = ReadBlocksFromStream(in);
    // WriteStream gives its first root number 0, so a root that is not a scene-graph object is
    // found again here. FindRoot could pick a scene-graph object further down instead.
    BlockRef<NiObject> root = objects.empty() ? BlockRef<NiObject>() : objects[0];
    ClearLinksOutside(root.Get());
    return root;
}

ObjectList ReadBlockList(const std::string& fileName) {
    // A file that cannot be opened reads as empty: "Not a NIF file."
    InStream in = InStream::FromFileOrEmpty(fileName);
    // The whole list goes to the caller, so weak links inside it keep their targets and are not
    // cleared. A caller that keeps just some of the blocks has to see to that itself.
    return ReadBlocksFromStream(in);
}

BlockRef<NiObject> ReadModelFile(const std::string& fileName) {
    PrintFileName(fileName);
    ObjectList objects = ReadBlockList(fileName);
    BlockRef<NiObject> root = FindRoot(objects);
    ClearLinksOutside(root.Get());
    return root;
}

std::vector<BlockRef<NiObject>> ModelRoots(const ObjectList& objects, const FileFooter& footer) {
    if (std::any_of(footer.roots.begin(), footer.roots.end(), [](const auto& r) { return bool(r); }))
        return footer.roots;
    if (BlockRef<NiObject> root = FindRoot(objects)) return {root};
    return {};
}

std::vector<BlockRef<NiObject>> SceneRoots(const ObjectList& objects, const FileFooter& footer) {
    std::vector<BlockRef<NiObject>> roots;
    BlockNumbers listed;
    for (const auto& named : footer.roots) {
        if (!IsSceneGraph(named.Get())) continue;
        BlockRef<NiObject> top = TopOf(named.Get());
        if (!listed.Contains(top.Get())) {
            listed.Add(top.Get());
            roots.push_back(top);
        }
    }
    if (roots.empty())
        if (BlockRef<NiObject> root = FindRoot(objects)) roots.push_back(root);
    return roots;
}

std::vector<BlockRef<NiObject>> ReadStreamRoots(InStream& in, std::vector<BlockRef<NiObject>>* sceneRoots) {
    FileFooter footer;
    ObjectList objects = ReadBlocksFromStream(in, nullptr, &footer);
    std::vector<BlockRef<NiObject>> roots = ModelRoots(objects, footer);
    std::vector<BlockRef<NiObject>> kept = roots;
    if (sceneRoots) {
        *sceneRoots = SceneRoots(objects, footer);
        kept.insert(kept.end(), sceneRoots->begin(), sceneRoots->end());
    }
    ClearLinksOutside(kept);
    return roots;
}

std::vector<BlockRef<NiObject>> ReadModelRoots(const std::string& fileName,
                                               std::vector<BlockRef<NiObject>>* sceneRoots) {
    PrintFileName(fileName);
    InStream in = InStream::FromFileOrEmpty(fileName);
    return ReadStreamRoots(in, sceneRoots);
}

uint32_t CheckFileVersion(const std::string& fileName) {
    // A file that cannot be opened or read gives no line: no NIF file.
    const InStream start = InStream::FromFileStart(fileName, 128);
    size_t consumed = 0;
    bool tooLong = false;
    const std::string line = FirstLine(start.Bytes(), consumed, tooLong);
    if (!HasNifPrefix(line)) return 0xFFFFFFFE;
    if (!tooLong)
        for (const auto& k : kKnownLines)
            if (line == k.text) return k.version;
    return 0xFFFFFFFF;
}

// Accepts exactly the listed versions, not ranges between them: 0x14000005 is true, while
// 0x0A000102 is false although the header code has branches for it.
bool IsSupportedVersion(FileVersion version) {
    for (const auto& k : kKnownLines)
        if (k.version == version) return true;
    return false;
}

// Packs up to four dotted parts, the first into the highest byte: "10.1" gives 10 << 24 | 1 << 16,
// which is 0x0A010000. Missing parts are 0 and anything after the fourth is ignored.
uint32_t ParseVersion(std::string text) {
    uint32_t result = 0;
    int part = 3;
    size_t pos = 0;
    while (part >= 0 && pos < text.size()) {
        const size_t dot = text.find('.', pos);
        const std::string piece = text.substr(pos, dot == std::string::npos ? std::string::npos : dot - pos);
        // Digits by hand: a part that does not start with a number is 0, and a
        // negative or oversized part makes the whole text invalid.
        if (!piece.empty() && piece[0] == '-') return 0xFFFFFFFE;
        uint32_t n = 0;
        for (char c : piece) {
            if (c < '0' || c > '9') break;
            n = n * 10 + static_cast<uint32_t>(c - '0');
            // Testing after each digit keeps `n` at 2559 or less, so a long row of digits cannot
            // overflow and come out as a small number.
            if (n > 255) return 0xFFFFFFFE;
        }
        result |= n << (8 * part);
        if (dot == std::string::npos) break;
        pos = dot + 1;
        --part;
    }
    // Zero is no version, so empty text, "0.0" and text without leading digits all give the error
    // value.
    return result == 0 ? 0xFFFFFFFE : result;
}

// Adds to what the maps already hold, so calls for several roots continue one numbering. A block's
// index is the size of the map before it is added.
void BuildLinkMap(const BlockRef<NiObject>& root, TypeMap& types, LinkMap& links) {
    for (NiObject* block : ReachableBlocks(root.Get())) {
        if (links.count(static_cast<const NiObject*>(block))) continue;
        const uint32_t index = static_cast<uint32_t>(links.size());
        // The key is a counted reference, so the map keeps its blocks alive. The lookup above
        // takes the plain pointer and counts nothing.
        links.emplace(BlockRef<NiObject>(block), index);
        const ObjectType* type = &block->TypeObject();
        if (!types.count(type)) {
            const uint32_t t = static_cast<uint32_t>(types.size());
            types.emplace(type, t);
        }
    }
}

namespace {
void WritePrefix(OutStream& out, NiObject& b, FileVersion version) {
    if (version < 0x05000001)
        PutString(b.TypeObject().Name(), out);
    else if (version <= 0x0A010000)
        PutUInt32(0, out);
}

// What the reader would refuse of a file of this version holding blocks of
// these classes, refused before anything is written.
void CheckWritableVersion(FileVersion version) {
    if (version >= 0x05000001 && version < 0x0A000100)
        throw std::runtime_error(
            "Cannot write a file of version " + VersionText(version) +
            ": files of that version name their blocks through a type list their header "
            "does not hold, so the file would not read back.");
}

// The classes are checked in the order of their type objects' addresses, so
// that of several classes the same one is named.
void CheckWritable(std::vector<const ObjectType*> classes, FileVersion version) {
    CheckWritableVersion(version);
    std::sort(classes.begin(), classes.end(), std::less<const ObjectType*>());
    for (const ObjectType* type : classes) {
        const std::string& name = type->Name();
        if (!BlockRegistry::Instance().IsCreatable(name))
            throw std::runtime_error("Cannot write a block of the abstract class " + name +
                                     ": a file cannot name it, so it would not read back.");
        if (version >= 0x05000001) continue;
        const std::string two = name.substr(0, 2);
        if (name.size() < 6 || name.size() > 30 || (two != "Ni" && two != "Ro" && two != "Av"))
            throw std::runtime_error(
                "Cannot write a block of class " + name + " at version " + VersionText(version) +
                ": files before 5.0.0.1 name each block in place, and their reader takes only "
                "names of 6 to 30 characters beginning with Ni, Ro or Av.");
    }
}

// Every block but the roots, which the footer names, must be named by an
// owning link the version stores: a block that only a link of other versions
// holds would not be part of the trees read back.
void CheckAllHeld(const std::vector<NiObject*>& blocks, const LinkMap& links, FileVersion version) {
    for (size_t i = 0; i < blocks.size(); ++i) {
        // The marks are set while the blocks are written and for the roots afterwards, so this
        // check can run only after both.
        if (links.named[i]) continue;
        std::string holder;
        // Searches for the first block that owns the lost one in memory, to name it in the
        // message. The search over all links runs only when the write is about to be refused.
        for (size_t j = 0; j < blocks.size() && holder.empty(); ++j)
            for (const auto& owned : blocks[j]->OwnedLinks())
                if (owned.Get() == blocks[i]) {
                    holder =
                        "block " + std::to_string(j) + " (" + blocks[j]->TypeObject().Name() + ")";
                    break;
                }
        throw std::runtime_error("Cannot write block " + std::to_string(i) + " (" +
                                 blocks[i]->TypeObject().Name() + ") at version " +
                                 VersionText(version) +
                                 ": files of that version do not store the link through which " +
                                 holder + " holds it, so it would be lost.");
    }
}

// A write's temporary changes to the tree, undone when the write ends.
struct TreeChanges {
    std::vector<std::function<void()>> undo;
    TreeChanges() = default;
    TreeChanges(const TreeChanges&) = delete;
    TreeChanges& operator=(const TreeChanges&) = delete;
    // Undoing runs backwards, so a change that built on an earlier one is taken back first. As a
    // destructor it also runs when the write throws, and copying is disabled so that nothing is
    // undone twice.
    ~TreeChanges() {
        for (auto it = undo.rbegin(); it != undo.rend(); ++it)
            (*it)();
    }
};

// The place of the block's class in the list of classes met so far, which
// it joins when new: a file holds blocks of a few classes only.
size_t TypeNumber(std::vector<const ObjectType*>& types, const NiObject* block) {
    // Numbers follow the order of first meeting: blocks of classes X, Y, X give 0, 1, 0 and the
    // list X, Y. The block must not be null.
    const ObjectType* type = &block->TypeObject();
    const auto it = std::find(types.begin(), types.end(), type);
    if (it != types.end()) return static_cast<size_t>(it - types.begin());
    types.push_back(type);
    return types.size() - 1;
}

// A refused write leaves the stream as it was.
void Append(OutStream& out, OutStream&& body) {
    // A target at position 0 is replaced by the finished body; otherwise the body goes behind what
    // is already there.
    if (out.Tell() == 0)
        out = std::move(body);
    else
        out.WriteBytes(body.str().data(), body.str().size());
}
} // namespace

void WriteStream(OutStream& result, const BlockRef<NiObject>& root, FileVersion version,
                 UserVersion user, const FileHeader* like) {
    WriteStream(result, std::vector<BlockRef<NiObject>>{root}, version, user, like);
}

void WriteStream(OutStream& result, const std::vector<BlockRef<NiObject>>& roots,
                 FileVersion version, UserVersion user, const FileHeader* like) {
    CheckWritableVersion(version);
    const SceneGraphHooks& scene = BlockRegistry::Instance().SceneGraph();
    // Each block's index in the file is its number in the walk over the
    // roots' trees, one after the other.
    const auto number = [&](BlockNumbers& numbers) {
        for (const auto& root : roots)
            Reach(root.Get(), numbers);
    };
    // Links go where the version keeps them, for this write only; a block
    // that several trees share moves once.
    TreeChanges changes;
    if (scene.storeForVersion) {
        BlockNumbers all;
        number(all);
        scene.storeForVersion(all.Take(), version, user, changes.undo);
    }
    BlockNumbers numbers;
    number(numbers);
    const std::vector<NiObject*>& blocks = numbers.Blocks();
    LinkMap links;
    links.numbered = &numbers;
    std::vector<const ObjectType*> typeList;
    std::vector<uint16_t> typeIndex;
    typeIndex.reserve(blocks.size());
    for (NiObject* b : blocks) typeIndex.push_back(static_cast<uint16_t>(TypeNumber(typeList, b)));
    CheckWritable(typeList, version);
    OutStream out;

    FileHeader header;
    if (like) {
        header.endianType = like->endianType;
        header.unknownInt1 = like->unknownInt1;
        header.unknownInt3 = like->unknownInt3;
        header.creator = like->creator;
        header.exportType = like->exportType;
        header.exportScript = like->exportScript;
        header.unknownInt2 = like->unknownInt2;
    }
    header.version = version;
    header.userVersion = user;
    for (const ObjectType* t : typeList) header.blockTypes.push_back(t->Name());
    header.blockTypeIndex = std::move(typeIndex);
    header.Write(out);
    links.named.assign(blocks.size(), false);
    for (NiObject* b : blocks) {
        WritePrefix(out, *b, version);
        b->Write(out, links, version, user);
    }
    for (const auto& root : roots)
        if (root) links.named[numbers.Find(root.Get())] = true;
    CheckAllHeld(blocks, links, version);
    FileFooter footer;
    footer.roots = roots;
    footer.Write(out, links, version, user);
    Append(result, std::move(out));
}

// Writes the list in its given order, without a walk, without moving links between versions and
// without checking that each block is held. The entries must not be null, and a link to a block
// outside the list is stored as 0xFFFFFFFF.
void WriteBlocksToStream(OutStream& result, FileHeader header, const ObjectList& objects,
                         const std::vector<uint32_t>& rootIndices) {
    const BlockNumbers numbers(objects);
    LinkMap links;
    links.numbered = &numbers;
    std::vector<const ObjectType*> classes;
    for (const auto& b : objects) TypeNumber(classes, b.Get());
    CheckWritable(classes, header.version);
    OutStream out;
    if (header.version >= 0x0A000100 && header.blockTypeIndex.size() != objects.size())
        throw std::runtime_error("The header's block type index does not match the block list.");
    // Older versions name blocks in place and do not store this index, but FileHeader::Write takes
    // the block count from its length.
    if (header.version < 0x0A000100) header.blockTypeIndex.resize(objects.size());
    header.Write(out);
    for (const auto& b : objects) {
        WritePrefix(out, *b, header.version);
        b->Write(out, links, header.version, header.userVersion);
    }
    PutUInt32(static_cast<uint32_t>(rootIndices.size()), out);
    for (uint32_t index : rootIndices) PutUInt32(index, out);
    Append(result, std::move(out));
}

void WriteModelFile(const std::string& fileName, const BlockRef<NiObject>& root, FileVersion version,
                    UserVersion user) {
    OutStream out;
    // The bytes are complete in memory before the file is opened, so a refused write leaves an
    // existing file unchanged.
    WriteStream(out, root, version, user);
    WriteFileBytes(fileName, out.str());
}

void WriteModelFile(const std::string& fileName, const std::vector<BlockRef<NiObject>>& roots,
                    FileVersion version, UserVersion user) {
    OutStream out;
    WriteStream(out, roots, version, user);
    WriteFileBytes(fileName, out.str());
}

} // namespace Vornik
