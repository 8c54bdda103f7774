/*
 * Moves links to the places that files of the target version store them, just before a write, and
 * records in `undo` how to put them back. Skin partitions are handled here in three passes: refuse
 * what the version cannot hold, fill the stored place, then empty the other one. Extra data and
 * collision data are delegated to their own classes.
 */
#include "blocks/scene/VersionForms.h"

#include "blocks/scene/NiAVObject.h"
#include "blocks/scene/NiObjectNET.h"
#include "blocks/scene/NiSkinInstance.h"

#include <stdexcept>
#include <string>

namespace Vornik {

namespace {

// The instance keeps the partition from 10.2.0.0, the skin data before; the
// versions in between keep none.
void StorePartitionsForVersion(const std::vector<NiObject*>& blocks, FileVersion version,
                               std::vector<std::function<void()>>& undo) {
    std::vector<NiSkinInstance*> skins;
    for (NiObject* block : blocks)
        if (block->DerivesFrom(NiSkinInstance::TYPE))
            skins.push_back(static_cast<NiSkinInstance*>(block));
    const bool inInstance = version >= V(10, 2, 0, 0);
    const bool inData = version <= V(10, 1, 0, 0);
    for (NiSkinInstance* skin : skins) {
        const BlockRef<NiSkinData> data = skin->GetSkinData();
        const BlockRef<NiSkinPartition> own = skin->GetSkinPartition();
        const BlockRef<NiSkinPartition> ofData =
            data ? data->GetSkinPartition() : BlockRef<NiSkinPartition>();
        // A skin without a partition passes at every version, so this comes before the refusals.
        if (!own && !ofData) continue;
        if (!inInstance && !inData)
            throw std::runtime_error("Cannot write a skin partition at version " +
                                     VersionText(version) +
                                     ": files after 10.1.0.0 and before 10.2.0.0 store none.");
        // The same partition linked from both places is no conflict; two different ones are, since
        // one link cannot store both.
        if (inInstance && own && ofData && ofData != own.Get())
            throw std::runtime_error(
                "Cannot write the skin partition of a skin data at version " +
                VersionText(version) +
                ": files from 10.2.0.0 keep it in the skin instance, which holds another one.");
        if (inData && own && ofData && ofData != own.Get())
            throw std::runtime_error(
                "Cannot write the skin partition of a skin instance at version " +
                VersionText(version) +
                ": files up to 10.1.0.0 keep it in the skin data, which holds another one.");
    }
    // The partition moves: every instance takes its data's (or the data its
    // instance's) before the place the version does not store is emptied,
    // so that nothing is left in a link the write would drop.
    for (NiSkinInstance* skin : skins) {
        const BlockRef<NiSkinData> data = skin->GetSkinData();
        if (!data) continue;
        if (inInstance && !skin->GetSkinPartition() && data->GetSkinPartition()) {
            // Holds only for an instance that had no partition, so undoing means emptying the link
            // again.
            undo.push_back([skin] { skin->SetSkinPartition(BlockRef<NiSkinPartition>()); });
            skin->SetSkinPartition(data->GetSkinPartition());
        } else if (inData && skin->GetSkinPartition() && !data->GetSkinPartition()) {
            undo.push_back([data] { data->SetSkinPartition(BlockRef<NiSkinPartition>()); });
            data->SetSkinPartition(skin->GetSkinPartition());
        }
    }
    // A separate pass because instances may share one skin data. If A and B share data holding P,
    // emptying it while handling A would leave B nothing to take.
    for (NiSkinInstance* skin : skins) {
        const BlockRef<NiSkinData> data = skin->GetSkinData();
        if (!data) continue;
        if (inInstance && data->GetSkinPartition()) {
            // The captured reference keeps the old partition for the undo step after the link is
            // emptied. With shared data only the first instance gets here, as the link is empty
            // for the next.
            undo.push_back([data, old = data->GetSkinPartition()] { data->SetSkinPartition(old); });
            data->SetSkinPartition(BlockRef<NiSkinPartition>());
        } else if (inData && skin->GetSkinPartition()) {
            undo.push_back([skin, old = skin->GetSkinPartition()] { skin->SetSkinPartition(old); });
            skin->SetSkinPartition(BlockRef<NiSkinPartition>());
        }
    }
}

} // namespace

// Steps are appended to `undo` as links change, so when a later call throws, `undo` may already
// hold steps the caller has to run.
void StoreForVersion(const std::vector<NiObject*>& blocks, FileVersion version, UserVersion user,
                     std::vector<std::function<void()>>& undo) {
    NiObjectNET::StoreExtraDataForVersion(blocks, version, undo);
    StorePartitionsForVersion(blocks, version, undo);
    NiAVObject::StoreCollisionDataForVersion(blocks, version, user, undo);
}

} // namespace Vornik
