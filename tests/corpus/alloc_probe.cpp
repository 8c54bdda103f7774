// alloc-probe: how much memory a damaged count can make the reader ask for.
// For one block of every class and version found in the files given, every
// small number the block holds is replaced, in turn, by counts near what
// the bytes after it could hold, and zero bytes (the cheapest encoding of
// most elements) follow the block. The block alone is read from those
// bytes; the peak of memory held during that read, divided by the bytes it
// was given, is the block's amplification. The program prints the largest
// per class family and per class.
//
//   alloc-probe [--tail BYTES] [--top N] [--limit FACTOR] FILE-OR-FOLDER...
//
// With --limit, the exit status is 1 when some read exceeded FACTOR.
#include "CorpusFiles.h"

#include "core/NifFile.h"
#include "core/Registry.h"

#include <malloc.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <map>
#include <new>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {
size_t gLive = 0;
size_t gPeak = 0;
bool gCounting = false;

void* Allocate(size_t n) {
    void* p = std::malloc(n ? n : 1);
    if (!p) throw std::bad_alloc();
    if (gCounting) {
        gLive += malloc_usable_size(p);
        gPeak = std::max(gPeak, gLive);
    }
    return p;
}
void Release(void* p) {
    if (!p) return;
    if (gCounting) {
        const size_t n = malloc_usable_size(p);
        gLive = gLive > n ? gLive - n : 0;
    }
    std::free(p);
}
} // namespace

void* operator new(size_t n) { return Allocate(n); }
void* operator new[](size_t n) { return Allocate(n); }
void operator delete(void* p) noexcept { Release(p); }
void operator delete[](void* p) noexcept { Release(p); }
void operator delete(void* p, size_t) noexcept { Release(p); }
void operator delete[](void* p, size_t) noexcept { Release(p); }

using namespace Vornik;
namespace fs = std::filesystem;

namespace {

struct Span {
    std::string className;
    size_t begin, end; // the block's bytes, its prefix excluded
    UserVersion user;
};

// Where each block of a file that reads completely starts and ends.
bool BlockSpans(const std::string& bytes, std::vector<Span>& spans, FileVersion& version) {
    try {
        InStream in(bytes);
        FileHeader header;
        header.Read(in);
        version = header.version;
        if (version >= 0x05000001 && version < 0x0A000100) return false;
        LinkStack links;
        for (uint32_t i = 0; i < header.numBlocks; ++i) {
            std::string name;
            if (version < 0x05000001) {
                name = GetString(in);
            } else {
                if (version <= 0x0A010000) GetUInt32(in);
                name = header.blockTypes.at(header.blockTypeIndex.at(i));
            }
            BlockRef<NiObject> block = CreateBlock(name);
            if (!block) return false;
            const size_t begin = in.Tell();
            block->Read(in, links, version, header.userVersion);
            spans.push_back({name, begin, in.Tell(), header.userVersion});
        }
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// The most memory held at once while `className` reads itself from `bytes`.
size_t PeakOfRead(const std::string& className, const std::string& bytes, FileVersion v,
                  UserVersion user) {
    BlockRef<NiObject> block = CreateBlock(className);
    InStream in(bytes);
    LinkStack links;
    gLive = gPeak = 0;
    gCounting = true;
    try {
        block->Read(in, links, v, user);
    } catch (const std::exception&) {
    }
    links = LinkStack();
    gCounting = false;
    return gPeak;
}

struct Worst {
    double factor = 0;
    std::string where;
};

int Subsystem(const std::string& className) {
    const ClassTreeEntry* e = FindInClassTree(className);
    return e ? e->subsystem : 0;
}

const char* FamilyName(int subsystem) {
    switch (subsystem) {
    case 1:
        return "core";
    case 2:
        return "scene, geometry and material";
    case 3:
        return "animation";
    case 5:
        return "particles";
    case 6:
        return "collision";
    }
    return "other";
}

void Probe(const std::string& file, const std::string& bytes, const Span& span, FileVersion v,
           size_t tail, std::map<std::string, Worst>& byClass) {
    Worst& worst = byClass[span.className];
    const std::string block =
        bytes.substr(span.begin, span.end - span.begin) + std::string(tail, '\0');
    for (size_t at = 0; at < span.end - span.begin; ++at) {
        for (size_t width : {1, 2, 4}) {
            if (at + width > span.end - span.begin) continue;
            uint32_t old = 0;
            std::memcpy(&old, block.data() + at, width);
            if (width == 4 && old > 0xFFFF) continue;
            if (width == 2 && old > 0x0FFF) continue;
            if (width == 1 && old > 0x3F) continue;
            const uint64_t left = block.size() - at - width;
            std::vector<uint64_t> values;
            for (uint64_t k : {1, 2, 3, 4, 5, 6, 8, 10, 12, 14, 16, 20, 24, 28, 32, 36, 40, 48, 64})
                values.push_back(left / k);
            if (width < 4) values.push_back((uint64_t(1) << (8 * width)) - 1);
            for (uint64_t value : values) {
                if (width < 4 && value >= (uint64_t(1) << (8 * width))) continue;
                std::string mutated = block;
                const uint32_t v32 = static_cast<uint32_t>(value);
                std::memcpy(&mutated[at], &v32, width);
                const size_t peak = PeakOfRead(span.className, mutated, v, span.user);
                const double factor = double(peak) / double(mutated.size());
                if (factor > worst.factor) {
                    std::ostringstream os;
                    os << file.substr(0, file.find('#')) << " v" << std::hex << v << std::dec
                       << ", block offset " << at << " width " << width << " value " << value
                       << ": " << peak << " bytes for " << mutated.size();
                    worst = {factor, os.str()};
                }
            }
        }
    }
}

} // namespace

int main(int argc, char** argv) {
    std::cout.rdbuf(nullptr); // the reader's own reports of bad files
    size_t tail = 16384, top = 25;
    double limit = 0;
    std::vector<std::string> inputs;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--tail" && i + 1 < argc)
            tail = std::stoul(argv[++i]);
        else if (arg == "--top" && i + 1 < argc)
            top = std::stoul(argv[++i]);
        else if (arg == "--limit" && i + 1 < argc)
            limit = std::stod(argv[++i]);
        else
            inputs.push_back(arg);
    }
    std::vector<fs::path> files;
    for (const auto& input : inputs)
        CorpusFiles::Add(files, input);
    std::sort(files.begin(), files.end());
    // One block of each class and version: the smallest file that has it.
    std::map<std::pair<std::string, FileVersion>, std::pair<std::string, Span>> chosen;
    std::map<std::string, std::string> contents;
    for (const auto& path : files) {
        const std::string ext = CorpusFiles::Lower(path.extension().string());
        if (ext != ".nif" && ext != ".kf") continue;
        const std::string bytes = CorpusFiles::ReadAll(path);
        std::vector<Span> spans;
        FileVersion v = 0;
        if (!BlockSpans(bytes, spans, v)) continue;
        {
            InStream in(bytes);
            try {
                ReadBlocksFromStream(in);
            } catch (const std::exception&) {
                continue;
            }
        }
        for (const auto& span : spans) {
            auto key = std::make_pair(span.className, v);
            auto it = chosen.find(key);
            if (it == chosen.end() || contents[it->second.first].size() > bytes.size())
                chosen[key] = {path.string(), span};
        }
        contents[path.string()] = bytes;
    }
    // Every class the registry makes, written with its defaults at each
    // version whose layouts differ, stands in where no file has it.
    const FileVersion versions[] = {
        V(4, 0, 0, 2),  V(4, 1, 0, 12), V(4, 2, 0, 2),  V(4, 2, 1, 0),  V(4, 2, 2, 0),
        V(10, 0, 1, 0), V(10, 0, 1, 2), V(10, 0, 1, 3), V(10, 1, 0, 0), V(10, 1, 0, 106),
        V(10, 2, 0, 0), V(20, 0, 0, 4), V(20, 0, 0, 5)};
    for (const ObjectType* type : BlockRegistry::Instance().BuiltTypes()) {
        for (FileVersion v : versions) {
            auto key = std::make_pair(type->Name(), v);
            if (chosen.count(key)) continue;
            BlockRef<NiObject> block = CreateBlock(type->Name());
            if (!block) continue;
            OutStream out;
            try {
                block->Write(out, LinkMap(), v, 0);
            } catch (const std::exception&) {
                continue;
            }
            std::ostringstream name;
            name << "(" << type->Name() << " with its defaults)#" << v;
            contents[name.str()] = out.str();
            chosen[key] = {name.str(), Span{type->Name(), 0, out.str().size(), 0}};
        }
    }
    std::map<std::string, Worst> byClass;
    for (const auto& [key, where] : chosen)
        Probe(where.first, contents[where.first], where.second, key.second, tail, byClass);

    std::map<int, Worst> byFamily;
    for (const auto& [name, worst] : byClass) {
        Worst& f = byFamily[Subsystem(name)];
        if (worst.factor > f.factor) f = {worst.factor, name + " in " + worst.where};
    }
    std::printf("amplification per class family (peak bytes held while a block reads / bytes it "
                "reads from):\n");
    for (const auto& [family, worst] : byFamily)
        std::printf("  %-30s %6.1fx  %s\n", FamilyName(family), worst.factor, worst.where.c_str());
    std::vector<std::pair<double, std::string>> ranked;
    for (const auto& [name, worst] : byClass)
        ranked.push_back({worst.factor, name + "  " + worst.where});
    std::sort(ranked.rbegin(), ranked.rend());
    std::printf("largest per class:\n");
    for (size_t i = 0; i < ranked.size() && i < top; ++i)
        std::printf("  %6.1fx  %s\n", ranked[i].first, ranked[i].second.c_str());
    std::printf("%zu classes probed in %zu (class, version) blocks\n", byClass.size(),
                chosen.size());

    // The block objects themselves: a file may name many blocks of a class
    // whose encoding is small (at the least its two-byte type index, or its
    // type name in old files) while the object is large.
    Worst blocks;
    std::map<std::string, double> blockFactors;
    for (const ObjectType* type : BlockRegistry::Instance().BuiltTypes()) {
        for (FileVersion v : versions) {
            gLive = gPeak = 0;
            gCounting = true;
            BlockRef<NiObject> block = CreateBlock(type->Name());
            gCounting = false;
            if (!block) continue;
            const size_t memory = gPeak;
            OutStream out;
            try {
                block->Write(out, LinkMap(), v, 0);
            } catch (const std::exception&) {
                continue;
            }
            const size_t prefix = v < V(5, 0, 0, 1)     ? 4 + type->Name().size()
                                  : v <= V(10, 1, 0, 0) ? 6
                                                        : 2;
            const double factor = double(memory + 8) / double(out.str().size() + prefix);
            blockFactors[type->Name()] = std::max(blockFactors[type->Name()], factor);
            if (factor > blocks.factor) {
                std::ostringstream os;
                os << type->Name() << " v" << std::hex << v << std::dec << ": " << memory
                   << " bytes of memory for " << out.str().size() << " bytes and a prefix of "
                   << prefix;
                blocks = {factor, os.str()};
            }
        }
    }
    std::printf("block objects: %.1fx at most (%s)\n", blocks.factor, blocks.where.c_str());
    std::vector<std::pair<double, std::string>> rankedBlocks;
    for (const auto& [name, factor] : blockFactors)
        rankedBlocks.push_back({factor, name});
    std::sort(rankedBlocks.rbegin(), rankedBlocks.rend());
    for (size_t i = 0; i < rankedBlocks.size() && i < top; ++i)
        std::printf("  %6.1fx  %s\n", rankedBlocks[i].first, rankedBlocks[i].second.c_str());
    if (limit > 0 && !ranked.empty() && ranked.front().first > limit) return 1;
    return 0;
}
