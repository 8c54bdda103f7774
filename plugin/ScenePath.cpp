/*
 * Climbs the parent links from an object into a list, which the hidden test then scans.
 */
#include "plugin/ScenePath.h"

#include "blocks/scene/NiNode.h"

#include <algorithm>
#include <unordered_set>

using namespace Vornik;

std::vector<const NiAVObject*> PathToRoot(const NiAVObject& object) {
    std::vector<const NiAVObject*> path{&object};
    std::unordered_set<const NiAVObject*> seen{&object};
    // Insertion fails on a repeat, so links A to B to A give A, B and stop.
    for (const NiAVObject* p = object.GetParentPointer(); p && seen.insert(p).second;
         p = p->GetParentPointer())
        path.push_back(p);
    return path;
}

bool HiddenOnPath(const NiAVObject& object) {
    // Scanning the finished path keeps looped parent links from hanging this test.
    const std::vector<const NiAVObject*> path = PathToRoot(object);
    return std::any_of(path.begin(), path.end(),
                       [](const NiAVObject* o) { return o->GetFlagBit0(); });
}
