/*
 * Keeps the mesh's arrays at their requested sizes, drops unusable faces and derives smoothing
 * groups from face angles. Vertices, texture vertices, colours, faces and texture faces are sized
 * separately, and face i is matched to texture face i by index alone. Normals belong to the
 * vertices: a changed vertex count through setNumVerts discards them, and checkNormals has to run
 * before they can be set again. The sizing, clean-up and smoothing operations log themselves
 * before they do their work.
 */
#include "host/internal.h"

#include <cmath>
#include <map>
#include <utility>

using host::detail::Num7;

DWORD Face::getVert(int i) const {
    if (i < 0 || i > 2) throw std::out_of_range("Face vertex");
    return v[i];
}

BOOL Face::getEdgeVis(int edge) const {
    if (edge < 0 || edge > 2) throw std::out_of_range("Face edge");
    // The shift relies on the three edge bits being consecutive: EDGE_A << 2 is EDGE_C.
    return (flags & (EDGE_A << edge)) != 0;
}

DWORD TVFace::getTVert(int i) const {
    if (i < 0 || i > 2) throw std::out_of_range("TVFace vertex");
    return t[i];
}

namespace {

// Logs first and judges second, so a refused negative count still shows up in the log.
bool Resize(std::vector<std::string>& ops, const char* what, int n) {
    ops.push_back(std::string(what) + " " + std::to_string(n));
    return n >= 0;
}

} // namespace

BOOL Mesh::setNumVerts(int n, BOOL keep, BOOL synchSel) {
    (void)synchSel;
    if (!Resize(ops, "setNumVerts", n)) return FALSE;
    // Must come before the resize, after which the counts would be equal. Calling with the present
    // count keeps the normals, even when keep is FALSE and the positions are reset.
    if (n != verts.size()) normals.clear();
    verts.resize(n, keep != 0);
    return TRUE;
}

BOOL Mesh::setNumTVerts(int n, BOOL keep) {
    if (!Resize(ops, "setNumTVerts", n)) return FALSE;
    tVerts.resize(n, keep != 0);
    return TRUE;
}

BOOL Mesh::setNumVertCol(int n, BOOL keep) {
    if (!Resize(ops, "setNumVertCol", n)) return FALSE;
    vertCol.resize(n, keep != 0);
    return TRUE;
}

BOOL Mesh::setNumFaces(int n, BOOL keep, BOOL synchSel) {
    (void)synchSel;
    if (!Resize(ops, "setNumFaces", n)) return FALSE;
    faces.resize(n, keep != 0);
    return TRUE;
}

BOOL Mesh::setNumTVFaces(int n, BOOL keep, int oldCt) {
    (void)oldCt;
    if (!Resize(ops, "setNumTVFaces", n)) return FALSE;
    tvFace.resize(n, keep != 0);
    return TRUE;
}

void Mesh::checkNormals(BOOL illum) {
    ops.push_back("checkNormals " + std::to_string(illum));
    // Normals that already exist keep their values; only added ones start at zero.
    normals.resize(static_cast<std::size_t>(verts.size()));
}

void Mesh::setNormal(int i, const Point3& n) { getNormal(i) = n; }

Point3& Mesh::getNormal(int i) {
    // Both bounds are needed because verts is public and can be resized without the normals
    // following.
    if (i < 0 || i >= verts.size() || i >= getNumNormals())
        throw std::out_of_range("normal " + std::to_string(i) + " of a mesh with " +
                                std::to_string(verts.size()) + " vertices and " +
                                std::to_string(getNumNormals()) + " normals");
    return normals[static_cast<std::size_t>(i)];
}

void Mesh::RemoveFacesWhere(bool (*test)(const Face&, int numVerts)) {
    // Runs from the last face down, since an erase shifts the later faces, which have been tested
    // already. The texture face goes too, or the ones after it would pair with the wrong faces.
    for (int i = faces.size() - 1; i >= 0; --i) {
        if (!test(faces[i], verts.size())) continue;
        faces.erase(i);
        if (i < tvFace.size()) tvFace.erase(i);
    }
}

BOOL Mesh::RemoveDegenerateFaces() {
    ops.push_back("RemoveDegenerateFaces");
    const int before = faces.size();
    RemoveFacesWhere([](const Face& f, int) {
        return f.v[0] == f.v[1] || f.v[1] == f.v[2] || f.v[2] == f.v[0];
    });
    return faces.size() != before;
}

BOOL Mesh::RemoveIllegalFaces() {
    ops.push_back("RemoveIllegalFaces");
    const int before = faces.size();
    RemoveFacesWhere([](const Face& f, int numVerts) {
        // Comparing unsigned also catches a negative index given to setVerts, because it was
        // stored as a very large DWORD.
        const DWORD n = static_cast<DWORD>(numVerts);
        return f.v[0] >= n || f.v[1] >= n || f.v[2] >= n;
    });
    return faces.size() != before;
}

void Mesh::AutoSmooth(float angle, BOOL useSel, BOOL preventIndirect) {
    (void)useSel;
    (void)preventIndirect;
    ops.push_back("AutoSmooth " + Num7(angle));
    smoothed = true;
    smoothAngle = angle;
    const int nf = faces.size();
    const DWORD nv = static_cast<DWORD>(verts.size());
    std::vector<Point3> normal(static_cast<std::size_t>(nf));
    // Stays false for a face with an index out of range or with no area, as neither has a usable
    // normal; such faces take no part in the edge search.
    std::vector<bool> legal(static_cast<std::size_t>(nf), false);
    for (int i = 0; i < nf; ++i) {
        const Face& f = faces[i];
        if (f.v[0] >= nv || f.v[1] >= nv || f.v[2] >= nv) continue;
        const Point3& a = verts[static_cast<int>(f.v[0])];
        const Point3 n =
            CrossProd(verts[static_cast<int>(f.v[1])] - a, verts[static_cast<int>(f.v[2])] - a);
        legal[static_cast<std::size_t>(i)] = n.Length() > 0;
        normal[static_cast<std::size_t>(i)] = n.Normalize();
    }
    // Faces by undirected edge, so neighbours are found without comparing
    // every pair (shapes have tens of thousands of faces).
    std::map<std::pair<DWORD, DWORD>, std::vector<int>> byEdge;
    // Puts the smaller index first, so neighbours that run along an edge in opposite directions, 2
    // to 5 and 5 to 2, share one key.
    auto edgeKey = [](DWORD a, DWORD b) {
        return a < b ? std::make_pair(a, b) : std::make_pair(b, a);
    };
    for (int i = 0; i < nf; ++i) {
        if (!legal[static_cast<std::size_t>(i)]) continue;
        const Face& f = faces[i];
        for (int e = 0; e < 3; ++e)
            byEdge[edgeKey(f.v[e], f.v[(e + 1) % 3])].push_back(i);
    }
    // For unit normals the dot product is the cosine of the angle between them, so a smaller angle
    // means a larger value. An angle of 0.5235988 gives a limit of about 0.866.
    const double cosLimit = std::cos(double(angle));
    for (int i = 0; i < nf; ++i) {
        bool smooth = false;
        const Face& f = faces[i];
        for (int e = 0; legal[static_cast<std::size_t>(i)] && e < 3 && !smooth; ++e) {
            for (int j : byEdge[edgeKey(f.v[e], f.v[(e + 1) % 3])]) {
                // The face is in its own edge list and would otherwise count as its own neighbour.
                if (j == i) continue;
                const double d = DotProd(normal[static_cast<std::size_t>(i)],
                                         normal[static_cast<std::size_t>(j)]);
                if (d >= cosLimit) smooth = true;
            }
        }
        faces[i].smGroup = smooth ? 1 : 0;
    }
}
