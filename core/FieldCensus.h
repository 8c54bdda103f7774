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
    // "label=value" for each field that chose a form, once each, in the
    // order first met; a value gate after no such field is named by the
    // first field it holds ("(label) present" or "absent").
    std::vector<std::string> choices;
    // The class whose fields are being walked, set before each class's list.
    const ObjectType* walking = nullptr;

    template <class T> void field(const char* label, T& v) {
        if (Probed(label)) return;
        Element(label, v);
    }
    template <class T> void link(const char* label, T&) {
        if (Probed(label)) return;
        Chose(std::string());
    }
    template <class X, class Y>
    void either(const char* label, BlockRef<X>& first, BlockRef<Y>& second, bool secondAllowed) {
        if (Probed(label)) return;
        // The member a write stores, as the writer picks it.
        NiObject* named = !first && second && secondAllowed ? static_cast<NiObject*>(second.Get())
                                                            : static_cast<NiObject*>(first.Get());
        Choice(std::string(label) + " names " + (named ? named->TypeObject().Name() : "none"));
        Chose(std::string());
    }
    template <class N, class C> void count(const char* label, N& n, C&) {
        if (Probed(label)) return;
        Chose(std::string(label) + (static_cast<uint64_t>(n) ? ">0" : "=0"));
    }
    template <class T, class C> void has(const char* label, T& flag, C&) {
        if (Probed(label)) return;
        const std::string chosen = std::string(label) + "=" + (flag ? "1" : "0");
        Choice(chosen);
        Chose(chosen);
    }
    template <class C> void array(const char* label, C& c) {
        if (Probed(label)) return;
        const std::string element = std::string(label) + "[]";
        for (auto& e : c) Nested([&] { Element(element.c_str(), e); });
        Chose(std::string());
    }
    template <class C, class N> void array(const char* label, C& c, const N&) { array(label, c); }
    template <class C, class N> void padded(const char* label, C& c, const N&) { array(label, c); }
    template <class R, class L> void jagged(const char* label, R&, const L&) { Probed(label); }
    template <class T, class N> void grid(const char* label, T&, const N&, size_t) {
        Probed(label);
    }
    template <class T> void keys(const char* label, std::vector<AnimKey<T>>& k, KeyType type = {}) {
        if (Probed(label)) return;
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
        std::string chooser = last.empty() ? std::string() : last.back();
        if (chooser.empty()) {
            probing = true;
            probed.clear();
            body();
            probing = false;
            chooser = "(" + probed + ")" + (cond ? " present" : " absent");
        }
        Choice(chooser);
        if (cond) Nested(body);
    }
    template <class F> void whenListed(bool cond, F&& body) { when(cond, body); }

private:
    // The field before a value gate at the same depth chooses it.
    std::vector<std::string> last{std::string()};
    bool probing = false;
    std::string probed;

    bool Probed(const char* label) {
        if (!probing) return false;
        if (probed.empty()) probed = label;
        return true;
    }
    void Chose(std::string what) { last.back() = std::move(what); }
    void Choice(const std::string& what) {
        for (const auto& c : choices)
            if (c == what) return;
        choices.push_back(what);
    }
    template <class F> void Nested(F&& body) {
        last.emplace_back();
        body();
        last.pop_back();
    }
    void Record(const char* label, uint32_t bits) { numbers.push_back({walking, label, bits}); }

    template <class T> void Element(const char* label, T& v) {
        if constexpr (std::is_same_v<T, uint32_t> || std::is_same_v<T, int32_t>) {
            Record(label, static_cast<uint32_t>(v));
            Chose(std::string(label) + "=" + std::to_string(v));
        } else if constexpr (std::is_same_v<T, float>) {
            uint32_t bits;
            std::memcpy(&bits, &v, 4);
            Record(label, bits);
            Chose(std::string());
        } else if constexpr (NamedEnum<T>) {
            Record(label, static_cast<uint32_t>(v));
            Chose(std::string(label) + "=" + std::to_string(static_cast<uint32_t>(v)));
        } else if constexpr (std::is_same_v<T, uint8_t> || std::is_same_v<T, uint16_t> ||
                             std::is_same_v<T, int16_t>) {
            Chose(std::string(label) + "=" + std::to_string(v));
        } else if constexpr (std::is_same_v<T, bool> || std::is_same_v<T, VBool>) {
            Chose(std::string(label) + "=" + (v ? "1" : "0"));
        } else if constexpr (IsFixedArray<T>::value) {
            for (size_t i = 0; i < T::size(); ++i) {
                const std::string element = std::string(label) + "[" + std::to_string(i) + "]";
                Element(element.c_str(), v[i]);
            }
            Chose(std::string());
        } else if constexpr (IsRecord<T>) {
            Nested([&] { v.Fields(*this); });
            Chose(std::string());
        } else if constexpr (IsVector<T>::value) {
            array(label, v);
        } else {
            Chose(std::string());
        }
    }
};

// The census of a block at a version: its parent classes' fields, then its own.
inline FieldCensus TakeCensus(NiObject& block, FileVersion version, UserVersion user) {
    FieldCensus census(version, user);
    if (CensusVisitFunction visit = block.TypeObject().VisitCensus()) visit(block, census);
    return census;
}

} // namespace Vornik
