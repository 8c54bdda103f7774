// Scene nodes, the import interface and the main interface.
//
// Transforms: a node's local matrix is scale * rotation * translation (row
// vectors) from its transform controller, and its world matrix is local *
// the parent's world. The scene root is the identity. A node made by
// ImpInterface::CreateNode is outside the scene (no parent) until it is added.
#pragma once

#include "host/animatable.h"
#include "host/control.h"
#include "host/math.h"
#include "host/object.h"

#include <string>
#include <vector>

class INode : public ReferenceTarget {
public:
    Class_ID ClassID() const override;
    SClass_ID SuperClassID() const override { return BASENODE_CLASS_ID; }

    // A null name is taken as "".
    void SetName(const TCHAR* name);
    const TCHAR* GetName() const { return name.c_str(); }

    // keepTM 1: the child's world matrix stays and its local one is recomputed
    // against this node; 0: its local matrix stays and the world one moves.
    // The child leaves its old parent and is appended to this node's
    // children (a child already here keeps its place). A Biped part holds its
    // world matrix itself, so it never moves. Attaching a node to itself, to
    // a descendant, the root, or a deleted node changes nothing (recorded in
    // the call log).
    void AttachChild(INode* child, int keepTM = 1);
    // Moves the node to the top level of the scene, keeping its world matrix
    // when keepTM is 1. A node outside the scene stays outside.
    void Detach(TimeValue t, int keepTM = 1);
    // The scene root for a top-level node; null for the root and for a node
    // outside the scene.
    INode* GetParentNode() { return parent; }
    int IsRootNode() const { return isRoot; }
    int NumberOfChildren() const { return static_cast<int>(children.size()); }
    // Null for an index out of range.
    INode* GetChildNode(int i);

    void Hide(BOOL onOff) { hidden = onOff != 0; }
    int IsHidden(DWORD hflags = 0, BOOL forRenderer = FALSE) const;

    // Removes the node from the scene and the name lookup; its children go to
    // its parent in its place, keeping their world matrices when
    // keepChildPosition is 1. Skin modifiers drop it as a bone. The object
    // stays in memory (a tombstone) until the scene is reset.
    void Delete(TimeValue t, int keepChildPosition);

    Object* GetObjectRef() { return object; }
    void SetObjectRef(Object* obj) { object = obj; }
    // The object at the bottom of the modifier stack (this stand-in's
    // modifiers change nothing). Recorded.
    ObjectState EvalWorldState(TimeValue t, BOOL evalHidden = TRUE);

    Matrix3 GetNodeTM(TimeValue t, Interval* valid = nullptr);
    // Writes tm (world) into the transform controller at t: the local matrix
    // against the parent is split into position, rotation and scale. A
    // Biped part takes the matrix literally.
    void SetNodeTM(TimeValue t, const Matrix3& tm);
    Control* GetTMController() { return tmControl; }
    // FALSE for a controller that is no transform controller.
    BOOL SetTMController(Control* c);

    void SetMtl(Mtl* m) { material = m; }
    Mtl* GetMtl() { return material; }

    // The bone display switch. Recorded.
    void SetBoneNodeOnOff(BOOL onOff, TimeValue t = 0);
    BOOL GetBoneNodeOnOff() const { return boneOn; }

private:
    friend struct host::detail::Access;
    std::string name;
    INode* parent = nullptr;
    std::vector<INode*> children;
    Object* object = nullptr;
    Control* tmControl = nullptr;
    Mtl* material = nullptr;
    bool isRoot = false;
    bool hidden = false;
    bool boneOn = false;
    bool createdWhileHoldSuspended = false;
};

class ImpNode {
public:
    void Reference(Object* obj);
    // The node's world matrix (as INode::SetNodeTM).
    void SetTransform(TimeValue t, Matrix3 tm);
    void SetName(const TCHAR* name);
    INode* GetINode() { return node; }

private:
    friend struct host::detail::Access;
    INode* node = nullptr;
};

// A stateless view of the process's scene: any number of these may exist.
class ImpInterface {
public:
    // A new node outside the scene, wrapped. Null (or a throw) under fault
    // injection.
    ImpNode* CreateNode();
    // The node joins the scene at the top level; a node already in the scene
    // is left where it is.
    void AddNodeToScene(ImpNode* node);
    TimeValue GetTime() { return 0; }
    void RedrawViews() {}
};

// The scene's material collection.
class MtlBaseLib {
public:
    // Appends; a material already listed is not added again. Returns its
    // index, or -1 for null.
    int Add(MtlBase* m);
    int Count() const { return static_cast<int>(items.size()); }
    MtlBase* operator[](int i) { return items.at(static_cast<std::size_t>(i)); }

private:
    friend struct host::detail::Access;
    std::vector<MtlBase*> items;
};

class Interface {
public:
    // 9 is the plug-in configuration folder; other numbers give "". Settable
    // through host::test::SetDir.
    const TCHAR* GetDir(int which);
    // The first node in depth-first scene order whose name equals the text
    // byte for byte; deleted nodes and nodes outside the scene are not
    // found, nor is the empty name.
    INode* GetINodeByName(const TCHAR* name);
    HWND GetMAXHWnd();
    void* CreateInstance(SClass_ID superID, Class_ID classID);
    // A new top-level node in the scene referencing obj.
    INode* CreateObjectNode(Object* obj);
    // Recorded.
    void ForceCompleteRedraw(BOOL doDisabled = TRUE);
    MtlBaseLib& GetSceneMtls();
    // Counted.
    void ProgressEnd();
    INode* GetRootNode();
    TimeValue GetTime() { return 0; }
};
