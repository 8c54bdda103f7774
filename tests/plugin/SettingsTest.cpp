// The settings readers and LoadSettings.
#include "PluginFixture.h"

#include "plugin/NifImporter.h"
#include "plugin/Settings.h"

#include <gmock/gmock.h>

#include <clocale>
#include <variant>

using ::testing::ElementsAre;
using ::testing::Pair;

namespace {

// Checks how ini text turns into importer settings, along two routes. The importer tests write an
// ini, call Importer() and compare the loaded members with the Keys table, while the rest call the
// ReadIni functions, the number helpers and the string helpers directly. No settings file exists
// until a test writes one, so the absent file is itself a tested state. Importer() loads the
// settings at once, which means an ini has to be written before that call; an importer already
// made keeps its values when the file changes later.
class SettingsTest : public PluginFixture {
protected:
    void SetUp() override {
        PluginFixture::SetUp();
        MakeNif(ModelPath, Node("Scene Root", {Node("Body")}));
    }

    // The settings as an importer of the model reads them.
    std::unique_ptr<NifImporter> Importer() {
        ::testing::internal::CaptureStdout();
        // Whatever the constructor prints is captured and dropped, so it stays out of the test
        // log.
        auto importer = std::make_unique<NifImporter>(ModelPath, &imp, GetCOREInterface(), TRUE);
        ::testing::internal::GetCapturedStdout();
        // PrepareImport narrows some flags; the plain settings are LoadSettings' alone.
        importer->LoadSettings();
        return importer;
    }

    static constexpr char ModelPath[] = "C:\\Models\\m.nif";
    ImpInterface imp;
};

using Member = std::variant<bool NifImporter::*, float NifImporter::*, std::string NifImporter::*>;
using Value = std::variant<bool, float, std::string>;

// A row ties a key in the ini to the member it fills and to the results for three states of the
// file. The type of the member and the types held by both Values have to agree, as the comparison
// goes through the printed form of what the variants hold.
struct Key {
    const char* section;
    const char* key;
    Member member;
    Value defaultValue;
    const char* setText;
    Value setValue;
    const char* malformedText; // a value that is no value of the type
};

// The lambda names Value as its return type because std::visit needs the same result type for the
// bool, float and string members.
Value Read(const NifImporter& importer, const Member& member) {
    return std::visit([&](auto m) -> Value { return importer.*m; }, member);
}

// Values are compared as printed text, which also makes a failure readable. A stream prints six
// significant digits by default, so 131.9f becomes "131.9", and floats that agree to six digits
// count as equal; a bool prints as 1 or 0.
std::string Show(const Value& v) {
    return std::visit(
        [](const auto& x) {
            std::ostringstream s;
            s << x;
            return s.str();
        },
        v);
}

// Rows of one section must stay together, because IniWith starts a new header whenever the section
// changes. In each row the set value differs from the default, so a key that is not read fails the
// test. Text settings use the empty string as their malformed value, since other text would be
// accepted as it is. Their expected values are wrapped in std::string because a bare literal can
// convert to the bool of the variant.
const Key Keys[] = {
    {"Velgrath", "UseBiped", &NifImporter::UseBiped, false, "1", true, "maybe"},
    {"Velgrath", "SkeletonCheck", &NifImporter::SkeletonCheck, std::string("Bip*"), "Skel*",
     std::string("Skel*"), ""},
    {"Velgrath", "ShowTextures", &NifImporter::ShowTextures, true, "0", false, "maybe"},
    {"Velgrath", "RemoveIllegalFaces", &NifImporter::RemoveIllegalFaces, true, "0", false, "x1"},
    {"Velgrath", "RemoveDegenerateFaces", &NifImporter::RemoveDegenerateFaces, true, "0", false,
     "-"},
    {"Velgrath", "EnableAutoSmooth", &NifImporter::EnableAutoSmooth, true, "no", false, "?"},
    {"Velgrath", "AutoSmoothAngle", &NifImporter::AutoSmoothAngle, 30.0f, "45", 45.0f, "abc"},
    {"Velgrath", "FlipUVTextures", &NifImporter::FlipUVTextures, true, "0", false, "maybe"},
    {"Velgrath", "EnableSkinSupport", &NifImporter::EnableSkinSupport, true, "0", false, "maybe"},
    {"BipedImport", "BipedHeight", &NifImporter::BipedHeight, 131.9f, "200.5", 200.5f, "tall"},
    {"BipedImport", "BipedAngle", &NifImporter::BipedAngle, 90.0f, "-45", -45.0f, "."},
    {"BipedImport", "BipedAnkleAttach", &NifImporter::BipedAnkleAttach, 0.2f, "0.75", 0.75f, "e5"},
    {"BipedImport", "BipedTrianglePelvis", &NifImporter::BipedTrianglePelvis, false, "1", true,
     "maybe"},
    {"BipedImport", "RemoveUnusedImportedBones", &NifImporter::RemoveUnusedImportedBones, false,
     "1", true, "maybe"},
    {"BipedImport", "ForceRotation", &NifImporter::ForceRotation, true, "0", false, "maybe"},
    {"BipedImport", "BrowseForSkeleton", &NifImporter::BrowseForSkeleton, true, "0", false,
     "maybe"},
    {"BipedImport", "DefaultSkeletonName", &NifImporter::DefaultSkeletonName,
     std::string("Skeleton.Nif"), "Rig.nif", std::string("Rig.nif"), ""},
    {"BipedImport", "MinBoneWidth", &NifImporter::MinBoneWidth, 0.5f, "1e-1", 0.1f, "wide"},
    {"BipedImport", "MaxBoneWidth", &NifImporter::MaxBoneWidth, 3.0f, "7", 7.0f, "inf"},
    {"BipedImport", "BoneWidthToLengthRatio", &NifImporter::BoneWidthToLengthRatio, 0.25f, ".5",
     0.5f, "nan"},
    {"BipedImport", "CreateNubsForBones", &NifImporter::CreateNubsForBones, true, "0", false,
     "maybe"},
    {"AnimationImport", "ReplaceTCBRotationWithBezier", &NifImporter::ReplaceTCBRotationWithBezier,
     true, "0", false, "maybe"},
    {"AnimationImport", "EnableAnimations", &NifImporter::EnableAnimations, true, "false", false,
     "maybe"},
};

// The pointer to member selects the column of Keys that supplies the values. With setText the
// result begins "[Velgrath]", "UseBiped=1", "SkeletonCheck=Skel*", one entry to a line.
std::string IniWith(const char* Key::*text) {
    std::string ini;
    std::string section;
    for (const auto& k : Keys) {
        // The inner assignment remembers the section while its header is written. As section
        // starts out empty, the first row gets a header too.
        if (section != k.section) ini += "[" + (section = k.section) + "]\n";
        ini += std::string(k.key) + "=" + (k.*text) + "\n";
    }
    return ini;
}

// The order of the three importers matters: the defaults have to be loaded before the first
// WriteIni creates the settings file.
TEST_F(SettingsTest, EveryKeyWithItsDefaultASetValueAndAMalformedValue) {
    const auto defaults = Importer();
    EXPECT_FALSE(defaults->SettingsFileExists);
    WriteIni(IniWith(&Key::setText));
    const auto set = Importer();
    EXPECT_TRUE(set->SettingsFileExists);
    WriteIni(IniWith(&Key::malformedText));
    const auto malformed = Importer();
    for (const auto& k : Keys) {
        SCOPED_TRACE(k.key);
        EXPECT_EQ(Show(Read(*defaults, k.member)), Show(k.defaultValue));
        EXPECT_EQ(Show(Read(*set, k.member)), Show(k.setValue));
        // An empty text or a value that is no number: the default.
        EXPECT_EQ(Show(Read(*malformed, k.member)), Show(k.defaultValue));
    }
}

// The zero call count shows that the absence of the file is settled before any key is looked up,
// so the defaults do not come through the profile functions here. SettingsPath is filled in all
// the same. GoToSkeletonBindPosition has no row in Keys, so its default is checked here.
TEST_F(SettingsTest, WithoutASettingsFileNothingIsRead) {
    const auto importer = Importer();
    EXPECT_EQ(win32::test::Calls().getPrivateProfileString, 0);
    EXPECT_EQ(importer->SettingsPath, SettingsFile);
    EXPECT_EQ(importer->Profile, nullptr);
    EXPECT_FALSE(importer->GoToSkeletonBindPosition);
}

// Quotes and blanks around the text are ignored. A leading number decides by being zero or not,
// and what follows it does not count: "1abc" is true, and "0x1" is false because reading stops at
// the x. Otherwise the whole text must be one of the known words in any case, so "yesno" falls
// back to the default.
TEST_F(SettingsTest, BooleanValues) {
    struct Row {
        const char* value; // null: the key is missing
        bool defaultValue;
        bool expected;
    };
    // Where the text decides, the default is the opposite of the expected result, so a silent
    // fallback cannot pass. Empty, absent and "maybe" appear with both defaults to show that the
    // default comes through.
    const Row rows[] = {
        {"1", false, true},      {"\" 1 \"", false, true}, {"1abc", false, true},
        {"0", true, false},      {"", false, false},       {"", true, true},
        {nullptr, true, true},   {nullptr, false, false},  {"00", true, false},
        {"-0", true, false},     {"+1", false, true},      {"2", false, true},
        {"10", false, true},     {"yes", false, true},     {"True", false, true},
        {"ON", false, true},     {"no", true, false},      {"off", true, false},
        {"FALSE", true, false},  {"maybe", true, true},    {"maybe", false, false},
        {"yesno", false, false}, {"\t 0x1", true, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.value ? row.value : "(missing)");
        // The null row still writes section S, with a different key, so it tests an absent key and
        // not an absent section. The check also keeps a null pointer out of the string
        // concatenation.
        WriteIni(row.value ? std::string("[S]\nK=") + row.value + "\n" : "[S]\nOther=1\n");
        EXPECT_EQ(ReadIniBool("S", "K", row.defaultValue, SettingsFile), row.expected);
    }
}

// The longest decimal number at the start counts: " 2.5x" is 2.5, "1,5" is 1, and "1e" is 1
// because an exponent without digits is left unread. "0x10" gives 0, and "inf" and "nan" give the
// default, although strtof would accept all three. A number too large for a float, such as 1e999,
// gives the default as well.
TEST_F(SettingsTest, FloatValues) {
    struct Row {
        const char* value;
        float expected;
    };
    // No row spells out 30, so an expected 30 can only be the default.
    const Row rows[] = {
        {"45", 45.0f},  {"1e1", 10.0f},   {" 2.5x", 2.5f}, {"1,5", 1.0f},  {"-3", -3.0f},
        {"+4", 4.0f},   {".5", 0.5f},     {"5.", 5.0f},    {"1e", 1.0f},   {"1e+2", 100.0f},
        {"2E-1", 0.2f}, {"abc", 30.0f},   {"", 30.0f},     {"inf", 30.0f}, {"nan", 30.0f},
        {"0x10", 0.0f}, {"1e999", 30.0f}, {"-", 30.0f},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.value);
        WriteIni(std::string("[S]\nK=") + row.value + "\n");
        EXPECT_FLOAT_EQ(ReadIniFloat("S", "K", 30.0f, SettingsFile), row.expected);
    }
}

TEST_F(SettingsTest, DefaultsAreWrittenSoTheyReadBack) {
    struct Row {
        float value;
        const char* text;
    };
    const Row rows[] = {
        {131.9f, "131.9"}, {30.0f, "30"}, {0.2f, "0.2"}, {0.25f, "0.25"},
        {90.0f, "90"},     {0.5f, "0.5"}, {3.0f, "3"},   {1234567.0f, "1.23457e+06"}};
    for (const auto& row : rows) {
        EXPECT_EQ(FormatFloat(row.value), row.text);
        // The fallbacks differ on purpose: if neither text could be parsed, -1 would meet -2 and
        // the test would fail. The comparison is with the parsed text and not with row.value
        // because formatting keeps six digits, so 1234567 comes back as 1234570.
        EXPECT_EQ(ParseFloat(FormatFloat(row.value), -1.0f), ParseFloat(row.text, -2.0f));
    }
    // A missing key goes through the formatted default.
    EXPECT_FLOAT_EQ(ReadIniFloat("S", "K", 131.9f, SettingsFile), 131.9f);
}

TEST_F(SettingsTest, NumbersIgnoreTheProcessLocale) {
    // The name is copied because later setlocale calls may overwrite the string that the pointer
    // refers to.
    const std::string saved = setlocale(LC_ALL, nullptr);
    bool comma = false;
    // Locale names vary between systems, so several spellings are tried until one really uses a
    // decimal comma.
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "de_DE", "fr_FR.UTF-8", "fr_FR.utf8"})
        if (setlocale(LC_ALL, name) && std::string(localeconv()->decimal_point) == ",") {
            comma = true;
            break;
        }
    // Both results are taken under the comma locale and the saved one is restored before anything
    // is checked. GTEST_SKIP leaves the function, so skipping earlier would hand the changed
    // locale to the tests that follow.
    const float parsed = ParseFloat("2.5", 0.0f);
    const std::string formatted = FormatFloat(131.9f);
    setlocale(LC_ALL, saved.c_str());
    if (!comma) GTEST_SKIP() << "no locale with a decimal comma is installed";
    EXPECT_FLOAT_EQ(parsed, 2.5f);
    EXPECT_EQ(formatted, "131.9");
}

TEST_F(SettingsTest, TextValues) {
    WriteIni("[S]\nLong=" + std::string(1500, 'x') +
             "\nEmpty=\nQuoted=\"a b\"\nDup=first\nDup=second\n");
    // A value that is too long is cut without an error: 1023 of the 1500 characters come back.
    EXPECT_EQ(ReadIniString("S", "Long", "d", SettingsFile), std::string(1023, 'x'));
    EXPECT_EQ(ReadIniString("S", "Empty", "d", SettingsFile), "d");
    EXPECT_EQ(ReadIniString("S", "Missing", "d", SettingsFile), "d");
    EXPECT_EQ(ReadIniString("S", "Quoted", "d", SettingsFile), "a b");
    // A single key is the first of its name, a section's last (below).
    EXPECT_EQ(ReadIniString("S", "Dup", "d", SettingsFile), "first");
    EXPECT_EQ(ReadIniString("S", "Long", "d", "C:\\Nowhere\\Corvanne.ini"), "d");
}

// Lines are split at the first equals sign, so "Expr = a=b" keeps "a=b" as its value, and blanks
// around name and value go. Comment lines and lines without an equals sign are dropped, while an
// empty name is kept. Of two equal names the later one wins, but names that differ in case stay
// apart.
TEST_F(SettingsTest, SectionLines) {
    WriteIni("[P]\n"
             "  RootPath  =  C:\\x  \n"
             "; Skeleton=C:\\commented.nif\n"
             "Skeleton=C:\\first.nif\n"
             "no equals sign here\n"
             "Skeleton=C:\\second.nif\n"
             "rootpath=lower\n"
             "Expr = a=b \n"
             "=nameless\n"
             "[Other]\n"
             "Skeleton=C:\\other.nif\n");
    // The pairs come back ordered by name in byte order, which puts capitals before small letters
    // and "rootpath" last.
    EXPECT_THAT(ReadIniSection("P", SettingsFile),
                ElementsAre(Pair("", "nameless"), Pair("Expr", "a=b"), Pair("RootPath", "C:\\x"),
                            Pair("Skeleton", "C:\\second.nif"), Pair("rootpath", "lower")));
    EXPECT_TRUE(ReadIniSection("Missing", SettingsFile).empty());
    EXPECT_TRUE(ReadIniSection("P", "C:\\Nowhere\\Corvanne.ini").empty());
}

TEST_F(SettingsTest, LongSectionIsReadWhole) {
    std::string ini = "[P]\n";
    for (int i = 0; i < 400; ++i)
        ini += "Key" + std::to_string(1000 + i) + "=Value number " + std::to_string(i) + "\n";
    // The loop yields 9894 characters. The check guards the last expectation: with a short
    // section, a single read could be enough and the call count would prove nothing.
    ASSERT_GT(ini.size(), 4 * 2048u);
    WriteIni(ini);
    const auto section = ReadIniSection("P", SettingsFile);
    EXPECT_EQ(section.size(), 400u);
    EXPECT_EQ(section.at("Key1399"), "Value number 399");
    EXPECT_GT(win32::test::Calls().getPrivateProfileSection, 1);
}

TEST_F(SettingsTest, TrimAndFold) {
    std::string s = " \t\v\f\r\n a b \n";
    EXPECT_EQ(TrimSpaces(s), "a b");
    // Only the ASCII letters change. Bytes above 127 must pass through untouched, whatever the
    // locale.
    EXPECT_EQ(FoldLower("AbC\xC4\xE9Z"), "abc\xC4\xE9z");
}

} // namespace
