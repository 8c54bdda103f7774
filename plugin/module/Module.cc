// The loadable module's exports: the host's four plug-in functions, the
// platform entry and the string table the platform reads resources from.
// Everything else of the plug-in stays inside the module.
#include "plugin/Resource.h"
#include "plugin/Velgrath.h"

#include "win32/windows.h"

#define VELGRATH_EXPORT extern "C" __attribute__((visibility("default")))

VELGRATH_EXPORT const TCHAR* LibDescription() { return PluginLibDescription(); }
VELGRATH_EXPORT int LibNumberClasses() { return PluginLibNumberClasses(); }
VELGRATH_EXPORT ClassDesc* LibClassDesc(int i) { return PluginLibClassDesc(i); }
VELGRATH_EXPORT ULONG LibVersion() { return PluginLibVersion(); }

VELGRATH_EXPORT BOOL WINAPI DllMain(HINSTANCE hinstDLL, DWORD reason, LPVOID reserved) {
    return PluginDllMain(hinstDLL, reason, reserved);
}

VELGRATH_EXPORT const win32::StringResource Win32StringTable[] = {
    {IDS_LIBDESCRIPTION_ID, LibDescriptionString},
    {IDS_CATEGORY_ID, CategoryString},
    {IDS_CLASS_NAME_ID, ClassNameString},
    {0, nullptr},
};
