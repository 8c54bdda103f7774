// The shell path functions: string work with Windows rules and the MAX_PATH
// limit, no disk access. '/' is read as a separator, '\' is written.
#include "win32/internal.h"

#include <cstring>

namespace win32::detail {

namespace {

bool IsNetworkStart(std::string_view p) {
    return p.size() >= 2 && IsSeparator(p[0]) && IsSeparator(p[1]);
}

bool HasDrive(std::string_view p) { return p.size() >= 2 && IsLetter(p[0]) && p[1] == ':'; }

// Length of "X:\", "X:", "\\server\share", "\" or nothing at the start.
size_t RootLength(std::string_view p) {
    // "C:\a" has a root of 3 characters, while "C:a" has one of 2, since it is relative to the
    // drive's current folder.
    if (HasDrive(p)) return p.size() >= 3 && IsSeparator(p[2]) ? 3 : 2;
    if (IsNetworkStart(p)) {
        // The separator after the share is not counted: "\\srv\share\x" gives 11. A server without
        // a share takes up the whole text.
        size_t i = 2;
        while (i < p.size() && !IsSeparator(p[i]))
            ++i;
        if (i < p.size()) {
            ++i;
            while (i < p.size() && !IsSeparator(p[i]))
                ++i;
        }
        return i;
    }
    return !p.empty() && IsSeparator(p[0]) ? 1 : 0;
}

std::string NormalizeRoot(std::string_view root) {
    std::string r(root);
    for (char& c : r)
        if (c == '/') c = '\\';
    return r;
}

// The drive or network share that a rooted name is placed on.
std::string RootOfDir(std::string_view dir) {
    // Only "C:" is returned, without a separator, because the rooted name that follows brings its
    // own.
    if (HasDrive(dir)) return std::string(dir.substr(0, 2));
    if (IsNetworkStart(dir)) return NormalizeRoot(dir.substr(0, RootLength(dir)));
    return "";
}

// The destination must have room for MAX_PATH characters. The terminating null counts towards the
// limit, so the longest text that fits has MAX_PATH - 1 characters; a longer one leaves an empty
// destination, not a cut path.
bool CopyOut(LPSTR destination, const std::string& text) {
    if (text.size() >= MAX_PATH) {
        destination[0] = '\0';
        return false;
    }
    std::memcpy(destination, text.c_str(), text.size() + 1);
    return true;
}

} // namespace

WindowsPath SplitWindowsPath(std::string_view path) {
    WindowsPath r;
    size_t i = RootLength(path);
    r.root = NormalizeRoot(path.substr(0, i));
    std::string part;
    for (; i < path.size(); ++i) {
        if (IsSeparator(path[i])) {
            // Empty parts are dropped, so repeated separators count as one: "C:\a\\b" gives the
            // root "C:\" and the parts "a" and "b".
            if (!part.empty()) r.parts.push_back(std::move(part));
            part.clear();
        } else {
            part += path[i];
        }
    }
    if (!part.empty()) r.parts.push_back(std::move(part));
    // A separator that belongs to the root does not count as trailing, so "C:\" has none.
    r.trailingSeparator = !path.empty() && IsSeparator(path.back()) && !r.parts.empty();
    return r;
}

void ResolveDots(std::vector<std::string>& parts) {
    std::vector<std::string> out;
    for (auto& p : parts) {
        if (p == ".") continue;
        if (p == "..") {
            // A ".." with nothing left to remove is dropped, so the path cannot climb above its
            // start: "C:\..\a" becomes "C:\a".
            if (!out.empty()) out.pop_back();
            continue;
        }
        out.push_back(std::move(p));
    }
    parts = std::move(out);
}

std::string JoinWindowsPath(const WindowsPath& path) {
    std::string s = path.root;
    // A network root ends without a separator and needs one before the first part. "C:\" and "\"
    // already have theirs, and "C:" must not get one, as "C:a" would then mean another path.
    bool rootNeedsSeparator = IsNetworkStart(path.root);
    for (size_t i = 0; i < path.parts.size(); ++i) {
        if (i > 0 || rootNeedsSeparator) s += '\\';
        s += path.parts[i];
    }
    // The parts are checked again because ResolveDots may have emptied them since the split:
    // "C:\a\..\" becomes "C:\".
    if (path.trailingSeparator && !path.parts.empty()) s += '\\';
    return s;
}

std::string CanonicalPath(std::string_view path) {
    WindowsPath p = SplitWindowsPath(path);
    ResolveDots(p.parts);
    std::string s = JoinWindowsPath(p);
    // A path that resolves to nothing, such as "a\..", becomes "\".
    return s.empty() ? "\\" : s;
}

} // namespace win32::detail

using namespace win32::detail;

extern "C" {

BOOL WINAPI PathCanonicalizeA(LPSTR destination, LPCSTR source) {
    if (!destination || !source) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (std::strlen(source) >= MAX_PATH) {
        destination[0] = '\0';
        return FALSE;
    }
    return CopyOut(destination, CanonicalPath(source)) ? TRUE : FALSE;
}

LPSTR WINAPI PathCombineA(LPSTR destination, LPCSTR dir, LPCSTR file) {
    if (!destination) return nullptr;
    if (!dir && !file) {
        destination[0] = '\0';
        return nullptr;
    }
    // Both inputs are copied before the destination is written, since PathAppendA passes the same
    // buffer as destination and folder.
    std::string d = dir ? dir : "";
    std::string f = file ? file : "";
    std::string joined;
    if (f.empty())
        joined = d;
    else if (d.empty() || HasDrive(f) || IsNetworkStart(f))
        joined = f;
    else if (IsSeparator(f[0]))
        joined = RootOfDir(d) + f;
    else
        joined = d + (IsSeparator(d.back()) ? "" : "\\") + f;
    return CopyOut(destination, CanonicalPath(joined)) ? destination : nullptr;
}

BOOL WINAPI PathAppendA(LPSTR path, LPCSTR more) {
    if (!path || !more) return FALSE;
    // Leading separators are skipped so that PathCombineA does not take the name as rooted: "C:\x"
    // and "\y" give "C:\x\y", where PathCombineA alone gives "C:\y". A network path is left whole
    // and replaces the path.
    if (!IsNetworkStart(more))
        while (IsSeparator(*more))
            ++more;
    return PathCombineA(path, path, more) ? TRUE : FALSE;
}

LPSTR WINAPI PathAddBackslashA(LPSTR path) {
    if (!path) return nullptr;
    size_t n = std::strlen(path);
    // An empty path gets no separator. On success the result points at the terminating null,
    // whether or not one was added.
    if (n == 0 || IsSeparator(path[n - 1])) return path + n;
    if (n + 1 >= MAX_PATH) return nullptr;
    path[n] = '\\';
    path[n + 1] = '\0';
    return path + n + 1;
}

BOOL WINAPI PathRemoveFileSpecA(LPSTR path) {
    if (!path) return FALSE;
    size_t n = std::strlen(path);
    size_t root = RootLength(path);
    // A bare root has nothing to remove. Otherwise the cut never goes into the root: "C:\a\b"
    // becomes "C:\a", and that becomes "C:\".
    if (n <= root) return FALSE;
    size_t cut = root;
    for (size_t i = n; i > root; --i)
        if (IsSeparator(path[i - 1])) {
            cut = i - 1;
            break;
        }
    path[cut] = '\0';
    return TRUE;
}

LPSTR WINAPI PathFindFileNameA(LPCSTR path) {
    if (!path) return nullptr;
    const char* name = path;
    // A separator starts a name only when something other than a separator follows, so "C:\a\"
    // yields "a\" and not an empty name.
    for (const char* p = path; *p; ++p)
        if ((IsSeparator(*p) || *p == ':') && p[1] && !IsSeparator(p[1])) name = p + 1;
    return const_cast<LPSTR>(name);
}

LPSTR WINAPI PathFindExtensionA(LPCSTR path) {
    if (!path) return nullptr;
    const char* dot = nullptr;
    const char* p = path;
    for (; *p; ++p) {
        // A dot before a separator or a space does not start an extension: "a.b\c" has none.
        if (IsSeparator(*p) || *p == ' ')
            dot = nullptr;
        else if (*p == '.')
            dot = p;
    }
    // Without an extension the result is the terminating null, which lets PathRemoveExtensionA
    // write there in either case.
    return const_cast<LPSTR>(dot ? dot : p);
}

void WINAPI PathRemoveExtensionA(LPSTR path) {
    if (path) *PathFindExtensionA(path) = '\0';
}

BOOL WINAPI PathIsRelativeA(LPCSTR path) {
    if (!path || !*path) return TRUE;
    // Reading the second character is possible because the first is not the end. "C:a" counts as
    // not relative.
    if (IsSeparator(path[0]) || path[1] == ':') return FALSE;
    return TRUE;
}

BOOL WINAPI PathRelativePathToA(LPSTR result, LPCSTR from, DWORD fromAttributes, LPCSTR to, DWORD) {
    if (!result || !from || !to) return FALSE;
    result[0] = '\0';
    std::string fromFolder = from;
    // If the start is a file, its folder is what counts. PathRemoveFileSpecA shortens the text in
    // place, and the second resize brings the string's length in line with it.
    if (!(fromAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
        fromFolder.resize(fromFolder.size() + 1);
        PathRemoveFileSpecA(fromFolder.data());
        fromFolder.resize(std::strlen(fromFolder.c_str()));
    }
    if (fromFolder.empty() || !*to) return FALSE;
    WindowsPath a = SplitWindowsPath(fromFolder), b = SplitWindowsPath(to);
    ResolveDots(a.parts);
    ResolveDots(b.parts);
    if (!EqualNoCase(a.root, b.root)) return FALSE;
    size_t common = 0;
    while (common < a.parts.size() && common < b.parts.size() &&
           EqualNoCase(a.parts[common], b.parts[common]))
        ++common;
    // Paths without a root that share no first part have no known common folder.
    if (a.root.empty() && common == 0) return FALSE;
    // The first ".." stands for one folder to leave, so the loop starts one later. From the folder
    // "C:\a\b" to "C:\a\c\d" one part is common, giving "..\c\d"; from "C:\a" the result is
    // ".\c\d".
    std::string r = common == a.parts.size() ? "." : "..";
    for (size_t i = common + 1; i < a.parts.size(); ++i)
        r += "\\..";
    for (size_t i = common; i < b.parts.size(); ++i)
        r += "\\" + b.parts[i];
    if (b.trailingSeparator && common < b.parts.size()) r += '\\';
    return CopyOut(result, r) ? TRUE : FALSE;
}

BOOL WINAPI PathMakePrettyA(LPSTR path) {
    if (!path) return FALSE;
    bool upper = false;
    // The whole path is checked before anything is written, so a single lower-case letter leaves
    // it untouched. A path without any letters also returns FALSE.
    for (const char* p = path; *p; ++p) {
        if (*p >= 'a' && *p <= 'z') return FALSE;
        if (*p >= 'A' && *p <= 'Z') upper = true;
    }
    if (!upper) return FALSE;
    for (char* p = path; *p; ++p)
        *p = FoldLower(*p);
    return TRUE;
}

} // extern "C"
