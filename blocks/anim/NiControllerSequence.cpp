/*
 * Lays out a controller sequence with its records, and builds new records from controllers.
 * ControlledBlock::Fields and NiControllerSequence::Fields switch between a layout with controller
 * links and inline names and one with interpolator links and palette offsets. AddController fills
 * a record for the first layout and AddInterpolator for the second, without converting between
 * them. Both check their input before they touch the record list, so a refused controller leaves
 * it unchanged.
 */
#include "blocks/anim/NiControllerSequence.h"

#include "blocks/anim/NiControllerManager.h"
#include "blocks/anim/NiSingleInterpolatorController.h"
#include "blocks/anim/RecordCount.h"
#include "blocks/scene/NiObjectNET.h"
#include "blocks/scene/NiProperty.h"
#include "core/BlockImpl.h"

#include <stdexcept>

namespace Vornik {

// Only files of user versions 10 and 11 store a record's priority.
static bool HasPriority(FileVersion v, UserVersion u) {
    return v >= V(10, 1, 0, 106) && (u == 10 || u == 11);
}

template <class A> void ControlledBlock::Fields(A& a) {
    a.until(V(10, 1, 0, 0), [&] { a.field("Target Name", targetName); });
    a.until(V(10, 1, 0, 106), [&] { a.link("Controller", controller); });
    a.since(V(10, 2, 0, 0), [&] { a.link("Interpolator", interpolator); });
    a.since(V(10, 1, 0, 106), [&] { a.link("Unknown Link 1", unknownLink1); });
    a.only(V(10, 1, 0, 106), [&] {
        a.link("Unknown Link 2", unknownLink2);
        a.field("Unknown Short 0", unknownShort0);
    });
    a.ver(HasPriority, [&] { a.field("Priority?", priority); });
    a.since(V(10, 2, 0, 0), [&] { a.link("String Palette", stringPalette); });
    // Each name is a string at exactly 10.1.0.106 and a palette offset later.
    auto nameField = [&](const char* label, std::string& text, const char* offsetLabel,
                         uint32_t& offset) {
        a.only(V(10, 1, 0, 106), [&] { a.field(label, text); });
        a.since(V(10, 2, 0, 0), [&] { a.field(offsetLabel, offset); });
    };
    nameField("Node Name", nodeName, "Node Name Offset", nodeNameOffset);
    nameField("Property Type", propertyType, "Property Type Offset", propertyTypeOffset);
    nameField("Controller Type", controllerType, "Controller Type Offset", controllerTypeOffset);
    nameField("Variable 1", variable1, "Variable Offset 1", variableOffset1);
    nameField("Variable 2", variable2, "Variable Offset 2", variableOffset2);
}

// A lower bound of a record's size: a single link in the oldest layouts,
// three links and five offsets or strings from 10.1.0.106 on.
static size_t MinControlledBlockSize(FileVersion v) { return v >= V(10, 1, 0, 106) ? 32 : 4; }

template <class A> void NiControllerSequence::Fields(A& a) {
    a.field("Name", name);
    // The text keys stand before the records up to 10.1.0.0 and after them
    // from 10.1.0.106; files in between store none.
    a.until(V(10, 1, 0, 0), [&] {
        a.field("Text Keys Name", textKeysName);
        a.link("Text Keys", textKeys);
    });
    RecordCount(a, "Num Controlled Blocks", numControlledBlocks, controlledBlocks,
                MinControlledBlockSize(a.version));
    a.since(V(10, 1, 0, 106), [&] { a.field("Unknown Int 1", unknownInt1); });
    a.array("Controlled Blocks", controlledBlocks);
    a.since(V(10, 1, 0, 106), [&] {
        a.field("Weight", weight);
        // Only the link has this second place; textKeysName belongs to versions up to 10.1.0.0.
        a.again(Since{V(10, 1, 0, 106)}, [&] { a.link("Text Keys", textKeys); });
        a.field("Cycle Type", cycleType);
        a.only(V(10, 1, 0, 106), [&] { a.field("Unknown Int 0", unknownInt0); });
        a.field("Frequency", frequency);
        a.field("Start Time", startTime);
        a.field("Stop Time", stopTime);
        a.only(V(10, 2, 0, 0), [&] { a.field("Unknown Float 2", unknownFloat2); });
        a.only(V(10, 1, 0, 106), [&] { a.field("Unknown Byte", unknownByte); });
        // The link back to the manager, whose own list links its sequences. It is a plain pointer,
        // not a BlockRef.
        a.link("Manager", manager);
        a.field("Unknown String", unknownString);
        // This is the sequence's own palette member, distinct from the stringPalette in each
        // record, which is the one AddInterpolator works with.
        a.since(V(10, 2, 0, 0), [&] { a.link("String Palette", stringPalette); });
    });
}

template <> struct ListingTraits<NiControllerSequence> {
    static constexpr bool parentVerbose = false;
};
VORNIK_BLOCK_IMPL(NiControllerSequence)

namespace {
const char* const kNullController =
    "Attempted to add a null controller to NiControllerSequence block.";
const char* const kNoTarget =
    "Controller must have a target to be added to a NiControllerSequence.";
} // namespace

void NiControllerSequence::SetTextKey(const BlockRef<NiTextKeyExtraData>& keys) {
    if (!keys)
        throw std::runtime_error(
            "Attempted to set a null text key block on NiControllerSequence block.");
    // The name is copied now, so renaming the key block later does not change textKeysName until
    // SetTextKey is called again.
    textKeysName = keys->GetName();
    textKeys = keys;
}

void NiControllerSequence::AddController(const BlockRef<NiTimeController>& controller) {
    if (!controller) throw std::runtime_error(kNullController);
    BlockRef<NiObjectNET> target = controller->GetTarget();
    if (!target) throw std::runtime_error(kNoTarget);
    ControlledBlock record;
    record.controller = controller;
    record.targetName = target->GetName();
    record.nodeName = record.targetName;
    // The cast tests whether the target is a property; for other targets, such as a scene node,
    // propertyType stays empty.
    if (CastBlock<NiProperty>(target)) record.propertyType = target->TypeObject().Name();
    record.controllerType = controller->TypeObject().Name();
    controlledBlocks.push_back(record);
}

void NiControllerSequence::AddInterpolator(
    const BlockRef<NiSingleInterpolatorController>& controller, uint8_t priority) {
    if (!controller) throw std::runtime_error(kNullController);
    // The record keeps the interpolator rather than the controller, so the controller is needed
    // only during this call, for its target and its type name.
    BlockRef<NiInterpolator> interpolator = controller->GetInterpolator();
    if (!interpolator)
        throw std::runtime_error("Controller must have an interpolator attached to be added to a "
                                 "NiControllerSequence with the AddInterpolator function.");
    BlockRef<NiObjectNET> target = controller->GetTarget();
    if (!target) throw std::runtime_error(kNoTarget);
    // All records share the first one's palette; records of the older layout
    // have none, and then the names go into a palette of their own.
    BlockRef<NiStringPalette> palette;
    // The first call on an empty sequence creates a palette, and the second finds it in the front
    // record and adds its names there. The emptiness test has to come first, since front() on an
    // empty vector is undefined.
    if (!controlledBlocks.empty()) palette = controlledBlocks.front().stringPalette;
    if (!palette) palette = BlockRef<NiStringPalette>(new NiStringPalette);
    ControlledBlock record;
    record.interpolator = interpolator;
    // Stored whatever the version, but presented only where HasPriority holds.
    record.priority = priority;
    record.stringPalette = palette;
    // AddSubStr supplies the offset that the record keeps in place of the text, so the offsets
    // have meaning only together with this palette.
    record.nodeNameOffset = palette->AddSubStr(target->GetName());
    if (CastBlock<NiProperty>(target))
        record.propertyTypeOffset = palette->AddSubStr(target->TypeObject().Name());
    record.controllerTypeOffset = palette->AddSubStr(controller->TypeObject().Name());
    controlledBlocks.push_back(record);
}

void NiControllerSequence::AddInterpolator(const BlockRef<NiInterpolator>&, const std::string&,
                                           uint8_t) {
    // Throws before using any argument, which is why the parameters have no names.
    throw std::runtime_error(
        "The AddInterpolator function cannot be implemented until prolems in the XML are solved.");
}

} // namespace Vornik
