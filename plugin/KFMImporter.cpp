#include "plugin/KFMImporter.h"

#include "core/Kfm.h"
#include "win32/windows.h"

KFMImporter::KFMImporter(const std::string& fileName, ImpInterface* imp, Interface* ip,
                         BOOL suppressPrompts)
    : NifImporter(NoInitialize{}) {
    // Called here rather than by the base, so that the reading is this class's.
    Initialize(fileName, imp, ip, suppressPrompts);
}

void KFMImporter::ReadModel() {
    // The animation sets are not imported: the record is read and dropped, and
    // a damaged file ends like a good one.
    try {
        Vornik::KfmFile kfm;
        kfm.Read(win32::NativePath(FileName));
    } catch (...) {
    }
}
