// Folder enumeration. Entries come in a fixed order, "." and ".." first and
// then the names sorted without case, so that what a scan finds first does
// not depend on the native file system's order.
#include "win32/internal.h"

#include <algorithm>
#include <cstring>
#include <dirent.h>
#include <map>
#include <memory>
#include <sys/stat.h>

namespace win32::detail {

namespace {

// Serves folder scans from a snapshot: the first call translates the folder, collects and sorts
// the matching names, and builds every entry with its attributes, size and times before it returns
// the first one. Later calls only step through that list, so files created or removed meanwhile do
// not change a running scan. The state's address is the handle, and findHandles owns the state
// until the handle is closed or the whole table is reset.
struct FindState {
    std::vector<WIN32_FIND_DATAA> entries;
    size_t next = 0;
};

std::map<HANDLE, std::unique_ptr<FindState>> findHandles;

FILETIME FileTimeOf(const timespec& t) {
    // 100-nanosecond steps since 1601-01-01.
    constexpr int64_t secondsFrom1601To1970 = 11644473600LL;
    // The shift to 1601 comes before the cast, so that a negative tv_sec, a time before 1970,
    // still gives a positive count. 1970-01-01 itself gives 116444736000000000, and 250
    // nanoseconds add 2 steps.
    uint64_t ticks = static_cast<uint64_t>(t.tv_sec + secondsFrom1601To1970) * 10000000ULL +
                     static_cast<uint64_t>(t.tv_nsec / 100);
    return FILETIME{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
}

WIN32_FIND_DATAA EntryOf(const std::string& folder, const std::string& name) {
    WIN32_FIND_DATAA d{};
    std::string full = folder == "/" ? "/" + name : folder + "/" + name;
    struct stat st {};
    // stat follows links and fails on a broken one; lstat then describes the link itself, so the
    // name is still listed with usable data.
    if (stat(full.c_str(), &st) != 0) lstat(full.c_str(), &st);
    bool dots = name == "." || name == "..";
    d.dwFileAttributes = S_ISDIR(st.st_mode) ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_ARCHIVE;
    // ExtraAttributes resolves dots, so without this test ".." would show the attributes set for
    // the parent folder.
    if (!dots) d.dwFileAttributes |= ExtraAttributes(full);
    uint64_t size = S_ISDIR(st.st_mode) ? 0 : static_cast<uint64_t>(st.st_size);
    // A size of 5368709120 bytes gives 1 in the high half and 1073741824 in the low half.
    d.nFileSizeHigh = static_cast<DWORD>(size >> 32);
    d.nFileSizeLow = static_cast<DWORD>(size);
    d.ftCreationTime = FileTimeOf(st.st_ctim);
    d.ftLastAccessTime = FileTimeOf(st.st_atim);
    d.ftLastWriteTime = FileTimeOf(st.st_mtim);
    // The name and its zero fit: FindFirstFileA skips names of MAX_PATH characters or more.
    std::memcpy(d.cFileName, name.c_str(), name.size() + 1);
    return d;
}

// The folder and the name pattern of "folder\pattern", "X:pattern" or "pattern".
void SplitPattern(const std::string& p, std::string& folder, std::string& name) {
    size_t cut = p.find_last_of("\\/");
    // The separator stays with the folder: "C:\*" must give "C:\", the root, and not "C:", which
    // means the current directory on that drive.
    if (cut != std::string::npos) {
        folder = p.substr(0, cut + 1);
        name = p.substr(cut + 1);
    } else if (p.size() >= 2 && IsLetter(p[0]) && p[1] == ':') {
        folder = p.substr(0, 2);
        name = p.substr(2);
    } else {
        folder.clear();
        name = p;
    }
}

bool Fill(FindState& state, LPWIN32_FIND_DATAA data) {
    if (state.next >= state.entries.size()) return false;
    *data = state.entries[state.next++];
    return true;
}

} // namespace

void ResetFind() { findHandles.clear(); }

} // namespace win32::detail

using namespace win32::detail;

extern "C" {

HANDLE WINAPI FindFirstFileA(LPCSTR pattern, LPWIN32_FIND_DATAA data) {
    ++MutableCounters().findFirstFile;
    if (!pattern || !data) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    std::string folderText, name;
    SplitPattern(pattern, folderText, name);
    std::string native =
        folderText.empty() ? NativeCurrentDirectory() : win32::NativePath(folderText);
    if (native.empty() || !NativeIsDirectory(native)) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    native = NormalizeNative(native);
    if (name == "*.*") name = "*";

    std::vector<std::string> names;
    if (DIR* dir = opendir(native.c_str())) {
        while (dirent* e = readdir(dir)) {
            std::string_view n = e->d_name;
            if (n == "." || n == ".." || n.size() >= MAX_PATH) continue;
            if (WildcardMatch(name, n)) names.emplace_back(n);
        }
        closedir(dir);
    }
    std::sort(names.begin(), names.end(),
              [](const std::string& a, const std::string& b) { return ListingLess(a, b); });
    auto windows = WindowsFromNative(native);
    // Only a drive's own folder has a form of three characters, such as "C:\"; like Windows, a
    // scan there lists no dot entries.
    bool driveRoot = windows && windows->size() == 3;
    if (!driveRoot) {
        // Each insertion goes to the front, so ".." has to come before "." for the list to start
        // with ".".
        if (WildcardMatch(name, "..")) names.insert(names.begin(), "..");
        if (WildcardMatch(name, ".")) names.insert(names.begin(), ".");
    }
    if (names.empty()) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    auto state = std::make_unique<FindState>();
    for (const auto& n : names)
        state->entries.push_back(EntryOf(native, n));
    Fill(*state, data);
    // Moving the unique_ptr into the map leaves the object where it is, so the address stays a
    // valid handle.
    HANDLE h = state.get();
    findHandles[h] = std::move(state);
    return h;
}

BOOL WINAPI FindNextFileA(HANDLE find, LPWIN32_FIND_DATAA data) {
    auto it = findHandles.find(find);
    if (it == findHandles.end() || !data) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // The handle stays open when the entries run out; the caller still has to close it.
    if (!Fill(*it->second, data)) {
        SetLastError(ERROR_NO_MORE_FILES);
        return FALSE;
    }
    return TRUE;
}

BOOL WINAPI FindClose(HANDLE find) {
    if (findHandles.erase(find) == 0) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return TRUE;
}

} // extern "C"

int win32::test::OpenFindHandles() { return static_cast<int>(findHandles.size()); }
