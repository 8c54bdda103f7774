// The script engine stand-in: per-thread words, allocation frames, interned
// values and property assignment.
#include "host/internal.h"

#include <bit>
#include <cstring>

// Serves property assignments by name on scene objects and counts how the caller prepared for
// them. MAXWrapper::set_property takes a Name and a number, finds the matching ScriptProperty on
// the target and writes its int or float field. The intern functions keep one value per key in the
// scene. The frame functions and init_thread_locals update stats; set_property reads the frame
// depth and word 8 from there and from threadWords, but only counts a lapse and carries on.
DWORD thread_locals_index = TLS_OUT_OF_INDEXES;
int trace_back_active = 0;
int MAXScript_signals = 0;
int progress_bar_up = 0;
Interface* MAXScript_interface = &host::detail::theInterface;

namespace host::detail {

namespace {

// Each thread has its own array, while stats is shared by the whole process. ResetScript therefore
// zeroes only the calling thread's words.
thread_local void* threadWords[kThreadWords] = {};
test::ScriptStatistics stats;

// What a failing engine leaves behind: the words the caller must put back
// or clear, and a raised signal.
void Scribble() {
    // Static, so the pointers left in the words stay valid after the throw. All are non-null: word
    // 8 gets garbage + 0, word 47 gets garbage + 7.
    static char garbage[8];
    for (int w : {6, 7, 8, 41, 42, 43, 47})
        threadWords[w] = garbage + (w % 8);
    MAXScript_signals = 1;
}

Value* Fail(const char* why) {
    if (TheScene().missingProperty == test::MissingProperty::Throw) {
        Scribble();
        throw ScriptError{why};
    }
    return nullptr;
}

} // namespace

void ResetScript() {
    stats = {};
    std::memset(threadWords, 0, sizeof threadWords);
    trace_back_active = 0;
    MAXScript_signals = 0;
    progress_bar_up = 0;
    MAXScript_interface = &theInterface;
}

} // namespace host::detail

using namespace host::detail;

void init_thread_locals() {
    ++stats.initThreadLocals;
    // The slot is allocated once, but its value is per thread, so each thread must make this call
    // before reading its record.
    if (thread_locals_index == TLS_OUT_OF_INDEXES) thread_locals_index = TlsAlloc();
    TlsSetValue(thread_locals_index, threadWords);
}

void push_alloc_frame() {
    ++stats.pushes;
    ++stats.depth;
}

void pop_alloc_frame() {
    ++stats.pops;
    // Depth never goes below zero: push, pop, pop leaves depth 0, pops 2 and unmatchedPops 1.
    if (stats.depth == 0)
        ++stats.unmatchedPops;
    else
        --stats.depth;
}

Value* Name::intern(const char* text) {
    Scene& s = TheScene();
    const std::string key = text ? text : "";
    if (auto it = s.names.find(key); it != s.names.end()) return it->second;
    auto v = std::make_unique<Name>(key.c_str());
    Value* raw = v.get();
    // The scene's list owns the value; the map holds a plain pointer, taken before the move
    // empties v.
    s.values.push_back(std::move(v));
    s.names[key] = raw;
    return raw;
}

Integer* Integer::intern(int v) {
    Scene& s = TheScene();
    if (auto it = s.integers.find(v); it != s.integers.end()) return it->second;
    auto value = std::make_unique<Integer>(v);
    Integer* raw = value.get();
    s.values.push_back(std::move(value));
    s.integers[v] = raw;
    return raw;
}

Float* Float::intern(float v) {
    Scene& s = TheScene();
    // Keyed by bit pattern, so a NaN finds itself again, and 0.0f and -0.0f get separate values.
    const auto bits = std::bit_cast<std::uint32_t>(v);
    if (auto it = s.floats.find(bits); it != s.floats.end()) return it->second;
    auto value = std::make_unique<Float>(v);
    Float* raw = value.get();
    s.values.push_back(std::move(value));
    s.floats[bits] = raw;
    return raw;
}

Value* MAXWrapper::set_property(ReferenceTarget* target, Value* name, Value* value) {
    Scene& s = TheScene();
    ++stats.setPropertyCalls;
    if (stats.depth == 0) ++stats.callsOutsideFrame;
    if (!threadWords[8]) ++stats.callsUnprotected;
    if (s.scriptRaisesProgressBar) progress_bar_up = 1;
    const std::string text = name && name->tag() == Value::Tag::Name
                                 ? static_cast<Name*>(name)->to_string()
                                 : std::string();
    Record("MAXWrapper::set_property(" + Quoted(text) + ")");
    if (s.scriptThrowAlways) {
        Scribble();
        throw host::ScriptError{"assignment failed"};
    }
    // Empty text also stands for a null name or a value that is not a Name.
    if (!target || text.empty() || !value) return Fail("bad assignment");
    ScriptProperty* p = target->FindScriptProperty(text);
    if (!p || p->readOnly) return Fail("unknown property");
    double number = 0;
    if (value->tag() == Value::Tag::Integer)
        number = static_cast<Integer*>(value)->to_int();
    else if (value->tag() == Value::Tag::Float)
        number = static_cast<Float*>(value)->to_float();
    else
        return Fail("not a number");
    if (p->type == ScriptProperty::Type::Int) {
        // Limits lie one beyond int because the cast truncates: 2147483647.5 passes and stores
        // 2147483647. The negated test also rejects NaN.
        if (!(number > -2147483649.0 && number < 2147483648.0)) return Fail("out of range");
        p->intValue = static_cast<int>(number);
    } else {
        p->floatValue = static_cast<float>(number);
    }
    // The caller's own value comes back, not the stored one: 2.7 on an int property stores 2 but
    // returns the Float.
    return value;
}

namespace host::test {

ScriptStatistics ScriptStats() { return stats; }
void** ScriptThreadWords() { return threadWords; }
void SetScriptMissingProperty(MissingProperty mode) { TheScene().missingProperty = mode; }
void SetScriptThrowAlways(bool on) { TheScene().scriptThrowAlways = on; }
void SetScriptRaisesProgressBar(bool on) { TheScene().scriptRaisesProgressBar = on; }

} // namespace host::test
