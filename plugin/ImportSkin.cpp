// A skinned shape's Skin modifier, its bones and per-vertex weights.
#include "plugin/HostTransform.h"
#include "plugin/NifImporter.h"

#include "blocks/scene/NiSkinData.h"
#include "blocks/scene/NiSkinInstance.h"
#include "blocks/scene/NiTriBasedGeom.h"

#include <algorithm>

using namespace Vornik;

namespace {

// Set while a modifier is added, as the host asks of a stack being built.
constexpr DWORD kStackLockFlag = 0x08000000;

// The pairs collected for one vertex, in bone-index order.
struct VertexSkinWeights {
    int vertexIndex = 0;
    int count = 0;
    Tab<INode*> bones;
    Tab<float> weights;
};

// The node's Skin modifier: the first one in its stack, else a new one on a
// new derived object over the node's object.
Modifier* AddSkinModifier(INode* node) {
    Object* obj = node->GetObjectRef();
    if (!obj) return nullptr;
    for (Object* o = obj; o && o->SuperClassID() == GEN_DERIVOB_CLASS_ID;) {
        auto* derived = static_cast<IDerivedObject*>(o);
        for (int i = 0; i < derived->NumModifiers(); ++i) {
            Modifier* m = derived->GetModifier(i);
            if (m && m->ClassID() == SKIN_MODIFIER_CLASS_ID) return m;
        }
        o = derived->GetObjRef();
    }
    IDerivedObject* derived = CreateDerivedObject(obj);
    if (!derived) return nullptr;
    void* instance = CreateInstance(OSM_CLASS_ID, SKIN_MODIFIER_CLASS_ID);
    if (!instance) {
        derived->DeleteThis();
        return nullptr;
    }
    auto* skin = static_cast<Modifier*>(static_cast<Animatable*>(instance));
    derived->SetAFlag(kStackLockFlag);
    derived->AddModifier(skin, nullptr, 0);
    derived->ClearAFlag(kStackLockFlag);
    node->SetObjectRef(derived);
    return skin;
}

} // namespace

bool NifImporter::ImportSkin(ImpNode* importNode, const BlockRef<NiAVObject>& shape) {
    const BlockRef<NiTriBasedGeom> geometry = CastBlock<NiTriBasedGeom>(shape);
    if (!geometry) return false;
    const BlockRef<NiSkinInstance> skinInstance = geometry->GetSkinInstance();
    if (!skinInstance) return false;
    INode* node = importNode->GetINode();
    if (!node) return true;
    const BlockRef<NiSkinData> data = skinInstance->GetSkinData();
    const std::vector<BlockRef<NiNode>> bones = skinInstance->GetBones();

    Modifier* modifier = AddSkinModifier(node);
    if (!modifier) return true;
    TriObject* tri = FindTriObject(node->GetObjectRef());
    if (!modifier->GetInterface(SKIN_INTERFACE_ID)) return true;
    auto* importData =
        static_cast<ISkinImportData*>(modifier->GetInterface(SKIN_IMPORT_INTERFACE_ID));
    if (!importData) return true;

    std::vector<INode*> table(bones.size(), nullptr);
    for (std::size_t i = 0; i < bones.size(); ++i) {
        if (!bones[i]) continue;
        // The bone block's own host node; by name only one this import did
        // not make for another block.
        table[i] = FindHostNode(bones[i]);
        if (table[i]) importData->AddBoneEx(table[i], 1);
    }

    node->EvalWorldState(0, 1);
    MainInterface->ForceCompleteRedraw(1);

    if (!tri || !data) return true;
    const int numVerts = tri->GetMesh().getNumVerts();
    std::vector<VertexSkinWeights> records(static_cast<std::size_t>(std::max(numVerts, 0)));
    // A damaged file may give the data more bone records than the instance
    // has bones; those records have no bone to go to.
    const int boneCount =
        std::min(static_cast<int>(data->GetBoneCount()), static_cast<int>(table.size()));
    for (int i = 0; i < boneCount; ++i) {
        INode* bone = table[static_cast<std::size_t>(i)];
        if (!bone) continue;
        for (const SkinWeight& w : data->GetBoneWeights(i)) {
            if (w.index >= records.size()) continue;
            VertexSkinWeights& record = records[w.index];
            record.vertexIndex = w.index;
            ++record.count;
            record.weights.Append(1, &w.weight);
            record.bones.Append(1, &bone);
        }
    }
    for (VertexSkinWeights& record : records)
        if (record.count != 0)
            importData->AddWeights(node, record.vertexIndex, record.bones, record.weights);
    return true;
}
