#include "blocks/TreeUtilities.h"

#include "blocks/anim/NiControllerSequence.h"
#include "blocks/anim/NiInterpolator.h"
#include "blocks/anim/NiKeyframeController.h"
#include "blocks/anim/NiKeyframeData.h"
#include "blocks/anim/NiSequenceStreamHelper.h"
#include "blocks/anim/NiSingleInterpolatorController.h"
#include "blocks/anim/NiTextKeyExtraData.h"
#include "blocks/anim/Palettes.h"
#include "blocks/scene/NiAVObject.h"
#include "blocks/scene/NiExtraData.h"
#include "blocks/scene/NiNode.h"
#include "blocks/scene/NiTriShape.h"
#include "blocks/scene/NiTriStrips.h"
#include "blocks/scene/NiValueExtraData.h"
#include "core/NifFile.h"

#include <algorithm>
#include <iterator>
#include <set>
#include <stdexcept>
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
    return ReadWrittenTree(in);
}

namespace {
// The children of a source node named like a target node join that node;
// those named like a target node themselves stay and merge into theirs in
// turn. The children leave the source node first, since a child has one
// parent.
void MergeChildren(NiNode* into, NiNode* from, NameMap& index, std::set<const NiObject*>& merging) {
    if (into == from || !merging.insert(from).second) return;
    std::vector<BlockRef<NiAVObject>> stay, move;
    std::set<const NiObject*> listed; // a damaged file may list a child twice
    for (const auto& child : from->GetChildren()) {
        if (!child || !listed.insert(child.Get()).second) continue;
        auto named = index.find(child->GetName());
        (named != index.end() && named->second ? stay : move).push_back(child);
    }
    if (!move.empty()) {
        from->ClearChildren();
        for (const auto& child : stay)
            from->AddChild(child);
        for (const auto& child : move)
            into->AddChild(child);
    }
    for (const auto& child : stay)
        if (BlockRef<NiNode> node = CastBlock<NiNode>(child.Get()))
            MergeChildren(index[child->GetName()].Get(), node.Get(), index, merging);
}

void MergeInto(const BlockRef<NiNode>& target, NameMap& index, const BlockRef<NiAVObject>& source,
               std::set<const NiObject*>& merging) {
    if (!source) return;
    auto named = index.find(source->GetName());
    BlockRef<NiNode> sourceNode = CastBlock<NiNode>(source.Get());
    if (named != index.end()) {
        if (sourceNode && named->second)
            MergeChildren(named->second.Get(), sourceNode.Get(), index, merging);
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

void MergeSequence(const BlockRef<NiNode>& target, const BlockRef<NiControllerSequence>& sequence,
                   FileVersion version, UserVersion user) {
    if (!target || !sequence) return;
    NameMap index;
    BuildNameMap(index, target);
    if (BlockRef<NiTextKeyExtraData> keys = sequence->GetTextKeys()) {
        BlockRef<NiExtraData> copy = CastBlock<NiExtraData>(keys->Clone(version, user).Get());
        if (copy) target->AddExtraData(copy, 0x0A000100);
    }
    for (const ControlledBlock& record : sequence->GetControllerData()) {
        std::string nodeName = record.nodeName, controllerType = record.controllerType;
        if (record.stringPalette) {
            // Only the low 16 bits of an offset count.
            nodeName = record.stringPalette->GetSubStr(static_cast<int16_t>(record.nodeNameOffset & 0xFFFF));
            controllerType =
                record.stringPalette->GetSubStr(static_cast<int16_t>(record.controllerTypeOffset & 0xFFFF));
        }
        auto named = index.find(nodeName);
        if (named == index.end() || !named->second) continue;
        NiNode* node = named->second.Get();
        if (record.controller) {
            BlockRef<NiTimeController> copy =
                CastBlock<NiTimeController>(CloneTree(record.controller, version, user).Get());
            if (copy) node->AddController(copy);
        } else if (record.interpolator) {
            for (const auto& controller : node->GetControllers()) {
                if (!controller || controller->TypeObject().Name() != controllerType) continue;
                BlockRef<NiSingleInterpolatorController> single =
                    CastBlock<NiSingleInterpolatorController>(controller.Get());
                if (!single) continue;
                BlockRef<NiInterpolator> copy =
                    CastBlock<NiInterpolator>(CloneTree(record.interpolator, version, user).Get());
                if (!copy) continue;
                single->SetInterpolator(copy);
                break;
            }
        }
    }
}

void SplitKeyframes(const BlockRef<NiObject>& root, BlockRef<NiObject>& model, BlockRef<NiObject>& keyframes,
                    bool gameFlag) {
    BlockRef<NiTextKeyExtraData> textKeys =
        CastBlock<NiTextKeyExtraData>(FindFirstOfType(root, TypeObjectOf<NiTextKeyExtraData>()).Get());
    if (!textKeys) {
        model = nullptr;
        keyframes = nullptr;
        return;
    }
    if (gameFlag) throw std::runtime_error("KF splitting for the requested game is not yet implemented.");
    BlockRef<NiSequenceStreamHelper> helper(new NiSequenceStreamHelper);
    BlockRef<NiTextKeyExtraData> keysCopy(new NiTextKeyExtraData);
    keysCopy->SetKeys(textKeys->GetKeys());
    helper->AddExtraData(keysCopy, 0x0A000100);

    // Old models animate shapes as well as nodes, and their .kf files name them.
    std::vector<std::pair<NiAVObject*, NiKeyframeController*>> animated;
    const ObjectType* const kinds[] = {&TypeObjectOf<NiNode>(), &TypeObjectOf<NiTriShape>(),
                                       &TypeObjectOf<NiTriStrips>()};
    WalkOwned(root.Get(), [&](NiObject* block) {
        if (std::none_of(std::begin(kinds), std::end(kinds),
                         [&](const ObjectType* t) { return block->TypeIs(*t); }))
            return true;
        NiAVObject* object = static_cast<NiAVObject*>(block);
        for (const auto& controller : object->GetControllers()) {
            if (BlockRef<NiKeyframeController> kf = CastBlock<NiKeyframeController>(controller.Get())) {
                animated.emplace_back(object, kf.Get());
                break;
            }
        }
        return true;
    });
    // Real .kf files pair the i-th name with the i-th controller of the chain.
    std::vector<BlockRef<NiKeyframeController>> copies;
    for (const auto& [object, source] : animated) {
        BlockRef<NiStringExtraData> name(new NiStringExtraData);
        name->SetData(object->GetName());
        helper->AddExtraData(name, 0x0A000100);
        BlockRef<NiKeyframeController> controller(new NiKeyframeController);
        controller->SetFlags(source->GetFlags());
        controller->SetFrequency(source->GetFrequency());
        controller->SetPhase(source->GetPhase());
        controller->SetStartTime(source->GetStartTime());
        controller->SetStopTime(source->GetStopTime());
        BlockRef<NiKeyframeData> data(new NiKeyframeData);
        controller->SetData(data);
        // A controller without data gets empty data of its own.
        if (BlockRef<NiKeyframeData> from = source->GetData()) {
            data->SetRotationType(from->GetRotationType());
            data->SetTranslationType(from->GetTranslationType());
            data->SetScaleType(from->GetScaleType());
            data->SetQuaternionKeys(from->GetQuaternionKeys());
            data->SetXRotationType(from->GetXRotationType());
            data->SetXRotationKeys(from->GetXRotationKeys());
            data->SetYRotationType(from->GetYRotationType());
            data->SetYRotationKeys(from->GetYRotationKeys());
            data->SetZRotationType(from->GetZRotationType());
            data->SetZRotationKeys(from->GetZRotationKeys());
            data->SetTranslationKeys(from->GetTranslationKeys());
            data->SetScaleKeys(from->GetScaleKeys());
        }
        copies.push_back(controller);
    }
    // Each controller added goes in front of the chain.
    for (auto it = copies.rbegin(); it != copies.rend(); ++it)
        helper->AddController(*it);
    model = root;
    keyframes = helper;
}

void WriteModelFileWithOption(const std::string& fileName, const BlockRef<NiObject>& root, FileVersion version,
                              int32_t option, bool gameFlag) {
    if (option != 0) {
        if (gameFlag) throw std::runtime_error("Not yet implemented.");
        if (option != 1) throw std::runtime_error("Invalid export option.");
    }
    // The folder ends at the last separator of either kind; the extension is
    // taken from the file name alone, so a dotted folder name cannot shorten it.
    const size_t slash = fileName.find_last_of("\\/");
    const std::string folder = slash == std::string::npos ? std::string() : fileName.substr(0, slash + 1);
    std::string base = fileName.substr(folder.size());
    const size_t dot = base.rfind('.');
    if (dot != std::string::npos) base.resize(dot);
    // Every part is written to memory first, so that a refused write leaves
    // no file behind.
    OutStream whole, keyframePart;
    WriteStream(whole, root, version, 0);
    BlockRef<NiObject> model, keyframes;
    if (option == 1) SplitKeyframes(root, model, keyframes, false);
    if (model) WriteStream(keyframePart, keyframes, version, 0);
    // The files replace their targets together, once all are written: a
    // failed write leaves no model without its keyframes.
    std::vector<FileToWrite> files{{folder + base + ".nif", whole.str()}};
    // The model part is the whole tree.
    if (model) {
        files.push_back({folder + "x" + base + ".nif", whole.str()});
        files.push_back({folder + "x" + base + ".kf", keyframePart.str()});
    }
    WriteFilesTogether(files);
}

} // namespace Vornik
