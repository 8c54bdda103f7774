// Control and inspection of the Windows stand-in, for tests and for the
// command-line host: the drive table, the registry, file attributes, the
// open-file dialog's answers, modules and their string tables, call counters.
//
// On Windows the functions are the system's, and these controls act on them
// where that is cheap: the registry is a test hive of this process (the
// predefined keys lead to it), attributes are the files' own, and for a
// module whose imports InterceptImports has rerouted, the counters, the open
// registry and find handles, the dialog's answers and the program's path hold
// for that module's calls. The drive table and the module table have no
// Windows form: those controls throw std::logic_error.
#pragma once

#include "win32/windows.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace win32::test {

// Puts every part of the stand-in back to its start: the drive table (only
// Z: -> "/"), an empty registry (open keys are closed), no attributes, no
// dialog answers and no recorded call, no registered module (modules loaded
// with LoadLibraryA stay), no string of the program, no configured program
// path, counters at 0, open find handles closed. The current directory is the
// process's and is left alone.
void Reset();

// Drive table. The letter is case-insensitive; a relative folder is taken
// against the current directory. Mapping a letter again replaces its folder.
void MapDrive(char letter, const std::string& nativeFolder);
void UnmapDrive(char letter);

// Extra attributes (FILE_ATTRIBUTE_HIDDEN, _SYSTEM, _READONLY) that folder
// enumeration reports for a file or folder; 0 removes them.
void SetAttributes(const std::string& windowsPath, DWORD attributes);

namespace Registry {
// Key paths are '\'-separated and case-insensitive; missing keys are created.
void CreateKey(HKEY hive, const std::string& key);
// REG_SZ stored with its terminating zero.
void SetString(HKEY hive, const std::string& key, const std::string& name, const std::string& text);
// The key's default (unnamed) value, as REG_SZ.
void SetDefault(HKEY hive, const std::string& key, const std::string& text);
void SetDword(HKEY hive, const std::string& key, const std::string& name, DWORD value);
// The bytes exactly as given, e.g. a REG_SZ without a terminating zero.
void SetRaw(HKEY hive, const std::string& key, const std::string& name, DWORD type,
            std::string_view bytes);
// Removes every key and value and closes every open key.
void Clear();
// Keys opened with RegOpenKeyExA and not yet closed.
int OpenHandles();
// A ".reg"-style text: an optional "REGEDIT4" or "Windows Registry Editor"
// line, "[HIVE\key]" sections ("[-HIVE\key]" removes), and value lines
// "name"="text", @="text", "name"=dword:hex, "name"=hex:bytes or
// hex(type):bytes (lines may continue with '\'), "name"=- (removes). ';'
// starts a comment line. All or nothing: on an error nothing is applied and
// the error names the line.
bool LoadText(std::string_view text, std::string* error = nullptr);
// The same from a file; the path is native or Windows form.
bool LoadFile(const std::string& path, std::string* error = nullptr);
} // namespace Registry

// Open-file dialog. Each GetOpenFileNameA call takes the next queued answer;
// with none queued the user cancels.
void QueueOpenFileCancel();
void QueueOpenFileAnswer(const std::string& windowsPath);
std::size_t PendingOpenFileAnswers();

// What the last GetOpenFileNameA call was given.
struct OpenFileCall {
    DWORD structSize = 0;
    HWND owner = nullptr;
    std::string filter; // the bytes up to and including the closing double zero
    std::string title;
    std::string defaultExtension;
    DWORD flags = 0;
    std::string initialFile; // the file buffer's text before the dialog
    DWORD maxFile = 0;
    std::string initialDir;
};
std::optional<OpenFileCall> LastOpenFileCall();

// Modules. A registered module counts as loaded: GetModuleHandleA finds it by
// its file name (case-insensitive) and GetProcAddress by its symbols; it is
// never dlopen'ed and its DllMain is never called. The name may be a path;
// GetModuleFileNameA returns it. LoadLibraryA of its file name adds a
// reference, and FreeLibrary of the last reference forgets it.
HMODULE RegisterModule(const std::string& name);
void UnregisterModule(HMODULE module);
void AddSymbol(HMODULE module, const std::string& name, FARPROC address);
template <class F> void AddFunction(HMODULE module, const std::string& name, F* function) {
    AddSymbol(module, name, reinterpret_cast<FARPROC>(reinterpret_cast<void (*)()>(function)));
}
// String resources of a module; a null module means the program.
void SetString(HMODULE module, UINT id, const std::string& text);
// A table as a module exports it (ended by a null text).
void SetStringTable(HMODULE module, const StringResource* table);
// The path GetModuleFileNameA(NULL) gives (Windows form); "" goes back to the
// program's own path.
void SetModuleFileName(const std::string& windowsPath);

// Calls made since the last Reset.
struct Counters {
    int getPrivateProfileString = 0;
    int getPrivateProfileSection = 0;
    int regOpenKey = 0;
    int regQueryValue = 0;
    int expandEnvironmentStrings = 0;
    int findFirstFile = 0;
    int getOpenFileName = 0;
    int loadLibrary = 0;
    int freeLibrary = 0;
    int loadString = 0;
    int initCommonControls = 0;
};
Counters Calls();
// Find handles not yet closed.
int OpenFindHandles();

#ifdef _WIN32
// Reroutes the module's imports of the functions the controls above count,
// track or answer through this layer. Calling it again changes nothing.
void InterceptImports(HMODULE module);
#endif

} // namespace win32::test
