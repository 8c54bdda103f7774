// Windows paths on the native file system: drives, case-insensitive lookup,
// full paths against the current directory.
#include "Win32Fixture.h"

#include <cerrno>
#include <cstring>

namespace {

using win32::NativePath;
using FileSystem = Win32Test;

// Checks how Windows paths become native ones and how native paths get a drive letter back. Each
// test builds its files under root, the folder that C: stands for, and compares NativePath or a
// Windows call with the expected text. The drive map and the current directory are shared state
// that MapDrive, UnmapDrive, Reset and SetCurrentDirectoryA change, so later checks in a test
// depend on the earlier steps.
TEST_F(FileSystem, ComponentsAreFoundWithoutCaseWhenTheExactNameIsMissing) {
    Write("Data/Textures/Body.DDS", "x");
    Write("Data/Both/a.txt", "lower");
    Write("Data/Both/A.txt", "upper");
    // ".." is worked out on the text before the disk is searched, so x and Missing need not exist
    // for the path to go on into Textures. An empty result means that no drive covers the path, as
    // for Q:, a server share or an empty text.
    struct Case {
        const char* windows;
        std::string native;
    } cases[] = {
        {"C:\\data\\TEXTURES\\body.dds", root + "/Data/Textures/Body.DDS"},
        {"c:/Data/Textures/Body.DDS", root + "/Data/Textures/Body.DDS"},
        {"C:\\Data\\\\Textures\\.\\x\\..\\Body.dds", root + "/Data/Textures/Body.DDS"},
        // The exact name wins; otherwise the first in listing order.
        {"C:\\Data\\Both\\a.txt", root + "/Data/Both/a.txt"},
        {"C:\\Data\\Both\\A.txt", root + "/Data/Both/A.txt"},
        {"C:\\Data\\Both\\a.TXT", root + "/Data/Both/A.txt"},
        // A missing component, and all after it, stay as written.
        {"C:\\data\\Missing\\..\\Textures\\BODY.dds", root + "/Data/Textures/Body.DDS"},
        {"C:\\data\\Missing\\Sub\\f", root + "/Data/Missing/Sub/f"},
        // ".." never leaves the drive's folder.
        {"C:\\..\\..\\data", root + "/Data"},
        {"C:\\Data\\", root + "/Data/"},
        {"C:", root},
        {"Q:\\x", ""},
        {"\\\\server\\share\\x", ""},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NativePath(c.windows), c.native) << c.windows;
}

TEST_F(FileSystem, NativePathsAndTheDefaultDrive) {
    Write("Data/Body.dds");
    // A path that is native already still gets its case corrected: data/body.DDS becomes
    // Data/Body.dds.
    EXPECT_EQ(NativePath(root + "/data/body.DDS"), root + "/Data/Body.dds");
    EXPECT_EQ(NativePath("Z:\\"), "/");
    // The default Z: reaches the same file through the native tree.
    std::string viaZ = "Z:" + root + "/DATA/body.dds";
    EXPECT_EQ(NativePath(viaZ), root + "/Data/Body.dds");
    // The drive letter is taken without case: 'z' removes Z:.
    win32::test::UnmapDrive('z');
    EXPECT_EQ(NativePath(viaZ), "");
    // Reset brings the default Z: back but drops the C: mapping, so the last path has no folder
    // any more.
    win32::test::Reset();
    EXPECT_EQ(NativePath("Z:\\tmp"), "/tmp");
    EXPECT_EQ(NativePath("C:\\x"), "");
}

TEST_F(FileSystem, AccessAcceptsAFolderWithATrailingSeparator) {
    Write("Cfg/Corvanne.ini", "[System]\n");
    // A trailing separator asks for a folder, so it is accepted after Cfg and refused after the
    // file Corvanne.ini.
    struct Case {
        const char* path;
        int result;
    } cases[] = {
        {"C:\\cfg\\corvanne.INI", 0},
        {"C:\\Cfg", 0},
        {"C:\\Cfg\\", 0},
        {"C:\\Cfg\\Corvanne.ini\\", -1},
        {"C:\\Cfg\\none.ini", -1},
        {"Q:\\Cfg", -1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(_access(c.path, 0), c.result) << c.path;
        EXPECT_EQ(PathFileExistsA(c.path), c.result == 0 ? TRUE : FALSE) << c.path;
    }
}

TEST_F(FileSystem, GetFullPathNameAgainstTheCurrentDirectory) {
    MakeDir("Work/Sub");
    ASSERT_TRUE(SetCurrentDirectoryA("c:\\WORK"));
    char cwd[MAX_PATH];
    // The 7 counts C:\Work without its zero. The folder comes back with its case on disk, not as
    // the WORK that was set.
    ASSERT_EQ(GetCurrentDirectoryA(MAX_PATH, cwd), 7u);
    EXPECT_STREQ(cwd, "C:\\Work");
    // Relative input starts at C:\Work, but D:rel starts at the root of D:, which has no current
    // directory here. Extra ".." stop at the root: ..\..\y gives C:\y. Names keep the case of the
    // input, so sub does not become Sub, and a native path under root turns into a C: path.
    struct Case {
        std::string in;
        const char* full;
        const char* filePart; // null: none
    } cases[] = {
        {"x.nif", "C:\\Work\\x.nif", "x.nif"},
        {"sub/../y.NIF", "C:\\Work\\y.NIF", "y.NIF"},
        {"..\\..\\y", "C:\\y", "y"},
        {"\\z\\a", "C:\\z\\a", "a"},
        {"C:rel", "C:\\Work\\rel", "rel"},
        {"D:rel", "D:\\rel", "rel"},
        {"D:\\a/b\\\\c", "D:\\a\\b\\c", "c"},
        {"C:\\a\\", "C:\\a\\", nullptr},
        {"C:\\", "C:\\", nullptr},
        {"C:\\a\\.\\b\\..\\c", "C:\\a\\c", "c"},
        {"\\\\srv\\share\\a\\..\\b", "\\\\srv\\share\\b", "b"},
        {root + "/Work/sub/f.nif", "C:\\Work\\sub\\f.nif", "f.nif"},
        {root + "/Work/", "C:\\Work\\", nullptr},
    };
    for (const auto& c : cases) {
        char buf[MAX_PATH];
        // Starts non-null, so a null afterwards can only have been written by the call.
        char* part = buf;
        DWORD n = GetFullPathNameA(c.in.c_str(), MAX_PATH, buf, &part);
        EXPECT_EQ(n, std::strlen(c.full)) << c.in;
        EXPECT_STREQ(buf, c.full) << c.in;
        if (c.filePart) {
            ASSERT_NE(part, nullptr) << c.in;
            EXPECT_STREQ(part, c.filePart) << c.in;
            EXPECT_GE(part, buf);
        } else {
            EXPECT_EQ(part, nullptr) << c.in;
        }
    }
}

TEST_F(FileSystem, GetFullPathNameSizesAndFailures) {
    char small[8];
    // 12 characters: the size with the terminating zero comes back.
    EXPECT_EQ(GetFullPathNameA("C:\\abc\\d.nif", sizeof small, small, nullptr), 13u);
    // Size 0 with a null buffer is the way to ask for the size beforehand.
    EXPECT_EQ(GetFullPathNameA("C:\\abc\\d.nif", 0, nullptr, nullptr), 13u);
    char buf[MAX_PATH];
    EXPECT_EQ(GetFullPathNameA("", MAX_PATH, buf, nullptr), 0u);
    EXPECT_EQ(GetFullPathNameA(nullptr, MAX_PATH, buf, nullptr), 0u);
    // A native path that no drive covers.
    win32::test::UnmapDrive('Z');
    EXPECT_EQ(GetFullPathNameA("/usr/lib", MAX_PATH, buf, nullptr), 0u);
}

TEST_F(FileSystem, TheDriveWithTheLongestFolderNamesANativePath) {
    MakeDir("Data/Meshes");
    // Neither the lower-case letter nor the trailing slash may matter to the mapping.
    win32::test::MapDrive('d', root + "/Data/");
    char buf[MAX_PATH];
    // C: and D: both cover this file. The folder of D: is longer, so the result is D:\Meshes\m.nif
    // and not C:\Data\Meshes\m.nif; for /other below, D: does not fit and C: wins over Z:.
    ASSERT_GT(GetFullPathNameA((root + "/Data/Meshes/m.nif").c_str(), MAX_PATH, buf, nullptr), 0u);
    EXPECT_STREQ(buf, "D:\\Meshes\\m.nif");
    ASSERT_GT(GetFullPathNameA((root + "/other").c_str(), MAX_PATH, buf, nullptr), 0u);
    EXPECT_STREQ(buf, "C:\\other");
    EXPECT_EQ(NativePath("d:\\MESHES"), root + "/Data/Meshes");
    // A relative folder is taken against the current directory.
    std::filesystem::current_path(root);
    win32::test::MapDrive('E', "Data");
    EXPECT_EQ(NativePath("E:\\meshes"), root + "/Data/Meshes");
}

TEST_F(FileSystem, GetLongPathNameNeedsAnExistingPath) {
    Write("Tex/a.dds");
    char buf[MAX_PATH];
    const char* path = "C:\\tex\\A.dds";
    // The path must exist, but its text is not corrected to the case on disk: tex\A.dds stays
    // although the file is Tex/a.dds.
    EXPECT_EQ(GetLongPathNameA(path, buf, MAX_PATH), std::strlen(path));
    EXPECT_STREQ(buf, path);
    char small[4];
    // The result is 12 without the zero when the text fits, and 13 with it when the buffer is too
    // small.
    EXPECT_EQ(GetLongPathNameA(path, small, sizeof small), std::strlen(path) + 1);
    EXPECT_EQ(GetLongPathNameA("C:\\tex\\b.dds", buf, MAX_PATH), 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    // The output may be the input.
    char same[MAX_PATH] = "C:\\Tex";
    EXPECT_EQ(GetLongPathNameA(same, same, MAX_PATH), 6u);
    EXPECT_STREQ(same, "C:\\Tex");
}

TEST_F(FileSystem, SetCurrentDirectoryFailsForAMissingFolder) {
    EXPECT_FALSE(SetCurrentDirectoryA("C:\\nowhere"));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
    char buf[2];
    ASSERT_TRUE(SetCurrentDirectoryA("C:\\"));
    EXPECT_EQ(GetCurrentDirectoryA(sizeof buf, buf), 4u);
}

} // namespace
