// Thread-local slots.
#include "win32/windows.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

// Checks that thread-local slots keep one value per thread, start out empty, can be freed and
// taken again, and run out at a limit.
TEST(ThreadLocalSlots, EachThreadSeesItsOwnValue) {
    DWORD index = TlsAlloc();
    ASSERT_NE(index, TLS_OUT_OF_INDEXES);
    int mine = 1, theirs = 2;
    EXPECT_EQ(TlsGetValue(index), nullptr);
    EXPECT_TRUE(TlsSetValue(index, &mine));
    // Starts non-null, so the null seen later must come from the other thread's read.
    void* seen = &mine;
    std::thread other([&] {
        seen = TlsGetValue(index);
        TlsSetValue(index, &theirs);
    });
    // Joining first makes it safe to read what the other thread stored.
    other.join();
    EXPECT_EQ(seen, nullptr);
    EXPECT_EQ(TlsGetValue(index), &mine);
    // A null value is also what a failed read returns; the last error tells the two apart.
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
    EXPECT_TRUE(TlsFree(index));
}

TEST(ThreadLocalSlots, AFreedSlotComesBackEmpty) {
    DWORD index = TlsAlloc();
    int value = 0;
    ASSERT_TRUE(TlsSetValue(index, &value));
    ASSERT_TRUE(TlsFree(index));
    EXPECT_EQ(TlsGetValue(index), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_FALSE(TlsSetValue(index, &value));
    EXPECT_FALSE(TlsFree(index));
    DWORD again = TlsAlloc();
    EXPECT_EQ(again, index); // the lowest free slot
    EXPECT_EQ(TlsGetValue(again), nullptr);
    EXPECT_TRUE(TlsFree(again));
    EXPECT_EQ(TlsGetValue(100000), nullptr);
}

TEST(ThreadLocalSlots, RunOutAtTheLimit) {
    std::vector<DWORD> taken;
    for (DWORD i; (i = TlsAlloc()) != TLS_OUT_OF_INDEXES;)
        taken.push_back(i);
    EXPECT_GE(taken.size(), 64u);
    // Slots belong to the whole process, so they are given back for later tests.
    for (DWORD i : taken)
        EXPECT_TRUE(TlsFree(i));
}

} // namespace
