// Shared pieces of the Windows stand-in's sources; not for the plug-in.
#pragma once

#include "win32/testing.h"
#include "win32/windows.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace win32::detail {

// ASCII only: bytes from 0x80 up are never folded.
constexpr char FoldLower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }
constexpr char FoldUpper(char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; }
constexpr bool IsSeparator(char c) { return c == '\\' || c == '/'; }
constexpr bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool EqualNoCase(std::string_view a, std::string_view b);
// The order of folder listings: upper-case folding, then the bytes.
bool ListingLess(std::string_view a, std::string_view b);
// '*' and '?' with ASCII case folding.
bool WildcardMatch(std::string_view pattern, std::string_view text);

// A Windows path taken apart. root is "X:\", "X:" (drive-relative), "\"
// (rooted on the current drive), "\\server\share" (network) or "" (relative).
struct WindowsPath {
    std::string root;
    std::vector<std::string> parts;
    bool trailingSeparator = false;
};
WindowsPath SplitWindowsPath(std::string_view path);
// Drops "." and resolves ".." (never above the root).
void ResolveDots(std::vector<std::string>& parts);
std::string JoinWindowsPath(const WindowsPath& path);
// The canonical form (dots resolved, '\' separators, repeated separators
// collapsed); "\" for a path that comes out empty.
std::string CanonicalPath(std::string_view path);

// The drive table and the current directory.
std::optional<std::string> DriveRoot(char letter);
// The drive form of a native absolute path, by the drive with the longest
// matching folder.
std::optional<std::string> WindowsFromNative(const std::string& native);
std::string NativeCurrentDirectory();
std::optional<std::string> WindowsCurrentDirectory();
// Lexical: "." and ".." resolved, repeated '/' collapsed, no trailing '/'.
std::string NormalizeNative(const std::string& native);
bool NativeExists(const std::string& native);
bool NativeIsDirectory(const std::string& native);
DWORD ExtraAttributes(const std::string& native);

test::Counters& MutableCounters();

// GetModuleFileNameA's answer with a module's path: a buffer too small takes
// what fits, ends with a zero and gives its size with the last error set.
inline DWORD CopyModuleFileName(const std::string& path, LPSTR buffer, DWORD size) {
    if (!buffer || size == 0) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    if (path.size() < size) {
        path.copy(buffer, path.size());
        buffer[path.size()] = '\0';
        return static_cast<DWORD>(path.size());
    }
    path.copy(buffer, size - 1);
    buffer[size - 1] = '\0';
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return size;
}

// The open-file dialog's answer from the queue, and its extended error.
BOOL AnswerOpenFileDialog(LPOPENFILENAMEA ofn);
DWORD OpenFileDialogError();

// Parts of test::Reset, one per source file that keeps state.
void ResetFileSystem();
void ResetFind();
void ResetRegistry();
void ResetModules();
void ResetDialog();

} // namespace win32::detail
