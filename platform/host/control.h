// Controllers and keys. A node's transform controller (PRS) holds a
// position, a rotation and a scale controller; Position XYZ and Euler XYZ
// hold three float controllers each. Keyframe controllers offer IKeyControl
// and accept exactly one key record type each.
#pragma once

#include "host/animatable.h"
#include "host/math.h"

// Controller classes. The PRS and static position classes are this
// stand-in's values; the others are the host's.
inline constexpr Class_ID PRS_CONTROL_CLASS_ID(0x50525330, 0);
inline constexpr Class_ID STATIC_POSITION_CLASS_ID(0x53504F53, 0);
inline constexpr Class_ID POSITION_XYZ_CLASS_ID(0x118F7E02, 0xFFEE238A);
inline constexpr Class_ID LINEAR_FLOAT_CLASS_ID(0x2001, 0);
inline constexpr Class_ID BEZIER_FLOAT_CLASS_ID(0x2007, 0);
inline constexpr Class_ID TCB_FLOAT_CLASS_ID(0x442311, 0);
inline constexpr Class_ID LINEAR_ROTATION_CLASS_ID(0x2003, 0);
inline constexpr Class_ID BEZIER_ROTATION_CLASS_ID(0x2009, 0);
inline constexpr Class_ID TCB_ROTATION_CLASS_ID(0x442313, 0);
inline constexpr Class_ID EULER_XYZ_CLASS_ID(0x2012, 0);
inline constexpr Class_ID LINEAR_SCALE_CLASS_ID(0x2004, 0);
inline constexpr Class_ID BEZIER_SCALE_CLASS_ID(0x2010, 0);
inline constexpr Class_ID TCB_SCALE_CLASS_ID(0x442315, 0);
inline constexpr Class_ID BIPED_ROOT_CLASS_ID(0x9156, 0);
inline constexpr Class_ID BIPED_PART_CLASS_ID(0x9154, 0);
inline constexpr Class_ID BIPED_FOOTSTEP_CLASS_ID(0x3011, 0);

inline constexpr ULONG KEY_CONTROL_INTERFACE_ID = 0x1060;
inline constexpr ULONG BIPED_INTERFACE_ID = 0x00100111;

enum GetSetMethod { CTRL_RELATIVE = 0, CTRL_ABSOLUTE = 1 };

class Control : public ReferenceTarget {
public:
    virtual Control* GetPositionController() { return nullptr; }
    virtual Control* GetRotationController() { return nullptr; }
    virtual Control* GetScaleController() { return nullptr; }
    // On acceptance the new controller takes over the old one's value at
    // time 0 and the old one is deleted. FALSE for a null controller, one of
    // the wrong super-class, or a refusal.
    virtual BOOL SetPositionController(Control* c) { return Refuse(c); }
    virtual BOOL SetRotationController(Control* c) { return Refuse(c); }
    virtual BOOL SetScaleController(Control* c) { return Refuse(c); }
    // The transform controller's float sub-controller (a roll about the
    // node's axis). The default transform controller has none.
    virtual Control* GetRollController() { return nullptr; }
    virtual BOOL SetRollController(Control* c) { return Refuse(c); }
    // Position XYZ and Euler XYZ: their float controllers; null otherwise.
    virtual Control* GetXController() { return nullptr; }
    virtual Control* GetYController() { return nullptr; }
    virtual Control* GetZController() { return nullptr; }
    // Sub-controller 0, 1 or 2 (X, Y, Z; or position, rotation, scale of a
    // transform controller).
    virtual BOOL AssignController(Animatable* control, int subAnim) {
        (void)subAnim;
        return Refuse(control);
    }

    // The value type follows the super-class: float* (0x9003), Point3*
    // (0x900B), Quat* (0x900C), ScaleValue* (0x900D) and, for a transform
    // controller, Matrix3* (the node's local matrix; a Biped part's world
    // matrix). Absolute: sets the key at t when there is one, else the
    // constant value (which only counts while there are no keys). Relative:
    // adds to (or, for rotations, scales and matrices, is applied after) the
    // value at t. Every call is logged with the node, the part and the time.
    void SetValue(TimeValue t, void* val, int commit = 1, GetSetMethod method = CTRL_ABSOLUTE);
    // Absolute: the constant when there are no keys, else the value of the
    // last key at or before t, else the first key (no interpolation).
    // Relative: combined with the value passed in (a transform controller
    // gives local * parent).
    void GetValue(TimeValue t, void* val, Interval& valid, GetSetMethod method = CTRL_ABSOLUTE);

protected:
    // Absolute value, without logging.
    virtual void Store(TimeValue t, const void* val) = 0;
    virtual void Fetch(TimeValue t, void* val) const = 0;
    virtual bool Animated() const { return false; }

private:
    BOOL Refuse(Animatable* c) {
        (void)c;
        return FALSE;
    }
    friend struct host::detail::Access;
    Control* parent = nullptr; // the controller this one is a part of
    INode* node = nullptr;     // set on a node's transform controller
    const char* slot = "";     // "pos", "rot", "scl", "roll", "x", "y", "z"
};

namespace host {
enum class KeyKind {
    LinearFloat,
    BezierFloat,
    TcbFloat,
    LinearRotation,
    BezierRotation,
    TcbRotation,
    LinearScale,
    BezierScale,
    TcbScale
};
const char* KeyKindName(KeyKind k);
} // namespace host

// A key record. The type tag set by each record's constructor lets a
// controller refuse a record of another type.
class IKey {
public:
    TimeValue time = 0;
    DWORD flags = 0;
    host::KeyKind KeyType() const { return kind; }

protected:
    explicit IKey(host::KeyKind k) : kind(k) {}
    IKey(const IKey&) = default;
    IKey& operator=(const IKey&) = default;

private:
    host::KeyKind kind;
};

struct LinearFloatKey : IKey {
    float val = 0;
    LinearFloatKey() : IKey(host::KeyKind::LinearFloat) {}
};
struct BezierFloatKey : IKey {
    float intan = 0, outtan = 0, val = 0, inLength = 0, outLength = 0;
    BezierFloatKey() : IKey(host::KeyKind::BezierFloat) {}
};
struct TcbFloatKey : IKey {
    float tens = 0, cont = 0, bias = 0, easeIn = 0, easeOut = 0, val = 0;
    TcbFloatKey() : IKey(host::KeyKind::TcbFloat) {}
};
struct LinearRotationKey : IKey {
    Quat val;
    LinearRotationKey() : IKey(host::KeyKind::LinearRotation) {}
};
struct BezierRotationKey : IKey {
    Quat val;
    BezierRotationKey() : IKey(host::KeyKind::BezierRotation) {}
};
// The angle-axis value is the key's absolute rotation in this stand-in.
struct TcbRotationKey : IKey {
    float tens = 0, cont = 0, bias = 0, easeIn = 0, easeOut = 0;
    AngAxis val;
    TcbRotationKey() : IKey(host::KeyKind::TcbRotation) {}
};
struct LinearScaleKey : IKey {
    ScaleValue val;
    LinearScaleKey() : IKey(host::KeyKind::LinearScale) {}
};
struct BezierScaleKey : IKey {
    Point3 intan, outtan;
    ScaleValue val;
    Point3 inLength, outLength;
    BezierScaleKey() : IKey(host::KeyKind::BezierScale) {}
};
struct TcbScaleKey : IKey {
    float tens = 0, cont = 0, bias = 0, easeIn = 0, easeOut = 0;
    ScaleValue val;
    TcbScaleKey() : IKey(host::KeyKind::TcbScale) {}
};

// Reached with GetInterface(KEY_CONTROL_INTERFACE_ID). A record of another
// type than the controller's throws std::invalid_argument; an index out of
// range throws std::out_of_range. Keys are kept in the order set.
class IKeyControl {
public:
    virtual ~IKeyControl() = default;
    virtual int GetNumKeys() = 0;
    // New keys are default records at time 0.
    virtual void SetNumKeys(int n) = 0;
    virtual void GetKey(int i, IKey* key) = 0;
    virtual void SetKey(int i, IKey* key) = 0;
    virtual int AppendKey(IKey* key) = 0;
    // Stable sort by time.
    virtual void SortKeys() = 0;
};
