#include "plugin/HostTransform.h"

namespace {

bool IsBipedController(const Control* c) {
    const Class_ID id = c->ClassID();
    return id == Class_ID(0x9154, 0) || id == Class_ID(0x9156, 0) || id == Class_ID(0x3011, 0);
}

constexpr ULONG kBipedInterface = 0x00100111;

Point3 ToPoint(const Vornik::Float3& v) { return Point3(v.x, v.y, v.z); }
Point3 RowOf(const Vornik::Mat33& m, int i) { return Point3(m.m[i][0], m.m[i][1], m.m[i][2]); }

} // namespace

Matrix3 ToHostMatrix(const Vornik::Mat44& m) {
    Vornik::Float3 t(0, 0, 0);
    Vornik::Mat33 r;
    float s = 1.0f;
    m.Decompose(t, r, s);
    Matrix3 h(RowOf(r, 0), RowOf(r, 1), RowOf(r, 2), Point3(0, 0, 0));
    h.SetTrans(ToPoint(t));
    return h;
}

void SetNodeTransform(INode* node, Point3 position, const Quat& rotation, float scale, BYTE mask,
                      TimeValue t) {
    if (!node) return;
    Control* tm = node->GetTMController();
    if (!tm) return;
    ScaleValue sv(Point3(scale, scale, scale), Quat(0, 0, 0, 1));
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

void RenameHostNode(Interface* ip, const char* name, const char* newName) {
    if (!ip) return;
    if (INode* n = ip->GetINodeByName(name)) n->SetName(newName);
}

TriObject* FindTriObject(Object* obj) {
    if (!obj) return nullptr;
    if (obj->CanConvertToType(triObjectClassID))
        return static_cast<TriObject*>(obj->ConvertToType(0, triObjectClassID));
    while (obj && obj->SuperClassID() == GEN_DERIVOB_CLASS_ID) {
        obj = static_cast<IDerivedObject*>(obj)->GetObjRef();
        if (obj && obj->CanConvertToType(triObjectClassID))
            return static_cast<TriObject*>(obj->ConvertToType(0, triObjectClassID));
    }
    return nullptr;
}
