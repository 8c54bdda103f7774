/*
 * Converts transforms between the library's Mat44 and the host's Matrix3 and decides what a host
 * node can hold of them. The arithmetic runs in double on Affine values, with points as row
 * vectors multiplied from the left, so a product reads in the order its factors are applied.
 * PlacementOf splits an affine into position, rotation and stretch, and HostPlacement::Matrix puts
 * them together again. FitHostNode compares that result with where the node stands and sets it
 * anew against its parent, while BakeResidualTransform moves into the mesh what the node's
 * placement still lacks. Both read the node's world matrix at time 0 when called, so a parent has
 * to be in place before its children, and a node before its mesh is baked.
 */
#include "plugin/HostTransform.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

// The controller must not be null; callers test it first.
bool IsBipedController(const Control* c) {
    const Class_ID id = c->ClassID();
    return id == Class_ID(0x9154, 0) || id == Class_ID(0x9156, 0) || id == Class_ID(0x3011, 0);
}

constexpr ULONG kBipedInterface = 0x00100111;

// Below this fraction of the volume its axis lengths span, a transform's
// axes count as flattened: no rotation and scale of the host's give it.
constexpr double kMinVolumeRatio = 1e-6;
// Relative differences below this are rounding, not placement.
constexpr double kSameEpsilon = 1e-5;

// ---- 3x3 and affine arithmetic in double, rows as in the library --------

using Row = std::array<double, 3>;
// Starts as all zeros. Mul and the inverse stretch in PlacementOf add into a fresh M3, and
// Identity3 sets only the diagonal, so all three depend on this.
struct M3 {
    std::array<Row, 3> r{};
};
// An affine transform: the 3x3 and the translation row.
struct Affine {
    // A default Affine is therefore the zero matrix, not the identity; code that wants the
    // identity assigns Identity3() to m itself.
    M3 m;
    Row t{};
};

M3 Identity3() {
    M3 m;
    for (int i = 0; i < 3; ++i)
        m.r[i][i] = 1;
    return m;
}
M3 Mul(const M3& a, const M3& b) {
    M3 c;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            for (int k = 0; k < 3; ++k)
                c.r[i][j] += a.r[i][k] * b.r[k][j];
    return c;
}
M3 Transposed(const M3& a) {
    M3 t;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            t.r[i][j] = a.r[j][i];
    return t;
}
double Dot(const Row& a, const Row& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
double Norm(const Row& a) { return std::sqrt(Dot(a, a)); }
Row Cross(const Row& a, const Row& b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
Row Scaled(const Row& a, double s) { return {a[0] * s, a[1] * s, a[2] * s}; }
Row Minus(const Row& a, const Row& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
// The signed volume of the three rows: negative when the transform mirrors, zero when the rows lie
// in one plane.
double Det(const M3& a) { return Dot(a.r[0], Cross(a.r[1], a.r[2])); }
// The transposed cofactors: the inverse times the determinant.
M3 Adjugate(const M3& a) {
    // Each cross product is square to two of the rows, so a times the result is the determinant on
    // the diagonal. For a diagonal of 2, 3, 4 the products give 12, 8, 6; divided by the
    // determinant 24 they are 1/2, 1/3, 1/4.
    const M3 cols{{Cross(a.r[1], a.r[2]), Cross(a.r[2], a.r[0]), Cross(a.r[0], a.r[1])}};
    return Transposed(cols);
}
// Applies the 3x3 only. A caller moving a point adds the translation afterwards; directions and
// normals go without it.
Row Apply(const Row& p, const M3& m) {
    Row out{};
    for (int j = 0; j < 3; ++j)
        out[j] = p[0] * m.r[0][j] + p[1] * m.r[1][j] + p[2] * m.r[2][j];
    return out;
}

Affine FromLibrary(const Vornik::Mat44& m) {
    Affine a;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            a.m.r[i][j] = m.m[i][j];
    a.t = {m.m[3][0], m.m[3][1], m.m[3][2]};
    return a;
}
Affine FromHost(const Matrix3& m) {
    Affine a;
    for (int i = 0; i < 3; ++i)
        a.m.r[i] = {m[i].x, m[i].y, m[i].z};
    a.t = {m[3].x, m[3].y, m[3].z};
    return a;
}
// a first, then b.
Affine Mul(const Affine& a, const Affine& b) {
    Affine c;
    c.m = Mul(a.m, b.m);
    // The translation of a is itself turned and scaled by b before b's own is added: a shift of
    // (1, 0, 0) followed by a scale of 2 and a shift of (0, 5, 0) ends at (2, 5, 0).
    const Row moved = Apply(a.t, b.m);
    for (int j = 0; j < 3; ++j)
        c.t[j] = moved[j] + b.t[j];
    return c;
}
// False for a flattened transform.
bool Invert(const Affine& a, Affine& inverse) {
    const double det = Det(a.m);
    // Written as a negated comparison so that NaN is refused along with zero. On false, inverse is
    // left as it was, so callers must not use it.
    if (!(std::fabs(det) > 0) || !std::isfinite(det)) return false;
    const M3 adj = Adjugate(a.m);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            inverse.m.r[i][j] = adj.r[i][j] / det;
    // From q = p * m + t follows p = q * inverse(m) - t * inverse(m), so the inverse's translation
    // is the old one taken through the inverted 3x3 and negated.
    const Row moved = Apply(a.t, inverse.m);
    inverse.t = {-moved[0], -moved[1], -moved[2]};
    return true;
}
double Largest(const Affine& a) {
    double largest = 0;
    for (const Row& row : a.m.r)
        largest = std::max(largest, Norm(row));
    return largest;
}
// The tolerance is relative: axes are measured against the longest axis of either side,
// translations also against the distance from the origin. With unit axes at a distance of 1000,
// positions up to 0.01 apart count as the same. NaN in either one compares as different.
bool Same(const Affine& a, const Affine& b) {
    const double size = std::max(Largest(a), Largest(b));
    for (int i = 0; i < 3; ++i)
        if (!(Norm(Minus(a.m.r[i], b.m.r[i])) <= kSameEpsilon * size)) return false;
    return Norm(Minus(a.t, b.t)) <= kSameEpsilon * std::max({size, Norm(a.t), Norm(b.t)});
}

// The eigenvalues and eigenvectors of a symmetric matrix (cyclic Jacobi):
// s = v * diag(values) * v^T, the vectors being v's columns.
void SymmetricEigen(M3 s, Row& values, M3& v) {
    v = Identity3();
    for (int sweep = 0; sweep < 50; ++sweep) {
        const double off = s.r[0][1] * s.r[0][1] + s.r[0][2] * s.r[0][2] + s.r[1][2] * s.r[1][2];
        const double diag = s.r[0][0] * s.r[0][0] + s.r[1][1] * s.r[1][1] + s.r[2][2] * s.r[2][2];
        // Both sums are of squares, so 1e-30 here means entries about 1e-15 of the diagonal, near
        // the limit of double. The limit of 50 sweeps ends the loop for input that never settles,
        // such as NaN.
        if (off <= 1e-30 * diag || off == 0) break;
        for (int p = 0; p < 2; ++p) {
            for (int q = p + 1; q < 3; ++q) {
                // Already zero: there is nothing to turn away, and theta would divide by it.
                if (s.r[p][q] == 0) continue;
                const double theta = (s.r[q][q] - s.r[p][p]) / (2 * s.r[p][q]);
                // The tangent of the smaller of the two angles that clear s[p][q], at most 45
                // degrees, which keeps the sweeps converging. With 2 and 2 on the diagonal and 1
                // beside them, theta is 0, t is 1, and the diagonal becomes 1 and 3.
                const double t =
                    (theta >= 0 ? 1 : -1) / (std::fabs(theta) + std::sqrt(theta * theta + 1));
                const double c = 1 / std::sqrt(t * t + 1), sn = t * c;
                for (int k = 0; k < 3; ++k) {
                    const double kp = s.r[k][p], kq = s.r[k][q];
                    s.r[k][p] = c * kp - sn * kq;
                    s.r[k][q] = sn * kp + c * kq;
                }
                // The same turn on the rows after the columns keeps s symmetric. Only the columns
                // of v are turned, which is why the eigenvectors end up as columns.
                for (int k = 0; k < 3; ++k) {
                    const double pk = s.r[p][k], qk = s.r[q][k];
                    s.r[p][k] = c * pk - sn * qk;
                    s.r[q][k] = sn * pk + c * qk;
                }
                for (int k = 0; k < 3; ++k) {
                    const double kp = v.r[k][p], kq = v.r[k][q];
                    v.r[k][p] = c * kp - sn * kq;
                    v.r[k][q] = sn * kp + c * kq;
                }
            }
        }
    }
    values = {s.r[0][0], s.r[1][1], s.r[2][2]};
}

// Goes through the host's own matrix type so that the quaternion follows the host's sense of
// rotation. The rows must already be a pure rotation, since a quaternion has no place for scale or
// mirror; normalizing removes the rounding to float.
Quat QuatOf(const M3& rotation) {
    Matrix3 m;
    for (int i = 0; i < 3; ++i)
        m.SetRow(i,
                 Point3(static_cast<float>(rotation.r[i][0]), static_cast<float>(rotation.r[i][1]),
                        static_cast<float>(rotation.r[i][2])));
    m.SetRow(3, Point3());
    Quat q(m);
    q.Normalize();
    return q;
}

// A unit vector at right angles to a.
Row Perpendicular(const Row& a) {
    // Crossing with an axis nearly parallel to a would give a vector close to zero. Below 0.9 the
    // product with x is at least about 0.43 long; otherwise a is far enough from y.
    const Row axis = std::fabs(a[0]) < 0.9 ? Row{1, 0, 0} : Row{0, 1, 0};
    const Row c = Cross(a, axis);
    return Scaled(c, 1 / Norm(c));
}

// The rotation nearest to rows that no rotation and scale give: the first
// usable row's direction, then the second's square to it, the third their
// cross product; an unusable row is replaced on the way.
M3 NearestRotation(const M3& m) {
    auto unit = [](const Row& r, double length) { return Scaled(r, 1 / length); };
    M3 rot;
    const double l0 = Norm(m.r[0]);
    rot.r[0] = l0 > 0 && std::isfinite(l0) ? unit(m.r[0], l0) : Row{1, 0, 0};
    const Row square = Minus(m.r[1], Scaled(rot.r[0], Dot(m.r[1], rot.r[0])));
    const double l1 = Norm(square);
    // Measured against the longer of the first two rows, so that a second row parallel to the
    // first, or tiny beside it, is replaced instead of having its rounding noise scaled up to a
    // direction.
    const double reference = std::max(Norm(m.r[1]), l0);
    rot.r[1] =
        l1 > 1e-6 * reference && std::isfinite(l1) ? unit(square, l1) : Perpendicular(rot.r[0]);
    // The input's third row is not consulted, so the result is right-handed even for mirrored
    // input. Rows (2, 0, 0), (1, 3, 0), (0, 0, 0) give the identity.
    rot.r[2] = Cross(rot.r[0], rot.r[1]);
    return rot;
}

HostPlacement PlacementOf(const Affine& a) {
    HostPlacement p;
    // The position, mean scale and uniform stretch are set first because they also serve when the
    // exact split below is not possible.
    p.position =
        Point3(static_cast<float>(a.t[0]), static_cast<float>(a.t[1]), static_cast<float>(a.t[2]));
    const double lengths[3] = {Norm(a.m.r[0]), Norm(a.m.r[1]), Norm(a.m.r[2])};
    const double mean = (lengths[0] + lengths[1] + lengths[2]) / 3;
    p.scale = std::isfinite(mean) ? std::max(static_cast<float>(mean), kMinHostScale) : 1.0f;
    p.stretch = ScaleValue(Point3(p.scale, p.scale, p.scale));

    // For axes at right angles the determinant equals this product whatever their lengths, so the
    // ratio measures how far the axes lean into one plane, not how thin the transform is.
    const double volume = lengths[0] * lengths[1] * lengths[2];
    const double det = Det(a.m);
    if (std::isfinite(volume) && volume > 0 && std::fabs(det) > kMinVolumeRatio * volume) {
        // m = stretch * rotation: the stretch is the square root of m * m^T.
        Row squares;
        M3 axes;
        // The rotation cancels in m * m^T, leaving the squared stretch factors as eigenvalues.
        // Rounding can push one slightly below zero, hence the clamp before the square root.
        SymmetricEigen(Mul(a.m, Transposed(a.m)), squares, axes);
        Row sigma;
        for (int i = 0; i < 3; ++i)
            sigma[i] = std::sqrt(std::max(squares[i], 0.0));
        // Keeps a factor near zero out of the divisions by sigma below; such a transform takes the
        // nearest rotation instead.
        if (*std::min_element(sigma.begin(), sigma.end()) >= kMinHostScale) {
            const double spread = *std::max_element(sigma.begin(), sigma.end()) -
                                  *std::min_element(sigma.begin(), sigma.end());
            const bool stretched = spread > 1e-7 * mean;
            const bool mirrored = det < 0;
            // Equal factors leave their directions to rounding: a mirror of
            // equal factors takes the node's own axes instead.
            if (mirrored && !stretched) axes = Identity3();
            // The eigenvectors may form a left-handed set, which no quaternion can hold. Turning
            // one of them around leaves the stretch unchanged, because each direction enters it
            // twice.
            if (Det(axes) < 0)
                for (auto& row : axes.r)
                    row[2] = -row[2];
            // A mirror is a negative factor along one direction (the least
            // stretched, or z): what is left is a rotation.
            if (mirrored)
                sigma[stretched ? std::min_element(sigma.begin(), sigma.end()) - sigma.begin()
                                : 2] *= -1;
            // rotation = axes * diag(1 / sigma) * axes^T * m
            M3 inverseStretch;
            // The negative factor is already in sigma, so the mirror cancels and the product with
            // m is a proper rotation. For a diagonal of 2, 1, -1 sigma becomes 2, -1, 1, and the
            // rotation is the diagonal 1, -1, -1, a half turn about x.
            for (int i = 0; i < 3; ++i)
                for (int j = 0; j < 3; ++j)
                    for (int k = 0; k < 3; ++k)
                        inverseStretch.r[i][j] += axes.r[i][k] * axes.r[j][k] / sigma[k];
            p.rotation = QuatOf(Mul(inverseStretch, a.m));
            // The host's scale axis: its rows are the stretch's directions.
            if (stretched || mirrored)
                p.stretch =
                    ScaleValue(Point3(static_cast<float>(sigma[0]), static_cast<float>(sigma[1]),
                                      static_cast<float>(sigma[2])),
                               stretched ? QuatOf(Transposed(axes)) : Quat(0, 0, 0, 1));
            p.exact = true;
            return p;
        }
    }
    // The exact flag stays false here, and the uniform stretch set at the start stands.
    p.rotation = QuatOf(NearestRotation(a.m));
    return p;
}

} // namespace

Matrix3 HostPlacement::Matrix() const {
    Matrix3 r;
    rotation.MakeMatrix(r);
    Matrix3 s = ScaleMatrix(stretch.s);
    if (!stretch.q.IsIdentity()) {
        Matrix3 axes;
        stretch.q.MakeMatrix(axes);
        // Turns into the stretch's own directions, scales there and turns back. The rows of axes
        // are those directions, which is why PlacementOf stores the transposed eigenvectors.
        s = Inverse(axes) * s * axes;
    }
    return s * r * TransMatrix(position);
}

HostPlacement HostPlacementOf(const Vornik::Mat44& m) { return PlacementOf(FromLibrary(m)); }

void SetNodeTransform(INode* node, Point3 position, const Quat& rotation, float scale, BYTE mask,
                      TimeValue t) {
    SetNodeTransform(node, position, rotation,
                     ScaleValue(Point3(scale, scale, scale), Quat(0, 0, 0, 1)), mask, t);
}

void SetNodeTransform(INode* node, Point3 position, const Quat& rotation, const ScaleValue& scale,
                      BYTE mask, TimeValue t) {
    if (!node) return;
    Control* tm = node->GetTMController();
    if (!tm) return;
    // The host's SetValue takes a pointer to non-const data, so the const arguments are copied.
    ScaleValue sv = scale;
    Quat rot = rotation;

    if (IsBipedController(tm)) {
        // A Biped part belongs to its rig: its sub-controllers are the rig's
        // business, so it is placed through the rig only.
        auto* biped = static_cast<IBipMaster*>(tm->GetInterface(kBipedInterface));
        if (!biped) return;
        if (mask & kSetScale) biped->SetBipedScale(sv, t, node);
        if (mask & kSetRotation) biped->SetBipedRotation(rot, t, node, 0);
        if (mask & kSetPosition) biped->SetBipedPosition(position, t, node);
        return;
    }

    if (mask & kSetScale)
        if (Control* c = tm->GetScaleController()) c->SetValue(t, &sv, 1, CTRL_ABSOLUTE);
    if (mask & kSetRotation)
        if (Control* c = tm->GetRotationController()) c->SetValue(t, &rot, 1, CTRL_ABSOLUTE);
    if (mask & kSetPosition)
        if (Control* c = tm->GetPositionController()) c->SetValue(t, &position, 1, CTRL_ABSOLUTE);
}

void FitHostNode(INode* node, const HostPlacement& wanted) {
    if (!node) return;
    Control* tm = node->GetTMController();
    if (!tm || IsBipedController(tm)) return;
    const Affine target = FromHost(wanted.Matrix());
    // Compared with what the host can hold, not with the file's transform, so a flattened
    // transform does not count as a difference on its own. A node already in place keeps its
    // controller values untouched.
    if (Same(FromHost(node->GetNodeTM(0)), target)) return;
    INode* parent = node->GetParentNode();
    Affine parentWorld, inverse;
    if (parent && !parent->IsRootNode())
        parentWorld = FromHost(parent->GetNodeTM(0));
    else
        parentWorld.m = Identity3();
    if (!Invert(parentWorld, inverse)) return;
    // World is local times parent, so local is the target times the parent's inverse. Under a
    // parent scaled by 2 at x = 10, a target at x = 14 becomes a local x of 2.
    const HostPlacement local = PlacementOf(Mul(target, inverse));
    SetNodeTransform(node, local.position, local.rotation, local.stretch, kSetAll, 0);
}

// For directions such as key tangents: turned and scaled, but not shifted. A negative factor also
// reverses them, which together with the turn makes up the mirror.
Point3 FrameChange::Vector(const Point3& v) const {
    if (none) return v;
    Matrix3 r;
    turn.MakeMatrix(r);
    const Point3 turned = VectorTransform(r, v);
    return Point3(static_cast<float>(turned.x * factor), static_cast<float>(turned.y * factor),
                  static_cast<float>(turned.z * factor));
}

Point3 FrameChange::Point(const Point3& p) const { return none ? p : Vector(p) + shift; }

FrameChange FrameChangeOf(const Vornik::Mat44& fileParentWorld, const Matrix3& hostParentWorld) {
    FrameChange change;
    Affine inverse;
    if (!Invert(FromHost(hostParentWorld), inverse)) return change;
    // Takes a point from the file parent's space to the world and from there into the host
    // parent's. With the parents unturned and unscaled at x = 10 and x = 4, the shift is 6.
    const Affine d = Mul(FromLibrary(fileParentWorld), inverse);
    Affine identity;
    identity.m = Identity3();
    if (Same(d, identity)) return change;
    const double det = Det(d.m);
    if (!std::isfinite(det) || det == 0) return change;
    change.none = false;
    // The cube root keeps the sign: a uniform scale of 2 has determinant 8 and gives 2, its mirror
    // -8 gives -2. Dividing the rows by it leaves a positive determinant, so NearestRotation has
    // no mirror to lose.
    change.factor = std::cbrt(det);
    M3 rotation;
    for (int i = 0; i < 3; ++i)
        rotation.r[i] = Scaled(d.m.r[i], 1 / change.factor);
    change.turn = QuatOf(NearestRotation(rotation));
    change.shift = Point3(static_cast<float>(d.t[0]), static_cast<float>(d.t[1]),
                          static_cast<float>(d.t[2]));
    return change;
}

void BakeResidualTransform(INode* node, Mesh& mesh, const Vornik::Mat44& world) {
    if (!node) return;
    Affine held, inverse;
    held = FromHost(node->GetNodeTM(0));
    if (!Invert(held, inverse)) return;
    // What the vertices must still undergo in the node's own space.
    const Affine residual = Mul(FromLibrary(world), inverse);
    Affine identity;
    identity.m = Identity3();
    // The farthest vertex from the node's origin, at least 1. The shift's tolerance grows with it:
    // a mesh reaching 500 units ignores a shift of up to 0.005.
    double reach = 1;
    for (int i = 0; i < mesh.getNumVerts(); ++i) {
        const Point3& v = mesh.verts[i];
        reach = std::max(reach, Norm(Row{v.x, v.y, v.z}));
    }
    bool same = true;
    for (int i = 0; i < 3; ++i)
        same = same && Norm(Minus(residual.m.r[i], identity.m.r[i])) <= kSameEpsilon;
    if (same && Norm(residual.t) <= kSameEpsilon * reach) return;

    // Done before the determinant is tested, so a residual that flattens the mesh still moves its
    // vertices; only the normals are then kept.
    for (int i = 0; i < mesh.getNumVerts(); ++i) {
        Point3& v = mesh.verts[i];
        const Row moved = Apply(Row{v.x, v.y, v.z}, residual.m);
        v = Point3(static_cast<float>(moved[0] + residual.t[0]),
                   static_cast<float>(moved[1] + residual.t[1]),
                   static_cast<float>(moved[2] + residual.t[2]));
    }
    // Normals turn with the inverse transpose; the adjugate is that up to a
    // factor, and the sign of the determinant keeps them facing outward.
    const double det = Det(residual.m);
    if (!(std::fabs(det) > 0)) return;
    // Under a stretch of 2 along x this is the diagonal 1, 2, 2: the normal (0.707, 0.707, 0)
    // becomes (0.447, 0.894, 0) once its length is restored and leans away from x, as the
    // stretched surface requires.
    const M3 turn = Transposed(Adjugate(residual.m));
    for (int i = 0; i < mesh.getNumNormals(); ++i) {
        const Point3 n = mesh.getNormal(i);
        Row turned = Apply(Row{n.x, n.y, n.z}, turn);
        const double length = Norm(turned);
        // A normal without a usable length has no direction to restore and stays as it was.
        if (!(length > 0) || !std::isfinite(length)) continue;
        turned = Scaled(turned, (det < 0 ? -1 : 1) / length);
        mesh.setNormal(i, Point3(static_cast<float>(turned[0]), static_cast<float>(turned[1]),
                                 static_cast<float>(turned[2])));
    }
}

void RenameHostNode(Interface* ip, const char* name, const char* newName) {
    if (!ip) return;
    if (INode* n = ip->GetINodeByName(name)) n->SetName(newName);
}

TriObject* FindTriObject(Object* obj) {
    if (!obj) return nullptr;
    if (obj->CanConvertToType(triObjectClassID))
        return static_cast<TriObject*>(obj->ConvertToType(0, triObjectClassID));
    // Steps from each derived object to the one it refers to and stops at the first that converts
    // to a triangle mesh. A missing reference, or an object that is neither derived nor
    // convertible, ends the search with null.
    while (obj && obj->SuperClassID() == GEN_DERIVOB_CLASS_ID) {
        obj = static_cast<IDerivedObject*>(obj)->GetObjRef();
        if (obj && obj->CanConvertToType(triObjectClassID))
            return static_cast<TriObject*>(obj->ConvertToType(0, triObjectClassID));
    }
    return nullptr;
}
