// The open-file dialog: the answer queue and the record of the call.
#include "Win32Fixture.h"

#include <cstring>

namespace {

// Fills in a complete request that a test may then alter. The base SetUp goes first because Write
// puts its file into the folder mapped to C:. The disk has Skeleton.NIF and the buffer
// Skeleton.Nif, so the two differ in case.
class Dialog : public Win32Test {
protected:
    void SetUp() override {
        Win32Test::SetUp();
        Write("Skel/Skeleton.NIF", "nif");
        std::memset(file, 0, sizeof file);
        std::strcpy(file, "C:\\Skel\\Skeleton.Nif");
        ofn.lStructSize = 88;
        ofn.hwndOwner = reinterpret_cast<HWND>(0x1234);
        ofn.lpstrFilter = filter;
        ofn.lpstrFile = file;
        ofn.nMaxFile = MAX_PATH;
        ofn.lpstrTitle = "Browse for Skeleton NIF...";
        ofn.lpstrDefExt = "NIF";
        ofn.Flags = OFN_EXPLORER | OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_NOCHANGEDIR |
                    OFN_HIDEREADONLY;
    }

    // The literal's own closing zero follows the one written out, which gives the double zero that
    // ends the list: 12 + 6 + 1 = 19 bytes.
    static constexpr char filter[] = "Foo (*.NIF)\0*.NIF\0";
    char file[MAX_PATH];
    OPENFILENAMEA ofn{};
};

TEST_F(Dialog, WithNothingQueuedTheUserCancelsAndTheCallIsRecorded) {
    // A cancel looks like this: false, error code 0, and the buffer untouched.
    EXPECT_FALSE(GetOpenFileNameA(&ofn));
    EXPECT_EQ(CommDlgExtendedError(), 0u);
    EXPECT_STREQ(file, "C:\\Skel\\Skeleton.Nif");
    auto call = win32::test::LastOpenFileCall();
    ASSERT_TRUE(call);
    EXPECT_EQ(call->structSize, 88u);
    EXPECT_EQ(call->owner, reinterpret_cast<HWND>(0x1234));
    EXPECT_EQ(call->filter, std::string("Foo (*.NIF)\0*.NIF\0\0", 19));
    EXPECT_EQ(call->title, "Browse for Skeleton NIF...");
    EXPECT_EQ(call->defaultExtension, "NIF");
    // The five flags from SetUp in their order there: 0x80000 + 0x1000 + 0x800 + 0x8 + 0x4.
    EXPECT_EQ(call->flags, 0x8180Cu);
    EXPECT_EQ(call->initialFile, "C:\\Skel\\Skeleton.Nif");
    EXPECT_EQ(call->maxFile, static_cast<DWORD>(MAX_PATH));
}

TEST_F(Dialog, AnswersAreTakenInOrder) {
    win32::test::QueueOpenFileCancel();
    win32::test::QueueOpenFileAnswer("c:\\skel\\skeleton.nif");
    win32::test::QueueOpenFileAnswer("C:\\Skel\\Missing.nif");
    win32::test::QueueOpenFileAnswer("C:\\Skel\\skeleton");
    EXPECT_FALSE(GetOpenFileNameA(&ofn));
    EXPECT_EQ(win32::test::PendingOpenFileAnswers(), 3u);

    ASSERT_TRUE(GetOpenFileNameA(&ofn));
    EXPECT_STREQ(file, "c:\\skel\\skeleton.nif");
    // The folder part is 8 characters long, and the 8 letters of the name put the dot at 16.
    EXPECT_EQ(ofn.nFileOffset, 8);
    EXPECT_EQ(ofn.nFileExtension, 17);
    // The record holds the buffer as it was on entry, not the answer written over it.
    EXPECT_EQ(win32::test::LastOpenFileCall()->initialFile, "C:\\Skel\\Skeleton.Nif");

    // A file that must exist and does not: as if cancelled.
    EXPECT_FALSE(GetOpenFileNameA(&ofn));
    EXPECT_EQ(CommDlgExtendedError(), 0u);

    // No extension typed: the default one is added.
    ASSERT_TRUE(GetOpenFileNameA(&ofn));
    EXPECT_STREQ(file, "C:\\Skel\\skeleton.NIF");
    EXPECT_EQ(win32::test::PendingOpenFileAnswers(), 0u);
    EXPECT_EQ(win32::test::Calls().getOpenFileName, 4);
}

TEST_F(Dialog, WithoutTheExistenceFlagsAnyNameComesBackAsAFullPath) {
    ofn.Flags = OFN_EXPLORER;
    ofn.lpstrDefExt = nullptr;
    win32::test::QueueOpenFileAnswer("C:\\New\\..\\out");
    ASSERT_TRUE(GetOpenFileNameA(&ofn));
    // The step into New and back out is folded away, although no such folder was made.
    EXPECT_STREQ(file, "C:\\out");
    EXPECT_EQ(ofn.nFileExtension, 6); // the offset of the terminating zero
}

TEST_F(Dialog, Failures) {
    win32::test::QueueOpenFileAnswer("C:\\Skel\\Skeleton.NIF");
    ofn.nMaxFile = 10;
    EXPECT_FALSE(GetOpenFileNameA(&ofn));
    EXPECT_EQ(CommDlgExtendedError(), static_cast<DWORD>(FNERR_BUFFERTOOSMALL));
    WORD needed;
    std::memcpy(&needed, file, sizeof needed);
    // 8 characters of folder, 12 of name and the closing zero make 21. The size comes back in the
    // first two bytes of the buffer.
    EXPECT_EQ(needed, 21);

    win32::test::QueueOpenFileAnswer("C:\\Skel\\Skeleton.NIF");
    ofn.nMaxFile = MAX_PATH;
    ofn.lStructSize = 12;
    EXPECT_FALSE(GetOpenFileNameA(&ofn));
    EXPECT_EQ(CommDlgExtendedError(), static_cast<DWORD>(CDERR_STRUCTSIZE));
    // The short buffer used up the first answer; a bad structure size leaves the queue alone, so
    // this one serves the next call.
    EXPECT_EQ(win32::test::PendingOpenFileAnswers(), 1u); // not consumed
    ofn.lStructSize = 76;
    EXPECT_TRUE(GetOpenFileNameA(&ofn));
    EXPECT_FALSE(GetOpenFileNameA(nullptr));
}

} // namespace
