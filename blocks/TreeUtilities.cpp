#include "blocks/TreeUtilities.h"

#include "blocks/scene/NiAVObject.h"
#include "blocks/scene/NiNode.h"
#include "core/NifFile.h"

#include <set>
#include <vector>

namespace Vornik {

namespace {

// Depth-first pre-order over owned links without recursion. A block met again
// on its own path (an ownership cycle of a damaged file) is not entered again;
// one owned along two separate paths is visited on each.
template <class Visit> void WalkOwned(NiObject* root, Visit visit) {
    if (!root) return;
    struct Frame {
        NiObject* block;
        std::vector<BlockRef<NiObject>> owned;
        size_t next = 0;
    };
    std::vector<Frame> stack;
    std::set<const NiObject*> onPath;
    auto enter = [&](NiObject* b) {
        if (!visit(b)) return false;
        auto owned = b->OwnedLinks();
        stack.push_back({b, {owned.begin(), owned.end()}});
        onPath.insert(b);
        return true;
    };
    if (!enter(root)) return;
    while (!stack.empty()) {
        Frame& top = stack.back();
        if (top.next == top.owned.size()) {
            onPath.erase(top.block);
            stack.pop_back();
            continue;
        }
        NiObject* child = top.owned[top.next++].Get();
        if (child && !onPath.count(child) && !enter(child)) return;
    }
}

} // namespace

BlockRef<NiObject> FindFirstOfType(const BlockRef<NiObject>& root, const ObjectType& type) {
    BlockRef<NiObject> found;
    WalkOwned(root.Get(), [&](NiObject* b) {
        if (b->TypeIs(type)) {
            found = b;
            return false;
        }
        return true;
    });
    return found;
}

std::list<BlockRef<NiObject>> FindAllOfType(const BlockRef<NiObject>& root, const ObjectType& type) {
    std::list<BlockRef<NiObject>> all;
    WalkOwned(root.Get(), [&](NiObject* b) {
        if (b->TypeIs(type)) all.emplace_back(b);
        return true;
    });
    return all;
}

void BuildNameMap(NameMap& index, const BlockRef<NiNode>& node) {
    if (!node) return;
    // Pre-order through child links, with the nodes of the current path
    // guarded against a damaged file's cycles.
    struct Frame {
        NiNode* node;
        std::vector<BlockRef<NiAVObject>> children;
        size_t next = 0;
    };
    std::vector<Frame> stack;
    std::set<const NiNode*> onPath;
    auto enter = [&](NiNode* n) {
        index[n->GetName()] = n;
        stack.push_back({n, n->GetChildren()});
        onPath.insert(n);
    };
    enter(node.Get());
    while (!stack.empty()) {
        Frame& top = stack.back();
        if (top.next == top.children.size()) {
            onPath.erase(top.node);
            stack.pop_back();
            continue;
        }
        BlockRef<NiNode> child = CastBlock<NiNode>(top.children[top.next++].Get());
        if (child && !onPath.count(child.Get())) enter(child.Get());
    }
}

BlockRef<NiObject> CloneTree(const BlockRef<NiObject>& root, FileVersion version, UserVersion user) {
    OutStream out;
    WriteStream(out, root, version, user);
    InStream in(out.Take());
    return ReadStream(in);
}

namespace {
void MergeInto(const BlockRef<NiNode>& target, NameMap& index, const BlockRef<NiAVObject>& source,
               std::set<const NiObject*>& merging) {
    if (!source || !merging.insert(source.Get()).second) return;
    auto named = index.find(source->GetName());
    BlockRef<NiNode> sourceNode = CastBlock<NiNode>(source.Get());
    if (named != index.end()) {
        if (sourceNode)
            for (const auto& child : sourceNode->GetChildren())
                if (child) MergeInto(target, index, child, merging);
        return;
    }
    if (source->GetParentPointer()) return; // only a loose object joins the target root
    if (!sourceNode) {
        target->AddChild(source);
        return;
    }
    // A node the target lacks gives up its children to the target root; they
    // leave the source node first, since a node's child cannot have two parents.
    std::vector<BlockRef<NiAVObject>> children = sourceNode->GetChildren();
    sourceNode->ClearChildren();
    for (const auto& child : children)
        if (child) target->AddChild(child);
}
} // namespace

void MergeNodeTrees(const BlockRef<NiNode>& target, const BlockRef<NiAVObject>& source) {
    if (!target) return;
    NameMap index;
    BuildNameMap(index, target);
    std::set<const NiObject*> merging;
    MergeInto(target, index, source, merging);
}

} // namespace Vornik
