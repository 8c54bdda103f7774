// The host's triangle mesh. Every element access is bounds-checked: an index
// out of range throws std::out_of_range, so a faulty caller fails a test
// instead of corrupting memory. Each mesh operation is appended to the
// mesh's op log.
#pragma once

#include "host/math.h"

#include <string>
#include <vector>

namespace host {

template <class T> class CheckedArray {
public:
    T& operator[](int i) { return items.at(Index(i)); }
    const T& operator[](int i) const { return items.at(Index(i)); }
    int size() const { return static_cast<int>(items.size()); }
    void resize(int n, bool keep) {
        if (!keep) items.clear();
        items.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
    }
    void erase(int i) { items.erase(items.begin() + Index(i)); }

private:
    static std::size_t Index(int i) {
        if (i < 0) throw std::out_of_range("mesh array index");
        return static_cast<std::size_t>(i);
    }
    std::vector<T> items;
};

} // namespace host

// Face flag bits: one visibility bit per edge (v0-v1, v1-v2, v2-v0), and the
// hidden-face bit.
inline constexpr DWORD EDGE_A = 1;
inline constexpr DWORD EDGE_B = 2;
inline constexpr DWORD EDGE_C = 4;
inline constexpr DWORD EDGE_ALL = EDGE_A | EDGE_B | EDGE_C;
inline constexpr DWORD FACE_HIDDEN = 8;

class Face {
public:
    DWORD v[3] = {0, 0, 0};
    DWORD smGroup = 0;
    DWORD flags = 0;
    void setVerts(int a, int b, int c) {
        v[0] = static_cast<DWORD>(a);
        v[1] = static_cast<DWORD>(b);
        v[2] = static_cast<DWORD>(c);
    }
    void setEdgeVisFlags(int va, int vb, int vc) {
        flags = (flags & ~EDGE_ALL) | (va ? EDGE_A : 0) | (vb ? EDGE_B : 0) | (vc ? EDGE_C : 0);
    }
    void setSmGroup(DWORD g) { smGroup = g; }
    DWORD getVert(int i) const;
    DWORD getSmGroup() const { return smGroup; }
    BOOL getEdgeVis(int edge) const;
    BOOL Hidden() const { return (flags & FACE_HIDDEN) != 0; }
};

class TVFace {
public:
    DWORD t[3] = {0, 0, 0};
    void setTVerts(int a, int b, int c) {
        t[0] = static_cast<DWORD>(a);
        t[1] = static_cast<DWORD>(b);
        t[2] = static_cast<DWORD>(c);
    }
    DWORD getTVert(int i) const;
};

class Mesh {
public:
    host::CheckedArray<Point3> verts;
    host::CheckedArray<UVVert> tVerts;
    host::CheckedArray<VertColor> vertCol;
    host::CheckedArray<Face> faces;
    host::CheckedArray<TVFace> tvFace;

    // keep = FALSE leaves every element at its default (zero). Changing the
    // vertex count drops the normals until checkNormals runs again. A
    // negative count gives FALSE and changes nothing.
    BOOL setNumVerts(int n, BOOL keep = FALSE, BOOL synchSel = TRUE);
    int getNumVerts() const { return verts.size(); }
    void setVert(int i, const Point3& p) { verts[i] = p; }
    void setVert(int i, float x, float y, float z) { verts[i] = Point3(x, y, z); }
    Point3& getVert(int i) { return verts[i]; }

    BOOL setNumTVerts(int n, BOOL keep = FALSE);
    int getNumTVerts() const { return tVerts.size(); }
    void setTVert(int i, const UVVert& p) { tVerts[i] = p; }

    BOOL setNumVertCol(int n, BOOL keep = FALSE);
    int getNumVertCol() const { return vertCol.size(); }

    BOOL setNumFaces(int n, BOOL keep = FALSE, BOOL synchSel = TRUE);
    int getNumFaces() const { return faces.size(); }

    BOOL setNumTVFaces(int n, BOOL keep = FALSE, int oldCt = 0);
    int getNumTVFaces() const { return tvFace.size(); }

    // One normal per vertex, zero until set.
    void checkNormals(BOOL illum);
    // Only for i below both the vertex count and the normals allocated by
    // checkNormals; any other index throws std::out_of_range.
    void setNormal(int i, const Point3& n);
    Point3& getNormal(int i);
    int getNumNormals() const { return static_cast<int>(normals.size()); }

    // Removes face i, and texture face i when there is one, when two of its
    // vertex indices are equal. TRUE when a face was removed.
    BOOL RemoveDegenerateFaces();
    // The same for a face with a vertex index at or above the vertex count.
    BOOL RemoveIllegalFaces();
    // Records the angle and sets smoothing groups: a face that shares an edge
    // with a face whose normal lies within the angle gets group 1, any other
    // face 0. Faces with an index out of range are left out (group 0).
    void AutoSmooth(float angle, BOOL useSel, BOOL preventIndirect);

    // Stand-in inspection: the operations in call order, e.g. "setNumVerts 4",
    // "RemoveDegenerateFaces", "AutoSmooth 0.5235988" (angles %.7g).
    const std::vector<std::string>& OpLog() const { return ops; }
    bool WasAutoSmoothed() const { return smoothed; }
    float GetAutoSmoothAngle() const { return smoothAngle; }

private:
    void RemoveFacesWhere(bool (*test)(const Face&, int numVerts));

    std::vector<Point3> normals;
    std::vector<std::string> ops;
    bool smoothed = false;
    float smoothAngle = 0;
};
