// The roots of the host's object tree. Every host object lives in the
// process's scene until the scene is reset: DeleteThis only marks it deleted
// (a tombstone), so a pointer kept by a caller stays valid.
#pragma once

#include "host/types.h"

#include <map>
#include <string>
#include <string_view>

class Animatable {
public:
    Animatable() = default;
    Animatable(const Animatable&) = delete;
    Animatable& operator=(const Animatable&) = delete;
    virtual ~Animatable() = default;

    virtual Class_ID ClassID() const = 0;
    virtual SClass_ID SuperClassID() const = 0;
    virtual void* GetInterface(ULONG id) {
        (void)id;
        return nullptr;
    }
    virtual void DeleteThis() { deleted = true; }

    void SetAFlag(DWORD mask) { aflags |= mask; }
    void ClearAFlag(DWORD mask) { aflags &= ~mask; }
    BOOL TestAFlag(DWORD mask) const { return (aflags & mask) != 0; }

    // Stand-in inspection.
    DWORD GetAFlags() const { return aflags; }
    bool IsDeleted() const { return deleted; }

private:
    friend struct host::detail::Access;
    DWORD aflags = 0;
    bool deleted = false;
};

class ReferenceMaker : public Animatable {
public:
    virtual int NumRefs() { return 0; }
    virtual ReferenceTarget* GetReference(int i) {
        (void)i;
        return nullptr;
    }
};

// A property that the script engine can assign by name (see host/script.h).
struct ScriptProperty {
    enum class Type { Int, Float };
    Type type = Type::Int;
    int intValue = 0;
    float floatValue = 0;
    // An assignment to a read-only property fails as for a missing one.
    bool readOnly = false;
};

class ReferenceTarget : public ReferenceMaker {
public:
    // Stand-in: the target's named properties. Names are matched without
    // regard to ASCII case, as the script engine matches them.
    void DefineIntProperty(const std::string& name, int value, bool readOnly = false);
    void DefineFloatProperty(const std::string& name, float value, bool readOnly = false);
    void RemoveProperty(const std::string& name);
    ScriptProperty* FindScriptProperty(std::string_view name);
    const ScriptProperty* FindScriptProperty(std::string_view name) const;

private:
    std::map<std::string, ScriptProperty> properties; // keys folded to lower case
};
