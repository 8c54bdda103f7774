// The roots a file names, as a program loading it finds them: the footer is
// the last bytes of the file, a uint32 count and that many uint32 block
// indices, and from 10.0.1.0 on the header names the class of every block.
// Both are taken from the bytes here, by code of its own, so that a check
// built on them does not take the writer's (or the reader's) word for
// what a written file holds. What each root reaches is the one thing taken
// from the library's reader: the owning links of a block list read from the
// same bytes, every block of it, with no choice of roots made.
#pragma once

#include "core/NifFile.h"

#include <cstdint>
#include <map>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace FooterCheck {

// One root at its place in the footer.
struct Root {
    bool none = true; // 0xFFFFFFFF
    std::string type; // its class
    // The class of every block an owning link reaches from it, itself
    // included, with their numbers.
    std::map<std::string, size_t> reached;
    bool operator==(const Root&) const = default;
};

struct Footer {
    std::vector<Root> roots;
    // Why the bytes give no footer, or "".
    std::string problem;
    bool operator==(const Footer&) const = default;
};

namespace detail {

class Bytes {
public:
    explicit Bytes(std::string_view b) : b_(b) {}
    bool Has(size_t n) const { return at_ <= b_.size() && b_.size() - at_ >= n; }
    uint32_t U32() { return static_cast<uint32_t>(Le(4)); }
    uint16_t U16() { return static_cast<uint16_t>(Le(2)); }
    uint8_t U8() { return static_cast<uint8_t>(Le(1)); }
    void Skip(size_t n) { at_ = Has(n) ? at_ + n : b_.size() + 1; }
    std::string Text(size_t n) {
        if (!Has(n)) {
            at_ = b_.size() + 1;
            return {};
        }
        std::string s(b_.substr(at_, n));
        at_ += n;
        return s;
    }
    bool Ok() const { return at_ <= b_.size(); }
    size_t At() const { return at_; }
    void Seek(size_t at) { at_ = at; }

private:
    uint64_t Le(size_t n) {
        if (!Has(n)) {
            at_ = b_.size() + 1;
            return 0;
        }
        uint64_t v = 0;
        for (size_t i = 0; i < n; ++i)
            v |= uint64_t(static_cast<unsigned char>(b_[at_ + i])) << (8 * i);
        at_ += n;
        return v;
    }
    std::string_view b_;
    size_t at_ = 0;
};

} // namespace detail

// The header's block count and, from 10.0.1.0 on, the class of each block
// by its index; `problem` when the header cannot be read.
struct HeaderClasses {
    uint32_t version = 0, blocks = 0;
    std::vector<std::string> classes; // empty below 10.0.1.0
    std::string problem;
};

inline HeaderClasses ReadHeaderClasses(std::string_view bytes) {
    HeaderClasses h;
    const size_t lf = bytes.find('\n');
    if (lf == std::string_view::npos) {
        h.problem = "no header line";
        return h;
    }
    detail::Bytes in(bytes);
    in.Seek(lf + 1);
    h.version = in.U32();
    const uint32_t v = h.version;
    if (v >= 0x14000004) in.U8();
    const uint32_t user = v >= 0x0A010000 ? in.U32() : 0;
    h.blocks = in.U32();
    if (v == 0x0A000102) in.U32();
    if (v >= 0x0A010000 && user != 0) in.U32();
    if (v >= 0x0A000102 && user != 0)
        for (int i = 0; i < 3; ++i)
            in.Skip(in.U8());
    if (v >= 0x0A000100) {
        std::vector<std::string> types(in.U16());
        for (auto& t : types) {
            const uint32_t n = in.U32();
            if (!in.Has(n)) break;
            t = in.Text(n);
        }
        if (!in.Has(size_t(h.blocks) * 2)) {
            h.problem = "the header's block type index runs past the end";
            return h;
        }
        for (uint32_t i = 0; i < h.blocks; ++i) {
            const uint16_t t = in.U16();
            if (t >= types.size()) {
                h.problem = "block " + std::to_string(i) + " has no class in the header";
                return h;
            }
            h.classes.push_back(types[t]);
        }
    }
    if (!in.Ok()) h.problem = "the header runs past the end";
    return h;
}

// The indices of a footer of `rootCount` roots at the end of the bytes;
// false when the bytes there are not such a footer.
inline bool TailIndices(std::string_view bytes, uint32_t rootCount, uint32_t blocks,
                        std::vector<uint32_t>& indices) {
    const size_t size = (size_t(rootCount) + 1) * 4;
    if (bytes.size() < size) return false;
    detail::Bytes in(bytes);
    in.Seek(bytes.size() - size);
    if (in.U32() != rootCount) return false;
    indices.clear();
    for (uint32_t i = 0; i < rootCount; ++i) {
        const uint32_t index = in.U32();
        if (index != 0xFFFFFFFF && index >= blocks) return false;
        indices.push_back(index);
    }
    return true;
}

// The footer of a file as its bytes have it. The library reads the same
// bytes once for the block list (every block in file order, whatever the
// footer names), which gives the number of roots to look for at the end,
// each root's reach and, below 10.0.1.0 where the header has no class list,
// its class; the footer at the end of the bytes must be the one it read.
inline Footer ReadFooter(const std::string& bytes) {
    Footer f;
    const HeaderClasses header = ReadHeaderClasses(bytes);
    if (!header.problem.empty()) {
        f.problem = header.problem;
        return f;
    }
    Vornik::ObjectList blocks;
    Vornik::FileFooter read;
    try {
        Vornik::InStream in(bytes);
        blocks = Vornik::ReadBlocksFromStream(in, nullptr, &read);
    } catch (const std::exception& e) {
        f.problem = std::string("does not read: ") + e.what();
        return f;
    }
    if (blocks.size() != header.blocks) {
        f.problem = "the reader found " + std::to_string(blocks.size()) +
                    " blocks where the header counts " + std::to_string(header.blocks);
        return f;
    }
    std::vector<uint32_t> indices;
    if (!TailIndices(bytes, read.numRoots, header.blocks, indices) || indices != read.rootIndices) {
        f.problem = "the file does not end in the footer of " + std::to_string(read.numRoots) +
                    " roots the reader found, each naming a block of the file";
        return f;
    }
    for (uint32_t index : indices) {
        Root r;
        if (index != 0xFFFFFFFF) {
            r.none = false;
            Vornik::NiObject* block = blocks[index].Get();
            r.type = header.classes.empty() ? block->TypeObject().Name() : header.classes[index];
            if (r.type != block->TypeObject().Name()) {
                f.problem = "block " + std::to_string(index) + " is a " + r.type +
                            " by the header but the reader made a " + block->TypeObject().Name();
                return f;
            }
            for (Vornik::NiObject* reached : Vornik::ReachableBlocks(block))
                ++r.reached[reached->TypeObject().Name()];
        }
        f.roots.push_back(std::move(r));
    }
    return f;
}

inline size_t Reached(const Root& r) {
    size_t n = 0;
    for (const auto& [type, count] : r.reached)
        n += count;
    return n;
}

inline std::string Describe(const Footer& f) {
    if (!f.problem.empty()) return f.problem;
    std::ostringstream os;
    os << f.roots.size() << " roots:";
    for (const Root& r : f.roots) {
        if (r.none)
            os << " none";
        else
            os << " " << r.type << "(" << Reached(r) << ")";
    }
    return os.str();
}

// Why `written` does not name what `original` names, or "" when it does:
// the same number of roots, at each place none or a block of the same class
// that reaches as many blocks of each class.
inline std::string Compare(const Footer& original, const Footer& written) {
    if (!written.problem.empty()) return "the written footer: " + written.problem;
    if (original.roots.size() != written.roots.size() || !(original == written))
        return Describe(original) + " became " + Describe(written);
    return "";
}

// The class names a KF file's animation root has.
inline bool IsSequence(const std::string& type) {
    return type == "NiSequenceStreamHelper" || type == "NiControllerSequence";
}

// Whether a footer names an animation root.
inline bool NamesSequence(const Footer& f) {
    if (!f.problem.empty()) return false;
    for (const Root& r : f.roots)
        if (!r.none && IsSequence(r.type)) return true;
    return false;
}

} // namespace FooterCheck
