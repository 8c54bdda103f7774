// The NIF importer: settings, reading, preparation and the order of the
// import phases. The phases themselves live in their own sources.
#include "plugin/NifImporter.h"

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

// The children that are nodes, then theirs, each node listed once: a damaged
// file can make a node its own descendant, or share one subtree twice. Kept
// iterative so that a very deep file cannot exhaust the stack.
void CollectChildNodes(const BlockRef<NiNode>& root, std::vector<BlockRef<NiNode>>& list) {
    if (!root) return;
    std::set<const Vornik::NiObject*> visited{root.Get()};
    std::vector<BlockRef<NiNode>> pending{root};
    while (!pending.empty()) {
        BlockRef<NiNode> node = std::move(pending.back());
        pending.pop_back();
        std::vector<BlockRef<NiNode>> fresh;
        for (auto& child : CastBlocks<NiNode>(node->GetChildren()))
            if (visited.insert(child.Get()).second) fresh.push_back(child);
        list.insert(list.end(), fresh.begin(), fresh.end());
        // Reversed onto the stack, so the first child is expanded first.
        pending.insert(pending.end(), fresh.rbegin(), fresh.rend());
    }
}

} // namespace

NifImporter::NifImporter(const std::string& fileName, ImpInterface* imp, Interface* ip,
                         BOOL suppressPrompts) {
    Initialize(fileName, imp, ip, suppressPrompts);
}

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
    Root = Vornik::ReadModelFile(win32::NativePath(FileName));
    CollectNodes();
}

void NifImporter::CollectNodes() {
    NodeList.clear();
    CollectChildNodes(Vornik::CastBlock<NiNode>(Root), NodeList);
    std::sort(NodeList.begin(), NodeList.end(), CompareNodesByName);
}

void NifImporter::GoToBindPose(const std::vector<BlockRef<NiNode>>& nodes) {
    for (const auto& node : nodes)
        if (node && node->IsSkeletonRoot()) node->GoToSkeletonBindPosition();
}

bool NifImporter::HasSkeleton() const {
    return !SkeletonCheck.empty() && !MatchNodes(NodeList, SkeletonCheck).empty();
}

bool NifImporter::IsBipedFile() const {
    if (!ModelHasSkeleton || NodeList.empty()) return false;
    for (const auto& extra : NodeList.front()->GetExtraData())
        if (Vornik::CastBlock<Vornik::BSBound>(extra)) return true;
    return false;
}

INode* NifImporter::FindHostNodeByName(const std::string& name) const {
    return MainInterface ? MainInterface->GetINodeByName(name.c_str()) : nullptr;
}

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
            std::memcpy(path, full->path.c_str(), full->path.size() + 1);
            PathRemoveFileSpecA(path);
            if (PathAddBackslashA(path) && PathAppendA(path, DefaultSkeletonName.c_str()) &&
                FileExists(path))
                SkeletonPath = path;
        }
    }
}

bool NifImporter::BrowseSkeletonFile() {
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
    if (!GetOpenFileNameA(&ofn)) return false;
    SkeletonPath.assign(file, strnlen(file, sizeof file));
    return true;
}

void NifImporter::RemoveUnusedBones(std::vector<std::string> skeletonNames) {
    std::vector<std::string> modelNames = CollectNodeNames(NodeList);
    std::sort(skeletonNames.begin(), skeletonNames.end());
    std::sort(modelNames.begin(), modelNames.end());
    std::vector<std::string> unused;
    std::set_difference(skeletonNames.begin(), skeletonNames.end(), modelNames.begin(),
                        modelNames.end(), std::back_inserter(unused));
    for (const auto& name : unused)
        if (INode* node = FindHostNodeByName(name)) node->Delete(0, 1);
}

bool NifImporter::RunImport() {
    const BlockRef<NiNode> rootNode = Vornik::CastBlock<NiNode>(Root);
    const std::vector<BlockRef<NiNode>> rootChildren =
        rootNode ? CastBlocks<NiNode>(rootNode->GetChildren()) : std::vector<BlockRef<NiNode>>();

    if (ModelIsBiped) {
        // A skeleton file of its own: a Biped or bones, and no meshes.
        if (UseBiped)
            ImportBiped(NodeList);
        else
            ImportSkeletonNodes(rootChildren);
    } else {
        std::vector<std::string> skeletonNames;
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
                        const BlockRef<NiNode> skeletonRoot = Vornik::CastBlock<NiNode>(skeleton.Root);
                        skeleton.ImportSkeletonNodes(
                            skeletonRoot ? CastBlocks<NiNode>(skeletonRoot->GetChildren())
                                         : std::vector<BlockRef<NiNode>>());
                        if (RemoveUnusedImportedBones)
                            skeletonNames = CollectNodeNames(skeleton.NodeList);
                    }
                }
            }
        } else if (ModelHasSkeleton && UseBiped) {
            ImportBiped(NodeList);
        }
        if (HasModel()) {
            ImportSkeletonNodes(rootChildren);
            ImportShapeTree(rootNode);
            if (ImportSkeleton && RemoveUnusedImportedBones)
                RemoveUnusedBones(std::move(skeletonNames));
        }
    }
    ImportAnimation();
    return true;
}
