#include "blocks/scene/OtherProperties.h"

#include "core/BlockImpl.h"

namespace Vornik {

// Each field list is also built for the weak-link walk, which the registry
// runs from another file.

// Newer files dropped the stencil flags word; the block then keeps 0.
template <class A> void NiStencilProperty::Fields(A& a) {
    a.until(V(10, 0, 1, 2), [&] { a.field("Flags", flags); });
    a.field("Stencil Enabled", stencilEnabled);
    a.field("Stencil Function", stencilFunction);
    a.field("Stencil Ref", stencilRef);
    a.field("Stencil Mask", stencilMask);
    a.field("Fail Action", failAction);
    a.field("Z Fail Action", zFailAction);
    a.field("Pass Action", passAction);
    a.field("Draw Mode", drawMode);
}
VORNIK_BLOCK_IMPL(NiStencilProperty)

template <class A> void NiFogProperty::Fields(A& a) {
    a.field("Flags", flags);
    a.field("Fog Depth", fogDepth);
    a.field("Fog Color", fogColor);
}
VORNIK_BLOCK_IMPL(NiFogProperty)

template <class A> void NiVertexColorProperty::Fields(A& a) {
    a.field("Flags", flags);
    a.field("Vertex Mode", vertexMode);
    a.field("Lighting Mode", lightingMode);
}
VORNIK_BLOCK_IMPL(NiVertexColorProperty)

// Older files have no function code; the block then keeps its default 3.
template <class A> void NiZBufferProperty::Fields(A& a) {
    a.field("Flags", flags);
    a.since(V(4, 1, 0, 12), [&] { a.field("Function", function); });
}
VORNIK_BLOCK_IMPL(NiZBufferProperty)

template <class A> void NiDitherProperty::Fields(A& a) { a.field("Flags", flags); }
VORNIK_BLOCK_IMPL(NiDitherProperty)

template <class A> void NiShadeProperty::Fields(A& a) { a.field("Flags", flags); }
VORNIK_BLOCK_IMPL(NiShadeProperty)

template <class A> void NiSpecularProperty::Fields(A& a) { a.field("Flags", flags); }
VORNIK_BLOCK_IMPL(NiSpecularProperty)

} // namespace Vornik
