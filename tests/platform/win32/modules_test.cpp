// Modules: registered ones and real shared objects; symbols and strings.
#include "Win32Fixture.h"

#include <cstring>
#include <dlfcn.h>

namespace {

// Checks module handles, symbols, file names and string resources for three kinds of module: ones
// the test registers, a real shared object opened with LoadLibraryA, and the program itself behind
// the null handle. A test registers a module, attaches functions or strings to its handle and then
// looks them up through the Windows calls; this function serves as the symbol to find. Registered
// modules and call counters last until Reset, so the order of steps within a test matters.
int Answer(int x) { return x + 42; }

using Modules = Win32Test;

TEST_F(Modules, ARegisteredModuleIsFoundByItsFileNameWithoutCase) {
    HMODULE h = win32::test::RegisterModule("C:\\Host\\stdplugs\\biped.dlc");
    win32::test::AddFunction(h, "?Create@@YAXXZ", &Answer);
    EXPECT_EQ(GetModuleHandleA("biped.dlc"), h);
    EXPECT_EQ(GetModuleHandleA("BIPED.DLC"), h);
    EXPECT_EQ(GetModuleHandleA("D:\\elsewhere\\Biped.dlc"), h);
    EXPECT_EQ(GetModuleHandleA("biped"), nullptr);  // means biped.dll
    EXPECT_EQ(GetModuleHandleA("biped.dlc."), h);   // a trailing dot: no extension added
    EXPECT_EQ(GetModuleHandleA("biped."), nullptr); // and none to match
    EXPECT_EQ(GetModuleHandleA("other.dlc"), nullptr);

    auto fn = reinterpret_cast<int (*)(int)>(GetProcAddress(h, "?Create@@YAXXZ"));
    ASSERT_NE(fn, nullptr);
    EXPECT_EQ(fn(1), 43);
    EXPECT_EQ(GetProcAddress(h, "?create@@YAXXZ"), nullptr); // names are exact
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PROC_NOT_FOUND));
    // A small number in place of the name pointer asks for a function by ordinal, and this module
    // has none to give.
    EXPECT_EQ(GetProcAddress(h, reinterpret_cast<LPCSTR>(std::uintptr_t{3})), nullptr);

    char buf[MAX_PATH];
    EXPECT_EQ(GetModuleFileNameA(h, buf, MAX_PATH), 26u);
    EXPECT_STREQ(buf, "C:\\Host\\stdplugs\\biped.dlc");
    // A cut name returns the buffer size itself: 5, for four characters and the zero.
    EXPECT_EQ(GetModuleFileNameA(h, buf, 5), 5u);
    EXPECT_STREQ(buf, "C:\\H");

    win32::test::UnregisterModule(h);
    EXPECT_EQ(GetModuleHandleA("biped.dlc"), nullptr);
    // The handle value outlives its module, so the error must now be the one for a bad handle and
    // not the one for a missing name.
    EXPECT_EQ(GetProcAddress(h, "?Create@@YAXXZ"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

TEST_F(Modules, ResetForgetsRegisteredModules) {
    win32::test::RegisterModule("biped.dlc");
    win32::test::Reset();
    EXPECT_EQ(GetModuleHandleA("biped.dlc"), nullptr);
}

TEST_F(Modules, LoadStringCopiesAndCutsTheResource) {
    static const win32::StringResource table[] = {
        {1, "Importer for NIF files"}, {2, "Quendrel"}, {3, ""}, {0, nullptr}};
    HMODULE h = win32::test::RegisterModule("Velgrath.dli");
    win32::test::SetStringTable(h, table);
    // Text 1 has 22 characters: size 23 holds it with its zero, size 22 loses the last letter. The
    // empty text 3 and the unknown id 4 look the same to the caller, 0 and an empty buffer.
    struct Case {
        UINT id;
        int size;
        const char* text;
    } cases[] = {
        {1, 256, "Importer for NIF files"},
        {1, 23, "Importer for NIF files"},
        {1, 22, "Importer for NIF file"},
        {1, 5, "Impo"},
        {1, 1, ""},
        {2, 256, "Quendrel"},
        {3, 256, ""},
        {4, 256, ""},
    };
    for (const auto& c : cases) {
        char buf[256];
        std::memset(buf, '#', sizeof buf);
        EXPECT_EQ(LoadStringA(h, c.id, buf, c.size), static_cast<int>(std::strlen(c.text)))
            << c.id << "/" << c.size;
        EXPECT_STREQ(buf, c.text) << c.id << "/" << c.size;
    }
    char untouched = '#';
    // Size 0 leaves no room even for the zero, so the byte stays as it was.
    EXPECT_EQ(LoadStringA(h, 1, &untouched, 0), 0);
    EXPECT_EQ(untouched, '#');
    // The program's own strings live under the null handle.
    win32::test::SetString(nullptr, 7, "program");
    char buf[16];
    EXPECT_EQ(LoadStringA(nullptr, 7, buf, sizeof buf), 7);
    // Id 1 belongs to the registered module and must not be found under the null handle.
    EXPECT_EQ(LoadStringA(nullptr, 1, buf, sizeof buf), 0);
    // The address of a local variable is no module handle, so nothing is found.
    EXPECT_EQ(LoadStringA(reinterpret_cast<HINSTANCE>(&untouched), 1, buf, sizeof buf), 0);
    // Eight table rows, the call with size 0 and the three after it; failed calls count.
    EXPECT_EQ(win32::test::Calls().loadString, 12);
}

// The stand-in library itself serves as a real shared object to load.
std::string ThisLibrary() {
    Dl_info info{};
    // dladdr names the object that holds the given address, here that of GetProcAddress.
    EXPECT_NE(dladdr(reinterpret_cast<void*>(&GetProcAddress), &info), 0);
    return info.dli_fname;
}

TEST_F(Modules, LoadLibraryOpensASharedObjectOncePerName) {
    std::string native = ThisLibrary();
    std::string base = native.substr(native.rfind('/') + 1);
    HMODULE h = LoadLibraryA(native.c_str());
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(GetModuleHandleA(base.c_str()), h);
    // Symbols come from the object itself.
    EXPECT_EQ(GetProcAddress(h, "_stricmp"), reinterpret_cast<FARPROC>(&_stricmp));
    EXPECT_EQ(GetProcAddress(h, "NoSuchSymbol"), nullptr);
    // Its file name in Windows form, through the default Z: drive.
    char buf[MAX_PATH];
    ASSERT_GT(GetModuleFileNameA(h, buf, MAX_PATH), 0u);
    std::string windows = buf;
    EXPECT_EQ(windows.substr(0, 3), "Z:\\");
    // The Windows name must lead back to the same native file.
    EXPECT_EQ(win32::NativePath(windows), native);
    // A second load counts; the module goes away with the last FreeLibrary.
    EXPECT_EQ(LoadLibraryA(base.c_str()), h);
    EXPECT_TRUE(FreeLibrary(h));
    EXPECT_EQ(GetModuleHandleA(base.c_str()), h);
    EXPECT_TRUE(FreeLibrary(h));
    EXPECT_EQ(GetModuleHandleA(base.c_str()), nullptr);
    EXPECT_FALSE(FreeLibrary(h));
    auto calls = win32::test::Calls();
    // The second load by base name counts as a load, and the third FreeLibrary counts although it
    // fails.
    EXPECT_EQ(calls.loadLibrary, 2);
    EXPECT_EQ(calls.freeLibrary, 3);
}

TEST_F(Modules, LoadLibraryFailures) {
    // This file exists but is no shared object; it must give the same error as a missing one.
    Write("bin/not-a-module.dli", "plain text");
    for (const char* name :
         {"C:\\bin\\missing.dli", "C:\\bin\\not-a-module.dli", "no-such-library-anywhere.so", ""}) {
        EXPECT_EQ(LoadLibraryA(name), nullptr) << name;
        // For the empty name only the null result is checked, not the error.
        if (*name) {
            EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND)) << name;
        }
    }
    EXPECT_EQ(LoadLibraryA(nullptr), nullptr);
}

TEST_F(Modules, TheProgramModule) {
    HMODULE self = GetModuleHandleA(nullptr);
    ASSERT_NE(self, nullptr);
    char buf[MAX_PATH];
    ASSERT_GT(GetModuleFileNameA(nullptr, buf, MAX_PATH), 0u);
    std::string path = buf;
    EXPECT_EQ(path.substr(0, 3), "Z:\\");
    // This is the file name of the test program, so renaming the executable breaks the check.
    EXPECT_EQ(path.substr(path.rfind('\\') + 1), "win32_tests");
    EXPECT_EQ(GetModuleFileNameA(self, buf, MAX_PATH), path.size());
    win32::test::SetModuleFileName("C:\\Host\\velgrath-host.exe");
    EXPECT_EQ(GetModuleFileNameA(nullptr, buf, MAX_PATH), 25u);
    EXPECT_STREQ(buf, "C:\\Host\\velgrath-host.exe");
    // The program's exported symbols and registered ones.
    win32::test::AddFunction(nullptr, "Answer", &Answer);
    // The null handle and the one from GetModuleHandleA(nullptr) stand for the same module, so a
    // function added under one is found under both.
    EXPECT_EQ(GetProcAddress(nullptr, "Answer"), reinterpret_cast<FARPROC>(&Answer));
    EXPECT_EQ(GetProcAddress(self, "Answer"), reinterpret_cast<FARPROC>(&Answer));
    // Freeing the program's module succeeds but does not unload it: the handle stays valid.
    EXPECT_TRUE(FreeLibrary(self));
    EXPECT_EQ(GetModuleHandleA(nullptr), self);
}

TEST_F(Modules, InitCommonControlsIsCounted) {
    InitCommonControls();
    InitCommonControls();
    EXPECT_EQ(win32::test::Calls().initCommonControls, 2);
    win32::test::Reset();
    EXPECT_EQ(win32::test::Calls().initCommonControls, 0);
}

} // namespace
