// Owning links of a file that close a cycle: the graph still reads and
// writes back byte for byte, and releasing it frees every block.
#include "blocks/anim/NiKeyframeController.h"
#include "blocks/particles/NiParticleSystemController.h"
#include "blocks/scene/NiNode.h"
#include "blocks/scene/NiTriStrips.h"
#include "blocks/scene/NiValueExtraData.h"
#include "core/NifFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

using namespace Vornik;

namespace {

// The blocks of a file in their order, under a header of that version.
std::string FileOf(const ObjectList& objects, FileVersion v, std::vector<uint32_t> roots = {0}) {
    FileHeader header;
    header.version = v;
    for (const auto& block : objects) {
        const std::string name = block->TypeObject().Name();
        auto it = std::find(header.blockTypes.begin(), header.blockTypes.end(), name);
        if (it == header.blockTypes.end()) it = header.blockTypes.insert(it, name);
        header.blockTypeIndex.push_back(static_cast<uint16_t>(it - header.blockTypes.begin()));
    }
    OutStream out;
    WriteBlocksToStream(out, header, objects, roots);
    return out.str();
}

struct Cycle {
    const char* what;
    FileVersion version;
    // The blocks in file order; `open` undoes the cycle the fixture itself
    // made once the file is written. The block at `holder` is the one left
    // holding an uncounted link after the read.
    std::function<void(ObjectList& blocks, std::function<void()>& open)> build;
    size_t holder;
    // The tree the reader hands out is the file itself (it hangs below the
    // first block, and no parent chain loops).
    bool rootIsTheFile = true;
};

BlockRef<NiNode> Named(const std::string& name) {
    BlockRef<NiNode> node(new NiNode);
    node->SetName(name);
    return node;
}

const Cycle kCycles[] = {
    {"a shape's unknown link names the scene root", V(20, 0, 0, 5),
     [](ObjectList& blocks, std::function<void()>& open) {
         BlockRef<NiNode> root = Named("Scene Root");
         BlockRef<NiTriStrips> shape(new NiTriStrips);
         shape->SetShader("skin");
         shape->SetUnknownLink(root);
         root->AddChild(shape);
         blocks = {root, shape};
         open = [shape] { shape->SetUnknownLink(nullptr); };
     },
     1},
    {"a node's child names its ancestor", V(4, 0, 0, 2),
     [](ObjectList& blocks, std::function<void()>& open) {
         BlockRef<NiNode> root = Named("Scene Root"), middle = Named("Middle"),
                          leaf = Named("Leaf");
         root->AddChild(middle);
         middle->AddChild(leaf);
         leaf->AddChild(root);
         blocks = {root, middle, leaf};
         open = [leaf] { leaf->ClearChildren(); };
     },
     0, false},
    {"a particle controller's emitter names the scene root", V(4, 0, 0, 2),
     [](ObjectList& blocks, std::function<void()>& open) {
         BlockRef<NiNode> root = Named("Scene Root");
         BlockRef<NiParticleSystemController> controller(new NiParticleSystemController);
         controller->SetEmitter(root);
         root->AddController(controller);
         blocks = {root, controller};
         open = [controller] { controller->SetEmitter(nullptr); };
     },
     1},
    {"a controller whose next controller is itself", V(10, 0, 1, 0),
     [](ObjectList& blocks, std::function<void()>& open) {
         BlockRef<NiNode> root = Named("Scene Root");
         BlockRef<NiKeyframeController> controller(new NiKeyframeController);
         root->AddController(controller);
         controller->SetNextController(controller);
         blocks = {root, controller};
         open = [controller] { controller->SetNextController(nullptr); };
     },
     1},
    {"an orphan extra data whose next names itself", V(4, 0, 0, 2),
     [](ObjectList& blocks, std::function<void()>& open) {
         BlockRef<NiStringExtraData> extra(new NiStringExtraData);
         extra->SetData("orphan");
         extra->SetNextExtraData(extra);
         blocks = {Named("Scene Root"), extra};
         open = [extra] { extra->SetNextExtraData(nullptr); };
     },
     1, false},
};

TEST(OwnershipCycle, ReadsWritesBackAndFreesEveryBlock) {
    for (const Cycle& c : kCycles) {
        SCOPED_TRACE(c.what);
        std::string file;
        {
            ObjectList blocks;
            std::function<void()> open;
            c.build(blocks, open);
            file = FileOf(blocks, c.version);
            open();
        }

        InStream in(file);
        FileHeader header;
        FileFooter footer;
        ObjectList objects = ReadBlocksFromStream(in, &header, &footer);
        OutStream again;
        WriteBlocksToStream(again, header, objects, footer.rootIndices);
        EXPECT_EQ(again.str(), file);
        // Once the list lets go, nothing but this reference holds the block
        // that closed the cycle: the rest of the graph is gone.
        BlockRef<NiObject> holder = objects[c.holder];
        footer = FileFooter();
        objects.clear();
        EXPECT_EQ(holder->RefCount(), 1);
        // And it forgot the freed blocks it named.
        const std::string listed = holder->AsText(true);
        EXPECT_EQ(listed.find("{Scene Root}"), std::string::npos);
        EXPECT_EQ(listed.find("{Middle}"), std::string::npos);
        holder = BlockRef<NiObject>();

        // The root alone, as a model is read: it holds the graph, and only
        // the caller holds it.
        InStream model(file);
        BlockRef<NiObject> root = ReadStream(model);
        ASSERT_TRUE(root);
        EXPECT_EQ(root->RefCount(), 1);
        OutStream rewritten;
        WriteStream(rewritten, root, c.version, 0);
        if (c.rootIsTheFile) {
            EXPECT_EQ(rewritten.str(), file);
        }
    }
}

} // namespace
