// The script engine, as far as assigning a property by name goes: interned
// values, the engine's per-thread record (reached through the Windows
// thread-local slot thread_locals_index), its allocation frames and globals.
#pragma once

#include "host/animatable.h"

// The slot of the per-thread record: after init_thread_locals(),
// TlsGetValue(thread_locals_index) is an array of kThreadWords pointer-sized
// words belonging to the calling thread.
extern DWORD thread_locals_index;
void init_thread_locals();
void push_alloc_frame();
void pop_alloc_frame();

extern int trace_back_active;
extern int MAXScript_signals;
extern int progress_bar_up;
extern Interface* MAXScript_interface;

namespace host {
inline constexpr int kThreadWords = 64;
// What the engine throws. It derives from no standard exception.
struct ScriptError {
    const char* message;
};
} // namespace host

class Value {
public:
    enum class Tag { Name, Integer, Float };
    virtual ~Value() = default;
    Tag tag() const { return valueTag; }

protected:
    explicit Value(Tag t) : valueTag(t) {}

private:
    Tag valueTag;
};

class Name : public Value {
public:
    // One value per text (until the scene is reset).
    static Value* intern(const char* text);
    const char* to_string() const { return text.c_str(); }
    explicit Name(const char* t) : Value(Tag::Name), text(t ? t : "") {}

private:
    std::string text;
};

class Integer : public Value {
public:
    static Integer* intern(int v);
    int to_int() const { return value; }
    explicit Integer(int v) : Value(Tag::Integer), value(v) {}

private:
    int value;
};

class Float : public Value {
public:
    static Float* intern(float v);
    float to_float() const { return value; }
    explicit Float(float v) : Value(Tag::Float), value(v) {}

private:
    float value;
};

class MAXWrapper {
public:
    // Sets the named property of the target, converting between int and
    // float, and returns the value. A property the target lacks (or a
    // read-only one) gives null or throws host::ScriptError, as the test
    // switch says; another switch makes every assignment throw. A throw
    // leaves the engine's per-thread words and signal flag changed, as a
    // failing engine would.
    static Value* set_property(ReferenceTarget* target, Value* name, Value* value);
};
