// A second reading of a written file that does not take this library's
// reader on trust: the file is read as other readers and engines read it.
//   - Every flag that announces data gates it (InStream::SetStrict), where
//     the ordinary read takes such data whatever the flag holds.
//   - Every link is bound to a block of its field's class (the read refuses
//     any other), and the footer's roots are the blocks the file names.
//   - Every block of the file is reached from the footer's roots through
//     link fields: a block that nothing links is one no reader attaches to
//     the scene, whatever our reader keeps of it.
#pragma once

#include "core/NifFile.h"
#include "core/Registry.h"

#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

namespace StrictRead {

struct Result {
    // The roots as ReadStreamRoots gives them, from the strict read, and
    // every block read, which keeps their weak links' targets alive.
    std::vector<Vornik::BlockRef<Vornik::NiObject>> roots;
    Vornik::ObjectList objects;
    // Empty when the file reads strictly and every block is reached.
    std::string problem;
};

// The blocks of `objects` that no chain of link fields reaches from the
// blocks the footer names, counted by class ("2 NiFoo, 1 NiBar"); empty
// when every block is reached.
inline std::string Unreached(const Vornik::ObjectList& objects,
                             const std::vector<uint32_t>& rootIndices) {
    std::unordered_map<const Vornik::NiObject*, size_t> indexOf;
    for (size_t i = 0; i < objects.size(); ++i)
        indexOf.emplace(objects[i].Get(), i);
    std::vector<bool> reached(objects.size(), false);
    std::vector<size_t> pending;
    for (uint32_t index : rootIndices)
        if (index < objects.size() && !reached[index]) {
            reached[index] = true;
            pending.push_back(index);
        }
    auto& registry = Vornik::BlockRegistry::Instance();
    while (!pending.empty()) {
        Vornik::NiObject* block = objects[pending.back()].Get();
        pending.pop_back();
        for (Vornik::NiObject* target : registry.LinkTargets(*block)) {
            auto it = indexOf.find(target);
            if (it == indexOf.end() || reached[it->second]) continue;
            reached[it->second] = true;
            pending.push_back(it->second);
        }
    }
    std::map<std::string, size_t> byClass;
    for (size_t i = 0; i < objects.size(); ++i)
        if (!reached[i]) ++byClass[objects[i]->TypeObject().Name()];
    std::string text;
    for (const auto& [name, n] : byClass)
        text += (text.empty() ? "" : ", ") + std::to_string(n) + " " + name;
    return text;
}

inline Result Read(const std::string& bytes) {
    Result result;
    try {
        Vornik::InStream in(bytes);
        in.SetStrict(true);
        Vornik::FileFooter footer;
        result.objects = Vornik::ReadBlocksFromStream(in, nullptr, &footer);
        const std::string unreached = Unreached(result.objects, footer.rootIndices);
        if (!unreached.empty())
            result.problem = "no link reaches " + unreached + " from the roots";
        result.roots = Vornik::ModelRoots(result.objects, footer);
    } catch (const std::exception& e) {
        result.problem = std::string("does not read strictly: ") + e.what();
    }
    return result;
}

} // namespace StrictRead
