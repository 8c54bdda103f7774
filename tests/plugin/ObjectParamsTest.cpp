// Assigning script properties by name: the result, the property's value and
// the engine's per-thread state after success and after every failure.
#include "PluginFixture.h"

#include "plugin/objectParams/objectParams.h"

namespace {

// Assigns integer and float properties by name on a small scriptable target and checks the result,
// the stored value and the script engine's per-thread words. SetUp defines the properties and
// plants marker pointers in three of those words, as if an outer caller were in the middle of its
// own work. After the calls, ExpectEngineStateKept confirms that the markers are back and that
// pushes and pops balance. Failures are switched on through the host's script settings, which must
// be set before the assignment they are meant to affect.
class PropertyHolder : public ReferenceTarget {
public:
    Class_ID ClassID() const override { return Class_ID(0x7E570001, 0); }
    SClass_ID SuperClassID() const override { return 0x82; }
};

class ObjectParamsTest : public PluginFixture {
protected:
    void SetUp() override {
        PluginFixture::SetUp();
        holder.DefineIntProperty("wire", 0);
        holder.DefineFloatProperty("width", 10.0f);
        // The thread's state is initialised before its words are fetched and overwritten, so the
        // markers are not lost to the initialisation.
        init_thread_locals();
        words = host::test::ScriptThreadWords();
        // An outer caller's frame chain and engine state, which every call
        // must leave as it found them.
        words[6] = &outer[0];
        words[7] = &outer[1];
        words[8] = &outer[2];
    }

    void ExpectEngineStateKept() {
        EXPECT_EQ(words[6], &outer[0]);
        EXPECT_EQ(words[7], &outer[1]);
        EXPECT_EQ(words[8], &outer[2]);
        const host::test::ScriptStatistics stats = host::test::ScriptStats();
        // Equal counts alone could hide work done outside a frame, so the depth and the calls
        // outside a frame are checked too.
        EXPECT_EQ(stats.pushes, stats.pops);
        EXPECT_EQ(stats.depth, 0);
        EXPECT_EQ(stats.callsOutsideFrame, 0);
    }

    PropertyHolder holder;
    void** words = nullptr;
    // Only the addresses are used, as three distinct values to compare against.
    int outer[3] = {};
};

TEST_F(ObjectParamsTest, AssignsPropertiesTheTargetHas) {
    int on = 1;
    EXPECT_TRUE(SetIntProperty(&holder, "wire", on));
    EXPECT_EQ(host::test::PropertyValue(&holder, "wire"), 1.0);
    float width = 2.5f;
    EXPECT_TRUE(SetFloatProperty(&holder, "width", width));
    EXPECT_EQ(host::test::PropertyValue(&holder, "width"), 2.5);
    // The last value made is the engine's last result.
    EXPECT_EQ(words[9], Float::intern(2.5f));
    ExpectEngineStateKept();
    EXPECT_EQ(trace_back_active, 0);
}

TEST_F(ObjectParamsTest, AMissingPropertyFailsWhetherTheEngineAnswersNullOrThrows) {
    for (auto mode :
         {host::test::MissingProperty::ReturnNull, host::test::MissingProperty::Throw}) {
        SCOPED_TRACE(mode == host::test::MissingProperty::Throw ? "throw" : "null");
        host::test::SetScriptMissingProperty(mode);
        int value = 3;
        EXPECT_FALSE(SetIntProperty(&holder, "height", value));
        float f = 1.5f;
        EXPECT_FALSE(SetFloatProperty(&holder, "depth", f));
        // A failed assignment must not create the property it did not find.
        EXPECT_EQ(host::test::PropertyValue(&holder, "height"), std::nullopt);
        ExpectEngineStateKept();
        EXPECT_EQ(MAXScript_signals, 0);
    }
}

TEST_F(ObjectParamsTest, AnAssignmentThatThrowsLeavesThePropertyAndTheEngineAsTheyWere) {
    host::test::SetScriptThrowAlways(true);
    float width = 4.0f;
    EXPECT_FALSE(SetFloatProperty(&holder, "width", width));
    // The value from SetUp remains, not the 4.0 that was tried.
    EXPECT_EQ(host::test::PropertyValue(&holder, "width"), 10.0);
    ExpectEngineStateKept();
    EXPECT_EQ(MAXScript_signals, 0);
    for (int w : {41, 42, 43, 47})
        EXPECT_EQ(words[w], nullptr) << "word " << w;
    // No progress bar was raised here, so the failure path has none to end.
    EXPECT_EQ(host::test::ProgressEndCalls(), 0);
}

TEST_F(ObjectParamsTest, AProgressBarLeftUpByAFailureIsEnded) {
    host::test::SetScriptRaisesProgressBar(true);
    int on = 1;
    // A success leaves the engine's progress bar to the engine.
    EXPECT_TRUE(SetIntProperty(&holder, "wire", on));
    EXPECT_EQ(host::test::ProgressEndCalls(), 0);
    // Raising the progress bar is still switched on, so the next call fails with the bar up. The
    // count of 1 covers both calls and belongs to the failure.
    host::test::SetScriptThrowAlways(true);
    EXPECT_FALSE(SetIntProperty(&holder, "wire", on));
    EXPECT_EQ(host::test::ProgressEndCalls(), 1);
    EXPECT_EQ(progress_bar_up, 0);
}

TEST_F(ObjectParamsTest, ANullTargetIsReportedAndNothingIsAssigned) {
    float width = 1.0f;
    EXPECT_FALSE(SetFloatProperty(nullptr, "width", width));
    const auto asserts = host::test::Asserts();
    ASSERT_EQ(asserts.size(), 1u);
    // The reported line number is part of the expectation, so a change that shifts it has to be
    // matched here.
    EXPECT_EQ(asserts[0].line, 87);
    EXPECT_EQ(asserts[0].file, "objectParams");
    // The null target is caught before the engine is asked to set anything.
    EXPECT_EQ(host::test::ScriptStats().setPropertyCalls, 0);
    ExpectEngineStateKept();
}

} // namespace
