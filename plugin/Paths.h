// The platform's path functions with their failures checked: each answers ""
// (or none) where the platform's buffer of MAX_PATH would not hold the result,
// so that a path too long for the platform is a path that does not exist.
#pragma once

#include <optional>
#include <string>

// dir and file joined and canonicalised.
std::string CombinePath(const std::string& dir, const std::string& file);
// Whether a file or folder of that path exists; false for "".
bool FileExists(const std::string& path);

struct FullPath {
    std::string path;
    // Where the last component starts; npos when the path ends with a separator.
    std::size_t filePart = std::string::npos;
};
std::optional<FullPath> GetFullPath(const std::string& path);
