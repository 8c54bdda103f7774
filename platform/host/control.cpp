// Controllers: values, keys, sub-controller replacement.
#include "host/internal.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

namespace host::detail {

namespace {

// Runs f with a value object of the type the super-class holds.
template <class F> void WithValueType(SClass_ID sclass, F&& f) {
    // The value object is local to its case, so f must not keep its address after it returns. f is
    // compiled for all five types, so its body has to be valid for each of them.
    switch (sclass) {
    case CTRL_FLOAT_CLASS_ID: {
        float v = 0;
        f(v);
        break;
    }
    case CTRL_POSITION_CLASS_ID: {
        Point3 v;
        f(v);
        break;
    }
    case CTRL_ROTATION_CLASS_ID: {
        Quat v;
        f(v);
        break;
    }
    case CTRL_SCALE_CLASS_ID: {
        ScaleValue v;
        f(v);
        break;
    }
    // Any super-class without a case above is handled as a transform controller. A new value type
    // needs its own case, or f would work on a Matrix3 while the caller's pointer leads to
    // something else.
    default: {
        Matrix3 v;
        f(v);
        break;
    }
    }
}

// How a relative value combines with the current one: added for numbers and
// points, applied after it for the others.
float Combine(float current, float delta) { return current + delta; }
Point3 Combine(const Point3& current, const Point3& delta) { return current + delta; }
Quat Combine(const Quat& current, const Quat& delta) { return current * delta; }
ScaleValue Combine(const ScaleValue& current, const ScaleValue& delta) {
    // Factors multiply axis by axis and the current axis rotation is kept: (2, 1, 1) combined with
    // (3, 1, 1) gives (6, 1, 1) along the current axes.
    return ScaleValue(
        Point3(current.s.x * delta.s.x, current.s.y * delta.s.y, current.s.z * delta.s.z),
        current.q);
}
Matrix3 Combine(const Matrix3& current, const Matrix3& delta) { return current * delta; }

// Both controllers must hold the value type of sclass, because Fetch and Store take untyped
// pointers. A single value moves, the one at time 0, so keys of the old controller are not carried
// over. Going through Store instead of SetValue also keeps the copy out of the value log.
void TakeOver(Control* from, Control* to, SClass_ID sclass) {
    WithValueType(sclass, [&](auto& v) {
        Access::Fetch(from, 0, &v);
        Access::Store(to, 0, &v);
    });
}

} // namespace

// A class other than linear or TCB float gives a Bezier float that carries the Bezier class ID,
// not the one asked for. The value starts at 0.
Control* NewFloatControl(Class_ID cid) {
    const SClass_ID f = CTRL_FLOAT_CLASS_ID;
    if (cid == LINEAR_FLOAT_CLASS_ID)
        return Make<KeyframeControl<float, LinearFloatKey>>(f, cid, 0.0f);
    if (cid == TCB_FLOAT_CLASS_ID) return Make<KeyframeControl<float, TcbFloatKey>>(f, cid, 0.0f);
    return Make<KeyframeControl<float, BezierFloatKey>>(f, BEZIER_FLOAT_CLASS_ID, 0.0f);
}

// Position XYZ and Euler XYZ with Bezier floats, and a Bezier scale: the
// controllers a host typically gives a new node.
Control* NewDefaultTMController() {
    auto* prs = Make<PRSControl>();
    auto* pos = static_cast<Control*>(
        CreateInstanceUnchecked(CTRL_POSITION_CLASS_ID, POSITION_XYZ_CLASS_ID));
    auto* rot =
        static_cast<Control*>(CreateInstanceUnchecked(CTRL_ROTATION_CLASS_ID, EULER_XYZ_CLASS_ID));
    auto* scl =
        static_cast<Control*>(CreateInstanceUnchecked(CTRL_SCALE_CLASS_ID, BEZIER_SCALE_CLASS_ID));
    // The fields are set directly, without the refusal check and value take-over of Replace. The
    // Adopt calls are therefore needed here: they set the parent links and slot names that
    // OwnerNode and PartLabel follow.
    prs->pos = pos;
    prs->rot = rot;
    prs->scl = scl;
    Adopt(prs, pos, "pos");
    Adopt(prs, rot, "rot");
    Adopt(prs, scl, "scl");
    return prs;
}

// The slot pointer is stored, not the text, so it must outlive the child; the callers pass string
// literals. The node is cleared because a part finds its node through its parents. A null parent
// with an empty slot detaches the child.
void Adopt(Control* parent, Control* child, const char* slot) {
    if (!child) return;
    Access::Parent(*child) = parent;
    Access::Slot(*child) = slot;
    Access::Node(*child) = nullptr;
}

BOOL Replace(Control* owner, Control*& current, Control* replacement, SClass_ID superClass,
             const char* slot, test::ControllerSlot refusal) {
    if (!replacement || replacement->IsDeleted() || replacement->SuperClassID() != superClass)
        return FALSE;
    // Without this return, the controller in place would be copied onto itself and then marked
    // deleted while still in use. It comes before the refusal check, so assigning the same
    // controller again succeeds even when a refusal is set.
    if (replacement == current) return TRUE;
    if (Refused(refusal)) return FALSE;
    // The value is read while the old controller is still in place; after that it is unlinked and
    // marked deleted, but not freed here. With an empty slot there is nothing to take over and the
    // replacement keeps its own value.
    if (current) {
        TakeOver(current, replacement, superClass);
        Adopt(nullptr, current, "");
        Access::Deleted(*current) = true;
    }
    // current is a reference to the owner's own field, so this assignment is what changes the
    // owner.
    current = replacement;
    Adopt(owner, replacement, slot);
    return TRUE;
}

// Climbs from c itself through the parents to the first controller that has a node, for example
// from an X float to its position controller to the PRS. The limit of 64 steps ends the walk
// should the links form a loop. A detached controller gives null.
INode* OwnerNode(Control* c) {
    for (int guard = 0; c && guard < 64; c = Access::Parent(*c), ++guard)
        if (INode* n = Access::Node(*c)) return n;
    return nullptr;
}

// Slot names are gathered from the part upwards and joined in reverse: the X float of a position
// controller gathers "x", then "pos", and gives "pos.x". The transform controller itself gathers
// none and gives "tm"; a part with no node above it gives "-".
std::string PartLabel(Control* c) {
    std::vector<std::string> slots;
    bool onNode = false;
    for (int guard = 0; c && guard < 64; c = Access::Parent(*c), ++guard) {
        if (Access::Node(*c)) {
            onNode = true;
            break;
        }
        slots.push_back(Access::Slot(*c));
    }
    if (!onNode) return "-";
    if (slots.empty()) return "tm";
    std::string label;
    for (auto it = slots.rbegin(); it != slots.rend(); ++it) {
        if (!label.empty()) label += ".";
        label += *it;
    }
    return label;
}

Matrix3 ScaleMatrixOf(const ScaleValue& s) {
    if (s.q.IsIdentity()) return ScaleMatrix(s.s);
    Matrix3 r;
    s.q.MakeMatrix(r);
    // In row-vector form the left factor acts first: Inverse(r) turns the scale axes onto the main
    // axes, the factors apply there, and r turns them back.
    return Inverse(r) * ScaleMatrix(s.s) * r;
}

// The Euler matrix is Rx(a) * Ry(b) * Rz(c) in row-vector form. c is taken
// from rows 1 and 2 given a, which stays exact at b = +-90 degrees, where a
// and c turn about one axis and a is arbitrary.
Point3 EulerFromQuat(const Quat& q) {
    Matrix3 m;
    q.MakeMatrix(m);
    const double a = std::atan2(double(m[1][2]), double(m[2][2]));
    // The hypot is the size of the cosine of b and never negative, so b stays within -90 to 90
    // degrees. Angles outside that come back as an equal rotation: (0, 120, 0) degrees returns
    // with b = 60 and a and c at 180 or -180. The results are in radians.
    const double b = std::atan2(-double(m[0][2]), std::hypot(double(m[0][0]), double(m[0][1])));
    const double sa = std::sin(a), ca = std::cos(a);
    const double c = std::atan2(sa * m[2][0] - ca * m[1][0], ca * m[1][1] - sa * m[2][1]);
    return Point3(static_cast<float>(a), static_cast<float>(b), static_cast<float>(c));
}

// The factors must stay in the X, Y, Z order that EulerFromQuat assumes. Otherwise an Euler
// controller would fetch another rotation than the one stored.
Quat QuatFromEuler(const Point3& a) {
    return QFromAngAxis(a.x, Point3(1, 0, 0)) * QFromAngAxis(a.y, Point3(0, 1, 0)) *
           QFromAngAxis(a.z, Point3(0, 0, 1));
}

// ---- Keyframe controllers ------------------------------------------------------

template <class V, class K> K* KeyframeControl<V, K>::Checked(IKey* key) {
    if (!key) throw std::invalid_argument("null key record");
    // K() is a temporary record made just for the tag its constructor sets. This comparison is
    // what makes the static_cast below valid; IKey has no virtual functions, so dynamic_cast could
    // not do the check.
    if (key->KeyType() != K().KeyType())
        throw std::invalid_argument(std::string("key record ") + KeyKindName(key->KeyType()) +
                                    " given to a controller of " + KeyKindName(K().KeyType()) +
                                    " keys");
    return static_cast<K*>(key);
}

template <class V, class K> void KeyframeControl<V, K>::SetKey(int i, IKey* key) {
    // The index and the record are checked before Faulted is asked, so bad arguments throw in
    // either case, and a fault leaves the old key untouched. The whole record is copied, time
    // included, and the keys are not sorted again.
    K& slot = keys.at(Index(i));
    const K& record = *Checked(key);
    if (Faulted("IKeyControl::SetKey")) return;
    slot = record;
}

template <class V, class K> void KeyframeControl<V, K>::SortKeys() {
    std::stable_sort(keys.begin(), keys.end(),
                     [](const K& a, const K& b) { return a.time < b.time; });
}

// The member templates above are defined in this source file, so other files can link only to
// combinations instantiated here. A new key type needs its own line.
template class KeyframeControl<float, LinearFloatKey>;
template class KeyframeControl<float, BezierFloatKey>;
template class KeyframeControl<float, TcbFloatKey>;
template class KeyframeControl<Quat, LinearRotationKey>;
template class KeyframeControl<Quat, BezierRotationKey>;
template class KeyframeControl<Quat, TcbRotationKey>;
template class KeyframeControl<ScaleValue, LinearScaleKey>;
template class KeyframeControl<ScaleValue, BezierScaleKey>;
template class KeyframeControl<ScaleValue, TcbScaleKey>;

// ---- XYZ ---------------------------------------------------------------------

BOOL XYZControl::AssignController(Animatable* control, int subAnim) {
    static const char* const slots[3] = {"x", "y", "z"};
    if (subAnim < 0 || subAnim > 2) return FALSE;
    // The cast gives null for an Animatable that is not a Control, and Replace answers null with
    // FALSE. Position and Euler controllers both take floats here, whatever their own super-class.
    return Replace(this, subs[subAnim], dynamic_cast<Control*>(control), CTRL_FLOAT_CLASS_ID,
                   slots[subAnim], test::ControllerSlot::SubController);
}

void XYZControl::Store(TimeValue t, const void* val) {
    // The type behind val follows superClass. A rotation is split into three angles in radians,
    // one for each float controller; the component of a missing sub-controller is dropped.
    Point3 p = superClass == CTRL_ROTATION_CLASS_ID ? EulerFromQuat(*static_cast<const Quat*>(val))
                                                    : *static_cast<const Point3*>(val);
    for (int i = 0; i < 3; ++i)
        if (subs[i]) Access::Store(subs[i], t, &p[i]);
}

void XYZControl::Fetch(TimeValue t, void* val) const {
    Point3 p;
    for (int i = 0; i < 3; ++i)
        if (subs[i]) Access::Fetch(subs[i], t, &p[i]);
    if (superClass == CTRL_ROTATION_CLASS_ID)
        *static_cast<Quat*>(val) = QuatFromEuler(p);
    else
        *static_cast<Point3*>(val) = p;
}

bool XYZControl::Animated() const {
    for (Control* s : subs)
        if (s && Access::Animated(s)) return true;
    return false;
}

// ---- PRS -----------------------------------------------------------------------

BOOL PRSControl::SetPositionController(Control* c) {
    // The field goes to Replace by reference and is swapped there. The four setters differ in the
    // field, the super-class required, the slot name and the refusal that applies.
    return Replace(this, pos, c, CTRL_POSITION_CLASS_ID, "pos", test::ControllerSlot::Position);
}
BOOL PRSControl::SetRotationController(Control* c) {
    return Replace(this, rot, c, CTRL_ROTATION_CLASS_ID, "rot", test::ControllerSlot::Rotation);
}
BOOL PRSControl::SetScaleController(Control* c) {
    return Replace(this, scl, c, CTRL_SCALE_CLASS_ID, "scl", test::ControllerSlot::Scale);
}
BOOL PRSControl::SetRollController(Control* c) {
    return Replace(this, roll, c, CTRL_FLOAT_CLASS_ID, "roll", test::ControllerSlot::Roll);
}

// The numbers lead to the setters, so the same checks and refusals hold on both routes. The roll
// controller has no number here.
BOOL PRSControl::AssignController(Animatable* control, int subAnim) {
    Control* c = dynamic_cast<Control*>(control);
    switch (subAnim) {
    case 0:
        return SetPositionController(c);
    case 1:
        return SetRotationController(c);
    case 2:
        return SetScaleController(c);
    default:
        return FALSE;
    }
}

void PRSControl::Store(TimeValue t, const void* val) {
    Point3 p, s;
    Quat q;
    // Only position, rotation and three scale factors are passed on, so a matrix with skew or
    // mirroring does not come back unchanged from Fetch. The roll controller takes no part in
    // Store, Fetch or Animated.
    DecomposeMatrix(*static_cast<const Matrix3*>(val), p, q, s);
    const ScaleValue sv(s);
    if (pos) Access::Store(pos, t, &p);
    if (rot) Access::Store(rot, t, &q);
    if (scl) Access::Store(scl, t, &sv);
}

void PRSControl::Fetch(TimeValue t, void* val) const {
    Point3 p;
    Quat q;
    ScaleValue sv;
    if (pos) Access::Fetch(pos, t, &p);
    if (rot) Access::Fetch(rot, t, &q);
    if (scl) Access::Fetch(scl, t, &sv);
    // The order in row-vector form is scale, then rotation, then translation. With translation
    // further left, the position would be turned and scaled too.
    Matrix3 r;
    q.MakeMatrix(r);
    *static_cast<Matrix3*>(val) = ScaleMatrixOf(sv) * r * TransMatrix(p);
}

bool PRSControl::Animated() const {
    for (Control* c : {pos, rot, scl})
        if (c && Access::Animated(c)) return true;
    return false;
}

// ---- Biped parts -----------------------------------------------------------------

void* BipedControl::GetInterface(ULONG id) {
    // The cast to IBipMaster* has to come before the conversion to void*: a caller casts the
    // result back to that type, and the address of a base class can differ from that of the
    // object.
    return id == BIPED_INTERFACE_ID ? static_cast<IBipMaster*>(biped) : nullptr;
}

Matrix3 BipedControl::World() const {
    Matrix3 r;
    rotation.MakeMatrix(r);
    return ScaleMatrixOf(scale) * r * TransMatrix(position);
}

// The time is ignored: a part holds one transform, which a Store at any time replaces.
void BipedControl::Store(TimeValue, const void* val) {
    Point3 s;
    DecomposeMatrix(*static_cast<const Matrix3*>(val), position, rotation, s);
    scale = ScaleValue(s);
}

void BipedControl::Fetch(TimeValue, void* val) const { *static_cast<Matrix3*>(val) = World(); }

} // namespace host::detail

using namespace host::detail;

const char* host::KeyKindName(KeyKind k) {
    // There is no default case, so a compiler can warn when a new kind lacks a name. The return
    // after the switch covers values outside the enumeration.
    switch (k) {
    case KeyKind::LinearFloat:
        return "LinearFloat";
    case KeyKind::BezierFloat:
        return "BezierFloat";
    case KeyKind::TcbFloat:
        return "TcbFloat";
    case KeyKind::LinearRotation:
        return "LinearRotation";
    case KeyKind::BezierRotation:
        return "BezierRotation";
    case KeyKind::TcbRotation:
        return "TcbRotation";
    case KeyKind::LinearScale:
        return "LinearScale";
    case KeyKind::BezierScale:
        return "BezierScale";
    case KeyKind::TcbScale:
        return "TcbScale";
    }
    return "?";
}

void Control::SetValue(TimeValue t, void* val, int commit, GetSetMethod method) {
    (void)commit;
    // The call is logged before val is looked at, so a null val changes nothing but still leaves
    // an entry. A controller without a node is logged with a null node, an empty name and the
    // label "-".
    INode* n = OwnerNode(this);
    TheScene().setValueLog.push_back({n, n ? n->GetName() : "", PartLabel(this), t});
    if (!val) return;
    if (method == CTRL_ABSOLUTE) {
        Store(t, val);
        return;
    }
    // Reads the value at t, combines and stores at the same t, so repeated calls build up: a float
    // at 2 given 3 becomes 5, then 8. val must point to the type of this super-class.
    WithValueType(SuperClassID(), [&](auto& current) {
        using V = std::decay_t<decltype(current)>;
        Fetch(t, &current);
        const V combined = Combine(current, *static_cast<const V*>(val));
        Store(t, &combined);
    });
}

void Control::GetValue(TimeValue t, void* val, Interval& valid, GetSetMethod method) {
    if (!val) return;
    // An animated controller's value is vouched for at t alone. Otherwise valid keeps what the
    // caller passed in.
    if (Animated()) valid = Interval(t, t);
    if (method == CTRL_ABSOLUTE) {
        Fetch(t, val);
        return;
    }
    WithValueType(SuperClassID(), [&](auto& current) {
        using V = std::decay_t<decltype(current)>;
        Fetch(t, &current);
        // val is input and output here: the caller's value is the right operand and is overwritten
        // with the result. A float controller at 2 turns a passed 3 into 5.
        V& io = *static_cast<V*>(val);
        io = Combine(current, io);
    });
}
