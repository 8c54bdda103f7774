/*
 * Checks the host's global state and small value types: the main interface and its directories,
 * the tick rate, the hold's nesting count, the plug-in classes and the table and string helpers.
 * Several tests lean on Reset, which restores the interface, the directories and the hold but not
 * the tick rate. The null importer and its descriptor show the answers of their base classes.
 */
#include "HostFixture.h"

#include <cstdio>

namespace {

using namespace host::test;

class GlobalsTest : public HostTest {};

TEST_F(GlobalsTest, MainInterface) {
    Interface* ip = GetCOREInterface();
    ASSERT_NE(ip, nullptr);
    EXPECT_STREQ(ip->GetDir(9), "C:\\Host\\plugcfg");
    EXPECT_STREQ(ip->GetDir(3), "");
    SetDir(9, "C:\\Other\\cfg");
    EXPECT_STREQ(ip->GetDir(9), "C:\\Other\\cfg");
    EXPECT_EQ(ip->GetMAXHWnd(), MainWindow());
    EXPECT_NE(MainWindow(), nullptr);
    SetCoreInterfaceAvailable(false);
    EXPECT_EQ(GetCOREInterface(), nullptr);
    Reset();
    // Reset makes the same object available again, so a pointer taken earlier stays valid.
    EXPECT_EQ(GetCOREInterface(), ip);
    EXPECT_STREQ(ip->GetDir(9), "C:\\Host\\plugcfg");
}

TEST_F(GlobalsTest, TicksPerFrameSurvivesReset) {
    EXPECT_EQ(GetTicksPerFrame(), 160);
    SetTicksPerFrame(80);
    Reset();
    EXPECT_EQ(GetTicksPerFrame(), 80);
    // Reset does not do this, so the default 160 is put back by hand for the tests that follow in
    // the same process.
    SetTicksPerFrame(160);
}

TEST_F(GlobalsTest, HoldNestsAndCounts) {
    EXPECT_FALSE(theHold.IsSuspended());
    theHold.Suspend();
    theHold.Suspend();
    theHold.Resume();
    EXPECT_TRUE(theHold.IsSuspended());
    theHold.Resume();
    EXPECT_FALSE(theHold.IsSuspended());
    // Counted among the resumes and as unmatched, but the depth stays at 0 instead of turning
    // negative.
    theHold.Resume(); // without a Suspend
    const HoldStatistics s = HoldStats();
    EXPECT_EQ(s.suspends, 2);
    EXPECT_EQ(s.resumes, 3);
    EXPECT_EQ(s.depth, 0);
    EXPECT_EQ(s.unmatchedResumes, 1);
    theHold.Suspend();
    Reset();
    EXPECT_FALSE(theHold.IsSuspended());
    EXPECT_EQ(HoldStats().suspends, 0);
}

// The smallest importer, for the base class's answers.
class NullImport : public SceneImport {
public:
    int ExtCount() override { return 0; }
    const TCHAR* Ext(int) override { return ""; }
    const TCHAR* LongDesc() override { return ""; }
    const TCHAR* ShortDesc() override { return ""; }
    const TCHAR* AuthorName() override { return ""; }
    const TCHAR* CopyrightMessage() override { return ""; }
    const TCHAR* OtherMessage1() override { return ""; }
    const TCHAR* OtherMessage2() override { return ""; }
    unsigned int Version() override { return 0; }
    void ShowAbout(HWND) override {}
    int DoImport(const TCHAR*, ImpInterface*, Interface*, BOOL) override { return 1; }
};

class NullDesc : public ClassDesc2 {
public:
    int IsPublic() override { return 1; }
    // The caller owns the new object; PluginProtocol deletes it.
    void* Create(BOOL) override { return new NullImport; }
    const TCHAR* ClassName() override { return "Null"; }
    SClass_ID SuperClassID() override { return SCENE_IMPORT_CLASS_ID; }
    Class_ID ClassID() override { return Class_ID(1, 2); }
    const TCHAR* Category() override { return ""; }
};

TEST_F(GlobalsTest, PluginProtocol) {
    NullDesc desc;
    EXPECT_EQ(desc.SuperClassID(), 0xA10u);
    EXPECT_EQ(desc.InternalName(), nullptr);
    EXPECT_EQ(desc.HInstance(), nullptr);
    SceneImport* imp = static_cast<SceneImport*>(desc.Create(FALSE));
    EXPECT_EQ(imp->ZoomExtents(), -1);
    delete imp;
    auto h = reinterpret_cast<HINSTANCE>(static_cast<std::uintptr_t>(0x1234));
    // Two calls count as two even with the same handle.
    InitCustomControls(h);
    InitCustomControls(h);
    EXPECT_EQ(InitCustomControlsCalls(), 2);
    EXPECT_EQ(LastCustomControlsHandle(), h);
}

TEST(HostTypes, TabAndCStr) {
    Tab<int> t;
    const int items[] = {1, 2, 3};
    // Append returns the index of the first item added, 0 and then 3.
    EXPECT_EQ(t.Append(3, items), 0);
    EXPECT_EQ(t.Append(1, items), 3);
    EXPECT_EQ(t.Count(), 4);
    EXPECT_EQ(t[3], 1);
    EXPECT_THROW(t[4], std::out_of_range);
    EXPECT_THROW(t[-1], std::out_of_range);
    // 1,2,3,1 without the first two leaves 3,1.
    t.Delete(0, 2);
    EXPECT_EQ(t[0], 3);
    t.SetCount(6);
    EXPECT_EQ(t.Count(), 6);
    t.ZeroCount();
    EXPECT_EQ(t.Count(), 0);

    // Formatting straight into the buffer, as a caller measuring first would.
    CStr s;
    const int n = std::snprintf(nullptr, 0, "%s %d", "Bip", 1);
    s.Resize(n);
    // n is 5 and excludes the terminator, so snprintf is given 6 bytes; Resize(5) must leave room
    // for that extra one.
    std::snprintf(s.dataForWrite(), static_cast<std::size_t>(n) + 1, "%s %d", "Bip", 1);
    EXPECT_STREQ(s.data(), "Bip 1");
    EXPECT_EQ(s.Length(), 5);
    EXPECT_STREQ(static_cast<const char*>(s), "Bip 1");

    EXPECT_EQ(Class_ID(1, 2), Class_ID(1, 2));
    EXPECT_NE(Class_ID(1, 2), Class_ID(1, 3));
    EXPECT_NE(Class_ID(1, 2), Class_ID(2, 2));
}

} // namespace
