// The importer of a NIF file: reads the model, lists its nodes and runs the
// import phases in their fixed order.
#pragma once

#include "plugin/BaseImporter.h"
#include "plugin/HostTransform.h"
#include "plugin/Match.h"

#include "blocks/anim/NiKeyframeData.h"
#include "blocks/scene/NiNode.h"
#include "core/NiObject.h"
#include "host/sdk.h"

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

class NifImporter : public BaseImporter {
public:
    NifImporter(const std::string& fileName, ImpInterface* imp, Interface* ip,
                BOOL suppressPrompts);
    ~NifImporter() override = default;

    void LoadSettings() override;
    void ReadModel() override;
    void PrepareImport() override;
    virtual bool RunImport();

    void CollectNodes();
    void GoToBindPose(const std::vector<Vornik::BlockRef<Vornik::NiNode>>& nodes);
    bool HasSkeleton() const;
    bool IsBipedFile() const;
    // Every root of the file, Root first; {Root} when Roots does not start
    // with it (Root set by hand).
    std::vector<Vornik::BlockRef<Vornik::NiObject>> ImportRoots() const;
    bool IsImportRoot(const Vornik::NiObject* block) const;
    // The child nodes of every root, root by root.
    std::vector<Vornik::BlockRef<Vornik::NiNode>> RootChildNodes() const;

    // The host node of a block: the one this import made or took for it;
    // otherwise a scene node bearing its name that no block of this import
    // has (a node from before the import, a skeleton file's bone, a Biped
    // part). Null for an empty reference, and for a root, which gets no
    // host node of its own.
    template <class T> INode* FindHostNode(const Vornik::BlockRef<T>& block) const {
        if (!block) return nullptr;
        if (INode* bound = HostNodeOf(block.Get())) return bound;
        return IsImportRoot(block.Get()) ? nullptr : FindFreeHostNode(block->GetName());
    }
    INode* HostNodeOf(const Vornik::NiObject* block) const;
    // The first scene node of that name that no block of this import has;
    // null for the empty name.
    INode* FindFreeHostNode(const std::string& name) const;
    // The block's host node from now on.
    void BindHostNode(const Vornik::NiObject* block, INode* node);
    // A node this import made for no block: never found by name for one.
    void ClaimHostNode(INode* node);
    INode* FindHostNodeByName(const std::string& name) const;

    // Asks the user for the skeleton file; false on cancel.
    bool BrowseSkeletonFile();
    // The host node of each block this import made or took one for, with
    // the block's name, in the order they were bound.
    std::vector<std::pair<std::string, INode*>> BoundBones() const;
    // Deletes the host nodes of a skeleton file's blocks (its BoundBones)
    // whose names no model node bears: every one of them, and no other scene
    // node of such a name.
    void RemoveUnusedBones(const std::vector<std::pair<std::string, INode*>>& bones);
    // Puts every host node of this import's blocks back on its block's world
    // placement, after a change of links (a removed parent re-links its
    // children, and the host keeps only what their parts can hold).
    void RefitHostNodes();

    // Settings.
    bool UseBiped = false;
    std::string SkeletonCheck;
    bool ShowTextures = false;
    bool RemoveIllegalFaces = false;
    bool RemoveDegenerateFaces = false;
    bool EnableAutoSmooth = false;
    float AutoSmoothAngle = 0;
    bool FlipUVTextures = false;
    bool EnableSkinSupport = false;
    float BipedHeight = 0;
    float BipedAngle = 0;
    float BipedAnkleAttach = 0;
    bool BipedTrianglePelvis = false;
    bool RemoveUnusedImportedBones = false;
    bool ForceRotation = false;
    bool BrowseForSkeleton = false;
    std::string DefaultSkeletonName;
    float MinBoneWidth = 0;
    float MaxBoneWidth = 0;
    float BoneWidthToLengthRatio = 0;
    bool CreateNubsForBones = false;
    bool ReplaceTCBRotationWithBezier = false;
    bool EnableAnimations = false;

    bool GoToSkeletonBindPosition = false;
    std::string SkeletonPath;
    bool ImportSkeleton = false;
    bool ModelHasSkeleton = false;
    bool ModelIsBiped = false;
    // Every scene-graph root the file's footer names, each to the top of its
    // tree and listed once: the trees the import builds.
    std::vector<Vornik::BlockRef<Vornik::NiObject>> Roots;
    // Every root the footer names, of any class, in footer order (data and
    // properties among them, and roots inside another root's tree): the
    // file's own list, kept beside Roots with the trees it names.
    std::vector<Vornik::BlockRef<Vornik::NiObject>> FooterRoots;
    // Every node below the roots, the roots excluded, in name order; nodes
    // of one name by depth, then in the tree's order (outermost first).
    std::vector<Vornik::BlockRef<Vornik::NiNode>> NodeList;
    // The host node of each block of the file that has one in this import.
    std::map<const Vornik::NiObject*, INode*> HostNodes;
    std::set<INode*> BoundHostNodes;
    // The blocks of HostNodes, kept while their entries are.
    std::vector<Vornik::BlockRef<Vornik::NiObject>> BoundBlocks;

    // --- import phases: declared and defined by the phase sources ---
    // A Biped from the listed skeleton nodes (ImportBiped.cpp); a failure
    // abandons the Biped and the import goes on.
    void ImportBiped(const std::vector<Vornik::BlockRef<Vornik::NiNode>>& nodes);
    // Puts the Biped part named like the block on the block's world position
    // and rotation; with recursive, the parts named like its descendant
    // nodes as well, each part by the first block of its name met depth
    // first. A block no host node is named like is passed over.
    void AlignNode(IBipMaster* biped, const Vornik::BlockRef<Vornik::NiNode>& node, bool recursive);
    // The order of the Biped roots: letters without regard to ASCII case,
    // digit runs as numbers (Bip2 before Bip10), leading zeros first on a
    // tie (Bip01 before Bip1). -1, 0 or 1.
    static int CompareNatural(const std::string& a, const std::string& b);
    // Keyframe animation onto the host nodes (ImportAnimation.cpp): every
    // object below the roots, and a root that is a shape. True when any got
    // keys.
    bool ImportAnimation();
    bool ImportAnimationTree(const std::vector<Vornik::BlockRef<Vornik::NiObjectNET>>& objects);
    // True when the object's keyframe data reached its host node.
    bool ImportNodeAnimation(const Vornik::BlockRef<Vornik::NiObjectNET>& object);
    // The transform controller of the object's host node (FindHostNode);
    // null when there is none or the node is a Biped part.
    Control* FindAnimatableTM(const Vornik::BlockRef<Vornik::NiObjectNET>& object) const;
    // Where an object's keys land on its host node.
    struct KeySpace {
        // From the frame of the file parent, which the keys are local to, to
        // that of the host parent; none when the host node is linked under
        // its parent block's own host node.
        FrameChange frame;
        // The block's own scale, which rotation keys keep; unknown for keys
        // applied with no block.
        bool knownScale = false;
        float scale = 1;
    };
    // Worked out from the static placement: before any keys are written.
    KeySpace KeySpaceOf(const Vornik::BlockRef<Vornik::NiObjectNET>& object) const;
    // The keys as they stand, onto a node with no block behind it.
    bool ApplyKeyframes(Control* tm, const Vornik::BlockRef<Vornik::NiKeyframeData>& data,
                        float offset);
    bool ApplyKeyframes(Control* tm, const Vornik::BlockRef<Vornik::NiKeyframeData>& data,
                        float offset, const KeySpace& space);
    // Bones and dummy helpers (ImportBones.cpp): each listed node and, depth
    // first, its child nodes become host bones or dummies, or move the host
    // nodes that already bear their names. Never throws.
    void ImportSkeletonNodes(const std::vector<Vornik::BlockRef<Vornik::NiNode>>& nodes);
    // A dummy for each root node whose transform is not the identity or that
    // has keys of its own (ImportBones.cpp); never throws.
    void ImportRootNodes();
    void ImportBoneNode(const Vornik::BlockRef<Vornik::NiNode>& node);
    // A host bone from start to end named name, or null.
    INode* CreateBone(const std::string& name, Point3 start, Point3 end, Point3 zAxis);
    // A host dummy helper at position named name, or null.
    INode* CreateHelper(const std::string& name, Point3 position);

    // Meshes (ImportMesh.cpp): every NiTriShape and NiTriStrips below the
    // node. False when an exception ended the walk at this node.
    bool ImportShapeTree(const Vornik::BlockRef<Vornik::NiNode>& node);
    // A root: the shapes below a node, or the root itself as a mesh when it
    // is a shape. False when an exception ended it.
    bool ImportRootShapes(const Vornik::BlockRef<Vornik::NiObject>& root);
    // The shape's Skin modifier and weights (ImportSkin.cpp); false when the
    // shape has no skin instance.
    bool ImportSkin(ImpNode* node, const Vornik::BlockRef<Vornik::NiAVObject>& shape);
    // The shape's standard material and textures (ImportMaterial.cpp).
    void ImportMaterial(ImpNode* node, const Vornik::BlockRef<Vornik::NiAVObject>& shape);
    // A file for the texture name: beside the model, else through the
    // profile's folders, else the name itself (TexturePath.cpp).
    std::string ResolveTexturePath(const std::string& name) const;
    // --- end of import phases ---

protected:
    // For a derived importer, which calls Initialize itself once its own
    // operations are in place.
    struct NoInitialize {};
    explicit NifImporter(NoInitialize) {}
};
