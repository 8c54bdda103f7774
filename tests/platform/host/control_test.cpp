/*
 * Checks the transform controllers of a scene node: which ones a new node gets, how keys and
 * constants decide a value, and what replacing, refusing or removing a controller does. A test
 * typically writes at one level, such as the whole matrix, the position or a single axis, and
 * reads the effect at another, often the node's world matrix. The fixture supplies the node and
 * its transform controller, while the log of SetValue calls and the refusal switches belong to the
 * host.
 */
#include "HostFixture.h"

#include <numbers>

namespace {

using namespace host::test;

constexpr float kPi = std::numbers::pi_v<float>;

class ControlTest : public HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        node = GetCOREInterface()->CreateObjectNode(nullptr);
        node->SetName("n");
        tm = node->GetTMController();
    }
    template <class T> T* Create(SClass_ID s, Class_ID c) {
        return static_cast<T*>(CreateInstance(s, c));
    }
    INode* node = nullptr;
    Control* tm = nullptr;
};

TEST_F(ControlTest, NewNodesGetTheDefaultControllers) {
    EXPECT_EQ(tm->ClassID(), PRS_CONTROL_CLASS_ID);
    EXPECT_EQ(ControllerClass(node, Part::Position), POSITION_XYZ_CLASS_ID);
    EXPECT_EQ(ControllerClass(node, Part::Rotation), EULER_XYZ_CLASS_ID);
    EXPECT_EQ(ControllerClass(node, Part::Scale), BEZIER_SCALE_CLASS_ID);
    for (Part p : {Part::Position, Part::Rotation})
        for (int axis = 0; axis < 3; ++axis)
            EXPECT_EQ(ControllerClass(node, p, axis), BEZIER_FLOAT_CLASS_ID);
    EXPECT_EQ(tm->GetRollController(), nullptr);
    // Keys sit in the leaves: the transform controller and Position XYZ merely combine others and
    // offer no key interface, while Bezier Scale has one.
    EXPECT_EQ(tm->GetInterface(KEY_CONTROL_INTERFACE_ID), nullptr);
    EXPECT_EQ(tm->GetPositionController()->GetInterface(KEY_CONTROL_INTERFACE_ID), nullptr);
    EXPECT_NE(tm->GetScaleController()->GetInterface(KEY_CONTROL_INTERFACE_ID), nullptr);
}

TEST_F(ControlTest, KeysDecideTheValue) {
    Control* x = tm->GetPositionController()->GetXController();
    auto* keys = static_cast<IKeyControl*>(x->GetInterface(KEY_CONTROL_INTERFACE_ID));
    float constant = 5;
    x->SetValue(0, &constant);
    keys->SetNumKeys(2);
    BezierFloatKey k;
    k.time = 160;
    k.val = 1;
    keys->SetKey(0, &k);
    k.time = 320;
    k.val = 2;
    keys->SetKey(1, &k);
    // The value is that of the last key at or before t, with no blending: t=200 lies between the
    // keys at 160 and 320 and still gives 1. Before the first key its value holds, so t=0 gives 1
    // and not the constant 5; after the last one t=1000 gives 2.
    const struct {
        TimeValue t;
        float v;
    } cases[] = {{0, 1}, {160, 1}, {200, 1}, {320, 2}, {1000, 2}};
    for (const auto& c : cases) {
        float v = -1;
        Interval valid;
        x->GetValue(c.t, &v, valid);
        EXPECT_FLOAT_EQ(v, c.v) << "t=" << c.t;
    }
    // Absolute SetValue writes the key at t; elsewhere only the constant,
    // which no longer counts.
    float v = 9;
    x->SetValue(320, &v);
    x->SetValue(100, &v);
    // Still two records, so the write at 100 added no key. The count is asserted first since the
    // records are indexed next.
    const auto records = Keys(node, Part::Position, 0);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_FLOAT_EQ(std::get<BezierFloatKey>(records[0]).val, 1);
    EXPECT_FLOAT_EQ(std::get<BezierFloatKey>(records[1]).val, 9);
    EXPECT_TRUE(PointNear(node->GetNodeTM(500).GetTrans(), Point3(9, 0, 0)));
}

TEST_F(ControlTest, EachControllerTakesOneKeyRecordType) {
    auto* scale =
        static_cast<IKeyControl*>(tm->GetScaleController()->GetInterface(KEY_CONTROL_INTERFACE_ID));
    // One key makes 0 the sole valid index, hence the out_of_range for index 1 below.
    scale->SetNumKeys(1);
    LinearScaleKey wrong;
    EXPECT_THROW(scale->SetKey(0, &wrong), std::invalid_argument);
    BezierScaleKey right;
    right.val = ScaleValue(Point3(2, 2, 2));
    EXPECT_NO_THROW(scale->SetKey(0, &right));
    EXPECT_THROW(scale->SetKey(1, &right), std::out_of_range);
    BezierFloatKey floatKey;
    EXPECT_THROW(scale->GetKey(0, &floatKey), std::invalid_argument);
    BezierScaleKey read;
    scale->GetKey(0, &read);
    EXPECT_EQ(read.val.s, Point3(2, 2, 2));
}

TEST_F(ControlTest, ReplacingAControllerKeepsTheValue) {
    Point3 p(1, 2, 3);
    tm->GetPositionController()->SetValue(0, &p);
    // Kept so that its state can be asked after the replacement; the object has to remain readable
    // once it counts as deleted.
    Control* old = tm->GetPositionController();
    Control* fresh = Create<Control>(CTRL_POSITION_CLASS_ID, STATIC_POSITION_CLASS_ID);
    EXPECT_FALSE(
        tm->SetPositionController(Create<Control>(CTRL_SCALE_CLASS_ID, LINEAR_SCALE_CLASS_ID)));
    RefuseSetController(ControllerSlot::Position);
    EXPECT_FALSE(tm->SetPositionController(fresh));
    RefuseSetController(ControllerSlot::Position, false);
    EXPECT_TRUE(tm->SetPositionController(fresh));
    EXPECT_EQ(tm->GetPositionController(), fresh);
    EXPECT_TRUE(old->IsDeleted());
    // Nothing was written to fresh, so (1,2,3) must have been carried over from the controller it
    // replaced.
    EXPECT_TRUE(PointNear(node->GetNodeTM(0).GetTrans(), p));

    // Sub-controllers of Position XYZ are assigned by number.
    Control* xyz = Create<Control>(CTRL_POSITION_CLASS_ID, POSITION_XYZ_CLASS_ID);
    ASSERT_TRUE(tm->SetPositionController(xyz));
    Control* linear = Create<Control>(CTRL_FLOAT_CLASS_ID, LINEAR_FLOAT_CLASS_ID);
    // Axes are 0 to 2. After the refusal for 3 the same controller goes to axis 1 and takes over
    // the 2 held there.
    EXPECT_FALSE(xyz->AssignController(linear, 3));
    EXPECT_TRUE(xyz->AssignController(linear, 1));
    EXPECT_EQ(ControllerClass(node, Part::Position, 1), LINEAR_FLOAT_CLASS_ID);
    EXPECT_TRUE(PointNear(node->GetNodeTM(0).GetTrans(), p));
    RefuseSetController(ControllerSlot::SubController);
    EXPECT_FALSE(
        xyz->AssignController(Create<Control>(CTRL_FLOAT_CLASS_ID, TCB_FLOAT_CLASS_ID), 2));
}

TEST_F(ControlTest, EulerRotationRoundTrip) {
    // The value passes through three Euler angles, so the list has the delicate cases. With Y at
    // plus or minus 90 degrees, X and Z turn about one and the same axis and many angle triples
    // give one rotation; that is why rotations are compared, not angles.
    const Quat rotations[] = {
        QFromAngAxis(0.6f, Point3(1, 0, 0)), QFromAngAxis(2.0f, Point3(1, 2, 3)),
        QFromAngAxis(kPi / 2, Point3(0, 1, 0)), // gimbal lock
        QFromAngAxis(-kPi / 2, Point3(0, 1, 0)), QFromAngAxis(kPi, Point3(0, 0, 1))};
    Control* rot = tm->GetRotationController();
    for (Quat q : rotations) {
        rot->SetValue(0, &q);
        Quat back;
        Interval valid;
        rot->GetValue(0, &back, valid);
        EXPECT_TRUE(QuatNear(back, q, 1e-4f));
    }
    // X applies first, then Y, then Z.
    float a = 0.3f, b = 0.5f, c = 0.7f;
    rot->GetXController()->SetValue(0, &a);
    rot->GetYController()->SetValue(0, &b);
    rot->GetZController()->SetValue(0, &c);
    // Points are row vectors, so the factor applied first stands leftmost. Writing all three axes
    // leaves nothing of the last rotation from the loop.
    const Matrix3 expected = RotationMatrix(a, Point3(1, 0, 0)) *
                             RotationMatrix(b, Point3(0, 1, 0)) *
                             RotationMatrix(c, Point3(0, 0, 1));
    EXPECT_TRUE(MatrixNear(node->GetNodeTM(0), expected));
}

TEST_F(ControlTest, SetValueLogAndRelativeValues) {
    Point3 p(1, 0, 0);
    Quat q;
    ScaleValue s;
    float f = 2;
    tm->GetScaleController()->SetValue(0, &s);
    tm->GetRotationController()->SetValue(0, &q);
    // Relative writes add to the constant whatever their time, as there are no keys: x goes from 0
    // to 1 to 2, and the axis write adds 2 to give the 4 checked at the end.
    tm->GetPositionController()->SetValue(160, &p, 1, CTRL_RELATIVE);
    tm->GetPositionController()->SetValue(0, &p, 1, CTRL_RELATIVE);
    tm->GetPositionController()->GetXController()->SetValue(0, &f, 1, CTRL_RELATIVE);
    // Belongs to no node, so its entry has a null node and "-" for the part.
    Control* loose = Create<Control>(CTRL_FLOAT_CLASS_ID, BEZIER_FLOAT_CLASS_ID);
    loose->SetValue(4, &f);
    const auto& log = SetValueLog();
    ASSERT_EQ(log.size(), 6u);
    // A write to the position is one entry although three axis controllers store it; a write to an
    // axis names that axis.
    const char* parts[] = {"scl", "rot", "pos", "pos", "pos.x"};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(log[i].part, parts[i]);
        EXPECT_EQ(log[i].node, node);
        EXPECT_EQ(log[i].nodeName, "n");
    }
    EXPECT_EQ(log[2].t, 160);
    EXPECT_EQ(log[5].node, nullptr);
    EXPECT_EQ(log[5].part, "-");
    EXPECT_TRUE(PointNear(node->GetNodeTM(0).GetTrans(), Point3(4, 0, 0)));
}

TEST_F(ControlTest, TransformControllerValue) {
    // The transform controller takes and gives the node's local matrix.
    INode* parent = GetCOREInterface()->CreateObjectNode(nullptr);
    parent->SetNodeTM(0, TransMatrix(Point3(0, 0, 10)));
    parent->AttachChild(node, 0);
    Matrix3 local = Rigid(QFromAngAxis(0.4f, Point3(0, 0, 1)), Point3(1, 0, 0));
    tm->SetValue(0, &local);
    EXPECT_TRUE(MatrixNear(node->GetNodeTM(0), local * TransMatrix(Point3(0, 0, 10))));
    EXPECT_EQ(SetValueLog().back().part, "tm");
    Matrix3 parentWorld = parent->GetNodeTM(0);
    Interval valid;
    // With CTRL_RELATIVE the matrix is input as well: it enters as the parent's world matrix and
    // leaves as the node's.
    tm->GetValue(0, &parentWorld, valid, CTRL_RELATIVE);
    EXPECT_TRUE(MatrixNear(parentWorld, node->GetNodeTM(0)));
}

TEST_F(ControlTest, RollController) {
    Control* roll = GiveRollController(node, LINEAR_FLOAT_CLASS_ID);
    ASSERT_NE(roll, nullptr);
    EXPECT_EQ(tm->GetRollController(), roll);
    EXPECT_EQ(ControllerClass(node, Part::Roll), LINEAR_FLOAT_CLASS_ID);
    RefuseSetController(ControllerSlot::Roll);
    EXPECT_FALSE(tm->SetRollController(Create<Control>(CTRL_FLOAT_CLASS_ID, TCB_FLOAT_CLASS_ID)));
    EXPECT_EQ(tm->GetRollController(), roll);
}

TEST_F(ControlTest, MissingControllers) {
    Point3 p(1, 2, 3);
    Quat q = QFromAngAxis(1, Point3(0, 0, 1));
    // A turn is set first so that losing it shows; an identity rotation would hide the removal.
    tm->GetRotationController()->SetValue(0, &q);
    RemoveController(node, Part::Rotation);
    EXPECT_EQ(tm->GetRotationController(), nullptr);
    tm->GetPositionController()->SetValue(0, &p);
    EXPECT_TRUE(MatrixNear(node->GetNodeTM(0), TransMatrix(p))); // no rotation left
    // SetNodeTM writes the parts there are.
    node->SetNodeTM(0, Rigid(q, Point3(4, 5, 6)));
    // The turn in the matrix has no controller to go to and is dropped; the position is stored.
    EXPECT_TRUE(MatrixNear(node->GetNodeTM(0), TransMatrix(Point3(4, 5, 6))));

    INode* parent = GetCOREInterface()->CreateObjectNode(nullptr);
    parent->SetNodeTM(0, TransMatrix(Point3(0, 0, 9)));
    parent->AttachChild(node, 0);
    RemoveTMController(node);
    EXPECT_EQ(node->GetTMController(), nullptr);
    node->SetNodeTM(0, Matrix3());
    // Without a transform controller SetNodeTM changes nothing: the node sits at its parent's
    // (0,0,9), not at the identity just given.
    EXPECT_TRUE(MatrixNear(node->GetNodeTM(0), TransMatrix(Point3(0, 0, 9))));
}

} // namespace
