// Application profiles: one per application whose files are imported, each a
// section of the settings file naming where that application keeps its files,
// textures and skeleton. They are loaded at the start of an import and kept
// from one import to the next.
#pragma once

#include "host/sdk.h"

#include <list>
#include <map>
#include <optional>
#include <string>
#include <vector>

class AppProfile {
public:
    explicit AppProfile(std::string name);

    // Reads the profile's section of the settings file and expands its values.
    void Load(const std::string& settingsPath);

    std::string GetString(const std::string& key) const;
    bool GetBool(const std::string& key, bool defaultValue) const;
    // Whether the file lies below one of the profile's root folders.
    bool HoldsFile(const std::string& fileName) const;

    std::string Name;
    std::string RootPath;
    std::vector<std::string> TextureSearchPaths;
    std::vector<std::string> TextureRootPaths;
    std::vector<std::string> RootPaths;
    std::vector<std::string> TextureExtensions;
    std::string Skeleton;
    bool UseSkeleton = false;
    bool GoToSkeletonBindPosition = true;
    // Every key of the section with its expanded value; exact, case-sensitive keys.
    std::map<std::string, std::string> Values;

    // --- import phases: declared and defined by the phase sources ---
    // Texture lookup (TexturePath.cpp): the name under a texture root folder,
    // else the image of the same base name found in the search folders, else
    // the name unchanged.
    std::string FindImage(const std::string& name);

    // Image base names compare without regard to ASCII case: model files
    // seldom spell a texture in the case it has on disk.
    struct ImageNameLess {
        bool operator()(const std::string& a, const std::string& b) const;
    };
    using ImageCacheMap = std::map<std::string, std::string, ImageNameLess>;
    static void BuildImageCache(ImageCacheMap& cache, const std::string& root,
                                const std::vector<std::string>& searchPaths,
                                const std::vector<std::string>& extensions);
    // The folder's images, then its subfolders' in the order found; a base
    // name already cached is kept.
    static void ScanImageFolder(ImageCacheMap& cache, const std::string& root,
                                const std::string& folder,
                                const std::vector<std::string>& extensions);
    // The name's extension (dot included) is one of the list, ignoring case.
    static bool HasListedExtension(const std::string& fileName,
                                   const std::vector<std::string>& extensions);

    // Built by the first lookup that needs it, then kept with the profile.
    bool ImageCacheBuilt = false;
    // Base name -> path relative to RootPath (or the full path when there is
    // no relative one).
    ImageCacheMap ImageCache;
    // --- end of import phases ---
};

// The profiles, kept between imports. A list, so that an importer's pointer to
// its profile stays valid while profiles are appended.
extern std::list<AppProfile> AppProfileList;

// Fills AppProfileList from the settings file beside the host's plug-in
// configuration.
void LoadAppProfiles(Interface* ip);
AppProfile* FindAppProfile(const std::string& name);
// The profile an import uses: by name, or "AUTO" for the one holding the file;
// the first profile when none fits; null when there are none.
AppProfile* SelectAppProfile(const std::string& currentApp, const std::string& fileName);

// The pieces between any of the delimiters, empty pieces dropped, not trimmed.
std::vector<std::string> SplitList(const std::string& text, const std::string& delimiters);
// "[HIVE\key]name" forms read from the registry; other texts pass unchanged.
std::string ExpandRegistryValue(const std::string& text);
// "${name}", "$(name)" and "$$" against the other keys of the section. The
// second form expands the value of the key ownKey, which therefore cannot
// refer to itself.
std::string ExpandReferences(const std::string& text,
                             const std::map<std::string, std::string>& values);
std::string ExpandReferences(const std::string& text,
                             const std::map<std::string, std::string>& values,
                             const std::string& ownKey);
// "%NAME%" from the environment.
std::string ExpandEnvironment(const std::string& text);
// HKLM, HKCU, HKCR and their long names, exactly as written; none otherwise.
std::optional<HKEY> RegistryHiveByName(const std::string& name);
