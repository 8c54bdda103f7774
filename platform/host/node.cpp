// Scene nodes: the tree, transforms, deletion.
#include "host/internal.h"

#include <algorithm>

namespace host::detail {

namespace {

// The node's local matrix from its transform controller at t.
Matrix3 LocalTM(INode* n, TimeValue t) {
    // The matrix starts as the identity, which is what a node without a transform controller gets.
    Matrix3 m;
    if (Control* tm = Access::TM(*n)) Access::Fetch(tm, t, &m);
    return m;
}

bool IsAncestorOrSelf(INode* candidate, INode* node) {
    // The step limit ends the walk even if the parent links formed a loop; a sound chain is
    // shorter than the node count plus one.
    const std::size_t limit = TheScene().nodes.size() + 1;
    std::size_t steps = 0;
    for (INode* n = node; n && steps <= limit; n = Access::Parent(*n), ++steps)
        if (n == candidate) return true;
    return false;
}

// Cuts the link on both sides, the parent's list and the child's pointer. The child's transform is
// left alone, so its world position may change.
void Unlink(INode* child) {
    INode* p = Access::Parent(*child);
    if (!p) return;
    auto& kids = Access::Children(*p);
    kids.erase(std::remove(kids.begin(), kids.end(), child), kids.end());
    Access::Parent(*child) = nullptr;
}

} // namespace

INode* NewNode(bool inScene) {
    Scene& s = TheScene();
    INode* n = Make<INode>();
    Control* tm = NewDefaultTMController();
    // Controller and node refer to each other; SetTMController maintains the same pair when the
    // controller is replaced.
    Access::Node(*tm) = n;
    Access::TM(*n) = tm;
    Access::HoldSuspended(*n) = theHold.IsSuspended() != 0;
    s.nodes.push_back(n);
    // Without inScene the node has no parent, and InScene reports false until it is linked.
    if (inScene) Link(s.root, n, false);
    return n;
}

void Link(INode* parent, INode* child, bool keepTM) {
    // The world matrix depends on the old parent, so it has to be read before Unlink. With keepTM,
    // a node at world x = 15 moved under a parent at x = 4 gets a local x of 11. Cycles are not
    // checked here; AttachChild does that before calling. A null parent leaves the child detached.
    const Matrix3 world = child->GetNodeTM(0);
    Unlink(child);
    if (parent) {
        Access::Parent(*child) = parent;
        Access::Children(*parent).push_back(child);
    }
    if (keepTM) child->SetNodeTM(0, world);
}

// True only when the chain of parents reaches the root without meeting a deleted node; a null node
// is not in the scene.
bool InScene(const INode* node) {
    const std::size_t limit = TheScene().nodes.size() + 1;
    std::size_t steps = 0;
    for (const INode* n = node; n && steps <= limit; ++steps) {
        if (n->IsDeleted()) return false;
        if (n->IsRootNode()) return true;
        n = Access::Parent(const_cast<INode&>(*n));
    }
    return false;
}

BipedControl* BipedControlOf(INode* node) {
    return node ? dynamic_cast<BipedControl*>(Access::TM(*node)) : nullptr;
}

Matrix3 ParentWorld(INode* node, TimeValue t) {
    INode* p = Access::Parent(*node);
    // Children of the root skip the lookup, since the root's matrix is the identity.
    return p && !p->IsRootNode() ? p->GetNodeTM(t) : Matrix3();
}

INode* FindInScene(const std::function<bool(INode*)>& match) {
    // The tree is acyclic (AttachChild refuses cycles); the bound only
    // guards against a fault of this stand-in.
    const std::size_t limit = TheScene().nodes.size();
    std::vector<INode*> stack;
    const auto& top = Access::Children(*TheScene().root);
    // Children are pushed in reverse so that the first one is popped first. With A and B under the
    // root and A1 under A, the visit order is A, A1, B. The root itself is not offered to match.
    stack.assign(top.rbegin(), top.rend());
    for (std::size_t visited = 0; !stack.empty() && visited <= limit; ++visited) {
        INode* n = stack.back();
        stack.pop_back();
        if (match(n)) return n;
        const auto& kids = Access::Children(*n);
        stack.insert(stack.end(), kids.rbegin(), kids.rend());
    }
    return nullptr;
}

std::vector<INode*> SceneOrder() {
    std::vector<INode*> order;
    // A match that refuses each node makes the search walk the whole tree, so the list has the
    // order in which FindInScene looks.
    FindInScene([&order](INode* n) {
        order.push_back(n);
        return false;
    });
    return order;
}

std::vector<Modifier*> StackOf(INode* node) {
    std::vector<Modifier*> mods;
    // Remembers the derived objects visited, so a chain that refers back to itself ends instead of
    // looping.
    std::set<Object*> seen;
    // Collects modifiers from the node's own object inwards, keeping the index order within each
    // derived object, and stops at the first object that is not derived.
    for (Object* obj = node ? node->GetObjectRef() : nullptr;
         obj && obj->SuperClassID() == GEN_DERIVOB_CLASS_ID && seen.insert(obj).second;) {
        auto* d = static_cast<IDerivedObject*>(obj);
        for (int i = 0; i < d->NumModifiers(); ++i)
            mods.push_back(d->GetModifier(i));
        obj = d->GetObjRef();
    }
    return mods;
}

} // namespace host::detail

using namespace host::detail;

Class_ID INode::ClassID() const { return Class_ID(0x494E4F44, 0); }

void INode::SetName(const TCHAR* newName) {
    const std::string text = newName ? newName : "";
    auto& hooks = TheScene().throwOnSetName;
    // The hook is looked up before the name is assigned, so a throw leaves the old name in place.
    // A null name counts as an empty one.
    if (auto it = hooks.find(text); it != hooks.end()) ThrowFault(it->second, "SetName " + text);
    name = text;
}

void INode::AttachChild(INode* child, int keepTM) {
    if (!child || Faulted("INode::AttachChild")) return;
    // Refuses the root, deleted nodes on either side, and a child that is this node or one of its
    // ancestors, which would close a loop. The refusal is recorded and the tree stays as it was.
    if (child->isRoot || child->IsDeleted() || IsDeleted() || IsAncestorOrSelf(child, this)) {
        Record("INode::AttachChild refused(" + Quoted(name) + "," + Quoted(child->name) + ")");
        return;
    }
    if (child->parent == this) return; // already there; its place among the children stays
    Link(this, child, keepTM != 0);
}

void INode::Detach(TimeValue t, int keepTM) {
    (void)t;
    // Detaching means moving under the root, so a node already there, or one outside the scene,
    // has nothing to do.
    if (isRoot || !InScene(this) || parent == TheScene().root) return;
    Link(TheScene().root, this, keepTM != 0);
}

INode* INode::GetChildNode(int i) {
    return i >= 0 && i < NumberOfChildren() ? children[static_cast<std::size_t>(i)] : nullptr;
}

int INode::IsHidden(DWORD hflags, BOOL forRenderer) const {
    (void)hflags;
    (void)forRenderer;
    return hidden;
}

void INode::Delete(TimeValue t, int keepChildPosition) {
    (void)t;
    if (isRoot || IsDeleted()) return;
    Record("INode::Delete(" + Quoted(name) + "," + std::to_string(keepChildPosition) + ")");
    INode* p = parent;
    // A copy is needed because each child gets a new parent below while the list is walked. The
    // world matrices are taken now, while this node is still part of their parent chain.
    const std::vector<INode*> kids = children;
    std::vector<Matrix3> worlds;
    for (INode* k : kids)
        worlds.push_back(k->GetNodeTM(0));
    std::size_t at = 0;
    if (p) {
        auto& siblings = Access::Children(*p);
        // Remembers this node's slot so its children can take it in order: deleting X with
        // children K1 and K2 from A, X, B leaves A, K1, K2, B.
        at = static_cast<std::size_t>(std::find(siblings.begin(), siblings.end(), this) -
                                      siblings.begin());
    }
    Unlink(this);
    for (std::size_t i = 0; i < kids.size(); ++i) {
        INode* k = kids[i];
        Access::Parent(*k) = p;
        if (p) {
            auto& siblings = Access::Children(*p);
            siblings.insert(siblings.begin() +
                                static_cast<std::ptrdiff_t>(std::min(at + i, siblings.size())),
                            k);
        }
        // Without keepChildPosition the children keep their local matrices, so they move by
        // whatever this node's transform contributed.
        if (keepChildPosition) k->SetNodeTM(0, worlds[i]);
    }
    children.clear();
    // The node is marked rather than freed here, so pointers to it can still ask IsDeleted.
    Access::Deleted(*this) = true;
    for (SkinModifier* skin : TheScene().skins)
        skin->DropBone(this);
}

ObjectState INode::EvalWorldState(TimeValue t, BOOL evalHidden) {
    Record("INode::EvalWorldState(" + Quoted(name) + "," + std::to_string(t) + "," +
           std::to_string(evalHidden) + ")");
    Object* obj = object;
    std::set<Object*> seen;
    // Walks through the derived objects to the base object without applying any modifier; a node
    // without an object gives a state built on null.
    while (obj && obj->SuperClassID() == GEN_DERIVOB_CLASS_ID && seen.insert(obj).second)
        obj = static_cast<IDerivedObject*>(obj)->GetObjRef();
    return ObjectState(obj);
}

Matrix3 INode::GetNodeTM(TimeValue t, Interval* valid) {
    if (valid) *valid = FOREVER;
    if (isRoot) return Matrix3();
    // A biped controller supplies a world matrix itself, so the parent is not multiplied in.
    if (BipedControl* b = BipedControlOf(this)) return b->World();
    return LocalTM(this, t) * ParentWorld(this, t);
}

void INode::SetNodeTM(TimeValue t, const Matrix3& tm) {
    if (isRoot || !tmControl) return;
    // Stored as a world matrix, to match GetNodeTM, which reads it without the parent.
    if (BipedControlOf(this)) {
        Access::Store(tmControl, t, &tm);
        return;
    }
    // World is local times parent, so the parent is divided out on the right. If the parent's 3x3
    // is singular, Inverse gives the identity and tm is stored unchanged.
    const Matrix3 local = tm * Inverse(ParentWorld(this, t));
    Access::Store(tmControl, t, &local);
}

BOOL INode::SetTMController(Control* c) {
    // All refusals come before the first change, so FALSE means the present controller is still in
    // place. Passing the current controller is refused too, as it would otherwise be marked
    // deleted and then installed again.
    if (!c || c->SuperClassID() != CTRL_MATRIX3_CLASS_ID || c == tmControl ||
        Refused(host::test::ControllerSlot::Transform))
        return FALSE;
    if (tmControl) {
        Access::Node(*tmControl) = nullptr;
        Access::Deleted(*tmControl) = true;
    }
    Adopt(nullptr, c, "");
    Access::Node(*c) = this;
    tmControl = c;
    return TRUE;
}

void INode::SetBoneNodeOnOff(BOOL onOff, TimeValue t) {
    (void)t;
    boneOn = onOff != 0;
    Record("INode::SetBoneNodeOnOff(" + Quoted(name) + "," + std::to_string(onOff) + ")");
}
