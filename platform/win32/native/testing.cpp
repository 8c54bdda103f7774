// The Windows forms of the stand-in's controls (see win32/testing.h): a
// registry test hive, the files' own attributes, and an import layer that
// counts, tracks and answers the calls of the modules it is given.
#include "win32/internal.h"
#include "win32/regtext.h"

#include <set>
#include <stdexcept>
#include <type_traits>

namespace win32::detail {

namespace {

// The wrappers add to these counts, Calls hands out a copy of them, and Reset sets them back to
// their initial state.
test::Counters counters;
// Keys that TrackedRegOpenKeyExA handed out and TrackedRegCloseKey has not yet taken back. What
// remains here is what the rerouted code left open.
std::set<HKEY> openKeys;
std::set<HANDLE> openFinds;
// Empty means that no path is configured, and ConfiguredGetModuleFileNameA then asks the system.
std::string programPath;

// The noreturn mark lets controls with a result, such as RegisterModule, consist of this call
// alone, without a return statement.
[[noreturn]] void NoWindowsForm(const char* control) {
    throw std::logic_error(std::string("win32::test::") + control +
                           " has no Windows form: the test that needs it is Linux-only.");
}

// Registry functions return their error code instead of leaving it to GetLastError, so the status
// has to be passed in.
void Check(LSTATUS status, const char* what, const std::string& key) {
    if (status != ERROR_SUCCESS)
        throw std::runtime_error(std::string("test hive: ") + what + " failed for \"" + key +
                                 "\" (error " + std::to_string(status) + ").");
}

// The registry of this process's tests: one key per predefined key below
// HKEY_CURRENT_USER\Software\Velgrath Test Hive\<process id>, and the
// predefined keys redirected to them, so that the code under test reads the
// values the tests set and nothing of the machine's registry. Removed when
// the process ends.
class TestHive {
public:
    // Built on first use and destroyed at normal process exit, which is when the redirection ends
    // and the keys are removed.
    static TestHive& Instance() {
        static TestHive hive;
        return hive;
    }

    // Runs its body once; an open process_ marks the work as done. Each function that writes to or
    // removes from the hive calls this first, because before the redirection a predefined key
    // still means the machine's real registry.
    void Ensure() {
        if (process_) return;
        const std::string path = std::string(kRoot) + "\\" + std::to_string(GetCurrentProcessId());
        // This must come before the redirection: HKEY_CURRENT_USER still has to name the user's
        // real key here. The process id in the path keeps test programs running at the same time
        // apart.
        Check(RegCreateKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                              nullptr, &process_, nullptr),
              "creating", path);
        for (size_t i = 0; i < std::size(kHives); ++i)
            Check(RegCreateKeyExA(process_, kHives[i].name, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                  &keys_[i], nullptr),
                  "creating", kHives[i].name);
        // From here on a predefined key leads into the process key. For example,
        // HKEY_LOCAL_MACHINE with the subkey "A" reaches "<process id>\HKLM\A" below the root.
        for (size_t i = 0; i < std::size(kHives); ++i)
            Check(RegOverridePredefKey(kHives[i].predefined, keys_[i]), "redirecting",
                  kHives[i].name);
    }

    // A null subkey empties each hive but keeps the hive's own key, so the redirection set up by
    // Ensure stays valid. Before Ensure has run there is nothing to empty.
    void Clear() {
        if (!process_) return;
        for (HKEY key : keys_)
            Check(RegDeleteTreeA(key, nullptr), "clearing", "a hive");
    }

    // The results go unchecked here, since Check throws and an exception leaving a destructor ends
    // the program.
    ~TestHive() {
        if (!process_) return;
        for (size_t i = 0; i < std::size(kHives); ++i) {
            // A null key restores the system's own mapping. That has to happen before the
            // deletions below, which name the process key through HKEY_CURRENT_USER and would
            // otherwise look for it inside the test hive.
            RegOverridePredefKey(kHives[i].predefined, nullptr);
            RegCloseKey(keys_[i]);
        }
        RegCloseKey(process_);
        const std::string path = std::string(kRoot) + "\\" + std::to_string(GetCurrentProcessId());
        RegDeleteTreeA(HKEY_CURRENT_USER, path.c_str());
        RegDeleteKeyA(HKEY_CURRENT_USER, path.c_str());
    }

private:
    static constexpr char kRoot[] = "Software\\Velgrath Test Hive";
    struct Hive {
        HKEY predefined;
        const char* name;
    };
    // The position in this table ties each predefined key to its handle in keys_, which takes its
    // length from here, so a new row needs no other change.
    inline static const Hive kHives[] = {{HKEY_CLASSES_ROOT, "HKCR"},
                                         {HKEY_CURRENT_USER, "HKCU"},
                                         {HKEY_LOCAL_MACHINE, "HKLM"},
                                         {HKEY_USERS, "HKU"},
                                         {HKEY_CURRENT_CONFIG, "HKCC"}};
    HKEY process_ = nullptr;
    HKEY keys_[std::extent_v<decltype(kHives)>] = {};
};

// A key of the hive, created when missing; closed when it goes.
class CreatedKey {
public:
    // If creating fails, the exception leaves the constructor and the destructor does not run; no
    // handle was opened by then, so none is lost. Missing parent keys are created along the way.
    CreatedKey(HKEY hive, const std::string& key) {
        TestHive::Instance().Ensure();
        Check(RegCreateKeyExA(hive, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key_,
                              nullptr),
              "creating", key);
    }
    ~CreatedKey() { RegCloseKey(key_); }
    // A copy would close the same handle a second time.
    CreatedKey(const CreatedKey&) = delete;
    CreatedKey& operator=(const CreatedKey&) = delete;
    HKEY get() const { return key_; }

private:
    HKEY key_ = nullptr;
};

void SetValue(HKEY hive, const std::string& key, const std::string& name, DWORD type,
              std::string_view bytes) {
    CreatedKey k(hive, key);
    // The registry keeps a key's default value under no name, so an empty name is passed as null.
    // The bytes go in as they are; for a text type the caller includes the terminating null.
    Check(RegSetValueExA(k.get(), name.empty() ? nullptr : name.c_str(), 0, type,
                         reinterpret_cast<const BYTE*>(bytes.data()),
                         static_cast<DWORD>(bytes.size())),
          "setting a value of", key);
}

void RemoveKey(HKEY hive, const std::string& key) {
    TestHive::Instance().Ensure();
    // An empty key means the whole hive. Its content goes but its own key stays, because the
    // predefined key is redirected to it.
    if (key.empty()) {
        Check(RegDeleteTreeA(hive, nullptr), "clearing", "a hive");
        return;
    }
    const LSTATUS status = RegDeleteTreeA(hive, key.c_str());
    // Removing a key that does not exist counts as done, so a caller need not check for it first.
    if (status == ERROR_FILE_NOT_FOUND) return;
    Check(status, "removing", key);
    Check(RegDeleteKeyA(hive, key.c_str()), "removing", key);
}

void RemoveValue(HKEY hive, const std::string& key, const std::string& name) {
    TestHive::Instance().Ensure();
    HKEY k;
    // A key that cannot be opened ends the call quietly, and the result of the deletion is ignored
    // too, so removing a missing value is no error.
    if (RegOpenKeyExA(hive, key.c_str(), 0, KEY_SET_VALUE, &k) != ERROR_SUCCESS) return;
    RegDeleteValueA(k, name.empty() ? nullptr : name.c_str());
    RegCloseKey(k);
}

// ---------------------------------------------------------------------------
// The import layer: each function stands in the rerouted modules' import
// table for the system function of the same name, and calls it.

template <class F> F Real(const char* dll, const char* name) {
    // The address comes from the DLL's export table, not from an import table. A call by plain
    // name would go through this module's own import slot, and would lead back into the wrapper if
    // that module were rerouted as well.
    return win32::ProcAddress<F>(GetProcAddress(GetModuleHandleA(dll), name));
}
// One name yields both the pointer type and the export's text, so the two cannot drift apart. Each
// wrapper keeps the result in a static, so the lookup happens only on its first call.
#define WIN32_REAL(dll, name) Real<decltype(&name)>(dll, #name)

DWORD WINAPI CountedGetPrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR defaultText,
                                             LPSTR buffer, DWORD size, LPCSTR fileName) {
    ++counters.getPrivateProfileString;
    static const auto real = WIN32_REAL("kernel32.dll", GetPrivateProfileStringA);
    return real(section, key, defaultText, buffer, size, fileName);
}

DWORD WINAPI CountedGetPrivateProfileSectionA(LPCSTR section, LPSTR buffer, DWORD size,
                                              LPCSTR fileName) {
    ++counters.getPrivateProfileSection;
    static const auto real = WIN32_REAL("kernel32.dll", GetPrivateProfileSectionA);
    return real(section, buffer, size, fileName);
}

LSTATUS WINAPI TrackedRegOpenKeyExA(HKEY key, LPCSTR subKey, DWORD options, REGSAM access,
                                    PHKEY result) {
    ++counters.regOpenKey;
    static const auto real = WIN32_REAL("advapi32.dll", RegOpenKeyExA);
    const LSTATUS status = real(key, subKey, options, access, result);
    // Only a successful open stores a handle worth tracking; after a failure the result may hold
    // anything.
    if (status == ERROR_SUCCESS && result) openKeys.insert(*result);
    return status;
}

LSTATUS WINAPI CountedRegQueryValueExA(HKEY key, LPCSTR valueName, LPDWORD reserved, LPDWORD type,
                                       LPBYTE data, LPDWORD dataSize) {
    ++counters.regQueryValue;
    static const auto real = WIN32_REAL("advapi32.dll", RegQueryValueExA);
    return real(key, valueName, reserved, type, data, dataSize);
}

LSTATUS WINAPI TrackedRegCloseKey(HKEY key) {
    // The handle leaves the set whatever the real call returns. Closing a key that was never
    // tracked, such as a predefined one, changes nothing here.
    openKeys.erase(key);
    static const auto real = WIN32_REAL("advapi32.dll", RegCloseKey);
    return real(key);
}

DWORD WINAPI CountedExpandEnvironmentStringsA(LPCSTR source, LPSTR destination, DWORD size) {
    ++counters.expandEnvironmentStrings;
    static const auto real = WIN32_REAL("kernel32.dll", ExpandEnvironmentStringsA);
    return real(source, destination, size);
}

HANDLE WINAPI TrackedFindFirstFileA(LPCSTR pattern, LPWIN32_FIND_DATAA data) {
    ++counters.findFirstFile;
    static const auto real = WIN32_REAL("kernel32.dll", FindFirstFileA);
    HANDLE find = real(pattern, data);
    // FindFirstFileA reports failure with INVALID_HANDLE_VALUE, not with null, and such a result
    // needs no FindClose.
    if (find != INVALID_HANDLE_VALUE) openFinds.insert(find);
    return find;
}

BOOL WINAPI TrackedFindClose(HANDLE find) {
    openFinds.erase(find);
    static const auto real = WIN32_REAL("kernel32.dll", FindClose);
    return real(find);
}

// The system dialog is never opened: the answer comes from AnswerOpenFileDialog, so a test runs
// without a user. The error code is replaced along with it, since the system's own would know
// nothing of this call.
BOOL WINAPI AnsweredGetOpenFileNameA(LPOPENFILENAMEA ofn) {
    ++counters.getOpenFileName;
    return AnswerOpenFileDialog(ofn);
}

DWORD WINAPI AnsweredCommDlgExtendedError(void) { return OpenFileDialogError(); }

HMODULE WINAPI CountedLoadLibraryA(LPCSTR fileName) {
    ++counters.loadLibrary;
    static const auto real = WIN32_REAL("kernel32.dll", LoadLibraryA);
    return real(fileName);
}

BOOL WINAPI CountedFreeLibrary(HMODULE module) {
    ++counters.freeLibrary;
    static const auto real = WIN32_REAL("kernel32.dll", FreeLibrary);
    return real(module);
}

int WINAPI CountedLoadStringA(HINSTANCE instance, UINT id, LPSTR buffer, int size) {
    ++counters.loadString;
    static const auto real = WIN32_REAL("user32.dll", LoadStringA);
    return real(instance, id, buffer, size);
}

void WINAPI CountedInitCommonControls(void) {
    ++counters.initCommonControls;
    static const auto real = WIN32_REAL("comctl32.dll", InitCommonControls);
    real();
}

// The program's path as a test configured it.
DWORD WINAPI ConfiguredGetModuleFileNameA(HMODULE module, LPSTR buffer, DWORD size) {
    static const auto real = WIN32_REAL("kernel32.dll", GetModuleFileNameA);
    // A null module asks for the program itself, and only that question gets the configured path.
    // Named modules go to the system even when a path is set.
    if (module || programPath.empty()) return real(module, buffer, size);
    return CopyModuleFileName(programPath, buffer, size);
}

struct Reroute {
    const char* dll;
    const char* name;
    void (*replacement)();
};

// A function template that returns a pointer to a function without parameters and result. It gives
// wrappers of different signatures one type, so that they fit one table; Replace uses only the
// address and never calls through this type.
template <class F> void (*Erased(F f))() { return reinterpret_cast<void (*)()>(f); }

// A wrapper takes effect only through its row here. DLL and name find the address to look for, and
// the last column is what takes its place, so its signature and calling convention must match the
// system function's exactly.
const Reroute kReroutes[] = {
    {"kernel32.dll", "GetPrivateProfileStringA", Erased(&CountedGetPrivateProfileStringA)},
    {"kernel32.dll", "GetPrivateProfileSectionA", Erased(&CountedGetPrivateProfileSectionA)},
    {"advapi32.dll", "RegOpenKeyExA", Erased(&TrackedRegOpenKeyExA)},
    {"advapi32.dll", "RegQueryValueExA", Erased(&CountedRegQueryValueExA)},
    {"advapi32.dll", "RegCloseKey", Erased(&TrackedRegCloseKey)},
    {"kernel32.dll", "ExpandEnvironmentStringsA", Erased(&CountedExpandEnvironmentStringsA)},
    {"kernel32.dll", "FindFirstFileA", Erased(&TrackedFindFirstFileA)},
    {"kernel32.dll", "FindClose", Erased(&TrackedFindClose)},
    {"comdlg32.dll", "GetOpenFileNameA", Erased(&AnsweredGetOpenFileNameA)},
    {"comdlg32.dll", "CommDlgExtendedError", Erased(&AnsweredCommDlgExtendedError)},
    {"kernel32.dll", "LoadLibraryA", Erased(&CountedLoadLibraryA)},
    {"kernel32.dll", "FreeLibrary", Erased(&CountedFreeLibrary)},
    {"user32.dll", "LoadStringA", Erased(&CountedLoadStringA)},
    {"comctl32.dll", "InitCommonControls", Erased(&CountedInitCommonControls)},
    {"kernel32.dll", "GetModuleFileNameA", Erased(&ConfiguredGetModuleFileNameA)},
};

// Every slot of the module's import address table that holds `real` gets
// `replacement`. Slots are compared by address, which also finds a function
// imported by ordinal or through a forwarder.
void Replace(HMODULE module, FARPROC real, void (*replacement)()) {
    // A module handle is the address at which the module is mapped, and the offsets in its headers
    // count from there.
    auto* base = reinterpret_cast<BYTE*>(module);
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& imports =
        nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    // A module without imports has no table to walk.
    if (!imports.VirtualAddress) return;
    // The descriptors, one per imported DLL, end with an entry whose Name is zero.
    for (auto* dll = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(base + imports.VirtualAddress);
         dll->Name; ++dll) {
        // FirstThunk leads to the slots that the loader filled with addresses and that the module
        // calls through; a zero slot ends each DLL's list. A second pass over the same module
        // finds nothing to do, as the slots then hold the wrappers.
        for (auto* slot = reinterpret_cast<IMAGE_THUNK_DATA*>(base + dll->FirstThunk);
             slot->u1.Function; ++slot) {
            if (slot->u1.Function != reinterpret_cast<ULONG_PTR>(real)) continue;
            DWORD old;
            // The loader may leave the table read-only, and writing to it would then fault. The
            // old protection is put back after the write.
            if (!VirtualProtect(&slot->u1.Function, sizeof slot->u1.Function, PAGE_READWRITE, &old))
                throw std::runtime_error("cannot reroute an import: the table stays read-only");
            slot->u1.Function = reinterpret_cast<ULONG_PTR>(replacement);
            VirtualProtect(&slot->u1.Function, sizeof slot->u1.Function, old, &old);
        }
    }
}

} // namespace

// A reference to the one set of counters, for code outside this file that counts as well. It stays
// valid across Reset, which assigns new contents to the same object.
test::Counters& MutableCounters() { return counters; }

} // namespace win32::detail

using namespace win32::detail;

namespace win32::test {

void Reset() {
    TestHive::Instance().Clear();
    // The loop runs over a copy, because closing a key erases it from openKeys and would
    // invalidate the iterator in use. The same holds for the find handles below.
    for (HKEY key : std::set<HKEY>(openKeys))
        TrackedRegCloseKey(key);
    for (HANDLE find : std::set<HANDLE>(openFinds))
        TrackedFindClose(find);
    ResetDialog();
    programPath.clear();
    counters = Counters{};
}

void MapDrive(char, const std::string&) { NoWindowsForm("MapDrive"); }
void UnmapDrive(char) { NoWindowsForm("UnmapDrive"); }

void SetAttributes(const std::string& windowsPath, DWORD attributes) {
    constexpr DWORD extra = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_READONLY;
    const DWORD now = GetFileAttributesA(windowsPath.c_str());
    if (now == INVALID_FILE_ATTRIBUTES)
        throw std::runtime_error("SetAttributes: no file or folder " + windowsPath);
    // Only hidden, system and read-only are taken from the caller; the rest stays as it was. A
    // file with archive and read-only (0x21), given hidden (0x2), ends with 0x22. The directory
    // bit is left out because SetFileAttributesA cannot set it.
    DWORD wanted = (now & ~(extra | FILE_ATTRIBUTE_DIRECTORY)) | (attributes & extra);
    // With no attribute left, FILE_ATTRIBUTE_NORMAL is the value that stands for none.
    if (!SetFileAttributesA(windowsPath.c_str(), wanted ? wanted : FILE_ATTRIBUTE_NORMAL))
        throw std::runtime_error("SetAttributes: cannot set the attributes of " + windowsPath);
}

namespace Registry {

// The temporary handle is closed at once, while the key itself stays in the hive.
void CreateKey(HKEY hive, const std::string& key) { CreatedKey k(hive, key); }

void SetRaw(HKEY hive, const std::string& key, const std::string& name, DWORD type,
            std::string_view bytes) {
    SetValue(hive, key, name, type, bytes);
}

void SetString(HKEY hive, const std::string& key, const std::string& name,
               const std::string& text) {
    // The registry stores the terminating null of a text as part of its data, hence the extra
    // byte: "abc" is written as 4 bytes.
    SetValue(hive, key, name, REG_SZ, std::string_view(text.c_str(), text.size() + 1));
}

void SetDefault(HKEY hive, const std::string& key, const std::string& text) {
    SetString(hive, key, "", text);
}

void SetDword(HKEY hive, const std::string& key, const std::string& name, DWORD value) {
    SetValue(hive, key, name, REG_DWORD,
             std::string_view(reinterpret_cast<const char*>(&value), sizeof value));
}

void Clear() { TestHive::Instance().Clear(); }

// Counts only keys opened through RegOpenKeyExA by rerouted modules. RegCreateKeyExA has no
// wrapper here, so keys from it do not appear.
int OpenHandles() { return static_cast<int>(openKeys.size()); }

namespace {
// The test hive as what a ".reg" text changes.
struct Hive : regtext::Target {
    void CreateKey(HKEY hive, const std::string& key) override { CreatedKey k(hive, key); }
    // The full qualification is needed: inside the struct the plain name finds this member again,
    // and the call would never end. The same goes for the two members below.
    void RemoveKey(HKEY hive, const std::string& key) override { win32::detail::RemoveKey(hive, key); }
    void SetValue(HKEY hive, const std::string& key, const std::string& name, DWORD type,
                  const std::string& bytes) override {
        win32::detail::SetValue(hive, key, name, type, bytes);
    }
    void RemoveValue(HKEY hive, const std::string& key, const std::string& name) override {
        win32::detail::RemoveValue(hive, key, name);
    }
};
} // namespace

bool LoadText(std::string_view text, std::string* error) {
    Hive target;
    return regtext::Load(text, target, error);
}

bool LoadFile(const std::string& path, std::string* error) {
    Hive target;
    return regtext::LoadFile(path, path, target, error);
}

} // namespace Registry

HMODULE RegisterModule(const std::string&) { NoWindowsForm("RegisterModule"); }
void UnregisterModule(HMODULE) { NoWindowsForm("UnregisterModule"); }
void AddSymbol(HMODULE, const std::string&, FARPROC) { NoWindowsForm("AddSymbol"); }
void SetString(HMODULE, UINT, const std::string&) { NoWindowsForm("SetString"); }
void SetStringTable(HMODULE, const StringResource*) { NoWindowsForm("SetStringTable"); }

// An empty path brings back the system's answer.
void SetModuleFileName(const std::string& windowsPath) { programPath = windowsPath; }

Counters Calls() { return counters; }
int OpenFindHandles() { return static_cast<int>(openFinds.size()); }

// Covers the import table of this one module; other modules keep calling the system directly. A
// row whose function cannot be found is passed over.
void InterceptImports(HMODULE module) {
    for (const Reroute& r : kReroutes)
        if (FARPROC real = GetProcAddress(GetModuleHandleA(r.dll), r.name))
            Replace(module, real, r.replacement);
}

} // namespace win32::test
