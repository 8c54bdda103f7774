/*
 * Checks the keys of an imported host scene against the keys in the model file, with both sides
 * carried into world space. File() walks the tree for objects with keys, imports the path through
 * a callback, then pairs each object with a host node of the same name and a fitting kind.
 * ObjectCheck puts one key at a time into the pose at time 0, on both sides, and measures how far
 * the two world transforms lie apart. Transforms act on row vectors, so the left factor of a
 * product applies first. The counters add up over calls to File(), so Summary() belongs after the
 * last one.
 */
#include "AnimationCheck.h"

#include "blocks/anim/NiInterpolators.h"
#include "blocks/anim/NiKeyframeController.h"
#include "blocks/anim/NiKeyframeData.h"
#include "blocks/anim/NiTransformController.h"
#include "blocks/scene/NiNode.h"
#include "blocks/scene/NiTriShape.h"
#include "blocks/scene/NiTriStrips.h"
#include "host/sdk.h"
#include "host/testing.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <map>
#include <optional>
#include <set>
#include <type_traits>
#include <variant>

using namespace Vornik;

namespace {

// The placement check's tolerances: 1e-4 of the model's size for a
// position, 1e-4 of an axis's length in the file (at least kAxisFloor) for
// each axis.
constexpr double kTolerance = 1e-4;
// A shorter axis is measured against this floor, so that a near-zero scale does not blow up
// rounding errors. For an axis of length 0.01 that is 5e-6 off, the error is 5e-6 / 0.1 = 5e-5 and
// passes; against 0.01 it would be 5e-4 and fail.
constexpr double kAxisFloor = 0.1;
constexpr double kFramesPerSecond = 30.0;

// ---- Affine transforms in double, rows as in the file -----------------------

struct Affine {
    // A point p maps to p * m + t, and row i is where axis i ends up. The defaults are the
    // identity, which stands for the parent of an object that has none.
    double m[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    double t[3] = {0, 0, 0};
};

// a first, then b.
Affine Mul(const Affine& a, const Affine& b) {
    Affine c;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            c.m[i][j] = 0;
            for (int k = 0; k < 3; ++k)
                c.m[i][j] += a.m[i][k] * b.m[k][j];
        }
    for (int j = 0; j < 3; ++j) {
        // The translation of a passes through the rows of b before b's own is added. With a.t =
        // (1, 0, 0) and b a scale of 2 moved by (0, 0, 5), c.t is (2, 0, 5).
        c.t[j] = b.t[j];
        for (int k = 0; k < 3; ++k)
            c.t[j] += a.t[k] * b.m[k][j];
    }
    return c;
}

using Rows = std::array<std::array<double, 3>, 3>;

// scale, then the rows, then the translation.
Affine Local(const Float3& translation, const Rows& rows, double scale) {
    Affine a;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            a.m[i][j] = scale * rows[i][j];
    a.t[0] = translation.x;
    a.t[1] = translation.y;
    a.t[2] = translation.z;
    return a;
}

Rows RowsOf(const Mat33& m) {
    Rows r;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            r[i][j] = m.m[i][j];
    return r;
}

Rows Times(const Rows& a, const Rows& b) {
    Rows c{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            for (int k = 0; k < 3; ++k)
                c[i][j] += a[i][k] * b[k][j];
    return c;
}

// The rows of the rotation a key quaternion (w, x, y, z) stands for: the
// transpose of the matrix the format gives for it, of the unit quaternion.
Rows RowsOf(const Quaternion& q) {
    // Dividing by the length keeps a key that is not normalized from adding a scale to the rows. A
    // length of zero gives w = 1, the identity, instead of a division by zero.
    const double l = std::sqrt(double(q.w) * q.w + double(q.x) * q.x + double(q.y) * q.y +
                               double(q.z) * q.z);
    const double w = l > 0 ? q.w / l : 1, x = l > 0 ? q.x / l : 0, y = l > 0 ? q.y / l : 0,
                 z = l > 0 ? q.z / l : 0;
    // A quarter turn about z has w = z = 0.7071, which gives the rows (0, 1, 0), (-1, 0, 0), (0,
    // 0, 1): the x axis moves onto y.
    return Rows{{{w * w + x * x - y * y - z * z, 2 * (x * y + w * z), 2 * (x * z - w * y)},
                 {2 * (x * y - w * z), w * w - x * x + y * y - z * z, 2 * (y * z + w * x)},
                 {2 * (x * z + w * y), 2 * (y * z - w * x), w * w - x * x - y * y + z * z}}};
}

// Per-axis angles in radians: about x, then y, then z, each turning
// counter-clockwise seen from the axis's tip.
Rows EulerRows(const std::array<double, 3>& a) {
    const double cx = std::cos(a[0]), sx = std::sin(a[0]);
    const double cy = std::cos(a[1]), sy = std::sin(a[1]);
    const double cz = std::cos(a[2]), sz = std::sin(a[2]);
    const Rows rx{{{1, 0, 0}, {0, cx, sx}, {0, -sx, cx}}};
    const Rows ry{{{cy, 0, -sy}, {0, 1, 0}, {sy, 0, cy}}};
    const Rows rz{{{cz, sz, 0}, {-sz, cz, 0}, {0, 0, 1}}};
    // x turns first because it is the left factor. HostEuler multiplies in the same order, and the
    // two have to stay in step or each keyed angle beside another non-zero one would seem off.
    return Times(Times(rx, ry), rz);
}

Affine FromHost(const Matrix3& m) {
    Affine a;
    for (int i = 0; i < 3; ++i) {
        const Point3 r = m.GetRow(i);
        a.m[i][0] = r.x;
        a.m[i][1] = r.y;
        a.m[i][2] = r.z;
    }
    // The host matrix has four rows, and the last one is the translation.
    const Point3 t = m.GetRow(3);
    a.t[0] = t.x;
    a.t[1] = t.y;
    a.t[2] = t.z;
    return a;
}

double Distance(const double* a, const double* b) {
    const double dx = a[0] - b[0], dy = a[1] - b[1], dz = a[2] - b[2];
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// As the placement check measures a node: the position against the model's
// size, each axis against its own length in the file.
double Error(const Affine& host, const Affine& file, double size) {
    // Being 0.02 units off in a model of size 100 gives 2e-4, twice the tolerance. The size is a
    // divisor, so it has to be above zero.
    double worst = Distance(host.t, file.t) / size;
    for (int i = 0; i < 3; ++i) {
        const double zero[3] = {0, 0, 0};
        // A row carries both the direction and the length of an axis, so a wrong rotation and a
        // wrong scale both show here. The result is the largest of the four errors, not their sum.
        worst = std::max(worst, Distance(host.m[i], file.m[i]) /
                                    std::max(Distance(file.m[i], zero), kAxisFloor));
    }
    return std::isnan(worst) ? INFINITY : worst;
}

// The tick nearest the key's time, at 30 frames per second.
long long NearestTick(float seconds) {
    // With 160 ticks per frame, 0.51 s gives 0.51 * 30 * 160 = tick 2448. A time that is not
    // finite counts as tick 0, since its cast to an integer would be undefined.
    const double ticks = std::round(double(seconds) * kFramesPerSecond * GetTicksPerFrame());
    return std::isfinite(ticks) ? static_cast<long long>(ticks) : 0;
}

// ---- The file's side ----------------------------------------------------------

enum class Channel { Translation, Rotation, Scale };
const char* ChannelName(Channel c) {
    return c == Channel::Translation ? "position" : c == Channel::Rotation ? "rotation" : "scale";
}

// The data that animates the object: the first transform controller
// decides, through its transform interpolator; otherwise the first
// keyframe controller.
BlockRef<NiKeyframeData> DataOf(const NiObjectNET& object) {
    const auto controllers = object.GetControllers();
    for (const auto& c : controllers)
        if (const auto transform = CastBlock<NiTransformController>(c)) {
            const auto interpolator =
                CastBlock<NiTransformInterpolator>(transform->GetInterpolator());
            // This returns even when the interpolator is missing, so a keyframe controller
            // elsewhere in the list has no say once a transform controller is found.
            return interpolator ? CastBlock<NiKeyframeData>(interpolator->GetData())
                                : BlockRef<NiKeyframeData>();
        }
    for (const auto& c : controllers)
        if (const auto keyframe = CastBlock<NiKeyframeController>(c)) return keyframe->GetData();
    return BlockRef<NiKeyframeData>();
}

bool Keyed(KeyType type) {
    // A type outside 1 to 4 means the channel has no keys, and FileTracks then leaves its list
    // empty without reading the block's keys.
    const auto n = static_cast<uint32_t>(type);
    return n >= 1 && n <= 4;
}

// The key that holds at time 0: the last at or before it, else the first.
template <class T> const AnimKey<T>* AtZero(const std::vector<AnimKey<T>>& keys) {
    // The whole list is scanned, so the keys need not be sorted, and ticks are compared instead of
    // seconds, so a key a hair after 0 still counts as at 0. Of two keys on one tick the later in
    // the list wins. Keys at -1, 0 and 1 s give the second; keys at 0.5 and 1 s give the first.
    // The result points into the vector and is valid only while that stays unchanged; it is null
    // for an empty list.
    const AnimKey<T>* best = nullptr;
    for (const auto& k : keys)
        if (NearestTick(k.time) <= 0 && (!best || NearestTick(k.time) >= NearestTick(best->time)))
            best = &k;
    return best ? best : keys.empty() ? nullptr : &keys.front();
}

// One object's keys and what stands at time 0.
struct FileTracks {
    std::vector<AnimKey<Float3>> translation;
    std::vector<AnimKey<Quaternion>> rotation;
    // Set from the rotation type alone, so it can be true while all three angle lists are empty.
    // Any() therefore looks at the lists and not at this flag.
    bool euler = false;
    std::array<std::vector<AnimKey<float>>, 3> angles;
    std::vector<AnimKey<float>> scale;

    explicit FileTracks(const BlockRef<NiKeyframeData>& data) {
        if (!data) return;
        if (Keyed(data->GetTranslationType())) translation = data->GetTranslationKeys();
        const auto rotationType = static_cast<uint32_t>(data->GetRotationType());
        // Type 4 has to be tested before Keyed, which accepts it too. It stands for three lists of
        // angles in place of one list of quaternions.
        if (rotationType == 4) {
            euler = true;
            angles = {data->GetXRotationKeys(), data->GetYRotationKeys(),
                      data->GetZRotationKeys()};
        } else if (Keyed(data->GetRotationType())) {
            rotation = data->GetQuaternionKeys();
        }
        if (Keyed(data->GetScaleType())) scale = data->GetScaleKeys();
    }
    bool Any() const {
        return !translation.empty() || !rotation.empty() || !scale.empty() ||
               std::any_of(angles.begin(), angles.end(), [](const auto& a) { return !a.empty(); });
    }
};

// The parts of an object's local transform.
struct Parts {
    Float3 translation;
    Rows rows;
    double scale = 1;
    Affine Matrix() const { return Local(translation, rows, scale); }
};

std::array<double, 3> AnglesAtZero(const FileTracks& tracks) {
    // An axis without keys stays at angle 0.
    std::array<double, 3> a{};
    for (int i = 0; i < 3; ++i)
        if (const auto* k = AtZero(tracks.angles[i])) a[i] = k->data;
    return a;
}

// The object's parts at time 0: each keyed part as its keys give it then.
Parts FileAtZero(const NiAVObject& object, const FileTracks& tracks) {
    // The stored transform is the starting point, and only parts with keys are replaced. An object
    // with nothing but translation keys keeps its stored rotation and scale.
    Parts p{object.GetLocalTranslation(), RowsOf(object.GetLocalRotation()),
            object.GetLocalScale()};
    if (const auto* k = AtZero(tracks.translation)) p.translation = k->data;
    // The three angles replace the stored rotation as a whole; they are not added to it.
    if (tracks.euler)
        p.rows = EulerRows(AnglesAtZero(tracks));
    else if (const auto* k = AtZero(tracks.rotation))
        p.rows = RowsOf(k->data);
    if (const auto* k = AtZero(tracks.scale)) p.scale = k->data;
    return p;
}

// The world transform of the object's parent at time 0; none for a parent
// chain that leads back into itself.
std::optional<Affine> FileParentAtZero(const NiAVObject& object) {
    // The climb goes from the nearest parent up to the root and multiplies each new transform on
    // the right, so the nearest one applies first. The object's own transform is not included, and
    // without a parent the result is the identity.
    Affine world;
    std::set<const NiAVObject*> seen{&object};
    for (const NiAVObject* p = object.GetParentPointer(); p; p = p->GetParentPointer()) {
        // The object itself is in the set from the start, so a chain that comes back to it, or to
        // one of its parents, ends here instead of looping for ever.
        if (!seen.insert(p).second) return std::nullopt;
        world = Mul(world, FileAtZero(*p, FileTracks(DataOf(*p))).Matrix());
    }
    return world;
}

// ---- The host's side ------------------------------------------------------------

using host::test::Part;

Matrix3 HostScaleMatrix(const ScaleValue& s) {
    // A host scale may act along axes turned by q. The product below turns into those axes, scales
    // there and turns back; with q the identity the plain scale is enough.
    if (s.q.IsIdentity()) return ScaleMatrix(s.s);
    Matrix3 r;
    s.q.MakeMatrix(r);
    return Inverse(r) * ScaleMatrix(s.s) * r;
}

struct HostParts {
    Point3 position;
    Quat rotation;
    ScaleValue scale;
    Affine Matrix() const {
        Matrix3 r;
        rotation.MakeMatrix(r);
        // Scale, then rotation, then translation, the same order Local uses for the file's side.
        return FromHost(HostScaleMatrix(scale) * r * TransMatrix(position));
    }
};

template <class V> V ValueAtZero(Control* c, V value) {
    // Without a controller the value passed in comes back unchanged, so callers pass the default
    // of the part they ask for. CTRL_ABSOLUTE asks for the value itself, not for one applied on
    // top of the input.
    if (c) {
        Interval valid = FOREVER;
        c->GetValue(0, &value, valid, CTRL_ABSOLUTE);
    }
    return value;
}

HostParts HostAtZero(INode* node) {
    using host::test::ControllerOf;
    return {ValueAtZero(ControllerOf(node, Part::Position), Point3()),
            ValueAtZero(ControllerOf(node, Part::Rotation), Quat()),
            ValueAtZero(ControllerOf(node, Part::Scale), ScaleValue(Point3(1, 1, 1)))};
}

Affine HostParentAtZero(INode* node) {
    INode* parent = node->GetParentNode();
    // The scene's root node is not taken as a parent, so a top-level node gets the identity, like
    // a file object without a parent.
    return parent && !parent->IsRootNode() ? FromHost(host::test::WorldTM(parent, 0)) : Affine();
}

// One host key: its time and its value as the controller takes it.
struct HostKey {
    // Only the field that fits the kind of key is filled besides the time; the others keep their
    // defaults and must not be read.
    TimeValue time = 0;
    float number = 0;
    Quat rotation;
    ScaleValue scale;
};

HostKey HostKeyOf(const host::test::KeyRecord& record) {
    // The branch is chosen at compile time from the record's type. What is neither a listed float
    // key nor a listed rotation key is taken as a scale key, so a new kind of key has to be added
    // to the right list here.
    return std::visit(
        [](const auto& k) {
            using K = std::decay_t<decltype(k)>;
            HostKey h;
            h.time = k.time;
            if constexpr (std::is_same_v<K, LinearFloatKey> || std::is_same_v<K, BezierFloatKey> ||
                          std::is_same_v<K, TcbFloatKey>)
                h.number = k.val;
            else if constexpr (std::is_same_v<K, TcbRotationKey>)
                h.rotation = Quat(k.val);
            else if constexpr (std::is_same_v<K, LinearRotationKey> ||
                               std::is_same_v<K, BezierRotationKey>)
                h.rotation = k.val;
            else
                h.scale = k.val;
            return h;
        },
        record);
}

// An axis of 0 to 2 asks for the keys of one axis of the part; -1 asks for the keys of the part as
// a whole, as the quaternion and scale channels do.
std::vector<HostKey> HostKeys(INode* node, Part part, int axis = -1) {
    std::vector<HostKey> keys;
    for (const auto& record : host::test::Keys(node, part, axis))
        keys.push_back(HostKeyOf(record));
    return keys;
}

float HostAngleAtZero(INode* node, int axis) {
    return ValueAtZero(host::test::ControllerOf(node, Part::Rotation, axis), 0.0f);
}

Quat HostEuler(const std::array<float, 3>& a) {
    return QFromAngAxis(a[0], Point3(1, 0, 0)) * QFromAngAxis(a[1], Point3(0, 1, 0)) *
           QFromAngAxis(a[2], Point3(0, 0, 1));
}

// ---- One object against its host node ----------------------------------------

// What one channel of one object came to.
struct ChannelResult {
    explicit ChannelResult(Channel c) : channel(c) {}
    Channel channel;
    long long keys = 0, off = 0;
    // Covers only keys that had a host key to compare with, so it can be 0 while off is not; the
    // note then tells why.
    double worst = 0;
    std::string note; // the first miss of a kind the error does not show
};

class ObjectCheck {
public:
    // Only references to the object and its tracks are kept, so both must outlive the check. The
    // pose at time 0 is worked out once here, since each key comparison starts from a copy of it.
    ObjectCheck(const NiAVObject& object, const FileTracks& tracks, const Affine& fileParent,
                double size)
        : object(object), tracks(tracks), fileParent(fileParent), size(size),
          zero(FileAtZero(object, tracks)) {}

    // The channels of the object against the host node.
    std::vector<ChannelResult> Against(INode* node) const {
        std::vector<ChannelResult> results;
        // The host's pose and parent at time 0 are the same for all keys of the node, so they are
        // read once before the channels are gone through.
        const HostParts hostZero = HostAtZero(node);
        const Affine hostParent = HostParentAtZero(node);
        // Counts one key and judges it. The caller has already put the key's value into both
        // poses, or passes a null key when the host has none, in which case the host pose is not
        // looked at.
        auto compare = [&](ChannelResult& r, float time, const Parts& file, const HostKey* key,
                           const HostParts& host) {
            ++r.keys;
            if (!key) {
                ++r.off;
                if (r.note.empty()) r.note = "no host key";
                return;
            }
            const double error = Error(Mul(host.Matrix(), hostParent),
                                       Mul(file.Matrix(), fileParent), size);
            // A key on the wrong tick is off even if its value is right.
            const bool tickOff = key->time != NearestTick(time);
            if (tickOff && r.note.empty()) {
                char text[96];
                std::snprintf(text, sizeof text, "tick %d for %lld", static_cast<int>(key->time),
                              NearestTick(time));
                r.note = text;
            }
            r.worst = std::max(r.worst, error);
            // A key that misses in both tick and value adds one to off, not two.
            if (tickOff || !(error <= kTolerance)) ++r.off;
        };

        if (!tracks.translation.empty()) {
            ChannelResult r(Channel::Translation);
            // The host keys each position axis on its own, so the i-th keys of the three axes
            // together are set against the i-th key of the file.
            const std::array<std::vector<HostKey>, 3> axes = {HostKeys(node, Part::Position, 0),
                                                              HostKeys(node, Part::Position, 1),
                                                              HostKeys(node, Part::Position, 2)};
            for (std::size_t i = 0; i < tracks.translation.size(); ++i) {
                const auto& key = tracks.translation[i];
                Parts file = zero;
                file.translation = key.data;
                HostParts host = hostZero;
                // Stays null when an axis has too few keys or the three times differ, and compare
                // then counts the key as having no host key. Ticks 0, 160 and 160 at the same
                // index would be such a case.
                const HostKey* hostKey = nullptr;
                if (i < axes[0].size() && i < axes[1].size() && i < axes[2].size()) {
                    host.position = Point3(axes[0][i].number, axes[1][i].number, axes[2][i].number);
                    // The three axes are keyed together.
                    hostKey = axes[1][i].time == axes[0][i].time &&
                                      axes[2][i].time == axes[0][i].time
                                  ? &axes[0][i]
                                  : nullptr;
                }
                compare(r, key.time, file, hostKey, host);
            }
            results.push_back(r);
        }

        if (!tracks.rotation.empty()) {
            ChannelResult r(Channel::Rotation);
            const std::vector<HostKey> keys = HostKeys(node, Part::Rotation);
            // Keys are paired by index, not by time. If the host lacks the second of three keys,
            // the second file key meets the third host key on the wrong tick and the third finds
            // none, so two are off.
            for (std::size_t i = 0; i < tracks.rotation.size(); ++i) {
                Parts file = zero;
                file.rows = RowsOf(tracks.rotation[i].data);
                HostParts host = hostZero;
                if (i < keys.size()) host.rotation = keys[i].rotation;
                compare(r, tracks.rotation[i].time, file, i < keys.size() ? &keys[i] : nullptr,
                        host);
            }
            results.push_back(r);
        }

        if (tracks.euler) {
            ChannelResult r(Channel::Rotation);
            const std::array<double, 3> fileZero = AnglesAtZero(tracks);
            const std::array<float, 3> hostAngles = {
                HostAngleAtZero(node, 0), HostAngleAtZero(node, 1), HostAngleAtZero(node, 2)};
            for (int axis = 0; axis < 3; ++axis) {
                const std::vector<HostKey> keys = HostKeys(node, Part::Rotation, axis);
                for (std::size_t i = 0; i < tracks.angles[axis].size(); ++i) {
                    const auto& key = tracks.angles[axis][i];
                    // An angle key sets one axis while the other two stand as they do at time 0.
                    // For an x key of 30 degrees with y at 10 and z at 0, both sides are compared
                    // at (30, 10, 0).
                    std::array<double, 3> fileAngles = fileZero;
                    fileAngles[axis] = key.data;
                    Parts file = zero;
                    file.rows = EulerRows(fileAngles);
                    HostParts host = hostZero;
                    std::array<float, 3> angles = hostAngles;
                    if (i < keys.size()) angles[axis] = keys[i].number;
                    host.rotation = HostEuler(angles);
                    compare(r, key.time, file, i < keys.size() ? &keys[i] : nullptr, host);
                }
            }
            // The three axes share one result. It is dropped when none of them has a key, which
            // the euler flag does not rule out.
            if (r.keys) results.push_back(r);
        }

        if (!tracks.scale.empty()) {
            ChannelResult r(Channel::Scale);
            const std::vector<HostKey> keys = HostKeys(node, Part::Scale);
            for (std::size_t i = 0; i < tracks.scale.size(); ++i) {
                Parts file = zero;
                file.scale = tracks.scale[i].data;
                // The host key brings its whole ScaleValue, so a host scale that differs between
                // the axes shows as an error against the file's single number.
                HostParts host = hostZero;
                if (i < keys.size()) host.scale = keys[i].scale;
                compare(r, tracks.scale[i].time, file, i < keys.size() ? &keys[i] : nullptr, host);
            }
            results.push_back(r);
        }
        return results;
    }

    // Every channel with no host node at all.
    std::vector<ChannelResult> Missing() const {
        std::vector<ChannelResult> results;
        auto add = [&](Channel c, std::size_t n) {
            if (!n) return;
            ChannelResult r(c);
            // Each key counts as off and the worst error stays 0. File() starts from this result
            // and keeps it when no host node can be tried.
            r.keys = r.off = static_cast<long long>(n);
            r.note = "no host node";
            results.push_back(r);
        };
        add(Channel::Translation, tracks.translation.size());
        add(Channel::Rotation, tracks.rotation.size() + tracks.angles[0].size() +
                                   tracks.angles[1].size() + tracks.angles[2].size());
        add(Channel::Scale, tracks.scale.size());
        return results;
    }

private:
    const NiAVObject& object;
    const FileTracks& tracks;
    Affine fileParent;
    double size;
    Parts zero;
};

long long OffIn(const std::vector<ChannelResult>& results) {
    long long off = 0;
    for (const auto& r : results)
        off += r.off;
    return off;
}

double WorstIn(const std::vector<ChannelResult>& results) {
    double worst = 0;
    for (const auto& r : results)
        worst = std::max(worst, r.worst);
    return worst;
}

bool IsShape(const NiAVObject& object) {
    return dynamic_cast<const NiTriShape*>(&object) || dynamic_cast<const NiTriStrips*>(&object);
}

bool Fits(const NiAVObject& object, INode* node) {
    using host::test::NodeKind;
    // A shape can only be paired with a mesh and any other object only with a helper or bone, so a
    // group and a mesh of one name are not mixed up.
    const NodeKind kind = host::test::Kind(node);
    if (IsShape(object)) return kind == NodeKind::Mesh;
    return kind == NodeKind::Dummy || kind == NodeKind::Bone || kind == NodeKind::BipedPart;
}

} // namespace

void AnimationCheck::File(const std::string& path, const std::vector<BlockRef<NiObject>>& roots,
                          double size) {
    // The keyed objects the roots reach, in tree order.
    struct Item {
        BlockRef<NiAVObject> object;
        FileTracks tracks;
    };
    std::vector<Item> items;
    std::set<const NiObject*> seen;
    std::vector<BlockRef<NiAVObject>> stack;
    // Pushed from last to first so that the first root is popped first. The children below are
    // pushed the same way, which gives tree order.
    for (auto it = roots.rbegin(); it != roots.rend(); ++it)
        stack.push_back(CastBlock<NiAVObject>(*it));
    while (!stack.empty()) {
        const BlockRef<NiAVObject> object = std::move(stack.back());
        stack.pop_back();
        // A root that is not a NiAVObject arrives here as null. The set keeps a block reached by
        // two paths from being checked twice and ends any cycle among the children.
        if (!object || !seen.insert(object.Get()).second) continue;
        FileTracks tracks(DataOf(*object));
        if (tracks.Any()) items.push_back({object, std::move(tracks)});
        if (const auto node = CastBlock<NiNode>(object)) {
            const auto children = node->GetChildren();
            for (auto it = children.rbegin(); it != children.rend(); ++it)
                stack.push_back(*it);
        }
    }
    // A file without keys is neither imported nor counted.
    if (items.empty()) return;
    ++files;
    const int result = import(path);
    // A failed import is reported once and the check still goes on, so objects that find no node
    // in the scene are reported as well.
    if (result != 1) {
        if (!report(path, "file", "", "import result " + std::to_string(result))) ++unlisted;
    }

    // Read after the import, because that is what fills the scene.
    const std::vector<INode*> scene = host::test::SceneNodes();
    std::set<INode*> used;
    for (const Item& item : items) {
        ++nodes;
        const std::string name = item.object->GetName();
        const std::optional<Affine> fileParent = FileParentAtZero(*item.object);
        // For a parent chain that loops, the identity only serves to build the check. No node is
        // tried then, and the object is reported as having no host node.
        const ObjectCheck check(*item.object, item.tracks, fileParent.value_or(Affine()), size);
        // The host node of the name whose keys fit best.
        std::vector<ChannelResult> best = check.Missing();
        INode* bestNode = nullptr;
        if (fileParent)
            for (INode* n : scene) {
                if (used.count(n) || name != n->GetName() || !Fits(*item.object, n)) continue;
                std::vector<ChannelResult> results = check.Against(n);
                // The first candidate replaces the result of Missing() even if all its keys are
                // off. After that fewer misses win, then the smaller worst error, and a full tie
                // keeps the node met first.
                if (!bestNode || OffIn(results) < OffIn(best) ||
                    (OffIn(results) == OffIn(best) && WorstIn(results) < WorstIn(best))) {
                    best = std::move(results);
                    bestNode = n;
                }
            }
        // A host node serves one object only, so two objects of one name need two nodes, and the
        // one earlier in the tree chooses first.
        if (bestNode) used.insert(bestNode);
        for (const ChannelResult& r : best) {
            keyTimes += r.keys;
            off += r.off;
            if (!r.off) continue;
            char detail[160];
            // Reads like "2 of 5 key times off, error 0.00012, no host key". Longer text is cut to
            // fit the buffer.
            std::snprintf(detail, sizeof detail, "%lld of %lld key times off, error %.3g%s%s", r.off,
                          r.keys, r.worst, r.note.empty() ? "" : ", ", r.note.c_str());
            if (!report(path, ChannelName(r.channel), name, detail)) ++unlisted;
        }
    }
}

bool AnimationCheck::Summary() const {
    std::cout << "animation: " << files << " files, " << nodes << " nodes, " << keyTimes
              << " key times, " << off << " off\n";
    // Misses the report callback knows add to off but not to unlisted, so this can be true while
    // off is above 0. A failed import that is not known makes it false even with off at 0.
    return unlisted == 0;
}
