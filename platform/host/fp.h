// Function publishing: interfaces whose functions are found by name and
// invoked with typed parameters. The scene offers the bone interface
// (BONE_FP_INTERFACE_ID) with "createBone"(start, end, zAxis) -> node.
#pragma once

#include "host/math.h"
#include "host/types.h"

typedef int FunctionID;
typedef int FPStatus;
typedef int ParamType2;

inline constexpr FunctionID FP_NO_FUNCTION = -1;
inline constexpr FPStatus FPS_FAIL = 0;
inline constexpr FPStatus FPS_OK = 1;

inline constexpr ParamType2 TYPE_FLOAT = 0;
inline constexpr ParamType2 TYPE_INT = 1;
inline constexpr ParamType2 TYPE_POINT3 = 3;
inline constexpr ParamType2 TYPE_INODE = 17;
inline constexpr ParamType2 TYPE_VOID = -1;

inline constexpr Interface_ID BONE_FP_INTERFACE_ID(0x438AFF72, 0xEF9675AC);

// One typed value. A point is held by copy and released with the value.
class FPValue {
public:
    ParamType2 type = TYPE_VOID;
    union {
        int i;
        float f;
        Point3* p;
        INode* n;
    };

    FPValue() : i(0) {}
    FPValue(const FPValue& o);
    FPValue& operator=(const FPValue& o);
    ~FPValue() { Free(); }
    void Load(ParamType2 t, const Point3& v);
    void LoadNode(INode* node);
    void LoadInt(int v);
    void LoadFloat(float v);
    void Free();
};

class FPParams {
public:
    FPParams() = default;
    // count pairs of (int type, const void* value): TYPE_POINT3 with a
    // const Point3*, TYPE_INODE with an INode*, TYPE_INT with a const int*,
    // TYPE_FLOAT with a const float*. Another type throws
    // std::invalid_argument.
    explicit FPParams(int count, ...);
    FPParams& Add(ParamType2 type, const Point3& v);
    int Count() const { return params.Count(); }
    Tab<FPValue> params;
};

class FPInterface {
public:
    virtual ~FPInterface() = default;
    // FP_NO_FUNCTION when the interface has no function of that name.
    virtual FunctionID FindFn(const TCHAR* name) = 0;
    virtual FPStatus Invoke(FunctionID fid, FPValue& result, FPParams* params = nullptr) = 0;
    // Hands the interface back after use. Recorded.
    virtual void ReleaseInterface() = 0;
};
