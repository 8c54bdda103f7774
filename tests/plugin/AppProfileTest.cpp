// Application profiles: expansion of registry, key and environment
// references, the list's rebuild rule and the choice of a profile.
#include "PluginFixture.h"

#include "plugin/AppProfile.h"
#include "plugin/NifImporter.h"

#include <gmock/gmock.h>

#include <cstdlib>

using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

// Tests of how a profile is read from an ini section, expanded, listed and chosen. Most tests
// write a settings file, load it, then compare the results. One route loads a single AppProfile
// that stays outside the shared list. The other fills AppProfileList, which FindAppProfile and
// SelectAppProfile then search. The file has to be written before either load, and the list keeps
// its content between loads within a test, so the order of writes and loads is part of what is
// checked.
class AppProfileTest : public PluginFixture {
protected:
    // The section header and the profile name must match, since Load picks the section by the
    // profile's name. The result is a separate object, so AppProfileList is not touched.
    AppProfile LoadSection(const std::string& lines) {
        WriteIni("[P]\n" + lines);
        AppProfile profile("P");
        profile.Load(SettingsFile);
        return profile;
    }
    void LoadProfiles() { LoadAppProfiles(GetCOREInterface()); }
    // Names come back in list order, so a comparison with ElementsAre also checks the order of
    // loading.
    std::vector<std::string> ProfileNames() const {
        std::vector<std::string> names;
        for (const auto& p : AppProfileList)
            names.push_back(p.Name);
        return names;
    }
};

TEST_F(AppProfileTest, ReferencesBetweenKeys) {
    win32::test::Registry::SetDefault(HKEY_LOCAL_MACHINE, "Software\\K", "from registry");
    // The environment belongs to the whole process, so the variable is removed again at the end of
    // the test. The checks in between are EXPECT, which lets a failing row still reach that
    // cleanup.
    setenv("VELGRATH_TEST_V", "from environment", 1);
    struct Row {
        const char* lines;
        const char* key;
        const char* expected;
    };
    // Missing keys and references that lead back to themselves expand to nothing, so X=pre${X}post
    // gives "prepost". For B=${A}${C} with A=x and C=${A}y, A gives "x" and C gives "xy", together
    // "xxy". In A=%${N}% the reference must go first: it yields %VELGRATH_TEST_V%, which only then
    // is a variable name the environment pass can find.
    const Row rows[] = {
        {"X=${Y}\\Textures\nY=C:\\Data\n", "X", "C:\\Data\\Textures"},
        {"X=$(Y)\\Textures\nY=C:\\Data\n", "X", "C:\\Data\\Textures"},
        {"X=${Z}\n", "X", ""},
        {"X=100$$\n", "X", "100$"},
        {"X=a$b\n", "X", "a"},
        {"X=abc${Y\nY=1\n", "X", "abc"},
        {"X=pre${X}post\n", "X", "prepost"},
        {"X=${B}\nB=${X}\n", "X", ""},
        {"X=${B}\nB=${X}\n", "B", ""},
        // A closing bracket of either kind ends the name.
        {"X=${Y)z}\nY=1\n", "X", "1z}"},
        {"X=cost 5$\n", "X", "cost 5$"},
        // A later key is seen after the registry pass, an earlier one fully expanded.
        {"A=${Z}\nZ=[HKLM\\Software\\K]=@\n", "A", "from registry"},
        {"A=x\nB=${A}${C}\nC=${A}y\n", "B", "xxy"},
        {"A=${Z}\nZ=%VELGRATH_TEST_V%\n", "A", "from environment"},
        // Environment names are not references, and are expanded last.
        {"A=%${N}%\nN=VELGRATH_TEST_V\n", "A", "from environment"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.lines);
        const AppProfile profile = LoadSection(row.lines);
        EXPECT_EQ(profile.GetString(row.key), row.expected);
    }
    unsetenv("VELGRATH_TEST_V");
}

TEST_F(AppProfileTest, RegistryReferences) {
    using win32::test::Registry::SetRaw;
    using win32::test::Registry::SetString;
    // The same key and value names carry different data in each hive, so a lookup in the wrong
    // place shows up as a wrong path rather than passing by chance.
    SetString(HKEY_LOCAL_MACHINE, "Software\\Game", "Installed Path", "C:\\Games\\A");
    SetString(HKEY_LOCAL_MACHINE, "Software\\Game", "Path", "C:\\Games\\P");
    win32::test::Registry::SetDefault(HKEY_LOCAL_MACHINE, "Software\\Game", "C:\\Default");
    SetString(HKEY_CURRENT_USER, "Software\\Game", "Path", "C:\\User");
    SetString(HKEY_CLASSES_ROOT, "Game", "Path", "C:\\Classes");
    // 260 and 261 characters sit on both sides of the size limit: the first is returned whole, the
    // second gives an empty result instead of a shortened one.
    SetRaw(HKEY_LOCAL_MACHINE, "Software\\Raw", "Full", REG_SZ, std::string(260, 'r'));
    SetRaw(HKEY_LOCAL_MACHINE, "Software\\Raw", "TooLong", REG_SZ, std::string(261, 'r'));
    // The explicit length 5 is needed; without it the string would end at the inner zero and the
    // stored data would be just "ab".
    SetRaw(HKEY_LOCAL_MACHINE, "Software\\Raw", "Embedded", REG_BINARY, std::string("ab\0cd", 5));
    // In little-endian order 0x41 is stored as the bytes 41 00 00 00. Read as text, that is "A"
    // followed by the terminating zero.
    win32::test::Registry::SetDword(HKEY_LOCAL_MACHINE, "Software\\Raw", "Number", 0x41);
    struct Row {
        const char* value;
        std::string expected;
    };
    // Hive names must match exactly, while key and value names ignore case. A reference that can't
    // be resolved gives an empty string, not its own text. Text that is no registry reference
    // comes back unchanged, including its outer blanks, although blanks around a reference are
    // dropped.
    const Row rows[] = {
        {"[HKLM\\Software\\Game]=\"Installed Path\"", "C:\\Games\\A"},
        {"[HKLM\\Software\\Game]='Installed Path'", "C:\\Games\\A"},
        {"[HKLM\\Software\\Game]Path", "C:\\Games\\P"},
        {"[HKLM\\Software\\Game]=Path", "C:\\Games\\P"},
        {"[HKLM\\Software\\Game]=@", "C:\\Default"},
        {"[HKLM\\Software\\Game]", "C:\\Default"},
        {"  [HKLM\\Software\\Game]Path  ", "C:\\Games\\P"},
        {"[HKEY_LOCAL_MACHINE\\SOFTWARE\\game]path", "C:\\Games\\P"},
        {"[HKCU\\Software\\Game]Path", "C:\\User"},
        {"[HKEY_CURRENT_USER\\Software\\Game]Path", "C:\\User"},
        {"[HKCR\\Game]Path", "C:\\Classes"},
        {"[HKEY_CLASSES_ROOT\\Game]Path", "C:\\Classes"},
        {"[hklm\\Software\\Game]Path", ""},
        {"[HKLM\\Software\\Missing]Path", ""},
        {"[HKLM\\Software\\Game]Missing", ""},
        {"[HKLM\\Software\\Game=Path", ""},
        {"[HKLM]Path", ""},
        {"[HKXX\\Software\\Game]Path", ""},
        // A space before '=' makes the '=' part of the name.
        {"[HKLM\\Software\\Game] =\"Path\"", ""},
        {"plain  ", "plain  "},
        {"  C:\\x", "  C:\\x"},
        {"", ""},
        // Data stored without a terminating zero is read no further than its size.
        {"[HKLM\\Software\\Raw]Full", std::string(260, 'r')},
        {"[HKLM\\Software\\Raw]TooLong", ""},
        {"[HKLM\\Software\\Raw]Embedded", "ab"},
        {"[HKLM\\Software\\Raw]Number", "A"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.value);
        EXPECT_EQ(ExpandRegistryValue(row.value), row.expected);
    }
    // Checked after all rows, so the lookups that fail part way, such as a missing value in an
    // existing key, must have closed their keys too.
    EXPECT_EQ(win32::test::Registry::OpenHandles(), 0);
}

TEST_F(AppProfileTest, HiveNames) {
    EXPECT_EQ(RegistryHiveByName("HKLM"), HKEY_LOCAL_MACHINE);
    EXPECT_EQ(RegistryHiveByName("HKEY_CURRENT_USER"), HKEY_CURRENT_USER);
    EXPECT_EQ(RegistryHiveByName("HKCR"), HKEY_CLASSES_ROOT);
    // An unknown hive is reported as an empty optional, so callers have to test the result before
    // using it as a key.
    EXPECT_EQ(RegistryHiveByName("HKEY_USERS"), std::nullopt);
    EXPECT_EQ(RegistryHiveByName("Hklm"), std::nullopt);
}

TEST_F(AppProfileTest, EnvironmentReferences) {
    setenv("VELGRATH_TEST_HOME", "C:\\Home", 1);
    const std::string big(3000, 'b');
    setenv("VELGRATH_TEST_BIG", big.c_str(), 1);
    EXPECT_EQ(ExpandEnvironment("%VELGRATH_TEST_HOME%\\a"), "C:\\Home\\a");
    EXPECT_EQ(ExpandEnvironment("%velgrath_test_home%"), "C:\\Home");
    // Unlike a missing ${key}, an unset variable leaves its text in place, percent signs included.
    EXPECT_EQ(ExpandEnvironment("%VELGRATH_TEST_UNSET%\\a"), "%VELGRATH_TEST_UNSET%\\a");
    EXPECT_EQ(ExpandEnvironment("50%"), "50%");
    // Far longer than any fixed buffer: the result is sized by asking first.
    EXPECT_EQ(ExpandEnvironment("<%VELGRATH_TEST_BIG%%VELGRATH_TEST_BIG%>"), "<" + big + big + ">");
    unsetenv("VELGRATH_TEST_HOME");
    unsetenv("VELGRATH_TEST_BIG");
}

TEST_F(AppProfileTest, Lists) {
    // Empty pieces vanish wherever they stand, so leading, doubled and trailing separators add no
    // entries.
    EXPECT_THAT(SplitList(";A;;B;", ";"), ElementsAre("A", "B"));
    EXPECT_THAT(SplitList("A; C", ";"), ElementsAre("A", " C"));
    EXPECT_THAT(SplitList("", ";"), IsEmpty());
    EXPECT_THAT(SplitList(";;", ";"), IsEmpty());
    // The second argument is a set of separator characters, not one separator string: ";," splits
    // at either of them.
    EXPECT_THAT(SplitList("a,b;c", ";,"), ElementsAre("a", "b", "c"));
}

TEST_F(AppProfileTest, ProfileKeys) {
    // Both booleans are set to the opposite of their initial values, so the checks below can't
    // pass unless the keys were really read.
    const AppProfile loaded = LoadSection("RootPath=C:\\Games\\A\n"
                                          "RootPaths=C:\\Games\\A;;D:\\More\n"
                                          "TextureSearchPaths=Textures;Other\n"
                                          "TextureExtensions=.dds;.tga\n"
                                          "TextureRootPaths=C:\\Games\\A\\Data\n"
                                          "Skeleton=C:\\Games\\A\\skeleton.nif\n"
                                          "UseSkeleton=1\n"
                                          "GoToSkeletonBindPosition=0\n"
                                          "Extra=kept\n");
    EXPECT_EQ(loaded.RootPath, "C:\\Games\\A");
    EXPECT_THAT(loaded.RootPaths, ElementsAre("C:\\Games\\A", "D:\\More"));
    EXPECT_THAT(loaded.TextureSearchPaths, ElementsAre("Textures", "Other"));
    EXPECT_THAT(loaded.TextureExtensions, ElementsAre(".dds", ".tga"));
    EXPECT_THAT(loaded.TextureRootPaths, ElementsAre("C:\\Games\\A\\Data"));
    EXPECT_EQ(loaded.Skeleton, "C:\\Games\\A\\skeleton.nif");
    EXPECT_TRUE(loaded.UseSkeleton);
    EXPECT_FALSE(loaded.GoToSkeletonBindPosition);
    // A key without a field of its own stays readable through GetString, which matches key names
    // by exact case.
    EXPECT_EQ(loaded.GetString("Extra"), "kept");
    EXPECT_EQ(loaded.GetString("extra"), "");

    // Missing, empty and unreadable booleans keep the initial values.
    for (const char* lines : {"", "UseSkeleton=\nGoToSkeletonBindPosition=\n",
                              "UseSkeleton=perhaps\nGoToSkeletonBindPosition=perhaps\n",
                              "useskeleton=1\ngotoskeletonbindposition=0\n"}) {
        SCOPED_TRACE(lines);
        const AppProfile profile = LoadSection(lines);
        EXPECT_FALSE(profile.UseSkeleton);
        EXPECT_TRUE(profile.GoToSkeletonBindPosition);
        EXPECT_THAT(profile.RootPaths, IsEmpty());
    }
}

TEST_F(AppProfileTest, KnownApplications) {
    // The second A is dropped as a duplicate. Blanks are not trimmed, so the entry " C" needs a
    // section header with the same leading blank.
    WriteIni("[System]\nKnownApplications=;A;;B; C;A\n"
             "[A]\nSkeleton=a.nif\n[B]\nSkeleton=b.nif\n[ C]\nSkeleton=c.nif\n");
    LoadProfiles();
    EXPECT_THAT(ProfileNames(), ElementsAre("A", "B", " C"));
    ASSERT_NE(FindAppProfile(" C"), nullptr);
    EXPECT_EQ(FindAppProfile(" C")->Skeleton, "c.nif");
    EXPECT_EQ(FindAppProfile("C"), nullptr);
    EXPECT_EQ(FindAppProfile("a"), nullptr);
}

TEST_F(AppProfileTest, ListIsRebuiltOnlyWhenAsked) {
    WriteIni("[System]\nKnownApplications=A;B\n[A]\nSkeleton=first.nif\n");
    LoadProfiles();
    ASSERT_EQ(AppProfileList.size(), 2u);
    // Kept to compare addresses later: appending D must neither move nor replace the entry for A,
    // because pointers into the list are handed out, for example as an importer's Profile.
    AppProfile* first = &AppProfileList.front();

    // Without Reparse: kept as loaded, removed names stay, new names are appended.
    WriteIni("[System]\nKnownApplications=A;D\n[A]\nSkeleton=changed.nif\n");
    LoadProfiles();
    EXPECT_THAT(ProfileNames(), ElementsAre("A", "B", "D"));
    EXPECT_EQ(&AppProfileList.front(), first);
    EXPECT_EQ(first->Skeleton, "first.nif");

    // Without a settings file nothing changes.
    std::filesystem::remove(Native(SettingsFile));
    LoadProfiles();
    EXPECT_THAT(ProfileNames(), ElementsAre("A", "B", "D"));

    // With Reparse=1 the list is built anew, so B and D disappear and A takes its changed
    // Skeleton.
    WriteIni("[System]\nReparse=1\nKnownApplications=A\n[A]\nSkeleton=changed.nif\n");
    LoadProfiles();
    EXPECT_THAT(ProfileNames(), ElementsAre("A"));
    EXPECT_EQ(AppProfileList.front().Skeleton, "changed.nif");
}

TEST_F(AppProfileTest, EmptyListIsAlwaysFilled) {
    WriteIni("[System]\nReparse=0\nKnownApplications=A\n");
    LoadProfiles();
    EXPECT_THAT(ProfileNames(), ElementsAre("A"));
    WriteIni("[System]\nKnownApplications=\n");
    // Without this the list would still hold A, since names gone from the settings are kept when
    // Reparse is not set.
    AppProfileList.clear();
    LoadProfiles();
    EXPECT_THAT(ProfileNames(), IsEmpty());
}

TEST_F(AppProfileTest, RootFoldersHoldTheirFiles) {
    MakeFolder("C:\\Games\\A\\Meshes");
    // "C:\Games\AB" begins with the text of the root "C:\Games\A", so a plain prefix comparison
    // would wrongly accept files in it.
    MakeFolder("C:\\Games\\AB");
    AppProfile profile("A");
    // The missing root comes first to show that it is skipped and the search goes on to the next
    // one. The .nif files are never created, so only the root has to exist.
    profile.RootPaths = {"C:\\Games\\Missing", "C:\\Games\\A"};
    EXPECT_TRUE(profile.HoldsFile("C:\\Games\\A\\Meshes\\m.nif"));
    EXPECT_TRUE(profile.HoldsFile("C:\\Games\\A\\..\\A\\m.nif"));
    EXPECT_FALSE(profile.HoldsFile("C:\\Games\\AB\\m.nif"));
    EXPECT_FALSE(profile.HoldsFile("C:\\Games\\Missing\\m.nif")); // the root does not exist
    EXPECT_FALSE(profile.HoldsFile(""));
    // File names on the platform ignore case; so do the roots.
    profile.RootPaths = {"c:\\games\\a"};
    EXPECT_TRUE(profile.HoldsFile("C:\\Games\\A\\m.nif"));
    profile.RootPaths = {"C:\\GAMES\\A\\"};
    EXPECT_TRUE(profile.HoldsFile("c:\\games\\a\\meshes\\m.nif"));
    // A root too long for the platform's paths holds nothing.
    profile.RootPaths = {"C:\\" + std::string(300, 'x')};
    EXPECT_FALSE(profile.HoldsFile("C:\\" + std::string(300, 'x') + "\\m.nif"));
}

TEST_F(AppProfileTest, ChoosingTheProfile) {
    MakeFolder("C:\\Games\\A");
    MakeFolder("C:\\Games\\B");
    WriteIni("[System]\nKnownApplications=A;B\n"
             "[A]\nRootPaths=C:\\Games\\A\n[B]\nRootPaths=C:\\Games\\B\n");
    EXPECT_EQ(SelectAppProfile("AUTO", "C:\\Games\\B\\m.nif"), nullptr); // nothing loaded yet
    LoadProfiles();
    // The pointers are taken after loading, as the rows compare addresses of list entries, not
    // names.
    AppProfile* a = FindAppProfile("A");
    AppProfile* b = FindAppProfile("B");
    struct Row {
        const char* currentApp;
        const char* file;
        AppProfile* expected;
    };
    // AUTO, in any case, picks the profile whose root holds the file, and the first profile if
    // none does. Another value is an exact name that wins over the file's folder. An unmatched
    // name falls back to the first profile without looking at folders: "b" with a file under B
    // still gives A.
    const Row rows[] = {
        {"AUTO", "C:\\Games\\B\\Meshes\\m.nif", b},
        {"auto", "C:\\Games\\B\\m.nif", b},
        {"Auto", "C:\\Games\\A\\m.nif", a},
        {"AUTO", "C:\\Elsewhere\\m.nif", a},
        {"B", "C:\\Games\\A\\m.nif", b},
        {"b", "C:\\Games\\B\\m.nif", a},
        {"Unknown", "C:\\Games\\B\\m.nif", a},
        {"", "C:\\Games\\B\\m.nif", a},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.currentApp) + " " + row.file);
        EXPECT_EQ(SelectAppProfile(row.currentApp, row.file), row.expected);
    }
}

TEST_F(AppProfileTest, ImporterTakesTheProfileHoldingTheFile) {
    MakeFolder("C:\\Games\\B");
    // A stands first and has no roots, so getting B proves the choice was made by folder and was
    // not the fallback. The two profiles also differ in GoToSkeletonBindPosition, which shows
    // whose value reached the importer.
    WriteIni("[System]\nKnownApplications=A;B\n"
             "[Velgrath]\nCurrentApp=AUTO\n"
             "[A]\nGoToSkeletonBindPosition=1\n"
             "[B]\nRootPaths=C:\\Games\\B\nGoToSkeletonBindPosition=0\n");
    MakeNif("C:\\Games\\B\\m.nif", Node("Scene Root", {Node("Body")}));
    LoadProfiles();
    ImpInterface imp;
    ::testing::internal::CaptureStdout();
    // The constructor already reads the settings and selects the profile, so the list has to be
    // loaded before it runs.
    NifImporter importer("C:\\Games\\B\\m.nif", &imp, GetCOREInterface(), TRUE);
    ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(importer.Profile, FindAppProfile("B"));
    EXPECT_FALSE(importer.GoToSkeletonBindPosition);

    WriteIni("[System]\nKnownApplications=A;B\n[Velgrath]\nCurrentApp=A\n");
    // Naming A now overrides the file's place under B's root. The new text has no [A] section, but
    // the list entry keeps the values it was first loaded with.
    importer.LoadSettings();
    EXPECT_EQ(importer.Profile, FindAppProfile("A"));
    EXPECT_TRUE(importer.GoToSkeletonBindPosition);
}

} // namespace
