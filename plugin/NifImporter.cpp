// The NIF importer: settings, reading, preparation and the order of the
// import phases. The phases themselves live in their own sources.
#include "plugin/NifImporter.h"

#include "plugin/HostTransform.h"
#include "plugin/Paths.h"
#include "plugin/Settings.h"
#include "plugin/Velgrath.h"

#include "blocks/scene/ArrayExtraData.h"
#include "core/NifFile.h"
#include "win32/windows.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <set>

using Vornik::BlockRef;
using Vornik::NiNode;

namespace {

// Every node below the roots, level by level: the roots' children, then
// theirs, each level in the tree's order. Nodes of one name thus come
// outermost first, whichever branch they are in. Each node is listed once:
// a damaged file can make a node its own descendant, or share one subtree
// twice. The roots themselves are not listed.
void CollectChildNodes(const std::vector<BlockRef<NiNode>>& roots,
                       std::vector<BlockRef<NiNode>>& list) {
    std::set<const Vornik::NiObject*> visited;
    for (const auto& root : roots)
        if (root) visited.insert(root.Get());
    std::vector<BlockRef<NiNode>> level;
    for (const auto& root : roots)
        if (root) level.push_back(root);
    while (!level.empty()) {
        std::vector<BlockRef<NiNode>> next;
        for (const auto& node : level)
            for (auto& child : CastBlocks<NiNode>(node->GetChildren()))
                if (visited.insert(child.Get()).second) next.push_back(child);
        list.insert(list.end(), next.begin(), next.end());
        level = std::move(next);
    }
}

} // namespace

// Virtual calls made while this constructor runs reach NifImporter's overrides, not those of a
// derived class; such a class starts from the NoInitialize constructor and calls Initialize
// itself.
NifImporter::NifImporter(const std::string& fileName, ImpInterface* imp, Interface* ip,
                         BOOL suppressPrompts) {
    Initialize(fileName, imp, ip, suppressPrompts);
}

// Needs FileName and MainInterface set beforehand, for the profile and the settings path. UseBiped
// is only a wish here: PrepareImport drops it when BipedCreationEntry is null.
void NifImporter::LoadSettings() {
    SettingsPath = SettingsFilePath(MainInterface);
    SettingsFileExists = FileExists(SettingsPath);
    Profile = nullptr;
    const std::string currentApp = ReadIniString("Velgrath", "CurrentApp", "AUTO");
    Profile = SelectAppProfile(currentApp, FileName);

    // Without a file the defaults are taken as they stand.
    auto readBool = [&](const char* section, const char* key, bool defaultValue) {
        return SettingsFileExists ? ReadIniBool(section, key, defaultValue, SettingsPath)
                                  : defaultValue;
    };
    auto readFloat = [&](const char* section, const char* key, float defaultValue) {
        return SettingsFileExists ? ReadIniFloat(section, key, defaultValue, SettingsPath)
                                  : defaultValue;
    };
    UseBiped = readBool("Velgrath", "UseBiped", false);
    SkeletonCheck = ReadIniString("Velgrath", "SkeletonCheck", "Bip*");
    ShowTextures = readBool("Velgrath", "ShowTextures", true);
    RemoveIllegalFaces = readBool("Velgrath", "RemoveIllegalFaces", true);
    RemoveDegenerateFaces = readBool("Velgrath", "RemoveDegenerateFaces", true);
    EnableAutoSmooth = readBool("Velgrath", "EnableAutoSmooth", true);
    AutoSmoothAngle = readFloat("Velgrath", "AutoSmoothAngle", 30.0f);
    FlipUVTextures = readBool("Velgrath", "FlipUVTextures", true);
    EnableSkinSupport = readBool("Velgrath", "EnableSkinSupport", true);
    BipedHeight = readFloat("BipedImport", "BipedHeight", 131.9f);
    BipedAngle = readFloat("BipedImport", "BipedAngle", 90.0f);
    BipedAnkleAttach = readFloat("BipedImport", "BipedAnkleAttach", 0.2f);
    BipedTrianglePelvis = readBool("BipedImport", "BipedTrianglePelvis", false);
    RemoveUnusedImportedBones = readBool("BipedImport", "RemoveUnusedImportedBones", false);
    ForceRotation = readBool("BipedImport", "ForceRotation", true);
    BrowseForSkeleton = readBool("BipedImport", "BrowseForSkeleton", true);
    DefaultSkeletonName = ReadIniString("BipedImport", "DefaultSkeletonName", "Skeleton.Nif");
    MinBoneWidth = readFloat("BipedImport", "MinBoneWidth", 0.5f);
    MaxBoneWidth = readFloat("BipedImport", "MaxBoneWidth", 3.0f);
    BoneWidthToLengthRatio = readFloat("BipedImport", "BoneWidthToLengthRatio", 0.25f);
    CreateNubsForBones = readBool("BipedImport", "CreateNubsForBones", true);
    ReplaceTCBRotationWithBezier =
        readBool("AnimationImport", "ReplaceTCBRotationWithBezier", true);
    EnableAnimations = readBool("AnimationImport", "EnableAnimations", true);

    GoToSkeletonBindPosition = Profile ? Profile->GoToSkeletonBindPosition : false;
}

void NifImporter::ReadModel() {
    // Every tree the footer's roots lie in: a file may hold more than one.
    FooterRoots = Vornik::ReadModelRoots(win32::NativePath(FileName), &Roots);
    Root = Roots.empty() ? BlockRef<Vornik::NiObject>() : Roots.front();
    CollectNodes();
}

// Must run again whenever Root is replaced by hand, because HasSkeleton, IsBipedFile and
// RemoveUnusedBones read NodeList, not the tree.
void NifImporter::CollectNodes() {
    NodeList.clear();
    CollectChildNodes(CastBlocks<NiNode>(ImportRoots()), NodeList);
    // Nodes of one name keep the listing's order: the first of a name is
    // the outermost, whichever sort the library has.
    std::stable_sort(NodeList.begin(), NodeList.end(), CompareNodesByName);
}

// With Roots {A, B} and Root A the answer is {A, B}; once Root is set to B it is {B}, because
// Roots counts only while Root heads it.
std::vector<BlockRef<Vornik::NiObject>> NifImporter::ImportRoots() const {
    if (!Root) return {};
    if (Roots.empty() || Roots.front() != Root) return {Root};
    return Roots;
}

// Gives the answer a search of ImportRoots would, without building the list, so the tests of the
// two methods must change together.
bool NifImporter::IsImportRoot(const Vornik::NiObject* block) const {
    if (!block) return false;
    if (block == Root.Get()) return true;
    if (Roots.empty() || Roots.front() != Root) return false;
    return std::any_of(Roots.begin(), Roots.end(),
                       [block](const auto& root) { return root.Get() == block; });
}

// Unlike NodeList this holds direct children only, unsorted, and keeps duplicates: a child that
// two roots share appears twice.
std::vector<BlockRef<NiNode>> NifImporter::RootChildNodes() const {
    std::vector<BlockRef<NiNode>> children;
    for (const auto& root : CastBlocks<NiNode>(ImportRoots())) {
        const auto kids = CastBlocks<NiNode>(root->GetChildren());
        children.insert(children.end(), kids.begin(), kids.end());
    }
    return children;
}

INode* NifImporter::HostNodeOf(const Vornik::NiObject* block) const {
    const auto it = HostNodes.find(block);
    return it == HostNodes.end() ? nullptr : it->second;
}

// Bound nodes are passed over so that two blocks of one name get two host nodes: with two scene
// nodes called Bone and the first bound, the second is returned; with both bound, null.
INode* NifImporter::FindFreeHostNode(const std::string& name) const {
    if (name.empty() || !MainInterface) return nullptr;
    INode* first = MainInterface->GetINodeByName(name.c_str());
    if (!first || !BoundHostNodes.count(first)) return first;
    // The first of that name is taken: the next in the same order that is not.
    INode* root = MainInterface->GetRootNode();
    std::vector<INode*> pending;
    std::set<INode*> seen;
    // Children are pushed last to first, so the first is popped first and the walk goes depth
    // first, parent before child. The scene root itself is never compared.
    if (root)
        for (int i = root->NumberOfChildren() - 1; i >= 0; --i)
            pending.push_back(root->GetChildNode(i));
    while (!pending.empty()) {
        INode* node = pending.back();
        pending.pop_back();
        if (!node || !seen.insert(node).second) continue;
        if (name == node->GetName() && !BoundHostNodes.count(node)) return node;
        for (int i = node->NumberOfChildren() - 1; i >= 0; --i)
            pending.push_back(node->GetChildNode(i));
    }
    return nullptr;
}

// HostNodes is keyed by bare address, so BoundBlocks holds a reference to each block: a freed
// block's address could be reused by another. Rebinding a block from X to Y replaces its entry,
// but X stays in BoundHostNodes and is still not free to be found by name.
void NifImporter::BindHostNode(const Vornik::NiObject* block, INode* node) {
    if (!block || !node) return;
    if (HostNodes.emplace(block, node).second)
        BoundBlocks.emplace_back(const_cast<Vornik::NiObject*>(block));
    else
        HostNodes[block] = node;
    ClaimHostNode(node);
}

void NifImporter::ClaimHostNode(INode* node) {
    if (node) BoundHostNodes.insert(node);
}

void NifImporter::GoToBindPose(const std::vector<BlockRef<NiNode>>& nodes) {
    for (const auto& node : nodes)
        if (node && node->IsSkeletonRoot()) node->GoToSkeletonBindPosition();
}

// NodeList leaves the roots out, so a root whose name matches does not count. With the default
// Bip* a node called "bip01 Pelvis" does.
bool NifImporter::HasSkeleton() const {
    return !SkeletonCheck.empty() && !MatchNodes(NodeList, SkeletonCheck).empty();
}

// Reads ModelHasSkeleton, so that must be set first. The front of NodeList is the first node in
// name order, not the topmost of the tree, and it alone is searched for a BSBound.
bool NifImporter::IsBipedFile() const {
    if (!ModelHasSkeleton || NodeList.empty()) return false;
    for (const auto& extra : NodeList.front()->GetExtraData())
        if (Vornik::CastBlock<Vornik::BSBound>(extra)) return true;
    return false;
}

INode* NifImporter::FindHostNodeByName(const std::string& name) const {
    return MainInterface ? MainInterface->GetINodeByName(name.c_str()) : nullptr;
}

// The order matters: ModelHasSkeleton feeds both IsBipedFile and ImportSkeleton, and SkeletonPath
// takes the profile's file before one beside the model may replace it.
void NifImporter::PrepareImport() {
    if (!HasModel()) return;
    if (GoToSkeletonBindPosition && !NodeList.empty()) GoToBindPose(NodeList);
    UseBiped = UseBiped && BipedCreationEntry != nullptr;
    ModelHasSkeleton = HasSkeleton();
    ModelIsBiped = IsBipedFile();
    SkeletonPath = Profile ? Profile->Skeleton : std::string();
    ImportSkeleton = Profile && Profile->UseSkeleton && ModelHasSkeleton;

    // A skeleton file beside the model wins over the profile's.
    if (ImportSkeleton && !DefaultSkeletonName.empty()) {
        if (auto full = GetFullPath(FileName)) {
            char path[MAX_PATH] = {};
            // The copy fits with its terminator because GetFullPath returns only paths shorter
            // than MAX_PATH. The calls below edit the buffer in place: C:\models\a.nif becomes
            // C:\models, then C:\models\, then C:\models\Skeleton.Nif.
            std::memcpy(path, full->path.c_str(), full->path.size() + 1);
            PathRemoveFileSpecA(path);
            if (PathAddBackslashA(path) && PathAppendA(path, DefaultSkeletonName.c_str()) &&
                FileExists(path))
                SkeletonPath = path;
        }
    }
}

bool NifImporter::BrowseSkeletonFile() {
    // The dialog wants label and pattern each ended by a NUL, and one more NUL after the last
    // pair. They are added as characters because appending a literal stops at its first NUL.
    std::string filter = ShortDescriptionText + " (*.NIF)";
    filter += '\0';
    filter += "*.NIF";
    filter += '\0';
    filter += '\0';

    char file[MAX_PATH] = {};
    if (auto full = GetFullPath(SkeletonPath))
        std::memcpy(file, full->path.c_str(), full->path.size() + 1);

    OPENFILENAMEA ofn = {};
    ofn.lStructSize = OPENFILENAMEA_WIN32_SIZE;
    ofn.hwndOwner = MainInterface ? MainInterface->GetMAXHWnd() : nullptr;
    ofn.lpstrFilter = filter.c_str();
    ofn.lpstrFile = file;
    ofn.nMaxFile = MAX_PATH;
    ofn.lpstrTitle = "Browse for Skeleton NIF...";
    ofn.lpstrDefExt = "NIF";
    ofn.Flags =
        OFN_EXPLORER | OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_NOCHANGEDIR | OFN_HIDEREADONLY;
    // Cancel and a failed dialog both end here, with SkeletonPath unchanged.
    if (!GetOpenFileNameA(&ofn)) return false;
    SkeletonPath.assign(file, strnlen(file, sizeof file));
    return true;
}

std::vector<std::pair<std::string, INode*>> NifImporter::BoundBones() const {
    std::vector<std::pair<std::string, INode*>> bones;
    for (const auto& block : BoundBlocks) {
        // A root's dummy holds the placement of the whole tree, not a bone.
        if (IsImportRoot(block.Get())) continue;
        if (const auto net = Vornik::CastBlock<Vornik::NiObjectNET>(block))
            if (INode* node = HostNodeOf(block.Get())) bones.emplace_back(net->GetName(), node);
    }
    return bones;
}

void NifImporter::RemoveUnusedBones(const std::vector<std::pair<std::string, INode*>>& bones) {
    std::vector<std::string> modelNames = CollectNodeNames(NodeList);
    std::sort(modelNames.begin(), modelNames.end());
    bool removed = false;
    for (const auto& [name, node] : bones) {
        if (std::binary_search(modelNames.begin(), modelNames.end(), name)) continue;
        node->Delete(0, 1);
        removed = true;
    }
    if (removed) RefitHostNodes();
}

void NifImporter::RefitHostNodes() {
    // In the order they were bound, parents before their children, so that
    // a parent fitted afterwards cannot move a child already fitted. The
    // removal only takes nodes whose names no block of this import bears,
    // so none of these is gone.
    for (const auto& block : BoundBlocks) {
        const auto object = Vornik::CastBlock<Vornik::NiAVObject>(block);
        INode* node = HostNodeOf(block.Get());
        if (!object || !node) continue;
        try {
            FitHostNode(node, HostPlacementOf(object->GetWorldTransform()));
        } catch (std::exception&) {
            // A damaged parent chain gives the block no place: the node
            // stays where it was put.
        }
    }
}

bool NifImporter::RunImport() {
    const std::vector<BlockRef<NiNode>> rootChildren = RootChildNodes();

    if (ModelIsBiped) {
        // A skeleton file of its own: a Biped or bones, and no meshes.
        if (UseBiped) {
            ImportBiped(NodeList);
        } else {
            ImportRootNodes();
            ImportSkeletonNodes(rootChildren);
        }
    } else {
        std::vector<std::pair<std::string, INode*>> skeletonBones;
        if (ImportSkeleton) {
            if (BrowseForSkeleton) ImportSkeleton = BrowseSkeletonFile();
            if (ImportSkeleton && !SkeletonPath.empty()) {
                // Reads its own settings and profile; an unreadable file throws
                // and ends the whole import.
                NifImporter skeleton(SkeletonPath, ImportInterface, MainInterface, SuppressPrompts);
                if (skeleton.HasModel()) {
                    if (skeleton.UseBiped) {
                        skeleton.ImportBiped(skeleton.NodeList);
                    } else {
                        skeleton.ImportRootNodes();
                        skeleton.ImportSkeletonNodes(skeleton.RootChildNodes());
                        if (RemoveUnusedImportedBones) skeletonBones = skeleton.BoundBones();
                    }
                }
            }
        } else if (ModelHasSkeleton && UseBiped) {
            ImportBiped(NodeList);
        }
        if (HasModel()) {
            // Every root's nodes before any mesh: a mesh links to its
            // parent's host node, and a skin needs its bones.
            ImportRootNodes();
            ImportSkeletonNodes(rootChildren);
            for (const auto& root : ImportRoots())
                ImportRootShapes(root);
            if (ImportSkeleton && RemoveUnusedImportedBones) RemoveUnusedBones(skeletonBones);
        }
    }
    ImportAnimation();
    return true;
}
