// The Biped module ("biped.dlc"): a character rig whose parts are scene
// nodes driven by Biped controllers. The module counts as loaded only after
// host::LoadBipedModule(); the creation entry is then found with
// GetModuleHandleA("biped.dlc") and GetProcAddress by host::kCreateNewBipedSymbol.
#pragma once

#include "host/math.h"
#include "host/types.h"

class IBipMaster {
public:
    virtual ~IBipMaster() = default;
    // Gives every part the new prefix in place of the old root name.
    virtual void SetRootName(const TCHAR* name, int flag) = 0;
    virtual const TCHAR* GetRootName() = 0;
    virtual void BeginModes(int modes, int redraw) = 0;
    virtual void EndModes(int modes, int redraw) = 0;
    virtual void ApplySetting(int which) = 0;
    // Each sets that part of the node's world matrix literally; a node that
    // is no part of this Biped is left alone (and the call still logged).
    virtual void SetBipedPosition(const Point3& p, TimeValue t, INode* node, int flag = 0) = 0;
    virtual void SetBipedRotation(const Quat& q, TimeValue t, INode* node, int flag = 0) = 0;
    virtual void SetBipedScale(const ScaleValue& s, TimeValue t, INode* node) = 0;
};

namespace host {

inline constexpr char kBipedModuleName[] = "biped.dlc";
inline constexpr char kCreateNewBipedSymbol[] =
    "?CreateNewBiped@@YAPAVIBipMaster@@MMABVPoint3@@HHHHHHHHHHHHMHHHHHHHH@Z";

// On Windows the programs that use the stand-in import the entry from its
// DLL, so that its address here is the one the Biped module forwards to.
#if defined(_WIN32) && !defined(HOST_STANDIN_BUILD)
#define HOST_STANDIN_IMPORT __declspec(dllimport)
#else
#define HOST_STANDIN_IMPORT
#endif

// The creation entry. The parts are named after the root "Bip01" (see the
// definition for the naming); counts are clamped to 0..32.
HOST_STANDIN_IMPORT IBipMaster* CreateNewBiped(float height, float angle, const Point3& wpos, int arms, int triPelvis,
                           int neckLinks, int spineLinks, int legLinks, int tailLinks,
                           int ponytail1Links, int ponytail2Links, int fingers, int fingerLinks,
                           int toes, int toeLinks, float ankleAttach, int prop1, int prop2,
                           int prop3, int forearmTwistLinks, int upperarmTwistLinks,
                           int thighTwistLinks, int calfTwistLinks, int horseTwistLinks);
using CreateNewBipedFunction = decltype(&CreateNewBiped);

// Registers "biped.dlc" with its export in the Windows module table (again
// after a Windows stand-in reset); on Windows loads the module's DLL, which
// lies beside the program. Returns its handle.
HMODULE LoadBipedModule();
void UnloadBipedModule();

} // namespace host
