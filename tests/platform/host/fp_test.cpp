/*
 * Tests how a function is found by name and called through an FPInterface, with the bone-making
 * function as the example, and how parameters and results carry typed values. CreateBone runs the
 * chain an importer goes through: get the interface, find the function, invoke it, hand back the
 * result. The fault cases break that chain at one link at a time.
 */
#include "HostFixture.h"

namespace {

using namespace host::test;

class BoneInterfaceTest : public HostTest {
protected:
    // The call as the bone import makes it.
    FPStatus CreateBone(FPValue& result) {
        FPInterface* fpi = GetCOREInterface(BONE_FP_INTERFACE_ID);
        // -100 is this helper's own code for a missing interface, which keeps that case apart from
        // a failed Invoke.
        if (!fpi) return -100;
        FPParams params;
        params.Add(TYPE_POINT3, start).Add(TYPE_POINT3, end).Add(TYPE_POINT3, zAxis);
        // A failed lookup is not caught here; the bad id goes on to Invoke, which answers
        // FPS_FAIL.
        return fpi->Invoke(fpi->FindFn("createBone"), result, &params);
    }
    Point3 start{1, 2, 3}, end{7, 2, 3}, zAxis{0, 1, 0};
};

TEST_F(BoneInterfaceTest, CreateBoneMakesABoneNode) {
    FPValue result;
    ASSERT_EQ(CreateBone(result), FPS_OK);
    ASSERT_EQ(result.type, TYPE_INODE);
    INode* n = result.n;
    ASSERT_NE(n, nullptr);
    EXPECT_TRUE(InScene(n));
    EXPECT_EQ(n->GetParentNode(), GetCOREInterface()->GetRootNode());
    EXPECT_EQ(Kind(n), NodeKind::Bone);
    EXPECT_TRUE(PointNear(n->GetNodeTM(0).GetTrans(), start));
    EXPECT_EQ(n->GetTMController()->ClassID(), PRS_CONTROL_CLASS_ID);
    const auto bone = BoneOf(n);
    ASSERT_TRUE(bone);
    EXPECT_EQ(bone->start, start);
    EXPECT_EQ(bone->end, end);
    EXPECT_EQ(bone->zAxis, zAxis);
    // No width was passed, so 10 is the default.
    EXPECT_FLOAT_EQ(bone->width, 10);
    // The object hands out the target of its width and height for index 0.
    ReferenceTarget* target = n->GetObjectRef()->GetReference(0);
    EXPECT_EQ(PropertyValue(target, "height"), 10.0);
}

TEST_F(BoneInterfaceTest, Faults) {
    // FPS_OK alone is not enough: the result can have the wrong type, or the right type and a null
    // node, so a caller has to check status, type and pointer in turn.
    const struct {
        BoneFault fault;
        FPStatus status;
        ParamType2 type;
    } cases[] = {
        {BoneFault::InterfaceAbsent, -100, TYPE_VOID},
        {BoneFault::FindFnFails, FPS_FAIL, TYPE_VOID},
        {BoneFault::InvokeFails, FPS_FAIL, TYPE_VOID},
        {BoneFault::WrongResultType, FPS_OK, TYPE_INT},
        {BoneFault::NullNode, FPS_OK, TYPE_INODE},
    };
    for (const auto& c : cases) {
        // Clears the previous round's fault before the next one is set.
        Reset();
        SetBoneFault(c.fault);
        FPValue result;
        EXPECT_EQ(CreateBone(result), c.status);
        EXPECT_EQ(result.type, c.type);
        if (c.type == TYPE_INODE) {
            EXPECT_EQ(result.n, nullptr);
        }
        EXPECT_TRUE(SceneNodes().empty());
    }
    Reset();
    FPInterface* fpi = GetCOREInterface(BONE_FP_INTERFACE_ID);
    // Names are matched with their case: createBone exists, CreateBone does not.
    EXPECT_EQ(fpi->FindFn("CreateBone"), FP_NO_FUNCTION);
    FPValue result;
    FPParams two;
    two.Add(TYPE_POINT3, start).Add(TYPE_POINT3, end);
    EXPECT_EQ(fpi->Invoke(0, result, &two), FPS_FAIL);
    EXPECT_EQ(fpi->Invoke(0, result, nullptr), FPS_FAIL);
    fpi->ReleaseInterface();
    EXPECT_EQ(CallLog(), (std::vector<std::string>{"FPInterface::ReleaseInterface"}));
    EXPECT_EQ(GetCOREInterface(Interface_ID(1, 2)), nullptr);
}

TEST(HostFP, ParamsAndValues) {
    const Point3 a(1, 2, 3), b(4, 5, 6);
    const int i = 7;
    FPParams variadic(3, TYPE_POINT3, &a, TYPE_POINT3, &b, TYPE_INT, &i);
    ASSERT_EQ(variadic.Count(), 3);
    EXPECT_EQ(*variadic.params[1].p, b);
    EXPECT_EQ(variadic.params[2].i, 7);
    EXPECT_THROW(FPParams(1, 99, &a), std::invalid_argument);
    // A copied point value owns its own point.
    FPValue copy = variadic.params[0];
    *variadic.params[0].p = Point3();
    EXPECT_EQ(*copy.p, a);
    copy.LoadInt(3);
    EXPECT_EQ(copy.type, TYPE_INT);
}

} // namespace
