// The import class: the file types and texts the host shows, and one whole
// import per DoImport call.
#include "plugin/Velgrath.h"

#include "plugin/AppProfile.h"
#include "plugin/KFMImporter.h"
#include "plugin/NifImporter.h"
#include "plugin/Resource.h"
#include "plugin/Settings.h"

#include <exception>
#include <optional>
#include <stdexcept>

void* VelgrathClassDesc::Create(BOOL loading) {
    (void)loading;
    return new Velgrath;
}

const TCHAR* VelgrathClassDesc::ClassName() { return LoadResourceText(IDS_CLASS_NAME_ID); }
const TCHAR* VelgrathClassDesc::Category() { return LoadResourceText(IDS_CATEGORY_ID); }
HINSTANCE VelgrathClassDesc::HInstance() { return PluginInstance(); }

Velgrath::Velgrath() {
    if (Interface* ip = GetCOREInterface()) {
        settingsPath = SettingsFilePath(ip);
    } else {
        // No host to ask: the configuration folder beside the executable.
        char path[MAX_PATH] = {};
        const DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
        if (n > 0 && n < MAX_PATH) {
            PathRemoveFileSpecA(path);
            if (PathAppendA(path, "plugcfg") && PathAppendA(path, SettingsFileName))
                settingsPath = path;
        }
    }
    ShortDescriptionText =
        ReadIniString("System", "ShortDescription", "Netimmerse/Gamebryo", settingsPath);
}

const TCHAR* Velgrath::Ext(int n) {
    // The host offers only the first; the second names what DoImport also reads.
    switch (n) {
    case 0:
        return _T("NIF");
    case 1:
        return _T("KFM");
    default:
        return _T("");
    }
}

const TCHAR* Velgrath::AuthorName() { return _T("The Velgrath developers"); }

const TCHAR* Velgrath::CopyrightMessage() {
    return _T("Copyright (c) the Velgrath developers. All rights reserved.");
}

const TCHAR* Velgrath::OtherMessage1() {
    return _T("This software is provided \"as is\", without warranty of any kind,\r\n"
              "express or implied. In no event shall the authors be liable for any\r\n"
              "claim, damages or other liability arising from its use.");
}

int Velgrath::DoImport(const TCHAR* name, ImpInterface* ii, Interface* i, BOOL suppressPrompts) {
    if (!i) i = GetCOREInterface();
    if (!i || !name) return 0;
    try {
        HoldSuspendScope hold(true);
        LoadAppProfiles(i);
        bool result = false;
        // Each importer is built inside the hold's scope and gone before it ends.
        if (_stricmp(PathFindExtensionA(name), ".KFM") == 0) {
            KFMImporter importer(name, ii, i, suppressPrompts);
            result = importer.HasModel() ? importer.RunImport() : false;
        } else {
            NifImporter importer(name, ii, i, suppressPrompts);
            result = importer.HasModel() ? importer.RunImport() : false;
        }
        return result ? 1 : 0;
    } catch (const std::runtime_error&) {
        return 0;
    } catch (const std::exception&) {
        return 0;
    } catch (const std::exception*) {
        // Whoever threw the pointer owns it.
        return 0;
    } catch (...) {
        return 0;
    }
}

HoldSuspendScope::HoldSuspendScope(bool suspend) {
    if (suspend) {
        theHold.Suspend();
        count = 1;
    }
}

HoldSuspendScope::~HoldSuspendScope() {
    while (count > 0) {
        if (count == 1) theHold.Resume();
        --count;
    }
}
