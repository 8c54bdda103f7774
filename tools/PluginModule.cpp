#include "PluginModule.h"

#include <filesystem>
#include <system_error>
#ifndef _WIN32
#include <cstdlib>
#endif

namespace {

constexpr ULONG ExpectedLibVersion = 0x1F401100;

PluginModule Failed(PluginModule plugin, const std::string& error) {
    FreePluginModule(plugin);
    plugin.error = error;
    return plugin;
}

} // namespace

PluginModule LoadPluginModule(const std::string& path) {
    PluginModule plugin;
    plugin.module = LoadLibraryA(path.c_str());
    if (!plugin.module) return Failed(plugin, "cannot load the plug-in " + path);

    using LibDescriptionProc = const TCHAR* (*)();
    using LibNumberClassesProc = int (*)();
    using LibClassDescProc = ClassDesc* (*)(int);
    using LibVersionProc = ULONG (*)();
    auto libDescription =
        win32::ProcAddress<LibDescriptionProc>(GetProcAddress(plugin.module, "LibDescription"));
    auto libNumberClasses =
        win32::ProcAddress<LibNumberClassesProc>(GetProcAddress(plugin.module, "LibNumberClasses"));
    auto libClassDesc =
        win32::ProcAddress<LibClassDescProc>(GetProcAddress(plugin.module, "LibClassDesc"));
    auto libVersion = win32::ProcAddress<LibVersionProc>(GetProcAddress(plugin.module, "LibVersion"));
    if (!libDescription || !libNumberClasses || !libClassDesc || !libVersion)
        return Failed(plugin, "the plug-in lacks one of the exports LibDescription, "
                              "LibNumberClasses, LibClassDesc, LibVersion");
    if (libVersion() != ExpectedLibVersion)
        return Failed(plugin, "the plug-in was built for another host version");
    if (libNumberClasses() < 1) return Failed(plugin, "the plug-in offers no class");
    ClassDesc* cd = libClassDesc(0);
    if (!cd || cd->SuperClassID() != SCENE_IMPORT_CLASS_ID)
        return Failed(plugin, "the plug-in's first class is no scene importer");
    plugin.libDescription = libDescription;
    plugin.classDesc = cd;
    return plugin;
}

void FreePluginModule(PluginModule& plugin) {
    if (plugin.module) FreeLibrary(plugin.module);
    plugin.module = nullptr;
    plugin.libDescription = nullptr;
    plugin.classDesc = nullptr;
}

std::string HostPath(const std::string& path) {
    char buffer[MAX_PATH] = {};
    const DWORD n = GetFullPathNameA(path.c_str(), MAX_PATH, buffer, nullptr);
    return n > 0 && n < MAX_PATH ? std::string(buffer, n) : std::string();
}

std::string MakeTemporaryFolder(const std::string& prefix) {
#ifdef _WIN32
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::path base = fs::temp_directory_path(error);
    if (error) return "";
    for (unsigned attempt = 0; attempt < 1000; ++attempt) {
        const fs::path folder =
            base / (prefix + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(attempt));
        if (fs::create_directory(folder, error)) return folder.string();
    }
    return "";
#else
    std::string pattern = "/tmp/" + prefix + "XXXXXX";
    return mkdtemp(pattern.data()) ? pattern : "";
#endif
}
