/*
 * Checks how scene nodes combine transforms, change parents, are found by name and leave the
 * scene. Nodes come from MakeNode or from ImpInterface, and the tests read the effect back through
 * GetNodeTM, GetParentNode and the name lookup. A world matrix is the local matrix times the
 * parent's world, so whether an attach keeps the one or the other decides the numbers expected.
 * The tests that loop over a keep flag call Reset first in each pass and then build their nodes
 * again.
 */
#include "HostFixture.h"

#include <numbers>

namespace {

using namespace host::test;

constexpr float kPi = std::numbers::pi_v<float>;

class NodeTest : public HostTest {
protected:
    // A new node hangs from the root, so the world matrix given here is its local one too until
    // the node is attached elsewhere.
    INode* MakeNode(const char* name, const Matrix3& world) {
        INode* n = GetCOREInterface()->CreateObjectNode(nullptr);
        n->SetName(name);
        n->SetNodeTM(0, world);
        return n;
    }
    Interface* ip = nullptr;
    void SetUp() override {
        HostTest::SetUp();
        ip = GetCOREInterface();
    }
};

TEST_F(NodeTest, LocalIsScaleRotationTranslationFromTheControllers) {
    INode* n = MakeNode("n", Matrix3());
    Control* tm = n->GetTMController();
    Point3 pos(1, 2, 3);
    Quat rot = QFromAngAxis(0.5f, Point3(0, 0, 1));
    ScaleValue scl(Point3(2, 3, 4));
    tm->GetPositionController()->SetValue(0, &pos);
    tm->GetRotationController()->SetValue(0, &rot);
    tm->GetScaleController()->SetValue(0, &scl);
    // The scale differs per axis, so the order shows: (0,1,0) becomes (0,3,0) before it is turned,
    // whereas turning first would stretch the result along both x and y.
    const Matrix3 expected = ScaleMatrix(Point3(2, 3, 4)) * RotationMatrix(0.5f, Point3(0, 0, 1)) *
                             TransMatrix(Point3(1, 2, 3));
    EXPECT_TRUE(MatrixNear(n->GetNodeTM(0), expected));
    Interval valid;
    Matrix3 local;
    tm->GetValue(0, &local, valid);
    EXPECT_TRUE(MatrixNear(local, expected));
}

TEST_F(NodeTest, WorldIsLocalTimesParentWorld) {
    const Matrix3 parentWorld = Rigid(QFromAngAxis(kPi / 2, Point3(0, 0, 1)), Point3(10, 0, 0));
    INode* parent = MakeNode("parent", parentWorld);
    INode* child = MakeNode("child", TransMatrix(Point3(1, 0, 0)));
    parent->AttachChild(child, 0);
    EXPECT_EQ(child->GetParentNode(), parent);
    EXPECT_TRUE(MatrixNear(child->GetNodeTM(0), TransMatrix(Point3(1, 0, 0)) * parentWorld));
    // The attach with 0 kept the local offset (1,0,0): the quarter turn takes it to (0,1,0) and
    // the parent's move adds 10 to x, giving (10,1,0).
    EXPECT_TRUE(PointNear(child->GetNodeTM(0).GetTrans(), Point3(10, 1, 0)));
    // SetNodeTM takes a world matrix and round-trips under a parent.
    const Matrix3 world = Rigid(QFromAngAxis(1.0f, Point3(1, 2, 3)), Point3(-4, 5, 6));
    // The parent's world has to be divided out on the way in; stored as the local matrix
    // unchanged, it would read back as world times parentWorld.
    child->SetNodeTM(0, world);
    EXPECT_TRUE(MatrixNear(child->GetNodeTM(0), world));
}

TEST_F(NodeTest, AttachKeepsWorldOrLocal) {
    const Matrix3 parentWorld = Rigid(QFromAngAxis(0.7f, Point3(1, 0, 0)), Point3(0, 0, 10));
    const Matrix3 childWorld = Rigid(QFromAngAxis(0.3f, Point3(0, 1, 0)), Point3(1, 2, 3));
    for (int keep : {1, 0}) {
        // The pointer in ip is used again after this, so Reset must leave the interface in place.
        Reset();
        INode* parent = MakeNode("parent", parentWorld);
        INode* child = MakeNode("child", childWorld);
        parent->AttachChild(child, keep);
        const Matrix3 expected = keep ? childWorld : childWorld * parentWorld;
        EXPECT_TRUE(MatrixNear(child->GetNodeTM(0), expected)) << "keepTM " << keep;
        // Detach brings the node to the top level with its world matrix.
        const Matrix3 before = child->GetNodeTM(0);
        child->Detach(0, 1);
        EXPECT_EQ(child->GetParentNode(), ip->GetRootNode());
        EXPECT_TRUE(MatrixNear(child->GetNodeTM(0), before));
    }
}

TEST_F(NodeTest, TreeShape) {
    INode* root = ip->GetRootNode();
    EXPECT_TRUE(root->IsRootNode());
    EXPECT_EQ(root->GetParentNode(), nullptr);
    INode* a = MakeNode("a", Matrix3());
    INode* b = MakeNode("b", Matrix3());
    INode* c = MakeNode("c", Matrix3());
    EXPECT_EQ(a->GetParentNode(), root);
    a->AttachChild(b);
    a->AttachChild(c);
    // Moving a child re-appends it; attaching to the parent it has keeps its place.
    c->AttachChild(b);
    EXPECT_EQ(a->NumberOfChildren(), 1);
    a->AttachChild(c);
    EXPECT_EQ(a->GetChildNode(0), c);
    // A cycle, the root or a node to itself is refused.
    b->AttachChild(a);
    a->AttachChild(a);
    b->AttachChild(root);
    EXPECT_EQ(a->GetParentNode(), root);
    EXPECT_EQ(b->NumberOfChildren(), 0);
    // Three attaches were refused and each left one entry; creating, naming and the attaches that
    // worked are not logged.
    EXPECT_EQ(CallLog().size(), 3u);
    // Depth-first order, with b under c, and not the order a, b, c in which they were made.
    EXPECT_EQ(SceneNodes(), (std::vector<INode*>{a, c, b}));
}

TEST_F(NodeTest, NameLookup) {
    INode* first = MakeNode("Bip01", Matrix3());
    INode* holder = MakeNode("holder", Matrix3());
    INode* nested = MakeNode("Twin", Matrix3());
    holder->AttachChild(nested);
    INode* later = MakeNode("Twin", Matrix3());
    EXPECT_EQ(ip->GetINodeByName("Bip01"), first);
    // The match is exact: case and a trailing space count, and an empty or null name finds
    // nothing.
    EXPECT_EQ(ip->GetINodeByName("bip01"), nullptr);
    EXPECT_EQ(ip->GetINodeByName("Bip01 "), nullptr);
    EXPECT_EQ(ip->GetINodeByName(""), nullptr);
    EXPECT_EQ(ip->GetINodeByName(nullptr), nullptr);
    // Depth-first by child order: the nested twin comes first.
    EXPECT_EQ(ip->GetINodeByName("Twin"), nested);
    nested->Delete(0, 1);
    EXPECT_EQ(ip->GetINodeByName("Twin"), later);
    EXPECT_TRUE(nested->IsDeleted());
    EXPECT_STREQ(nested->GetName(), "Twin"); // a tombstone stays readable
}

TEST_F(NodeTest, ImportNodesJoinTheSceneWhenAdded) {
    ImpInterface imp;
    ImpNode* in = imp.CreateNode();
    ASSERT_NE(in, nullptr);
    in->SetName("Body");
    INode* n = in->GetINode();
    // Transform and object are set while the node has no parent and must survive the later
    // AddNodeToScene.
    in->SetTransform(0, TransMatrix(Point3(1, 2, 3)));
    TriObject* tri = CreateNewTriObject();
    in->Reference(tri);
    EXPECT_EQ(n->GetObjectRef(), tri);
    EXPECT_FALSE(InScene(n));
    EXPECT_EQ(n->GetParentNode(), nullptr);
    EXPECT_EQ(ip->GetINodeByName("Body"), nullptr);
    imp.AddNodeToScene(in);
    EXPECT_TRUE(InScene(n));
    EXPECT_EQ(ip->GetINodeByName("Body"), n);
    EXPECT_TRUE(PointNear(n->GetNodeTM(0).GetTrans(), Point3(1, 2, 3)));
    imp.AddNodeToScene(in); // already there: nothing moves
    EXPECT_EQ(ip->GetRootNode()->NumberOfChildren(), 1);
}

TEST_F(NodeTest, DeleteHandsChildrenToTheParent) {
    for (int keep : {1, 0}) {
        Reset();
        INode* top = MakeNode("top", TransMatrix(Point3(0, 0, 5)));
        INode* mid = MakeNode("mid", TransMatrix(Point3(0, 0, 7)));
        INode* leaf = MakeNode("leaf", TransMatrix(Point3(1, 0, 7)));
        INode* sibling = MakeNode("sibling", Matrix3());
        top->AttachChild(mid);
        // This one comes after mid, so a leaf merely appended to top would land at index 1 and
        // fail the check below.
        top->AttachChild(sibling);
        mid->AttachChild(leaf);
        mid->Delete(0, keep);
        EXPECT_EQ(leaf->GetParentNode(), top);
        EXPECT_EQ(top->GetChildNode(0), leaf); // in the deleted node's place
        EXPECT_EQ(top->GetChildNode(1), sibling);
        // The attaches kept the world matrices, so leaf sits at (1,0,0) relative to mid. With keep
        // 0 that local matrix goes straight under top at z 5, giving (1,0,5).
        const Point3 expected = keep ? Point3(1, 0, 7) : Point3(1, 0, 5);
        EXPECT_TRUE(PointNear(leaf->GetNodeTM(0).GetTrans(), expected)) << "keep " << keep;
        EXPECT_FALSE(InScene(mid));
    }
}

TEST_F(NodeTest, NodesRecordTheHoldAtCreation) {
    INode* before = MakeNode("before", Matrix3());
    theHold.Suspend();
    INode* during = MakeNode("during", Matrix3());
    ImpNode* imported = ImpInterface().CreateNode();
    // The hold runs again before the checks, so they pass only if each node stored the state at
    // its own creation.
    theHold.Resume();
    EXPECT_FALSE(CreatedWhileHoldSuspended(before));
    EXPECT_TRUE(CreatedWhileHoldSuspended(during));
    EXPECT_TRUE(CreatedWhileHoldSuspended(imported->GetINode()));
}

TEST_F(NodeTest, FaultInjection) {
    ImpInterface imp;
    FailNext("ImpInterface::CreateNode");
    EXPECT_EQ(imp.CreateNode(), nullptr);
    EXPECT_NE(imp.CreateNode(), nullptr); // once only
    InjectFault("ImpInterface::CreateNode", Fault::ThrowStd);
    EXPECT_THROW(imp.CreateNode(), std::runtime_error);
    InjectFault("Interface::CreateObjectNode", Fault::ThrowOther);
    EXPECT_THROW(ip->CreateObjectNode(nullptr), InjectedError);
    EXPECT_THROW(FailNext("NoSuchOperation"), std::invalid_argument);

    // This fault is tied to the name being set, and it strikes before the name is stored, so the
    // node keeps its empty name.
    ThrowOnSetName("Bad", Fault::ThrowStd);
    INode* n = ip->CreateObjectNode(nullptr);
    EXPECT_THROW(n->SetName("Bad"), std::runtime_error);
    EXPECT_STREQ(n->GetName(), "");
    ThrowOnSetName("Bad", Fault::ThrowOther);
    EXPECT_THROW(imp.CreateNode()->SetName("Bad"), InjectedError);
    ThrowOnSetName("Bad", Fault::Fail);
    n->SetName("Bad");
    EXPECT_STREQ(n->GetName(), "Bad");
}

TEST_F(NodeTest, RoleOnlyCallsAreRecorded) {
    INode* n = MakeNode("b", Matrix3());
    n->SetBoneNodeOnOff(1);
    EXPECT_TRUE(n->GetBoneNodeOnOff());
    TriObject* tri = CreateNewTriObject();
    IDerivedObject* d = CreateDerivedObject(tri);
    n->SetObjectRef(d);
    // Evaluation looks through the derived object to the one it was made from.
    EXPECT_EQ(n->EvalWorldState(0, 1).obj, tri);
    ip->ForceCompleteRedraw(1);
    EXPECT_EQ(CallLog(), (std::vector<std::string>{"INode::SetBoneNodeOnOff(\"b\",1)",
                                                   "INode::EvalWorldState(\"b\",0,1)",
                                                   "Interface::ForceCompleteRedraw(1)"}));
}

} // namespace
