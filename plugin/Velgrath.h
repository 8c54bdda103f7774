// The plug-in's face towards the host: the entry points, the class
// descriptor and the import class.
#pragma once

#include "host/sdk.h"
#include "win32/windows.h"

#include <string>

inline constexpr ULONG VelgrathLibVersion = 0x1F401100; // host 8000, plug-in API 17
inline const Class_ID VelgrathClassID(0x794AC1C1, 0x8B4C64C7);

// Read at load; converts key times to host ticks.
extern int TicksPerFrame;
// The file type's short description, reread by every Velgrath construction.
extern std::string ShortDescriptionText;

class VelgrathClassDesc : public ClassDesc2 {
public:
    int IsPublic() override { return 1; }
    void* Create(BOOL loading = FALSE) override;
    const TCHAR* ClassName() override;
    SClass_ID SuperClassID() override { return SCENE_IMPORT_CLASS_ID; }
    Class_ID ClassID() override { return VelgrathClassID; }
    const TCHAR* Category() override;
    const TCHAR* InternalName() override { return _T("Velgrath"); }
    HINSTANCE HInstance() override;
};
extern VelgrathClassDesc TheVelgrathClassDesc;

class Velgrath : public SceneImport {
public:
    Velgrath();
    ~Velgrath() override = default;

    int ExtCount() override { return 1; }
    const TCHAR* Ext(int n) override;
    const TCHAR* LongDesc() override { return _T("Netimmerse/Gamebryo"); }
    const TCHAR* ShortDesc() override { return ShortDescriptionText.c_str(); }
    const TCHAR* AuthorName() override;
    const TCHAR* CopyrightMessage() override;
    const TCHAR* OtherMessage1() override;
    const TCHAR* OtherMessage2() override { return _T(""); }
    unsigned int Version() override { return 100; }
    void ShowAbout(HWND hWnd) override { (void)hWnd; }
    int DoImport(const TCHAR* name, ImpInterface* ii, Interface* i,
                 BOOL suppressPrompts = FALSE) override;

    const std::string& SettingsPath() const { return settingsPath; }

private:
    std::string settingsPath;
};

// Keeps the host's undo recording suspended while it lives; resumes it exactly
// once, also when an exception passes.
class HoldSuspendScope {
public:
    explicit HoldSuspendScope(bool suspend);
    HoldSuspendScope(const HoldSuspendScope&) = delete;
    HoldSuspendScope& operator=(const HoldSuspendScope&) = delete;
    ~HoldSuspendScope();

private:
    int count = 0;
};

// The entry points; the loadable module exports them under the host's names.
BOOL PluginDllMain(HINSTANCE hinstDLL, DWORD reason, LPVOID reserved);
const TCHAR* PluginLibDescription();
int PluginLibNumberClasses();
ClassDesc* PluginLibClassDesc(int i);
ULONG PluginLibVersion();
// The string resource, in one buffer that the next call overwrites; null when
// there is none or no module handle is stored yet.
const TCHAR* LoadResourceText(UINT id);
// The module handle DllMain stored; null before.
HINSTANCE PluginInstance();
// The string table, as the module exports it (ended by a null text).
extern const win32::StringResource PluginStringTable[];
