// The small helpers between the format library's values and the host's:
// placing host nodes from library transforms, renaming a node found by name,
// and finding the triangle mesh under a node's object.
#pragma once

#include "core/Values.h"
#include "host/sdk.h"

#include <vector>

// Which parts SetNodeTransform sets.
inline constexpr BYTE kSetPosition = 1;
inline constexpr BYTE kSetRotation = 2;
inline constexpr BYTE kSetScale = 4;
inline constexpr BYTE kSetAll = kSetPosition | kSetRotation | kSetScale;

// The smallest scale a host node is given. A file may scale a node to
// nothing (its way of hiding it); the host node keeps a tiny positive scale
// instead, so that its matrix stays invertible and the nodes linked below it
// can still be placed.
inline constexpr float kMinHostScale = 1e-6f;

// What a host node can hold of a library transform: a position, a rotation,
// and a scale along axes of its own (the host's scale axis), negative along
// one of them for a mirror. Together they hold exactly any transform whose
// axes are not flattened: a uniform or non-uniform scale, rows that are not
// of unit length, a skew, a mirror. Of a flattened transform (a scale of 0)
// the host holds the position, the nearest rotation and a uniform scale;
// what is left over can only go into a mesh's vertices.
struct HostPlacement {
    Point3 position;
    Quat rotation;
    // The mean length of the axes, at least kMinHostScale.
    float scale = 1.0f;
    // The scale along its axes: the exact one (negative along one axis for
    // a mirror), or `scale` on all three.
    ScaleValue stretch;
    bool exact = false;

    // stretch, then rotation, then position, as the host composes them.
    Matrix3 Matrix() const;
};

// Never NaN or infinite for a finite transform.
HostPlacement HostPlacementOf(const Vornik::Mat44& m);

// Sets the parts the mask names through the node's transform controller
// (through its Biped interface for a Biped part): scale, then rotation, then
// position. A missing controller or sub-controller skips that part. The
// uniform form sets the scale (scale, scale, scale) without an axis.
void SetNodeTransform(INode* node, Point3 position, const Quat& rotation, float scale, BYTE mask,
                      TimeValue t);
void SetNodeTransform(INode* node, Point3 position, const Quat& rotation, const ScaleValue& scale,
                      BYTE mask, TimeValue t);

// Makes the node's world placement what `wanted` holds, wherever the node is
// linked: a node linked keeping its world placement keeps only what its
// parts could hold of it against its parent, so its own position, rotation
// and scale are set anew against the parent's world placement when the two
// differ. A Biped part holds its placement itself and is left alone.
void FitHostNode(INode* node, const HostPlacement& wanted);

// What a transform local to the file parent must be followed by to be
// local to the host parent: the file parent's world placement against the
// host parent's. It is held as a similarity (a factor, negative for a
// mirror; a rotation; a shift), which is what carries a node's keys over
// one by one: a stretch between the two parents has no key form, and only
// its nearest similarity is kept.
struct FrameChange {
    bool none = true;
    double factor = 1;
    Quat turn;
    Point3 shift;

    Point3 Point(const Point3& p) const;
    Point3 Vector(const Point3& v) const;
};

// None when the two placements agree to rounding.
FrameChange FrameChangeOf(const Vornik::Mat44& fileParentWorld, const Matrix3& hostParentWorld);

// Puts what the mesh node's world placement does not hold of `world` into
// the mesh: the vertices are moved so that they lie in world space where
// `world` puts the file's vertices, the normals turned alike (kept as they
// are where the mesh is flattened to nothing). Nothing changes when the node
// holds `world` itself.
void BakeResidualTransform(INode* node, Mesh& mesh, const Vornik::Mat44& world);

// Gives the node of that name the new name; nothing when there is none.
void RenameHostNode(Interface* ip, const char* name, const char* newName);

// The triangle-mesh object in obj, looking down through derived objects;
// null when there is none.
TriObject* FindTriObject(Object* obj);
