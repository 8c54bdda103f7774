// Inspection of the scene for tests.
#include "host/internal.h"

using namespace host::detail;

namespace {

// Answers tests' questions about the scene and lets them give or take away controllers. BaseObject
// follows a node's object down through derived objects to the one underneath, and Kind,
// TriObjectOf, MeshOf and BoneOf build on it. ControllerOf likewise serves ControllerClass and
// Keys. The view structs are copies, so later scene changes leave their lists alone, but nodes,
// controllers and materials inside or outside them are live pointers.
Object* BaseObject(INode* node) {
    Object* obj = node ? node->GetObjectRef() : nullptr;
    std::set<Object*> seen;
    // The insert fails on an object already visited, which ends the walk if derived objects form a
    // loop.
    while (obj && obj->SuperClassID() == GEN_DERIVOB_CLASS_ID && seen.insert(obj).second)
        obj = static_cast<IDerivedObject*>(obj)->GetObjRef();
    return obj;
}

float FloatProperty(ReferenceTarget* t, const char* name) {
    const ScriptProperty* p = t ? t->FindScriptProperty(name) : nullptr;
    // A missing property reads as 0 here, whereas PropertyValue reports it as nullopt.
    if (!p) return 0;
    return p->type == ScriptProperty::Type::Float ? p->floatValue : static_cast<float>(p->intValue);
}

} // namespace

namespace host::test {

INode* FindNode(const std::string& name) { return theInterface.GetINodeByName(name.c_str()); }

std::vector<INode*> AllNodes() {
    std::vector<INode*> all;
    for (INode* n : TheScene().nodes)
        if (!n->IsRootNode()) all.push_back(n);
    return all;
}

std::vector<INode*> SceneNodes() { return SceneOrder(); }
// The detail:: qualifier is required: a plain InScene would name this very function and recurse
// without end.
bool InScene(INode* node) { return node && detail::InScene(node); }
bool CreatedWhileHoldSuspended(INode* node) { return node && Access::HoldSuspended(*node); }

NodeKind Kind(INode* node) {
    if (!node) return NodeKind::Empty;
    // Tested before the object, so a node with a Biped controller counts as a Biped part whatever
    // object it carries, even none.
    if (BipedControlOf(node)) return NodeKind::BipedPart;
    Object* obj = BaseObject(node);
    if (!obj) return NodeKind::Empty;
    if (dynamic_cast<BoneObject*>(obj)) return NodeKind::Bone;
    if (dynamic_cast<DummyObject*>(obj)) return NodeKind::Dummy;
    if (dynamic_cast<TriObject*>(obj)) return NodeKind::Mesh;
    return NodeKind::Other;
}

const char* KindName(NodeKind kind) {
    switch (kind) {
    case NodeKind::Empty:
        return "empty";
    case NodeKind::Dummy:
        return "dummy";
    case NodeKind::Bone:
        return "bone";
    case NodeKind::Mesh:
        return "mesh";
    case NodeKind::BipedPart:
        return "biped";
    case NodeKind::Other:
        return "object";
    }
    // Reached only by a value outside the enumerators.
    return "?";
}

// The node must not be null; unlike its neighbours, this call does not check.
Matrix3 WorldTM(INode* node, TimeValue t) { return node->GetNodeTM(t); }
TriObject* TriObjectOf(INode* node) { return dynamic_cast<TriObject*>(BaseObject(node)); }
Mesh* MeshOf(INode* node) {
    TriObject* tri = TriObjectOf(node);
    return tri ? &tri->GetMesh() : nullptr;
}

std::optional<BoneView> BoneOf(INode* node) {
    auto* bone = dynamic_cast<BoneObject*>(BaseObject(node));
    if (!bone) return std::nullopt;
    BoneView v;
    v.start = bone->start;
    v.end = bone->end;
    v.zAxis = bone->zAxis;
    // Width and height are read as script properties of the bone's parameters, so an assignment
    // through MAXWrapper::set_property on those parameters shows up here.
    v.width = FloatProperty(bone->params, "width");
    v.height = FloatProperty(bone->params, "height");
    // The node cannot be null at this point, since BaseObject gives null for a null node and the
    // function has already returned.
    v.boneOn = node->GetBoneNodeOnOff() != 0;
    return v;
}

std::optional<SkinView> SkinOf(INode* node) {
    std::optional<SkinView> view;
    for (Modifier* m : StackOf(node)) {
        auto* skin = dynamic_cast<SkinModifier*>(m);
        if (!skin) continue;
        // Only the first Skin modifier fills the view; later ones just raise the count. With two
        // in the stack, skinModifiers is 2 but the bones and weights are the first one's.
        if (!view) {
            view = SkinView{};
            view->bones = skin->bones;
            view->weights = skin->weights;
            view->calls = skin->calls;
        }
        ++view->skinModifiers;
    }
    return view;
}

StdMat2* MaterialOf(INode* node) { return node ? dynamic_cast<StdMat2*>(node->GetMtl()) : nullptr; }

std::optional<double> PropertyValue(ReferenceTarget* target, const std::string& name) {
    const ScriptProperty* p = target ? target->FindScriptProperty(name) : nullptr;
    if (!p) return std::nullopt;
    return p->type == ScriptProperty::Type::Float ? double(p->floatValue) : double(p->intValue);
}

std::optional<int> WireOf(StdMat2* material) {
    if (!material) return std::nullopt;
    ReferenceTarget* ext = Access::Extended(*material);
    // The property sits on reference 0 of the material's extended parameters. If those are absent,
    // PropertyValue receives null and the answer is nullopt.
    const std::optional<double> v = PropertyValue(ext ? ext->GetReference(0) : nullptr, "wire");
    return v ? std::optional<int>(static_cast<int>(*v)) : std::nullopt;
}

std::vector<MtlBase*> SceneMaterials() { return Access::Items(TheScene().sceneMtls); }

Control* ControllerOf(INode* node, Part part, int axis) {
    Control* tm = node ? node->GetTMController() : nullptr;
    if (!tm) return nullptr;
    Control* c = nullptr;
    switch (part) {
    case Part::Position:
        c = tm->GetPositionController();
        break;
    case Part::Rotation:
        c = tm->GetRotationController();
        break;
    case Part::Scale:
        c = tm->GetScaleController();
        break;
    case Part::Roll:
        c = tm->GetRollController();
        break;
    }
    // A negative axis asks for the part's controller itself; 0 to 2 pick a sub-controller, and 3
    // or more gives null.
    if (!c || axis < 0) return c;
    switch (axis) {
    case 0:
        return c->GetXController();
    case 1:
        return c->GetYController();
    case 2:
        return c->GetZController();
    default:
        return nullptr;
    }
}

std::optional<Class_ID> ControllerClass(INode* node, Part part, int axis) {
    Control* c = ControllerOf(node, part, axis);
    return c ? std::optional<Class_ID>(c->ClassID()) : std::nullopt;
}

std::vector<KeyRecord> Keys(INode* node, Part part, int axis) {
    auto* store = dynamic_cast<KeyStore*>(ControllerOf(node, part, axis));
    // An empty list can mean no controller, one that is not a KeyStore, or one without keys.
    return store ? store->Records() : std::vector<KeyRecord>{};
}

std::vector<BipedView> Bipeds() {
    std::vector<BipedView> views;
    for (const auto& b : TheScene().bipeds) {
        BipedView v;
        v.master = b.get();
        v.args = b->args;
        v.rootName = b->rootName;
        v.parts = b->parts;
        v.calls = b->calls;
        views.push_back(std::move(v));
    }
    return views;
}

Control* GiveRollController(INode* node, Class_ID floatClass) {
    Control* tm = node ? node->GetTMController() : nullptr;
    if (!tm) return nullptr;
    Control* roll = NewFloatControl(floatClass);
    // Null tells the caller that the transform controller refused the new one.
    return tm->SetRollController(roll) ? roll : nullptr;
}

void RemoveController(INode* node, Part part) {
    // Only a PRSControl has these slots; with another kind of transform controller nothing
    // happens.
    auto* prs = node ? dynamic_cast<PRSControl*>(node->GetTMController()) : nullptr;
    if (!prs) return;
    Control** slot = part == Part::Position   ? &prs->pos
                     : part == Part::Rotation ? &prs->rot
                     : part == Part::Scale    ? &prs->scl
                                              : &prs->roll;
    if (*slot) {
        // Detaching and marking go through the slot, so both must come before it is cleared. The
        // controller is flagged as deleted here, not freed.
        Adopt(nullptr, *slot, "");
        Access::Deleted(**slot) = true;
    }
    *slot = nullptr;
}

void RemoveTMController(INode* node) {
    if (!node || !node->GetTMController()) return;
    // A reference to the node's own pointer, so the final assignment clears the node's field and
    // not a local copy. The controller's link back to the node is cut first, while tm still
    // reaches it.
    Control*& tm = Access::TM(*node);
    Access::Node(*tm) = nullptr;
    Access::Deleted(*tm) = true;
    tm = nullptr;
}

} // namespace host::test
