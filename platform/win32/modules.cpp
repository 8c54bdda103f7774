// Modules: shared objects opened with dlopen, and modules that tests and the
// host stand-in register by name (such as the Biped module) with a table of
// symbols. Each has an optional string table for LoadStringA.
#include "win32/internal.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <dlfcn.h>
#include <map>
#include <memory>
#include <unistd.h>

// Keeps a record for each module and for the program itself, and uses the record's address as the
// module handle. Loading opens a shared object, reads its string table and runs its entry point;
// freeing counts the references down and undoes this at zero. Symbol and string lookups go through
// the record, whose tables the test functions can also fill. The modules list owns its records, so
// a handle is good only until its record is erased, while the program's record lives outside the
// list and is never erased.
struct HINSTANCE__ {
    std::string baseName;    // what GetModuleHandleA compares, without case
    std::string windowsPath; // what GetModuleFileNameA gives
    void* dl = nullptr;      // null for a registered module
    // Starts at one for the call that made the record; each further load of the same base name
    // adds one.
    int references = 1;
    std::map<std::string, FARPROC> symbols;
    std::map<UINT, std::string> strings;
};

namespace win32::detail {

namespace {

using DllMainProc = BOOL (*)(HINSTANCE, DWORD, LPVOID);

// Held by pointer so that records keep their addresses, and with them the handles, when the vector
// grows or shrinks.
std::vector<std::unique_ptr<HINSTANCE__>> modules;
HINSTANCE__ program;
// While empty, the path is read from the running process instead.
std::string programPath;

// The record of a handle; a null handle is the program.
HINSTANCE__* RecordOf(HMODULE module) {
    if (!module) {
        if (!program.dl) program.dl = dlopen(nullptr, RTLD_NOW);
        return &program;
    }
    if (module == &program) return &program;
    // An unknown handle is only compared, not read through, so a stale one gives null here.
    for (auto& m : modules)
        if (m.get() == module) return m.get();
    return nullptr;
}

std::string BaseNameOf(const char* name) { return PathFindFileNameA(name); }

HINSTANCE__* FindLoaded(const std::string& baseName) {
    for (auto& m : modules)
        if (EqualNoCase(m->baseName, baseName)) return m.get();
    return nullptr;
}

void Erase(HINSTANCE__* record) {
    std::erase_if(modules, [&](const auto& m) { return m.get() == record; });
}

std::string ProgramPath() {
    if (!programPath.empty()) return programPath;
    std::string buf(PATH_MAX, '\0');
    // readlink writes no closing zero; its result is the only measure of the length.
    ssize_t n = readlink("/proc/self/exe", buf.data(), buf.size());
    if (n <= 0) return "";
    buf.resize(static_cast<size_t>(n));
    return WindowsFromNative(buf).value_or(buf);
}

void ReadStringTable(HINSTANCE__& record) {
    // A module without the symbol gives a null table, which the loop skips. A table ends at the
    // first entry whose text is null, and a repeated id keeps its last text.
    auto table =
        static_cast<const win32::StringResource*>(dlsym(record.dl, win32::StringTableSymbol));
    for (; table && table->text; ++table)
        record.strings[table->id] = table->text;
}

} // namespace

void ResetModules() {
    // Only registered modules go; those opened with dlopen stay loaded, and their handles remain
    // valid after a reset.
    std::erase_if(modules, [](const auto& m) { return m->dl == nullptr; });
    program.symbols.clear();
    program.strings.clear();
    programPath.clear();
}

} // namespace win32::detail

using namespace win32::detail;

extern "C" {

HMODULE WINAPI LoadLibraryA(LPCSTR fileName) {
    ++MutableCounters().loadLibrary;
    if (!fileName || !*fileName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    std::string base = BaseNameOf(fileName);
    // Only the base name counts, so "a\x.dll" and "b\x.dll" are one module, and a registered
    // module is found here before any file is looked for.
    if (HINSTANCE__* loaded = FindLoaded(base)) {
        ++loaded->references;
        return loaded;
    }
    std::string native = win32::NativePath(fileName);
    std::string target;
    if (!native.empty() && NativeExists(native))
        target = native;
    else if (!std::strpbrk(fileName, "\\/:"))
        target = fileName; // a bare name: the system's library search
    else {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    // RTLD_NOW makes an unresolved symbol fail here rather than at its first call; RTLD_LOCAL
    // keeps the module's symbols out of the lookups of libraries loaded later.
    void* dl = dlopen(target.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!dl) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    auto record = std::make_unique<HINSTANCE__>();
    record->baseName = base;
    record->windowsPath = target[0] == '/' ? WindowsFromNative(target).value_or(target) : target;
    record->dl = dl;
    ReadStringTable(*record);
    HINSTANCE__* h = record.get();
    // The record must be in the list before the entry point runs, so that DllMain can already use
    // its own handle, for instance to load a string.
    modules.push_back(std::move(record));
    // dlopen has built the module's globals; the entry point runs after them,
    // as the Windows loader runs it after the run-time's start-up.
    if (auto entry = reinterpret_cast<DllMainProc>(dlsym(dl, "DllMain")))
        if (!entry(h, DLL_PROCESS_ATTACH, nullptr)) {
            Erase(h);
            dlclose(dl);
            SetLastError(ERROR_DLL_INIT_FAILED);
            return nullptr;
        }
    return h;
}

BOOL WINAPI FreeLibrary(HMODULE module) {
    ++MutableCounters().freeLibrary;
    // A null handle is refused here, since RecordOf would take it for the program.
    HINSTANCE__* record = module ? RecordOf(module) : nullptr;
    if (!record) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // The program itself is never unloaded.
    if (record == &program || --record->references > 0) return TRUE;
    // The entry point has to run before dlclose, which may unmap its code, and before Erase, so
    // that the handle still works during the detach call. A registered module has neither step.
    if (void* dl = record->dl) {
        if (auto entry = reinterpret_cast<DllMainProc>(dlsym(dl, "DllMain")))
            entry(record, DLL_PROCESS_DETACH, nullptr);
        dlclose(dl);
    }
    Erase(record);
    return TRUE;
}

// Adds no reference, so the result must not be freed. "tool" is looked up as "tool.dll" and
// "tool." as "tool".
HMODULE WINAPI GetModuleHandleA(LPCSTR moduleName) {
    if (!moduleName) return RecordOf(nullptr);
    std::string base = BaseNameOf(moduleName);
    // As on Windows: no extension means ".dll", and a trailing dot means none.
    if (base.find('.') == std::string::npos)
        base += ".dll";
    else if (base.back() == '.')
        base.pop_back();
    if (HINSTANCE__* m = FindLoaded(base)) return m;
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
}

DWORD WINAPI GetModuleFileNameA(HMODULE module, LPSTR buffer, DWORD size) {
    HINSTANCE__* record = RecordOf(module);
    if (!record) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return 0;
    }
    return CopyModuleFileName(record == &program ? ProgramPath() : record->windowsPath, buffer,
                              size);
}

FARPROC WINAPI GetProcAddress(HMODULE module, LPCSTR procName) {
    HINSTANCE__* record = RecordOf(module);
    if (!record) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    // A value below 0x10000 is an ordinal, never a text to read.
    if (reinterpret_cast<uintptr_t>(procName) >= 0x10000) {
        // The record's own symbols come first, so one added by a test takes the place of a real
        // export of the same name.
        auto it = record->symbols.find(procName);
        if (it != record->symbols.end()) return it->second;
        if (record->dl)
            if (void* p = dlsym(record->dl, procName)) return reinterpret_cast<FARPROC>(p);
    }
    SetLastError(ERROR_PROC_NOT_FOUND);
    return nullptr;
}

int WINAPI LoadStringA(HINSTANCE instance, UINT id, LPSTR buffer, int size) {
    ++MutableCounters().loadString;
    HINSTANCE__* record = RecordOf(instance);
    if (!record) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    if (!buffer || size <= 0) return 0;
    auto it = record->strings.find(id);
    if (it == record->strings.end()) {
        buffer[0] = '\0';
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return 0;
    }
    // size counts the closing zero: with size 4, "Biped" is cut to "Bip" and the result is 3.
    size_t n = std::min(it->second.size(), static_cast<size_t>(size - 1));
    std::memcpy(buffer, it->second.data(), n);
    buffer[n] = '\0';
    return static_cast<int>(n);
}

void WINAPI InitCommonControls(void) { ++MutableCounters().initCommonControls; }

} // extern "C"

namespace win32::test {

// Always makes a new record, even for a name already in use; lookups by name then find the earlier
// one. The caller's single reference ends with UnregisterModule or FreeLibrary.
HMODULE RegisterModule(const std::string& name) {
    auto record = std::make_unique<HINSTANCE__>();
    record->baseName = BaseNameOf(name.c_str());
    record->windowsPath = name;
    HINSTANCE__* h = record.get();
    modules.push_back(std::move(record));
    return h;
}

void UnregisterModule(HMODULE module) {
    // A module opened with dlopen is left alone, because it needs FreeLibrary to run its entry
    // point and close it.
    if (HINSTANCE__* record = module ? RecordOf(module) : nullptr)
        if (!record->dl) Erase(record);
}

void AddSymbol(HMODULE module, const std::string& name, FARPROC address) {
    // A null handle adds the symbol to the program's record, where it stays until ResetModules.
    if (HINSTANCE__* record = RecordOf(module)) record->symbols[name] = address;
}

void SetString(HMODULE module, UINT id, const std::string& text) {
    if (HINSTANCE__* record = RecordOf(module)) record->strings[id] = text;
}

void SetStringTable(HMODULE module, const StringResource* table) {
    for (; table && table->text; ++table)
        SetString(module, table->id, table->text);
}

void SetModuleFileName(const std::string& windowsPath) { programPath = windowsPath; }

} // namespace win32::test
