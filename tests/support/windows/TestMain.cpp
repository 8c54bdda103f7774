// The test programs' main on Windows.
//
// GoogleTest gives each thread that uses its per-thread values (a
// SCOPED_TRACE, a failure's reporter) a thread of its own, which waits for
// that thread to end. For the main thread that watcher used to be made inside
// the first test that needed it; a test takes well under a millisecond, so
// the program could reach its exit while the watcher had not yet run its
// first instruction. Wine, ending such a thread at the process's exit,
// crashes in its own signal handling, and the program died of SIGSEGV after
// every test had passed. So the watcher is made first here, and the tests
// start once it runs.
#include <gtest/gtest.h>

#include <windows.h>

namespace {

// Set by the first thread of the process that starts after main's.
const HANDLE threadStarted = CreateEventA(nullptr, TRUE, FALSE, nullptr);

void NTAPI OnThreadEvent(PVOID, DWORD reason, PVOID) {
    if (reason == DLL_THREAD_ATTACH) SetEvent(threadStarted);
}

} // namespace

// Windows calls an executable's TLS callbacks in each new thread once the
// thread is set up, before the thread's own code.
extern "C" __attribute__((section(".CRT$XLF"), used)) const PIMAGE_TLS_CALLBACK
    vornikThreadStarted = OnThreadEvent;

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    {
        SCOPED_TRACE("makes the main thread's watcher");
    }
    if (threadStarted) WaitForSingleObject(threadStarted, 30000);
    return RUN_ALL_TESTS();
}
