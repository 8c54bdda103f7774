// A whole NIF file: the header and footer that frame the blocks, reading a
// file into a block graph and writing a block tree back.
#pragma once

#include "core/Files.h"
#include "core/NiObject.h"
#include "core/Stream.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace Vornik {

class FileHeader {
public:
    std::string headerString;
    FileVersion version = 0x04000002;
    uint8_t endianType = 1;
    UserVersion userVersion = 0;
    uint32_t numBlocks = 0;
    uint32_t unknownInt1 = 1;
    uint32_t unknownInt3 = 0;
    std::string creator;
    std::string exportType;
    std::string exportScript;
    uint16_t numBlockTypes = 0;
    std::vector<std::string> blockTypes;
    std::vector<uint16_t> blockTypeIndex;
    uint32_t unknownInt2 = 0;

    void Read(InStream& in);
    void Write(OutStream& out);
    std::string AsText(bool verbose);
};

class FileFooter {
public:
    uint32_t numRoots = 0;
    // Every root the footer names, of any class, in footer order; an empty
    // entry where it names none (0xFFFFFFFF, or an index past the blocks).
    std::vector<BlockRef<NiObject>> roots;
    // The indices as read, for writing a file back in its own block order.
    std::vector<uint32_t> rootIndices;

    void Read(InStream& in, LinkStack& links, FileVersion version, UserVersion user);
    void Write(OutStream& out, const LinkMap& links, FileVersion version, UserVersion user);
    std::string AsText(bool verbose);
};

void ReadHeaderString(std::string& header, InStream& in, FileVersion version);
void WriteHeaderString(const FileHeader& header, OutStream& out, FileVersion version);
std::ostream& PrintHeaderString(std::ostream& os, const std::string& header);

// Reading. ReadModelFile, ReadStream and ReadWrittenTree give one tree: of a
// file whose footer names several roots, only the first root's tree.
BlockRef<NiObject> ReadModelFile(const std::string& fileName);
// Every root the footer names (ModelRoots), with the trees of all of them
// kept; `sceneRoots`, when given, receives the scene-graph trees among them
// (SceneRoots). Prints and fails as ReadModelFile does.
std::vector<BlockRef<NiObject>> ReadModelRoots(const std::string& fileName,
                                               std::vector<BlockRef<NiObject>>* sceneRoots = nullptr);
// The same of a file in memory, printing nothing.
std::vector<BlockRef<NiObject>> ReadStreamRoots(InStream& in,
                                                std::vector<BlockRef<NiObject>>* sceneRoots = nullptr);
BlockRef<NiObject> ReadStream(InStream& in);
// Reads back a tree that WriteStream wrote: its root is block 0, whatever its
// class, where ReadStream would choose a scene-graph object.
BlockRef<NiObject> ReadWrittenTree(InStream& in);
ObjectList ReadBlockList(const std::string& fileName);
// The header and footer as read can be handed back for listings and exact rewrites.
ObjectList ReadBlocksFromStream(InStream& in, FileHeader* headerOut = nullptr,
                                FileFooter* footerOut = nullptr);
BlockRef<NiObject> FindRoot(const ObjectList& objects);
// The file's roots, of a block list and the footer read with it: every root
// the footer names, whatever its class, in order, an empty entry where it
// names none, so that a write of them names what the file named. When the
// footer names no block at all, FindRoot's answer stands for the one root.
std::vector<BlockRef<NiObject>> ModelRoots(const ObjectList& objects, const FileFooter& footer);
// The scene-graph trees among them: each scene-graph root the footer names,
// taken up to the top of its tree, listed once, in footer order; FindRoot's
// answer when the footer names none. What an import builds the scene from.
std::vector<BlockRef<NiObject>> SceneRoots(const ObjectList& objects, const FileFooter& footer);
uint32_t CheckFileVersion(const std::string& fileName);
bool IsSupportedVersion(FileVersion version);
uint32_t ParseVersion(std::string text);

// Holds uncounted every owning link that names a block which already owns
// its holder, walking from the `first` blocks and then from every block in
// list order, so that the counted links form no cycle and releasing the
// list frees every block. Reading a file does this before it returns.
void BreakOwnershipCycles(const ObjectList& objects, const std::vector<NiObject*>& first);

// Every block an owning link reaches from the root, the root included.
std::vector<NiObject*> ReachableBlocks(NiObject* root);

// Writing.
using TypeMap = std::map<const ObjectType*, uint32_t>;
void BuildLinkMap(const BlockRef<NiObject>& root, TypeMap& types, LinkMap& links);
// The footer names the root, whatever its class: programs find a KF file's
// sequence there. `like`, when given, lends the header fields the tree does
// not decide (export strings, endian byte, unknown numbers).
void WriteStream(OutStream& out, const BlockRef<NiObject>& root, FileVersion version,
                 UserVersion user, const FileHeader* like = nullptr);
// Writes the trees of several roots as one file, each block once, the roots'
// trees one after the other and the footer naming every root in order,
// whatever its class (an empty root as none), so that ReadModelRoots gives
// them back. A root inside another root's tree is named where it lies.
void WriteStream(OutStream& out, const std::vector<BlockRef<NiObject>>& roots, FileVersion version,
                 UserVersion user, const FileHeader* like = nullptr);
// Writes a block list in its own order under its header: the exact rewrite of
// a file that was read.
void WriteBlocksToStream(OutStream& out, FileHeader header, const ObjectList& objects,
                         const std::vector<uint32_t>& rootIndices);
void WriteModelFile(const std::string& fileName, const BlockRef<NiObject>& root,
                    FileVersion version, UserVersion user);
void WriteModelFile(const std::string& fileName, const std::vector<BlockRef<NiObject>>& roots,
                    FileVersion version, UserVersion user);

} // namespace Vornik
