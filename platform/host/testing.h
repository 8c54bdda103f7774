// Control and inspection of the host stand-in, for tests and for the
// command-line host: settings, fault injection, the scene's contents, call
// records and a stable text dump.
#pragma once

#include "host/sdk.h"

#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace host::test {

// Puts the scene back to its start: every host object destroyed (pointers
// kept from before become invalid), an empty scene root, no material, no
// Biped, empty logs and counters, the hold not suspended, every class
// enabled, no fault, every switch at its default, GetDir(9) =
// "C:\Host\plugcfg", the Biped module unloaded. The ticks per frame are kept:
// they may only be set before a plug-in is loaded.
void Reset();

// ---- Settings --------------------------------------------------------------

void SetTicksPerFrame(int ticks);
void SetDir(int which, const std::string& windowsPath);
// Whether GetCOREInterface() answers (it always does after Reset).
void SetCoreInterfaceAvailable(bool available);
// The extensions (with the dot) the bitmap manager can load.
void SetBitmapExtensions(std::vector<std::string> extensions);
HWND MainWindow();

// ---- Fault injection -------------------------------------------------------

enum class Fault {
    Fail,       // the operation returns null / FALSE / does nothing
    ThrowStd,   // it throws std::runtime_error
    ThrowOther, // it throws InjectedError, which derives from no std exception
};
struct InjectedError {
    std::string what;
};
// The next `times` calls of the operation fail as given. Operations:
// "ImpInterface::CreateNode", "ImpInterface::AddNodeToScene",
// "Interface::CreateObjectNode", "CreateInstance" (both forms),
// "CreateNewTriObject", "CreateDerivedObject", "NewDefaultStdMat",
// "NewDefaultBitmapTex", "CreateNewBiped", "INode::AttachChild",
// "ISkinImportData::AddBoneEx", "ISkinImportData::AddWeights",
// "IKeyControl::SetKey". Another name throws std::invalid_argument.
void InjectFault(const std::string& operation, Fault fault, int times = 1);
inline void FailNext(const std::string& operation, int times = 1) {
    InjectFault(operation, Fault::Fail, times);
}
// Every SetName of a node (INode or ImpNode) to exactly this name throws.
// Fault::Fail clears the hook for that name.
void ThrowOnSetName(const std::string& name, Fault kind);
// Unknown classes throw std::invalid_argument.
void DisableClass(SClass_ID superID, Class_ID classID);
void EnableClass(SClass_ID superID, Class_ID classID);

enum class ControllerSlot { Position, Rotation, Scale, Roll, SubController, Transform };
// The matching Set...Controller, AssignController or SetTMController answers
// FALSE and changes nothing.
void RefuseSetController(ControllerSlot slot, bool refuse = true);

enum class BoneFault { None, InterfaceAbsent, FindFnFails, InvokeFails, WrongResultType, NullNode };
void SetBoneFault(BoneFault fault);
void RegisterFPInterface(Interface_ID id, FPInterface* fpi);
void UnregisterFPInterface(Interface_ID id);

// Whether Skin modifiers answer GetInterface for ISkin and ISkinImportData.
void SetSkinInterfaces(bool skin, bool importData);
// Whether standard materials answer GetShadingParams and GetExtendedParams.
void SetMaterialQueries(bool shading, bool extended);

enum class MissingProperty { ReturnNull, Throw };
void SetScriptMissingProperty(MissingProperty mode);
void SetScriptThrowAlways(bool on);
// set_property raises progress_bar_up before it acts.
void SetScriptRaisesProgressBar(bool on);

// The parts of a transform controller.
enum class Part { Position, Rotation, Scale, Roll };

// Gives the node's transform controller a float roll sub-controller of the
// class given (a keyframe float class); returns it.
Control* GiveRollController(INode* node, Class_ID floatClass);
// Takes a sub-controller away from the node's transform controller (a host
// transform controller may lack one), or the transform controller itself
// (the node then stays at its parent's placement).
void RemoveController(INode* node, Part part);
void RemoveTMController(INode* node);

// ---- Inspection ------------------------------------------------------------

// GetINodeByName's answer.
INode* FindNode(const std::string& name);
// Every node in creation order: deleted ones and ones outside the scene too.
std::vector<INode*> AllNodes();
// The nodes of the scene in depth-first order, root excluded.
std::vector<INode*> SceneNodes();
bool InScene(INode* node);
bool CreatedWhileHoldSuspended(INode* node);

enum class NodeKind { Empty, Dummy, Bone, Mesh, BipedPart, Other };
NodeKind Kind(INode* node);
const char* KindName(NodeKind kind);

Matrix3 WorldTM(INode* node, TimeValue t = 0);
// The triangle-mesh object under the node's object, through derived objects.
TriObject* TriObjectOf(INode* node);
Mesh* MeshOf(INode* node);

struct BoneView {
    Point3 start, end, zAxis;
    float width = 0, height = 0;
    bool boneOn = false;
};
std::optional<BoneView> BoneOf(INode* node);

struct SkinView {
    std::vector<INode*> bones;
    std::map<int, std::vector<std::pair<INode*, float>>> weights; // by vertex
    std::vector<std::string> calls; // AddBoneEx / AddWeights, in call order
    int skinModifiers = 0;          // Skin modifiers in the node's stack
};
// The first Skin modifier in the node's stack.
std::optional<SkinView> SkinOf(INode* node);

StdMat2* MaterialOf(INode* node);
// A property of a target as a number (int or float); none when absent.
std::optional<double> PropertyValue(ReferenceTarget* target, const std::string& name);
// The material's "wire" property.
std::optional<int> WireOf(StdMat2* material);
std::vector<MtlBase*> SceneMaterials();

using KeyRecord =
    std::variant<LinearFloatKey, BezierFloatKey, TcbFloatKey, LinearRotationKey, BezierRotationKey,
                 TcbRotationKey, LinearScaleKey, BezierScaleKey, TcbScaleKey>;
// The part's controller, or its X, Y or Z controller for axis 0, 1 or 2.
Control* ControllerOf(INode* node, Part part, int axis = -1);
std::optional<Class_ID> ControllerClass(INode* node, Part part, int axis = -1);
std::vector<KeyRecord> Keys(INode* node, Part part, int axis = -1);

// One Control::SetValue call. part is "tm", "pos", "rot", "scl", "roll",
// "pos.x" and so on; for a controller on no node it is "-" and node is null.
struct SetValueRecord {
    INode* node = nullptr;
    std::string nodeName;
    std::string part;
    TimeValue t = 0;
};
const std::vector<SetValueRecord>& SetValueLog();

struct BipedArguments {
    float height = 0, angle = 0;
    Point3 position;
    int arms = 0, triPelvis = 0, neckLinks = 0, spineLinks = 0, legLinks = 0, tailLinks = 0,
        ponytail1Links = 0, ponytail2Links = 0, fingers = 0, fingerLinks = 0, toes = 0,
        toeLinks = 0;
    float ankleAttach = 0;
    int prop1 = 0, prop2 = 0, prop3 = 0, forearmTwistLinks = 0, upperarmTwistLinks = 0,
        thighTwistLinks = 0, calfTwistLinks = 0, horseTwistLinks = 0;
};
struct BipedView {
    IBipMaster* master = nullptr;
    BipedArguments args;
    std::string rootName;
    std::vector<INode*> parts; // root first
    std::vector<std::string> calls;
};
std::vector<BipedView> Bipeds();

struct HoldStatistics {
    int suspends = 0, resumes = 0, depth = 0, unmatchedResumes = 0;
};
HoldStatistics HoldStats();

struct ScriptStatistics {
    int initThreadLocals = 0, pushes = 0, pops = 0, depth = 0, unmatchedPops = 0;
    int setPropertyCalls = 0;
    // set_property calls made with no allocation frame pushed, or with
    // word 8 of the per-thread record null (no protection frame linked).
    int callsOutsideFrame = 0, callsUnprotected = 0;
};
ScriptStatistics ScriptStats();
// The calling thread's record (kThreadWords words).
void** ScriptThreadWords();

// Role-only and other recorded calls, in order, e.g.
// "Interface::ForceCompleteRedraw(1)", "INode::SetBoneNodeOnOff(\"b\",1)".
const std::vector<std::string>& CallLog();
struct AssertRecord {
    int line = 0;
    std::string file;
};
std::vector<AssertRecord> Asserts();
int InitCustomControlsCalls();
HINSTANCE LastCustomControlsHandle();
int ProgressEndCalls();

// The scene as text: one line per node (children indented by two spaces)
// with its kind, placement (world, at time 0), controllers that differ from
// a new node's, keys, mesh contents and modifiers; then the materials; then
// the Bipeds. Numbers are printed %.6g (angles of AutoSmooth %.7g), -0 as 0.
void Dump(std::ostream& out);
std::string DumpText();

} // namespace host::test
