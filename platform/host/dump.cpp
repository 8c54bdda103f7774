// The scene as stable text.
#include "host/internal.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>

using namespace host::detail;

namespace {

// The width is the least number of digits, filled up with zeros: Hex(0x1f, 8) gives 0x0000001f and
// Hex(0x1f, 0) gives 0x1f. Material flags use the fixed width, key flags the short form.
std::string Hex(DWORD v, int width) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "0x%0*x", width, static_cast<unsigned>(v));
    return buf;
}

// A uniform scale shrinks to one number, so (2,2,2) prints as a single 2. The comparison is exact:
// axes that differ only by rounding print as three values.
std::string ScaleText(const Point3& s) {
    return s.x == s.y && s.y == s.z ? Num(s.x) : PointText(s);
}

// Names a controller by its class, except that Position XYZ and Euler XYZ are opened up to show
// their three parts by calling this function again. A missing controller or part reads "none", so
// the three places in the brackets keep their meaning.
std::string ControllerText(Control* c) {
    if (!c) return "none";
    const Class_ID id = c->ClassID();
    if (id != POSITION_XYZ_CLASS_ID && id != EULER_XYZ_CLASS_ID) return ClassText(id);
    std::string text = id == POSITION_XYZ_CLASS_ID ? "PositionXYZ[" : "EulerXYZ[";
    Control* subs[3] = {c->GetXController(), c->GetYController(), c->GetZController()};
    for (int i = 0; i < 3; ++i) {
        if (i) text += ",";
        text += ControllerText(subs[i]);
    }
    return text + "]";
}

// True only for a controller of the given class whose three parts are all present and all Bezier
// float. Keys and values play no part in it.
bool IsDefaultXYZ(Control* c, Class_ID cid) {
    if (!c || c->ClassID() != cid) return false;
    for (Control* s : {c->GetXController(), c->GetYController(), c->GetZController()})
        if (!s || s->ClassID() != BEZIER_FLOAT_CLASS_ID) return false;
    return true;
}

// Decides whether ControllerLines may leave out the "tm" line: PRS with Position XYZ, Euler XYZ
// and Bezier scale, and no roll controller. Loosening a condition here hides that difference from
// the dump.
bool IsDefaultTM(Control* tm) {
    return tm && tm->ClassID() == PRS_CONTROL_CLASS_ID &&
           IsDefaultXYZ(tm->GetPositionController(), POSITION_XYZ_CLASS_ID) &&
           IsDefaultXYZ(tm->GetRotationController(), EULER_XYZ_CLASS_ID) &&
           tm->GetScaleController() &&
           tm->GetScaleController()->ClassID() == BEZIER_SCALE_CLASS_ID && !tm->GetRollController();
}

std::string Tcb(float t, float c, float b) {
    std::string text = "(";
    text += Num(t);
    text += ",";
    text += Num(c);
    text += ",";
    text += Num(b);
    return text + ")";
}

// One overload for each key record type, chosen by std::visit in KeysLine; a record type added to
// the variant without an overload here fails to compile. Ease values, tangent lengths and the
// tangents of scale keys are not printed, so two keys that differ only in those read the same.
struct KeyPrinter {
    std::string operator()(const LinearFloatKey& k) const { return Num(k.val); }
    std::string operator()(const BezierFloatKey& k) const {
        return Num(k.val) + "(" + Num(k.intan) + "," + Num(k.outtan) + ")";
    }
    std::string operator()(const TcbFloatKey& k) const {
        return Num(k.val) + Tcb(k.tens, k.cont, k.bias);
    }
    std::string operator()(const LinearRotationKey& k) const { return QuatText(k.val); }
    std::string operator()(const BezierRotationKey& k) const { return QuatText(k.val); }
    std::string operator()(const TcbRotationKey& k) const {
        return PointText(k.val.axis) + "@" + Num(k.val.angle) + Tcb(k.tens, k.cont, k.bias);
    }
    std::string operator()(const LinearScaleKey& k) const { return PointText(k.val.s); }
    std::string operator()(const BezierScaleKey& k) const { return PointText(k.val.s); }
    std::string operator()(const TcbScaleKey& k) const {
        return PointText(k.val.s) + Tcb(k.tens, k.cont, k.bias);
    }
};

const IKey& KeyBase(const host::test::KeyRecord& r) {
    // The lambda's return type is spelled out because std::visit needs one type for all
    // alternatives; as a reference to the base it also avoids a copy. The result is valid only as
    // long as the record passed in.
    return std::visit([](const auto& k) -> const IKey& { return k; }, r);
}

void KeysLine(std::ostream& out, const std::string& pad, const std::string& label, Control* c) {
    // The cast gives null both for a null controller and for one that stores no keys, so callers
    // may pass any sub-controller pointer unchecked.
    auto* store = dynamic_cast<KeyStore*>(c);
    if (!store) return;
    const auto records = store->Records();
    if (records.empty()) return;
    // Flags that all keys share are written once, before the bracket, and not at all when they are
    // zero. If they differ, every key carries its own "/f=", zero included, so a line without any
    // flags means that all are zero.
    bool sameFlags = true;
    for (const auto& r : records)
        sameFlags = sameFlags && KeyBase(r).flags == KeyBase(records[0]).flags;
    out << pad << "keys " << label << " " << host::KeyKindName(store->Kind())
        << " n=" << records.size();
    if (sameFlags && KeyBase(records[0]).flags)
        out << " flags=" << Hex(KeyBase(records[0]).flags, 0);
    out << " [";
    for (std::size_t i = 0; i < records.size(); ++i) {
        const IKey& k = KeyBase(records[i]);
        out << (i ? " " : "") << k.time << ":" << std::visit(KeyPrinter{}, records[i]);
        if (!sameFlags) out << "/f=" << Hex(k.flags, 0);
    }
    out << "]\n";
}

void ControllerLines(std::ostream& out, const std::string& pad, INode* node) {
    Control* tm = node->GetTMController();
    // Biped parts are left out here; KindText names their controller class and Dump lists the
    // calls made on their Biped.
    if (!tm || BipedControlOf(node)) return;
    Control* parts[4] = {tm->GetPositionController(), tm->GetRotationController(),
                         tm->GetScaleController(), tm->GetRollController()};
    // Only a departure from the default controllers earns a "tm" line. The key lines below are
    // written either way, since default controllers can hold keys too.
    if (!IsDefaultTM(tm)) {
        out << pad << "tm";
        if (tm->ClassID() != PRS_CONTROL_CLASS_ID) out << " class=" << ClassText(tm->ClassID());
        out << " pos=" << ControllerText(parts[0]) << " rot=" << ControllerText(parts[1])
            << " scl=" << ControllerText(parts[2]);
        if (parts[3]) out << " roll=" << ControllerText(parts[3]);
        out << "\n";
    }
    static const char* const names[4] = {"pos", "rot", "scl", "roll"};
    static const char* const axes[3] = {".x", ".y", ".z"};
    for (int p = 0; p < 4; ++p) {
        if (!parts[p]) continue;
        KeysLine(out, pad, names[p], parts[p]);
        // Controllers other than Position XYZ and Euler XYZ give null for these by default, and
        // KeysLine skips null. For an XYZ controller the labels become "pos.x", "rot.z" and so on.
        Control* subs[3] = {parts[p]->GetXController(), parts[p]->GetYController(),
                            parts[p]->GetZController()};
        for (int a = 0; a < 3; ++a)
            KeysLine(out, pad, std::string(names[p]) + axes[a], subs[a]);
    }
}

template <class T, class F>
void ArrayLine(std::ostream& out, const std::string& pad, const char* label,
               const host::CheckedArray<T>& items, F&& text) {
    // An empty array leaves no line at all, so a mesh without vertex colours simply has no
    // "colors" line.
    if (items.size() == 0) return;
    out << pad << label;
    for (int i = 0; i < items.size(); ++i)
        out << " " << text(items[i]);
    out << "\n";
}

void MeshLines(std::ostream& out, const std::string& pad, Mesh& m) {
    ArrayLine(out, pad, "verts", m.verts, PointText);
    ArrayLine(out, pad, "tverts", m.tVerts, PointText);
    // Normals are reached by a count and a getter rather than as an array, so ArrayLine cannot
    // print them; the layout of the line is the same.
    if (m.getNumNormals()) {
        out << pad << "normals";
        for (int i = 0; i < m.getNumNormals(); ++i)
            out << " " << PointText(m.getNormal(i));
        out << "\n";
    }
    ArrayLine(out, pad, "colors", m.vertCol, PointText);
    // A face reads as its three vertex indices, its flags and its smoothing group, all decimal:
    // "0,1,2/f7/g1" has flags 7 and group 1.
    ArrayLine(out, pad, "faces", m.faces, [](const Face& f) {
        return std::to_string(f.v[0]) + "," + std::to_string(f.v[1]) + "," +
               std::to_string(f.v[2]) + "/f" + std::to_string(f.flags) + "/g" +
               std::to_string(f.smGroup);
    });
    ArrayLine(out, pad, "tvfaces", m.tvFace, [](const TVFace& f) {
        return std::to_string(f.t[0]) + "," + std::to_string(f.t[1]) + "," + std::to_string(f.t[2]);
    });
    if (!m.OpLog().empty()) {
        out << pad << "ops [";
        for (std::size_t i = 0; i < m.OpLog().size(); ++i)
            out << (i ? "; " : "") << m.OpLog()[i];
        out << "]\n";
    }
}

void ModifierLines(std::ostream& out, const std::string& pad, INode* node) {
    for (Modifier* m : StackOf(node)) {
        // Skin is the one modifier whose contents are shown; any other is reduced to its class.
        auto* skin = dynamic_cast<SkinModifier*>(m);
        if (!skin) {
            out << pad << "modifier class=" << ClassText(m->ClassID()) << "\n";
            continue;
        }
        // "weighted" counts the entries in the weight table, not the single weights: two vertices
        // with three bones each give weighted=2.
        out << pad << "modifier Skin bones=[";
        for (std::size_t i = 0; i < skin->bones.size(); ++i)
            out << (i ? "," : "") << Quoted(skin->bones[i]->GetName());
        out << "] weighted=" << skin->weights.size() << "\n";
        if (skin->weights.empty()) continue;
        out << pad << "weights";
        // Each vertex is followed by its bone and weight pairs in stored order, so assigning the
        // same weights in another order changes the text.
        for (const auto& [vertex, list] : skin->weights) {
            out << " v" << vertex << "=[";
            for (std::size_t i = 0; i < list.size(); ++i)
                out << (i ? "," : "") << "(" << Quoted(list[i].first->GetName()) << ","
                    << Num(list[i].second) << ")";
            out << "]";
        }
        out << "\n";
    }
}

std::string KindText(INode* node) {
    using host::test::NodeKind;
    const NodeKind kind = host::test::Kind(node);
    std::string text = host::test::KindName(kind);
    switch (kind) {
    case NodeKind::Dummy: {
        // A node with modifiers refers to a derived object, not to the dummy itself. The walk down
        // to the object underneath must come before the static_cast, which does not check the
        // type.
        Object* obj = node->GetObjectRef();
        while (obj && obj->SuperClassID() == GEN_DERIVOB_CLASS_ID)
            obj = static_cast<IDerivedObject*>(obj)->GetObjRef();
        const Box3& b = static_cast<DummyObject*>(obj)->GetBox();
        return text + " box=" + PointText(b.Min()) + "-" + PointText(b.Max());
    }
    case NodeKind::Bone: {
        const auto bone = host::test::BoneOf(node);
        return text + " width=" + Num(bone->width) + " height=" + Num(bone->height) +
               " start=" + PointText(bone->start) + " end=" + PointText(bone->end) +
               " z=" + PointText(bone->zAxis) + " boneon=" + (bone->boneOn ? "1" : "0");
    }
    case NodeKind::Mesh: {
        Mesh& m = *host::test::MeshOf(node);
        // The node line gives only the counts; MeshLines prints the contents. "smooth" is "-" when
        // auto-smoothing was never run, which keeps that case apart from an angle of 0.
        return text + " verts=" + std::to_string(m.getNumVerts()) +
               " tverts=" + std::to_string(m.getNumTVerts()) +
               " faces=" + std::to_string(m.getNumFaces()) +
               " tvfaces=" + std::to_string(m.getNumTVFaces()) +
               " normals=" + std::to_string(m.getNumNormals()) +
               " colors=" + std::to_string(m.getNumVertCol()) +
               " smooth=" + (m.WasAutoSmoothed() ? Num7(m.GetAutoSmoothAngle()) : "-");
    }
    case NodeKind::BipedPart:
        return text + " class=" + ClassText(node->GetTMController()->ClassID());
    case NodeKind::Other: {
        Object* obj = node->GetObjectRef();
        return text + " class=" + ClassText(obj->ClassID());
    }
    case NodeKind::Empty:
        return text;
    }
    // Every case above returns, so only a kind without a case gets here, and it prints its bare
    // name.
    return text;
}

// Relative to each axis's own length, how far a world matrix's axis may lie
// from the one its printed parts make before the line gives the matrix too:
// far above the rounding of float matrices built from rotations and scales
// (about 1e-7 a step, so a chain of hundreds of nodes stays below it), and
// at the fourth or fifth of the six printed digits. Each axis against its
// own length: a skew or a mirror on a short axis beside a long one is no
// smaller for it.
constexpr double kPartsTolerance = 1e-4;

// Whether the position, rotation and scale along the node's own axes that
// DecomposeMatrix gives make the matrix again: false for a skew, a scale
// along turned axes or a mirror, which no such parts hold.
bool HeldByParts(const Matrix3& m, const Quat& rot, const Point3& scl) {
    Matrix3 r;
    rot.MakeMatrix(r);
    for (int i = 0; i < 3; ++i) {
        const Point3 row = m.GetRow(i), turned = r.GetRow(i);
        double off = 0, length = 0;
        for (int j = 0; j < 3; ++j) {
            // Row i of the rebuilt matrix is the rotation's row i times scale i. With scale 2 and
            // a turned row of (1,0,0), a true row of (2,0.001,0) is off by 0.001; the limit is
            // 1e-4 times about 2, or 0.0002, so the parts do not hold it. The sums are in double
            // to add little rounding of their own.
            const double d = static_cast<double>(scl[i]) * turned[j] - row[j];
            off += d * d;
            length += static_cast<double>(row[j]) * row[j];
        }
        // Written as a negated <= so that a NaN, for which every comparison is false, counts as
        // not held. The equality lets an axis of length zero pass when the rebuilt one is zero as
        // well.
        if (!(std::sqrt(off) <= kPartsTolerance * std::sqrt(length))) return false;
    }
    return true;
}

std::string MatrixText(const Matrix3& m) {
    std::string text = "[";
    for (int i = 0; i < 4; ++i)
        text += PointText(m.GetRow(i));
    return text + "]";
}

// Prints a node, its details and then its children, depth first. Details and child nodes share one
// indent: at depth 1 the node line starts after 2 spaces and both of those after 4.
void NodeLines(std::ostream& out, INode* node, int depth, std::set<INode*>& seen) {
    // The set is shared by the whole dump, so a node reached twice is printed only the first time
    // and a loop among children cannot recurse forever.
    if (!seen.insert(node).second) return;
    const std::string pad(static_cast<std::size_t>(depth) * 2, ' ');
    // The transform is the world matrix at time 0; movement after that shows only in the key
    // lines.
    const Matrix3 world = node->GetNodeTM(0);
    Point3 pos, scl;
    Quat rot;
    DecomposeMatrix(world, pos, rot, scl);
    out << pad << "node " << Quoted(node->GetName()) << " " << KindText(node)
        << " hidden=" << node->IsHidden() << " pos=" << PointText(pos) << " rot=" << QuatText(rot)
        << " scl=" << ScaleText(scl);
    // Position, rotation and scale are always printed, but for a skew or a mirror they do not
    // describe the matrix, so the full rows follow.
    if (!HeldByParts(world, rot, scl)) out << " tm=" << MatrixText(world);
    if (Mtl* m = node->GetMtl()) out << " mtl=" << Quoted(m->GetName());
    out << "\n";
    const std::string inner = pad + "  ";
    ControllerLines(out, inner, node);
    if (Mesh* m = host::test::MeshOf(node)) MeshLines(out, inner, *m);
    ModifierLines(out, inner, node);
    for (int i = 0; i < node->NumberOfChildren(); ++i)
        NodeLines(out, node->GetChildNode(i), depth + 1, seen);
}

// "listed" tells whether the material came from the scene's own list; one found only on a node is
// marked "listed=0".
void MaterialLines(std::ostream& out, MtlBase* base, bool listed) {
    auto* m = dynamic_cast<StdMat*>(base);
    if (!m) {
        out << "material " << Quoted(base->GetName()) << " class=" << ClassText(base->ClassID())
            << (listed ? "" : " listed=0") << "\n";
        return;
    }
    // An empty result prints as "-", distinct from a wire value of 0. In the same way "selfillum"
    // reads "off" when the colour is not in use, while "selfamt" is printed in both cases.
    const std::optional<int> wire = host::test::WireOf(static_cast<StdMat2*>(m));
    out << "material " << Quoted(m->GetName()) << " amb=" << ColorText(m->GetAmbient(0))
        << " dif=" << ColorText(m->GetDiffuse(0)) << " spc=" << ColorText(m->GetSpecular(0))
        << " shin=" << Num(m->GetShininess(0)) << " opac=" << Num(m->GetOpacity(0))
        << " selfillum=" << (m->GetSelfIllumColorOn() ? ColorText(m->GetSelfIllumColor(0)) : "off")
        << " selfamt=" << Num(m->GetSelfIllum(0))
        << " wire=" << (wire ? std::to_string(*wire) : "-") << " flags=" << Hex(m->GetMtlFlags(), 8)
        << " maplock=" << m->GetAmbientDiffuseMapLock() << (listed ? "" : " listed=0") << "\n";
    for (int i = 0; i < m->NumSubTexmaps(); ++i) {
        Texmap* t = m->GetSubTexmap(i);
        // Empty slots are skipped but the numbering is kept: maps in slots 0 and 2 print as map0
        // and map2.
        if (!t) continue;
        out << "  map" << i << " ";
        if (auto* b = dynamic_cast<BitmapTex*>(t))
            out << "bitmap " << Quoted(b->GetName()) << " file=" << Quoted(b->GetMapName())
                << " filter=" << b->GetFilterMode() << " alpha=" << b->GetAlphaMode() << "\n";
        else
            out << "texmap " << Quoted(t->GetName()) << " class=" << ClassText(t->ClassID())
                << "\n";
    }
}

} // namespace

namespace host::test {

void Dump(std::ostream& out) {
    Scene& s = TheScene();
    std::set<INode*> seen;
    for (int i = 0; i < s.root->NumberOfChildren(); ++i)
        NodeLines(out, s.root->GetChildNode(i), 0, seen);
    std::vector<MtlBase*> done;
    for (MtlBase* m : Access::Items(s.sceneMtls)) {
        MaterialLines(out, m, true);
        done.push_back(m);
    }
    // Second pass, for materials that nodes use but the scene list lacks. "done" already holds the
    // listed ones and grows here, so a material shared by several nodes is printed once, at the
    // first node in scene order.
    for (INode* n : SceneOrder()) {
        Mtl* m = n->GetMtl();
        if (!m || std::find(done.begin(), done.end(), m) != done.end()) continue;
        MaterialLines(out, m, false);
        done.push_back(m);
    }
    for (const auto& b : s.bipeds) {
        const BipedArguments& a = b->args;
        out << "biped " << Quoted(b->rootName) << " parts=" << b->parts.size() << " args=["
            << Num(a.height) << "," << Num(a.angle) << "," << PointText(a.position);
        // The arguments follow the parameter order of CreateNewBiped. The integers are split into
        // two loops because the float ankleAttach stands between toeLinks and prop1.
        for (int v :
             {a.arms, a.triPelvis, a.neckLinks, a.spineLinks, a.legLinks, a.tailLinks,
              a.ponytail1Links, a.ponytail2Links, a.fingers, a.fingerLinks, a.toes, a.toeLinks})
            out << "," << v;
        out << "," << Num(a.ankleAttach);
        for (int v : {a.prop1, a.prop2, a.prop3, a.forearmTwistLinks, a.upperarmTwistLinks,
                      a.thighTwistLinks, a.calfTwistLinks, a.horseTwistLinks})
            out << "," << v;
        out << "]\n  calls [";
        // The calls stay in the order they were logged, so the text also shows a change in call
        // order; a Biped without calls prints "calls []".
        for (std::size_t i = 0; i < b->calls.size(); ++i)
            out << (i ? "; " : "") << b->calls[i];
        out << "]\n";
    }
}

std::string DumpText() {
    // A fresh stream has default number formatting, which matters because Dump inserts counts and
    // key times directly; a stream left in hexadecimal mode would change them.
    std::ostringstream out;
    Dump(out);
    return out.str();
}

} // namespace host::test
