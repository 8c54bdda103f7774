/*
 * Builds small scenes through the host's own calls and checks the text that DumpText makes of
 * them. BuildScene sets up a fixed scene for the exact comparison and for the test of what stays
 * out of the text; the other tests make just the nodes they need. Positions in the text are world
 * positions, so how a node is attached matters as much as where it was placed. Dummy and NodeLine
 * serve the transform test: one places nodes part by part, the other cuts a single node's line out
 * of the text.
 */
#include "HostFixture.h"

#include <limits>

namespace {

using namespace host::test;

class DumpTest : public HostTest {};

// A skeleton of a dummy and a keyed bone, and a skinned, textured mesh with
// one illegal face under it.
void BuildScene() {
    Interface* ip = GetCOREInterface();
    auto* dummy =
        static_cast<DummyObject*>(ip->CreateInstance(HELPER_CLASS_ID, DUMMY_HELPER_CLASS_ID));
    dummy->SetBox(Box3(Point3(-1, -1, -1), Point3(1, 1, 1)));
    INode* bip = ip->CreateObjectNode(dummy);
    bip->SetName("Bip01");
    bip->SetNodeTM(0, TransMatrix(Point3(0, 0, 10)));
    FPInterface* fpi = GetCOREInterface(BONE_FP_INTERFACE_ID);
    FPParams params;
    // The order is start, end, z axis, as the bone's line in the expected text shows; the new node
    // comes back in result.n.
    params.Add(TYPE_POINT3, Point3(0, 0, 15))
        .Add(TYPE_POINT3, Point3(6, 0, 15))
        .Add(TYPE_POINT3, Point3(0, 1, 0));
    FPValue result;
    fpi->Invoke(fpi->FindFn("createBone"), result, &params);
    INode* spine = result.n;
    spine->SetName("Bip01 Spine");
    spine->SetBoneNodeOnOff(1);
    // The 1 keeps the world position: the bone stays at z 15 although its new parent stands at z
    // 10.
    bip->AttachChild(spine, 1);
    Control* pos = spine->GetTMController()->GetPositionController();
    // Each axis gets its own linear float controller, shown as 0x2001 three times in the tm line.
    // This comes before the keys, since they are set on the new x controller.
    for (int axis = 0; axis < 3; ++axis)
        pos->AssignController(
            static_cast<Control*>(CreateInstance(CTRL_FLOAT_CLASS_ID, LINEAR_FLOAT_CLASS_ID)),
            axis);
    auto* keys =
        static_cast<IKeyControl*>(pos->GetXController()->GetInterface(KEY_CONTROL_INTERFACE_ID));
    // The key count is set first, as SetKey addresses an existing slot by index.
    keys->SetNumKeys(2);
    LinearFloatKey k;
    k.time = 0;
    k.val = 0;
    keys->SetKey(0, &k);
    k.time = 4800;
    k.val = 2;
    keys->SetKey(1, &k);
    auto* rot =
        static_cast<Control*>(CreateInstance(CTRL_ROTATION_CLASS_ID, BEZIER_ROTATION_CLASS_ID));
    spine->GetTMController()->SetRotationController(rot);
    auto* rk = static_cast<IKeyControl*>(rot->GetInterface(KEY_CONTROL_INTERFACE_ID));
    rk->SetNumKeys(1);
    BezierRotationKey r;
    r.time = 0;
    r.flags = 0x1B00;
    r.val = Quat(0, 0, 0, 1);
    rk->SetKey(0, &r);

    ImpInterface imp;
    ImpNode* in = imp.CreateNode();
    TriObject* tri = CreateNewTriObject();
    in->Reference(tri);
    in->SetName("Body");
    // The reference is held to the end of the function: AutoSmooth still goes through it after the
    // object has been wrapped for the modifier.
    Mesh& m = tri->GetMesh();
    m.setNumVerts(3);
    m.verts[0] = Point3(0, 0, 0);
    m.verts[1] = Point3(1, 0, 0);
    m.verts[2] = Point3(0, 1, 0);
    m.setNumTVerts(3);
    // Only the middle texture vertex is written; the expected text has the other two as zeros.
    m.tVerts[1] = Point3(1, -0.5f, 0);
    // Must come before setNormal, which throws while the mesh has no normals. It makes one per
    // vertex, so three are listed though only the first is set.
    m.checkNormals(1);
    m.setNormal(0, Point3(0, 0, 1));
    m.setNumVertCol(0);
    m.setNumFaces(2);
    m.setNumTVFaces(2);
    m.faces[0].setVerts(0, 1, 2);
    m.faces[0].setEdgeVisFlags(1, 1, 1);
    m.tvFace[0].setTVerts(0, 1, 2);
    // Index 7 is beyond the three vertices. The dump prints the face as it stands, with no edge
    // flags (f0), while the three visible edges of the first face give f7.
    m.faces[1].setVerts(0, 1, 7);
    auto* skin = static_cast<Modifier*>(CreateInstance(OSM_CLASS_ID, SKIN_MODIFIER_CLASS_ID));
    // The derived object wraps the mesh object and carries the modifier, then takes the mesh's
    // place as the node's object.
    IDerivedObject* d = CreateDerivedObject(tri);
    d->AddModifier(skin);
    in->GetINode()->SetObjectRef(d);
    auto* data = static_cast<ISkinImportData*>(skin->GetInterface(SKIN_IMPORT_INTERFACE_ID));
    data->AddBoneEx(spine, 1);
    data->AddBoneEx(bip, 1);
    Tab<INode*> bones;
    Tab<float> w;
    INode* b2[] = {spine, bip};
    float w2[] = {0.7f, 0.3f};
    bones.Append(2, b2);
    w.Append(2, w2);
    // Weights go to vertex 0 alone, hence weighted=1 and a single v0 entry.
    data->AddWeights(in->GetINode(), 0, bones, w);
    StdMat2* mat = NewDefaultStdMat();
    mat->SetName("Skin");
    // The text shows 0x00100009, so the lowest bit is set besides the two given here.
    mat->SetMtlFlag(0x00100008);
    BitmapTex* bt = NewDefaultBitmapTex();
    bt->SetName("body");
    bt->SetMapName("C:\\Games\\body.dds");
    bt->SetFilterMode(1);
    bt->SetAlphaMode(0);
    mat->SetSubTexmap(1, bt);
    ip->GetSceneMtls().Add(mat);
    in->GetINode()->SetMtl(mat);
    imp.AddNodeToScene(in);
    // With 0 the world position is not kept: the node was never moved, so it follows its parent to
    // (0,0,10).
    bip->AttachChild(in->GetINode(), 0);
    in->GetINode()->Hide(1);
    // Called last, so it ends the ops list; the angle is 30 degrees in radians.
    m.AutoSmooth(0.5235988f, 0, 0);
}

TEST_F(DumpTest, ExactText) {
    EXPECT_EQ(DumpText(), "");
    BuildScene();
    // Child nodes are indented by two spaces per level and a node's details by two more. The ops
    // list holds the sizing calls, checkNormals and AutoSmooth, but not setNormal or direct writes
    // to vertices and faces.
    EXPECT_EQ(DumpText(),
              R"(node "Bip01" dummy box=(-1,-1,-1)-(1,1,1) hidden=0 pos=(0,0,10) rot=(0,0,0,1) scl=1
  node "Bip01 Spine" bone width=10 height=10 start=(0,0,15) end=(6,0,15) z=(0,1,0) boneon=1 hidden=0 pos=(0,0,15) rot=(0,0,0,1) scl=1
    tm pos=PositionXYZ[0x2001,0x2001,0x2001] rot=0x2009 scl=0x2010
    keys pos.x LinearFloat n=2 [0:0 4800:2]
    keys rot BezierRotation n=1 flags=0x1b00 [0:(0,0,0,1)]
  node "Body" mesh verts=3 tverts=3 faces=2 tvfaces=2 normals=3 colors=0 smooth=0.5235988 hidden=1 pos=(0,0,10) rot=(0,0,0,1) scl=1 mtl="Skin"
    verts (0,0,0) (1,0,0) (0,1,0)
    tverts (0,0,0) (1,-0.5,0) (0,0,0)
    normals (0,0,1) (0,0,0) (0,0,0)
    faces 0,1,2/f7/g0 0,1,7/f0/g0
    tvfaces 0,1,2 0,0,0
    ops [setNumVerts 3; setNumTVerts 3; checkNormals 1; setNumVertCol 0; setNumFaces 2; setNumTVFaces 2; AutoSmooth 0.5235988]
    modifier Skin bones=["Bip01 Spine","Bip01"] weighted=1
    weights v0=[("Bip01 Spine",0.7),("Bip01",0.3)]
material "Skin" amb=(0.2,0.2,0.2) dif=(0.6,0.6,0.6) spc=(0.9,0.9,0.9) shin=0.1 opac=1 selfillum=off selfamt=0.5 wire=0 flags=0x00100009 maplock=1
  map1 bitmap "body" file="C:\Games\body.dds" filter=1 alpha=0
)");
}

TEST_F(DumpTest, LeavesOutWhatIsNotInTheScene) {
    BuildScene();
    const std::string before = DumpText();
    ImpInterface imp;
    // Never handed to AddNodeToScene, so it must not show up.
    ImpNode* loose = imp.CreateNode();
    loose->SetName("Loose");
    INode* gone = GetCOREInterface()->CreateObjectNode(nullptr);
    gone->SetName("Gone");
    gone->Delete(0, 1);
    EXPECT_EQ(DumpText(), before);
    // A material on a node but not in the scene's collection is listed after
    // the collection, marked.
    StdMat2* extra = NewDefaultStdMat();
    extra->SetName("Extra");
    GetCOREInterface()->GetINodeByName("Bip01")->SetMtl(extra);
    EXPECT_NE(DumpText().find("material \"Extra\" amb=(0.2,0.2,0.2)"), std::string::npos);
    EXPECT_NE(DumpText().find("maplock=1 listed=0\n"), std::string::npos);
}

// A dummy at the top of the scene, or under a parent, placed through its
// transform controller's parts.
INode* Dummy(const char* name, const Point3& pos, const Quat& rot, const ScaleValue& scl,
             INode* parent = nullptr) {
    Interface* ip = GetCOREInterface();
    INode* node = ip->CreateObjectNode(
        static_cast<DummyObject*>(ip->CreateInstance(HELPER_CLASS_ID, DUMMY_HELPER_CLASS_ID)));
    node->SetName(name);
    // Attached with 0, so the parts set below count from the parent, which is how the skewed and
    // chained nodes arise.
    if (parent) parent->AttachChild(node, 0);
    Control* tm = node->GetTMController();
    // SetValue is given pointers to these local copies because the parameters are const.
    ScaleValue s = scl;
    Quat q = rot;
    Point3 p = pos;
    tm->GetScaleController()->SetValue(0, &s, 1, CTRL_ABSOLUTE);
    tm->GetRotationController()->SetValue(0, &q, 1, CTRL_ABSOLUTE);
    tm->GetPositionController()->SetValue(0, &p, 1, CTRL_ABSOLUTE);
    return node;
}

// The node line of the name, without its leading spaces.
std::string NodeLine(const std::string& dump, const std::string& name) {
    // The closing quote is part of the search, so "skewed" does not find "skewed short", nor
    // "link1" "link10".
    const std::size_t at = dump.find("node \"" + name + "\"");
    return at == std::string::npos ? "" : dump.substr(at, dump.find('\n', at) - at);
}

// Position, rotation and row lengths cannot express a mirror or a skew. For "mirrored" the row
// lengths are all 1, so scl=1 hides the -1, and the diagonal sum 1+1-1 = 1 gives w = sqrt(1+1)/2 =
// 0.707107 with x, y and z zero. Only the matrix then tells the truth.
TEST_F(DumpTest, AWorldMatrixNoPositionRotationAndScaleMakeIsGivenWhole) {
    const Quat turned = QFromAngAxis(0.5f, Normalize(Point3(1, 2, 3)));
    const Quat z30 = QFromAngAxis(0.5235988f, Point3(0, 0, 1));
    struct Case {
        const char* name;
        Point3 pos;
        Quat rot;
        // An optional second part turns the axes the scale acts along. Doubling along a y axis
        // turned by 30 degrees leaves rows whose dot product is about 1.3 in size, so they are no
        // longer perpendicular.
        ScaleValue scl;
        bool whole; // the line gives the matrix too
    } cases[] = {
        {"moved", Point3(1, 2, 3), Quat(0, 0, 0, 1), ScaleValue(Point3(1, 1, 1)), false},
        {"turned and scaled", Point3(1, 2, 3), turned, ScaleValue(Point3(2, 2, 2)), false},
        {"scaled along its own axes", Point3(0, 0, 0), turned, ScaleValue(Point3(1, 2, 3)), false},
        {"scaled along turned axes", Point3(0, 0, 0), turned, ScaleValue(Point3(1, 2, 1), z30),
         true},
        {"mirrored", Point3(4, 5, 6), Quat(0, 0, 0, 1), ScaleValue(Point3(1, 1, -1)), true},
        {"mirrored and turned", Point3(0, 0, 0), turned, ScaleValue(Point3(-2, -2, -2)), true},
        // A mirror along an axis far shorter than the others.
        {"flat mirror", Point3(0, 0, 0), Quat(0, 0, 0, 1),
         ScaleValue(Point3(1000, 1000, -0.01f)), true},
        {"flat", Point3(0, 0, 0), turned, ScaleValue(Point3(1000, 1000, 0.01f)), false},
    };
    for (const Case& c : cases)
        Dummy(c.name, c.pos, c.rot, c.scl);
    // A skew from the parent: a child turned under a parent stretched along x.
    INode* stretched =
        Dummy("stretched", Point3(0, 0, 0), Quat(0, 0, 0, 1), ScaleValue(Point3(3, 1, 1)));
    Dummy("skewed", Point3(0, 0, 0), z30, ScaleValue(Point3(1, 1, 1)), stretched);
    // The same on the short axes of a long parent: axes 85.9 degrees apart.
    INode* longParent =
        Dummy("long", Point3(0, 0, 0), Quat(0, 0, 0, 1), ScaleValue(Point3(1000, 1, 1.2f)));
    // The two short rows have lengths 1.01 and 1.19 and a dot product of 0.086, a cosine of 0.07.
    // Against the 1000 of the long row that would vanish, so the skew has to be judged by the
    // lengths of the rows concerned.
    Dummy("skewed short", Point3(0, 0, 0), QFromAngAxis(0.2f, Point3(1, 0, 0)),
          ScaleValue(Point3(1, 1, 1)), longParent);
    // Float rounding over a long chain of turned and scaled nodes is not a
    // skew.
    INode* link = nullptr;
    // Each link hangs under the one before, the first at the top. The scale is uniform and grows
    // to 1.1^30, about 17.4, so the rows stay perpendicular but for rounding.
    for (int i = 0; i < 30; ++i)
        link = Dummy(("link" + std::to_string(i)).c_str(), Point3(1, 0.5f, 0.25f), turned,
                     ScaleValue(Point3(1.1f, 1.1f, 1.1f)), link);

    const std::string dump = DumpText();
    for (const Case& c : cases)
        EXPECT_EQ(NodeLine(dump, c.name).find(" tm=") != std::string::npos, c.whole) << c.name;
    EXPECT_NE(NodeLine(dump, "skewed").find(" tm="), std::string::npos);
    EXPECT_EQ(NodeLine(dump, "stretched").find(" tm="), std::string::npos);
    EXPECT_NE(NodeLine(dump, "skewed short").find(" tm="), std::string::npos);
    EXPECT_EQ(NodeLine(dump, "long").find(" tm="), std::string::npos);
    for (int i = 0; i < 30; ++i)
        EXPECT_EQ(NodeLine(dump, "link" + std::to_string(i)).find(" tm="), std::string::npos)
            << NodeLine(dump, "link" + std::to_string(i));
    // The four rows, six digits each, after the parts that do not make them.
    EXPECT_EQ(
        NodeLine(dump, "mirrored"),
        "node \"mirrored\" dummy box=(0,0,0)-(0,0,0) hidden=0 pos=(4,5,6) rot=(0,0,0,0.707107) "
        "scl=1 tm=[(1,0,0)(0,1,0)(0,0,-1)(4,5,6)]");
    // The child's rows (0.866,0.5,0) and (-0.5,0.866,0) have their x tripled by the parent: 2.598
    // and -1.5.
    const std::string skewed = NodeLine(dump, "skewed");
    EXPECT_EQ(skewed.substr(skewed.find(" tm=")),
              " tm=[(2.59808,0.5,0)(-1.5,0.866025,0)(0,0,1)(0,0,0)]");
}

TEST_F(DumpTest, NaNsArePrintedWithTheirSign) {
    // As the C library of Linux prints them, on every platform; -0 stays 0.
    ImpInterface imp;
    ImpNode* in = imp.CreateNode();
    TriObject* tri = CreateNewTriObject();
    in->Reference(tri);
    in->SetName("Odd");
    Mesh& m = tri->GetMesh();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    m.setNumVerts(2);
    m.verts[0] = Point3(nan, -nan, -0.0f);
    m.verts[1] = Point3(std::numeric_limits<float>::infinity(),
                        -std::numeric_limits<float>::infinity(), 1.5f);
    m.setNumTVerts(1);
    m.tVerts[0] = Point3(-nan, 0, 0);
    imp.AddNodeToScene(in);
    const std::string dump = DumpText();
    // The line break and exactly two spaces pin this to a detail line of a top-level node.
    EXPECT_NE(dump.find("\n  verts (nan,-nan,0) (inf,-inf,1.5)\n"), std::string::npos) << dump;
    EXPECT_NE(dump.find("\n  tverts (-nan,0,0)\n"), std::string::npos) << dump;
}

TEST_F(DumpTest, Bipeds) {
    // The arguments return in the same order in the args list. The point given is the origin, yet
    // the node stands at z 50, half of the leading 100.
    host::CreateNewBiped(100, 1.5f, Point3(0, 0, 0), 0, 0, 1, 1, 3, 0, 0, 0, 0, 0, 0, 0, 0.25f, 0,
                         0, 0, 0, 0, 0, 0, 0);
    const std::string text = DumpText();
    EXPECT_EQ(text.substr(0, text.find('\n')),
              "node \"Bip01\" biped class=0x9156 hidden=0 pos=(0,0,50) rot=(0,0,0,1) scl=1");
    // The biped has an entry of its own, starting at the left margin, besides its node line.
    EXPECT_NE(text.find("\nbiped \"Bip01\" parts=12 "
                        "args=[100,1.5,(0,0,0),0,0,1,1,3,0,0,0,0,0,0,0,0.25,0,0,0,0,0,0,0,0]\n"
                        "  calls [CreateNewBiped]\n"),
              std::string::npos);
}

} // namespace
