/*
 * Measures how many heap bytes are held while an AllocationBound lives, through malloc and free
 * hooks of the sanitizer allocator. The constructor zeroes the shared counters before it arms the
 * hooks; these move live and raise peak. The destructor disarms them, then aborts if peak passed
 * the limit. The counters are process-wide, so two bounds must not overlap.
 */
#include "FuzzSupport.h"

#include <sanitizer/allocator_interface.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace fuzz {

namespace {

std::atomic<bool> armed{false};
std::atomic<size_t> live{0};
std::atomic<size_t> peak{0};

void OnMalloc(const volatile void*, size_t size) {
    if (!armed.load(std::memory_order_relaxed)) return;
    const size_t now = live.fetch_add(size, std::memory_order_relaxed) + size;
    size_t old = peak.load(std::memory_order_relaxed);
    while (now > old && !peak.compare_exchange_weak(old, now, std::memory_order_relaxed)) {
    }
}

void OnFree(const volatile void* p) {
    if (!armed.load(std::memory_order_relaxed) || !p) return;
    const size_t size = __sanitizer_get_allocated_size(const_cast<const void*>(p));
    size_t old = live.load(std::memory_order_relaxed);
    // Blocks allocated before the bound started are not in the count.
    while (
        !live.compare_exchange_weak(old, old > size ? old - size : 0, std::memory_order_relaxed)) {
    }
}

struct Hooks {
    Hooks() { __sanitizer_install_malloc_and_free_hooks(OnMalloc, OnFree); }
};

} // namespace

AllocationBound::AllocationBound(const char* what, size_t inputSize)
    : what_(what), inputSize_(inputSize) {
    // A function-local static installs the hooks once, at the first bound; later bounds only arm
    // them again.
    static Hooks hooks;
    live = 0;
    peak = 0;
    armed = true;
}

AllocationBound::~AllocationBound() {
    armed = false;
    // For 1000 input bytes the limit is 64 * 1000 + 65536 = 129536.
    const size_t limit = kAllocationFactor * inputSize_ + kAllocationAllowance;
    if (peak > limit) {
        std::fprintf(stderr,
                     "==allocation bound== %s %zu input bytes held up to %zu bytes at once "
                     "(limit %zu)\n",
                     what_, inputSize_, peak.load(), limit);
        std::abort();
    }
}

} // namespace fuzz
