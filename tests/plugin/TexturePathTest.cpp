// Finding texture files: beside the model, under the profile's texture
// roots, and in the image cache of its search folders.
#include "PluginFixture.h"

#include "plugin/AppProfile.h"
#include "plugin/NifImporter.h"

#include <memory>

namespace {

// Checks how a texture name becomes the path of a file. The places are tried in order: beside the
// model, under the profile's root paths, then in a cache of the images below its search folders; a
// name found nowhere comes back unchanged. ResolveTexturePath on the importer covers the whole
// chain, while FindImage on the profile starts at the root paths. Files and search folders have to
// be in place before the cache is first needed, because the scan is not repeated.
class TexturePathTest : public PluginFixture {
protected:
    void SetUp() override {
        PluginFixture::SetUp();
        profile.RootPath = "C:\\Games\\A";
        profile.TextureExtensions = {".dds"};
    }
    void TearDown() override {
        importer.reset();
        PluginFixture::TearDown();
    }

    NifImporter& Importer() {
        if (!importer) {
            MakeNif("C:\\Games\\A\\Meshes\\model.nif", Node("Scene Root"));
            importer = std::make_unique<NifImporter>("C:\\Games\\A\\Meshes\\model.nif", &imp,
                                                     GetCOREInterface(), TRUE);
        }
        return *importer;
    }

    void Touch(const std::string& path) { WriteFile(path, "image"); }

    AppProfile profile{"A"};
    ImpInterface imp;
    std::unique_ptr<NifImporter> importer;
};

// The name is tried beside the model with its folder, which finds "sub\\face.dds", and also by its
// last part alone, which finds "textures\\body.dds" as body.dds. A hit here keeps the spelling
// that was asked for, so "other\\Body.dds" ends in Body.dds although the file is body.dds.
TEST_F(TexturePathTest, AFileBesideTheModelComesFirst) {
    Touch("C:\\Games\\A\\Meshes\\body.dds");
    Touch("C:\\Games\\A\\Meshes\\sub\\face.dds");
    Touch("C:\\Games\\A\\Textures\\body.dds");
    profile.TextureSearchPaths = {"Textures"};
    NifImporter& importer = Importer();
    importer.Profile = &profile;
    EXPECT_EQ(importer.ResolveTexturePath("textures\\body.dds"), "C:\\Games\\A\\Meshes\\body.dds");
    EXPECT_EQ(importer.ResolveTexturePath("sub\\face.dds"), "C:\\Games\\A\\Meshes\\sub\\face.dds");
    EXPECT_EQ(importer.ResolveTexturePath("other\\Body.dds"), "C:\\Games\\A\\Meshes\\Body.dds");
    // Not beside the model: the profile's search folders.
    Touch("C:\\Games\\A\\Textures\\Legs.dds");
    // Legs.dds can still be added at this point because the earlier names were found beside the
    // model and had no need of the cache. Unlike a hit beside the model, a cached one returns the
    // spelling on disk.
    EXPECT_EQ(importer.ResolveTexturePath("legs.dds"), "C:\\Games\\A\\Textures\\Legs.dds");
    importer.Profile = nullptr;
    EXPECT_EQ(importer.ResolveTexturePath("textures\\none.dds"), "textures\\none.dds");
}

// The folder in the request plays no part in the cache: "textures\\body.dds" finds a file that
// lies in Textures\\Sub.
TEST_F(TexturePathTest, TheCacheFindsImagesByBaseNameWhateverTheirCase) {
    Touch("C:\\Games\\A\\Textures\\Sub\\Body.DDS");
    profile.TextureSearchPaths = {"Textures"};
    EXPECT_EQ(profile.FindImage("textures\\body.dds"), "C:\\Games\\A\\Textures\\Sub\\Body.DDS");
    EXPECT_EQ(profile.FindImage("BODY.dds"), "C:\\Games\\A\\Textures\\Sub\\Body.DDS");
    EXPECT_EQ(profile.FindImage("arms.dds"), "arms.dds");
}

// The order of the folders counts before depth: y.dds is taken from a subfolder of First although
// Second has one at its top. Within one folder the top wins, as x.dds shows.
TEST_F(TexturePathTest, TheFirstFolderAndTheTopOfAFolderWin) {
    Touch("C:\\Games\\A\\First\\a\\x.dds");
    Touch("C:\\Games\\A\\First\\x.dds");
    Touch("C:\\Games\\A\\First\\a\\y.dds");
    Touch("C:\\Games\\A\\Second\\y.dds");
    Touch("C:\\Games\\A\\Second\\z.tga");
    // A search folder may be relative, in which case it is joined to RootPath, or a full path.
    profile.TextureSearchPaths = {"First", "C:\\Games\\A\\Second"};
    EXPECT_EQ(profile.FindImage("x.dds"), "C:\\Games\\A\\First\\x.dds");
    EXPECT_EQ(profile.FindImage("y.dds"), "C:\\Games\\A\\First\\a\\y.dds");
    // Only listed extensions are cached.
    EXPECT_EQ(profile.FindImage("z.tga"), "z.tga");
}

// A root is joined with the whole request, so Data supplies "textures\\x.dds" but has nothing for
// "other\\x.dds", which the cache then finds by base name. A root that does not exist is passed
// over.
TEST_F(TexturePathTest, ATextureRootIsTriedBeforeTheCache) {
    Touch("C:\\Games\\A\\Data\\textures\\x.dds");
    Touch("C:\\Games\\A\\Textures\\x.dds");
    profile.TextureRootPaths = {"C:\\Games\\A\\Missing", "C:\\Games\\A\\Data"};
    profile.TextureSearchPaths = {"Textures"};
    EXPECT_EQ(profile.FindImage("textures\\x.dds"), "C:\\Games\\A\\Data\\textures\\x.dds");
    EXPECT_EQ(profile.FindImage("other\\x.dds"), "C:\\Games\\A\\Textures\\x.dds");
}

TEST_F(TexturePathTest, TheCacheIsBuiltOnce) {
    Touch("C:\\Games\\A\\Textures\\a.dds");
    profile.TextureSearchPaths = {"Textures"};
    EXPECT_EQ(profile.FindImage("a.dds"), "C:\\Games\\A\\Textures\\a.dds");
    const int scans = win32::test::Calls().findFirstFile;
    Touch("C:\\Games\\A\\Textures\\b.dds");
    // The file is on disk by now, yet the cache does not know it. The unchanged scan count below
    // shows that a miss does not start a new search.
    EXPECT_EQ(profile.FindImage("b.dds"), "b.dds");
    EXPECT_EQ(profile.FindImage("a.dds"), "C:\\Games\\A\\Textures\\a.dds");
    EXPECT_EQ(win32::test::Calls().findFirstFile, scans);

    // An empty scan counts as built too.
    AppProfile empty("B");
    empty.TextureSearchPaths = {"C:\\Nowhere"};
    empty.TextureExtensions = {".dds"};
    EXPECT_EQ(empty.FindImage("a.dds"), "a.dds");
    // A flag marks the cache as built. Going by an empty cache instead would scan the folders
    // again on each lookup.
    EXPECT_TRUE(empty.ImageCacheBuilt);
    const int after = win32::test::Calls().findFirstFile;
    EXPECT_EQ(empty.FindImage("a.dds"), "a.dds");
    EXPECT_EQ(win32::test::Calls().findFirstFile, after);
}

// A skipped folder is not entered, so inside.dds and below.dds stay unknown although nothing about
// the files themselves excludes them.
TEST_F(TexturePathTest, DotNamesHiddenAndSystemEntriesAreSkipped) {
    Touch("C:\\Games\\A\\Textures\\.dot.dds");
    Touch("C:\\Games\\A\\Textures\\.folder\\inside.dds");
    Touch("C:\\Games\\A\\Textures\\hidden.dds");
    Touch("C:\\Games\\A\\Textures\\system.dds");
    Touch("C:\\Games\\A\\Textures\\Hid\\below.dds");
    Touch("C:\\Games\\A\\Textures\\shown.dds");
    win32::test::SetAttributes("C:\\Games\\A\\Textures\\hidden.dds", FILE_ATTRIBUTE_HIDDEN);
    win32::test::SetAttributes("C:\\Games\\A\\Textures\\system.dds", FILE_ATTRIBUTE_SYSTEM);
    win32::test::SetAttributes("C:\\Games\\A\\Textures\\Hid", FILE_ATTRIBUTE_HIDDEN);
    profile.TextureSearchPaths = {"Textures"};
    for (const char* name : {".dot.dds", "inside.dds", "hidden.dds", "system.dds", "below.dds"})
        EXPECT_EQ(profile.FindImage(name), name);
    // This hit proves that the folder was scanned, so the misses above are real exclusions.
    EXPECT_EQ(profile.FindImage("shown.dds"), "C:\\Games\\A\\Textures\\shown.dds");
}

// A path on drive D cannot be written relative to a root on drive C, and a profile without
// RootPath has nothing to be relative to. In both cases the full path must come back intact.
TEST_F(TexturePathTest, AnImageWithNoPathFromTheRootIsKeptByItsFullPath) {
    const std::filesystem::path other = tempDir / "other-drive";
    std::filesystem::create_directories(other);
    win32::test::MapDrive('D', other.string());
    Touch("D:\\Tex\\d.dds");
    profile.TextureSearchPaths = {"D:\\Tex"};
    EXPECT_EQ(profile.FindImage("d.dds"), "D:\\Tex\\d.dds");

    AppProfile rootless("R");
    rootless.TextureSearchPaths = {"C:\\Games\\A\\Textures"};
    rootless.TextureExtensions = {".dds"};
    Touch("C:\\Games\\A\\Textures\\r.dds");
    EXPECT_EQ(rootless.FindImage("r.dds"), "C:\\Games\\A\\Textures\\r.dds");
}

// What counts is the text from the last dot of the file name: "a.b.tga" matches ".tga", while the
// dot in "dir.dds\\a" belongs to the folder. A list entry without its dot matches nothing.
TEST_F(TexturePathTest, ListedExtensionsCarryTheirDotAndIgnoreCase) {
    struct Case {
        const char* name;
        std::vector<std::string> extensions;
        bool listed;
    } cases[] = {
        {"a.DDS", {".tga", ".dds"}, true}, {"a.dds", {"dds"}, false},       {"a", {".dds"}, false},
        {"a.b.tga", {".tga"}, true},       {"dir.dds\\a", {".dds"}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AppProfile::HasListedExtension(c.name, c.extensions), c.listed) << c.name;
}

} // namespace
