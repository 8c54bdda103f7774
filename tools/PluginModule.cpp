/*
 * Loads the module, looks up its exports and tests them one by one, stopping at the first failure.
 * Each failure leaves through Failed, which releases the module and returns only the message. On
 * success the function pointer and the descriptor lead into the module, so they may be used only
 * until FreePluginModule.
 */
#include "PluginModule.h"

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
        reinterpret_cast<LibDescriptionProc>(GetProcAddress(plugin.module, "LibDescription"));
    auto libNumberClasses =
        reinterpret_cast<LibNumberClassesProc>(GetProcAddress(plugin.module, "LibNumberClasses"));
    auto libClassDesc =
        reinterpret_cast<LibClassDescProc>(GetProcAddress(plugin.module, "LibClassDesc"));
    auto libVersion = reinterpret_cast<LibVersionProc>(GetProcAddress(plugin.module, "LibVersion"));
    if (!libDescription || !libNumberClasses || !libClassDesc || !libVersion)
        return Failed(plugin, "the plug-in lacks one of the exports LibDescription, "
                              "LibNumberClasses, LibClassDesc, LibVersion");
    // The version is compared before a descriptor is requested, because calls on a ClassDesc rely
    // on both sides having the same class layout.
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

// Clearing the handle makes a second call harmless. The error text is left as it is.
void FreePluginModule(PluginModule& plugin) {
    if (plugin.module) FreeLibrary(plugin.module);
    plugin.module = nullptr;
    plugin.libDescription = nullptr;
    plugin.classDesc = nullptr;
}

std::string HostPath(const std::string& path) {
    char buffer[MAX_PATH] = {};
    const DWORD n = GetFullPathNameA(path.c_str(), MAX_PATH, buffer, nullptr);
    // On success n is the length without the terminator; when the buffer is too short it is the
    // size needed with it. With a MAX_PATH of 260, 259 characters fit, while 260 return 261 and
    // give "".
    return n > 0 && n < MAX_PATH ? std::string(buffer, n) : std::string();
}
