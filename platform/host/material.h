// Materials and maps: the standard material, the bitmap texture, and the
// bitmap manager's can-load test.
#pragma once

#include "host/animatable.h"
#include "host/math.h"

#include <string>
#include <vector>

inline constexpr Class_ID STANDARD_MATERIAL_CLASS_ID(0x5354444D, 0);
inline constexpr Class_ID BITMAP_TEXTURE_CLASS_ID(0x424D5458, 0);

class MtlBase : public ReferenceTarget {
public:
    void SetName(const TCHAR* name) { this->name = name ? name : ""; }
    const TCHAR* GetName() const { return name.c_str(); }
    // The flag word starts at 0x1, so that a caller setting bits can be seen
    // to keep the others.
    void SetMtlFlag(DWORD mask, BOOL val = TRUE) {
        if (val)
            flagWord |= mask;
        else
            flagWord &= ~mask;
    }
    void ClearMtlFlag(DWORD mask) { flagWord &= ~mask; }
    BOOL TestMtlFlag(DWORD mask) const { return (flagWord & mask) != 0; }
    DWORD GetMtlFlags() const { return flagWord; }

private:
    std::string name;
    DWORD flagWord = 0x1;
};

class Texmap : public MtlBase {
public:
    SClass_ID SuperClassID() const override { return TEXMAP_CLASS_ID; }
};

class Mtl : public MtlBase {
public:
    SClass_ID SuperClassID() const override { return MATERIAL_CLASS_ID; }
    virtual int NumSubTexmaps() { return 0; }
    // An index out of range throws std::out_of_range.
    virtual void SetSubTexmap(int i, Texmap* m);
    virtual Texmap* GetSubTexmap(int i);
};

class StdMat : public Mtl {
public:
    StdMat();
    Class_ID ClassID() const override { return STANDARD_MATERIAL_CLASS_ID; }
    int NumSubTexmaps() override { return kMapSlots; }
    void SetSubTexmap(int i, Texmap* m) override;
    Texmap* GetSubTexmap(int i) override;

    void SetAmbient(Color c, TimeValue t);
    void SetDiffuse(Color c, TimeValue t);
    void SetSpecular(Color c, TimeValue t);
    void SetSelfIllumColorOn(BOOL on) { selfIllumColorOn = on != 0; }
    void SetSelfIllumColor(Color c, TimeValue t);
    // The self-illumination amount; recorded. It starts at 0.5.
    void SetSelfIllum(float v, TimeValue t);
    void SetShininess(float v, TimeValue t);
    void SetOpacity(float v, TimeValue t);
    Color GetAmbient(TimeValue t) const;
    Color GetDiffuse(TimeValue t) const;
    Color GetSpecular(TimeValue t) const;
    BOOL GetSelfIllumColorOn() const { return selfIllumColorOn; }
    Color GetSelfIllumColor(TimeValue t) const;
    float GetSelfIllum(TimeValue t) const;
    float GetShininess(TimeValue t) const;
    float GetOpacity(TimeValue t) const;

    // The shading parameters: non-null unless a test switches it off.
    // Recorded.
    ReferenceTarget* GetShadingParams();
    // The extended parameters: its GetReference(0) carries the int property
    // "wire" (0 at first). Null when a test switches it off. Recorded.
    ReferenceTarget* GetExtendedParams();
    // The lock that makes the ambient map follow the diffuse map; on at
    // first. Recorded.
    void SetAmbientDiffuseMapLock(BOOL on);
    BOOL GetAmbientDiffuseMapLock() const { return mapLock; }

    static constexpr int kMapSlots = 12;

private:
    friend struct host::detail::Access;
    Color ambient{0.2f, 0.2f, 0.2f};
    Color diffuse{0.6f, 0.6f, 0.6f};
    Color specular{0.9f, 0.9f, 0.9f};
    Color selfIllumColor;
    bool selfIllumColorOn = false;
    float selfIllum = 0.5f;
    float shininess = 0.1f;
    float opacity = 1.0f;
    bool mapLock = true;
    ReferenceTarget* shading = nullptr;
    ReferenceTarget* extended = nullptr;
    Texmap* maps[kMapSlots] = {};
};

class StdMat2 : public StdMat {};

class BitmapTex : public Texmap {
public:
    Class_ID ClassID() const override { return BITMAP_TEXTURE_CLASS_ID; }
    void SetMapName(const TCHAR* name) { mapName = name ? name : ""; }
    const TCHAR* GetMapName() const { return mapName.c_str(); }
    // Two display settings of a new map; recorded. They start at 0 and 2.
    void SetFilterMode(int v);
    void SetAlphaMode(int v);
    int GetFilterMode() const { return filterMode; }
    int GetAlphaMode() const { return alphaMode; }

private:
    std::string mapName;
    int filterMode = 0;
    int alphaMode = 2;
};

class BitmapManager {
public:
    // Whether a bitmap of that file name can be loaded: its extension (ASCII
    // case-insensitive) is one of the configured set (by default .bmp .dds
    // .tga .png .jpg .jpeg .tif .tiff .gif). A name without an extension
    // cannot. Recorded.
    BOOL CanImport(const TCHAR* filename);
};
