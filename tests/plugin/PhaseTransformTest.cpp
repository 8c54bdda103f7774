// Library transforms as host matrices, and placing host nodes through their
// transform controllers.
#include "PluginFixture.h"

#include "plugin/HostTransform.h"

#include <cmath>

namespace {

using Vornik::Float3;
using Vornik::Mat33;
using Vornik::Mat44;

// Compares one component at a time with an absolute tolerance. The checks don't abort the test, so
// one call can report a miss on x, y and z together.
void ExpectNear(const Point3& a, const Point3& b, float eps = 1e-5f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

// Filters the host's log, which mixes entries for different nodes, down to one node and keeps the
// call order. Nothing is cleared here, so a second call on the same node returns the earlier parts
// again, followed by the new ones.
std::vector<std::string> SetValueParts(INode* node) {
    std::vector<std::string> parts;
    for (const auto& r : host::test::SetValueLog())
        if (r.node == node) parts.push_back(r.part);
    return parts;
}

// A controller that only records what it is given.
class RecordingControl : public Control {
public:
    // The log is held by reference and must outlive the control. Several controls can share one
    // log, which then shows the order of calls across them.
    RecordingControl(std::string label, SClass_ID superClass, std::vector<std::string>& log)
        : label(std::move(label)), superClass(superClass), log(log) {}
    Class_ID ClassID() const override { return Class_ID(0x7E570002, 0); }
    SClass_ID SuperClassID() const override { return superClass; }

protected:
    // Records only that a value arrived. The time and the value are dropped, so a test can check
    // which parts were set and in what order, but not what they were set to.
    void Store(TimeValue, const void*) override { log.push_back(label); }
    void Fetch(TimeValue, void*) const override {}

private:
    std::string label;
    SClass_ID superClass;
    std::vector<std::string>& log;
};

// A transform controller of any class whose rotation part is missing.
class NoRotationTM : public Control {
public:
    // Both sub-controllers write to the same log, so it shows whether scale came before position.
    NoRotationTM(Class_ID id, std::vector<std::string>& log)
        : id(id), pos("pos", CTRL_POSITION_CLASS_ID, log), scl("scl", CTRL_SCALE_CLASS_ID, log) {}
    // The class is chosen by the caller, so one type can pose as an ordinary transform controller
    // or as a Biped one with the same sub-controllers.
    Class_ID ClassID() const override { return id; }
    SClass_ID SuperClassID() const override { return CTRL_MATRIX3_CLASS_ID; }
    Control* GetPositionController() override { return &pos; }
    Control* GetScaleController() override { return &scl; }

protected:
    void Store(TimeValue, const void*) override {}
    void Fetch(TimeValue, void*) const override {}

private:
    Class_ID id;
    RecordingControl pos, scl;
};

class HostTransformTest : public PluginFixture {
protected:
    INode* NewNode(const char* name) {
        INode* node = GetCOREInterface()->CreateObjectNode(CreateNewTriObject());
        node->SetName(name);
        return node;
    }
};

// Copies the first three columns of each row. Row 3 holds the translation, and the fourth column
// has no counterpart in the host matrix.
Matrix3 HostMatrixOf(const Mat44& m) {
    return Matrix3(Point3(m.m[0][0], m.m[0][1], m.m[0][2]), Point3(m.m[1][0], m.m[1][1], m.m[1][2]),
                   Point3(m.m[2][0], m.m[2][1], m.m[2][2]),
                   Point3(m.m[3][0], m.m[3][1], m.m[3][2]));
}

// The triple product of the rows is the determinant, +1 for a rotation and -1 for a mirror. A
// mirrored transform passes only if its sign was moved out of the rotation and into the stretch.
// The sums catch NaN and infinity first, since one such entry spoils its row's sum.
bool IsRotation(const Quat& q) {
    Matrix3 r;
    q.MakeMatrix(r);
    for (int i = 0; i < 3; ++i)
        if (!std::isfinite(r.GetRow(i).x + r.GetRow(i).y + r.GetRow(i).z)) return false;
    return std::fabs(DotProd(CrossProd(r.GetRow(0), r.GetRow(1)), r.GetRow(2)) - 1) < 1e-5f;
}

TEST_F(HostTransformTest, TheHostHoldsEveryTransformWhoseAxesAreNotFlat) {
    const float c = std::cos(0.3f), s = std::sin(0.3f);
    // Vectors are rows here, so the first row is where x goes: (1, 0, 0) turns to (0, 1, 0).
    const Mat33 rz90(0, 1, 0, -1, 0, 0, 0, 0, 1);
    struct Case {
        const char* what;
        Mat44 m;
    } cases[] = {
        {"a rotation with uniform scale 2", Mat44(Float3(1, 2, 3), rz90, 2.0f)},
        {"rows of lengths 1, 2 and 3", Mat44(1, 0, 0, 0, 0, 2, 0, 0, 0, 0, 3, 0, -4, 5, 6, 1)},
        {"non-uniform scale under a rotation",
         Mat44(2 * c, 2 * s, 0, 0, -s, c, 0, 0, 0, 0, 0.5f, 0, 7, 8, 9, 1)},
        {"a skew", Mat44(1, 0.5f, 0, 0, 0, 1, 0, 0, 0.25f, 0, 1, 0, 0, 0, 0, 1)},
        {"rotation rows not quite of unit length",
         Mat44(0.9990f, 0.0020f, 0, 0, -0.0010f, 1.0010f, 0, 0, 0, 0, 0.9995f, 0, 1, 1, 1, 1)},
        {"a scale of 1e-5", Mat44(Float3(3, 0, 0), rz90, 1e-5f)},
        // Mirrors: a negative factor along one axis of the stretch.
        {"a mirror", Mat44(-1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 5, 6, 7, 1)},
        {"a turned mirror of scale 1.5", Mat44(Float3(1, 2, 3), rz90, -1.5f)},
        {"a mirror with non-uniform scale under a rotation",
         Mat44(2 * c, 2 * s, 0, 0, -s, c, 0, 0, 0, 0, -0.5f, 0, 7, 8, 9, 1)},
        {"a mirrored skew", Mat44(1, 0.5f, 0, 0, 0, -1, 0, 0, 0.25f, 0, 1, 0, 0, 0, 0, 1)},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        const HostPlacement p = HostPlacementOf(k.m);
        EXPECT_TRUE(p.exact);
        EXPECT_TRUE(IsRotation(p.rotation));
        // Recombining the parts must give the input matrix back. The tolerance grows with the
        // third row and never drops below 1e-5: a third row of length 3 allows 3e-5.
        EXPECT_TRUE(p.Matrix().Equals(HostMatrixOf(k.m),
                                      1e-5f * std::max(1.0f, Length(HostMatrixOf(k.m).GetRow(2)))));
    }
    // A uniform scale is one number on every axis, without a scale axis.
    const HostPlacement uniform = HostPlacementOf(Mat44(Float3(1, 2, 3), rz90, 2.0f));
    EXPECT_FLOAT_EQ(uniform.scale, 2.0f);
    EXPECT_EQ(uniform.stretch, ScaleValue(Point3(2, 2, 2)));
}

// Axes that are flat or coincide can't be split into rotation and stretch, so the placement is
// marked inexact but keeps the position. The expected scales equal the mean row length: lengths 2,
// 2 and 0 give 4/3, and 1, 1 and 1 give 1. Where every row is 0, kMinHostScale stands in.
TEST_F(HostTransformTest, AFlatTransformGivesTheNearestFinitePlacement) {
    struct Case {
        const char* what;
        Mat44 m;
        float scale;
    } cases[] = {
        {"a scale of 0", Mat44(Float3(5, 6, 7), Mat33(), 0.0f), kMinHostScale},
        {"one axis of length 0", Mat44(2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 5, 6, 7, 1), 4.0f / 3},
        {"two equal axes", Mat44(1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 5, 6, 7, 1), 1.0f},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        const HostPlacement p = HostPlacementOf(k.m);
        EXPECT_FALSE(p.exact);
        EXPECT_TRUE(IsRotation(p.rotation));
        EXPECT_EQ(p.position, Point3(5, 6, 7));
        EXPECT_FLOAT_EQ(p.scale, k.scale);
        EXPECT_EQ(p.stretch, ScaleValue(Point3(k.scale, k.scale, k.scale)));
    }
}

TEST_F(HostTransformTest, AFittedNodeHoldsItsPlacementUnderAnyParent) {
    // The parent is stretched along a turned axis, which skews its child's
    // world matrix: set on the child's parts, that keeps only the row
    // lengths, until the child is fitted against its parent.
    const float c = std::cos(0.4f), s = std::sin(0.4f);
    // Stretch by 3 along the direction at 0.4 radians in the xy plane and by 1 across it. The
    // off-diagonal term is (3 - 1) * c * s, hence 2 * c * s.
    const Mat44 parentWorld(3 * c * c + s * s, 2 * c * s, 0, 0, 2 * c * s, 3 * s * s + c * c, 0, 0,
                            0, 0, 1, 0, 10, 0, 0, 1);
    const Mat44 childWorld =
        Mat44(Float3(1, 2, 3), Mat33(0, 1, 0, -1, 0, 0, 0, 0, 1), 1.0f) * parentWorld;
    INode* parent = NewNode("parent");
    INode* child = NewNode("child");
    // The parent goes first, because the child is fitted against the world matrix its parent holds
    // at that moment.
    FitHostNode(parent, HostPlacementOf(parentWorld));
    ExpectWorldIs(parent, parentWorld);
    const HostPlacement wanted = HostPlacementOf(childWorld);
    ASSERT_TRUE(wanted.exact);
    child->SetNodeTM(0, wanted.Matrix());
    parent->AttachChild(child, 1);
    // Proves the premise: without fitting, the child misses its place. If this held already, the
    // check after FitHostNode would show nothing.
    EXPECT_FALSE(host::test::WorldTM(child).Equals(HostMatrixOf(childWorld), 1e-3f));
    FitHostNode(child, wanted);
    ExpectWorldIs(child, childWorld);

    // A node that already holds its placement is left alone.
    const std::size_t calls = SetValueParts(child).size();
    FitHostNode(child, wanted);
    EXPECT_EQ(SetValueParts(child).size(), calls);
}

TEST_F(HostTransformTest, TheMaskChoosesThePartsAndTheyAreSetScaleFirst) {
    INode* node = NewNode("n");
    const Quat q = QFromAngAxis(0.5f, Point3(0, 0, 1));
    // Mask 7 selects all three parts.
    SetNodeTransform(node, Point3(1, 2, 3), q, 2.0f, 7, 0);
    EXPECT_EQ(SetValueParts(node), (std::vector<std::string>{"scl", "rot", "pos"}));

    const Matrix3 before = host::test::WorldTM(node);
    // Mask 1 selects position alone. The identity rotation and the scale of 1 passed along must be
    // ignored, so the rows stay as they were. The log gains a single "pos" after the first call's
    // three entries.
    SetNodeTransform(node, Point3(7, 8, 9), Quat(0, 0, 0, 1), 1.0f, 1, 0);
    EXPECT_EQ(SetValueParts(node), (std::vector<std::string>{"scl", "rot", "pos", "pos"}));
    const Matrix3 after = host::test::WorldTM(node);
    ExpectNear(after.GetTrans(), Point3(7, 8, 9));
    for (int i = 0; i < 3; ++i)
        ExpectNear(after.GetRow(i), before.GetRow(i));
    // Rotation and scale as given: the rows are the rotation's, twice as long.
    Matrix3 rotation;
    q.MakeMatrix(rotation);
    for (int i = 0; i < 3; ++i)
        ExpectNear(after.GetRow(i), rotation.GetRow(i) * 2.0f);
}

TEST_F(HostTransformTest, ABipedPartIsPlacedThroughItsBipedOnly) {
    host::CreateNewBiped(100, 0, Point3(), 1, 0, 1, 1, 3, 0, 0, 0, 1, 1, 1, 1, 0.2f, 0, 0, 0, 0, 0,
                         0, 0, 0);
    const auto bipeds = host::test::Bipeds();
    ASSERT_EQ(bipeds.size(), 1u);
    INode* part = bipeds[0].parts.at(0);
    // Calls may be on record before the placement, so the new ones are counted from here.
    const std::size_t before = bipeds[0].calls.size();

    SetNodeTransform(part, Point3(1, 2, 3), Quat(0, 0, 0, 1), 1.0f, 7, 0);
    // Fetched again because bipeds is a copy taken before the placement.
    const auto calls = host::test::Bipeds()[0].calls;
    ASSERT_EQ(calls.size(), before + 3);
    // rfind with position 0 matches only at the start, so this tests the function's name and
    // leaves its arguments unchecked.
    EXPECT_EQ(calls[before].rfind("SetBipedScale(", 0), 0u) << calls[before];
    EXPECT_EQ(calls[before + 1].rfind("SetBipedRotation(", 0), 0u) << calls[before + 1];
    EXPECT_EQ(calls[before + 2].rfind("SetBipedPosition(", 0), 0u) << calls[before + 2];
    EXPECT_TRUE(SetValueParts(part).empty());
}

// With no rotation controller, scale and position must still be set, in that order.
TEST_F(HostTransformTest, AMissingPartOrBipedInterfaceSkipsOnlyThatPart) {
    std::vector<std::string> log;
    INode* node = NewNode("n");
    NoRotationTM plain(Class_ID(0x7E570003, 0), log);
    ASSERT_TRUE(node->SetTMController(&plain));
    SetNodeTransform(node, Point3(1, 2, 3), Quat(0, 0, 0, 1), 1.0f, 7, 0);
    EXPECT_EQ(log, (std::vector<std::string>{"scl", "pos"}));

    // A Biped controller class that gives no Biped interface is left alone,
    // sub-controllers included.
    log.clear();
    // Only the class ID differs from the first controller. The sub-controllers are there and would
    // log, so an empty log shows that the class alone stops the placement.
    NoRotationTM biped(Class_ID(0x9154, 0), log);
    ASSERT_TRUE(node->SetTMController(&biped));
    SetNodeTransform(node, Point3(1, 2, 3), Quat(0, 0, 0, 1), 1.0f, 7, 0);
    EXPECT_TRUE(log.empty());
}

TEST_F(HostTransformTest, RenamingFindsTheNodeByName) {
    INode* a = NewNode("a");
    INode* b = NewNode("b");
    RenameHostNode(GetCOREInterface(), "a", "c");
    EXPECT_STREQ(a->GetName(), "c");
    // A name that no node bears changes nothing: neither node is renamed and no node "d" appears.
    RenameHostNode(GetCOREInterface(), "missing", "d");
    EXPECT_STREQ(a->GetName(), "c");
    EXPECT_STREQ(b->GetName(), "b");
    EXPECT_EQ(host::test::FindNode("d"), nullptr);
}

} // namespace
