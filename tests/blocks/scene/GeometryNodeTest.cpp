// Triangle geometry nodes: layouts per version, the shader fields, binding
// a skin and the skin-deformed vertex positions.
#include "EffectTestSupport.h"

#include "blocks/scene/NiNode.h"
#include "blocks/scene/NiSkinData.h"
#include "blocks/scene/NiSkinInstance.h"
#include "blocks/scene/NiTriShape.h"
#include "blocks/scene/NiTriShapeData.h"
#include "blocks/scene/NiTriStrips.h"
#include "core/Registry.h"

#include <gtest/gtest.h>

using namespace Vornik;
using namespace EffectTest;

namespace {

Bytes ShapeBytes(FileVersion v, uint32_t data, uint32_t skin, bool hasShader,
                 const std::string& shader = "", uint32_t unknown = kNone) {
    Bytes b = AVBytes(v, "Shape");
    b.u32(data).u32(skin);
    if (v >= V(10, 0, 1, 0)) {
        Bool(b, v, hasShader);
        if (hasShader) b.str(shader).u32(unknown);
    }
    return b;
}

TEST(GeometryNode, BothClassesRoundTripAtEachLayout) {
    struct Case {
        FileVersion v;
        bool hasShader;
    } cases[] = {{V(4, 2, 2, 0), false},
                 {V(10, 0, 1, 0), false},
                 {V(10, 0, 1, 0), true},
                 {V(20, 0, 0, 5), true}};
    for (const char* name : {"NiTriShape", "NiTriStrips"}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message()
                         << name << " " << std::hex << c.v << " " << c.hasShader);
            // The position in this list is the link index passed to ShapeBytes: 0 is the data, 1
            // the skin instance, 2 the unknown link. Both shape classes get a NiTriStripsData, so
            // the data link must accept it for NiTriShape too.
            ObjectList objects = {CreateBlock("NiTriStripsData"), CreateBlock("NiSkinInstance"),
                                  CreateBlock("NiNode")};
            // Data and skin push one link each at every version. The unknown link is pushed only
            // when the flag is set, so a reader that always pushed it would shift the links of
            // whatever is resolved next.
            const size_t pushed = AVLinks(c.v) + 2 + (c.hasShader ? 1 : 0);
            auto block = RoundTrip(name, ShapeBytes(c.v, 0, 1, c.hasShader, "Glass", 2), c.v,
                                   objects, pushed);
            auto geom = CastBlock<NiTriBasedGeom>(block);
            ASSERT_TRUE(geom);
            EXPECT_EQ(geom->GetData(), objects[0]);
            EXPECT_EQ(geom->GetSkinInstance(), objects[1]);
            EXPECT_EQ(geom->GetUnknownLink().Get(), c.hasShader ? objects[2].Get() : nullptr);
            EXPECT_EQ(geom->GetShader(), c.hasShader ? "Glass" : "");
            const std::string text = block->AsText(false);
            const std::string tail = c.hasShader ? "  Has Shader:  1\n    Shader Name:  Glass\n"
                                                   "    Unknown Link:  " +
                                                       objects[2]->IdText() + "\n"
                                                 : "  Has Shader:  0\n";
            EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
            EXPECT_NE(text.find("  Skin Instance:  " + objects[1]->IdText() + "\n"),
                      std::string::npos);
        }
    }
}

TEST(GeometryNode, DataThatIsNoGeometryDataFailsTheRead) {
    const FileVersion v = V(20, 0, 0, 5);
    ObjectList objects = {CreateBlock("NiNode")};
    NiTriShape shape;
    InStream in(ShapeBytes(v, 0, kNone, false).str());
    LinkStack links;
    // Read only collects the index and does not check the target's type. It stays outside the try
    // block so that the expected error can come only from ResolveLinks.
    shape.Read(in, links, v, 0);
    try {
        shape.ResolveLinks(objects, links, v, 0);
        ADD_FAILURE() << "a node was taken as geometry data";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Link could not be cast to required type during file read. This NIF "
                               "file may be invalid or improperly understood.");
    }
}

TEST(GeometryNode, TheShaderSetterDrivesTheFlag) {
    const FileVersion v = V(10, 0, 1, 0);
    BlockRef<NiTriShape> shape(new NiTriShape);
    shape->SetShader("Water");
    Bytes tail;
    // Data none, skin none, flag 1, the name, unknown link none. The shape's own fields are
    // written last, so comparing the end of the output leaves the base class bytes out.
    tail.u32(kNone).u32(kNone).u8(1).str("Water").u32(kNone);
    std::string bytes = Written(*shape, v);
    EXPECT_EQ(bytes.substr(bytes.size() - tail.size()), tail.str());
    shape->SetShader("");
    EXPECT_EQ(shape->GetShader(), "");
    bytes = Written(*shape, v);
    Bytes none;
    // An empty name clears the flag, and then neither the name nor the unknown link is written.
    none.u32(kNone).u32(kNone).u8(0);
    EXPECT_EQ(bytes.substr(bytes.size() - none.size()), none.str());

    // The unknown link is owned whatever the flag says.
    BlockRef<NiObject> unknown = CreateBlock("NiNode");
    shape->SetUnknownLink(unknown);
    // Data and skin are unset and the flag is 0 at this point, so the single owned link can only
    // be the unknown one.
    const auto owned = shape->OwnedLinks();
    ASSERT_EQ(owned.size(), 1u);
    EXPECT_EQ(owned.front(), unknown);
}

// Block 0 the shape, 1 its data with two vertices, 2 a skin instance, 3 its
// skin data, 4 the root, 5 a bone; the links are given per case.
struct FileSkin {
    ObjectList objects = {CreateBlock("NiTriShape"),     CreateBlock("NiTriShapeData"),
                          CreateBlock("NiSkinInstance"), CreateBlock("NiSkinData"),
                          CreateBlock("NiNode"),         CreateBlock("NiNode")};
    static constexpr FileVersion v = V(4, 2, 2, 0);

    // Reads one block and resolves its links against objects. AtEnd catches bytes that do not
    // match the layout at this version. A failed assertion returns from Load only, so the
    // constructor carries on with the next block.
    void Load(NiObject& block, const Bytes& bytes) {
        InStream in(bytes.str());
        LinkStack links;
        block.Read(in, links, v, 0);
        ASSERT_TRUE(in.AtEnd());
        block.ResolveLinks(objects, links, v, 0);
    }
    FileSkin(uint32_t data, uint32_t skin, uint32_t skinData, uint32_t root,
             const std::vector<uint32_t>& bones, uint32_t records, uint16_t weightIndex) {
        // The data block is filled directly instead of being read. Its two vertices make 0 and 1
        // the valid weight indices.
        AsBlock<NiTriShapeData>(objects[1])->SetVertices({{1, 0, 0}, {0, 1, 0}});
        Load(*objects[0], ShapeBytes(v, data, skin, false));
        Bytes instance;
        instance.u32(skinData).u32(root).u32(static_cast<uint32_t>(bones.size()));
        for (uint32_t b : bones)
            instance.u32(b);
        Load(*objects[2], instance);
        Bytes skinBytes;
        // Appends a transform that changes nothing: nine rotation values, three of translation and
        // a scale of 1. It is used for the skin as a whole and again for each bone record.
        auto identity = [&] {
            skinBytes.f32(1).f32(0).f32(0).f32(0).f32(1).f32(0).f32(0).f32(0).f32(1);
            skinBytes.f32(0).f32(0).f32(0).f32(1);
        };
        identity();
        // The record count is independent of bones.size(), which lets a case make the two
        // disagree.
        skinBytes.u32(records).u32(kNone).u8(0);
        for (uint32_t i = 0; i < records; ++i) {
            identity();
            // Each record carries a single weight of 1 for vertex weightIndex.
            skinBytes.f32(0).f32(0).f32(0).f32(0).u16(1).u16(weightIndex).f32(1);
        }
        Load(*objects[3], skinBytes);
    }
    NiTriShape& Shape() { return *AsBlock<NiTriShape>(objects[0]); }
};

TEST(GeometryNode, SkinnedPositionsRefuseIncompleteSkinsInOrder) {
    struct Case {
        FileSkin skin;
        std::string message;
    };
    // The first row lacks both data and skin and expects the data message, so the data check has
    // to come first. Each later row breaks one thing only; for example, weight index 2 is one past
    // the last of two vertices.
    Case cases[] = {
        {FileSkin(kNone, kNone, 3, 4, {5}, 1, 0),
         "This NiTriBasedGeom has no NiTriBasedGeomData so there are no vertices to get."},
        {FileSkin(1, kNone, 3, 4, {5}, 1, 0), "This NiTriBasedGeom is not influenced by a skin."},
        {FileSkin(1, 2, kNone, 4, {5}, 1, 0),
         "Skin Data is missing, cannot calculate skin influenced vertex position."},
        {FileSkin(1, 2, 3, 4, {5}, 2, 0), "Skin Instance and Skin Data bone count do not match."},
        {FileSkin(1, 2, 3, kNone, {5}, 1, 0), "Skin Instance is not bound to a skeleton root."},
        {FileSkin(1, 2, 3, 4, {5}, 1, 2), "A weight of bone 0 names vertex 2, but the geometry has "
                                          "only 2 vertices."},
        {FileSkin(1, 2, 3, 4, {kNone}, 1, 0), "Bone 0 of the skin instance is empty, so the skin "
                                              "influenced vertex positions cannot be calculated."},
    };
    for (auto& c : cases) {
        try {
            c.skin.Shape().CalcSkinnedVertexPositions();
            ADD_FAILURE() << "no error for: " << c.message;
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(e.what(), c.message);
        }
    }
    // Complete: a vertex no weight reaches ends at the inverse's translation.
    FileSkin ok(1, 2, 3, 4, {5}, 1, 1);
    const auto result = ok.Shape().CalcSkinnedVertexPositions();
    ASSERT_EQ(result.size(), 2u);
    // Vertex 0 started at (1,0,0), but its weights sum to zero, so nothing of that position
    // survives.
    EXPECT_EQ(result[0], Float3(0, 0, 0));
    // Vertex 1 has full weight on a bone whose transforms are all identity, so it keeps its place.
    EXPECT_EQ(result[1], Float3(0, 1, 0));
}

// A root with bones a at (1,0,0) and b at (0,1,0), listed before a shape at
// (0,0,3) whose vertex 0 follows a, vertex 1 both bones by half, and vertex 2
// nothing.
struct TwoBoneSkin {
    BlockRef<NiNode> root{new NiNode}, a{new NiNode}, b{new NiNode};
    BlockRef<NiTriShape> shape{new NiTriShape};
    BlockRef<NiTriShapeData> data{new NiTriShapeData};
    TwoBoneSkin() {
        a->SetLocalTranslation({1, 0, 0});
        b->SetLocalTranslation({0, 1, 0});
        shape->SetLocalTranslation({0, 0, 3});
        root->AddChild(a);
        root->AddChild(b);
        root->AddChild(shape);
        data->SetVertices({{2, 0, 0}, {2, 0, 0}, {5, 5, 5}});
        shape->SetData(data);
    }
    // Weights can be set only after BindSkin, which creates the skin data. The first argument of
    // SetBoneWeights is the position in the bone list, so 0 is a and 1 is b.
    void Bind() {
        shape->BindSkin(root, {a, b});
        auto skinData = shape->GetSkinInstance()->GetSkinData();
        skinData->SetBoneWeights(0, {{0, 1.0f}, {1, 0.5f}});
        skinData->SetBoneWeights(1, {{1, 0.5f}});
    }
};

void ExpectNear(const std::vector<Float3>& got, const std::vector<Float3>& want) {
    // Guards the loop, which indexes want by the size of got.
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_NEAR(got[i].x, want[i].x, 1e-5) << "vertex " << i;
        EXPECT_NEAR(got[i].y, want[i].y, 1e-5) << "vertex " << i;
        EXPECT_NEAR(got[i].z, want[i].z, 1e-5) << "vertex " << i;
    }
}

TEST(GeometryNode, SkinnedPositionsFollowTheBones) {
    TwoBoneSkin s;
    s.Bind();
    // At the bind pose the weighted vertices stay where they are.
    ExpectNear(s.shape->CalcSkinnedVertexPositions(), {{2, 0, 0}, {2, 0, 0}, {0, 0, -3}});
    // Bone a turned a quarter about z: the offset carries the vertex into a's
    // space first, then a's new world transform carries it back out.
    s.a->SetLocalRotation(Mat33(0, 1, 0, -1, 0, 0, 0, 0, 1));
    // Vertex 0 is (2,0,3) in the world and (1,0,3) relative to a. The turn takes x to y, giving
    // (0,1,3), and a's translation makes that (1,1,3), or (1,1,0) in the shape's space. Vertex 1
    // averages this with the (2,0,0) that the unmoved b still gives: (1.5,0.5,0).
    ExpectNear(s.shape->CalcSkinnedVertexPositions(), {{1, 1, 0}, {1.5f, 0.5f, 0}, {0, 0, -3}});
}

TEST(GeometryNode, BindingAndUnbinding) {
    TwoBoneSkin s;
    s.Bind();
    {
        // This reference goes out of scope before the unbind below.
        const auto first = s.shape->GetSkinInstance();
        ASSERT_TRUE(first);
        EXPECT_TRUE(s.root->IsSkeletonRoot());
        EXPECT_EQ(first->GetSkinData()->GetBoneCount(), 2);
        try {
            s.shape->BindSkin(s.root, {s.a});
            ADD_FAILURE() << "bound twice";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "You have attempted to re-bind a skin that is already bound.  "
                                   "Unbind it first.");
        }
        // The refused second bind must leave the existing instance in place.
        EXPECT_EQ(s.shape->GetSkinInstance(), first);
    }
    s.shape->UnbindSkin();
    EXPECT_FALSE(s.shape->GetSkinInstance());
    // Binding again works only because the unbind cleared the instance. The count of 1 shows that
    // the earlier two bones were not carried over.
    s.shape->BindSkin(s.root, {s.b});
    EXPECT_EQ(s.shape->GetSkinInstance()->GetBoneCount(), 1);
    s.shape->UnbindSkin();
    EXPECT_FALSE(s.root->IsSkeletonRoot());

    // A bone outside the root, or no root at all: the node stays unskinned.
    BlockRef<NiNode> stranger(new NiNode);
    // The first bone is valid and the second is not, so a bind that fails partway must leave
    // neither an instance on the shape nor the skeleton root mark on the node.
    EXPECT_THROW(s.shape->BindSkin(s.root, {s.a, stranger}), std::runtime_error);
    EXPECT_THROW(s.shape->BindSkin(BlockRef<NiNode>(), {}), std::runtime_error);
    EXPECT_FALSE(s.shape->GetSkinInstance());
    EXPECT_FALSE(s.root->IsSkeletonRoot());
}

} // namespace
