// Library transforms as host matrices, and placing host nodes through their
// transform controllers.
#include "PluginFixture.h"

#include "plugin/HostTransform.h"

#include <cmath>

namespace {

using Vornik::Float3;
using Vornik::Mat33;
using Vornik::Mat44;

void ExpectNear(const Point3& a, const Point3& b, float eps = 1e-5f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

std::vector<std::string> SetValueParts(INode* node) {
    std::vector<std::string> parts;
    for (const auto& r : host::test::SetValueLog())
        if (r.node == node) parts.push_back(r.part);
    return parts;
}

// A controller that only records what it is given.
class RecordingControl : public Control {
public:
    RecordingControl(std::string label, SClass_ID superClass, std::vector<std::string>& log)
        : label(std::move(label)), superClass(superClass), log(log) {}
    Class_ID ClassID() const override { return Class_ID(0x7E570002, 0); }
    SClass_ID SuperClassID() const override { return superClass; }

protected:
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
    NoRotationTM(Class_ID id, std::vector<std::string>& log)
        : id(id), pos("pos", CTRL_POSITION_CLASS_ID, log), scl("scl", CTRL_SCALE_CLASS_ID, log) {}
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

TEST_F(HostTransformTest, TheHostMatrixIsTheRigidPartOfTheTransform) {
    const Mat33 rz90(0, 1, 0, -1, 0, 0, 0, 0, 1);
    struct Case {
        const char* what;
        Mat44 m;
        Point3 rows[3];
        Point3 translation;
    } cases[] = {
        {"rotation with uniform scale 2",
         Mat44(Float3(1, 2, 3), rz90, 2.0f),
         {Point3(0, 1, 0), Point3(-1, 0, 0), Point3(0, 0, 1)},
         Point3(1, 2, 3)},
        {"rows of lengths 1, 2 and 3",
         Mat44(1, 0, 0, 0, 0, 2, 0, 0, 0, 0, 3, 0, -4, 5, 6, 1),
         {Point3(1, 0, 0), Point3(0, 1, 0), Point3(0, 0, 1)},
         Point3(-4, 5, 6)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Matrix3 h = ToHostMatrix(c.m);
        for (int i = 0; i < 3; ++i)
            ExpectNear(h.GetRow(i), c.rows[i]);
        EXPECT_EQ(h.GetTrans(), c.translation);
        EXPECT_EQ(h.GetIdentFlags() & POS_IDENT, 0u);
    }
    // The scale is dropped entirely: scaled and unscaled agree.
    EXPECT_TRUE(ToHostMatrix(Mat44(Float3(1, 2, 3), rz90, 2.0f))
                    .Equals(ToHostMatrix(Mat44(Float3(1, 2, 3), rz90, 1.0f)), 1e-6f));
}

TEST_F(HostTransformTest, TheMaskChoosesThePartsAndTheyAreSetScaleFirst) {
    INode* node = NewNode("n");
    const Quat q = QFromAngAxis(0.5f, Point3(0, 0, 1));
    SetNodeTransform(node, Point3(1, 2, 3), q, 2.0f, 7, 0);
    EXPECT_EQ(SetValueParts(node), (std::vector<std::string>{"scl", "rot", "pos"}));

    const Matrix3 before = host::test::WorldTM(node);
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
    const std::size_t before = bipeds[0].calls.size();

    SetNodeTransform(part, Point3(1, 2, 3), Quat(0, 0, 0, 1), 1.0f, 7, 0);
    const auto calls = host::test::Bipeds()[0].calls;
    ASSERT_EQ(calls.size(), before + 3);
    EXPECT_EQ(calls[before].rfind("SetBipedScale(", 0), 0u) << calls[before];
    EXPECT_EQ(calls[before + 1].rfind("SetBipedRotation(", 0), 0u) << calls[before + 1];
    EXPECT_EQ(calls[before + 2].rfind("SetBipedPosition(", 0), 0u) << calls[before + 2];
    EXPECT_TRUE(SetValueParts(part).empty());
}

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
    RenameHostNode(GetCOREInterface(), "missing", "d");
    EXPECT_STREQ(a->GetName(), "c");
    EXPECT_STREQ(b->GetName(), "b");
    EXPECT_EQ(host::test::FindNode("d"), nullptr);
}

} // namespace
