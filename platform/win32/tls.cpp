// Thread-local slots. A slot's generation changes with each TlsAlloc, so a
// value a thread stored under a freed index is never seen by the index's next
// owner, as Windows clears freed slots in every thread.
#include "win32/internal.h"

#include <atomic>
#include <mutex>

namespace {

constexpr DWORD slotCount = 128;

struct Slot {
    std::atomic<bool> used{false};
    std::atomic<uint64_t> generation{0};
};
Slot slots[slotCount];
std::mutex allocation;

struct ThreadValues {
    uint64_t generation[slotCount] = {};
    void* value[slotCount] = {};
};
thread_local ThreadValues values;

bool Valid(DWORD index) { return index < slotCount && slots[index].used.load(); }

} // namespace

extern "C" {

DWORD WINAPI TlsAlloc(void) {
    std::lock_guard<std::mutex> lock(allocation);
    for (DWORD i = 0; i < slotCount; ++i)
        if (!slots[i].used.load()) {
            ++slots[i].generation;
            slots[i].used = true;
            return i;
        }
    return TLS_OUT_OF_INDEXES;
}

BOOL WINAPI TlsFree(DWORD index) {
    std::lock_guard<std::mutex> lock(allocation);
    if (!Valid(index)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    slots[index].used = false;
    return TRUE;
}

LPVOID WINAPI TlsGetValue(DWORD index) {
    if (!Valid(index)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    SetLastError(ERROR_SUCCESS);
    return values.generation[index] == slots[index].generation.load() ? values.value[index]
                                                                      : nullptr;
}

BOOL WINAPI TlsSetValue(DWORD index, LPVOID value) {
    if (!Valid(index)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    values.generation[index] = slots[index].generation.load();
    values.value[index] = value;
    return TRUE;
}

} // extern "C"
