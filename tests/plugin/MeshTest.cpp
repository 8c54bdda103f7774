// Shapes and strips as host meshes: contents, placement, linking, the order
// of the walk and what a failure ends.
#include "PluginFixture.h"

#include "plugin/HostTransform.h"
#include "plugin/NifImporter.h"

#include "blocks/collision/CollisionObjects.h"
#include "blocks/scene/NiTexturingProperty.h"
#include "blocks/scene/NiTriShape.h"
#include "blocks/scene/NiTriShapeData.h"
#include "blocks/scene/NiTriStrips.h"
#include "blocks/scene/NiTriStripsData.h"

#include <fstream>
#include <iterator>
#include <memory>

namespace {

using namespace Vornik;

// A unit square in the plane z = 0, its corners listed in order around the edge. With four
// vertices the valid indices are 0 to 3, which the clean-up test relies on when it names vertex 7.
const std::vector<Float3> kQuad = {Float3(0, 0, 0), Float3(1, 0, 0), Float3(1, 1, 0),
                                   Float3(0, 1, 0)};
// Both triangles share the diagonal from 0 to 2. Neither repeats an index nor points past the
// vertices, so the clean-ups keep both.
const std::vector<Triangle> kQuadTriangles = {Triangle(0, 1, 2), Triangle(0, 2, 3)};

// Builds the geometry block first and then the shape that holds it. The data has no normals,
// colours or texture coordinates; a test that needs them fetches the data again with CastBlock and
// adds them.
BlockRef<NiTriShape> Shape(const std::string& name, const std::vector<Float3>& vertices = kQuad,
                           const std::vector<Triangle>& triangles = kQuadTriangles) {
    BlockRef<NiTriShapeData> data(new NiTriShapeData);
    data->SetVertices(vertices);
    data->SetTriangles(triangles);
    BlockRef<NiTriShape> shape(new NiTriShape);
    shape->SetName(name);
    shape->SetData(data);
    return shape;
}

// Puts all indices in one strip, so n indices make n - 2 triangles: {0, 1, 2, 3} gives two faces.
BlockRef<NiTriStrips> Strips(const std::string& name, const std::vector<Float3>& vertices,
                             const std::vector<uint16_t>& strip) {
    BlockRef<NiTriStripsData> data(new NiTriStripsData);
    data->SetVertices(vertices);
    data->SetStripCount(1);
    data->SetStrip(0, strip);
    BlockRef<NiTriStrips> strips(new NiTriStrips);
    strips->SetName(name);
    strips->SetData(data);
    return strips;
}

std::vector<UVCoord> UVs(std::initializer_list<std::pair<float, float>> uv) {
    std::vector<UVCoord> out;
    for (auto [u, v] : uv)
        out.push_back(UVCoord{u, v});
    return out;
}

// Tests build block trees in memory and hand them to ImportShapeTree, then read the result back
// from the test host by node name. The importer is made on first use and shared by the calls
// within a test, until ResetScene drops it.
class MeshTest : public PluginFixture {
protected:
    // The importer goes before the base class tears down. As a member it would otherwise live
    // until the fixture's destructor, which runs after TearDown.
    void TearDown() override {
        importer.reset();
        PluginFixture::TearDown();
    }

    // Makes the importer once and returns the same one afterwards. The file argument therefore
    // counts only on the first call of a test or after ResetScene; later calls ignore it.
    NifImporter& Importer(const std::string& file = "") {
        if (!importer) {
            std::string path = file;
            // The importer is constructed from a file path, so a test that brings its own tree
            // still gets a small file with a lone root node.
            if (path.empty()) {
                path = "C:\\Models\\empty.nif";
                MakeNif(path, Node("Scene Root"));
            }
            importer = std::make_unique<NifImporter>(path, &imp, GetCOREInterface(), TRUE);
        }
        return *importer;
    }

    // A fresh scene, and an importer for it: an importer's host nodes
    // belong to one scene.
    void ResetScene() {
        // Settings made on the old importer go with it, so a test that loops over cases must set
        // them again after each reset.
        importer.reset();
        host::test::Reset();
    }

    // Throws when the node or its mesh is missing, so callers get a plain reference and need no
    // null check; the test framework reports the exception as a failure of that test.
    static Mesh& MeshNamed(const std::string& name) {
        INode* node = host::test::FindNode(name);
        if (!node) throw std::runtime_error("no node " + name);
        Mesh* mesh = host::test::MeshOf(node);
        if (!mesh) throw std::runtime_error("no mesh on " + name);
        return *mesh;
    }

    // The meshes in the order they were made.
    static std::vector<std::string> MeshNames() {
        // Takes in every mesh node the host has made, even one whose naming failed. Such a node
        // shows up as an empty string, as the test of a failing shape expects.
        std::vector<std::string> names;
        for (INode* n : host::test::AllNodes())
            if (host::test::Kind(n) == host::test::NodeKind::Mesh) names.push_back(n->GetName());
        return names;
    }

    // Returns the operations logged after the first setNumFaces, or an empty list when there is
    // none. Log entries carry their arguments, so the search compares only the start of each
    // entry; "setNumTVFaces 2" does not match.
    static std::vector<std::string> OpsAfterFaces(const Mesh& mesh) {
        const auto& log = mesh.OpLog();
        auto it = std::find_if(log.begin(), log.end(), [](const std::string& op) {
            return op.rfind("setNumFaces", 0) == 0;
        });
        return it == log.end() ? std::vector<std::string>{}
                               : std::vector<std::string>(it + 1, log.end());
    }

    // Declared before the importer, which is given its address. Members are destroyed in reverse
    // order, so it outlives the importer.
    ImpInterface imp;
    std::unique_ptr<NifImporter> importer;
};

TEST_F(MeshTest, AQuadGetsItsVerticesCoordinatesNormalsColoursFacesAndPlacement) {
    auto quad = Shape("Quad");
    auto data = CastBlock<NiTriShapeData>(quad->GetData());
    // Vertices 2 and 3 get normals unlike the others, so a normal set at the wrong index shows.
    data->SetNormals({Float3(0, 0, 1), Float3(0, 0, 1), Float3(0, 1, 0), Float3(1, 0, 0)});
    // The alpha values vary, but the host's vertex colours have three components: the last colour
    // must arrive as (0.25, 0.5, 0.75), without its alpha of 0.
    data->SetVertexColors({ColorRGBA{1, 0, 0, 0.5f}, ColorRGBA{0, 1, 0, 1}, ColorRGBA{0, 0, 1, 1},
                           ColorRGBA{0.25f, 0.5f, 0.75f, 0}});
    data->SetUVSetCount(1);
    data->SetUVSet(0, UVs({{0, 0}, {1, 0}, {1, 1}, {0.25f, 0.75f}}));
    quad->SetLocalTranslation(Float3(1, 2, 3));
    quad->SetLocalRotation(Mat33(0, 1, 0, -1, 0, 0, 0, 0, 1));
    quad->SetLocalScale(2.0f);
    // This bit hides the shape, which the IsHidden check below reads back from the host node.
    quad->SetFlagBit0(true);
    auto root = Node("Scene Root", {quad});

    EXPECT_TRUE(Importer().ImportShapeTree(root));
    INode* node = host::test::FindNode("Quad");
    ASSERT_NE(node, nullptr);
    EXPECT_TRUE(host::test::InScene(node));
    EXPECT_TRUE(node->IsHidden());
    const Mesh& mesh = MeshNamed("Quad");

    ASSERT_EQ(mesh.getNumVerts(), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(mesh.verts[i], Point3(kQuad[i].x, kQuad[i].y, kQuad[i].z)) << i;
    ASSERT_EQ(mesh.getNumTVerts(), 4);
    // With its settings left alone the importer negates V: the file's (0.25, 0.75) becomes (0.25,
    // -0.75), and the third component is 0.
    EXPECT_EQ(mesh.tVerts[3], Point3(0.25f, -0.75f, 0));
    EXPECT_EQ(mesh.tVerts[1], Point3(1, -0.0f, 0));
    EXPECT_EQ(const_cast<Mesh&>(mesh).getNormal(2), Point3(0, 1, 0));
    EXPECT_EQ(const_cast<Mesh&>(mesh).getNormal(3), Point3(1, 0, 0));
    ASSERT_EQ(mesh.getNumVertCol(), 4);
    EXPECT_EQ(mesh.vertCol[0], Point3(1, 0, 0));
    EXPECT_EQ(mesh.vertCol[3], Point3(0.25f, 0.5f, 0.75f));

    ASSERT_EQ(mesh.getNumFaces(), 2);
    ASSERT_EQ(mesh.getNumTVFaces(), 2);
    for (int i = 0; i < 2; ++i) {
        const Triangle& t = kQuadTriangles[i];
        const Face& f = mesh.faces[i];
        EXPECT_EQ(f.v[0], t.index0);
        EXPECT_EQ(f.v[1], t.index1);
        EXPECT_EQ(f.v[2], t.index2);
        // The mask leaves just the edge bits and the hidden bit. The result must equal EDGE_ALL:
        // all edges visible and the face not hidden. Other flag bits, such as those smoothing may
        // set, are ignored.
        EXPECT_EQ(f.flags & (EDGE_ALL | FACE_HIDDEN), EDGE_ALL);
        // There is one texture vertex for each mesh vertex, so a texture face uses the same three
        // indices as its face.
        EXPECT_EQ(mesh.tvFace[i].t[0], t.index0);
        EXPECT_EQ(mesh.tvFace[i].t[1], t.index1);
        EXPECT_EQ(mesh.tvFace[i].t[2], t.index2);
    }

    // Placed at its world transform, its scale on the node, under the root
    // (which has no host node).
    ExpectWorldIs(node, quad->GetWorldTransform());
    EXPECT_EQ(node->GetParentNode(), GetCOREInterface()->GetRootNode());
    // By default all three clean-ups run, and only once both kinds of faces have been sized. The
    // smoothing angle is in radians: 0.5235988 is 30 degrees.
    EXPECT_EQ(OpsAfterFaces(mesh),
              (std::vector<std::string>{"setNumTVFaces 2", "RemoveDegenerateFaces",
                                        "RemoveIllegalFaces", "AutoSmooth 0.5235988"}));
}

// Texturing with a base texture drawn with the given UV set.
BlockRef<NiTexturingProperty> BaseOnSet(uint32_t set) {
    BlockRef<NiTexturingProperty> textures(new NiTexturingProperty);
    // The count comes before any slot is written, and leaves room for the detail and dark maps
    // that the next test puts beside the base texture.
    textures->SetTextureCount(7);
    TextureBinding base;
    base.textureSet = set;
    textures->SetTexture(static_cast<int>(TextureSlot::BASE_MAP), base);
    return textures;
}

TEST_F(MeshTest, TheTextureVerticesComeFromTheBaseTexturesUVSet) {
    // The two sets differ at every index, so a single vertex taken from the wrong set fails the
    // comparison.
    const auto set0 = UVs({{0.25f, 0.75f}, {0.5f, 0.5f}, {1, 0}, {0, 1}});
    const auto set1 = UVs({{7, 8}, {6, 5}, {4, 3}, {2, 1}});
    // A detail map on set 1 beside the base texture on set 0, as files hold
    // them; the mesh takes the base texture's set.
    auto detailOnSet1 = BaseOnSet(0);
    TextureBinding detail;
    detail.textureSet = 1;
    detailOnSet1->SetTexture(static_cast<int>(TextureSlot::DETAIL_MAP), detail);
    auto darkOnly = BlockRef<NiTexturingProperty>(new NiTexturingProperty);
    darkOnly->SetTextureCount(7);
    darkOnly->SetTexture(static_cast<int>(TextureSlot::DARK_MAP), detail);
    // An empty own or parents means that no texturing property is added there. The expected values
    // are those of the file, before any flip. Set 0 is the fallback for a missing property, for a
    // missing base texture and for an index out of range: the data holds sets 0 and 1, so asking
    // for set 2 gives set 0.
    struct Case {
        const char* what;
        BlockRef<NiTexturingProperty> own, parents;
        bool flip;
        std::vector<UVCoord> expected;
    } cases[] = {
        {"base on set 0, detail on set 1", detailOnSet1, {}, false, set0},
        {"base on set 1", BaseOnSet(1), {}, false, set1},
        {"base on set 1, flipped", BaseOnSet(1), {}, true, set1},
        {"no texturing", {}, {}, false, set0},
        {"no base texture", darkOnly, {}, false, set0},
        {"a set the data does not hold", BaseOnSet(2), {}, false, set0},
        {"base on set 1 from the parent", {}, BaseOnSet(1), false, set1},
        {"the shape's own before the parent's", BaseOnSet(0), BaseOnSet(1), false, set0},
    };
    // Each case needs a fresh scene because all of them name their shape "Quad" and look the mesh
    // up by that name.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ResetScene();
        auto quad = Shape("Quad");
        auto data = CastBlock<NiTriShapeData>(quad->GetData());
        data->SetUVSetCount(2);
        data->SetUVSet(0, set0);
        data->SetUVSet(1, set1);
        if (c.own) quad->AddProperty(c.own);
        auto parent = Node("Parent", {quad});
        if (c.parents) parent->AddProperty(c.parents);
        auto root = Node("Scene Root", {parent});
        NifImporter& importer = Importer();
        // Set in both directions for every case, since the importer flips by default. It has to
        // precede ImportShapeTree, which makes the texture vertices.
        importer.FlipUVTextures = c.flip;
        importer.ImportShapeTree(root);
        const Mesh& mesh = MeshNamed("Quad");
        ASSERT_EQ(mesh.getNumTVerts(), 4);
        // In the flipped case on set 1, vertex 0 goes from (7, 8) to (7, -8, 0).
        for (int j = 0; j < 4; ++j)
            EXPECT_EQ(mesh.tVerts[j],
                      Point3(c.expected[j].u, c.flip ? -c.expected[j].v : c.expected[j].v, 0))
                << j;
    }
}

TEST_F(MeshTest, AHiddenNodeHidesEveryMeshBelowIt) {
    // Hidden two levels up, a shape and strips; beside them a visible
    // branch, and in it a shape hidden on its own.
    auto hidden = Node(
        "Hidden", {Node("Between", {Shape("Deep"), Strips("DeepStrips", kQuad, {0, 1, 2, 3})})});
    // Only the top node carries the bit. "Between" and the geometry below it do not, so they can
    // be hidden only by what is passed down the tree.
    hidden->SetFlagBit0(true);
    auto own = Shape("Own");
    own->SetFlagBit0(true);
    auto visible = Node("Visible", {Shape("Shown"), own});
    // The collision root of files that give one, hidden by its flags (3),
    // with the collision geometry below it.
    BlockRef<NiNode> collision(new RootCollisionNode);
    // The value 3 includes bit 0, the bit that SetFlagBit0 sets on the other nodes here.
    collision->SetFlags(3);
    collision->AddChild(Shape("Collision"));
    auto root = Node("Scene Root", {hidden, visible, collision});
    Importer().ImportShapeTree(root);
    for (const auto& [name, hide] :
         std::vector<std::pair<std::string, bool>>{{"Deep", true},
                                                   {"DeepStrips", true},
                                                   {"Shown", false},
                                                   {"Own", true},
                                                   {"Collision", true}}) {
        INode* node = host::test::FindNode(name);
        ASSERT_NE(node, nullptr) << name;
        EXPECT_EQ(node->IsHidden() != 0, hide) << name;
    }

    // A hidden root hides the whole model.
    ResetScene();
    // Neither "Inner" nor the shape is flagged, so the hiding has to start at the node given to
    // ImportShapeTree itself.
    auto hiddenRoot = Node("Scene Root", {Node("Inner", {Shape("UnderRoot")})});
    hiddenRoot->SetFlagBit0(true);
    Importer().ImportShapeTree(hiddenRoot);
    ASSERT_NE(host::test::FindNode("UnderRoot"), nullptr);
    EXPECT_TRUE(host::test::FindNode("UnderRoot")->IsHidden());
}

// Two faces but no texture vertices: texture faces made here would index an empty list, so their
// count must be 0 rather than follow the face count.
TEST_F(MeshTest, AShapeWithoutTextureCoordinatesGetsNoTextureFaces) {
    auto root = Node("Scene Root", {Shape("Bare")});
    Importer().ImportShapeTree(root);
    const Mesh& mesh = MeshNamed("Bare");
    EXPECT_EQ(mesh.getNumTVerts(), 0);
    EXPECT_EQ(mesh.getNumFaces(), 2);
    EXPECT_EQ(mesh.getNumTVFaces(), 0);
    EXPECT_EQ(mesh.getNumVertCol(), 0);
}

TEST_F(MeshTest, ShapesComeFirstThenStripsThenChildNodes) {
    auto s1 = Strips("S1", kQuad, {0, 1, 2, 3});
    auto inner = Node("N1", {Shape("T3")});
    // The children are listed as strips, shape, node, shape, so a walk in file order would give
    // S1, T1, T3, T2. The expected order groups them by kind within a node before going down.
    auto root = Node("Scene Root", {s1, Shape("T1"), inner, Shape("T2")});
    Importer().ImportShapeTree(root);
    EXPECT_EQ(MeshNames(), (std::vector<std::string>{"T1", "T2", "S1", "T3"}));
}

// Strip indices are unsigned 16-bit values. Read as signed, 39999 would become -25537 and 32768
// would become -32768.
TEST_F(MeshTest, StripsKeepIndicesAbove32767) {
    std::vector<Float3> vertices(40000);
    for (int i = 0; i < 40000; ++i)
        vertices[i] = Float3(static_cast<float>(i), 0, 0);
    // The strip's first triangle is (0, 39999, 32768). The second covers 39999, 32768 and 1, and
    // is turned to (1, 32768, 39999) so that both face the same way.
    auto root = Node("Scene Root", {Strips("Long", vertices, {0, 39999, 32768, 1})});
    Importer().ImportShapeTree(root);
    const Mesh& mesh = MeshNamed("Long");
    ASSERT_EQ(mesh.getNumFaces(), 2);
    EXPECT_EQ(mesh.faces[0].v[1], 39999u);
    EXPECT_EQ(mesh.faces[0].v[2], 32768u);
    // The second strip triangle turns the other way.
    EXPECT_EQ(mesh.faces[1].v[0], 1u);
    EXPECT_EQ(mesh.faces[1].v[1], 32768u);
    EXPECT_EQ(mesh.faces[1].v[2], 39999u);
}

TEST_F(MeshTest, TheCleanUpsRunAfterTheFacesAsTheSettingsSay) {
    // The three switches, the operations they should leave in the log, in order, and the faces
    // left. Of three faces, the degenerate clean-up takes (1, 1, 2) and the illegal one takes (0,
    // 2, 7), as there are only four vertices: both leave one face, either alone leaves two,
    // neither leaves three.
    struct Case {
        bool degenerate, illegal, smooth;
        std::vector<std::string> ops;
        int faces;
    } cases[] = {
        {true,
         true,
         true,
         {"RemoveDegenerateFaces", "RemoveIllegalFaces", "AutoSmooth 0.5235988"},
         1},
        {false, true, false, {"RemoveIllegalFaces"}, 2},
        {true, false, false, {"RemoveDegenerateFaces"}, 2},
        {false, false, false, {}, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.degenerate << c.illegal << c.smooth);
        ResetScene();
        // One good face, one with a repeated index and one past the vertices.
        auto root =
            Node("Scene Root",
                 {Shape("S", kQuad, {Triangle(0, 1, 2), Triangle(1, 1, 2), Triangle(0, 2, 7)})});
        NifImporter& importer = Importer();
        // The settings are read during the import, so they are set before it.
        importer.RemoveDegenerateFaces = c.degenerate;
        importer.RemoveIllegalFaces = c.illegal;
        importer.EnableAutoSmooth = c.smooth;
        importer.ImportShapeTree(root);
        const Mesh& mesh = MeshNamed("S");
        std::vector<std::string> ops = OpsAfterFaces(mesh);
        // Stops the test here if nothing was logged, because erasing the first element of an empty
        // vector is undefined.
        ASSERT_FALSE(ops.empty());
        ops.erase(ops.begin()); // setNumTVFaces
        EXPECT_EQ(ops, c.ops);
        EXPECT_EQ(mesh.getNumFaces(), c.faces);
    }
}

// Each geometry block is given the other kind's data. That counts as something to skip and not as
// a failure: the call still returns true, and "Good", listed after the mismatched shape, is still
// made.
TEST_F(MeshTest, GeometryWithDataOfTheOtherKindIsLeftOut) {
    BlockRef<NiTriStrips> strips(new NiTriStrips);
    strips->SetName("Strips");
    strips->SetData(Shape("x")->GetData());
    BlockRef<NiTriShape> shape(new NiTriShape);
    shape->SetName("Shape");
    shape->SetData(Strips("y", kQuad, {0, 1, 2})->GetData());
    auto root = Node("Scene Root", {strips, shape, Shape("Good")});
    EXPECT_TRUE(Importer().ImportShapeTree(root));
    EXPECT_EQ(host::test::FindNode("Strips"), nullptr);
    EXPECT_EQ(host::test::FindNode("Shape"), nullptr);
    EXPECT_NE(host::test::FindNode("Good"), nullptr);
}

TEST_F(MeshTest, MeshesSitAtTheirWorldPlacementUnderTheirParentsHostNode) {
    // A host node of the parent's name from before the import, elsewhere
    // than the file puts the parent: the meshes link under it, and still lie
    // where the file puts them.
    NifImporter& importer = Importer();
    // Made before the import and given the same name as the parent block, so the import finds it
    // and links the meshes to it.
    INode* parent = importer.CreateHelper("Parent", Point3(10, 0, 0));
    // A quarter turn about Z at (10, 0, 0), while the file puts the parent at (0, 5, 0) unturned.
    // Had the meshes simply taken their local transforms under this node, they would land in the
    // wrong place.
    SetNodeTransform(parent, Point3(10, 0, 0), QFromAngAxis(1.5707964f, Point3(0, 0, 1)), 1.0f, 7,
                     0);
    auto shape = Shape("Shape");
    shape->SetLocalTranslation(Float3(1, 2, 3));
    auto strips = Strips("Strips", kQuad, {0, 1, 2, 3});
    strips->SetLocalTranslation(Float3(0, 0, 4));
    auto parentBlock = Node("Parent", {shape, strips});
    // Adds to the children's own offsets: the shape belongs at (1, 7, 3) in the world and the
    // strips at (0, 5, 4).
    parentBlock->SetLocalTranslation(Float3(0, 5, 0));
    auto root = Node("Scene Root", {parentBlock});
    importer.ImportShapeTree(root);

    for (const auto& block : std::vector<BlockRef<NiTriBasedGeom>>{shape, strips}) {
        SCOPED_TRACE(block->GetName());
        INode* node = host::test::FindNode(block->GetName());
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->GetParentNode(), parent);
        ExpectWorldIs(node, block->GetWorldTransform());
    }
}

TEST_F(MeshTest, AFailingShapeEndsItsNodesWalkOnly) {
    // One fault throws a standard exception and the other something else, so the walk must catch
    // both kinds.
    for (auto fault : {host::test::Fault::ThrowStd, host::test::Fault::ThrowOther}) {
        ResetScene();
        // The fault strikes while the node is being named. By then its mesh exists, which is why
        // the list below has an empty name in the place of "T2".
        host::test::ThrowOnSetName("T2", fault);
        auto failing = Node("A", {Shape("T1"), Shape("T2"), Strips("S1", kQuad, {0, 1, 2}),
                                  Node("Below", {Shape("T4")})});
        auto sibling = Node("B", {Shape("T5")});
        auto root = Node("Scene Root", {failing, sibling});
        EXPECT_TRUE(Importer().ImportShapeTree(root));
        // After "T2" fails, the rest of node "A" is dropped: neither its strips "S1" nor "T4" in
        // the node below are made. The sibling "B" is still walked and gives "T5".
        EXPECT_EQ(MeshNames(), (std::vector<std::string>{"T1", "", "T5"}));
        EXPECT_TRUE(host::test::InScene(host::test::FindNode("T1")));
        EXPECT_EQ(host::test::FindNode("T2"), nullptr);
        // The same failure gives false when the failing node is the one passed in, but true above,
        // where it lay below the root. This comes after the list is checked, because it walks "A"
        // a second time.
        EXPECT_FALSE(Importer().ImportShapeTree(failing));
    }
}

TEST_F(MeshTest, EmptyAndCyclicTreesEnd) {
    // A null root is nothing to do, not a failure.
    EXPECT_TRUE(Importer().ImportShapeTree(BlockRef<NiNode>()));
    EXPECT_TRUE(Importer().ImportShapeTree(Node("Empty")));

    // A subtree listed under two nodes is walked once.
    auto shared = Node("Shared", {Shape("InShared")});
    auto first = Node("A", {shared});
    shared->SetParent(nullptr); // the library refuses a second parent; a damaged file does not
    auto twice = Node("Twice", {first, Node("B", {shared})});
    EXPECT_TRUE(Importer().ImportShapeTree(twice));
    EXPECT_EQ(MeshNames(), (std::vector<std::string>{"InShared"}));

    // A node among its own descendants: the walk ends, and a shape whose
    // parents lead back into themselves has no world placement, so nothing
    // is made for it.
    auto a = Node("A", {Shape("InA")});
    auto b = Node("B", {Shape("InB")});
    // From here each node is both parent and child of the other, so neither a walk down the
    // children nor one up the parents would end by itself.
    a->AddChild(b);
    b->AddChild(a);
    EXPECT_FALSE(Importer().ImportShapeTree(a));
    // The scene was not reset, so the mesh from the previous step is still there; the cycle must
    // add neither "InA" nor "InB".
    EXPECT_EQ(MeshNames(), (std::vector<std::string>{"InShared"}));
    // Broken again, so that the blocks are released.
    a->SetSkinInfluence(false);
    b->RemoveChild(a);
}

// A damaged file: normals for vertices the data does not hold. The file is
// written by the library and then stripped of its vertex list.
TEST_F(MeshTest, NormalsBeyondTheVerticesAreNotSet) {
    // Unusual coordinates make the vertex bytes easy to find in the written file.
    auto shape = Shape("Damaged", {Float3(1111, 0, 0), Float3(2222, 0, 0), Float3(3333, 0, 0)},
                       {Triangle(0, 1, 2)});
    CastBlock<NiTriShapeData>(shape->GetData())
        ->SetNormals({Float3(0, 0, 1), Float3(0, 0, 1), Float3(0, 0, 1)});
    const std::string file = "C:\\Models\\damaged.nif";
    MakeNif(file, Node("Scene Root", {shape}));

    std::string bytes;
    {
        // The inner block closes the stream before the same file is written again.
        std::ifstream in(Native(file), std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    std::string vertices;
    // Rebuilds the vertex list as it lies in the file, three floats to a vertex, so 36 bytes for
    // the three.
    for (float x : {1111.0f, 2222.0f, 3333.0f}) {
        float v[3] = {x, 0, 0};
        vertices.append(reinterpret_cast<const char*>(v), sizeof v);
    }
    // The length is given because the bytes include zeros; without it the string would end at the
    // first one.
    const std::string hasVertices("\x03\x00\x01\x00\x00\x00", 6);
    const std::size_t at = bytes.find(hasVertices + vertices);
    // Without a match the position would be npos, and replace would throw instead of giving a
    // clear failure.
    ASSERT_NE(at, std::string::npos);
    // Swaps 42 bytes for 6: the vertices go and the leading bytes stay, with the third changed
    // from 1 to 0. The normals and the triangle that follow are untouched.
    bytes.replace(at, hasVertices.size() + vertices.size(),
                  std::string("\x03\x00\x00\x00\x00\x00", 6));
    WriteFile(file, bytes);

    // The first call in this test, so the importer opens the damaged file and not the default one.
    NifImporter& importer = Importer(file);
    EXPECT_TRUE(importer.ImportShapeTree(CastBlock<NiNode>(importer.Root)));
    INode* node = host::test::FindNode("Damaged");
    ASSERT_NE(node, nullptr);
    // The node and its mesh are still made, but the three normals must not bring vertices into
    // being. The triangle (0, 1, 2) then has nothing to point at, so no face may remain either.
    EXPECT_EQ(host::test::MeshOf(node)->getNumVerts(), 0);
    EXPECT_EQ(host::test::MeshOf(node)->getNumFaces(), 0);
}

} // namespace
