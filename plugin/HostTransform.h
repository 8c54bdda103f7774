// The small helpers between the format library's values and the host's:
// placing host nodes from library transforms, renaming a node found by name,
// and finding the triangle mesh under a node's object.
#pragma once

#include "core/Values.h"
#include "host/sdk.h"

// Which parts SetNodeTransform sets.
inline constexpr BYTE kSetPosition = 1;
inline constexpr BYTE kSetRotation = 2;
inline constexpr BYTE kSetScale = 4;
inline constexpr BYTE kSetAll = kSetPosition | kSetRotation | kSetScale;

// The rigid part of m: rows normalised, translation kept, scale dropped.
Matrix3 ToHostMatrix(const Vornik::Mat44& m);

// Sets the parts the mask names through the node's transform controller
// (through its Biped interface for a Biped part): scale, then rotation, then
// position. A missing controller or sub-controller skips that part.
void SetNodeTransform(INode* node, Point3 position, const Quat& rotation, float scale, BYTE mask,
                      TimeValue t);

// Gives the node of that name the new name; nothing when there is none.
void RenameHostNode(Interface* ip, const char* name, const char* newName);

// The triangle-mesh object in obj, looking down through derived objects;
// null when there is none.
TriObject* FindTriObject(Object* obj);
