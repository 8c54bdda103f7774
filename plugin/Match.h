// Finding things in a block graph: the node-name wildcard match, the typed
// list cast and name lists.
#pragma once

#include "blocks/scene/NiNode.h"
#include "core/NiObject.h"

#include <string>
#include <vector>

// "*" matches any run of characters, "?" any one; letters compare without
// regard to ASCII case.
bool WildcardMatch(const std::string& pattern, const std::string& text);

// The elements that cast to T, in order.
template <class T, class List> std::vector<Vornik::BlockRef<T>> CastBlocks(const List& list) {
    std::vector<Vornik::BlockRef<T>> result;
    for (const auto& element : list)
        if (auto cast = Vornik::CastBlock<T>(element)) result.push_back(std::move(cast));
    return result;
}

// The listed nodes whose names match the pattern, in order.
std::vector<Vornik::BlockRef<Vornik::NiNode>>
MatchNodes(const std::vector<Vornik::BlockRef<Vornik::NiNode>>& nodes, const std::string& pattern);

// The names of the listed nodes, in order.
std::vector<std::string>
CollectNodeNames(const std::vector<Vornik::BlockRef<Vornik::NiNode>>& nodes);

// Byte order of the names, a proper prefix first.
bool CompareNodesByName(const Vornik::BlockRef<Vornik::NiNode>& a,
                        const Vornik::BlockRef<Vornik::NiNode>& b);
