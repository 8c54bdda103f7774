// Standard materials from a shape's properties: the material's fields, the
// texture slots' sub-maps, the wire mode and the bitmap textures.
#include "PluginFixture.h"

#include "plugin/NifImporter.h"

#include "blocks/scene/NiMaterialProperty.h"
#include "blocks/scene/NiSourceTexture.h"
#include "blocks/scene/NiTexturingProperty.h"
#include "blocks/scene/NiTriShape.h"
#include "blocks/scene/NiTriShapeData.h"
#include "blocks/scene/NiWireframeProperty.h"

#include <cmath>
#include <map>
#include <memory>

namespace {

using namespace Vornik;

// Every colour channel gets its own value, so a swapped channel or a mixed-up colour shows in the
// expectations. Tests that care about one field call this and then overwrite that field, such as
// the glossiness or the alpha, before the import.
BlockRef<NiMaterialProperty> Material(const std::string& name) {
    BlockRef<NiMaterialProperty> m(new NiMaterialProperty);
    m->SetName(name);
    m->SetAmbientColor(ColorRGB{0.1f, 0.2f, 0.3f});
    m->SetDiffuseColor(ColorRGB{0.4f, 0.5f, 0.6f});
    m->SetSpecularColor(ColorRGB{0.7f, 0.8f, 0.9f});
    m->SetGlossiness(25.0f);
    m->SetAlpha(0.5f);
    return m;
}

// The block's name and its file are passed separately because they end up in different places: the
// name becomes the host bitmap's name, the file its map path. The second argument of
// SetExternalFile is a null reference.
BlockRef<NiSourceTexture> Source(const std::string& name, const std::string& file) {
    BlockRef<NiSourceTexture> s(new NiSourceTexture);
    s->SetName(name);
    s->SetExternalFile(file, BlockRef<NiObject>());
    return s;
}

// Slot -> source; a null source leaves the slot set but empty.
BlockRef<NiTexturingProperty>
Textures(const std::map<TextureSlot, BlockRef<NiSourceTexture>>& slots) {
    BlockRef<NiTexturingProperty> t(new NiTexturingProperty);
    // The slot count is set before any slot is filled. Slots left out of the map are never passed
    // to SetTexture.
    t->SetTextureCount(7);
    for (const auto& [slot, source] : slots) {
        TextureBinding binding;
        // A null source is stored like any other, which is how a test gets a slot that is set but
        // has no texture behind it.
        binding.source = source;
        t->SetTexture(static_cast<int>(slot), binding);
    }
    return t;
}

// Each test gets one importer bound to a small model file. The tests build their block trees in
// memory and hand them to that importer, then look at what arrived in the host scene.
class MaterialTest : public PluginFixture {
protected:
    void SetUp() override {
        PluginFixture::SetUp();
        // The file is made before the importer is constructed with the same path. Its folder also
        // matters later, when a texture file is looked up beside the model.
        MakeNif("C:\\Models\\model.nif", Node("Scene Root"));
        importer =
            std::make_unique<NifImporter>("C:\\Models\\model.nif", &imp, GetCOREInterface(), TRUE);
    }
    void TearDown() override {
        // The importer goes first, so its destructor runs while the base fixture is still set up.
        importer.reset();
        PluginFixture::TearDown();
    }

    using Properties = std::vector<BlockRef<NiProperty>>;

    // Imports one shape carrying the properties; its host material.
    StdMat2* Import(std::initializer_list<BlockRef<NiProperty>> properties) {
        // The parent and grandparent are still built, only without properties, so the shape sits
        // at the same depth as in the inheritance tests.
        return ImportUnder(properties, {}, {});
    }

    // The shape with its own properties, under a parent and a grandparent
    // with theirs, below the root.
    StdMat2* ImportUnder(const Properties& own, const Properties& parents,
                         const Properties& grandparents) {
        // One triangle is enough geometry here, since the tests look at the material and not at
        // the mesh.
        BlockRef<NiTriShapeData> data(new NiTriShapeData);
        data->SetVertices({Float3(0, 0, 0), Float3(1, 0, 0), Float3(0, 1, 0)});
        data->SetTriangles({Triangle(0, 1, 2)});
        BlockRef<NiTriShape> shape(new NiTriShape);
        shape->SetName("Shape");
        shape->SetData(data);
        // Properties are attached at all three levels before the import, because the importer
        // walks the finished tree.
        for (const auto& p : own)
            shape->AddProperty(p);
        auto parent = Node("Parent", {shape});
        for (const auto& p : parents)
            parent->AddProperty(p);
        auto grandparent = Node("Grandparent", {parent});
        for (const auto& p : grandparents)
            grandparent->AddProperty(p);
        auto root = Node("Scene Root", {grandparent});
        importer->ImportShapeTree(root);
        // The result is found in the host by node name. A null return can mean either no node or a
        // node without a material, so a test expecting null has to check the node itself if the
        // difference matters.
        INode* node = host::test::FindNode("Shape");
        return node ? host::test::MaterialOf(node) : nullptr;
    }

    // Sub-map index -> the bitmap texture's name.
    static std::map<int, std::string> Maps(StdMat2* m) {
        // Empty sub-maps get no entry, so comparing the whole map also proves that no unexpected
        // slot was filled.
        std::map<int, std::string> maps;
        for (int i = 0; i < m->NumSubTexmaps(); ++i)
            if (Texmap* t = m->GetSubTexmap(i)) maps[i] = t->GetName();
        return maps;
    }

    // Declared before the importer, which is given its address, so that it is destroyed after it.
    ImpInterface imp;
    std::unique_ptr<NifImporter> importer;
};

TEST_F(MaterialTest, TheMaterialPropertyGivesANamedMaterialWithItsColoursAndNoMaps) {
    StdMat2* m = Import({Material("Skin")});
    ASSERT_NE(m, nullptr);
    EXPECT_STREQ(m->GetName(), "Skin");
    EXPECT_EQ(m->GetAmbient(0), Color(0.1f, 0.2f, 0.3f));
    EXPECT_EQ(m->GetDiffuse(0), Color(0.4f, 0.5f, 0.6f));
    EXPECT_EQ(m->GetSpecular(0), Color(0.7f, 0.8f, 0.9f));
    // Glossiness is divided by 100: 25 becomes 0.25.
    EXPECT_FLOAT_EQ(m->GetShininess(0), 0.25f);
    EXPECT_FLOAT_EQ(m->GetOpacity(0), 0.5f);
    EXPECT_TRUE(Maps(m).empty());
    // The full flag word with ShowTextures left at its initial value; switching that off leaves
    // just 0x1.
    EXPECT_EQ(m->GetMtlFlags(), 0x00100009u);
    EXPECT_EQ(host::test::SceneMaterials(), (std::vector<MtlBase*>{m}));
}

// The quotient by 100 is held between 0 and 1: 10 gives 0.1, while 127.75 would give 1.2775 and
// ends at 1, and -5 ends at 0. NaN must also give 0; it fails every ordered comparison, so a clamp
// built from plain comparisons can let it through.
TEST_F(MaterialTest, GlossinessIsHeldInTheHostsRange) {
    struct Case {
        float glossiness, shininess;
    } cases[] = {{0, 0},   {10, 0.1f}, {100, 1}, {127.75f, 1},
                 {128, 1}, {1e30f, 1}, {-5, 0},  {std::nanf(""), 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.glossiness);
        // The importer is reused for every case, but the host scene is reset, since each case
        // imports another node called "Shape" and finds it by that name.
        host::test::Reset();
        auto material = Material("M");
        material->SetGlossiness(c.glossiness);
        StdMat2* m = Import({material});
        ASSERT_NE(m, nullptr);
        EXPECT_FLOAT_EQ(m->GetShininess(0), c.shininess);
    }
}

// The search runs separately for each property class, from the shape upwards. In the fourth case
// the material comes from the shape, the wire mode from the parent and the "far" texture from the
// grandparent, all in one host material.
TEST_F(MaterialTest, TheNearestPropertyOfEachClassOnTheShapesPathApplies) {
    // Name and alpha both vary, so the name and the opacity together show which block was used.
    auto material = [](const char* name, float alpha) {
        auto m = Material(name);
        m->SetAlpha(alpha);
        return m;
    };
    const auto base = [](const char* name) {
        return Textures({{TextureSlot::BASE_MAP, Source(name, std::string(name) + ".dds")}});
    };
    BlockRef<NiWireframeProperty> wire(new NiWireframeProperty);
    wire->SetFlags(1);
    struct Case {
        const char* what;
        Properties own, parents, grandparents;
        const char* material; // none when null
        float opacity;
        std::map<int, std::string> maps;
        int wire;
    } cases[] = {
        {"the parent's material", {}, {material("Up", 0.15f)}, {}, "Up", 0.15f, {}, 0},
        {"the shape's own material first",
         {material("Own", 1)},
         {material("Up", 0.15f)},
         {},
         "Own",
         1,
         {},
         0},
        {"the parent's before the grandparent's",
         {},
         {material("Near", 0.5f)},
         {material("Far", 0.25f)},
         "Near",
         0.5f,
         {},
         0},
        {"each class on its own: textures and wire mode from above",
         {material("Own", 1)},
         {wire},
         {base("far")},
         "Own",
         1,
         {{1, "far"}},
         1},
        {"the shape's textures before the parent's",
         {base("own")},
         {material("Up", 1), base("up")},
         {},
         "Up",
         1,
         {{1, "own"}},
         0},
        {"textures above without a material", {}, {base("up")}, {}, nullptr, 0, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        host::test::Reset();
        StdMat2* m = ImportUnder(c.own, c.parents, c.grandparents);
        // With no material expected there is nothing further to read, and the opacity, maps and
        // wire values of that row are unused.
        if (!c.material) {
            EXPECT_EQ(m, nullptr);
            continue;
        }
        ASSERT_NE(m, nullptr);
        EXPECT_STREQ(m->GetName(), c.material);
        EXPECT_FLOAT_EQ(m->GetOpacity(0), c.opacity);
        EXPECT_EQ(Maps(m), c.maps);
        // A material without a recorded wire value counts as 0 here.
        EXPECT_EQ(host::test::WireOf(m).value_or(0), c.wire);
    }
}

// One channel above zero is enough: blue at 0.1 switches the colour on. The scalar
// self-illumination stays 0 in both cases.
TEST_F(MaterialTest, OnlyANonBlackEmissiveColourSwitchesSelfIlluminationOn) {
    struct Case {
        ColorRGB emissive;
        bool on;
    } cases[] = {{ColorRGB{0, 0, 0}, false}, {ColorRGB{0, 0, 0.1f}, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.on);
        host::test::Reset();
        auto material = Material("Glow");
        material->SetEmissiveColor(c.emissive);
        StdMat2* m = Import({material});
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(m->GetSelfIllumColorOn() != 0, c.on);
        if (c.on) {
            EXPECT_EQ(m->GetSelfIllumColor(0), Color(0, 0, 0.1f));
        }
        EXPECT_EQ(m->GetSelfIllum(0), 0.0f);
    }
}

// The base texture goes to sub-map 1 when alone. With a decal it moves to 0, the decal takes 1,
// and the ambient-diffuse lock goes off because the two now differ. Dark and detail textures fill
// nothing. A refused or missing source leaves only its own sub-map empty, so the bump texture
// still reaches 8.
TEST_F(MaterialTest, TextureSlotsFillTheirSubMaps) {
    const auto tex = [](const char* name) { return Source(name, std::string(name) + ".dds"); };
    using S = TextureSlot;
    struct Case {
        const char* what;
        std::map<TextureSlot, BlockRef<NiSourceTexture>> slots;
        std::map<int, std::string> maps;
        bool mapLock;
    } cases[] = {
        {"base", {{S::BASE_MAP, tex("base")}}, {{1, "base"}}, true},
        {"base and decal",
         {{S::BASE_MAP, tex("base")}, {S::DECAL_0_MAP, tex("decal")}},
         {{0, "base"}, {1, "decal"}},
         false},
        {"dark and detail", {{S::DARK_MAP, tex("dark")}, {S::DETAIL_MAP, tex("detail")}}, {}, true},
        {"bump, gloss, glow",
         {{S::BUMP_MAP, tex("bump")}, {S::GLOSS_MAP, tex("gloss")}, {S::GLOW_MAP, tex("glow")}},
         {{8, "bump"}, {4, "gloss"}, {5, "glow"}},
         true},
        {"a refused file type and a missing source",
         {{S::BASE_MAP, Source("base", "base.xyz")},
          {S::GLOSS_MAP, BlockRef<NiSourceTexture>()},
          {S::BUMP_MAP, tex("bump")}},
         {{8, "bump"}},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        host::test::Reset();
        StdMat2* m = Import({Material("M"), Textures(c.slots)});
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(Maps(m), c.maps);
        EXPECT_EQ(m->GetAmbientDiffuseMapLock() != 0, c.mapLock);
    }
}

TEST_F(MaterialTest, ABitmapIsNamedAfterItsSourceBlockAndPointsAtTheResolvedFile) {
    // The source names "textures\body.dds", but the file exists only in the model's own folder, so
    // the expected path shows the lookup working without the subfolder.
    WriteFile("C:\\Models\\body.dds", "dds");
    StdMat2* m = Import(
        {Material("M"), Textures({{TextureSlot::BASE_MAP, Source("body", "textures\\body.dds")},
                                  {TextureSlot::BUMP_MAP, Source("", "bump.tga")}})});
    ASSERT_NE(m, nullptr);
    auto* base = dynamic_cast<BitmapTex*>(m->GetSubTexmap(1));
    ASSERT_NE(base, nullptr);
    EXPECT_STREQ(base->GetName(), "body");
    EXPECT_STREQ(base->GetMapName(), "C:\\Models\\body.dds");
    EXPECT_EQ(base->GetFilterMode(), 1);
    EXPECT_EQ(base->GetAlphaMode(), 0);
    // Not found anywhere: the name as the file gives it.
    auto* bump = dynamic_cast<BitmapTex*>(m->GetSubTexmap(8));
    ASSERT_NE(bump, nullptr);
    EXPECT_STREQ(bump->GetName(), "");
    EXPECT_STREQ(bump->GetMapName(), "bump.tga");
}

// Only the lowest bit counts: 3 switches wire mode on, 2 does not. When the host's shading query
// is off, even flag 1 leaves it at 0.
TEST_F(MaterialTest, TheWireframeFlagSwitchesWireModeOn) {
    struct Case {
        uint16_t flags;
        bool shadingQuery;
        int wire;
    } cases[] = {{0, true, 0}, {1, true, 1}, {3, true, 1}, {2, true, 0}, {1, false, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "flags " << c.flags << " query " << c.shadingQuery);
        host::test::Reset();
        host::test::SetMaterialQueries(c.shadingQuery, true);
        BlockRef<NiWireframeProperty> wire(new NiWireframeProperty);
        wire->SetFlags(c.flags);
        // The wire property is listed ahead of the material, so wire mode may not depend on the
        // material coming first.
        StdMat2* m = Import({wire, Material("M")});
        ASSERT_NE(m, nullptr);
        // Compared without a fallback, so a wire value must be present even where 0 is expected.
        EXPECT_EQ(host::test::WireOf(m), c.wire);
    }
}

TEST_F(MaterialTest, WithoutShowTexturesTheFlagWordIsUntouched) {
    // Set before the import, which is when the flag word is written.
    importer->ShowTextures = false;
    StdMat2* m = Import({Material("M")});
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->GetMtlFlags(), 0x1u);
}

// The shape itself must still arrive, so the node is checked too; that rules out a null result
// caused by a failed import.
TEST_F(MaterialTest, TexturesWithoutAMaterialPropertyMakeNoMaterial) {
    EXPECT_EQ(Import({Textures({{TextureSlot::BASE_MAP, Source("b", "b.dds")}})}), nullptr);
    EXPECT_TRUE(host::test::SceneMaterials().empty());
    EXPECT_NE(host::test::FindNode("Shape"), nullptr);
}

} // namespace
