#include "HostFixture.h"

#include <array>
#include <numbers>

namespace {

TEST(HostMesh, AccessIsBoundsChecked) {
    Mesh m;
    m.setNumVerts(2);
    EXPECT_NO_THROW(m.verts[1] = Point3(1, 2, 3));
    EXPECT_THROW(m.verts[2], std::out_of_range);
    EXPECT_THROW(m.verts[-1], std::out_of_range);
    EXPECT_THROW(m.faces[0], std::out_of_range);
    EXPECT_THROW(m.tvFace[0], std::out_of_range);
    // Normals exist only after checkNormals, and only below the vertex count.
    EXPECT_THROW(m.setNormal(0, Point3()), std::out_of_range);
    m.checkNormals(TRUE);
    EXPECT_NO_THROW(m.setNormal(1, Point3(0, 0, 1)));
    EXPECT_THROW(m.setNormal(2, Point3()), std::out_of_range);
    // Growing the vertices drops the normals; keep holds the old vertices.
    m.setNumVerts(3, TRUE);
    EXPECT_EQ(m.getNumNormals(), 0);
    EXPECT_EQ(m.verts[1], Point3(1, 2, 3));
    m.setNumVerts(3, FALSE);
    EXPECT_EQ(m.verts[1], Point3());
    EXPECT_FALSE(m.setNumFaces(-1));
}

TEST(HostMesh, FaceFlags) {
    Face f;
    f.flags = FACE_HIDDEN | EDGE_B;
    f.setEdgeVisFlags(1, 0, 1);
    EXPECT_EQ(f.flags, FACE_HIDDEN | EDGE_A | EDGE_C);
    f.setVerts(40000, 1, 65535);
    EXPECT_EQ(f.getVert(0), 40000u);
    EXPECT_EQ(f.getVert(2), 65535u);
    EXPECT_THROW(f.getVert(3), std::out_of_range);
}

// Faces and texture faces set to the same indices, so a removal can be seen
// to keep the two lists in step.
Mesh WithFaces(int numVerts, std::initializer_list<std::array<int, 3>> faces) {
    Mesh m;
    m.setNumVerts(numVerts);
    for (int i = 0; i < numVerts; ++i)
        m.verts[i] = Point3(float(i), float(i * i % 7), float(i % 3));
    m.setNumFaces(static_cast<int>(faces.size()));
    m.setNumTVFaces(static_cast<int>(faces.size()));
    int i = 0;
    for (const auto& f : faces) {
        m.faces[i].setVerts(f[0], f[1], f[2]);
        m.tvFace[i].setTVerts(f[0] + 100, f[1] + 100, f[2] + 100);
        ++i;
    }
    return m;
}

TEST(HostMesh, CleanUps) {
    Mesh m = WithFaces(4, {{0, 1, 2}, {1, 1, 3}, {0, 2, 4}, {3, 2, 3}, {1, 2, 3}});
    EXPECT_TRUE(m.RemoveDegenerateFaces());
    ASSERT_EQ(m.getNumFaces(), 3);
    ASSERT_EQ(m.getNumTVFaces(), 3);
    EXPECT_EQ(m.faces[1].v[2], 4u);
    EXPECT_EQ(m.tvFace[1].t[2], 104u);
    EXPECT_FALSE(m.RemoveDegenerateFaces());
    EXPECT_TRUE(m.RemoveIllegalFaces());
    ASSERT_EQ(m.getNumFaces(), 2);
    EXPECT_EQ(m.faces[1].v[0], 1u);
    EXPECT_EQ(m.tvFace[1].t[0], 101u);
    EXPECT_FALSE(m.RemoveIllegalFaces());

    // Fewer texture faces than faces: only those that exist are removed.
    Mesh partial = WithFaces(3, {{0, 1, 2}, {0, 0, 1}});
    partial.setNumTVFaces(1, TRUE);
    partial.RemoveDegenerateFaces();
    EXPECT_EQ(partial.getNumFaces(), 1);
    EXPECT_EQ(partial.getNumTVFaces(), 1);
}

TEST(HostMesh, AutoSmoothGroups) {
    Mesh m;
    m.setNumVerts(8);
    // A flat quad (faces 0, 1), a face folded up from it at a right angle
    // (2), a triangle touching the fold at one vertex only (3), and a face
    // with an index out of range (4).
    const Point3 v[8] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0},
                         {1, 1, 1}, {0, 1, 1}, {5, 5, 5}, {6, 5, 5}};
    for (int i = 0; i < 8; ++i)
        m.verts[i] = v[i];
    m.setNumFaces(5);
    m.faces[0].setVerts(0, 1, 2);
    m.faces[1].setVerts(0, 2, 3);
    m.faces[2].setVerts(3, 2, 4);
    m.faces[3].setVerts(6, 7, 4);
    m.faces[4].setVerts(0, 1, 9);
    const struct {
        double degrees;
        DWORD groups[5];
    } cases[] = {{30, {1, 1, 0, 0, 0}}, {100, {1, 1, 1, 0, 0}}};
    for (const auto& c : cases) {
        m.AutoSmooth(static_cast<float>(c.degrees * std::numbers::pi / 180), 0, 0);
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(m.faces[i].smGroup, c.groups[i]) << c.degrees << " face " << i;
    }
}

TEST(HostMesh, OpLog) {
    Mesh m;
    m.setNumVerts(4);
    m.setNumTVerts(4);
    m.checkNormals(1);
    m.setNumVertCol(0);
    m.setNumFaces(2);
    m.setNumTVFaces(2);
    m.RemoveDegenerateFaces();
    m.RemoveIllegalFaces();
    m.AutoSmooth(static_cast<float>(30 * 3.1415927410125732 / 180.0), 0, 0);
    EXPECT_EQ(m.OpLog(), (std::vector<std::string>{
                             "setNumVerts 4", "setNumTVerts 4", "checkNormals 1", "setNumVertCol 0",
                             "setNumFaces 2", "setNumTVFaces 2", "RemoveDegenerateFaces",
                             "RemoveIllegalFaces", "AutoSmooth 0.5235988"}));
    EXPECT_FLOAT_EQ(m.GetAutoSmoothAngle(), 0.5235988f);
}

} // namespace
