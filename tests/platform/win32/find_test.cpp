// Folder enumeration: order, wildcards, attributes, handles.
#include "Win32Fixture.h"

#include <vector>

namespace {

// Checks folder enumeration on a small tree that the fixture writes before each test. List walks a
// pattern from FindFirstFileA to the end, checks the end error and the close on the way, and
// returns entries; Names reduces them to names where attributes do not matter. The tests compare
// these lists with the expected order and matches, or call the functions directly for sizes and
// handles.
struct Entry {
    std::string name;
    DWORD attributes;
    bool operator==(const Entry&) const = default;
};

// GoogleTest prints entries with this when a comparison fails; std::dec puts the stream back to
// decimal for whatever follows.
std::ostream& operator<<(std::ostream& os, const Entry& e) {
    return os << e.name << "/0x" << std::hex << e.attributes << std::dec;
}

// Every entry the pattern gives, or nothing with the error of FindFirstFileA.
std::vector<Entry> List(const std::string& pattern, DWORD* error = nullptr) {
    std::vector<Entry> out;
    WIN32_FIND_DATAA d;
    HANDLE h = FindFirstFileA(pattern.c_str(), &d);
    if (h == INVALID_HANDLE_VALUE) {
        if (error) *error = GetLastError();
        return out;
    }
    // FindFirstFileA has already filled d with the first entry, so it is stored before the next
    // one is asked for.
    do
        out.push_back({d.cFileName, d.dwFileAttributes});
    while (FindNextFileA(h, &d));
    // FALSE alone does not tell the end from a failure; the error does, and it is read before
    // FindClose can change it.
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_MORE_FILES));
    EXPECT_TRUE(FindClose(h));
    return out;
}

std::vector<std::string> Names(const std::vector<Entry>& entries) {
    std::vector<std::string> names;
    for (const auto& e : entries)
        names.push_back(e.name);
    return names;
}

class Find : public Win32Test {
protected:
    void SetUp() override {
        Win32Test::SetUp();
        for (const char* f :
             {"b.nif", "A.nif", "c.DDS", "_x.dds", "hidden.dds", "sys.dds", "Sub/inner.dds"})
            Write(std::string("Folder/") + f, "data");
        // The given bit is expected beside the archive bit, not in place of it.
        win32::test::SetAttributes("C:\\folder\\HIDDEN.dds", FILE_ATTRIBUTE_HIDDEN);
        win32::test::SetAttributes("C:\\Folder\\sys.dds", FILE_ATTRIBUTE_SYSTEM);
    }
};

TEST_F(Find, DotsFirstThenNamesSortedWithoutCaseWithTheirAttributes) {
    const DWORD dir = FILE_ATTRIBUTE_DIRECTORY, file = FILE_ATTRIBUTE_ARCHIVE;
    // '_' (0x5F) lies above 'Z' (0x5A), so _x.dds comes last when names are folded to upper case;
    // folded to lower case it would come before the letters.
    std::vector<Entry> expected = {
        {".", dir},       {"..", dir},
        {"A.nif", file},  {"b.nif", file},
        {"c.DDS", file},  {"hidden.dds", file | FILE_ATTRIBUTE_HIDDEN},
        {"Sub", dir},     {"sys.dds", file | FILE_ATTRIBUTE_SYSTEM},
        {"_x.dds", file},
    };
    EXPECT_EQ(List("C:\\Folder\\*"), expected);
    // A repeated separator and a folder written in another case change nothing.
    EXPECT_EQ(List("c:\\FOLDER\\\\*"), expected);
    // By the Windows rule *.* also matches names without a dot, such as Sub.
    EXPECT_EQ(List("C:/folder/*.*"), expected);
}

TEST_F(Find, WildcardsMatchWithoutCase) {
    using V = std::vector<std::string>;
    // A '?' at the end still needs a character: *.nif? finds nothing, as b.nif ends where the '?'
    // stands.
    struct Case {
        const char* pattern;
        V names;
    } cases[] = {
        {"*.dds", V{"c.DDS", "hidden.dds", "sys.dds", "_x.dds"}},
        {"?.NIF", V{"A.nif", "b.nif"}},
        {"s*", V{"Sub", "sys.dds"}},
        {"*i*.*s", V{"hidden.dds"}},
        {"B.NIF", V{"b.nif"}},
        {"*.nif?", V{}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Names(List(std::string("C:\\Folder\\") + c.pattern)), c.names) << c.pattern;
}

TEST_F(Find, ADriveRootHasNoDotEntries) {
    win32::test::MapDrive('E', root + "/Folder/Sub");
    EXPECT_EQ(Names(List("E:\\*")), std::vector<std::string>{"inner.dds"});
    EXPECT_EQ(Names(List("E:*")), std::vector<std::string>{"inner.dds"});
}

TEST_F(Find, FileDataCarriesTheSize) {
    WIN32_FIND_DATAA d;
    HANDLE h = FindFirstFileA("C:\\Folder\\b.nif", &d);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    // The fixture wrote "data", four bytes.
    EXPECT_EQ(d.nFileSizeLow, 4u);
    EXPECT_EQ(d.nFileSizeHigh, 0u);
    EXPECT_NE(d.ftLastWriteTime.dwHighDateTime, 0u);
    EXPECT_FALSE(FindNextFileA(h, &d));
    EXPECT_TRUE(FindClose(h));
    EXPECT_FALSE(FindClose(h));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

TEST_F(Find, FailuresGiveTheInvalidHandle) {
    struct Case {
        const char* pattern;
        DWORD error;
    } cases[] = {
        {"C:\\Folder\\none*", ERROR_FILE_NOT_FOUND},
        {"C:\\Folder\\", ERROR_FILE_NOT_FOUND},
        {"C:\\Missing\\*", ERROR_PATH_NOT_FOUND},
        {"C:\\Folder\\b.nif\\*", ERROR_PATH_NOT_FOUND},
        {"Q:\\*", ERROR_PATH_NOT_FOUND},
    };
    for (const auto& c : cases) {
        DWORD error = 0;
        EXPECT_TRUE(List(c.pattern, &error).empty()) << c.pattern;
        EXPECT_EQ(error, c.error) << c.pattern;
    }
    // One call for each of the five rows: failed searches are counted too.
    EXPECT_EQ(win32::test::Calls().findFirstFile, 5);
}

} // namespace
