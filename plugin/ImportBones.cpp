// The file's scene-graph nodes as host bones and dummy helpers.
#include "plugin/HostTransform.h"
#include "plugin/NifImporter.h"
#include "plugin/ScenePath.h"
#include "plugin/objectParams/objectParams.h"

#include "blocks/anim/NiKeyframeController.h"
#include "blocks/anim/NiTransformController.h"
#include "blocks/scene/NiTriBasedGeom.h"

#include <algorithm>
#include <set>

using namespace Vornik;

namespace {

constexpr char kSkippedNodeName[] = "Bounding Box";
constexpr char kNubSuffix[] = " Nub";
constexpr char kCreateBoneFunction[] = "createBone";
// Lengths below this count as zero (float bits 0x35A00000).
constexpr float kZeroLength = 1.1920929e-6f;
constexpr double kChildlessLengthDivisor = 3.0;
const Point3 kBoneZAxis(0, 1, 0);

// What a child adds to its parent bone's length: its distance from the
// parent, or, for geometry placed at the parent's origin, its size.
float ChildBoneLength(const BlockRef<NiAVObject>& child) {
    float length = child->GetLocalTranslation().Magnitude();
    if (length < kZeroLength)
        if (auto geometry = CastBlock<NiTriBasedGeom>(child))
            if (auto data = geometry->GetData()) length = 2.0f * data->GetRadius();
    return length;
}

// One depth-first walk. A node is imported at most once per walk: a damaged
// file can make a node its own descendant.
class BoneWalk {
public:
    explicit BoneWalk(NifImporter& importer) : importer(importer) {}

    void Nodes(const std::vector<BlockRef<NiNode>>& nodes) {
        for (const auto& node : nodes)
            Node(node);
    }

    void Node(const BlockRef<NiNode>& node) {
        // Whatever goes wrong with one node ends that node only; its
        // children's failures are caught by their own calls.
        try {
            Import(node);
        } catch (std::exception&) {
        } catch (...) {
        }
    }

private:
    void Import(const BlockRef<NiNode>& node) {
        if (!node || !visited.insert(node.Get()).second) return;
        // One host node per block: a block already placed in this import
        // (reached again through a damaged file) is not placed twice.
        if (importer.HostNodeOf(node.Get())) return;
        const std::string name = node->GetName();
        const std::vector<BlockRef<NiAVObject>> kids = node->GetChildren();
        const std::vector<BlockRef<NiNode>> kidNodes = CastBlocks<NiNode>(kids);

        if (node->GetFlagBits1To2() == 2 && kids.empty() && name == kSkippedNodeName) return;

        const BlockRef<NiNode> parent = node->GetParent();
        // The whole world transform, the root's own included; a scale of 0
        // or flattened axes still give a finite placement.
        const Mat44 world = node->GetWorldTransform();
        const HostPlacement placement = HostPlacementOf(world);
        const Point3 p = placement.position;
        const Quat q = placement.rotation;
        const float scale = placement.scale;
        const Float3 t(p.x, p.y, p.z);

        // The bone points along world x whatever its rotation: the host
        // only needs a length for its display.
        Float3 end(0, 0, 0);
        if (!kids.empty()) {
            float sum = 0;
            for (const auto& kid : kids)
                sum += ChildBoneLength(kid);
            end = t + Float3(sum / static_cast<float>(kids.size()), 0, 0);
        } else if (parent) {
            const float length = static_cast<float>(node->GetLocalTranslation().Magnitude() /
                                                    kChildlessLengthDivisor);
            end = t + Float3(length, 0, 0);
        }
        const Point3 e(end.x, end.y, end.z);

        // Only a node that this import did not make or take for another
        // block is found by name: one from before, a skeleton file's bone, a
        // Biped part. Two blocks of one name get a host node each.
        INode* hostNode = importer.FindFreeHostNode(name);
        if (hostNode) {
            // Placed in world space while unlinked, then linked back keeping
            // that placement.
            INode* hostParent = hostNode->GetParentNode();
            if (hostParent) hostNode->Detach(0, 1);
            SetNodeTransform(hostNode, p, q, scale, kSetAll, 0);
            if (hostParent) hostParent->AttachChild(hostNode, 1);
            importer.BindHostNode(node.Get(), hostNode);
            FitHostNode(hostNode, placement);
        } else {
            const bool animated = !node->GetControllers().empty();
            const bool dummy = !parent || !parent->GetParent() || !animated;
            if (dummy) {
                hostNode = importer.CreateHelper(name, p);
                if (hostNode) {
                    // The helper takes the block's whole placement, not its
                    // position alone: shapes are linked under it keeping
                    // their local transforms, and must end up where the
                    // file puts them.
                    SetNodeTransform(hostNode, p, q, scale, kSetAll, 0);
                    if (!animated) hostNode->Hide(1);
                }
            } else {
                hostNode = importer.CreateBone(name, p, e, kBoneZAxis);
                if (hostNode) {
                    SetNodeTransform(hostNode, p, q, scale, kSetAll, 0);
                    if (importer.CreateNubsForBones && kidNodes.empty()) {
                        if (INode* nub = importer.CreateHelper(name + kNubSuffix, e)) {
                            // Made by this import: no block of the name takes it.
                            importer.ClaimHostNode(nub);
                            nub->Hide(1);
                            hostNode->AttachChild(nub, 1);
                        }
                    }
                }
            }
            if (!hostNode) return;
            importer.BindHostNode(node.Get(), hostNode);
            // The parent block's own host node, whatever its name; a root
            // has none, and its children stay at the top of the scene.
            if (INode* hostParent = importer.FindHostNode(parent))
                hostParent->AttachChild(hostNode, 1);
            FitHostNode(hostNode, placement);
            hostNode->Hide(HiddenOnPath(*node) ? 1 : 0);
        }
        Nodes(kidNodes);
    }

    NifImporter& importer;
    std::set<const NiObject*> visited;
};

bool IsIdentity(const Mat44& m) {
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            if (m.m[i][j] != (i == j ? 1.0f : 0.0f)) return false;
    return true;
}

// A root that moves, turns or scales its tree, now or under its keys.
bool HasPlacementOfItsOwn(const NiNode& root) {
    if (!IsIdentity(root.GetLocalTransform())) return true;
    for (const auto& controller : root.GetControllers())
        if (CastBlock<NiKeyframeController>(controller) ||
            CastBlock<NiTransformController>(controller))
            return true;
    return false;
}

} // namespace

// A root that places its tree gets a dummy of its own, for its children to
// be linked under: their keys are local to it, and replace only their own
// parts of their placement, so its transform and keys must be held above
// them rather than folded into their static placement. A root that does
// not place its tree gets none: its children stay at the top of the scene.
// The dummy is always new: a node of the root's name from before (another
// file's root) keeps its own tree where it is.
void NifImporter::ImportRootNodes() {
    for (const auto& root : CastBlocks<NiNode>(ImportRoots())) {
        try {
            if (HostNodeOf(root.Get()) || !HasPlacementOfItsOwn(*root)) continue;
            const HostPlacement placement = HostPlacementOf(root->GetWorldTransform());
            INode* hostNode = CreateHelper(root->GetName(), placement.position);
            if (!hostNode) continue;
            BindHostNode(root.Get(), hostNode);
            SetNodeTransform(hostNode, placement.position, placement.rotation, placement.stretch,
                             kSetAll, 0);
            FitHostNode(hostNode, placement);
            hostNode->Hide(HiddenOnPath(*root) ? 1 : 0);
        } catch (std::exception&) {
        } catch (...) {
        }
    }
}

void NifImporter::ImportSkeletonNodes(const std::vector<BlockRef<NiNode>>& nodes) {
    BoneWalk(*this).Nodes(nodes);
}

void NifImporter::ImportBoneNode(const BlockRef<NiNode>& node) { BoneWalk(*this).Node(node); }

INode* NifImporter::CreateBone(const std::string& name, Point3 start, Point3 end, Point3 zAxis) {
    FPInterface* bones = GetCOREInterface(BONE_FP_INTERFACE_ID);
    if (!bones) return nullptr;
    const FunctionID create = bones->FindFn(kCreateBoneFunction);
    FPParams params;
    params.Add(TYPE_POINT3, start).Add(TYPE_POINT3, end).Add(TYPE_POINT3, zAxis);
    FPValue result;
    if (bones->Invoke(create, result, &params) != FPS_OK || result.type != TYPE_INODE) {
        bones->ReleaseInterface();
        return nullptr;
    }
    INode* node = result.n;
    if (!node) return nullptr;
    node->SetName(name.c_str());

    float width = BoneWidthToLengthRatio * Length(end - start);
    width = std::min(width, MaxBoneWidth);
    if (width < MinBoneWidth) width = MinBoneWidth;
    if (Object* obj = node->GetObjectRef()) {
        ReferenceTarget* params0 = obj->GetReference(0);
        SetFloatProperty(params0, "width", width);
        SetFloatProperty(params0, "height", width);
    }
    node->SetBoneNodeOnOff(1, 0);
    return node;
}

INode* NifImporter::CreateHelper(const std::string& name, Point3 position) {
    void* instance = MainInterface->CreateInstance(HELPER_CLASS_ID, DUMMY_HELPER_CLASS_ID);
    if (!instance) return nullptr;
    auto* dummy = static_cast<DummyObject*>(static_cast<Animatable*>(instance));
    dummy->SetBox(Box3(Point3(-1, -1, -1), Point3(1, 1, 1)));
    INode* node = MainInterface->CreateObjectNode(dummy);
    if (!node) return nullptr;
    node->SetName(name.c_str());
    SetNodeTransform(node, position, Quat(0, 0, 0, 1), 1.0f, kSetPosition, 0);
    return node;
}
