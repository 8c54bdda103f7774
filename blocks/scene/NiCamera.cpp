/*
 * Lays out a camera's stored values as one ordered field list, so the order of the calls is the
 * order in the file. Version gates add three of the fields in newer files.
 */
#include "blocks/scene/NiCamera.h"

#include "core/BlockImpl.h"

namespace Vornik {

// Each field list is also built for the weak-link walk, which the registry
// runs from another file.

template <class A> void NiCamera::Fields(A& a) {
    a.since(V(10, 1, 0, 0), [&] { a.field("Unknown Short", unknownShort); });
    a.field("Frustum Left", frustumLeft);
    a.field("Frustum Right", frustumRight);
    a.field("Frustum Top", frustumTop);
    a.field("Frustum Bottom", frustumBottom);
    a.field("Frustum Near", frustumNear);
    a.field("Frustum Far", frustumFar);
    a.since(V(10, 1, 0, 0),
            [&] { a.field("Use Orthographic Projection", useOrthographicProjection); });
    a.field("Viewport Left", viewportLeft);
    a.field("Viewport Right", viewportRight);
    a.field("Viewport Top", viewportTop);
    a.field("Viewport Bottom", viewportBottom);
    a.field("LOD Adjust", lodAdjust);
    a.link("Unknown Link?", unknownLink);
    a.field("Unknown Int", unknownInt);
    a.since(V(4, 2, 1, 0), [&] { a.field("Unknown Int 2", unknownInt2); });
}
VORNIK_BLOCK_IMPL(NiCamera)

} // namespace Vornik
