// What a scene object takes from the nodes above it: the rendering
// properties that apply to it and whether it is drawn at all.
#pragma once

#include "blocks/scene/NiAVObject.h"
#include "blocks/scene/NiProperty.h"

#include <vector>

// The object, then its parent, and so on up to the root. Each object comes
// once: a damaged file whose parent links lead back into themselves ends
// the path where it would repeat.
std::vector<const Vornik::NiAVObject*> PathToRoot(const Vornik::NiAVObject& object);

// The first entry of the list of the class, or an empty reference.
template <class T>
Vornik::BlockRef<T> FindProperty(const std::vector<Vornik::BlockRef<Vornik::NiProperty>>& list) {
    for (const auto& p : list)
        if (auto cast = Vornik::CastBlock<T>(p)) return cast;
    return Vornik::BlockRef<T>();
}

// The property of the class that applies to the object: a node's property
// applies to everything below it, and the nearest of each class wins, the
// object's own first.
template <class T> Vornik::BlockRef<T> FindPathProperty(const Vornik::NiAVObject& object) {
    for (const Vornik::NiAVObject* o : PathToRoot(object))
        if (auto found = FindProperty<T>(o->GetProperties())) return found;
    return Vornik::BlockRef<T>();
}

// A hidden node hides everything below it: true when the object or any
// node above it has its hidden flag (flag bit 0) set.
bool HiddenOnPath(const Vornik::NiAVObject& object);
