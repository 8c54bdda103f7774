#include "plugin/BaseImporter.h"

#include "plugin/Paths.h"
#include "plugin/Settings.h"

#include "win32/windows.h"

CreateNewBipedProc BipedCreationEntry = nullptr;

void BaseImporter::Initialize(const std::string& fileName, ImpInterface* imp, Interface* ip,
                              BOOL suppressPrompts) {
    FileName = fileName;
    ImportInterface = imp;
    MainInterface = ip;
    SuppressPrompts = suppressPrompts;
    // Without a full path there is no folder to look beside the model in.
    if (auto full = GetFullPath(fileName))
        Directory =
            full->filePart == std::string::npos ? full->path : full->path.substr(0, full->filePart);
    else
        Directory.clear();
    SettingsFileExists = false;

    // The Biped module is only ever used when the host has loaded it itself.
    if (HMODULE biped = GetModuleHandleA("biped.dlc"); biped && !BipedCreationEntry)
        BipedCreationEntry = win32::ProcAddress<CreateNewBipedProc>(GetProcAddress(
            biped, "?CreateNewBiped@@YAPAVIBipMaster@@MMABVPoint3@@HHHHHHHHHHHHMHHHHHHHH@Z"));

    LoadSettings();
    ReadModel();
    PrepareImport();
}

std::string BaseImporter::ReadIniString(const char* section, const char* key,
                                        const std::string& defaultValue) const {
    if (!SettingsFileExists) return defaultValue;
    return ::ReadIniString(section, key, defaultValue, SettingsPath);
}
