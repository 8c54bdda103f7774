// Finding a texture file on disk for the name a model gives it.
#include "plugin/AppProfile.h"
#include "plugin/NifImporter.h"

#include "win32/windows.h"

#include <cstring>

namespace {

// Turns the texture name a model gives into a path on disk, going from the narrowest place to the
// widest. ResolveTexturePath tries the importer's own directory, then hands over to the profile's
// FindImage, which tries each texture root and at last a cache of the image files found below the
// search folders. The cache is filled once, on the first name that the roots do not settle, and is
// keyed by file name without folder or extension. A name found nowhere comes back unchanged, so a
// result does not prove that the file exists.
unsigned char FoldAscii(unsigned char c) { return (c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : c; }

// Mode 0 asks only whether the path exists, not whether it can be read. The test for empty text
// makes Combine's failure value count as a missing file.
bool Exists(const char* path) { return path[0] != '\0' && _access(path, 0) == 0; }

// PathCombineA into a string; "" when the result would not fit a path.
std::string Combine(const std::string& dir, const std::string& file) {
    char buffer[MAX_PATH];
    if (!PathCombineA(buffer, dir.c_str(), file.c_str())) return std::string();
    return buffer;
}

// Drops the folder and the last extension only: "textures\Rock.old.dds" gives "Rock.old". A name
// of MAX_PATH characters or more gives "".
std::string BaseNameOf(const char* fileName) {
    char buffer[MAX_PATH];
    const char* last = PathFindFileNameA(fileName);
    std::size_t n = std::strlen(last);
    if (n >= MAX_PATH) return std::string();
    std::memcpy(buffer, last, n + 1);
    PathRemoveExtensionA(buffer);
    return buffer;
}

// The file's path from root, or the file's own full path when there is none
// (another drive, or no root): FindImage's PathCombineA gives an absolute
// path back unchanged, so either form finds the file.
std::string CachedPathOf(const std::string& root, const std::string& fullPath) {
    char relative[MAX_PATH];
    if (root.empty() || !PathRelativePathToA(relative, root.c_str(), FILE_ATTRIBUTE_DIRECTORY,
                                             fullPath.c_str(), FILE_ATTRIBUTE_NORMAL))
        return fullPath;
    const char* p = relative;
    // PathCombineA takes a leading backslash to mean the root of the drive, so it must go for the
    // path to be joined below root.
    while (*p == '\\')
        ++p;
    return p;
}

} // namespace

// Orders names with A to Z folded, so "Rock" and "rock" are equivalent keys. Other bytes compare
// as unsigned values, whatever the locale; when one name begins the other, the shorter sorts
// first.
bool AppProfile::ImageNameLess::operator()(const std::string& a, const std::string& b) const {
    const std::size_t n = a.size() < b.size() ? a.size() : b.size();
    for (std::size_t i = 0; i < n; ++i) {
        unsigned char ca = FoldAscii(static_cast<unsigned char>(a[i]));
        unsigned char cb = FoldAscii(static_cast<unsigned char>(b[i]));
        if (ca != cb) return ca < cb;
    }
    return a.size() < b.size();
}

// The extension found includes its dot, so list entries need theirs too: ".dds" matches
// "Rock.DDS", "dds" does not.
bool AppProfile::HasListedExtension(const std::string& fileName,
                                    const std::vector<std::string>& extensions) {
    const char* extension = PathFindExtensionA(fileName.c_str());
    for (const std::string& e : extensions)
        if (_stricmp(extension, e.c_str()) == 0) return true;
    return false;
}

void AppProfile::ScanImageFolder(ImageCacheMap& cache, const std::string& root,
                                 const std::string& folder,
                                 const std::vector<std::string>& extensions) {
    // A folder path that outgrew MAX_PATH arrives here empty: that is also
    // what ends a walk through a folder link that leads back up.
    if (folder.empty()) return;
    char canonical[MAX_PATH];
    if (!PathCanonicalizeA(canonical, folder.c_str())) return;
    const std::string pattern = Combine(canonical, "*");
    if (pattern.empty()) return;

    WIN32_FIND_DATAA entry;
    HANDLE find = FindFirstFileA(pattern.c_str(), &entry);
    if (find == INVALID_HANDLE_VALUE) return;
    // Subfolders wait until the find handle is closed, so the recursion holds one handle at a
    // time, and files of this folder enter the cache before deeper ones.
    std::vector<std::string> subfolders;
    do {
        const char* name = entry.cFileName;
        // Besides other dotted names this drops "." and "..", which would send the walk back into
        // this folder or its parent.
        if (name[0] == '.') continue;
        if (entry.dwFileAttributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)) continue;
        if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            char sub[MAX_PATH];
            if (PathCombineA(sub, folder.c_str(), name) && PathAddBackslashA(sub))
                subfolders.push_back(sub);
            continue;
        }
        if (!HasListedExtension(name, extensions)) continue;
        std::string base = BaseNameOf(name);
        // The first file found for a base name wins, so the order of the walk decides between
        // Rock.dds and Rock.tga.
        if (cache.count(base)) continue;
        const std::string full = Combine(folder, name);
        if (full.empty()) continue;
        char longPath[MAX_PATH];
        // Zero means failure and a value of MAX_PATH or more means the buffer was too small; both
        // fall back to the path as combined.
        const DWORD n = GetLongPathNameA(full.c_str(), longPath, MAX_PATH);
        const std::string longFull = (n > 0 && n < MAX_PATH) ? std::string(longPath) : full;
        cache.emplace(std::move(base), CachedPathOf(root, longFull));
    } while (FindNextFileA(find, &entry));
    FindClose(find);

    for (const std::string& sub : subfolders)
        ScanImageFolder(cache, root, sub, extensions);
}

// Earlier search paths take precedence, since a scan never replaces an entry. A relative path that
// does not fit once joined to root becomes empty, which the scan skips.
void AppProfile::BuildImageCache(ImageCacheMap& cache, const std::string& root,
                                 const std::vector<std::string>& searchPaths,
                                 const std::vector<std::string>& extensions) {
    for (const std::string& entry : searchPaths) {
        std::string folder = entry;
        if (PathIsRelativeA(entry.c_str())) {
            char buffer[MAX_PATH];
            if (PathCombineA(buffer, root.c_str(), entry.c_str()) && PathAddBackslashA(buffer))
                folder = buffer;
            else
                folder.clear();
        }
        ScanImageFolder(cache, root, folder, extensions);
    }
}

std::string AppProfile::FindImage(const std::string& name) {
    for (const std::string& root : TextureRootPaths) {
        const std::string candidate = Combine(root, name);
        if (Exists(candidate.c_str())) return candidate;
    }
    // The flag, not an empty map, marks the scan as done, so a scan that finds nothing is not
    // repeated for each name.
    if (!ImageCacheBuilt) {
        BuildImageCache(ImageCache, RootPath, TextureSearchPaths, TextureExtensions);
        ImageCacheBuilt = true;
    }
    auto hit = ImageCache.find(BaseNameOf(name.c_str()));
    if (hit == ImageCache.end()) return name;
    // Without a root the cache holds full paths, so there is nothing to join.
    if (RootPath.empty()) return hit->second;
    std::string path = Combine(RootPath, hit->second);
    return path.empty() ? name : path;
}

std::string NifImporter::ResolveTexturePath(const std::string& name) const {
    if (!Directory.empty()) {
        std::string candidate = Combine(Directory, name);
        if (Exists(candidate.c_str())) return candidate;
        // The second try drops the folders in the name and looks for the bare file directly in
        // Directory.
        candidate = Combine(Directory, PathFindFileNameA(name.c_str()));
        if (Exists(candidate.c_str())) return candidate;
    }
    if (Profile) return Profile->FindImage(name);
    return name;
}
