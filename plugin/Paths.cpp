/*
 * Wraps the platform's path calls around fixed MAX_PATH buffers and turns their failures into an
 * empty string, false or an empty optional, so callers need no platform error codes.
 */
#include "plugin/Paths.h"

#include "win32/windows.h"

std::string CombinePath(const std::string& dir, const std::string& file) {
    char buffer[MAX_PATH] = {};
    if (!PathCombineA(buffer, dir.c_str(), file.c_str())) return "";
    return buffer;
}

bool FileExists(const std::string& path) { return !path.empty() && _access(path.c_str(), 0) == 0; }

std::optional<FullPath> GetFullPath(const std::string& path) {
    char buffer[MAX_PATH] = {};
    LPSTR filePart = nullptr;
    // 0 is a failure and MAX_PATH or more the size the path would need.
    const DWORD n = GetFullPathNameA(path.c_str(), MAX_PATH, buffer, &filePart);
    if (n == 0 || n >= MAX_PATH) return std::nullopt;
    FullPath result;
    result.path.assign(buffer, n);
    // Null when the path ends with a separator, which leaves npos; for C:\a\b.nif the offset is 5.
    if (filePart && filePart >= buffer && filePart <= buffer + n)
        result.filePart = static_cast<std::size_t>(filePart - buffer);
    return result;
}
