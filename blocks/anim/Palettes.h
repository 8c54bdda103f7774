// The name tables that controller sequences and managers refer to: one text
// of NUL-ended names addressed by byte offset, and a table of object names
// with back-pointers to the scene objects that bear them.
#pragma once

#include "core/Block.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Vornik {

class NiAVObject;

struct PaletteBuffer {
    std::string palette;
    uint32_t length = 0;
    template <class A> void Fields(A& a) {
        a.field("Palette", palette);
        // The text's length, in every real file.
        a.derived("Length", length, static_cast<uint32_t>(palette.size()));
    }
};

class NiStringPalette : public NiObject {
    VORNIK_BLOCK(NiStringPalette, NiObject)
public:
    std::string GetPalette() const { return palette.palette; }
    // "Length" follows the text when written.
    void SetPalette(const std::string& text) { palette.palette = text; }
    // The name starting at `offset`, up to the next NUL or the end; -1, any
    // other negative offset and offsets at or past the end give "".
    std::string GetSubStr(int16_t offset) const;
    // The offset at which GetSubStr gives `text` back, appending it (with its
    // NUL) when no name ends in it.
    uint32_t AddSubStr(const std::string& text);

private:
    PaletteBuffer palette;
};

struct AVObjectEntry {
    std::string name;
    NiAVObject* object = nullptr; // the scene graph owns the object
    template <class A> void Fields(A& a) {
        a.field("Name", name);
        a.link("Object", object);
    }
};

class NiDefaultAVObjectPalette : public NiObject {
    VORNIK_BLOCK(NiDefaultAVObjectPalette, NiObject)
private:
    uint32_t unknownInt = 0;
    uint32_t numObjs = 0;
    std::vector<AVObjectEntry> objs;
};

} // namespace Vornik
