// Windows paths on the native file system: the drive table, the current
// directory, the case-insensitive lookup of path components, and the file
// system functions that need only a path.
#include "win32/internal.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <map>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace win32::detail {

namespace {

// Translates paths between their Windows and native forms and builds the path functions on that
// translation. NativePath takes a Windows path apart, picks a base folder and matches the
// components against what exists; WindowsFromNative goes back by way of the drive table. The
// drives and the extra attributes are shared state that the test functions change, while the
// current directory is the process's own and is read anew whenever it is needed. When that
// directory lies under no mapped drive, relative Windows paths cannot be resolved, so drives have
// to be mapped before such paths are used.
std::map<char, std::string> drives = {{'Z', "/"}};
// Keyed by the normalized native path, so that different spellings with dots or a trailing
// separator reach the same entry.
std::map<std::string, DWORD> attributes;

std::vector<std::string> SplitNative(std::string_view native) {
    std::vector<std::string> parts;
    std::string part;
    for (char c : native) {
        if (IsSeparator(c)) {
            if (!part.empty()) parts.push_back(std::move(part));
            // A string that has been moved from has no specified content, so it is emptied before
            // it is used again.
            part.clear();
        } else {
            part += c;
        }
    }
    if (!part.empty()) parts.push_back(std::move(part));
    return parts;
}

std::string JoinNative(const std::vector<std::string>& parts) {
    if (parts.empty()) return "/";
    std::string s;
    for (const auto& p : parts)
        s += "/" + p;
    return s;
}

// The name in the folder that equals name but for case; the first in listing
// order when several do.
std::optional<std::string> FindNoCase(const std::string& folder, const std::string& name) {
    DIR* dir = opendir(folder.c_str());
    if (!dir) return std::nullopt;
    std::optional<std::string> best;
    while (dirent* e = readdir(dir)) {
        std::string_view entry = e->d_name;
        if (entry == "." || entry == ".." || !EqualNoCase(entry, name)) continue;
        if (!best || ListingLess(entry, *best)) best = std::string(entry);
    }
    closedir(dir);
    return best;
}

// Walks the components below base; components above floor (the drive's own
// folder) are never left by "..". A component missing in every case is kept
// as written, and so is everything after it.
std::string ResolveBelow(const std::string& base, size_t floor,
                         const std::vector<std::string>& parts, bool trailing) {
    std::vector<std::string> out = SplitNative(base);
    size_t missingFrom = SIZE_MAX;
    for (const auto& part : parts) {
        if (part == ".") continue;
        if (part == "..") {
            // With the drive at /srv/c the floor is 2: from /srv/c/a, the parts "..", "..", "x"
            // give /srv/c/x, because the second ".." has nothing left to remove.
            if (out.size() > floor) out.pop_back();
            // Lookup resumes once ".." has removed the missing component. With base /d and the
            // parts "new", "..", "Sub", missingFrom is 1 after "new"; ".." brings the size back to
            // 1, and "Sub" is searched for in /d again.
            if (out.size() <= missingFrom) missingFrom = SIZE_MAX;
            continue;
        }
        if (missingFrom == SIZE_MAX) {
            std::string folder = JoinNative(out);
            std::string exact = folder == "/" ? "/" + part : folder + "/" + part;
            // An exact match wins, and the folder is read only when there is none; this keeps
            // names that differ only in case apart.
            if (!NativeExists(exact)) {
                if (auto found = FindNoCase(folder, part)) {
                    out.push_back(*found);
                    continue;
                }
                missingFrom = out.size();
            }
        }
        out.push_back(part);
    }
    std::string s = JoinNative(out);
    // An empty list has already been joined to "/", which must not get a second separator.
    if (trailing && !out.empty()) s += '/';
    return s;
}

size_t DepthOf(const std::string& native) { return SplitNative(native).size(); }

std::optional<char> CurrentDrive() {
    auto cwd = WindowsCurrentDirectory();
    if (!cwd) return std::nullopt;
    return (*cwd)[0];
}

} // namespace

std::optional<std::string> DriveRoot(char letter) {
    auto it = drives.find(FoldUpper(letter));
    if (it == drives.end()) return std::nullopt;
    return it->second;
}

std::string NormalizeNative(const std::string& native) {
    std::vector<std::string> parts = SplitNative(native);
    ResolveDots(parts);
    return JoinNative(parts);
}

bool NativeExists(const std::string& native) {
    struct stat st;
    // lstat, so that a broken link counts as existing; NativeIsDirectory uses stat, so that a link
    // to a folder counts as a folder.
    return lstat(native.c_str(), &st) == 0;
}

bool NativeIsDirectory(const std::string& native) {
    struct stat st;
    return stat(native.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::optional<std::string> WindowsFromNative(const std::string& native) {
    std::vector<std::string> parts = SplitNative(NormalizeNative(native));
    char best = 0;
    size_t bestDepth = 0;
    for (const auto& [letter, root] : drives) {
        std::vector<std::string> rootParts = SplitNative(root);
        if (rootParts.size() > parts.size()) continue;
        // Whole components are compared, not text: a drive at /srv/c does not claim /srv/cd.
        if (!std::equal(rootParts.begin(), rootParts.end(), parts.begin())) continue;
        // With Z at / and C at /srv/c, the path /srv/c/a becomes C:\a, as depth 2 beats depth 0.
        // Two drives on the same folder give the earlier letter, since the map is walked in letter
        // order and only a greater depth replaces the choice.
        if (!best || rootParts.size() > bestDepth) {
            best = letter;
            bestDepth = rootParts.size();
        }
    }
    if (!best) return std::nullopt;
    std::string s = {best, ':', '\\'};
    for (size_t i = bestDepth; i < parts.size(); ++i) {
        if (i > bestDepth) s += '\\';
        s += parts[i];
    }
    return s;
}

std::string NativeCurrentDirectory() {
    std::string buf(PATH_MAX, '\0');
    // ERANGE means the buffer was too small, so it is doubled and tried again; after another
    // error, such as a deleted directory, "/" is the answer.
    while (!getcwd(buf.data(), buf.size())) {
        if (errno != ERANGE) return "/";
        buf.resize(buf.size() * 2);
    }
    buf.resize(std::strlen(buf.c_str()));
    return buf;
}

std::optional<std::string> WindowsCurrentDirectory() {
    return WindowsFromNative(NativeCurrentDirectory());
}

DWORD ExtraAttributes(const std::string& native) {
    auto it = attributes.find(NormalizeNative(native));
    return it == attributes.end() ? 0 : it->second;
}

void ResetFileSystem() {
    drives = {{'Z', "/"}};
    attributes.clear();
}

} // namespace win32::detail

using namespace win32::detail;

// Gives the native path whether or not the file exists, or an empty string when the path has no
// native place, as with an unmapped drive. Callers have to test for the empty string before using
// the result.
std::string win32::NativePath(const std::string& windowsPath) {
    if (windowsPath.empty()) return "";
    // A leading '/' marks a path that is native already; it bypasses the drives but still gets its
    // dots resolved and its case matched.
    if (windowsPath[0] == '/')
        return ResolveBelow("/", 0, SplitNative(windowsPath), IsSeparator(windowsPath.back()));
    WindowsPath p = SplitWindowsPath(windowsPath);
    std::string base;
    if (p.root.size() >= 2 && p.root[1] == ':') {
        auto root = DriveRoot(p.root[0]);
        if (!root) return "";
        auto current = CurrentDrive();
        // "C:a" starts at the current directory only if that lies on C. No directory is kept for
        // the other drives, so there it starts at the drive's folder.
        bool relativeToCwd =
            p.root.size() == 2 && current && FoldUpper(*current) == FoldUpper(p.root[0]);
        base = relativeToCwd ? NativeCurrentDirectory() : *root;
        return ResolveBelow(base, DepthOf(*root), p.parts, p.trailingSeparator);
    }
    if (p.root.size() > 1) return ""; // a network share: none on this platform
    auto current = CurrentDrive();
    if (!current) return "";
    // The dereference holds because CurrentDrive takes its letter from the drive table.
    std::string driveRoot = *DriveRoot(*current);
    base = p.root.empty() ? NativeCurrentDirectory() : driveRoot;
    return ResolveBelow(base, DepthOf(driveRoot), p.parts, p.trailingSeparator);
}

extern "C" {

// Works on the text and the current directory, so the file need not exist. When the result fits,
// its length without the zero is returned; otherwise the size needed with the zero is returned and
// the buffer is left alone.
DWORD WINAPI GetFullPathNameA(LPCSTR path, DWORD size, LPSTR buffer, LPSTR* filePart) {
    if (filePart) *filePart = nullptr;
    if (!path || !*path) {
        SetLastError(ERROR_INVALID_NAME);
        return 0;
    }
    std::string full;
    if (path[0] == '/') {
        auto windows = WindowsFromNative(path);
        if (!windows) {
            SetLastError(ERROR_PATH_NOT_FOUND);
            return 0;
        }
        full = *windows;
        // WindowsFromNative drops a closing separator, so it is put back, except after a drive
        // root, which already ends in one.
        if (IsSeparator(path[std::strlen(path) - 1]) && full.back() != '\\') full += '\\';
    } else {
        std::string p = path;
        WindowsPath split = SplitWindowsPath(p);
        std::string combined;
        bool driveRelative = split.root.size() == 2 && split.root[1] == ':';
        if (split.root.size() > 1 && !driveRelative) {
            combined = p;
        } else {
            auto cwd = WindowsCurrentDirectory();
            // For a drive other than the current one, "D:a" is taken from the root as "D:\a",
            // which works even when the current directory has no Windows form.
            if (driveRelative && !(cwd && FoldUpper((*cwd)[0]) == FoldUpper(p[0])))
                combined = p.substr(0, 2) + "\\" + p.substr(2);
            else if (!cwd) {
                SetLastError(ERROR_PATH_NOT_FOUND);
                return 0;
            } else if (driveRelative)
                combined = p.size() == 2 ? *cwd : *cwd + "\\" + p.substr(2);
            else if (split.root == "\\")
                combined = cwd->substr(0, 2) + p;
            else
                combined = *cwd + "\\" + p;
        }
        WindowsPath w = SplitWindowsPath(combined);
        ResolveDots(w.parts);
        full = JoinWindowsPath(w);
    }
    if (!buffer || full.size() >= size) return static_cast<DWORD>(full.size() + 1);
    std::memcpy(buffer, full.c_str(), full.size() + 1);
    // A path that ends in a separator names no file, so filePart stays null.
    if (filePart && full.back() != '\\') *filePart = buffer + full.rfind('\\') + 1;
    return static_cast<DWORD>(full.size());
}

DWORD WINAPI GetLongPathNameA(LPCSTR shortPath, LPSTR longPath, DWORD size) {
    if (!shortPath) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::string native = win32::NativePath(shortPath);
    if (native.empty() || !NativeExists(native)) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return 0;
    }
    size_t n = std::strlen(shortPath);
    if (!longPath || n >= size) return static_cast<DWORD>(n + 1);
    // memmove, because a caller may pass the same buffer for both paths.
    std::memmove(longPath, shortPath, n + 1);
    return static_cast<DWORD>(n);
}

DWORD WINAPI GetCurrentDirectoryA(DWORD size, LPSTR buffer) {
    auto cwd = WindowsCurrentDirectory();
    if (!cwd) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return 0;
    }
    if (!buffer || cwd->size() >= size) return static_cast<DWORD>(cwd->size() + 1);
    std::memcpy(buffer, cwd->c_str(), cwd->size() + 1);
    return static_cast<DWORD>(cwd->size());
}

BOOL WINAPI SetCurrentDirectoryA(LPCSTR path) {
    std::string native = path ? win32::NativePath(path) : "";
    if (native.empty() || chdir(native.c_str()) != 0) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return FALSE;
    }
    return TRUE;
}

int _access(const char* path, int mode) {
    std::string native = path ? win32::NativePath(path) : "";
    if (native.empty()) {
        errno = ENOENT;
        return -1;
    }
    int m = F_OK;
    // Bit 2 asks for writing and bit 4 for reading, so 6 asks for both and 0 only for existence.
    if (mode & 2) m |= W_OK;
    if (mode & 4) m |= R_OK;
    return access(native.c_str(), m) == 0 ? 0 : -1;
}

BOOL WINAPI PathFileExistsA(LPCSTR path) { return path && _access(path, 0) == 0 ? TRUE : FALSE; }

} // extern "C"

namespace win32::test {

void MapDrive(char letter, const std::string& nativeFolder) {
    if (!IsLetter(letter)) throw std::invalid_argument("drive letter expected");
    std::string folder = nativeFolder;
    if (folder.empty() || folder[0] != '/') folder = NativeCurrentDirectory() + "/" + folder;
    // getcwd reports paths with links resolved, so the drive's folder must be resolved too or the
    // current directory would not be found under it. A folder that does not exist yet keeps the
    // given spelling.
    if (char* real = realpath(folder.c_str(), nullptr)) {
        folder = real;
        std::free(real);
    }
    drives[FoldUpper(letter)] = NormalizeNative(folder);
}

void UnmapDrive(char letter) { drives.erase(FoldUpper(letter)); }

void SetAttributes(const std::string& windowsPath, DWORD value) {
    std::string native = win32::NativePath(windowsPath);
    if (native.empty()) return;
    std::string key = NormalizeNative(native);
    // Zero removes the entry, as ExtraAttributes gives 0 for a path without one.
    if (value)
        attributes[key] = value;
    else
        attributes.erase(key);
}

} // namespace win32::test
