// The importer of a KFM animation-set file. Its reading keeps nothing, so it
// never has a model and an import of it ends false.
#pragma once

#include "plugin/NifImporter.h"

class KFMImporter : public NifImporter {
public:
    KFMImporter(const std::string& fileName, ImpInterface* imp, Interface* ip,
                BOOL suppressPrompts);

    void ReadModel() override;
    bool HasModel() const override { return false; }
    bool RunImport() override { return ImportKeyframes(); }
    virtual bool ImportKeyframes() { return false; }
};
