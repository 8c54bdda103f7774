// The scene-graph leaf that places a mesh: its vertex data, the skin that
// deforms it, and from 10.0.1.0 an optional shader name.
#pragma once

#include "blocks/scene/NiAVObject.h"
#include "blocks/scene/NiSkinInstance.h"
#include "blocks/scene/NiTriBasedGeomData.h"
#include "core/Block.h"

#include <string>
#include <vector>

namespace Vornik {

class NiNode;

class NiTriBasedGeom : public NiAVObject {
    VORNIK_BLOCK(NiTriBasedGeom, NiAVObject)
public:
    NiTriBasedGeom();
    ~NiTriBasedGeom() override;

    BlockRef<NiTriBasedGeomData> GetData() const { return data; }
    void SetData(const BlockRef<NiTriBasedGeomData>& d) { data = d; }
    BlockRef<NiSkinInstance> GetSkinInstance() const { return skinInstance; }
    // The name whatever "Has Shader" says.
    std::string GetShader() const { return shaderName; }
    // An empty name clears "Has Shader".
    void SetShader(const std::string& name);
    BlockRef<NiObject> GetUnknownLink() const { return unknownLink; }
    void SetUnknownLink(const BlockRef<NiObject>& l) { unknownLink = l; }

    // Skins this node to the bones below the root, with the bind pose taken
    // from the world transforms as they stand now. On failure the node stays
    // unskinned.
    void BindSkin(const BlockRef<NiNode>& skeletonRoot, const std::vector<BlockRef<NiNode>>& bones);
    void UnbindSkin();
    // The vertices as the skin deforms them, in this node's own space.
    std::vector<Float3> CalcSkinnedVertexPositions() const;

private:
    BlockRef<NiTriBasedGeomData> data;
    BlockRef<NiSkinInstance> skinInstance;
    VBool hasShader = false;
    std::string shaderName;
    BlockRef<NiObject> unknownLink;
};

} // namespace Vornik
