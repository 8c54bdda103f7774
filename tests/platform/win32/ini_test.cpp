// INI reading with the Windows buffer rules.
#include "Win32Fixture.h"

#include <cstring>
#include <vector>

namespace {

// Checks the two INI reading calls against one text that the fixture writes before each test. This
// path differs in case from the written file, so reads through it rely on the case-insensitive
// lookup. Read wraps GetPrivateProfileStringA for single values, while the tests for whole
// sections and name lists use their own buffers, because those results hold zeros inside the text.
const char* const iniPath = "C:\\Cfg\\corvanne.INI";

class Ini : public Win32Test {
protected:
    void SetUp() override {
        Win32Test::SetUp();
        // The text starts with a UTF-8 byte order mark and mixes CR LF with bare LF line ends. The
        // 1500 characters of Value are more than the default 1024 bytes of Read, so the cut shows.
        Write("cfg/Corvanne.ini", "\xEF\xBB\xBF; leading comment\r\n"
                                  "Orphan=before any section\r\n"
                                  "[System]\r\n"
                                  "ShortDescription = \"Quoted Text\"  \r\n"
                                  "Empty=\r\n"
                                  "\r\n"
                                  "Dup=first\r\n"
                                  "dup=second\r\n"
                                  "Single='x'\r\n"
                                  "Mismatched=\"x'\r\n"
                                  "  Spaced Key  =  value with spaces  \r\n"
                                  "no equals line\r\n"
                                  ";Commented=1\r\n"
                                  "[ B]\n"
                                  "Key=space section\n"
                                  "[system]\n"
                                  "Dup=from a repeated section\n"
                                  "Extra=only in the repeated section\n"
                                  "[Long]\n"
                                  "Value=" +
                                      std::string(1500, 'v') + "\n");
    }

    // Takes the length from the result of the call and checks that the zero stands right there.
    // The buffer has one byte more than the call is told about, so the check stays in range even
    // for a result equal to size, and the '#' there would then fail it.
    std::string Read(const char* section, const char* key, const char* def, DWORD size = 1024,
                     DWORD* length = nullptr, const char* file = iniPath) {
        std::vector<char> buf(size + 1, '#');
        DWORD n = GetPrivateProfileStringA(section, key, def, buf.data(), size, file);
        if (length) *length = n;
        EXPECT_EQ(buf[n], '\0');
        return std::string(buf.data(), n);
    }
};

TEST_F(Ini, KeysTable) {
    // One pair of quotes is removed only if both ends match: 'x' gives x, but "x' stays whole.
    // Blanks around keys and values are dropped, also those at the end of the default, yet a
    // section name keeps its own: " B" and "B" are different sections.
    struct Case {
        const char* section;
        const char* key;
        const char* def;
        const char* value;
    } cases[] = {
        {"System", "ShortDescription", "d", "Quoted Text"},
        {"SYSTEM", "shortdescription", "d", "Quoted Text"},
        {"System", "Empty", "default", ""}, // present but empty: no default
        {"System", "Dup", "d", "first"},    // the first of two, whatever their case
        {"System", "Single", "d", "x"},
        {"System", "Mismatched", "d", "\"x'"},
        {"System", "Spaced Key", "d", "value with spaces"},
        {"System", "no equals line", "d", "d"},
        {"System", ";Commented", "d", "d"},
        {"System", "Extra", "d", "d"}, // the repeated section is never read
        {"System", "Missing", "def \t ", "def"},
        {"System", "Missing", nullptr, ""},
        {"System", "Orphan", "d", "d"},
        {"Nope", "Key", "d", "d"},
        {" B", "Key", "d", "space section"},
        {"B", "Key", "d", "d"},
    };
    for (const auto& c : cases) {
        DWORD n = 99;
        EXPECT_EQ(Read(c.section, c.key, c.def, 1024, &n), c.value) << c.section << "/" << c.key;
        EXPECT_EQ(n, std::strlen(c.value)) << c.section << "/" << c.key;
    }
}

TEST_F(Ini, AMissingFileGivesTheDefaultAndEveryCallRereadsTheFile) {
    EXPECT_EQ(Read("System", "Dup", "none", 1024, nullptr, "C:\\cfg\\other.ini"), "none");
    // A folder in place of a file, or a null file name, counts as a missing file.
    EXPECT_EQ(Read("System", "Dup", "none", 1024, nullptr, "C:\\cfg"), "none");
    EXPECT_EQ(Read("System", "Dup", "none", 1024, nullptr, nullptr), "none");
    Write("cfg/Corvanne.ini", "[System]\nDup=rewritten\n");
    EXPECT_EQ(Read("System", "Dup", "none"), "rewritten");
    // Three reads that gave the default and one of the rewritten file.
    EXPECT_EQ(win32::test::Calls().getPrivateProfileString, 4);
}

TEST_F(Ini, ValuesAreCutToTheBufferLessOne) {
    DWORD n = 0;
    EXPECT_EQ(Read("Long", "Value", "", 1024, &n), std::string(1023, 'v'));
    EXPECT_EQ(n, 1023u);
    // The default is cut by the same rule as a value: size 5 leaves room for four characters and
    // the zero.
    EXPECT_EQ(Read("System", "Missing", "abcdefgh", 5, &n), "abcd");
    EXPECT_EQ(n, 4u);
    EXPECT_EQ(Read("System", "Dup", "", 1, &n), "");
    EXPECT_EQ(n, 0u);
    // With size 0 not even the zero may be written.
    char untouched = '#';
    EXPECT_EQ(GetPrivateProfileStringA("System", "Dup", "", &untouched, 0, iniPath), 0u);
    EXPECT_EQ(untouched, '#');
}

TEST_F(Ini, SectionGivesEveryLineDoubleZeroEnded) {
    // The length is given because the literal holds zeros. Lines lose their outer blanks but keep
    // quotes and inner ones, the comment line is included, and the empty line and the repeated
    // section are not.
    const std::string expected("ShortDescription = \"Quoted Text\"\0Empty=\0Dup=first\0"
                               "dup=second\0Single='x'\0Mismatched=\"x'\0"
                               "Spaced Key  =  value with spaces\0no equals line\0"
                               ";Commented=1\0\0",
                               149);
    std::vector<char> buf(2048, '#');
    DWORD n = GetPrivateProfileSectionA("system", buf.data(), 2048, iniPath);
    // 148: the zero after each line counts, the final one does not.
    EXPECT_EQ(n, expected.size() - 1);
    EXPECT_EQ(std::string(buf.data(), expected.size()), expected);

    // Too small: cut, still double-zero ended, and the result is size - 2.
    std::vector<char> small(10, '#');
    EXPECT_EQ(GetPrivateProfileSectionA("System", small.data(), 10, iniPath), 8u);
    EXPECT_EQ(std::string(small.data(), 10), std::string("ShortDes\0\0", 10));

    std::vector<char> none(4, '#');
    EXPECT_EQ(GetPrivateProfileSectionA("Nope", none.data(), 4, iniPath), 0u);
    // A missing section still leaves two zeros, an empty list.
    EXPECT_EQ(none[0], '\0');
    EXPECT_EQ(none[1], '\0');
    EXPECT_EQ(GetPrivateProfileSectionA("System", none.data(), 4, "C:\\cfg\\none.ini"), 0u);
    EXPECT_EQ(win32::test::Calls().getPrivateProfileSection, 4);
}

TEST_F(Ini, NullSectionOrKeyListsNames) {
    std::vector<char> buf(256, '#');
    DWORD n = GetPrivateProfileStringA(nullptr, "ignored", "d", buf.data(), 256, iniPath);
    // The repeated [system] is not listed again. The result is 15, one less than the 16 characters
    // with the final zero.
    EXPECT_EQ(std::string(buf.data(), n + 1), std::string("System\0 B\0Long\0\0", 16));
    n = GetPrivateProfileStringA(" b", nullptr, "d", buf.data(), 256, iniPath);
    EXPECT_EQ(std::string(buf.data(), n + 1), std::string("Key\0\0", 5));
    // The list is cut like a section: size 6 leaves four characters and two zeros.
    EXPECT_EQ(GetPrivateProfileStringA(nullptr, nullptr, "d", buf.data(), 6, iniPath), 4u);
    EXPECT_EQ(std::string(buf.data(), 6), std::string("Syst\0\0", 6));
}

} // namespace
