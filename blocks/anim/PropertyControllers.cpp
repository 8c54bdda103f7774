/*
 * Walks the fields that six property and texture controllers add to their parents' and defines
 * their special members. Version limits include the version they name, and decide whether a data
 * link is stored. The order of the calls is the order of the fields in the file, so moving one
 * changes the layout.
 */
#include "blocks/anim/PropertyControllers.h"

#include "blocks/anim/KeyedData.h"
#include "blocks/scene/NiSourceTexture.h"
#include "core/BlockImpl.h"

#include <utility>

namespace Vornik {

// From 10.2.0.0 the parent's interpolator takes the place of the data link.
template <class A> void NiAlphaController::Fields(A& a) {
    a.until(V(10, 1, 0, 0), [&] { a.link("Data", data); });
}

template <class A> void NiFlipController::Fields(A& a) {
    a.field("Texture Slot", textureSlot);
    a.until(V(10, 1, 0, 0), [&] {
        a.field("Unknown Int 2", unknownInt2);
        a.field("Delta", delta);
    });
    // The count goes before the array, since the list must have its size before its entries are
    // read.
    a.count("Num Sources", numSources, sources);
    a.array("Sources", sources);
}

// A 10.1.0.0 file has both fields.
template <class A> void NiMaterialColorController::Fields(A& a) {
    a.since(V(10, 1, 0, 0), [&] { a.field("Unknown", unknown); });
    a.until(V(10, 1, 0, 0), [&] { a.link("Data", data); });
}

template <class A> void NiTextureTransformController::Fields(A& a) {
    a.field("Unknown2", unknown2);
    a.field("Texture Slot", textureSlot);
    a.field("Operation", operation);
    a.until(V(10, 1, 0, 0), [&] { a.link("Data", data); });
}

template <class A> void NiVisController::Fields(A& a) {
    a.until(V(10, 1, 0, 0), [&] { a.link("Data", data); });
}

template <class A> void NiUVController::Fields(A& a) {
    a.field("Unknown Short", unknownShort);
    // Has no version limit: the parent is NiTimeController, which has no interpolator to take over
    // from the data.
    a.link("Data", data);
}

VORNIK_BLOCK_IMPL(NiAlphaController)
VORNIK_BLOCK_IMPL(NiFlipController)
VORNIK_BLOCK_IMPL(NiMaterialColorController)
VORNIK_BLOCK_IMPL(NiTextureTransformController)
VORNIK_BLOCK_IMPL(NiVisController)
VORNIK_BLOCK_IMPL(NiUVController)

NiAlphaController::NiAlphaController() = default;
// The constructors and destructors are defined here because the header only forward-declares the
// linked types; the includes above supply them.
NiAlphaController::~NiAlphaController() = default;
NiFlipController::NiFlipController() = default;
NiFlipController::~NiFlipController() = default;
NiMaterialColorController::NiMaterialColorController() = default;
NiMaterialColorController::~NiMaterialColorController() = default;
NiTextureTransformController::NiTextureTransformController() = default;
NiTextureTransformController::~NiTextureTransformController() = default;
NiVisController::NiVisController() = default;
NiVisController::~NiVisController() = default;
NiUVController::NiUVController() = default;
NiUVController::~NiUVController() = default;

BlockRef<NiUVData> NiUVController::GetData() const { return data; }
// The reference is taken by value and moved in, so a caller's temporary is handed on without
// another copy.
void NiUVController::SetData(BlockRef<NiUVData> d) { data = std::move(d); }

} // namespace Vornik
