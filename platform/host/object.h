// Scene objects and modifiers: the triangle-mesh object, the dummy helper,
// the derived object that carries a modifier stack, and the Skin modifier's
// interfaces.
#pragma once

#include "host/animatable.h"
#include "host/mesh.h"

#include <vector>

// The triangle-mesh class (this stand-in's value).
inline constexpr Class_ID triObjectClassID(0x54524930, 0);
inline constexpr Class_ID DUMMY_HELPER_CLASS_ID(0x876234, 0);
inline constexpr Class_ID DERIVED_OBJECT_CLASS_ID(0x44455249, 0);
inline constexpr Class_ID SKIN_MODIFIER_CLASS_ID(0x0095C723, 0x00015666);

class Object : public ReferenceTarget {
public:
    virtual int CanConvertToType(Class_ID obtype) {
        (void)obtype;
        return 0;
    }
    virtual Object* ConvertToType(TimeValue t, Class_ID obtype) {
        (void)t;
        (void)obtype;
        return nullptr;
    }
};

class GeomObject : public Object {
public:
    SClass_ID SuperClassID() const override { return GEOMOBJECT_CLASS_ID; }
};

class TriObject : public GeomObject {
public:
    Mesh mesh;
    Class_ID ClassID() const override { return triObjectClassID; }
    Mesh& GetMesh() { return mesh; }
    // It converts to its own class only, and the conversion is itself.
    int CanConvertToType(Class_ID obtype) override { return obtype == triObjectClassID; }
    Object* ConvertToType(TimeValue t, Class_ID obtype) override;
};

class HelperObject : public Object {
public:
    SClass_ID SuperClassID() const override { return HELPER_CLASS_ID; }
};

class DummyObject : public HelperObject {
public:
    Class_ID ClassID() const override { return DUMMY_HELPER_CLASS_ID; }
    void SetBox(const Box3& b) { box = b; }
    const Box3& GetBox() const { return box; }

private:
    Box3 box;
};

struct ModContext {};

class Modifier : public ReferenceTarget {
public:
    SClass_ID SuperClassID() const override { return OSM_CLASS_ID; }
};

// A modifier stack over an object. Index 0 is the top of the stack.
class IDerivedObject : public Object {
public:
    Class_ID ClassID() const override { return DERIVED_OBJECT_CLASS_ID; }
    SClass_ID SuperClassID() const override { return GEN_DERIVOB_CLASS_ID; }
    int NumModifiers() const { return static_cast<int>(modifiers.size()); }
    // Null for an index out of range.
    Modifier* GetModifier(int index);
    Object* GetObjRef() { return base; }
    void ReferenceObject(Object* obj) { base = obj; }
    // Inserts at position `before` (clamped to the stack); a null modifier is
    // ignored.
    void AddModifier(Modifier* mod, ModContext* mc = nullptr, int before = 0);
    // The derived object never converts itself, so a caller steps down to the
    // object it derives from.
    int CanConvertToType(Class_ID obtype) override {
        (void)obtype;
        return 0;
    }

    // Stand-in inspection: for each AddModifier call, whether the lock bit
    // 0x08000000 was set on this object at that moment.
    const std::vector<bool>& AddModifierLockStates() const { return lockedAtAdd; }

private:
    Object* base = nullptr;
    std::vector<Modifier*> modifiers;
    std::vector<bool> lockedAtAdd;
};

struct ObjectState {
    Object* obj = nullptr;
    ObjectState() = default;
    explicit ObjectState(Object* o) : obj(o) {}
};

// Interface ids reached through Modifier::GetInterface.
inline constexpr ULONG SKIN_INTERFACE_ID = 0x10000;
inline constexpr ULONG SKIN_IMPORT_INTERFACE_ID = 0x20000;

class ISkin {
public:
    virtual ~ISkin() = default;
    virtual int GetNumBones() = 0;
    // Null for an index out of range.
    virtual INode* GetBone(int index) = 0;
    // Stand-in inspection of the weights given through ISkinImportData.
    virtual int GetNumAssignedBones(int vertex) = 0;
    virtual INode* GetAssignedBone(int vertex, int i) = 0;
    virtual float GetAssignedWeight(int vertex, int i) = 0;
};

class ISkinImportData {
public:
    virtual ~ISkinImportData() = default;
    // Appends the bone; a null bone or one already listed is ignored (FALSE,
    // and recorded).
    virtual BOOL AddBoneEx(INode* bone, BOOL update) = 0;
    // Stores the vertex's list, replacing an earlier one. FALSE, storing
    // nothing, when the lists differ in size or are empty, a bone is not in
    // the bone list, the vertex is negative or the node is null.
    virtual BOOL AddWeights(INode* skinNode, int vertexID, Tab<INode*>& bones,
                            Tab<float>& weights) = 0;
};
