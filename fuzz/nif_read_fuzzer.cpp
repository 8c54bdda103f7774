// Reads a NIF file from memory, writes it back in its own block order, lists
// every block verbosely, clones the root and releases everything; then reads
// it again as the root alone (the weak-link cleanup) and writes that tree,
// and as every root its footer names, and writes them all; and strictly
// (each flag gating the data it announces), writing those blocks back.
// Anything but the library's run-time error, any sanitizer report and any
// read that allocates far more than the input could fill is a finding.
#include "FuzzSupport.h"

#include "core/NifFile.h"

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

using namespace Vornik;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    bool read = false;
    try {
        InStream in(bytes);
        FileHeader header;
        FileFooter footer;
        ObjectList objects;
        {
            fuzz::AllocationBound bound("reading", size);
            objects = ReadBlocksFromStream(in, &header, &footer);
        }
        read = true;
        OutStream out;
        WriteBlocksToStream(out, header, objects, footer.rootIndices);
        std::string text = header.AsText(true);
        for (const auto& block : objects)
            text += block->AsText(true);
        text += footer.AsText(true);
        BlockRef<NiObject> root = FindRoot(objects);
        if (root) BlockRef<NiObject> copy = root->Clone(header.version, header.userVersion);
    } catch (const std::runtime_error&) {
    }
    if (!read) return 0;
    try {
        InStream in(bytes);
        in.SetStrict(true);
        FileHeader header;
        FileFooter footer;
        ObjectList objects;
        {
            fuzz::AllocationBound bound("reading strictly", size);
            objects = ReadBlocksFromStream(in, &header, &footer);
        }
        OutStream out;
        WriteBlocksToStream(out, header, objects, footer.rootIndices);
    } catch (const std::runtime_error&) {
    }
    // Read again, as the root alone and as every root the footer names with
    // the scene trees beside them, and written at the file's own version.
    const auto writeBack = [&](const std::vector<BlockRef<NiObject>>& roots) {
        InStream again(bytes);
        FileHeader header;
        header.Read(again);
        OutStream out;
        WriteStream(out, roots, header.version, header.userVersion, &header);
    };
    try {
        InStream in(bytes);
        writeBack({ReadStream(in)});
    } catch (const std::runtime_error&) {
    }
    try {
        InStream in(bytes);
        std::vector<BlockRef<NiObject>> scene;
        writeBack(ReadStreamRoots(in, &scene));
    } catch (const std::runtime_error&) {
    }
    return 0;
}
