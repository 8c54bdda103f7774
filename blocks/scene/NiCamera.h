// A camera placed by its inherited transform: view frustum, projection
// switch, viewport rectangle and level-of-detail adjustment. Only carried;
// nothing in the library projects through it.
#pragma once

#include "blocks/scene/NiAVObject.h"

namespace Vornik {

// Holds the values that the field list carries, with plain accessors over the frustum, projection
// switch, viewport and adjustment. The unknown members have no accessors here, so they are kept
// only to pass from a file back into one.
class NiCamera : public NiAVObject {
    VORNIK_BLOCK(NiCamera, NiAVObject)
public:
    // Each side is stored as given, with no comparison of left with right or near with far.
    float GetFrustumLeft() const { return frustumLeft; }
    void SetFrustumLeft(float v) { frustumLeft = v; }
    float GetFrustumRight() const { return frustumRight; }
    void SetFrustumRight(float v) { frustumRight = v; }
    float GetFrustumTop() const { return frustumTop; }
    void SetFrustumTop(float v) { frustumTop = v; }
    float GetFrustumBottom() const { return frustumBottom; }
    void SetFrustumBottom(float v) { frustumBottom = v; }
    float GetFrustumNear() const { return frustumNear; }
    void SetFrustumNear(float v) { frustumNear = v; }
    float GetFrustumFar() const { return frustumFar; }
    void SetFrustumFar(float v) { frustumFar = v; }
    bool GetUseOrthographicProjection() const { return useOrthographicProjection; }
    void SetUseOrthographicProjection(bool b) { useOrthographicProjection = b; }
    float GetViewportLeft() const { return viewportLeft; }
    void SetViewportLeft(float v) { viewportLeft = v; }
    float GetViewportRight() const { return viewportRight; }
    void SetViewportRight(float v) { viewportRight = v; }
    float GetViewportTop() const { return viewportTop; }
    void SetViewportTop(float v) { viewportTop = v; }
    float GetViewportBottom() const { return viewportBottom; }
    void SetViewportBottom(float v) { viewportBottom = v; }
    float GetLODAdjust() const { return lodAdjust; }
    void SetLODAdjust(float v) { lodAdjust = v; }

private:
    uint16_t unknownShort = 0;
    float frustumLeft = 0.0f;
    float frustumRight = 0.0f;
    float frustumTop = 0.0f;
    float frustumBottom = 0.0f;
    float frustumNear = 0.0f;
    float frustumFar = 0.0f;
    VBool useOrthographicProjection = false;
    float viewportLeft = 0.0f;
    float viewportRight = 0.0f;
    float viewportTop = 0.0f;
    float viewportBottom = 0.0f;
    float lodAdjust = 0.0f;
    // The format names no class for this link, so any block is accepted.
    BlockRef<NiObject> unknownLink;
    uint32_t unknownInt = 0;
    uint32_t unknownInt2 = 0;
};

} // namespace Vornik
