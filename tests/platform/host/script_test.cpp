/*
 * Checks setting properties by name through set_property, and the engine state a call touches.
 * Names and numbers are wrapped as interned values, and PropertyValue reads the result back from
 * the target. A failed call gives null or throws ScriptError, depending on switches the tests set.
 * Thread words and frame counts are shared between calls, so init_thread_locals runs first in the
 * tests that look at them.
 */
#include "HostFixture.h"

namespace {

using namespace host::test;

class ScriptTest : public HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        target = NewDefaultStdMat();
        target->DefineIntProperty("wire", 0);
        target->DefineFloatProperty("width", 10);
        // The last argument makes the property refuse assignment: it fails like a missing one and
        // keeps its 1.
        target->DefineFloatProperty("locked", 1, true);
    }
    Value* Set(const char* name, Value* v) {
        return MAXWrapper::set_property(target, Name::intern(name), v);
    }
    ReferenceTarget* target = nullptr;
};

TEST_F(ScriptTest, AssignsWithConversion) {
    EXPECT_NE(Set("wire", Integer::intern(1)), nullptr);
    EXPECT_EQ(PropertyValue(target, "wire"), 1.0);
    EXPECT_NE(Set("WIRE", Float::intern(2.9f)), nullptr); // names ignore case; floats truncate
    EXPECT_EQ(PropertyValue(target, "wire"), 2.0);
    EXPECT_NE(Set("width", Integer::intern(3)), nullptr);
    EXPECT_EQ(PropertyValue(target, "width"), 3.0);
    // 3e9 is beyond the 2147483647 an int can hold, so the call fails and the earlier 2 stays.
    EXPECT_EQ(Set("wire", Float::intern(3e9f)), nullptr);
    EXPECT_EQ(PropertyValue(target, "wire"), 2.0);
    EXPECT_EQ(Name::intern("wire"), Name::intern("wire"));
    EXPECT_EQ(Float::intern(0.5f), Float::intern(0.5f));
}

TEST_F(ScriptTest, MissingPropertiesFailBothWays) {
    for (const char* name : {"height", "locked"}) {
        SetScriptMissingProperty(MissingProperty::ReturnNull);
        EXPECT_EQ(Set(name, Float::intern(1)), nullptr);
        SetScriptMissingProperty(MissingProperty::Throw);
        EXPECT_THROW(Set(name, Float::intern(1)), host::ScriptError);
    }
    EXPECT_EQ(PropertyValue(target, "locked"), 1.0);
    EXPECT_FALSE(PropertyValue(target, "height"));
    SetScriptMissingProperty(MissingProperty::ReturnNull);
    SetScriptThrowAlways(true);
    // This throws even for a property that exists and in ReturnNull mode, and before the value is
    // stored.
    EXPECT_THROW(Set("wire", Integer::intern(1)), host::ScriptError);
    EXPECT_EQ(PropertyValue(target, "wire"), 0.0);
}

TEST_F(ScriptTest, AThrowLeavesTheEngineStateChanged) {
    // A caller must put these back; the stand-in changes them so that a
    // caller that does not is caught.
    init_thread_locals();
    void** words = static_cast<void**>(TlsGetValue(thread_locals_index));
    ASSERT_EQ(words, ScriptThreadWords());
    SetScriptThrowAlways(true);
    SetScriptRaisesProgressBar(true);
    EXPECT_THROW(Set("wire", Integer::intern(1)), host::ScriptError);
    for (int w : {6, 7, 8, 41, 42, 43, 47})
        EXPECT_NE(words[w], nullptr) << w;
    EXPECT_NE(MAXScript_signals, 0);
    EXPECT_EQ(progress_bar_up, 1);
    EXPECT_EQ(MAXScript_interface, GetCOREInterface());
    MAXScript_interface->ProgressEnd();
    EXPECT_EQ(ProgressEndCalls(), 1);
    Reset();
    EXPECT_EQ(ScriptThreadWords()[8], nullptr);
    EXPECT_EQ(progress_bar_up, 0);
}

TEST_F(ScriptTest, FramesAreCounted) {
    init_thread_locals();
    Set("wire", Integer::intern(1)); // outside any frame, unprotected
    push_alloc_frame();
    void* frame[4] = {};
    // A non-null word 8 makes the next call count as protected. It is cleared before the local
    // array goes away.
    ScriptThreadWords()[8] = frame;
    Set("wire", Integer::intern(1));
    ScriptThreadWords()[8] = nullptr;
    pop_alloc_frame();
    // One pop more than there were pushes: it is counted as unmatched and the depth stays at 0
    // instead of going to -1.
    pop_alloc_frame();
    const ScriptStatistics s = ScriptStats();
    EXPECT_EQ(s.initThreadLocals, 1);
    EXPECT_EQ(s.pushes, 1);
    EXPECT_EQ(s.pops, 2);
    EXPECT_EQ(s.depth, 0);
    EXPECT_EQ(s.unmatchedPops, 1);
    EXPECT_EQ(s.setPropertyCalls, 2);
    EXPECT_EQ(s.callsOutsideFrame, 1);
    EXPECT_EQ(s.callsUnprotected, 1);
}

TEST_F(ScriptTest, AssertReportIsRecorded) {
    // The call returns after storing its report.
    assert1(87, "objectParams");
    ASSERT_EQ(Asserts().size(), 1u);
    EXPECT_EQ(Asserts()[0].line, 87);
    EXPECT_EQ(Asserts()[0].file, "objectParams");
}

} // namespace
