// The plug-in's global objects and entry points.
#include "plugin/AppProfile.h"
#include "plugin/BaseImporter.h"
#include "plugin/PluginState.h"
#include "plugin/Resource.h"
#include "plugin/Velgrath.h"

#include "host/sdk.h"
#include "win32/windows.h"

// Built in this order at load and destroyed in reverse at unload.
std::list<AppProfile> AppProfileList;
// Set once while the globals are built; ResetPluginState leaves it alone.
int TicksPerFrame = GetTicksPerFrame();
std::string ShortDescriptionText;
VelgrathClassDesc TheVelgrathClassDesc;

const win32::StringResource PluginStringTable[] = {
    {IDS_LIBDESCRIPTION_ID, LibDescriptionString},
    {IDS_CATEGORY_ID, CategoryString},
    {IDS_CLASS_NAME_ID, ClassNameString},
    {0, nullptr},
};

namespace {

HINSTANCE hInstance = nullptr;
bool controlsInitialized = false;
// One buffer for every resource text: each call overwrites the last text.
char resourceText[256];

} // namespace

// Null until PluginDllMain has run, and again after ResetPluginState.
HINSTANCE PluginInstance() { return hInstance; }

// Null without an instance or when LoadStringA finds no text. The result points at the shared
// buffer, so a caller must use or copy it before the next call.
const TCHAR* LoadResourceText(UINT id) {
    if (!hInstance) return nullptr;
    return LoadStringA(hInstance, id, resourceText, sizeof resourceText) ? resourceText : nullptr;
}

// Does the same for every reason. The instance is stored before the controls need it, and the flag
// keeps their setup to one run.
BOOL PluginDllMain(HINSTANCE hinstDLL, DWORD reason, LPVOID reserved) {
    (void)reason;
    (void)reserved;
    hInstance = hinstDLL;
    if (!controlsInitialized) {
        controlsInitialized = true;
        InitCustomControls(hInstance);
        InitCommonControls();
    }
    return TRUE;
}

const TCHAR* PluginLibDescription() { return LoadResourceText(IDS_LIBDESCRIPTION_ID); }
int PluginLibNumberClasses() { return 1; }
ClassDesc* PluginLibClassDesc(int i) { return i == 0 ? &TheVelgrathClassDesc : nullptr; }
ULONG PluginLibVersion() { return VelgrathLibVersion; }

// Emptying the list ends every AppProfile pointer, an importer's Profile included. The next
// PluginDllMain call sets up the controls again.
void ResetPluginState() {
    AppProfileList.clear();
    ShortDescriptionText.clear();
    BipedCreationEntry = nullptr;
    hInstance = nullptr;
    controlsInitialized = false;
}
