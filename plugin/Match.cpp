/*
 * Matches node names against patterns in which * stands for any run of characters, empty included,
 * and ? for exactly one, with ASCII letter case ignored. The node filter puts names through the
 * matcher and keeps the input order; like the name list, it skips null nodes. The comparison
 * stands apart: it tells case apart and needs both nodes non-null.
 */
#include "plugin/Match.h"

#include <algorithm>

namespace {

// Never through tolower: a name's bytes above 0x7F are negative chars.
int Folded(char c) {
    const auto u = static_cast<unsigned char>(c);
    return u >= 'A' && u <= 'Z' ? u - 'A' + 'a' : u;
}

} // namespace

bool WildcardMatch(const std::string& pattern, const std::string& text) {
    // The end of the pattern reads as -1, which equals no character.
    auto at = [&](size_t i) { return i < pattern.size() ? Folded(pattern[i]) : -1; };
    size_t p = 0, t = 0;
    while (t < text.size() && at(p) != '*') {
        if (at(p) != Folded(text[t]) && at(p) != '?') return false;
        ++p;
        ++t;
    }
    // Text is left here only if a star stopped the first loop, so both marks are set before a
    // mismatch uses them. Each mismatch lets the star take one more character: for a*bc on abbc,
    // the retry starts at the second b.
    size_t starPattern = 0, starText = 0;
    while (t < text.size()) {
        if (at(p) == '*') {
            if (++p == pattern.size()) return true;
            starPattern = p;
            starText = t + 1;
        } else if (at(p) == Folded(text[t]) || at(p) == '?') {
            ++p;
            ++t;
        } else {
            p = starPattern;
            t = starText++;
        }
    }
    while (at(p) == '*')
        ++p;
    return p == pattern.size();
}

std::vector<Vornik::BlockRef<Vornik::NiNode>>
MatchNodes(const std::vector<Vornik::BlockRef<Vornik::NiNode>>& nodes, const std::string& pattern) {
    std::vector<Vornik::BlockRef<Vornik::NiNode>> result;
    for (const auto& node : nodes)
        if (node && WildcardMatch(pattern, node->GetName())) result.push_back(node);
    return result;
}

std::vector<std::string>
CollectNodeNames(const std::vector<Vornik::BlockRef<Vornik::NiNode>>& nodes) {
    std::vector<std::string> names;
    names.reserve(nodes.size());
    for (const auto& node : nodes)
        if (node) names.push_back(node->GetName());
    return names;
}

bool CompareNodesByName(const Vornik::BlockRef<Vornik::NiNode>& a,
                        const Vornik::BlockRef<Vornik::NiNode>& b) {
    return a->GetName() < b->GetName();
}
