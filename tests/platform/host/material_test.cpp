/*
 * Exercises materials, bitmap textures, the bitmap manager and the scene's material collection
 * through their set and get calls. Several tests end by checking the call log, which holds some of
 * these calls and not others, so an added call can change what they expect.
 */
#include "HostFixture.h"

namespace {

using namespace host::test;

class MaterialTest : public HostTest {};

TEST_F(MaterialTest, StandardMaterial) {
    StdMat2* m = NewDefaultStdMat();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->SuperClassID(), MATERIAL_CLASS_ID);
    m->SetName("Skin");
    // The flag word starts non-zero so that setting bits can be seen to keep it.
    m->SetMtlFlag(0x00100008);
    // Bit 0 was there from the start: 0x00100008 | 0x1 gives 0x00100009.
    EXPECT_EQ(m->GetMtlFlags(), 0x00100009u);
    m->SetAmbient(Color(0.1f, 0.2f, 0.3f), 0);
    m->SetOpacity(0.5f, 0);
    EXPECT_EQ(m->GetAmbient(0), Color(0.1f, 0.2f, 0.3f));
    EXPECT_FLOAT_EQ(m->GetOpacity(0), 0.5f);
    EXPECT_FALSE(m->GetSelfIllumColorOn());
    EXPECT_FLOAT_EQ(m->GetSelfIllum(0), 0.5f);
    m->SetSelfIllum(0, 0);
    EXPECT_FLOAT_EQ(m->GetSelfIllum(0), 0.0f);

    BitmapTex* base = NewDefaultBitmapTex();
    // An empty slot such as 0 gives null, whereas 12 and -1 are out of range and throw.
    m->SetSubTexmap(8, base);
    EXPECT_EQ(m->GetSubTexmap(8), base);
    EXPECT_EQ(m->GetSubTexmap(0), nullptr);
    EXPECT_THROW(m->SetSubTexmap(12, base), std::out_of_range);
    EXPECT_THROW(m->GetSubTexmap(-1), std::out_of_range);

    EXPECT_TRUE(m->GetAmbientDiffuseMapLock());
    m->SetAmbientDiffuseMapLock(0);
    EXPECT_FALSE(m->GetAmbientDiffuseMapLock());
    EXPECT_EQ(CallLog(),
              (std::vector<std::string>{"StdMat2::SetSelfIllum(\"Skin\",0,0)",
                                        "StdMat2::SetAmbientDiffuseMapLock(\"Skin\",0)"}));
}

TEST_F(MaterialTest, WireQueries) {
    StdMat2* m = NewDefaultStdMat();
    EXPECT_NE(m->GetShadingParams(), nullptr);
    ReferenceTarget* ext = m->GetExtendedParams();
    ASSERT_NE(ext, nullptr);
    ReferenceTarget* block = ext->GetReference(0);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(WireOf(m), 0);
    // WireOf reads the same property, so writing it through the pointer changes its answer.
    block->FindScriptProperty("wire")->intValue = 1;
    EXPECT_EQ(WireOf(m), 1);
    // The first flag governs the shading parameters, the second the extended ones.
    SetMaterialQueries(false, true);
    EXPECT_EQ(m->GetShadingParams(), nullptr);
    SetMaterialQueries(true, false);
    EXPECT_EQ(m->GetExtendedParams(), nullptr);
    // Two calls of each query, the ones answered with null included; WireOf adds none.
    EXPECT_EQ(CallLog().size(), 4u);
}

TEST_F(MaterialTest, BitmapTexture) {
    BitmapTex* b = NewDefaultBitmapTex();
    b->SetName("body");
    b->SetMapName("C:\\tex\\body.dds");
    EXPECT_STREQ(b->GetMapName(), "C:\\tex\\body.dds");
    EXPECT_EQ(b->GetFilterMode(), 0);
    EXPECT_EQ(b->GetAlphaMode(), 2);
    b->SetFilterMode(1);
    b->SetAlphaMode(0);
    EXPECT_EQ(b->GetFilterMode(), 1);
    EXPECT_EQ(b->GetAlphaMode(), 0);
    EXPECT_EQ(CallLog(), (std::vector<std::string>{"BitmapTex::SetFilterMode(\"body\",1)",
                                                   "BitmapTex::SetAlphaMode(\"body\",0)"}));
}

TEST_F(MaterialTest, BitmapManagerCanLoad) {
    // The extension is what follows the last dot of the last path component, with either slash and
    // in upper or lower case. In dir.dds\noext the dot belongs to the directory, so it does not
    // count.
    const struct {
        const char* name;
        BOOL can;
    } cases[] = {
        {"body.dds", TRUE},   {"C:\\t\\BODY.DDS", TRUE},
        {"a.b\\x.Tga", TRUE}, {"textures/a.jpeg", TRUE},
        {"noext", FALSE},     {"dir.dds\\noext", FALSE},
        {"body.xyz", FALSE},  {"", FALSE},
        {"trailing.", FALSE},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TheManager->CanImport(c.name), c.can) << c.name;
    SetBitmapExtensions({".xyz"});
    EXPECT_TRUE(TheManager->CanImport("body.XYZ"));
    EXPECT_FALSE(TheManager->CanImport("body.dds"));
}

TEST_F(MaterialTest, SceneMaterialCollection) {
    StdMat2* m = NewDefaultStdMat();
    MtlBaseLib& lib = GetCOREInterface()->GetSceneMtls();
    EXPECT_EQ(lib.Add(m), 0);
    // Adding a material again returns its present index 0 and stores nothing twice; null gives -1.
    EXPECT_EQ(lib.Add(m), 0);
    EXPECT_EQ(lib.Add(nullptr), -1);
    EXPECT_EQ(SceneMaterials(), (std::vector<MtlBase*>{m}));
    // One entry, since the library was fetched once and its Add calls are not logged.
    EXPECT_EQ(CallLog(), (std::vector<std::string>{"Interface::GetSceneMtls"}));
}

} // namespace
