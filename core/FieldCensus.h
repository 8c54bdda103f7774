// What a block's file form holds at one version, for the checks that hold
// real files against the library's layouts: every 32-bit number the form
// stores (a block index held as a number shows up among them), and the value
// of every field that chooses which fields follow it (a flag, a type, a
// count that is zero or not, the key type of a key list, the class a link of
// two classes names). It walks the block's field list as a read or a write
// at that version does, without touching the block.
#pragma once

#include "core/Archive.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace Vornik {

class FieldCensus : public ArchiveBase<FieldCensus> {
public:
    FieldCensus(FileVersion v, UserVersion u) : version(v), user(u) {}
    static constexpr bool TestsVersions() { return true; }
    static constexpr bool TestsValues() { return true; }
    FileVersion version;
    UserVersion user;

    struct Number {
        // The class whose field list holds the field.
        const ObjectType* declaredBy;
        // The field's label; an element of a list of records or values is
        // named by the list's label and "[]", of a fixed array by its index.
        std::string label;
        uint32_t bits;
    };
    std::vector<Number> numbers;
    // For each field that chose a form, once each, in the order first met:
    // "label=value: decisions", the value ("0" or ">0" for a count, "many"
    // for another number from 16 up) and, for each value gate after it,
    // "no" or "yes" with the fields the gate gave at the version ("yes(A,
    // B)"). A gate after no such field stands alone: "yes(A, B)", or "no
    // (A)" with the first field it would give.
    std::vector<std::string> choices;
    // The class whose fields are being walked, set before each class's list.
    const ObjectType* walking = nullptr;

    template <class T> void field(const char* label, T& v) {
        if (Met(label)) return;
        Element(label, v);
    }
    template <class T> void link(const char* label, T&) {
        if (Met(label)) return;
        Chose();
    }
    template <class X, class Y>
    void either(const char* label, BlockRef<X>& first, BlockRef<Y>& second, bool secondAllowed) {
        if (Met(label)) return;
        // The member a write stores, as the writer picks it.
        NiObject* named = !first && second && secondAllowed ? static_cast<NiObject*>(second.Get())
                                                            : static_cast<NiObject*>(first.Get());
        Chose();
        Choice(std::string(label) + " names " + (named ? named->TypeObject().Name() : "none"));
    }
    template <class N, class C> void count(const char* label, N& n, C&) {
        if (Met(label)) return;
        Chose(label, static_cast<uint64_t>(n) ? ">0" : "0");
    }
    template <class T, class C> void has(const char* label, T& flag, const C&) {
        if (Met(label)) return;
        Chose(label, flag ? "1" : "0");
    }
    template <class C> void array(const char* label, C& c) {
        if (Met(label)) return;
        Chose();
        const std::string element = std::string(label) + "[]";
        for (auto& e : c) Nested([&] { Element(element.c_str(), e); });
    }
    template <class C, class N> void array(const char* label, C& c, const N&) { array(label, c); }
    template <class C, class N> void padded(const char* label, C& c, const N&) { array(label, c); }
    template <class R, class L> void jagged(const char* label, R&, const L&) { Met(label); }
    template <class T, class N> void grid(const char* label, T&, const N&, size_t) {
        Met(label);
    }
    template <class T> void keys(const char* label, std::vector<AnimKey<T>>& k, KeyType type = {}) {
        if (Met(label)) return;
        Chose();
        if (!k.empty())
            Choice(std::string(label) + " type=" + std::to_string(static_cast<uint32_t>(type)));
    }
    template <class T, class N>
    void keys(const char* label, std::vector<AnimKey<T>>& k, const N&, KeyType type) {
        keys(label, k, type);
    }
    template <class F> void when(bool cond, F&& body) {
        if (probing) {
            if (cond) body();
            return;
        }
        // The fields a gate that holds gives, as the version has them.
        std::string held;
        if (cond) {
            last.emplace_back();
            body();
            held = "(" + last.back().walked + ")";
            Unnest();
        }
        if (!last.back().label.empty()) {
            std::string& decisions = last.back().decisions;
            decisions += decisions.empty() ? "" : ", ";
            decisions += cond ? "yes" + held : std::string("no");
        } else if (cond) {
            Choice("yes" + held);
        } else {
            probing = true;
            probed.clear();
            body();
            probing = false;
            Choice("no (" + probed + ")");
        }
    }
    template <class F> void whenListed(bool cond, F&& body) { when(cond, body); }

    // Gives the choice of the last field walked.
    void Finish() {
        while (last.size() > 1) Unnest();
        Chose();
    }

private:
    // The field before a value gate at the same depth chooses it.
    struct Chooser {
        std::string label, value, decisions;
        std::string walked; // the fields met at this depth
    };
    std::vector<Chooser> last{Chooser()};
    bool probing = false;
    std::string probed;

    // Notes a field where it stands; while a gate that does not hold is
    // probed for its first field, the field is only named.
    bool Met(const char* label) {
        if (probing) {
            if (probed.empty()) probed = label;
            return true;
        }
        std::string& walked = last.back().walked;
        walked += walked.empty() ? "" : ", ";
        walked += label;
        return false;
    }
    // The field that may choose the gates that follow; the one before it has
    // chosen its own.
    void Chose(const char* label = nullptr, std::string value = std::string()) {
        Chooser& c = last.back();
        if (!c.decisions.empty())
            Choice(c.label + (c.value[0] == '>' ? "" : "=") + c.value + ": " + c.decisions);
        c.label = label ? label : "";
        c.value = std::move(value);
        c.decisions.clear();
    }
    // A number the format names a count ("Num ...") chooses by being zero
    // or not; any other by its value.
    template <class N> void ChoseNumber(const char* label, N n) {
        if (std::string(label).rfind("Num ", 0) == 0)
            Chose(label, n == 0 ? "0" : ">0");
        else
            Chose(label, n >= 0 && n < 16 ? std::to_string(n) : std::string("many"));
    }
    void Choice(const std::string& what) {
        for (const auto& c : choices)
            if (c == what) return;
        choices.push_back(what);
    }
    void Unnest() {
        Chose();
        last.pop_back();
    }
    template <class F> void Nested(F&& body) {
        last.emplace_back();
        body();
        Unnest();
    }
    void Record(const char* label, uint32_t bits) { numbers.push_back({walking, label, bits}); }

    template <class T> void Element(const char* label, T& v) {
        if constexpr (std::is_same_v<T, uint32_t> || std::is_same_v<T, int32_t>) {
            Record(label, static_cast<uint32_t>(v));
            ChoseNumber(label, v);
        } else if constexpr (std::is_same_v<T, float>) {
            uint32_t bits;
            std::memcpy(&bits, &v, 4);
            Record(label, bits);
            Chose();
        } else if constexpr (NamedEnum<T>) {
            Record(label, static_cast<uint32_t>(v));
            ChoseNumber(label, static_cast<uint32_t>(v));
        } else if constexpr (std::is_same_v<T, uint8_t> || std::is_same_v<T, uint16_t> ||
                             std::is_same_v<T, int16_t>) {
            ChoseNumber(label, v);
        } else if constexpr (std::is_same_v<T, bool> || std::is_same_v<T, VBool>) {
            Chose(label, v ? "1" : "0");
        } else if constexpr (IsFixedArray<T>::value) {
            Chose();
            for (size_t i = 0; i < T::size(); ++i) {
                const std::string element = std::string(label) + "[" + std::to_string(i) + "]";
                Element(element.c_str(), v[i]);
            }
            Chose();
        } else if constexpr (IsRecord<T>) {
            Chose();
            Nested([&] { v.Fields(*this); });
        } else if constexpr (IsVector<T>::value) {
            array(label, v);
        } else {
            Chose();
        }
    }
};

// The census of a block at a version: its parent classes' fields, then its own.
inline FieldCensus TakeCensus(NiObject& block, FileVersion version, UserVersion user) {
    FieldCensus census(version, user);
    if (CensusVisitFunction visit = block.TypeObject().VisitCensus()) visit(block, census);
    census.Finish();
    return census;
}

} // namespace Vornik
