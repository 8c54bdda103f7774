// Reads a KFM animation-set file from memory as the reader reads a file:
// the record, then the check that the stream ends exactly there.
#include "FuzzSupport.h"

#include "core/Kfm.h"

#include <cstdint>
#include <sstream>
#include <stdexcept>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    try {
        fuzz::AllocationBound bound("reading", size);
        Vornik::KfmFile kfm;
        kfm.ReadStream(in);
        if (kfm.version == Vornik::KfmFile::kVersion_1_2_4 ||
            kfm.version == Vornik::KfmFile::kVersion_2_0_0_0) {
            std::string names;
            for (const auto& action : kfm.actions)
                names += action.actionName + action.kfFileName;
        }
    } catch (const std::runtime_error&) {
    }
    return 0;
}
