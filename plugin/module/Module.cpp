// The loadable module's face: the host's four plug-in functions and the
// platform entry. Everything else of the plug-in stays inside the module. On
// Windows the .def file names the exports and their ordinals and the resource
// script holds the strings; on Linux the exports are the visible symbols and
// the stand-in reads the strings from an exported table.
#include "plugin/Resource.h"
#include "plugin/Velgrath.h"

#include "win32/windows.h"

#ifdef _WIN32
#define VELGRATH_EXPORT extern "C"
#else
#define VELGRATH_EXPORT extern "C" __attribute__((visibility("default")))
#endif

VELGRATH_EXPORT const TCHAR* LibDescription() { return PluginLibDescription(); }
VELGRATH_EXPORT int LibNumberClasses() { return PluginLibNumberClasses(); }
VELGRATH_EXPORT ClassDesc* LibClassDesc(int i) { return PluginLibClassDesc(i); }
VELGRATH_EXPORT ULONG LibVersion() { return PluginLibVersion(); }

VELGRATH_EXPORT BOOL WINAPI DllMain(HINSTANCE hinstDLL, DWORD reason, LPVOID reserved) {
    return PluginDllMain(hinstDLL, reason, reserved);
}

#ifndef _WIN32
VELGRATH_EXPORT const win32::StringResource Win32StringTable[] = {
    {IDS_LIBDESCRIPTION_ID, LibDescriptionString},
    {IDS_CATEGORY_ID, CategoryString},
    {IDS_CLASS_NAME_ID, ClassNameString},
    {0, nullptr},
};
#endif
