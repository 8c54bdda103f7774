// The Biped module: creation, naming, the rig's interface, and its
// registration as "biped.dlc".
#include "host/internal.h"
#ifndef _WIN32
#include "win32/testing.h"
#endif

#include <algorithm>

namespace host::detail {

namespace {

// Cached handle of the loaded module, null while unloaded.
HMODULE bipedModule = nullptr;

// The first link of a chain carries no number: 0 gives "", 1 gives "1".
std::string Suffix(int i) { return i ? std::to_string(i) : std::string(); }

std::string NodeText(INode* n) { return n ? Quoted(n->GetName()) : "null"; }

// Builds the part nodes of one Biped, all at the same position. A parent has to be made before its
// children, and biped.parts keeps the order of creation.
class Builder {
public:
    Builder(Biped& b, const Point3& at) : biped(b), position(at) {}

    // Swaps the transform controller that came with the new node for a BipedControl tied to this
    // Biped. The old one is unlinked from the node and marked deleted, not freed, so a pointer to
    // it stays valid. The name starts with rootName, which SetRootName relies on; a null parent
    // means the scene root.
    INode* Part(const std::string& suffix, INode* parent, Class_ID cid = BIPED_PART_CLASS_ID) {
        INode* n = NewNode(false);
        Control* old = Access::TM(*n);
        Access::Node(*old) = nullptr;
        Access::Deleted(*old) = true;
        auto* c = Make<BipedControl>(cid, &biped);
        c->position = position;
        Access::Node(*c) = n;
        Access::TM(*n) = c;
        Access::Name(*n) = biped.rootName + suffix;
        Link(parent ? parent : TheScene().root, n, false);
        biped.parts.push_back(n);
        return n;
    }

    // A chain of `links` parts named base, base1, base2, ...
    INode* Chain(const std::string& base, int links, INode* parent) {
        // Each link becomes the parent of the next. With no links the given parent comes back, so
        // whatever is hung on the result still has a place: without spine links the neck hangs
        // from the pelvis.
        for (int i = 0; i < links; ++i)
            parent = Part(base + Suffix(i), parent);
        return parent;
    }

    // Digits: digit d has the links "base d", "base d1", "base d2", ...
    void Digits(const std::string& base, int digits, int links, INode* parent) {
        // Every digit starts again from the same parent. Base " L Finger" with 2 digits of 3 links
        // gives " L Finger0", " L Finger01", " L Finger02", then " L Finger1", " L Finger11", " L
        // Finger12".
        for (int d = 0; d < digits; ++d) {
            INode* link = parent;
            for (int j = 0; j < links; ++j)
                link = Part(base + std::to_string(d) + Suffix(j), link);
        }
    }

private:
    Biped& biped;
    Point3 position;
};

} // namespace

// Swaps the prefix of each live part whose name still starts with the old root name: from "Bip01"
// to "Hero", "Bip01 L Thigh" becomes "Hero L Thigh". Deleted parts and parts renamed otherwise
// keep their names. A null name counts as empty; after an empty root name every live part matches,
// and the next call puts its name in front.
void Biped::SetRootName(const TCHAR* name, int flag) {
    const std::string newRoot = name ? name : "";
    calls.push_back("SetRootName(" + Quoted(newRoot) + "," + std::to_string(flag) + ")");
    for (INode* n : parts) {
        std::string& text = Access::Name(*n);
        if (!n->IsDeleted() && text.compare(0, rootName.size(), rootName) == 0)
            text = newRoot + text.substr(rootName.size());
    }
    // Updated last, because the loop compares and cuts by the old root name.
    rootName = newRoot;
}

// Leaves just a log entry, as do EndModes and ApplySetting; no mode state is kept.
void Biped::BeginModes(int modes, int redraw) {
    calls.push_back("BeginModes(" + std::to_string(modes) + "," + std::to_string(redraw) + ")");
}

void Biped::EndModes(int modes, int redraw) {
    calls.push_back("EndModes(" + std::to_string(modes) + "," + std::to_string(redraw) + ")");
}

void Biped::ApplySetting(int which) {
    calls.push_back("ApplySetting(" + std::to_string(which) + ")");
}

// Gives the controller if the node is a live part of this very Biped, otherwise null, which makes
// the setters below change nothing. Testing c first means the node is dereferenced only once a
// controller was found.
BipedControl* Biped::PartControl(INode* node) {
    BipedControl* c = BipedControlOf(node);
    return c && c->biped == this && !node->IsDeleted() ? c : nullptr;
}

// The time and flag go into the log alone: no keys are stored, so a later call replaces the
// position whatever its time.
void Biped::SetBipedPosition(const Point3& p, TimeValue t, INode* node, int flag) {
    calls.push_back("SetBipedPosition(" + NodeText(node) + "," + std::to_string(t) + "," +
                    PointText(p) + "," + std::to_string(flag) + ")");
    if (BipedControl* c = PartControl(node)) c->position = p;
}

void Biped::SetBipedRotation(const Quat& q, TimeValue t, INode* node, int flag) {
    calls.push_back("SetBipedRotation(" + NodeText(node) + "," + std::to_string(t) + "," +
                    QuatText(q) + "," + std::to_string(flag) + ")");
    if (BipedControl* c = PartControl(node)) c->rotation = q;
}

void Biped::SetBipedScale(const ScaleValue& s, TimeValue t, INode* node) {
    // The log shows only the s member, while the controller receives the whole ScaleValue.
    calls.push_back("SetBipedScale(" + NodeText(node) + "," + std::to_string(t) + "," +
                    PointText(s.s) + ")");
    if (BipedControl* c = PartControl(node)) c->scale = s;
}

} // namespace host::detail

using namespace host::detail;

namespace host {

// The root stands at wpos raised by half the height; every part starts at
// the root's position with no rotation.
IBipMaster* CreateNewBiped(float height, float angle, const Point3& wpos, int arms, int triPelvis,
                           int neckLinks, int spineLinks, int legLinks, int tailLinks,
                           int ponytail1Links, int ponytail2Links, int fingers, int fingerLinks,
                           int toes, int toeLinks, float ankleAttach, int prop1, int prop2,
                           int prop3, int forearmTwistLinks, int upperarmTwistLinks,
                           int thighTwistLinks, int calfTwistLinks, int horseTwistLinks) {
    // Keeps the arguments as passed, before any clamping.
    const test::BipedArguments args{height,
                                    angle,
                                    wpos,
                                    arms,
                                    triPelvis,
                                    neckLinks,
                                    spineLinks,
                                    legLinks,
                                    tailLinks,
                                    ponytail1Links,
                                    ponytail2Links,
                                    fingers,
                                    fingerLinks,
                                    toes,
                                    toeLinks,
                                    ankleAttach,
                                    prop1,
                                    prop2,
                                    prop3,
                                    forearmTwistLinks,
                                    upperarmTwistLinks,
                                    thighTwistLinks,
                                    calfTwistLinks,
                                    horseTwistLinks};
    // Tested before the scene is touched, so a failed creation leaves no Biped or nodes behind.
    if (Faulted("CreateNewBiped")) return nullptr;
    auto owned = std::make_unique<Biped>();
    Biped& b = *owned;
    // The scene owns the Biped. Moving the pointer does not move the object, so b and the returned
    // address stay good, and the caller must not delete it.
    TheScene().bipeds.push_back(std::move(owned));
    b.args = args;
    auto count = [](int n, int most) { return std::clamp(n, 0, most); };

    Builder make(b, wpos + Point3(0, 0, height / 2));
    INode* root = make.Part("", nullptr, BIPED_ROOT_CLASS_ID);
    make.Part(" Footsteps", root, BIPED_FOOTSTEP_CLASS_ID);
    INode* pelvis = make.Part(" Pelvis", root);
    INode* spine = make.Chain(" Spine", count(spineLinks, 32), pelvis);
    INode* neck = make.Chain(" Neck", count(neckLinks, 32), spine);
    INode* head = make.Part(" Head", neck);
    for (const char* side : {" L", " R"}) {
        const std::string s = side;
        INode* thigh = make.Part(s + " Thigh", pelvis);
        INode* calf = make.Part(s + " Calf", thigh);
        // Four or more leg links put an extra link between calf and foot; the HorseTwist chain
        // then hangs from that link instead of the calf.
        INode* horse = legLinks >= 4 ? make.Part(s + " HorseLink", calf) : nullptr;
        INode* foot = make.Part(s + " Foot", horse ? horse : calf);
        // The clamp to 9 keeps digit and link numbers to one character each, so " L Toe12" can
        // only be digit 1, link 2.
        make.Digits(s + " Toe", count(toes, 9), count(toeLinks, 9), foot);
        make.Chain(s + " ThighTwist", count(thighTwistLinks, 32), thigh);
        make.Chain(s + " CalfTwist", count(calfTwistLinks, 32), calf);
        make.Chain(s + " HorseTwist", count(horseTwistLinks, 32), horse ? horse : calf);
        // Without arms only the rest of this side is skipped; both legs, the tail, the ponytails
        // and the props are still made.
        if (!arms) continue;
        INode* clavicle = make.Part(s + " Clavicle", neck);
        INode* upper = make.Part(s + " UpperArm", clavicle);
        INode* fore = make.Part(s + " Forearm", upper);
        INode* hand = make.Part(s + " Hand", fore);
        make.Digits(s + " Finger", count(fingers, 9), count(fingerLinks, 9), hand);
        make.Chain(s + " ForeTwist", count(forearmTwistLinks, 32), fore);
        // The right arm's first upper-arm twist link carries the module's odd
        // name "R LUpArmTwist".
        const int upperTwists = count(upperarmTwistLinks, 32);
        // Unlike a chain, these links all hang directly from the upper arm. Three on the right are
        // " R LUpArmTwist", " R UpArmTwist1" and " R UpArmTwist2".
        for (int i = 0; i < upperTwists; ++i)
            make.Part(s == " R" && i == 0 ? std::string(" R LUpArmTwist")
                                          : s + " UpArmTwist" + Suffix(i),
                      upper);
    }
    make.Chain(" Tail", count(tailLinks, 32), pelvis);
    make.Chain(" Ponytail1", count(ponytail1Links, 32), head);
    make.Chain(" Ponytail2", count(ponytail2Links, 32), head);
    if (prop1) make.Part(" Prop1", root);
    if (prop2) make.Part(" Prop2", root);
    if (prop3) make.Part(" Prop3", root);
    b.calls.push_back("CreateNewBiped");
    return &b;
}

#ifdef _WIN32
// A DLL of its own beside the program, whose entry calls CreateNewBiped.
HMODULE LoadBipedModule() {
    if (!bipedModule) bipedModule = LoadLibraryA(kBipedModuleName);
    return bipedModule;
}

void UnloadBipedModule() {
    if (bipedModule) FreeLibrary(bipedModule);
    bipedModule = nullptr;
}
#else
HMODULE LoadBipedModule() {
    // The cached handle counts only while the module table still finds it by name; after a reset
    // of the table the module is registered anew with its export.
    if (bipedModule && GetModuleHandleA(kBipedModuleName) == bipedModule) return bipedModule;
    bipedModule = win32::test::RegisterModule(kBipedModuleName);
    win32::test::AddFunction(bipedModule, kCreateNewBipedSymbol, &CreateNewBiped);
    return bipedModule;
}

void UnloadBipedModule() {
    // A handle the table no longer knows is just forgotten, not unregistered.
    if (bipedModule && GetModuleHandleA(kBipedModuleName) == bipedModule)
        win32::test::UnregisterModule(bipedModule);
    bipedModule = nullptr;
}
#endif

} // namespace host
