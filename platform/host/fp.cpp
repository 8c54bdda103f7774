/*
 * Stores tagged values and packs them into argument lists for published functions. The type tag
 * tells which union member is live, so each loader frees the old value before setting tag and
 * member together. Both list builders fill a temporary value and append it.
 */
#include "host/internal.h"

#include <cstdarg>

// Starts void so that the assignment's Free finds no point to delete.
FPValue::FPValue(const FPValue& o) : type(TYPE_VOID), i(0) { *this = o; }

FPValue& FPValue::operator=(const FPValue& o) {
    // Without this check, self-assignment would delete the point before copying it.
    if (this == &o) return *this;
    Free();
    type = o.type;
    if (o.type == TYPE_POINT3)
        p = o.p ? new Point3(*o.p) : nullptr;
    else if (o.type == TYPE_INODE)
        n = o.n;
    else if (o.type == TYPE_FLOAT)
        f = o.f;
    else
        i = o.i;
    return *this;
}

void FPValue::Load(ParamType2 t, const Point3& v) {
    if (t != TYPE_POINT3) throw std::invalid_argument("FPValue::Load takes a point only");
    Free();
    type = TYPE_POINT3;
    p = new Point3(v);
}

void FPValue::LoadNode(INode* node) {
    Free();
    type = TYPE_INODE;
    n = node;
}

void FPValue::LoadInt(int v) {
    Free();
    type = TYPE_INT;
    i = v;
}

void FPValue::LoadFloat(float v) {
    Free();
    type = TYPE_FLOAT;
    f = v;
}

// Only a point is owned; a node is just dropped. The void tag keeps a second call from deleting
// again.
void FPValue::Free() {
    if (type == TYPE_POINT3) delete p;
    type = TYPE_VOID;
    i = 0;
}

FPParams::FPParams(int count, ...) {
    va_list args;
    va_start(args, count);
    for (int k = 0; k < count; ++k) {
        // The tag is read before its pointer. Numbers come by address, so no float is promoted to
        // double.
        const ParamType2 t = va_arg(args, int);
        const void* value = va_arg(args, const void*);
        FPValue v;
        switch (t) {
        case TYPE_POINT3:
            v.Load(TYPE_POINT3, *static_cast<const Point3*>(value));
            break;
        case TYPE_INODE:
            v.LoadNode(static_cast<INode*>(const_cast<void*>(value)));
            break;
        case TYPE_INT:
            v.LoadInt(*static_cast<const int*>(value));
            break;
        case TYPE_FLOAT:
            v.LoadFloat(*static_cast<const float*>(value));
            break;
        default:
            va_end(args);
            throw std::invalid_argument("FPParams: unsupported parameter type");
        }
        params.Append(1, &v);
    }
    va_end(args);
}

FPParams& FPParams::Add(ParamType2 type, const Point3& v) {
    FPValue value;
    value.Load(type, v);
    params.Append(1, &value);
    return *this;
}
