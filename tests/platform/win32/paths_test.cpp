// The pure path functions: strings in, strings out, no disk.
#include "win32/windows.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Runs the path functions from text to text, for the most part through tables of input and
// expected result. Functions that write get a Buffer, which has the MAX_PATH characters they
// assume and is filled with 'X' before the starting text is copied in, so that the bytes after the
// text are not zero by chance. The starting text must itself fit with its zero. Besides the
// results, the tests check returned pointers, the length limit and what is left in the buffer
// after a failure.
struct Buffer {
    char text[MAX_PATH];
    explicit Buffer(const char* s = "") {
        std::memset(text, 'X', sizeof text);
        std::strcpy(text, s);
    }
};

// Streaming a null const char* is undefined, and the PathCombineA table has null rows.
const char* OrNull(const char* s) { return s ? s : "(null)"; }

TEST(PathCombineA, Table) {
    // A file with its own drive or server replaces the folder. One that starts with a single
    // backslash keeps only the root of the folder: C:\a\b and \x give C:\x, \\srv\share\a gives
    // \\srv\share\x, and a\b has no root to keep. Extra ".." stop at the root, and forward slashes
    // come out as backslashes.
    struct Case {
        const char* dir;
        const char* file;
        const char* expected;
    } cases[] = {
        {"C:\\a", "b.nif", "C:\\a\\b.nif"},
        {"C:\\a\\", "b.nif", "C:\\a\\b.nif"},
        {"C:/a/b", "c/d.nif", "C:\\a\\b\\c\\d.nif"},
        {"C:\\a\\\\b", "c", "C:\\a\\b\\c"},
        {"C:\\a", "D:\\x\\y", "D:\\x\\y"},
        {"C:\\a", "\\\\srv\\share\\y", "\\\\srv\\share\\y"},
        {"C:\\a\\b", "\\x", "C:\\x"},
        {"\\\\srv\\share\\a", "\\x", "\\\\srv\\share\\x"},
        {"a\\b", "\\x", "\\x"},
        {"C:\\a\\b", "..\\c", "C:\\a\\c"},
        {"C:\\a", "..\\..\\..\\c", "C:\\c"},
        {"C:\\a", ".\\b\\.\\c\\", "C:\\a\\b\\c\\"},
        {"C:\\a\\b", "..", "C:\\a"},
        {"", "x\\y", "x\\y"},
        {nullptr, "x", "x"},
        {"C:\\a", "", "C:\\a"},
        {"C:\\a", nullptr, "C:\\a"},
        {"relative", "file", "relative\\file"},
    };
    for (const auto& c : cases) {
        Buffer out;
        const char* r = PathCombineA(out.text, c.dir, c.file);
        EXPECT_EQ(r, out.text) << OrNull(c.dir) << " + " << OrNull(c.file);
        EXPECT_STREQ(out.text, c.expected) << OrNull(c.dir) << " + " << OrNull(c.file);
    }
}

TEST(PathCombineA, LimitIs259CharactersAndTheOutputMayAliasTheFolder) {
    std::string dir = "C:\\" + std::string(250, 'd');
    Buffer out(dir.c_str());
    // 253 + '\' + 5 = 259: fits.
    EXPECT_EQ(PathCombineA(out.text, out.text, "f.nif"), out.text);
    EXPECT_EQ(std::string(out.text), dir + "\\f.nif");
    // 260: too long, NULL and an empty text.
    Buffer again(dir.c_str());
    EXPECT_EQ(PathCombineA(again.text, again.text, "fx.nif"), nullptr);
    EXPECT_STREQ(again.text, "");
    // ".." brings a long join back under the limit: only the result counts.
    Buffer back;
    // The plain join has 257 + 1 + 7 = 265 characters; taking away sub and the long folder leaves
    // C:\f.
    EXPECT_NE(PathCombineA(back.text, (dir + "\\sub").c_str(), "..\\..\\f"), nullptr);
    EXPECT_STREQ(back.text, "C:\\f");
    Buffer none;
    // With neither a folder nor a file there is nothing to join, so the call fails.
    EXPECT_EQ(PathCombineA(none.text, nullptr, nullptr), nullptr);
}

TEST(PathAppendA, SkipsTheLeadingBackslashAndFailsOnOverflow) {
    Buffer p("C:\\Host");
    // PathCombineA would take the leading backslash as the root and give C:\plugcfg; here the
    // folder is kept.
    EXPECT_TRUE(PathAppendA(p.text, "\\plugcfg"));
    EXPECT_TRUE(PathAppendA(p.text, "Corvanne.ini"));
    EXPECT_STREQ(p.text, "C:\\Host\\plugcfg\\Corvanne.ini");
    Buffer q("C:\\a");
    EXPECT_TRUE(PathAppendA(q.text, "..\\b"));
    EXPECT_STREQ(q.text, "C:\\b");
    // 258 characters here, and \file makes 263, over the limit of 259.
    std::string longDir = "C:\\" + std::string(255, 'd');
    Buffer r(longDir.c_str());
    EXPECT_FALSE(PathAppendA(r.text, "file"));
}

TEST(PathRemoveFileSpecA, Table) {
    struct Case {
        const char* in;
        const char* out;
        BOOL removed;
    } cases[] = {
        {"C:\\a\\b.nif", "C:\\a", TRUE},
        {"C:\\b.nif", "C:\\", TRUE},
        {"b.nif", "", TRUE},
        {"C:\\", "C:\\", FALSE},
        {"C:\\a\\", "C:\\a", TRUE},
        {"\\b", "\\", TRUE},
        {"C:b", "C:", TRUE},
        {"\\\\srv\\share\\x", "\\\\srv\\share", TRUE},
        {"\\\\srv\\share", "\\\\srv\\share", FALSE},
        {"C:/a/b", "C:/a", TRUE},
        {"", "", FALSE},
    };
    for (const auto& c : cases) {
        Buffer p(c.in);
        EXPECT_EQ(PathRemoveFileSpecA(p.text), c.removed) << c.in;
        EXPECT_STREQ(p.text, c.out) << c.in;
    }
}

TEST(PathFindExtensionA, Table) {
    // The last dot counts only if no separator or blank comes after it: "a.b c" has no extension,
    // "a b.c" has .c. A dot at the very end is an extension by itself.
    struct Case {
        const char* in;
        const char* ext;
    } cases[] = {
        {"model.kfm.nif", ".nif"},
        {"C:\\a.b\\model", ""},
        {"C:/a.b/model", ""},
        {"model", ""},
        {"a.b c", ""},
        {"a b.c", ".c"},
        {"x.", "."},
        {"C:\\a\\.hidden", ".hidden"},
    };
    for (const auto& c : cases) {
        const char* ext = PathFindExtensionA(c.in);
        EXPECT_STREQ(ext, c.ext) << c.in;
        // Always a pointer into the text, at its end when there is no extension.
        EXPECT_EQ(ext + std::strlen(ext), c.in + std::strlen(c.in)) << c.in;
    }
    // Only the last extension goes, and the dot in the folder name a.b is not taken for one.
    Buffer p("C:\\a.b\\tex.tar.dds");
    PathRemoveExtensionA(p.text);
    EXPECT_STREQ(p.text, "C:\\a.b\\tex.tar");
    Buffer q("C:\\a.b\\tex");
    PathRemoveExtensionA(q.text);
    EXPECT_STREQ(q.text, "C:\\a.b\\tex");
}

TEST(PathFindFileNameA, Table) {
    struct Case {
        const char* in;
        const char* name;
    } cases[] = {
        {"C:\\a\\b.nif", "b.nif"},
        {"C:/a/b.nif", "b.nif"},
        {"C:\\a\\", "a\\"},
        {"b", "b"},
        {"C:b", "b"},
        {"C:", "C:"},
        {"textures\\body.dds", "body.dds"},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(PathFindFileNameA(c.in), c.name) << c.in;
}

TEST(PathAddBackslashA, AppendsOnceAndStopsBeforeTheLimit) {
    Buffer a("C:\\a");
    // The result points at the terminating zero, here after the 5 characters of C:\a\. The second
    // call finds the backslash in place and must return the same end.
    EXPECT_EQ(PathAddBackslashA(a.text), a.text + 5);
    EXPECT_STREQ(a.text, "C:\\a\\");
    EXPECT_EQ(PathAddBackslashA(a.text), a.text + 5);
    EXPECT_STREQ(a.text, "C:\\a\\");
    Buffer slash("C:/a/");
    // A forward slash at the end counts as a separator, so the length stays 5.
    EXPECT_EQ(PathAddBackslashA(slash.text), slash.text + 5);
    Buffer empty("");
    EXPECT_EQ(PathAddBackslashA(empty.text), empty.text);
    EXPECT_STREQ(empty.text, "");
    // 258 characters and a backslash make 259, which with the zero fill MAX_PATH. At 259 there is
    // no room left: the result is null and the text stays as it was.
    std::string s258(258, 'x'), s259(259, 'x');
    Buffer fits(s258.c_str());
    EXPECT_EQ(PathAddBackslashA(fits.text), fits.text + 259);
    Buffer full(s259.c_str());
    EXPECT_EQ(PathAddBackslashA(full.text), nullptr);
    EXPECT_EQ(std::string(full.text), s259);
}

TEST(PathIsRelativeA, Table) {
    // A drive or a leading separator is enough to make a path not relative, even C:a, which still
    // depends on the current directory of its drive.
    struct Case {
        const char* in;
        BOOL relative;
    } cases[] = {{"", TRUE},    {"a\\b", TRUE},   {".\\a", TRUE}, {"\\a", FALSE},
                 {"/a", FALSE}, {"C:\\a", FALSE}, {"C:a", FALSE}, {"\\\\srv\\s", FALSE}};
    for (const auto& c : cases)
        EXPECT_EQ(PathIsRelativeA(c.in), c.relative) << c.in;
    EXPECT_TRUE(PathIsRelativeA(nullptr));
}

TEST(PathCanonicalizeA, Table) {
    // Going up past the start of a relative path drops the extra "..": a\..\..\b gives b. An empty
    // input gives a lone backslash. A backslash at the end is kept, but the one before a ".." goes
    // with it.
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"C:\\a\\.\\b\\..\\c", "C:\\a\\c"},
        {"C:\\..", "C:\\"},
        {"C:\\a\\b\\", "C:\\a\\b\\"},
        {"C:\\a\\b\\..", "C:\\a"},
        {"", "\\"},
        {"a\\..\\..\\b", "b"},
        {"C:/a//b", "C:\\a\\b"},
        {"\\\\srv\\share\\a\\..", "\\\\srv\\share"},
        {"\\a\\..\\..", "\\"},
    };
    for (const auto& c : cases) {
        Buffer out;
        EXPECT_TRUE(PathCanonicalizeA(out.text, c.in)) << c.in;
        EXPECT_STREQ(out.text, c.out) << c.in;
    }
    // 306 characters that ".." would bring down to C:\, yet the call fails, unlike PathCombineA,
    // which looks at the length of the result. The old text in the output is cleared.
    std::string tooLong = "C:\\" + std::string(300, 'a') + "\\..";
    Buffer out("junk");
    EXPECT_FALSE(PathCanonicalizeA(out.text, tooLong.c_str()));
    EXPECT_STREQ(out.text, "");
}

TEST(PathRelativePathToA, Table) {
    const DWORD dir = FILE_ATTRIBUTE_DIRECTORY, file = FILE_ATTRIBUTE_NORMAL;
    // Each level of the starting folder that is not shared costs one "..": from C:\root\a\b to
    // C:\x that is b, a and root, so ..\..\..\x. If the start is a file, its name is dropped
    // first, so model.nif counts as C:\root. The shared part is compared without case. Paths with
    // nothing in common at the start give FALSE.
    struct Case {
        const char* from;
        DWORD fromAttributes;
        const char* to;
        const char* expected; // null: no relative path
    } cases[] = {
        {"C:\\root", dir, "C:\\root\\sub\\file.dds", ".\\sub\\file.dds"},
        {"C:\\root\\", dir, "C:\\root\\file.dds", ".\\file.dds"},
        {"C:\\root\\a", dir, "C:\\root\\x\\file", "..\\x\\file"},
        {"C:\\root\\a\\b", dir, "C:\\x", "..\\..\\..\\x"},
        {"c:\\ROOT", dir, "C:\\root\\Tex\\f.dds", ".\\Tex\\f.dds"},
        {"C:\\root\\model.nif", file, "C:\\root\\tex\\b.dds", ".\\tex\\b.dds"},
        {"C:\\root", dir, "C:\\root", "."},
        {"C:/root", dir, "C:/root/t/f", ".\\t\\f"},
        {"C:\\a", dir, "D:\\a\\f", nullptr},
        {"", dir, "C:\\a", nullptr},
        {"a\\b", dir, "c\\d", nullptr},
        {"a\\b", dir, "a\\c", "..\\c"},
    };
    for (const auto& c : cases) {
        Buffer out("junk");
        BOOL ok = PathRelativePathToA(out.text, c.from, c.fromAttributes, c.to, file);
        if (c.expected) {
            EXPECT_TRUE(ok) << c.from << " -> " << c.to;
            EXPECT_STREQ(out.text, c.expected) << c.from << " -> " << c.to;
        } else {
            EXPECT_FALSE(ok) << c.from << " -> " << c.to;
        }
    }
}

TEST(PathMakePrettyA, LowersOnlyAnAllUpperCasePath) {
    Buffer upper("C:\\GAMES\\A_1\\M.NIF");
    EXPECT_TRUE(PathMakePrettyA(upper.text));
    EXPECT_STREQ(upper.text, "c:\\games\\a_1\\m.nif");
    Buffer mixed("C:\\Games\\A");
    EXPECT_FALSE(PathMakePrettyA(mixed.text));
    EXPECT_STREQ(mixed.text, "C:\\Games\\A");
    // Without any letter there is nothing to lower, so the result is FALSE as for mixed case.
    Buffer none("123\\");
    EXPECT_FALSE(PathMakePrettyA(none.text));
    // Bytes from 0x80 up are not letters here.
    Buffer high("C:\\\xC9T\xC9");
    EXPECT_TRUE(PathMakePrettyA(high.text));
    EXPECT_STREQ(high.text, "c:\\\xC9t\xC9");
}

TEST(CaseInsensitiveCompare, AsciiOnlyFoldedToLowerCase) {
    struct Case {
        const char* a;
        const char* b;
        int sign;
    } cases[] = {
        {".KFM", ".kfm", 0},  {"abc", "ABD", -1}, {"b", "A", 1},
        {"", "", 0},          {"ab", "a", 1},     {"_", "A", -1}, // '_' sorts before the folded 'a'
        {"\xC9", "\xE9", -1},                                     // not folded
    };
    // Only the sign of the result has a meaning, so it is reduced to -1, 0 or 1 before the
    // comparison.
    auto sign = [](int v) { return (v > 0) - (v < 0); };
    for (const auto& c : cases)
        EXPECT_EQ(sign(_stricmp(c.a, c.b)), c.sign) << c.a << " " << c.b;
    // The tenth character is the A, so the B after it is not looked at; with 11 it meets the c and
    // differs.
    EXPECT_EQ(_strnicmp("C:\\Games\\AB", "c:\\games\\a", 10), 0);
    EXPECT_NE(_strnicmp("C:\\Games\\AB", "c:\\games\\ac", 11), 0);
    // A count beyond the end of both texts does no harm, as the comparison stops at the zero.
    EXPECT_EQ(_strnicmp("abc", "ABC", 10), 0);
}

} // namespace
