// Keyframe animation: the key tracks of the file's transform data become
// keys on the host nodes' position, rotation and scale controllers.
#include "plugin/NifImporter.h"
#include "plugin/Velgrath.h"

#include "blocks/anim/NiInterpolators.h"
#include "blocks/anim/NiKeyframeController.h"
#include "blocks/anim/NiKeyframeData.h"
#include "blocks/anim/NiTransformController.h"

#include <array>
#include <climits>
#include <cmath>
#include <cstdint>
#include <set>
#include <utility>

using namespace Vornik;

namespace {

constexpr Class_ID kPositionXYZ(0x118F7E02, 0xFFEE238A);
constexpr Class_ID kLinearFloat(0x2001, 0);
constexpr Class_ID kBezierFloat(0x2007, 0);
constexpr Class_ID kTcbFloat(0x442311, 0);
constexpr Class_ID kLinearRotation(0x2003, 0);
constexpr Class_ID kBezierRotation(0x2009, 0);
constexpr Class_ID kTcbRotation(0x442313, 0);
constexpr Class_ID kEulerXYZ(0x2012, 0);
constexpr Class_ID kLinearScale(0x2004, 0);
constexpr Class_ID kBezierScale(0x2010, 0);
constexpr Class_ID kTcbScale(0x442315, 0);

constexpr SClass_ID kFloatControl = 0x9003;
constexpr SClass_ID kPositionControl = 0x900B;
constexpr SClass_ID kRotationControl = 0x900C;
constexpr SClass_ID kScaleControl = 0x900D;

constexpr ULONG kKeyControlInterface = 0x1060;

// Key flags the host's own Bezier and TCB rotation keys carry.
constexpr DWORD kBezierKeyFlags = 0x1B00;
constexpr DWORD kTcbRotationKeyFlags = 0x10;

constexpr double kFramesPerSecond = 30.0;

enum : uint32_t { kLinear = 1, kQuadratic = 2, kTbc = 3, kXyzRotation = 4 };

uint32_t TypeNumber(KeyType type) { return static_cast<uint32_t>(type); }

bool IsBipedController(const Control* c) {
    const Class_ID id = c->ClassID();
    return id == Class_ID(0x9154, 0) || id == Class_ID(0x9156, 0) || id == Class_ID(0x3011, 0);
}

Control* NewController(SClass_ID superClass, Class_ID classId) {
    return static_cast<Control*>(CreateInstance(superClass, classId));
}

// The file's key time in seconds, read at 30 frames per second whatever the
// host's rate, to the nearest tick: a key on a whole frame is stored as the
// float nearest it, which may lie just below the frame, and must still land
// on it. A damaged file can hold NaN or a time beyond the host's tick range;
// those are pinned to the range rather than converted out of it.
TimeValue KeyTicks(float time, float offset) {
    const float seconds = static_cast<float>(time + offset);
    const double ticks =
        std::round(static_cast<double>(seconds) * kFramesPerSecond * TicksPerFrame);
    if (std::isnan(ticks)) return 0;
    if (ticks >= 2147483647.0) return INT_MAX;
    if (ticks <= -2147483648.0) return INT_MIN;
    return static_cast<TimeValue>(ticks);
}

Quat HostQuat(const Quaternion& q) { return Quat(q.x, q.y, q.z, q.w); }

ScaleValue UniformScale(float v) { return ScaleValue(Point3(v, v, v), Quat(0, 0, 0, 1)); }

// One member per host key record: its controller class and how a file key
// fills it.
template <class K> struct KeyRecord;

// The tension, continuity and bias every TCB key record carries; the file
// has no ease values.
template <class R, class K> void FillTcb(R& r, const K& k) {
    r.tens = k.tension;
    r.cont = k.continuity;
    r.bias = k.bias;
    r.easeIn = 0;
    r.easeOut = 0;
}

template <> struct KeyRecord<LinearFloatKey> {
    static constexpr SClass_ID superClass = kFloatControl;
    static constexpr Class_ID classId = kLinearFloat;
    static void Fill(LinearFloatKey& r, const AnimKey<float>& k) {
        r.flags = 0;
        r.val = k.data;
    }
};
template <> struct KeyRecord<BezierFloatKey> {
    static constexpr SClass_ID superClass = kFloatControl;
    static constexpr Class_ID classId = kBezierFloat;
    static void Fill(BezierFloatKey& r, const AnimKey<float>& k) {
        r.flags = kBezierKeyFlags;
        r.intan = k.forwardTangent;
        r.outtan = k.backwardTangent;
        r.val = k.data;
        r.inLength = 0;
        r.outLength = 0;
    }
};
template <> struct KeyRecord<TcbFloatKey> {
    static constexpr SClass_ID superClass = kFloatControl;
    static constexpr Class_ID classId = kTcbFloat;
    static void Fill(TcbFloatKey& r, const AnimKey<float>& k) {
        r.flags = 0;
        FillTcb(r, k);
        r.val = k.data;
    }
};
template <> struct KeyRecord<LinearRotationKey> {
    static constexpr SClass_ID superClass = kRotationControl;
    static constexpr Class_ID classId = kLinearRotation;
    static void Fill(LinearRotationKey& r, const AnimKey<Quaternion>& k) {
        r.flags = 0;
        r.val = HostQuat(k.data);
    }
};
template <> struct KeyRecord<BezierRotationKey> {
    static constexpr SClass_ID superClass = kRotationControl;
    static constexpr Class_ID classId = kBezierRotation;
    static void Fill(BezierRotationKey& r, const AnimKey<Quaternion>& k) {
        r.flags = kBezierKeyFlags;
        r.val = HostQuat(k.data);
    }
};
template <> struct KeyRecord<TcbRotationKey> {
    static constexpr SClass_ID superClass = kRotationControl;
    static constexpr Class_ID classId = kTcbRotation;
    static void Fill(TcbRotationKey& r, const AnimKey<Quaternion>& k) {
        r.flags = kTcbRotationKeyFlags;
        FillTcb(r, k);
        r.val = AngAxis(HostQuat(k.data));
    }
};
template <> struct KeyRecord<LinearScaleKey> {
    static constexpr SClass_ID superClass = kScaleControl;
    static constexpr Class_ID classId = kLinearScale;
    static void Fill(LinearScaleKey& r, const AnimKey<float>& k) {
        r.flags = 0;
        r.val = UniformScale(k.data);
    }
};
template <> struct KeyRecord<BezierScaleKey> {
    static constexpr SClass_ID superClass = kScaleControl;
    static constexpr Class_ID classId = kBezierScale;
    static void Fill(BezierScaleKey& r, const AnimKey<float>& k) {
        r.flags = kBezierKeyFlags;
        r.intan = Point3(0, 0, 0);
        r.outtan = Point3(0, 0, 0);
        r.val = UniformScale(k.data);
        r.inLength = Point3(0, 0, 0);
        r.outLength = Point3(0, 0, 0);
    }
};
template <> struct KeyRecord<TcbScaleKey> {
    static constexpr SClass_ID superClass = kScaleControl;
    static constexpr Class_ID classId = kTcbScale;
    static void Fill(TcbScaleKey& r, const AnimKey<float>& k) {
        r.flags = 0;
        FillTcb(r, k);
        r.val = UniformScale(k.data);
    }
};

// A keyframe controller takes only its own record type: handed another, the
// host reads the record as its own. So a controller that could not be made
// of the wanted class (a refused or failed replacement, a sub-controller the
// host kept) gets no keys rather than the wrong ones.
struct AsFilled {
    template <class K, class T> void operator()(K&, const AnimKey<T>&) const {}
};

// True when the keys reached the controller. `adjust` finishes each record
// after it is filled from its key.
template <class K, class T, class Adjust = AsFilled>
bool SetKeys(Control* controller, const std::vector<AnimKey<T>>& keys, float offset,
             Adjust adjust = {}) {
    if (!controller || keys.empty()) return false;
    if (controller->SuperClassID() != KeyRecord<K>::superClass ||
        controller->ClassID() != KeyRecord<K>::classId)
        return false;
    auto* keyControl = static_cast<IKeyControl*>(controller->GetInterface(kKeyControlInterface));
    if (!keyControl) return false;
    const int count =
        keys.size() > static_cast<std::size_t>(INT_MAX) ? INT_MAX : static_cast<int>(keys.size());
    keyControl->SetNumKeys(count);
    for (int i = 0; i < count; ++i) {
        const AnimKey<T>& key = keys[static_cast<std::size_t>(i)];
        K record;
        record.time = KeyTicks(key.time, offset);
        KeyRecord<K>::Fill(record, key);
        adjust(record, key);
        keyControl->SetKey(i, &record);
    }
    return true;
}

AnimKey<float> ExtractAxisKey(const AnimKey<Float3>& key, int axis) {
    auto component = [axis](const Float3& v) { return axis == 0 ? v.x : axis == 1 ? v.y : v.z; };
    AnimKey<float> result;
    result.time = key.time;
    result.data = component(key.data);
    result.forwardTangent = component(key.forwardTangent);
    result.backwardTangent = component(key.backwardTangent);
    result.tension = key.tension;
    result.bias = key.bias;
    result.continuity = key.continuity;
    return result;
}

std::array<std::vector<AnimKey<float>>, 3> SplitAxisKeys(const std::vector<AnimKey<Float3>>& keys) {
    std::array<std::vector<AnimKey<float>>, 3> axes;
    for (int a = 0; a < 3; ++a) {
        axes[a].reserve(keys.size());
        for (const auto& key : keys)
            axes[a].push_back(ExtractAxisKey(key, a));
    }
    return axes;
}

std::array<Control*, 3> AxisControllers(Control* c) {
    return {c->GetXController(), c->GetYController(), c->GetZController()};
}

// The X, Y and Z float controllers of a Position XYZ or Euler XYZ controller,
// each replaced by one of the float class when it is of another.
void PrepareAxisControllers(Control* xyz, Class_ID floatClass) {
    const std::array<Control*, 3> subs = AxisControllers(xyz);
    for (int i = 0; i < 3; ++i) {
        if (!subs[i] || subs[i]->ClassID() == floatClass) continue;
        if (Control* replacement = NewController(kFloatControl, floatClass))
            if (!xyz->AssignController(replacement, i)) replacement->DeleteThis();
    }
}

Control* PreparePositionController(Control* tm, Class_ID floatClass) {
    Control* position = tm->GetPositionController();
    if (!position) return nullptr;
    if (position->ClassID() != kPositionXYZ) {
        if (Control* replacement = NewController(kPositionControl, kPositionXYZ)) {
            if (tm->SetPositionController(replacement))
                position = replacement;
            else
                replacement->DeleteThis();
        }
    }
    PrepareAxisControllers(position, floatClass);
    return position;
}

Control* PrepareRotationController(Control* tm, Class_ID rotationClass, Class_ID floatClass) {
    Control* rotation = tm->GetRotationController();
    if (!rotation) return nullptr;
    if (rotation->ClassID() != rotationClass) {
        if (Control* replacement = NewController(kRotationControl, rotationClass)) {
            if (tm->SetRotationController(replacement))
                rotation = replacement;
            else
                replacement->DeleteThis();
        }
    }
    if (Control* roll = tm->GetRollController(); roll && roll->ClassID() != floatClass) {
        if (Control* replacement = NewController(kFloatControl, floatClass))
            if (!tm->SetRollController(replacement)) replacement->DeleteThis();
    }
    return rotation;
}

Control* PrepareScaleController(Control* tm, Class_ID scaleClass) {
    Control* scale = tm->GetScaleController();
    if (!scale) return nullptr;
    if (scale->ClassID() != scaleClass) {
        if (Control* replacement = NewController(kScaleControl, scaleClass)) {
            if (tm->SetScaleController(replacement))
                scale = replacement;
            else
                replacement->DeleteThis();
        }
    }
    return scale;
}

// Translation keys, carried into the host parent's frame: a point each,
// and its tangents as directions.
std::vector<AnimKey<Float3>> Carried(std::vector<AnimKey<Float3>> keys, const FrameChange& frame) {
    if (frame.none) return keys;
    auto point = [](const Float3& v) { return Point3(v.x, v.y, v.z); };
    auto back = [](const Point3& p) { return Float3(p.x, p.y, p.z); };
    for (auto& key : keys) {
        key.data = back(frame.Point(point(key.data)));
        key.forwardTangent = back(frame.Vector(point(key.forwardTangent)));
        key.backwardTangent = back(frame.Vector(point(key.backwardTangent)));
    }
    return keys;
}

// Rotation keys, turned on by the turn between the two parents' frames.
std::vector<AnimKey<Quaternion>> Carried(std::vector<AnimKey<Quaternion>> keys,
                                         const FrameChange& frame) {
    if (frame.none) return keys;
    for (auto& key : keys) {
        const Quat q = HostQuat(key.data) * frame.turn;
        key.data.w = q.w;
        key.data.x = q.x;
        key.data.y = q.y;
        key.data.z = q.z;
    }
    return keys;
}

template <class K>
void SetPositionKeys(Control* tm, Class_ID floatClass, const std::vector<AnimKey<Float3>>& keys,
                     float offset) {
    Control* position = PreparePositionController(tm, floatClass);
    if (!position) return;
    const auto axes = SplitAxisKeys(keys);
    const auto subs = AxisControllers(position);
    for (int a = 0; a < 3; ++a)
        SetKeys<K>(subs[a], axes[a], offset);
}

template <class K>
bool SetRotationKeys(Control* tm, Class_ID rotationClass, Class_ID floatClass,
                     const std::vector<AnimKey<Quaternion>>& keys, float offset) {
    return SetKeys<K>(PrepareRotationController(tm, rotationClass, floatClass), keys, offset);
}

ScaleValue HeldScale(Control* tm) {
    ScaleValue value(Point3(1, 1, 1), Quat());
    if (Control* scale = tm->GetScaleController()) {
        Interval valid = FOREVER;
        scale->GetValue(0, &value, valid, CTRL_ABSOLUTE);
    }
    return value;
}

bool IsPlainScale(const ScaleValue& v) {
    return v.q.IsIdentity() && v.s.x == v.s.y && v.s.y == v.s.z && v.s.x > 0;
}

// At least kMinHostScale across, its sign kept: the node's matrix stays
// invertible for the nodes below it.
float HostScale(double s) {
    if (!std::isfinite(s)) return 1.0f;
    if (std::fabs(s) < kMinHostScale) return s < 0 ? -kMinHostScale : kMinHostScale;
    return static_cast<float>(s);
}

// What the host's scale becomes under keys. The file keeps three parts of a
// node apart: a translation, a rotation matrix and one scale. The host node
// held that rotation matrix as a turn and, for a stretch or a mirror in it,
// a scale along axes of its own (`held`, which also carries the file's
// scale). Rotation keys take the place of the whole matrix, its stretch and
// mirror with it, and leave the file's scale alone, its sign (a mirror of
// its own) included; scale keys take the place of the file's scale alone,
// and leave the matrix's stretch and mirror where they were.
class ScaleUnderKeys {
public:
    ScaleUnderKeys(const NifImporter::KeySpace& space, const ScaleValue& held)
        : space(space), held(held) {}

    // The static scale once rotation keys have replaced the matrix.
    ScaleValue Turned() const {
        if (!space.knownScale) {
            // Keys with no block: the file's scale is all the host shows.
            const double mean =
                (std::fabs(held.s.x) + std::fabs(held.s.y) + std::fabs(held.s.z)) / 3;
            return Uniform(mean);
        }
        return Uniform(static_cast<double>(space.scale) * space.frame.factor);
    }

    // The host's value of the file's scale key v.
    ScaleValue Key(float v, bool turned) const {
        const double factor = space.knownScale ? space.frame.factor : 1.0;
        if (turned || !space.knownScale || IsPlainScale(held) ||
            !(std::fabs(space.scale) >= kMinHostScale))
            return Uniform(static_cast<double>(v) * factor);
        // The held scale is the file's scale times the matrix's stretch.
        const double k = static_cast<double>(v) / space.scale;
        return ScaleValue(Point3(HostScale(held.s.x * k), HostScale(held.s.y * k),
                                 HostScale(held.s.z * k)),
                          held.q);
    }

private:
    static ScaleValue Uniform(double s) {
        const float v = HostScale(s);
        return ScaleValue(Point3(v, v, v), Quat(0, 0, 0, 1));
    }

    const NifImporter::KeySpace& space;
    ScaleValue held;
};

bool SameScale(const ScaleValue& a, const ScaleValue& b) { return a.s == b.s && a.q == b.q; }

void SetStaticScale(Control* tm, const ScaleValue& wanted) {
    Control* scale = tm->GetScaleController();
    if (!scale) return;
    ScaleValue value = wanted;
    if (!SameScale(HeldScale(tm), value)) scale->SetValue(0, &value, 1, CTRL_ABSOLUTE);
}

template <class K>
bool SetScaleKeys(Control* tm, Class_ID scaleClass, const std::vector<AnimKey<float>>& keys,
                  float offset, const ScaleUnderKeys& scales, bool turned) {
    return SetKeys<K>(PrepareScaleController(tm, scaleClass), keys, offset,
               [&](K& record, const AnimKey<float>& key) {
                   record.val = scales.Key(key.data, turned);
               });
}

// The keyframe data that drives the object, as the file's engine finds it:
// the first transform controller decides alone, through its interpolator,
// even when it has no keys (a keyframe controller behind it is not looked
// at); otherwise the first keyframe controller.
BlockRef<NiKeyframeData> KeyframeDataOf(const NiObjectNET& object) {
    const auto controllers = object.GetControllers();
    for (const auto& controller : controllers) {
        const BlockRef<NiTransformController> transform =
            CastBlock<NiTransformController>(controller);
        if (!transform) continue;
        const BlockRef<NiTransformInterpolator> interpolator =
            CastBlock<NiTransformInterpolator>(transform->GetInterpolator());
        return interpolator ? CastBlock<NiKeyframeData>(interpolator->GetData())
                            : BlockRef<NiKeyframeData>();
    }
    for (const auto& controller : controllers)
        if (const BlockRef<NiKeyframeController> keyframe =
                CastBlock<NiKeyframeController>(controller))
            return keyframe->GetData();
    return BlockRef<NiKeyframeData>();
}

} // namespace

// Every object of every root's tree, wherever it is, the roots themselves
// included: a root with a placement of its own has a host node of its own.
bool NifImporter::ImportAnimation() {
    if (!EnableAnimations) return false;
    return ImportAnimationTree(CastBlocks<NiObjectNET>(ImportRoots()));
}

// Depth first, each object before its children and its children before its
// next sibling, on an explicit stack so that a deep file cannot exhaust the
// call stack. An object is entered once per walk: a damaged file can make a
// node its own descendant, and a second visit would write the same keys.
// Where each object's keys go is worked out before any keys are written:
// a parent's keys move it at time 0, and the frames are those of the
// static placement.
bool NifImporter::ImportAnimationTree(const std::vector<BlockRef<NiObjectNET>>& objects) {
    struct Planned {
        BlockRef<NiObjectNET> object;
        BlockRef<NiKeyframeData> data;
        Control* tm;
        KeySpace space;
    };
    std::vector<Planned> plan;
    std::set<const NiObject*> visited;
    std::vector<BlockRef<NiObjectNET>> pending(objects.rbegin(), objects.rend());
    while (!pending.empty()) {
        const BlockRef<NiObjectNET> object = std::move(pending.back());
        pending.pop_back();
        if (!object || !visited.insert(object.Get()).second) continue;
        if (BlockRef<NiKeyframeData> data = KeyframeDataOf(*object))
            if (Control* tm = FindAnimatableTM(object))
                plan.push_back({object, std::move(data), tm, KeySpaceOf(object)});
        if (const BlockRef<NiNode> node = CastBlock<NiNode>(object)) {
            const std::vector<BlockRef<NiObjectNET>> children =
                CastBlocks<NiObjectNET>(node->GetChildren());
            pending.insert(pending.end(), children.rbegin(), children.rend());
        }
    }
    bool imported = false;
    for (const Planned& step : plan)
        if (ApplyKeyframes(step.tm, step.data, 0.0f, step.space)) imported = true;
    return imported;
}

bool NifImporter::ImportNodeAnimation(const BlockRef<NiObjectNET>& object) {
    if (!object) return false;
    Control* tm = FindAnimatableTM(object);
    if (!tm) return false;
    const BlockRef<NiKeyframeData> data = KeyframeDataOf(*object);
    return data ? ApplyKeyframes(tm, data, 0.0f, KeySpaceOf(object)) : false;
}

Control* NifImporter::FindAnimatableTM(const BlockRef<NiObjectNET>& object) const {
    INode* node = FindHostNode(object);
    if (!node) return nullptr;
    Control* tm = node->GetTMController();
    // A Biped's parts are driven by the Biped itself.
    if (!tm || IsBipedController(tm)) return nullptr;
    return tm;
}

NifImporter::KeySpace NifImporter::KeySpaceOf(const BlockRef<NiObjectNET>& object) const {
    KeySpace space;
    const BlockRef<NiAVObject> placed = CastBlock<NiAVObject>(object);
    INode* node = FindHostNode(object);
    if (!placed || !node) return space;
    space.knownScale = true;
    space.scale = placed->GetLocalScale();
    // The usual case: linked under the parent block's own host node, or at
    // the top of both. The keys fit as they are.
    INode* hostParent = node->GetParentNode();
    if (hostParent && hostParent->IsRootNode()) hostParent = nullptr;
    const BlockRef<NiNode> parent = placed->GetParent();
    if (parent ? hostParent && HostNodeOf(parent.Get()) == hostParent : !hostParent) return space;
    try {
        // A host node from before the import keeps the host parent it had; a
        // root with no host node of its own places nothing; the parent of a
        // mesh may have failed to import.
        const Mat44 parentWorld = parent ? parent->GetWorldTransform() : Mat44();
        space.frame = FrameChangeOf(parentWorld, hostParent ? hostParent->GetNodeTM(0) : Matrix3());
    } catch (std::exception&) {
        // A parent chain that leads back into itself places nothing: the
        // keys go as they are.
    }
    return space;
}

bool NifImporter::ApplyKeyframes(Control* tm, const BlockRef<NiKeyframeData>& data, float offset) {
    return ApplyKeyframes(tm, data, offset, KeySpace());
}

bool NifImporter::ApplyKeyframes(Control* tm, const BlockRef<NiKeyframeData>& data, float offset,
                                 const KeySpace& space) {
    if (!tm || !data) return true;
    const ScaleUnderKeys scales(space, HeldScale(tm));

    switch (TypeNumber(data->GetTranslationType())) {
    case kLinear:
        SetPositionKeys<LinearFloatKey>(tm, kLinearFloat,
                                        Carried(data->GetTranslationKeys(), space.frame), offset);
        break;
    case kQuadratic:
    case kXyzRotation:
        SetPositionKeys<BezierFloatKey>(tm, kBezierFloat,
                                        Carried(data->GetTranslationKeys(), space.frame), offset);
        break;
    case kTbc:
        SetPositionKeys<TcbFloatKey>(tm, kTcbFloat,
                                     Carried(data->GetTranslationKeys(), space.frame), offset);
        break;
    default:
        break;
    }

    bool turned = false;
    switch (TypeNumber(data->GetRotationType())) {
    case kLinear:
        turned = SetRotationKeys<LinearRotationKey>(
            tm, kLinearRotation, kLinearFloat, Carried(data->GetQuaternionKeys(), space.frame),
            offset);
        break;
    case kQuadratic:
        turned = SetRotationKeys<BezierRotationKey>(
            tm, kBezierRotation, kBezierFloat, Carried(data->GetQuaternionKeys(), space.frame),
            offset);
        break;
    case kTbc:
        // The host's Bezier rotation keys hold no tension, continuity or
        // bias: only the times and values of the file's keys remain.
        if (ReplaceTCBRotationWithBezier)
            turned = SetRotationKeys<BezierRotationKey>(
                tm, kBezierRotation, kBezierFloat,
                Carried(data->GetQuaternionKeys(), space.frame), offset);
        else
            turned = SetRotationKeys<TcbRotationKey>(
                tm, kTcbRotation, kTcbFloat, Carried(data->GetQuaternionKeys(), space.frame),
                offset);
        break;
    case kXyzRotation:
        // Three angles each keyed on its own: a turn between the parents'
        // frames has no per-axis form, so they go as the file holds them.
        if (Control* rotation = PrepareRotationController(tm, kEulerXYZ, kBezierFloat)) {
            // The Euler controller's own axis controllers must take Bezier
            // keys too, as the position's do.
            PrepareAxisControllers(rotation, kBezierFloat);
            const auto subs = AxisControllers(rotation);
            const bool x = SetKeys<BezierFloatKey>(subs[0], data->GetXRotationKeys(), offset);
            const bool y = SetKeys<BezierFloatKey>(subs[1], data->GetYRotationKeys(), offset);
            const bool z = SetKeys<BezierFloatKey>(subs[2], data->GetZRotationKeys(), offset);
            turned = x || y || z;
        }
        break;
    default:
        break;
    }

    bool scaleKeyed = false;
    switch (TypeNumber(data->GetScaleType())) {
    case kLinear:
        scaleKeyed = SetScaleKeys<LinearScaleKey>(tm, kLinearScale, data->GetScaleKeys(), offset,
                                                  scales, turned);
        break;
    case kQuadratic:
    case kXyzRotation:
        scaleKeyed = SetScaleKeys<BezierScaleKey>(tm, kBezierScale, data->GetScaleKeys(), offset,
                                                  scales, turned);
        break;
    case kTbc:
        scaleKeyed = SetScaleKeys<TcbScaleKey>(tm, kTcbScale, data->GetScaleKeys(), offset, scales,
                                               turned);
        break;
    default:
        break;
    }
    if (turned && !scaleKeyed) SetStaticScale(tm, scales.Turned());
    return true;
}
