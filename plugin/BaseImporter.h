// The state of one import, shared by every import phase.
#pragma once

#include "plugin/AppProfile.h"

#include "core/NiObject.h"
#include "host/sdk.h"

#include <string>

class BaseImporter {
public:
    BaseImporter() = default;
    BaseImporter(const BaseImporter&) = delete;
    BaseImporter& operator=(const BaseImporter&) = delete;
    virtual ~BaseImporter() = default;

    // Stores the call's values, then runs LoadSettings, ReadModel and
    // PrepareImport of the concrete importer.
    void Initialize(const std::string& fileName, ImpInterface* imp, Interface* ip,
                    BOOL suppressPrompts);

    virtual void LoadSettings() = 0;
    virtual void ReadModel() = 0;
    virtual void PrepareImport() = 0;
    virtual bool HasModel() const { return static_cast<bool>(Root); }

    // The settings file's value, or the default without touching a missing file.
    std::string ReadIniString(const char* section, const char* key,
                              const std::string& defaultValue) const;

    std::string FileName;
    // The file's folder with a trailing backslash; "" when its full path fails.
    std::string Directory;
    ImpInterface* ImportInterface = nullptr;
    Interface* MainInterface = nullptr;
    int SuppressPrompts = 0;
    bool SettingsFileExists = false;
    std::string SettingsPath;
    // An entry of AppProfileList, or null.
    AppProfile* Profile = nullptr;
    Vornik::BlockRef<Vornik::NiObject> Root;
};

// The host Biped module's creation function.
typedef IBipMaster* (*CreateNewBipedProc)(float height, float angle, const Point3& wpos, int arms,
                                          int triPelvis, int neckLinks, int spineLinks,
                                          int legLinks, int tailLinks, int ponytail1Links,
                                          int ponytail2Links, int fingers, int fingerLinks,
                                          int toes, int toeLinks, float ankleAttach, int prop1,
                                          int prop2, int prop3, int forearmTwistLinks,
                                          int upperarmTwistLinks, int thighTwistLinks,
                                          int calfTwistLinks, int horseTwistLinks);
// Found in the loaded Biped module by the first importer that sees it, then
// kept for the plug-in's life; null until then.
extern CreateNewBipedProc BipedCreationEntry;
