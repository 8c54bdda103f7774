// The process's scene, the class registry, the host's globals, the main and
// import interfaces.
#include "host/internal.h"

#include "core/Values.h"

#include <cmath>
#include <cstdio>
#include <stdexcept>

namespace host::detail {

// Constant-initialised, so that a plug-in's global objects can read them
// while the plug-in loads, whatever the order of initialisation.
constinit int ticksPerFrame = 160;
// Suspend calls not yet matched by a Resume. It never goes below zero.
constinit int holdDepth = 0;
constinit int holdSuspends = 0;
constinit int holdResumes = 0;
// Resume calls that arrived while the depth was already zero.
constinit int holdUnmatched = 0;
constinit int customControlsCalls = 0;
constinit HINSTANCE customControlsHandle = nullptr;

// Holds no data of its own; its methods work on the current scene, so the pointer stays usable
// across a reset.
Interface theInterface;

namespace {

// Null until the first TheScene() call, which builds the scene on demand.
Scene* current = nullptr;

// The names InjectFault accepts. Each must match, character for character, the text its operation
// passes to Faulted; a name missing here cannot be injected.
const char* const kFaultOperations[] = {
    "ImpInterface::CreateNode", "ImpInterface::AddNodeToScene", "Interface::CreateObjectNode",
    "CreateInstance",           "CreateNewTriObject",           "CreateDerivedObject",
    "NewDefaultStdMat",         "NewDefaultBitmapTex",          "CreateNewBiped",
    "INode::AttachChild",       "ISkinImportData::AddBoneEx",   "ISkinImportData::AddWeights",
    "IKeyControl::SetKey",
};

// V is the type of the controlled value and K the type of one key; `initial` is the starting value
// handed to the controller.
template <class V, class K> Control* Keyframe(SClass_ID sclass, Class_ID cid, V initial) {
    return Make<KeyframeControl<V, K>>(sclass, cid, initial);
}

// Builds a three-axis controller whose axes are separate Bezier float controllers, adopted under
// the slot names x, y and z.
Control* NewXYZ(SClass_ID sclass, Class_ID cid) {
    auto* c = Make<XYZControl>(sclass, cid);
    static const char* const slots[3] = {"x", "y", "z"};
    for (int i = 0; i < 3; ++i) {
        c->subs[i] = NewFloatControl(BEZIER_FLOAT_CLASS_ID);
        Adopt(c, c->subs[i], slots[i]);
    }
    return c;
}

// Fills the registry with factories. Nothing is created here; each factory runs when its class is
// asked for.
void RegisterClasses(Scene& s) {
    // The key is the pair of superclass and class id, so both must match on lookup. Classes start
    // enabled, and adding the same pair again replaces the entry.
    auto add = [&s](SClass_ID sclass, Class_ID cid, std::function<Animatable*()> make) {
        s.classes[{sclass, cid}] = ClassEntry{std::move(make), true};
    };
    add(HELPER_CLASS_ID, DUMMY_HELPER_CLASS_ID, [] { return Make<DummyObject>(); });
    add(OSM_CLASS_ID, SKIN_MODIFIER_CLASS_ID, [] {
        auto* skin = Make<SkinModifier>();
        // Each Skin modifier made through the registry is also listed in the scene, so the scene
        // can reach it without walking the modifier stacks.
        TheScene().skins.push_back(skin);
        return skin;
    });
    add(GEOMOBJECT_CLASS_ID, triObjectClassID, [] { return Make<TriObject>(); });
    add(GEN_DERIVOB_CLASS_ID, DERIVED_OBJECT_CLASS_ID, [] { return Make<IDerivedObject>(); });
    add(MATERIAL_CLASS_ID, STANDARD_MATERIAL_CLASS_ID, [] { return Make<StdMat2>(); });
    add(TEXMAP_CLASS_ID, BITMAP_TEXTURE_CLASS_ID, [] { return Make<BitmapTex>(); });
    add(CTRL_MATRIX3_CLASS_ID, PRS_CONTROL_CLASS_ID, [] { return NewDefaultTMController(); });
    add(CTRL_POSITION_CLASS_ID, POSITION_XYZ_CLASS_ID,
        [] { return NewXYZ(CTRL_POSITION_CLASS_ID, POSITION_XYZ_CLASS_ID); });
    add(CTRL_POSITION_CLASS_ID, STATIC_POSITION_CLASS_ID,
        [] { return Make<StaticPositionControl>(); });
    add(CTRL_ROTATION_CLASS_ID, EULER_XYZ_CLASS_ID,
        [] { return NewXYZ(CTRL_ROTATION_CLASS_ID, EULER_XYZ_CLASS_ID); });
    // The id is captured by value because the factory outlives the loop variable.
    for (Class_ID cid : {LINEAR_FLOAT_CLASS_ID, BEZIER_FLOAT_CLASS_ID, TCB_FLOAT_CLASS_ID})
        add(CTRL_FLOAT_CLASS_ID, cid, [cid] { return NewFloatControl(cid); });
    // Being constexpr, these can be used in the lambdas below without a capture.
    constexpr SClass_ID rot = CTRL_ROTATION_CLASS_ID, scl = CTRL_SCALE_CLASS_ID;
    add(rot, LINEAR_ROTATION_CLASS_ID,
        [] { return Keyframe<Quat, LinearRotationKey>(rot, LINEAR_ROTATION_CLASS_ID, Quat()); });
    add(rot, BEZIER_ROTATION_CLASS_ID,
        [] { return Keyframe<Quat, BezierRotationKey>(rot, BEZIER_ROTATION_CLASS_ID, Quat()); });
    add(rot, TCB_ROTATION_CLASS_ID,
        [] { return Keyframe<Quat, TcbRotationKey>(rot, TCB_ROTATION_CLASS_ID, Quat()); });
    add(scl, LINEAR_SCALE_CLASS_ID, [] {
        return Keyframe<ScaleValue, LinearScaleKey>(scl, LINEAR_SCALE_CLASS_ID, ScaleValue());
    });
    add(scl, BEZIER_SCALE_CLASS_ID, [] {
        return Keyframe<ScaleValue, BezierScaleKey>(scl, BEZIER_SCALE_CLASS_ID, ScaleValue());
    });
    add(scl, TCB_SCALE_CLASS_ID,
        [] { return Keyframe<ScaleValue, TcbScaleKey>(scl, TCB_SCALE_CLASS_ID, ScaleValue()); });
}

void* CreateRegistered(const char* operation, SClass_ID superID, Class_ID classID) {
    // The fault is tested before the lookup, so it is used up even when the class is unknown or
    // disabled. Each public creator passes its own operation name and can therefore be made to
    // fail separately.
    if (Faulted(operation)) return nullptr;
    Scene& s = TheScene();
    auto it = s.classes.find({superID, classID});
    // An unknown class and a disabled one look the same to the caller: both give null.
    if (it == s.classes.end() || !it->second.enabled) return nullptr;
    return it->second.make();
}

void Populate(Scene& s);

} // namespace

// Skips both the fault check and the enabled flag, so a class disabled by a test can still be made
// through here. An unregistered class throws instead of giving null.
void* CreateInstanceUnchecked(SClass_ID superID, Class_ID classID) {
    auto& classes = TheScene().classes;
    auto it = classes.find({superID, classID});
    if (it == classes.end()) throw std::logic_error("unregistered class " + ClassText(classID));
    return it->second.make();
}

Scene::Scene() {
    dirs[9] = "C:\\Host\\plugcfg";
    bitmapExtensions = {".bmp", ".dds", ".tga", ".png", ".jpg", ".jpeg", ".tif", ".tiff", ".gif"};
}

Scene& TheScene() {
    // Never destroyed: a plug-in torn down after the host library's own
    // globals can still reach it.
    if (!current) {
        // `current` is set before Populate runs, so that code reached from Populate which calls
        // TheScene() finds this scene instead of starting to build another.
        current = new Scene;
        Populate(*current);
    }
    return *current;
}

void ResetScene() {
    // References and pointers into the old scene, such as the one TheScene() returned, end here.
    // The pointer must be cleared before TheScene() is called, or that call would return the
    // deleted scene.
    delete current;
    current = nullptr;
    TheScene();
}

namespace {

FPInterface* BoneInterface();

void Populate(Scene& s) {
    RegisterClasses(s);
    // Made with false, as a node outside the scene: there is no root yet to attach it to. The flag
    // set next turns it into the root.
    s.root = NewNode(false);
    Access::IsRoot(*s.root) = true;
    // The interface object is a static shared by successive scenes; the scene holds only a pointer
    // to it.
    s.fpInterfaces[BONE_FP_INTERFACE_ID] = BoneInterface();
}

} // namespace

void Record(std::string entry) { TheScene().callLog.push_back(std::move(entry)); }

// Returns normally for a fault that is neither of the two throwing kinds, leaving the caller to
// report the failure by its return value.
void ThrowFault(test::Fault fault, const std::string& what) {
    if (fault == test::Fault::ThrowStd) throw std::runtime_error("injected fault: " + what);
    if (fault == test::Fault::ThrowOther) throw test::InjectedError{"injected fault: " + what};
}

// Uses up one count of the first entry for the operation. With a Fail fault injected for 2 times,
// remaining goes 2, 1, 0: the first two calls return true, the second erases the entry, and the
// third returns false.
bool Faulted(const char* operation) {
    auto& faults = TheScene().faults;
    for (auto it = faults.begin(); it != faults.end(); ++it) {
        if (it->operation != operation) continue;
        // Copied because the erase below would leave `it` dangling.
        const test::Fault fault = it->fault;
        // Counted before the throw, so a throwing fault is used up as well.
        if (--it->remaining <= 0) faults.erase(it);
        ThrowFault(fault, operation);
        return true;
    }
    return false;
}

bool Refused(test::ControllerSlot slot) { return TheScene().refusedSlots.count(slot) != 0; }

std::string Num(float v) {
    if (v == 0) v = 0; // -0 prints as 0
    std::string text;
    Vornik::AppendText(text, v);
    return text;
}

std::string Num7(double v) {
    // NaN and infinities go through Num so that both functions spell them the same way.
    if (!std::isfinite(v)) return Num(static_cast<float>(v));
    if (v == 0) v = 0;
    char buf[64];
    // Seven significant digits hide the noise of a widened float: 0.1f is about 0.10000000149 as a
    // double and prints as 0.1.
    std::snprintf(buf, sizeof buf, "%.7g", v);
    return buf;
}

// Quotes inside the text are not escaped.
std::string Quoted(const std::string& s) { return "\"" + s + "\""; }

std::string ClassText(Class_ID id) {
    char buf[64];
    // The second part is printed only when it is not zero: the dummy helper gives 0x876234, the
    // Skin modifier (0x95c723,0x15666).
    if (id.PartB() == 0)
        std::snprintf(buf, sizeof buf, "0x%x", static_cast<unsigned>(id.PartA()));
    else
        std::snprintf(buf, sizeof buf, "(0x%x,0x%x)", static_cast<unsigned>(id.PartA()),
                      static_cast<unsigned>(id.PartB()));
    return buf;
}

std::string PointText(const Point3& p) {
    return "(" + Num(p.x) + "," + Num(p.y) + "," + Num(p.z) + ")";
}

std::string ColorText(const Color& c) {
    return "(" + Num(c.r) + "," + Num(c.g) + "," + Num(c.b) + ")";
}

std::string QuatText(const Quat& q) {
    return "(" + Num(q.x) + "," + Num(q.y) + "," + Num(q.z) + "," + Num(q.w) + ")";
}

bool AsciiEqualNoCase(std::string_view a, std::string_view b) {
    // The size test comes first because it avoids building two lowered copies; lowering never
    // changes the length.
    return a.size() == b.size() && AsciiLower(a) == AsciiLower(b);
}

std::string AsciiLower(std::string_view s) {
    std::string r(s);
    for (char& c : r)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return r;
}

// ---- The bone interface ------------------------------------------------------

namespace {

class BoneFP final : public FPInterface {
public:
    FunctionID FindFn(const TCHAR* name) override {
        if (TheScene().boneFault == test::BoneFault::FindFnFails) return FP_NO_FUNCTION;
        // The one function has id 0, which is also the only id Invoke accepts. The name is matched
        // with its case.
        return name && std::string(name) == "createBone" ? 0 : FP_NO_FUNCTION;
    }
    FPStatus Invoke(FunctionID fid, FPValue& result, FPParams* params) override;
    void ReleaseInterface() override { Record("FPInterface::ReleaseInterface"); }
};

FPStatus BoneFP::Invoke(FunctionID fid, FPValue& result, FPParams* params) {
    Scene& s = TheScene();
    // Arguments are checked before anything is made, so a refused call leaves no bone or node
    // behind.
    if (fid != 0 || s.boneFault == test::BoneFault::InvokeFails) return FPS_FAIL;
    if (!params || params->Count() != 3) return FPS_FAIL;
    for (int i = 0; i < 3; ++i)
        if (params->params[i].type != TYPE_POINT3 || !params->params[i].p) return FPS_FAIL;
    // This fault and the next report FPS_OK with an unusable result, so a caller has to check the
    // result's type and the node as well as the status. Both come after the argument checks, so a
    // malformed call still fails.
    if (s.boneFault == test::BoneFault::WrongResultType) {
        result.LoadInt(0);
        return FPS_OK;
    }
    if (s.boneFault == test::BoneFault::NullNode) {
        result.LoadNode(nullptr);
        return FPS_OK;
    }
    auto* bone = Make<BoneObject>();
    // The three points are copied out by position: start, end, z axis. The caller's values need
    // not outlive the call.
    bone->start = *params->params[0].p;
    bone->end = *params->params[1].p;
    bone->zAxis = *params->params[2].p;
    // Width and height live on a separate parameter object, not on the bone object itself.
    bone->params = Make<ParamTarget>();
    bone->params->DefineFloatProperty("width", 10.0f);
    bone->params->DefineFloatProperty("height", 10.0f);
    INode* node = NewNode(true);
    node->SetObjectRef(bone);
    // The node is placed at the start point by a translation only: a start of (1,2,3) puts it at
    // (1,2,3). The end and z axis are kept on the bone object and do not turn the node.
    node->SetNodeTM(0, TransMatrix(bone->start));
    result.LoadNode(node);
    return FPS_OK;
}

FPInterface* BoneInterface() {
    static BoneFP instance;
    return &instance;
}

} // namespace
} // namespace host::detail

using namespace host::detail;

// ---- Globals -------------------------------------------------------------------

Interface* GetCOREInterface() { return TheScene().coreInterface ? &theInterface : nullptr; }

FPInterface* GetCOREInterface(Interface_ID id) {
    Scene& s = TheScene();
    // Hides only the bone interface, even if a test registered its own under that id; other ids
    // are still looked up.
    if (id == BONE_FP_INTERFACE_ID && s.boneFault == host::test::BoneFault::InterfaceAbsent)
        return nullptr;
    auto it = s.fpInterfaces.find(id);
    return it == s.fpInterfaces.end() ? nullptr : it->second;
}

int GetTicksPerFrame() { return ticksPerFrame; }

Hold theHold;

void Hold::Suspend() {
    ++holdSuspends;
    ++holdDepth;
}

void Hold::Resume() {
    ++holdResumes;
    // An extra Resume is counted instead of driving the depth negative, which would cancel a later
    // Suspend. Suspend, Resume, Resume ends with depth 0 and one unmatched.
    if (holdDepth == 0)
        ++holdUnmatched;
    else
        --holdDepth;
}

int Hold::IsSuspended() { return holdDepth > 0; }

TriObject* CreateNewTriObject() {
    // Uses the same registry entry as CreateInstance but another fault name: a fault can hit one
    // route alone, while disabling the class stops both.
    return static_cast<TriObject*>(
        CreateRegistered("CreateNewTriObject", GEOMOBJECT_CLASS_ID, triObjectClassID));
}

IDerivedObject* CreateDerivedObject(Object* obj) {
    auto* d = static_cast<IDerivedObject*>(
        CreateRegistered("CreateDerivedObject", GEN_DERIVOB_CLASS_ID, DERIVED_OBJECT_CLASS_ID));
    // `d` is null when the class is disabled or a fault was injected.
    if (d) d->ReferenceObject(obj);
    return d;
}

void* CreateInstance(SClass_ID superID, Class_ID classID) {
    return CreateRegistered("CreateInstance", superID, classID);
}

StdMat2* NewDefaultStdMat() {
    return static_cast<StdMat2*>(
        CreateRegistered("NewDefaultStdMat", MATERIAL_CLASS_ID, STANDARD_MATERIAL_CLASS_ID));
}

BitmapTex* NewDefaultBitmapTex() {
    return static_cast<BitmapTex*>(
        CreateRegistered("NewDefaultBitmapTex", TEXMAP_CLASS_ID, BITMAP_TEXTURE_CLASS_ID));
}

namespace {
BitmapManager theBitmapManager;
}
BitmapManager* TheManager = &theBitmapManager;

void assert1(int line, const char* file) {
    // Kept twice: as a structured record for Asserts() and as text in the call log, where its
    // order among other calls shows. A null file becomes an empty text.
    TheScene().asserts.push_back({line, file ? file : ""});
    Record("assert1(" + std::to_string(line) + "," + (file ? file : "") + ")");
}

void InitCustomControls(HINSTANCE hInstance) {
    // Touches only the constant-initialised globals, so a call does not bring the scene into
    // being.
    ++customControlsCalls;
    customControlsHandle = hInstance;
}

// ---- Interface ---------------------------------------------------------------

const TCHAR* Interface::GetDir(int which) {
    auto& dirs = TheScene().dirs;
    auto it = dirs.find(which);
    // The text belongs to the scene's table, so setting the same folder again or resetting the
    // scene can invalidate the pointer.
    return it == dirs.end() ? "" : it->second.c_str();
}

INode* Interface::GetINodeByName(const TCHAR* name) {
    if (!name || !*name) return nullptr;
    // Compares std::string with the text, so case matters.
    return FindInScene([name](INode* n) { return Access::Name(*n) == name; });
}

HWND Interface::GetMAXHWnd() { return host::test::MainWindow(); }

void* Interface::CreateInstance(SClass_ID superID, Class_ID classID) {
    // The leading :: is needed: without it the member would call itself without end.
    return ::CreateInstance(superID, classID);
}

INode* Interface::CreateObjectNode(Object* obj) {
    // Checked before the node is made, so an injected failure leaves no stray node in the scene.
    if (Faulted("Interface::CreateObjectNode")) return nullptr;
    INode* n = NewNode(true);
    n->SetObjectRef(obj);
    return n;
}

void Interface::ForceCompleteRedraw(BOOL doDisabled) {
    Record("Interface::ForceCompleteRedraw(" + std::to_string(doDisabled) + ")");
}

MtlBaseLib& Interface::GetSceneMtls() {
    Record("Interface::GetSceneMtls");
    return TheScene().sceneMtls;
}

void Interface::ProgressEnd() {
    ++TheScene().progressEnds;
    Record("Interface::ProgressEnd");
}

INode* Interface::GetRootNode() { return TheScene().root; }

int MtlBaseLib::Add(MtlBase* m) {
    if (!m) return -1;
    // Adding A, B, A returns 0, 1, 0. Entries are not reordered here, so an index already handed
    // out stays right as more are added.
    for (std::size_t i = 0; i < items.size(); ++i)
        if (items[i] == m) return static_cast<int>(i);
    items.push_back(m);
    return static_cast<int>(items.size()) - 1;
}

// ---- Import interface ------------------------------------------------------------

ImpNode* ImpInterface::CreateNode() {
    if (Faulted("ImpInterface::CreateNode")) return nullptr;
    auto wrapper = std::make_unique<ImpNode>();
    Access::Node(*wrapper) = NewNode(false);
    // Taken before the move, which leaves `wrapper` empty. The scene owns the wrapper; the caller
    // borrows it and must not delete it.
    ImpNode* raw = wrapper.get();
    TheScene().impNodes.push_back(std::move(wrapper));
    return raw;
}

void ImpInterface::AddNodeToScene(ImpNode* node) {
    // A null wrapper or node returns before Faulted is reached and uses up no injected fault. A
    // node already in the scene is tested later and does use one up.
    if (!node || !node->GetINode() || Faulted("ImpInterface::AddNodeToScene")) return;
    INode* n = node->GetINode();
    if (n->IsDeleted() || InScene(n)) return;
    // A new node's local matrix is its world matrix at the top level.
    Link(TheScene().root, n, false);
}

void ImpNode::Reference(Object* obj) { node->SetObjectRef(obj); }
void ImpNode::SetTransform(TimeValue t, Matrix3 tm) { node->SetNodeTM(t, tm); }
void ImpNode::SetName(const TCHAR* name) { node->SetName(name); }

// ---- Test settings -------------------------------------------------------------

namespace host::test {

void Reset() {
    ResetScene();
    // These counters live outside the Scene object, so rebuilding the scene does not clear them.
    holdDepth = holdSuspends = holdResumes = holdUnmatched = 0;
    customControlsCalls = 0;
    customControlsHandle = nullptr;
    detail::ResetScript();
    UnloadBipedModule();
}

void SetTicksPerFrame(int ticks) { ticksPerFrame = ticks; }
void SetDir(int which, const std::string& windowsPath) { TheScene().dirs[which] = windowsPath; }
void SetCoreInterfaceAvailable(bool available) { TheScene().coreInterface = available; }
void SetBitmapExtensions(std::vector<std::string> extensions) {
    TheScene().bitmapExtensions = std::move(extensions);
}
// A fixed number cast to a handle, the same on every call and independent of the scene.
HWND MainWindow() { return reinterpret_cast<HWND>(static_cast<std::uintptr_t>(0x4D41494E)); }

// Entries for one operation queue up and are used in the order injected: Fail once, then ThrowStd
// once, makes the first call fail and the second throw.
void InjectFault(const std::string& operation, Fault fault, int times) {
    bool known = false;
    for (const char* op : kFaultOperations)
        known = known || operation == op;
    // Throws on an unlisted name so that a misspelt operation does not pass as a fault that never
    // fires.
    if (!known) throw std::invalid_argument("no fault point named " + operation);
    // A count of zero or less still checks the name but injects nothing.
    if (times > 0) TheScene().faults.push_back({operation, fault, times});
}

void ThrowOnSetName(const std::string& name, Fault kind) {
    // Fail serves as the off switch here: it removes the entry for that name instead of storing
    // one.
    if (kind == Fault::Fail)
        TheScene().throwOnSetName.erase(name);
    else
        TheScene().throwOnSetName[name] = kind;
}

// Looks up with find and throws, since indexing the map would quietly add an empty entry for a
// mistyped id.
static ClassEntry& Entry(SClass_ID superID, Class_ID classID) {
    auto& classes = TheScene().classes;
    auto it = classes.find({superID, classID});
    if (it == classes.end()) throw std::invalid_argument("no class " + ClassText(classID));
    return it->second;
}

void DisableClass(SClass_ID superID, Class_ID classID) { Entry(superID, classID).enabled = false; }
void EnableClass(SClass_ID superID, Class_ID classID) { Entry(superID, classID).enabled = true; }

void RefuseSetController(ControllerSlot slot, bool refuse) {
    if (refuse)
        TheScene().refusedSlots.insert(slot);
    else
        TheScene().refusedSlots.erase(slot);
}

void SetBoneFault(BoneFault fault) { TheScene().boneFault = fault; }
// Replaces an earlier registration of the same id, the built-in bone interface included; a scene
// reset brings the built-in one back.
void RegisterFPInterface(Interface_ID id, FPInterface* fpi) { TheScene().fpInterfaces[id] = fpi; }
void UnregisterFPInterface(Interface_ID id) { TheScene().fpInterfaces.erase(id); }
void SetSkinInterfaces(bool skin, bool importData) {
    TheScene().skinInterface = skin;
    TheScene().skinImportInterface = importData;
}
void SetMaterialQueries(bool shading, bool extended) {
    TheScene().shadingQuery = shading;
    TheScene().extendedQuery = extended;
}

// The values are matched by position, so their order must follow the fields of HoldStatistics.
HoldStatistics HoldStats() { return {holdSuspends, holdResumes, holdDepth, holdUnmatched}; }
int InitCustomControlsCalls() { return customControlsCalls; }
HINSTANCE LastCustomControlsHandle() { return customControlsHandle; }
int ProgressEndCalls() { return TheScene().progressEnds; }
// This log and the next are returned by reference into the scene: they grow with later calls and
// are gone after Reset. Asserts() returns a copy that survives it.
const std::vector<std::string>& CallLog() { return TheScene().callLog; }
const std::vector<SetValueRecord>& SetValueLog() { return TheScene().setValueLog; }
std::vector<AssertRecord> Asserts() { return TheScene().asserts; }

} // namespace host::test
