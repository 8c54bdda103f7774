// A file of several trees written by the library's own writer, its footer
// naming the blocks given, in their order (an empty one as none).
#pragma once

#include "core/NifFile.h"

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

namespace VornikTest {

// Lists the blocks reachable from the trees, turns each footer root into its position in that
// list, and passes both to the library's writer with a matching header. Every footer root must
// therefore lie in one of the trees.
inline void WriteRootsFile(const std::string& path,
                           const std::vector<Vornik::BlockRef<Vornik::NiObject>>& trees,
                           const std::vector<Vornik::BlockRef<Vornik::NiObject>>& footerRoots,
                           Vornik::FileVersion version = 0x04000002) {
    Vornik::ObjectList blocks;
    // A block that two trees share is listed once, at its first place.
    for (const auto& tree : trees)
        for (Vornik::NiObject* block : Vornik::ReachableBlocks(tree.Get()))
            if (std::find(blocks.begin(), blocks.end(),
                          Vornik::BlockRef<Vornik::NiObject>(block)) == blocks.end())
                blocks.emplace_back(block);
    std::vector<uint32_t> rootIndices;
    for (const auto& root : footerRoots)
        rootIndices.push_back(
            root ? static_cast<uint32_t>(std::find(blocks.begin(), blocks.end(), root) -
                                         blocks.begin())
                 : 0xFFFFFFFFu);
    Vornik::FileHeader header;
    header.version = version;
    if (version >= 0x0A000100) {
        for (const auto& block : blocks) {
            const std::string type = block->TypeObject().Name();
            auto known = std::find(header.blockTypes.begin(), header.blockTypes.end(), type);
            if (known == header.blockTypes.end())
                known = header.blockTypes.insert(header.blockTypes.end(), type);
            header.blockTypeIndex.push_back(
                static_cast<uint16_t>(known - header.blockTypes.begin()));
        }
    }
    Vornik::OutStream out;
    Vornik::WriteBlocksToStream(out, header, blocks, rootIndices);
    // The temporary stream closes at the end of this statement, so the file is complete on return.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << out.str();
}

} // namespace VornikTest
