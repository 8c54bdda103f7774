// link-census: finds the fields of real files that hold a block index as a
// number, which a write would not renumber.
//
// For every NIF or KF file the library reads it lists, by class, the blocks
// that no owning link reaches from the roots its footer names (a write from
// the roots leaves them out), and for each such block every number field of
// the file whose value is its index. Then, over all files, every number
// field whose values name blocks of one class each time they are not "none"
// (0xFFFFFFFF), for several different values: a link the layouts take for a
// number. It ends with
//   links: F files, B blocks, U unreached, N number fields naming blocks
// and exits 1 when U or N is not 0.
#include "CorpusFiles.h"
#include "core/FieldCensus.h"
#include "core/NifFile.h"
#include "core/Registry.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

using namespace Vornik;
namespace fs = std::filesystem;

namespace {

constexpr uint32_t kNone = 0xFFFFFFFF;

// What the values of one number field of one class were, over every file.
struct FieldValues {
    size_t seen = 0, none = 0, outside = 0;
    std::set<uint32_t> distinct;                // the values that are block indices
    std::map<std::string, size_t> targetClass; // the class of the block each names
    std::set<std::string> files;
};

struct Unreached {
    std::string file, className;
    uint32_t index;
    std::vector<std::string> holders; // "block n (class) label"
};

std::string Holder(uint32_t index, const NiObject& block, const std::string& label) {
    return "block " + std::to_string(index) + " (" + block.TypeObject().Name() + ") \"" + label +
           "\"";
}

const ObjectType* TypeNamed(const std::string& name) {
    for (const ObjectType* type : BlockRegistry::Instance().BuiltTypes())
        if (type->Name() == name) return type;
    return nullptr;
}

// The nearest class every named block derives from.
const ObjectType* CommonClass(const FieldValues& v) {
    const ObjectType* common = nullptr;
    for (const auto& [name, n] : v.targetClass) {
        const ObjectType* type = TypeNamed(name);
        if (!common) {
            common = type;
            continue;
        }
        while (common && !type->DerivesFrom(*common)) common = common->Parent();
    }
    return common;
}

// The numbers say nothing of a field that holds one or two values only, or
// whose indices name blocks that share no class below the root class and
// the named-object class, which every scene block derives from.
bool NamesBlocks(const FieldValues& v) {
    if (v.outside != 0 || v.distinct.size() < 3) return false;
    const ObjectType* common = CommonClass(v);
    return common && common->Parent() && common->Name() != "NiObjectNET";
}

} // namespace

int main(int argc, char** argv) {
    const std::vector<fs::path> files = CorpusFiles::Sorted(argc, argv);
    size_t readable = 0, blocks = 0;
    std::vector<Unreached> unreached;
    // By the class that declares the field, version and field: a field may
    // be a link at one version only.
    std::map<std::tuple<std::string, std::string, std::string>, FieldValues> fields;
    std::streambuf* saved = std::cout.rdbuf();
    std::ostringstream sink;
    for (const auto& p : files) {
        const std::string ext = CorpusFiles::Lower(p.extension().string());
        if (ext != ".nif" && ext != ".kf") continue;
        FileHeader header;
        FileFooter footer;
        ObjectList objects;
        std::cout.rdbuf(sink.rdbuf());
        try {
            InStream in(CorpusFiles::ReadAll(p));
            objects = ReadBlocksFromStream(in, &header, &footer);
        } catch (const std::exception&) {
            objects.clear();
        }
        std::cout.rdbuf(saved);
        sink.str("");
        if (objects.empty()) continue;
        ++readable;
        blocks += objects.size();
        const std::string name = p.parent_path().filename().string() + "/" + p.filename().string();

        std::vector<FieldCensus> census;
        census.reserve(objects.size());
        for (const auto& block : objects)
            census.push_back(TakeCensus(*block, header.version, header.userVersion));
        for (size_t i = 0; i < objects.size(); ++i)
            for (const auto& number : census[i].numbers) {
                FieldValues& v = fields[{number.declaredBy->Name(), VersionText(header.version),
                                         number.label}];
                ++v.seen;
                v.files.insert(name);
                if (number.bits == kNone) {
                    ++v.none;
                } else if (number.bits >= objects.size()) {
                    ++v.outside;
                } else {
                    v.distinct.insert(number.bits);
                    ++v.targetClass[objects[number.bits]->TypeObject().Name()];
                }
            }

        // Every root the footer names, of any class: a keyframe file's is a sequence.
        std::set<const NiObject*> reached;
        for (uint32_t root : footer.rootIndices)
            if (root < objects.size())
                for (NiObject* block : ReachableBlocks(objects[root].Get())) reached.insert(block);
        for (size_t i = 0; i < objects.size(); ++i) {
            if (reached.count(objects[i].Get())) continue;
            Unreached u{name, objects[i]->TypeObject().Name(), static_cast<uint32_t>(i), {}};
            for (size_t j = 0; j < objects.size(); ++j)
                for (const auto& number : census[j].numbers)
                    if (number.bits == i)
                        u.holders.push_back(Holder(static_cast<uint32_t>(j), *objects[j], number.label));
            unreached.push_back(std::move(u));
        }
    }

    std::map<std::string, std::set<std::string>> unreachedFiles;
    std::map<std::string, size_t> unreachedCount;
    for (const auto& u : unreached) {
        unreachedFiles[u.className].insert(u.file);
        ++unreachedCount[u.className];
    }
    for (const auto& [className, inFiles] : unreachedFiles) {
        std::cout << "unreached " << className << ": " << unreachedCount[className]
                  << " blocks in " << inFiles.size() << " files\n";
        for (const auto& u : unreached) {
            if (u.className != className) continue;
            std::cout << "  " << u.file << " block " << u.index << ", named as a number by";
            if (u.holders.empty()) std::cout << " no field";
            for (size_t k = 0; k < u.holders.size(); ++k)
                std::cout << (k ? ", " : " ") << u.holders[k];
            std::cout << "\n";
        }
    }
    size_t naming = 0;
    for (const auto& [key, v] : fields) {
        if (!NamesBlocks(v)) continue;
        ++naming;
        const auto& [className, version, label] = key;
        std::cout << "number naming blocks: " << className << " at " << version << " \"" << label
                  << "\": "
                  << v.seen << " values in " << v.files.size() << " files, " << v.none
                  << " none, " << v.distinct.size() << " distinct indices, every one a "
                  << CommonClass(v)->Name() << ":";
        for (const auto& [target, n] : v.targetClass)
            std::cout << " " << n << " " << target;
        std::cout << "\n";
    }
    std::cout << "links: " << readable << " files, " << blocks << " blocks, " << unreached.size()
              << " unreached, " << naming << " number fields naming blocks\n";
    return unreached.empty() && naming == 0 ? 0 : 1;
}
