#include "plugin/objectParams/objectParams.h"

#include "win32/windows.h"

namespace {

// Words of the engine's per-thread record that an assignment touches. The
// engine links value-protection frames through kFrameChain; the two words
// below it and the error-state words are its own, and must be exactly as
// they were when an assignment that threw is abandoned.
constexpr int kSavedWordA = 6;
constexpr int kSavedWordB = 7;
constexpr int kFrameChain = 8;
constexpr int kLastResult = 9;
constexpr int kErrorWords[] = {42, 43, 47, 41};

// The report the host expects for a null target.
constexpr int kNullTargetLine = 87;
constexpr const char* kSourceName = "objectParams";

void** ThreadWords() { return static_cast<void**>(TlsGetValue(thread_locals_index)); }

// The engine walks this chain to keep the values of a native caller alive
// while it collects garbage: a count, the previous frame, then the values.
struct ValueFrame {
    INT_PTR count;
    void* previous;
    Value* name;
    Value* value;
};

template <class Number, class MakeValue>
bool SetProperty(ReferenceTarget* target, const char* name, Number& number, MakeValue makeValue) {
    if (!target) {
        assert1(kNullTargetLine, kSourceName);
        return false;
    }
    init_thread_locals();
    void** words = ThreadWords();
    if (!words) return false;
    push_alloc_frame();

    ValueFrame frame{2, words[kFrameChain], nullptr, nullptr};
    words[kFrameChain] = &frame;
    void* const saved8 = words[kFrameChain];
    void* const saved7 = words[kSavedWordB];
    void* const saved6 = words[kSavedWordA];

    // The frame lives on this stack: it must leave the chain on every way
    // out, a throw from the clean-up below included.
    struct Unlink {
        void** words;
        void* previous;
        ~Unlink() {
            words[kFrameChain] = previous;
            pop_alloc_frame();
        }
    } unlink{words, frame.previous};

    trace_back_active = 0;
    bool result = false;
    try {
        frame.name = Name::intern(name);
        frame.value = makeValue(number);
        if (MAXWrapper::set_property(target, frame.name, frame.value)) result = true;
    } catch (...) {
        for (int w : kErrorWords)
            words[w] = nullptr;
        words[kFrameChain] = saved8;
        words[kSavedWordB] = saved7;
        words[kSavedWordA] = saved6;
        MAXScript_signals = 0;
        if (progress_bar_up) {
            try {
                if (MAXScript_interface) MAXScript_interface->ProgressEnd();
            } catch (...) {
            }
            progress_bar_up = 0;
        }
    }
    return result;
}

} // namespace

Value* MakeScriptInteger(int value) {
    Value* v = Integer::intern(value);
    if (void** words = ThreadWords()) words[kLastResult] = v;
    return v;
}

Value* MakeScriptFloat(float value) {
    Value* v = Float::intern(value);
    if (void** words = ThreadWords()) words[kLastResult] = v;
    return v;
}

bool SetIntProperty(ReferenceTarget* target, const char* name, int& value) {
    return SetProperty(target, name, value, [](int v) { return MakeScriptInteger(v); });
}

bool SetFloatProperty(ReferenceTarget* target, const char* name, float& value) {
    return SetProperty(target, name, value, [](float v) { return MakeScriptFloat(v); });
}
