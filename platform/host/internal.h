// Shared pieces of the host stand-in's sources; not for the plug-in.
#pragma once

#include "host/sdk.h"
#include "host/testing.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace host::detail {

class Biped;

// ---- Controllers -----------------------------------------------------------

// A controller that holds keys, for inspection.
class KeyStore {
public:
    virtual ~KeyStore() = default;
    virtual KeyKind Kind() const = 0;
    virtual std::vector<test::KeyRecord> Records() const = 0;
};

// Value type of each key record.
inline float KeyValue(const LinearFloatKey& k) { return k.val; }
inline float KeyValue(const BezierFloatKey& k) { return k.val; }
inline float KeyValue(const TcbFloatKey& k) { return k.val; }
inline Quat KeyValue(const LinearRotationKey& k) { return k.val; }
inline Quat KeyValue(const BezierRotationKey& k) { return k.val; }
inline Quat KeyValue(const TcbRotationKey& k) { return Quat(k.val); }
inline ScaleValue KeyValue(const LinearScaleKey& k) { return k.val; }
inline ScaleValue KeyValue(const BezierScaleKey& k) { return k.val; }
inline ScaleValue KeyValue(const TcbScaleKey& k) { return k.val; }
template <class K, class V> void SetKeyValue(K& k, const V& v) { k.val = v; }
inline void SetKeyValue(TcbRotationKey& k, const Quat& v) { k.val = AngAxis(v); }

template <class V, class K>
class KeyframeControl final : public Control, public IKeyControl, public KeyStore {
public:
    KeyframeControl(SClass_ID sclass, Class_ID cid, V initial)
        : superClass(sclass), classId(cid), constant(initial) {}
    Class_ID ClassID() const override { return classId; }
    SClass_ID SuperClassID() const override { return superClass; }
    void* GetInterface(ULONG id) override {
        return id == KEY_CONTROL_INTERFACE_ID ? static_cast<IKeyControl*>(this) : nullptr;
    }

    int GetNumKeys() override { return static_cast<int>(keys.size()); }
    void SetNumKeys(int n) override { keys.resize(n > 0 ? static_cast<std::size_t>(n) : 0); }
    void GetKey(int i, IKey* key) override { *Checked(key) = keys.at(Index(i)); }
    void SetKey(int i, IKey* key) override;
    int AppendKey(IKey* key) override {
        keys.push_back(*Checked(key));
        return static_cast<int>(keys.size()) - 1;
    }
    void SortKeys() override;

    KeyKind Kind() const override { return K().KeyType(); }
    std::vector<test::KeyRecord> Records() const override {
        return std::vector<test::KeyRecord>(keys.begin(), keys.end());
    }

protected:
    void Store(TimeValue t, const void* val) override {
        const V& v = *static_cast<const V*>(val);
        for (K& k : keys)
            if (k.time == t) {
                SetKeyValue(k, v);
                return;
            }
        constant = v;
    }
    void Fetch(TimeValue t, void* val) const override {
        V& out = *static_cast<V*>(val);
        if (keys.empty()) {
            out = constant;
            return;
        }
        const K* best = nullptr;
        for (const K& k : keys)
            if (k.time <= t && (!best || k.time >= best->time)) best = &k;
        out = KeyValue(best ? *best : keys.front());
    }
    bool Animated() const override { return !keys.empty(); }

private:
    static std::size_t Index(int i) {
        if (i < 0) throw std::out_of_range("key index");
        return static_cast<std::size_t>(i);
    }
    static K* Checked(IKey* key);
    SClass_ID superClass;
    Class_ID classId;
    V constant;
    std::vector<K> keys;
};

// Position from three float controllers, or rotation from three Euler angles
// (radians, applied X first, then Y, then Z).
class XYZControl final : public Control {
public:
    XYZControl(SClass_ID sclass, Class_ID cid) : superClass(sclass), classId(cid) {}
    Class_ID ClassID() const override { return classId; }
    SClass_ID SuperClassID() const override { return superClass; }
    Control* GetXController() override { return subs[0]; }
    Control* GetYController() override { return subs[1]; }
    Control* GetZController() override { return subs[2]; }
    BOOL AssignController(Animatable* control, int subAnim) override;
    Control* subs[3] = {nullptr, nullptr, nullptr};

protected:
    void Store(TimeValue t, const void* val) override;
    void Fetch(TimeValue t, void* val) const override;
    bool Animated() const override;

private:
    SClass_ID superClass;
    Class_ID classId;
};

// A constant-only position (no keys, no sub-controllers).
class StaticPositionControl final : public Control {
public:
    Class_ID ClassID() const override { return STATIC_POSITION_CLASS_ID; }
    SClass_ID SuperClassID() const override { return CTRL_POSITION_CLASS_ID; }

protected:
    void Store(TimeValue, const void* val) override { value = *static_cast<const Point3*>(val); }
    void Fetch(TimeValue, void* val) const override { *static_cast<Point3*>(val) = value; }

private:
    Point3 value;
};

class PRSControl final : public Control {
public:
    Class_ID ClassID() const override { return PRS_CONTROL_CLASS_ID; }
    SClass_ID SuperClassID() const override { return CTRL_MATRIX3_CLASS_ID; }
    Control* GetPositionController() override { return pos; }
    Control* GetRotationController() override { return rot; }
    Control* GetScaleController() override { return scl; }
    Control* GetRollController() override { return roll; }
    BOOL SetPositionController(Control* c) override;
    BOOL SetRotationController(Control* c) override;
    BOOL SetScaleController(Control* c) override;
    BOOL SetRollController(Control* c) override;
    BOOL AssignController(Animatable* control, int subAnim) override;
    Control* pos = nullptr;
    Control* rot = nullptr;
    Control* scl = nullptr;
    Control* roll = nullptr;

protected:
    // The node's local matrix.
    void Store(TimeValue t, const void* val) override;
    void Fetch(TimeValue t, void* val) const override;
    bool Animated() const override;
};

// A Biped part: it holds its world matrix literally, as position, rotation
// and scale.
class BipedControl final : public Control {
public:
    BipedControl(Class_ID cid, Biped* b) : classId(cid), biped(b) {}
    Class_ID ClassID() const override { return classId; }
    SClass_ID SuperClassID() const override { return CTRL_MATRIX3_CLASS_ID; }
    void* GetInterface(ULONG id) override;
    Matrix3 World() const;
    Point3 position;
    Quat rotation;
    ScaleValue scale;
    Class_ID classId;
    Biped* biped;

protected:
    void Store(TimeValue t, const void* val) override;
    void Fetch(TimeValue t, void* val) const override;
};

// ---- Objects ---------------------------------------------------------------

inline constexpr SClass_ID kParamTargetSuperClass = 0x82;
inline constexpr Class_ID kParamTargetClass(0x50415241, 0);
inline constexpr Class_ID kBoneObjectClass(0x424F4E45, 0);

// A parameter holder: named properties, and optionally a target it hands out
// for index 0.
class ParamTarget final : public ReferenceTarget {
public:
    Class_ID ClassID() const override { return kParamTargetClass; }
    SClass_ID SuperClassID() const override { return kParamTargetSuperClass; }
    int NumRefs() override { return child ? 1 : 0; }
    ReferenceTarget* GetReference(int i) override { return i == 0 ? child : nullptr; }
    ReferenceTarget* child = nullptr;
};

class BoneObject final : public GeomObject {
public:
    Class_ID ClassID() const override { return kBoneObjectClass; }
    int NumRefs() override { return 1; }
    ReferenceTarget* GetReference(int i) override { return i == 0 ? params : nullptr; }
    Point3 start, end, zAxis;
    ParamTarget* params = nullptr;
};

class SkinModifier final : public Modifier, public ISkin, public ISkinImportData {
public:
    Class_ID ClassID() const override { return SKIN_MODIFIER_CLASS_ID; }
    void* GetInterface(ULONG id) override;
    int GetNumBones() override { return static_cast<int>(bones.size()); }
    INode* GetBone(int index) override;
    int GetNumAssignedBones(int vertex) override;
    INode* GetAssignedBone(int vertex, int i) override;
    float GetAssignedWeight(int vertex, int i) override;
    BOOL AddBoneEx(INode* bone, BOOL update) override;
    BOOL AddWeights(INode* skinNode, int vertexID, Tab<INode*>& boneList,
                    Tab<float>& weightList) override;
    void DropBone(INode* bone);

    std::vector<INode*> bones;
    std::map<int, std::vector<std::pair<INode*, float>>> weights;
    std::vector<std::string> calls;
};

// ---- Biped -----------------------------------------------------------------

class Biped final : public IBipMaster {
public:
    void SetRootName(const TCHAR* name, int flag) override;
    const TCHAR* GetRootName() override { return rootName.c_str(); }
    void BeginModes(int modes, int redraw) override;
    void EndModes(int modes, int redraw) override;
    void ApplySetting(int which) override;
    void SetBipedPosition(const Point3& p, TimeValue t, INode* node, int flag) override;
    void SetBipedRotation(const Quat& q, TimeValue t, INode* node, int flag) override;
    void SetBipedScale(const ScaleValue& s, TimeValue t, INode* node) override;
    BipedControl* PartControl(INode* node);

    test::BipedArguments args;
    std::string rootName = "Bip01";
    std::vector<INode*> parts;
    std::vector<std::string> calls;
};

// ---- Access to private state ----------------------------------------------

struct Access {
    static bool& Deleted(Animatable& a) { return a.deleted; }
    static Control*& Parent(Control& c) { return c.parent; }
    static INode*& Node(Control& c) { return c.node; }
    static const char*& Slot(Control& c) { return c.slot; }
    static void Store(Control* c, TimeValue t, const void* v) { c->Store(t, v); }
    static void Fetch(const Control* c, TimeValue t, void* v) { c->Fetch(t, v); }
    static bool Animated(const Control* c) { return c->Animated(); }
    static INode*& Parent(INode& n) { return n.parent; }
    static std::vector<INode*>& Children(INode& n) { return n.children; }
    static bool& IsRoot(INode& n) { return n.isRoot; }
    static bool& HoldSuspended(INode& n) { return n.createdWhileHoldSuspended; }
    static Control*& TM(INode& n) { return n.tmControl; }
    static std::string& Name(INode& n) { return n.name; }
    static INode*& Node(ImpNode& n) { return n.node; }
    static std::vector<MtlBase*>& Items(MtlBaseLib& l) { return l.items; }
    static ReferenceTarget*& Shading(StdMat& m) { return m.shading; }
    static ReferenceTarget*& Extended(StdMat& m) { return m.extended; }
};

// ---- The scene -------------------------------------------------------------

struct ClassEntry {
    std::function<Animatable*()> make;
    bool enabled = true;
};

struct PendingFault {
    std::string operation;
    test::Fault fault;
    int remaining;
};

struct Scene {
    Scene();
    std::vector<std::unique_ptr<Animatable>> arena;
    std::vector<std::unique_ptr<ImpNode>> impNodes;
    std::vector<std::unique_ptr<Biped>> bipeds;
    std::vector<SkinModifier*> skins;
    std::vector<std::unique_ptr<Value>> values;
    std::map<std::string, Value*> names;
    std::map<int, Integer*> integers;
    std::map<std::uint32_t, Float*> floats;

    INode* root = nullptr;
    std::vector<INode*> nodes;
    MtlBaseLib sceneMtls;
    std::map<std::pair<SClass_ID, Class_ID>, ClassEntry> classes;
    std::map<Interface_ID, FPInterface*> fpInterfaces;

    std::vector<std::string> callLog;
    std::vector<test::SetValueRecord> setValueLog;
    std::vector<test::AssertRecord> asserts;
    int progressEnds = 0;

    std::map<int, std::string> dirs;
    bool coreInterface = true;
    std::vector<std::string> bitmapExtensions;
    std::vector<PendingFault> faults;
    std::map<std::string, test::Fault> throwOnSetName;
    std::set<test::ControllerSlot> refusedSlots;
    test::BoneFault boneFault = test::BoneFault::None;
    bool skinInterface = true, skinImportInterface = true;
    bool shadingQuery = true, extendedQuery = true;
    test::MissingProperty missingProperty = test::MissingProperty::ReturnNull;
    bool scriptThrowAlways = false, scriptRaisesProgressBar = false;
};

// The main interface (GetCOREInterface and MAXScript_interface).
extern Interface theInterface;

Scene& TheScene();
void ResetScene();

template <class T, class... A> T* Make(A&&... args) {
    auto p = std::make_unique<T>(std::forward<A>(args)...);
    T* raw = p.get();
    TheScene().arena.push_back(std::move(p));
    return raw;
}

void Record(std::string entry);
// Consumes one pending fault of the operation: true for Fault::Fail; throws
// for the throwing kinds; false when none is pending.
bool Faulted(const char* operation);
void ThrowFault(test::Fault fault, const std::string& what);
bool Refused(test::ControllerSlot slot);

// Text of a value for logs and the dump: six significant digits as the
// library's listings print a float, -0 as 0, a NaN with its sign ("-nan")
// on every platform. Num7 gives seven digits of a finite value.
std::string Num(float v);
std::string Num7(double v);
std::string Quoted(const std::string& s);
std::string ClassText(Class_ID id);
std::string PointText(const Point3& p);
std::string QuatText(const Quat& q);
std::string ColorText(const Color& c);

// The registry's factory, disabled classes and faults ignored (for the
// controllers every new node gets).
void* CreateInstanceUnchecked(SClass_ID superID, Class_ID classID);

// Controllers.
Control* NewFloatControl(Class_ID cid);
Control* NewDefaultTMController();
// Links child under parent as slot (or unlinks it when parent is null).
void Adopt(Control* parent, Control* child, const char* slot);
// Replaces *current with the new controller: super-class check, refusal,
// value takeover at time 0, the old one deleted.
BOOL Replace(Control* owner, Control*& current, Control* replacement, SClass_ID superClass,
             const char* slot, test::ControllerSlot refusal);
INode* OwnerNode(Control* c);
std::string PartLabel(Control* c);
Matrix3 ScaleMatrixOf(const ScaleValue& s);
// Quat <-> Euler XYZ angles in radians.
Point3 EulerFromQuat(const Quat& q);
Quat QuatFromEuler(const Point3& angles);

// Nodes.
INode* NewNode(bool inScene);
// Makes child the last child of parent (null: outside the scene), keeping its
// world matrix or its local one.
void Link(INode* parent, INode* child, bool keepTM);
bool InScene(const INode* node);
Matrix3 ParentWorld(INode* node, TimeValue t);
// The Biped control of a Biped part, or null.
BipedControl* BipedControlOf(INode* node);
// Depth-first, root excluded.
std::vector<INode*> SceneOrder();
// The first node in that order that matches.
INode* FindInScene(const std::function<bool(INode*)>& match);
// The modifiers of the node's stack, top first, through every derived object.
std::vector<Modifier*> StackOf(INode* node);

// Script engine state back to its start (the calling thread's words too).
void ResetScript();

bool AsciiEqualNoCase(std::string_view a, std::string_view b);
std::string AsciiLower(std::string_view s);

} // namespace host::detail
