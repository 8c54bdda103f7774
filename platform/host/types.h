// Basic host types: class and interface ids, times, intervals, the host's
// growable table and string, super-class ids.
#pragma once

#include "win32/windows.h"

#include <climits>
#include <cstddef>
#include <stdexcept>
#include <string>
#include <vector>

typedef int TimeValue;
typedef ULONG SClass_ID;

class Class_ID {
public:
    constexpr Class_ID() = default;
    constexpr Class_ID(ULONG a, ULONG b) : partA(a), partB(b) {}
    constexpr ULONG PartA() const { return partA; }
    constexpr ULONG PartB() const { return partB; }
    constexpr bool operator==(const Class_ID& o) const {
        return partA == o.partA && partB == o.partB;
    }
    constexpr bool operator!=(const Class_ID& o) const { return !(*this == o); }
    constexpr bool operator<(const Class_ID& o) const {
        return partA != o.partA ? partA < o.partA : partB < o.partB;
    }

private:
    ULONG partA = 0xFFFFFFFF;
    ULONG partB = 0xFFFFFFFF;
};

class Interface_ID {
public:
    constexpr Interface_ID() = default;
    constexpr Interface_ID(ULONG a, ULONG b) : partA(a), partB(b) {}
    constexpr ULONG PartA() const { return partA; }
    constexpr ULONG PartB() const { return partB; }
    constexpr bool operator==(const Interface_ID& o) const {
        return partA == o.partA && partB == o.partB;
    }
    constexpr bool operator!=(const Interface_ID& o) const { return !(*this == o); }
    constexpr bool operator<(const Interface_ID& o) const {
        return partA != o.partA ? partA < o.partA : partB < o.partB;
    }

private:
    ULONG partA = 0;
    ULONG partB = 0;
};

class Interval {
public:
    constexpr Interval() = default;
    constexpr Interval(TimeValue s, TimeValue e) : start(s), end(e) {}
    constexpr TimeValue Start() const { return start; }
    constexpr TimeValue End() const { return end; }
    void Set(TimeValue s, TimeValue e) {
        start = s;
        end = e;
    }

private:
    TimeValue start = INT_MIN;
    TimeValue end = INT_MAX;
};
inline constexpr Interval FOREVER(INT_MIN, INT_MAX);

// Super-class ids. SCENE_IMPORT, helpers, modifiers, derived objects and the
// controller kinds are the host's; the others are this stand-in's own values.
inline constexpr SClass_ID GEN_DERIVOB_CLASS_ID = 0x2;
inline constexpr SClass_ID GEOMOBJECT_CLASS_ID = 0x10;
inline constexpr SClass_ID HELPER_CLASS_ID = 0x50;
inline constexpr SClass_ID OSM_CLASS_ID = 0x810;
inline constexpr SClass_ID SCENE_IMPORT_CLASS_ID = 0xA10;
inline constexpr SClass_ID MATERIAL_CLASS_ID = 0xE00;
inline constexpr SClass_ID TEXMAP_CLASS_ID = 0xE10;
inline constexpr SClass_ID BASENODE_CLASS_ID = 0x1F0;
inline constexpr SClass_ID CTRL_FLOAT_CLASS_ID = 0x9003;
inline constexpr SClass_ID CTRL_POSITION_CLASS_ID = 0x900B;
inline constexpr SClass_ID CTRL_ROTATION_CLASS_ID = 0x900C;
inline constexpr SClass_ID CTRL_SCALE_CLASS_ID = 0x900D;
inline constexpr SClass_ID CTRL_MATRIX3_CLASS_ID = 0x9F01;

// The host's growable table. Element access is bounds-checked: an index out
// of range throws std::out_of_range instead of touching foreign memory.
template <class T> class Tab {
public:
    int Count() const { return static_cast<int>(items.size()); }
    // Appends num elements; returns the index of the first one.
    int Append(int num, const T* elements, int allocExtra = 0) {
        (void)allocExtra;
        const int at = Count();
        // One element at a time: a range insert of a few elements trips a
        // false overflow warning of some compilers at -O2.
        for (int i = 0; elements && i < num; ++i)
            items.push_back(elements[i]);
        return at;
    }
    int Insert(int at, int num, const T* elements) {
        if (at < 0 || at > Count()) throw std::out_of_range("Tab::Insert");
        for (int i = 0; elements && i < num; ++i)
            items.insert(items.begin() + at + i, elements[i]);
        return at;
    }
    int Delete(int start, int num) {
        if (start < 0 || num < 0 || start + num > Count()) throw std::out_of_range("Tab::Delete");
        items.erase(items.begin() + start, items.begin() + start + num);
        return Count();
    }
    void SetCount(int n) { items.resize(n > 0 ? static_cast<std::size_t>(n) : 0); }
    void ZeroCount() { items.clear(); }
    void Resize(int n) { items.reserve(n > 0 ? static_cast<std::size_t>(n) : 0); }
    T& operator[](int i) { return items.at(Index(i)); }
    const T& operator[](int i) const { return items.at(Index(i)); }
    T* Addr(int i) { return &items.at(Index(i)); }

private:
    static std::size_t Index(int i) {
        if (i < 0) throw std::out_of_range("Tab index");
        return static_cast<std::size_t>(i);
    }
    std::vector<T> items;
};

// The host's string. Resize and dataForWrite let a caller format straight
// into the buffer: after Resize(n) there are n characters plus a zero.
class CStr {
public:
    CStr() = default;
    CStr(const char* s) : text(s ? s : "") {}
    CStr(const std::string& s) : text(s) {}
    CStr& operator=(const char* s) {
        text = s ? s : "";
        return *this;
    }
    const char* data() const { return text.c_str(); }
    char* dataForWrite() { return text.data(); }
    operator const char*() const { return text.c_str(); }
    int Length() const { return static_cast<int>(text.size()); }
    void Resize(int n) { text.resize(n > 0 ? static_cast<std::size_t>(n) : 0); }
    bool isNull() const { return text.empty(); }
    bool operator==(const CStr& o) const { return text == o.text; }
    bool operator!=(const CStr& o) const { return text != o.text; }

private:
    std::string text;
};

class Animatable;
class ReferenceMaker;
class ReferenceTarget;
class Object;
class TriObject;
class IDerivedObject;
class Modifier;
class Control;
class INode;
class Interface;
class ImpInterface;
class ImpNode;
class Mtl;
class MtlBase;
class StdMat2;
class Texmap;
class BitmapTex;
class FPInterface;
class IBipMaster;

namespace host::detail {
// The stand-in's own sources reach the private state of host objects through
// this one friend.
struct Access;
} // namespace host::detail
