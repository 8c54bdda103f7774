// Controllers that switch a skeleton's level of detail: groups of bone
// nodes and, in NiBoneLODController, groups of shapes with the skin
// instances that bind them. Nothing interprets the groups; they are kept so
// that files read, list and write back whole.
#pragma once

#include "blocks/anim/NiTimeController.h"
#include "blocks/scene/NiNode.h"
#include "blocks/scene/NiSkinInstance.h"
#include "blocks/scene/NiTriShape.h"
#include "core/Block.h"

#include <cstdint>
#include <vector>

namespace Vornik {

struct NodeGroup {
    uint32_t numNodes = 0;
    std::vector<BlockRef<NiNode>> nodes;
    template <class A> void Fields(A& a) {
        a.count("Num Nodes", numNodes, nodes);
        a.array("Nodes", nodes);
    }
};

struct LinkPair {
    BlockRef<NiTriShape> shape;
    BlockRef<NiSkinInstance> skinInstance;
    template <class A> void Fields(A& a) {
        a.link("Shape", shape);
        a.link("Skin Instance", skinInstance);
    }
};

struct ShapeGroup {
    uint32_t numLinkPairs = 0;
    std::vector<LinkPair> linkPairs;
    template <class A> void Fields(A& a) {
        a.count("Num Link Pairs", numLinkPairs, linkPairs);
        a.array("Link Pairs", linkPairs);
    }
};

class ABoneLODController : public NiTimeController {
    VORNIK_BLOCK(ABoneLODController, NiTimeController)
public:
    ABoneLODController();
    ~ABoneLODController() override;

private:
    uint32_t unknownInt1 = 0;
    uint32_t numNodeGroups = 0;
    uint32_t unknownInt2 = 0;
    std::vector<NodeGroup> nodeGroups;
};

class NiBoneLODController : public ABoneLODController {
    VORNIK_BLOCK(NiBoneLODController, ABoneLODController)
public:
    NiBoneLODController();
    ~NiBoneLODController() override;

private:
    uint32_t numShapeGroups = 0;
    std::vector<ShapeGroup> shapeGroups;
    uint32_t numShapeGroups2 = 0;
    std::vector<BlockRef<NiTriShape>> shapeGroups2;
};

class NiBSBoneLODController : public ABoneLODController {
    VORNIK_BLOCK(NiBSBoneLODController, ABoneLODController)
};

} // namespace Vornik
