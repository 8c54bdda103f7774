/*
 * Keeps material and map settings and tests bitmap file names. Colours and amounts are single
 * stored values: the time argument selects nothing, and the last write wins. Some calls also log
 * an entry through Record. Scene switches can make the parameter queries answer null, and the
 * scene's extension list decides which names pass.
 */
#include "host/internal.h"

#include <string_view>

using namespace host::detail;

namespace {

void CheckSlot(int i, int count) {
    if (i < 0 || i >= count) throw std::out_of_range("sub-map " + std::to_string(i));
}

} // namespace

// The base class reports no slots, so every index throws unless a subclass overrides
// NumSubTexmaps; even then the map is dropped here.
void Mtl::SetSubTexmap(int i, Texmap* m) {
    (void)m;
    CheckSlot(i, NumSubTexmaps());
}

Texmap* Mtl::GetSubTexmap(int i) {
    CheckSlot(i, NumSubTexmaps());
    return nullptr;
}

// Make leaves ownership with the scene's arena, so the members are plain pointers. The block is
// the child of extendedParams, which is how GetReference(0) reaches "wire".
StdMat::StdMat() {
    shading = Make<ParamTarget>();
    auto* extendedParams = Make<ParamTarget>();
    auto* block = Make<ParamTarget>();
    block->DefineIntProperty("wire", 0);
    extendedParams->child = block;
    extended = extendedParams;
}

void StdMat::SetSubTexmap(int i, Texmap* m) {
    CheckSlot(i, kMapSlots);
    maps[i] = m;
}

Texmap* StdMat::GetSubTexmap(int i) {
    CheckSlot(i, kMapSlots);
    return maps[i];
}

void StdMat::SetAmbient(Color c, TimeValue) { ambient = c; }
void StdMat::SetDiffuse(Color c, TimeValue) { diffuse = c; }
void StdMat::SetSpecular(Color c, TimeValue) { specular = c; }
void StdMat::SetSelfIllumColor(Color c, TimeValue) { selfIllumColor = c; }
void StdMat::SetShininess(float v, TimeValue) { shininess = v; }
void StdMat::SetOpacity(float v, TimeValue) { opacity = v; }
Color StdMat::GetAmbient(TimeValue) const { return ambient; }
Color StdMat::GetDiffuse(TimeValue) const { return diffuse; }
Color StdMat::GetSpecular(TimeValue) const { return specular; }
Color StdMat::GetSelfIllumColor(TimeValue) const { return selfIllumColor; }
float StdMat::GetSelfIllum(TimeValue) const { return selfIllum; }
float StdMat::GetShininess(TimeValue) const { return shininess; }
float StdMat::GetOpacity(TimeValue) const { return opacity; }

void StdMat::SetSelfIllum(float v, TimeValue t) {
    selfIllum = v;
    Record("StdMat2::SetSelfIllum(" + Quoted(GetName()) + "," + Num(v) + "," + std::to_string(t) +
           ")");
}

ReferenceTarget* StdMat::GetShadingParams() {
    // Logged before the switch is read, so a query answered with null is recorded too.
    Record("StdMat2::GetShadingParams(" + Quoted(GetName()) + ")");
    return TheScene().shadingQuery ? shading : nullptr;
}

ReferenceTarget* StdMat::GetExtendedParams() {
    Record("StdMat2::GetExtendedParams(" + Quoted(GetName()) + ")");
    return TheScene().extendedQuery ? extended : nullptr;
}

void StdMat::SetAmbientDiffuseMapLock(BOOL on) {
    // Any non-zero value locks, but the log keeps the number passed: 2 stores true and logs 2.
    mapLock = on != 0;
    Record("StdMat2::SetAmbientDiffuseMapLock(" + Quoted(GetName()) + "," + std::to_string(on) +
           ")");
}

void BitmapTex::SetFilterMode(int v) {
    filterMode = v;
    Record("BitmapTex::SetFilterMode(" + Quoted(GetName()) + "," + std::to_string(v) + ")");
}

void BitmapTex::SetAlphaMode(int v) {
    alphaMode = v;
    Record("BitmapTex::SetAlphaMode(" + Quoted(GetName()) + "," + std::to_string(v) + ")");
}

BOOL BitmapManager::CanImport(const TCHAR* filename) {
    const std::string name = filename ? filename : "";
    Record("BitmapManager::CanImport(" + Quoted(name) + ")");
    const std::size_t slash = name.find_last_of("\\/:");
    const std::size_t dot = name.rfind('.');
    // A dot before the last separator belongs to a folder: in "a.b/c" the dot is at 1 and the
    // slash at 3, so the answer is FALSE.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return FALSE;
    const std::string_view ext = std::string_view(name).substr(dot);
    for (const std::string& e : TheScene().bitmapExtensions)
        if (AsciiEqualNoCase(e, ext)) return TRUE;
    return FALSE;
}
