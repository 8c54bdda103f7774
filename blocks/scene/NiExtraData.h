// The base of every extra-data block: a name (newer files) and, for files up
// to 4.2.2.0, the owning link that strings an owner's entries into a chain.
#pragma once

#include "core/Block.h"

#include <string>

namespace Vornik {

class NiExtraData : public NiObject {
    VORNIK_BLOCK(NiExtraData, NiObject)
public:
    NiExtraData() = default;
    ~NiExtraData() override;

    std::string IdText() const override;

    std::string GetName() const { return name; }
    void SetName(const std::string& n) { name = n; }
    BlockRef<NiExtraData> GetNextExtraData() const { return next; }
    void SetNextExtraData(const BlockRef<NiExtraData>& e) { next = e; }

private:
    std::string name;
    BlockRef<NiExtraData> next;
};

} // namespace Vornik
