// The base of every named block: a name, extra data in the chain form of old
// files or the list form of newer ones, and the head of a controller chain.
#pragma once

#include "blocks/anim/NiTimeController.h"
#include "blocks/scene/NiExtraData.h"
#include "core/Block.h"

#include <functional>
#include <list>
#include <string>
#include <vector>

namespace Vornik {

class NiObjectNET : public NiObject {
    VORNIK_BLOCK(NiObjectNET, NiObject)
public:
    NiObjectNET() = default;
    ~NiObjectNET() override;

    std::string IdText() const override;

    std::string GetName() const { return name; }
    void SetName(const std::string& n) { name = n; }

    // From 10.0.1.0 appends to the list; below, pushes onto the front of the chain.
    void AddExtraData(const BlockRef<NiExtraData>& e, FileVersion version);
    void RemoveExtraData(const BlockRef<NiExtraData>& e);
    void MoveExtraDataForVersion(FileVersion version);
    // For the writer: the extra data of every named block in the form files
    // of the version store, in the order GetExtraData gives, with the steps
    // that undo it added to `undo`. Raises, changing nothing, when that form
    // cannot hold it.
    static void StoreExtraDataForVersion(const std::vector<NiObject*>& blocks, FileVersion version,
                                         std::vector<std::function<void()>>& undo);
    // The list's entries, then the chain from its head.
    std::list<BlockRef<NiExtraData>> GetExtraData() const;
    void ClearExtraData();

    void AddController(const BlockRef<NiTimeController>& c);
    void RemoveController(const BlockRef<NiTimeController>& c);
    std::list<BlockRef<NiTimeController>> GetControllers() const;
    void ClearControllers();

private:
    std::string name;
    BlockRef<NiExtraData> extraData;
    uint32_t numExtraDataList = 0;
    std::vector<BlockRef<NiExtraData>> extraDataList;
    BlockRef<NiTimeController> controller;
};

} // namespace Vornik
