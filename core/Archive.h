// The archives that walk a block class's one field list. Every block class
// states its fields once, in file order, in `template <class A> void
// Fields(A& a)`; reading, writing, resolving links, listing, collecting owned
// links and refreshing counts are each an archive walking that list, so the
// operations can never disagree about which fields a version holds.
//
// Vocabulary (every archive has all of it):
//   field(label, member)          one value, enumeration or record
//   link(label, ref)              BlockRef<T> owns, T* is weak
//   count(label, n, container)    a count that sizes a container on read and
//                                 is refreshed from it before write and listing
//   array(label, container)       the elements of an already sized container
//   array(label, container, n)    a container sized by a count read earlier
//   padded(label, container, n)   the same, written as n default entries when
//                                 the container is empty (read at a version
//                                 without it)
//   has(label, flag, container)   a flag saying whether a list is stored; a
//                                 write sets it when the list holds entries
//                                 (or, given a bool, when that is true)
//   announcedBy(flag, body)       data in `body` marked announced(...) that
//                                 the ordinary read takes whatever the flag
//                                 holds and the strict read only when it
//                                 is set
//   announcedWhere(stored, flag, body)
//                                 the same, for a flag that only the versions
//                                 `stored` says hold: at the others the data
//                                 stands announced
//   derived(label, n, value)      a count or size that follows from other
//                                 data: written as `value`, which the strict
//                                 read requires
//   jagged(label, rows, lengths)  rows sized by an earlier array of lengths
//   keys(label, keys, keyType)    animation keys of one key type
//   either(label, first, second, secondAllowed)
//                                 one link that may name a block of either
//                                 member's class: resolving binds the member
//                                 whose class the target has (`second` only
//                                 when allowed), writing stores `first` when
//                                 set, else an allowed `second`
//   ver(pred, body)               version gate: read/write/resolve test it,
//                                 listing and owned links walk through; a
//                                 write refuses, in a gate that does not
//                                 hold, an owning link that is set (unless
//                                 the block names the same block through a
//                                 link it stores), a list that holds anything
//                                 but default entries, and a value that a
//                                 `when` there says the file gave (unless the
//                                 version stores the same member at another
//                                 place); plain values are left out
//   since/until/before/after/only/user: shorthands of ver
//   again(pred, body)             a second place of fields already declared:
//                                 read/write/resolve only; what it writes is
//                                 not lost from its first place
//   when(cond, body)              value gate: listing tests it, one level deeper
//   inert(idle, body)             when `idle`, the data of `body` holds what a
//                                 version without it assumes: a write there
//                                 loses nothing with it
//   whenListed(cond, body)        value gate that the listing walks through,
//                                 one level deeper
//   indent(body)                  one level deeper in the listing only
//   record(r)                     a record's fields where it stands; for a
//                                 Boxed<R>, the record is made by reading
//                                 and left out when a file never gave it
//   slots(label, n, named, list, name, body)
//                                 a count of slots, never recomputed: the
//                                 first `named` are the fields of `body`,
//                                 always stored; each one after them is an
//                                 entry of `list` whose `Fields(a, label)`
//                                 is given the label name(number). Reading
//                                 checks the count against the bytes left
//                                 and sizes the list; writing and listing
//                                 give default entries for the slots past
//                                 the list; listing puts them one level
//                                 deeper
#pragma once

#include "core/Enums.h"
#include "core/Keys.h"
#include "core/NiObject.h"
#include "core/Stream.h"
#include "core/Values.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <list>
#include <locale>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

namespace Vornik {

// ---------------------------------------------------------------------------
// Codecs of single values.

template <class T> struct Codec;

#define VORNIK_SIMPLE_CODEC(T, GET, PUT, SIZE)                                                     \
    template <> struct Codec<T> {                                                                  \
        static constexpr size_t minSize = SIZE;                                                    \
        static void Read(InStream& in, T& v, FileVersion) { v = GET(in); }                         \
        static void Write(OutStream& out, const T& v, FileVersion) { PUT(v, out); }                \
        static void Print(std::ostream& os, const T& v) { os << v; }                               \
    };
VORNIK_SIMPLE_CODEC(int32_t, GetInt32, PutInt32, 4)
VORNIK_SIMPLE_CODEC(uint32_t, GetUInt32, PutUInt32, 4)
VORNIK_SIMPLE_CODEC(int16_t, GetInt16, PutInt16, 2)
VORNIK_SIMPLE_CODEC(uint16_t, GetUInt16, PutUInt16, 2)
VORNIK_SIMPLE_CODEC(std::string, GetString, PutString, 4)
#undef VORNIK_SIMPLE_CODEC

template <> struct Codec<float> {
    static constexpr size_t minSize = 4;
    static void Read(InStream& in, float& v, FileVersion) { GetFloat(in, v); }
    static void Write(OutStream& out, const float& v, FileVersion) { PutFloat(v, out); }
    static void Print(std::ostream& os, const float& v) { os << v; }
};

template <> struct Codec<uint8_t> {
    static constexpr size_t minSize = 1;
    static void Read(InStream& in, uint8_t& v, FileVersion) { v = GetByte(in); }
    static void Write(OutStream& out, const uint8_t& v, FileVersion) { PutByte(v, out); }
    static void Print(std::ostream& os, const uint8_t& v) { PrintByte(os, v); }
};

template <> struct Codec<bool> {
    static constexpr size_t minSize = 1;
    static void Read(InStream& in, bool& v, FileVersion ver) { v = GetBool(in, ver); }
    static void Write(OutStream& out, const bool& v, FileVersion ver) { PutBool(v, out, ver); }
    static void Print(std::ostream& os, const bool& v) { os << (v ? 1 : 0); }
};

template <> struct Codec<VBool> {
    static constexpr size_t minSize = 1;
    static void Read(InStream& in, VBool& v, FileVersion ver) { v.Read(in, ver); }
    static void Write(OutStream& out, const VBool& v, FileVersion ver) { v.Write(out, ver); }
    static void Print(std::ostream& os, const VBool& v) { os << (v ? 1 : 0); }
};

#define VORNIK_VALUE_CODEC(T, SIZE)                                                                \
    template <> struct Codec<T> {                                                                  \
        static constexpr size_t minSize = SIZE;                                                    \
        static void Read(InStream& in, T& v, FileVersion ver) { Read##T(v, in, ver); }             \
        static void Write(OutStream& out, const T& v, FileVersion ver) { Write##T(v, out, ver); }  \
        static void Print(std::ostream& os, const T& v) { os << v; }                               \
    };
VORNIK_VALUE_CODEC(UVCoord, 8)
VORNIK_VALUE_CODEC(Triangle, 6)
VORNIK_VALUE_CODEC(Float3, 12)
VORNIK_VALUE_CODEC(Float4, 16)
VORNIK_VALUE_CODEC(Mat22, 16)
VORNIK_VALUE_CODEC(Mat33, 36)
VORNIK_VALUE_CODEC(Mat44, 64)
VORNIK_VALUE_CODEC(ColorRGB, 12)
VORNIK_VALUE_CODEC(ColorRGBA, 16)
VORNIK_VALUE_CODEC(Quaternion, 16)
#undef VORNIK_VALUE_CODEC

template <NamedEnum E> struct Codec<E> {
    static constexpr size_t minSize = 4;
    static void Read(InStream& in, E& v, FileVersion ver) { ReadEnum(v, in, ver); }
    static void Write(OutStream& out, const E& v, FileVersion ver) { WriteEnum(v, out, ver); }
    static void Print(std::ostream& os, const E& v) { PrintEnum(os, v); }
};

// ---------------------------------------------------------------------------
// Element classification.

template <class T> struct IsBlockRef : std::false_type {};
template <class T> struct IsBlockRef<BlockRef<T>> : std::true_type {};
template <class T> struct IsVector : std::false_type {};
template <class T, class A> struct IsVector<std::vector<T, A>> : std::true_type {};
template <class T> struct IsFixedArray : std::false_type {};
template <size_t N, class T> struct IsFixedArray<FixedArray<N, T>> : std::true_type {};
template <class T> struct IsAnimKey : std::false_type {};
template <class T> struct IsAnimKey<AnimKey<T>> : std::true_type {};

template <class T>
concept HasCodec = requires { Codec<T>::minSize; };

// Values whose memory layout is their file layout (little-endian host), so
// that arrays of them move as one block of bytes.
template <class T> struct BulkCopyable : std::false_type {};
template <> struct BulkCopyable<uint8_t> : std::true_type {};
template <> struct BulkCopyable<uint16_t> : std::true_type {};
template <> struct BulkCopyable<int16_t> : std::true_type {};
template <> struct BulkCopyable<uint32_t> : std::true_type {};
template <> struct BulkCopyable<int32_t> : std::true_type {};
template <> struct BulkCopyable<float> : std::true_type {};
template <> struct BulkCopyable<Float3> : std::bool_constant<sizeof(Float3) == 12> {};
template <> struct BulkCopyable<Float4> : std::bool_constant<sizeof(Float4) == 16> {};
template <> struct BulkCopyable<UVCoord> : std::bool_constant<sizeof(UVCoord) == 8> {};
template <> struct BulkCopyable<ColorRGB> : std::bool_constant<sizeof(ColorRGB) == 12> {};
template <> struct BulkCopyable<ColorRGBA> : std::bool_constant<sizeof(ColorRGBA) == 16> {};
template <> struct BulkCopyable<Triangle> : std::bool_constant<sizeof(Triangle) == 6> {};
template <> struct BulkCopyable<Quaternion> : std::bool_constant<sizeof(Quaternion) == 16> {};

// A record held on the heap, made only when a file or a setter gives it:
// for a record that most entries of a long list leave out, so that an entry
// without it costs a pointer, not the whole record.
template <class R> class Boxed {
public:
    Boxed() = default;
    Boxed(const Boxed& o) : p_(o.p_ ? std::make_unique<R>(*o.p_) : nullptr) {}
    Boxed(Boxed&&) noexcept = default;
    Boxed& operator=(const Boxed& o) {
        if (this != &o) p_ = o.p_ ? std::make_unique<R>(*o.p_) : nullptr;
        return *this;
    }
    Boxed& operator=(Boxed&&) noexcept = default;
    Boxed& operator=(const R& r) {
        p_ = std::make_unique<R>(r);
        return *this;
    }
    explicit operator bool() const { return p_ != nullptr; }
    R* Get() const { return p_.get(); }
    R& Emplace() {
        if (!p_) p_ = std::make_unique<R>();
        return *p_;
    }
    // A copy of the record, or a default one when there is none.
    R Value() const { return p_ ? *p_ : R(); }

private:
    std::unique_ptr<R> p_;
};

// A record is a plain struct that lists its own fields.
struct RecordProbe;
template <class T>
concept IsRecord = requires(T& t, RecordProbe& a) { t.Fields(a); };

template <class T>
concept IsWeakLink = std::is_pointer_v<T> && std::is_base_of_v<NiObject, std::remove_pointer_t<T>>;

// Smallest encoded size of one value, link or fixed array of them; records
// and nested arrays have theirs from MinElementSize below.
template <class T> constexpr size_t MinEncodedSize() {
    if constexpr (HasCodec<T>) return Codec<T>::minSize;
    else if constexpr (IsBlockRef<T>::value || IsWeakLink<T>) return 4;
    else if constexpr (IsFixedArray<T>::value) return T::size() * MinEncodedSize<std::remove_cvref_t<decltype(std::declval<T&>()[0])>>();
    else return 0;
}

inline const char* const kTruncated = "<Data Truncated. Use verbose mode to see complete listing.>";

// Version predicates for ver()/again(): any callable (FileVersion, UserVersion) -> bool.
struct Since { FileVersion v; bool operator()(FileVersion f, UserVersion) const { return f >= v; } };
struct Until { FileVersion v; bool operator()(FileVersion f, UserVersion) const { return f <= v; } };
struct Before { FileVersion v; bool operator()(FileVersion f, UserVersion) const { return f < v; } };
struct After { FileVersion v; bool operator()(FileVersion f, UserVersion) const { return f > v; } };
struct Only { FileVersion v; bool operator()(FileVersion f, UserVersion) const { return f == v; } };
struct Between {
    FileVersion from, to; // inclusive
    bool operator()(FileVersion f, UserVersion) const { return f >= from && f <= to; }
};
struct UserIs { UserVersion u; bool operator()(FileVersion, UserVersion x) const { return x == u; } };

// ---------------------------------------------------------------------------
// Shared gate behaviour. Derived archives say whether they test versions and
// values.

class ReadArchive;

template <class Derived> class ArchiveBase {
public:
    template <class P, class F> void ver(P pred, F&& body) {
        if (!Self().TestsVersions() || pred(Self().version, Self().user))
            body();
        else
            Self().Unstored(body);
    }
    // The fields of a version gate that does not hold: the writer looks
    // through them for what would be lost; every other archive passes them by.
    template <class F> void Unstored(F&&) {}
    template <class F> void since(FileVersion v, F&& body) { ver(Since{v}, body); }
    template <class F> void until(FileVersion v, F&& body) { ver(Until{v}, body); }
    template <class F> void before(FileVersion v, F&& body) { ver(Before{v}, body); }
    template <class F> void after(FileVersion v, F&& body) { ver(After{v}, body); }
    template <class F> void only(FileVersion v, F&& body) { ver(Only{v}, body); }
    template <class F> void between(FileVersion from, FileVersion to, F&& body) {
        ver(Between{from, to}, body);
    }
    template <class F> void user(UserVersion u, F&& body) { ver(UserIs{u}, body); }
    template <class P, class F> void again(P pred, F&& body) {
        if (Self().TestsVersions() && pred(Self().version, Self().user)) body();
    }
    template <class F> void when(bool cond, F&& body) {
        if (!Self().TestsValues() || cond) body();
    }
    template <class F> void whenListed(bool cond, F&& body) {
        if (!Self().TestsVersions() || cond) body();
    }
    template <class F> void indent(F&& body) { body(); }
    template <class F> void inert(bool, F&& body) { body(); }

    // Only the writer derives the flag; every other archive sees a field.
    template <class T, class C> void has(const char* label, T& flag, const C&) {
        Self().field(label, flag);
    }
    // Data that a flag announces, where real files never hold the one
    // without the other: the ordinary read takes the `announced` parts of
    // `body` whatever the flag holds, the strict read (as other readers)
    // only when it is set. The writer derives such a flag from the data
    // (`has`), so that both reads agree on what it writes.
    template <class F> void announcedBy(bool, F&& body) { body(); }
    template <class F> void announced(F&& body) { body(); }
    // The same where the flag is stored only at the versions `stored` says:
    // at the others nothing says the data is absent, so it stands announced.
    template <class P, class F> void announcedWhere(P stored, bool flag, F&& body) {
        if constexpr (Derived::TestsVersions())
            Self().announcedBy(flag || !stored(Self().version, Self().user), body);
        else
            Self().announcedBy(true, body);
    }
    // A count or size that follows from other data of the block, as real
    // files always hold it: the writer stores and writes `value`, the strict
    // read refuses a file that holds another; the ordinary read keeps what
    // the file says.
    template <class T> void derived(const char* label, T& member, const T&) {
        Self().field(label, member);
    }
    // Only the writer pads; every other archive sees a sized array.
    template <class C, class N> void padded(const char* label, C& c, const N& n) {
        Self().array(label, c, n);
    }

    // A record's fields stand where the record stands.
    template <class R>
        requires IsRecord<R>
    void record(R& r) {
        r.Fields(Self());
    }
    // A boxed record is made by reading; the other archives that honour the
    // gates around it see a default record when there is none, and those
    // that walk every gate pass it by.
    template <class R> void record(Boxed<R>& box) {
        if (box) {
            record(*box.Get());
        } else if constexpr (std::is_same_v<Derived, ReadArchive>) {
            record(box.Emplace());
        } else if constexpr (Derived::TestsValues()) {
            R absent{};
            record(absent);
        }
    }

    // The archives that neither size the list nor store the count walk the
    // entries the list holds.
    template <class N, class E, class Name, class F>
    void slots(const char*, N&, size_t named, std::vector<E>& list, Name&& name, F&& body) {
        body();
        NumberedSlots(list.size(), named, list, name);
    }

protected:
    // The first `end` slots after the `named` ones, numbered from `named`;
    // those past the list are default entries.
    template <class E, class Name>
    void NumberedSlots(uint64_t end, size_t named, std::vector<E>& list, Name& name) {
        for (uint64_t i = 0; i < end; ++i) {
            const std::string label = name(named + i);
            if (i < list.size()) {
                list[static_cast<size_t>(i)].Fields(Self(), label.c_str());
            } else {
                E absent{};
                absent.Fields(Self(), label.c_str());
            }
        }
    }
    // How many slots a count gives after the named ones.
    template <class N> static uint64_t SlotsAfter(const N& n, size_t named) {
        const uint64_t count = static_cast<uint64_t>(n);
        return count > named ? count - named : 0;
    }

private:
    Derived& Self() { return static_cast<Derived&>(*this); }
};

// ---------------------------------------------------------------------------
// The fewest bytes a record takes at one version: the sum of the fields
// every such record holds there. Fields under a value gate, arrays sized by
// a count (their count is counted) and key lists may all take nothing.

class MinSizeArchive : public ArchiveBase<MinSizeArchive> {
public:
    MinSizeArchive(FileVersion v, UserVersion u) : version(v), user(u) {}
    static constexpr bool TestsVersions() { return true; }
    static constexpr bool TestsValues() { return true; }
    FileVersion version;
    UserVersion user;
    uint64_t size = 0;

    template <class F> void when(bool, F&&) {}
    template <class F> void whenListed(bool, F&&) {}

    template <class T> void field(const char*, T& v) { Element(v); }
    template <class T> void link(const char*, T&) { size += 4; }
    template <class X, class Y> void either(const char*, BlockRef<X>&, BlockRef<Y>&, bool) {
        size += 4;
    }
    template <class N, class C> void count(const char*, N&, C&) { size += Codec<N>::minSize; }
    template <class N, class E, class Name, class F>
    void slots(const char*, N&, size_t, std::vector<E>&, Name&&, F&& body) {
        size += Codec<N>::minSize;
        body();
    }
    template <class C> void array(const char*, C& c) {
        if constexpr (IsFixedArray<C>::value) Element(c);
    }
    template <class C, class N> void array(const char*, C&, const N&) {}
    template <class R, class L> void jagged(const char*, R&, const L&) {}
    template <class T, class N> void grid(const char*, T&, const N&, size_t) {}
    template <class K, class... Rest> void keys(const char*, K&, Rest&&...) {}

private:
    template <class T> void Element(T& v) {
        if constexpr (IsRecord<T>) {
            v.Fields(*this);
        } else if constexpr (IsAnimKey<T>::value) {
            size += MinKeySize<decltype(T::data)>();
        } else if constexpr (IsFixedArray<T>::value) {
            for (size_t i = 0; i < T::size(); ++i) Element(v[i]);
        } else {
            size += MinEncodedSize<T>();
        }
    }
};

// The fewest bytes one element of a container takes at this version. A
// nested list takes at least nothing here: its own count is checked when
// it is sized.
template <class E> uint64_t MinElementSize(FileVersion v, UserVersion u) {
    if constexpr (IsAnimKey<E>::value) {
        return MinKeySize<decltype(E::data)>();
    } else if constexpr (IsRecord<E>) {
        MinSizeArchive probe(v, u);
        E record{};
        record.Fields(probe);
        return probe.size;
    } else {
        return MinEncodedSize<E>();
    }
}

// ---------------------------------------------------------------------------
// Reading.

class ReadArchive : public ArchiveBase<ReadArchive> {
public:
    ReadArchive(InStream& in, LinkStack& links, FileVersion v, UserVersion u)
        : in(in), links(links), version(v), user(u), strict(in.Strict()) {}
    static constexpr bool TestsVersions() { return true; }
    static constexpr bool TestsValues() { return true; }

    template <class F> void announcedBy(bool flag, F&& body) {
        const bool was = silenced;
        if (strict && !flag) silenced = true;
        body();
        silenced = was;
    }
    template <class F> void announced(F&& body) {
        if (!silenced) body();
    }
    template <class T> void derived(const char* label, T& member, const T& value) {
        field(label, member);
        if (strict && member != value)
            throw std::runtime_error(std::string("\"") + label + "\" holds " +
                                     std::to_string(member) + " where the data it goes with makes " +
                                     std::to_string(value) + ".");
    }

    template <class T> void field(const char*, T& v) { Element(v); }
    template <class T> void link(const char*, T& ref) { Element(ref); }
    template <class X, class Y> void either(const char*, BlockRef<X>&, BlockRef<Y>&, bool) {
        links.push_back(GetUInt32(in));
    }

    template <class N, class C> void count(const char* label, N& n, C& c) {
        Codec<N>::Read(in, n, version);
        Size(label, c, n);
    }
    // Every slot holds at least its flag, the named ones too: a count above
    // them is checked against the bytes left where it stands.
    template <class N, class E, class Name, class F>
    void slots(const char* label, N& n, size_t named, std::vector<E>& list, Name&& name, F&& body) {
        Codec<N>::Read(in, n, version);
        const uint64_t after = SlotsAfter(n, named);
        if (after) {
            MinSizeArchive probe(version, user);
            E entry{};
            entry.Fields(probe, label);
            in.CheckElements(static_cast<uint64_t>(n), probe.size, sizeof(E), label);
        }
        body();
        list.clear();
        list.resize(static_cast<size_t>(after));
        NumberedSlots(after, named, list, name);
    }
    template <class C> void array(const char*, C& c) {
        using E = typename C::value_type;
        if constexpr (BulkCopyable<E>::value) {
            if (c.size()) in.ReadBytes(&*c.begin(), c.size() * sizeof(E));
        } else {
            for (auto& e : c) Element(e);
        }
    }
    template <class C, class N> void array(const char* label, C& c, const N& n) {
        Size(label, c, n);
        array(label, c);
    }
    // Every row is checked together: rows that each fit the bytes left may
    // not fit them all at once.
    template <class R, class L>
    void jagged(const char* label, std::vector<std::vector<R>>& rows, const std::vector<L>& lengths) {
        uint64_t total = 0;
        for (const L& n : lengths) total += static_cast<uint64_t>(n);
        in.CheckCount(total, MinElementSize<R>(version, user), label);
        rows.resize(lengths.size());
        for (size_t i = 0; i < rows.size(); ++i) rows[i].resize(static_cast<size_t>(lengths[i]));
        for (auto& row : rows) array(label, row);
    }
    template <class T, class N>
    void grid(const char* label, std::vector<std::vector<T>>& rows, const N& outer, size_t inner) {
        in.CheckElements(static_cast<uint64_t>(outer), inner * MinElementSize<T>(version, user),
                         sizeof(std::vector<T>) + inner * sizeof(T), label);
        rows.resize(static_cast<size_t>(outer));
        for (auto& row : rows) row.resize(inner);
        for (auto& row : rows) array(label, row);
    }
    template <class T> void keys(const char* label, std::vector<AnimKey<T>>& k, KeyType type) {
        (void)label;
        for (auto& key : k) ReadKey(key, in, version, type);
    }
    template <class T, class N>
    void keys(const char* label, std::vector<AnimKey<T>>& k, const N& n, KeyType type) {
        Size(label, k, n);
        keys(label, k, type);
    }

    InStream& in;
    LinkStack& links;
    FileVersion version;
    UserVersion user;

private:
    const bool strict;
    // Inside data whose announcing flag is clear, in a strict read.
    bool silenced = false;
    template <class C, class N> void Size(const char* label, C& c, const N& n) {
        using E = typename C::value_type;
        const uint64_t count = static_cast<uint64_t>(n);
        in.CheckElements(count, MinElementSize<E>(version, user), sizeof(E), label);
        c.resize(static_cast<size_t>(count));
    }
    template <class T> void Element(T& v) {
        if constexpr (IsBlockRef<T>::value || IsWeakLink<T>)
            links.push_back(GetUInt32(in));
        else if constexpr (HasCodec<T>)
            Codec<T>::Read(in, v, version);
        else if constexpr (IsFixedArray<T>::value)
            for (size_t i = 0; i < T::size(); ++i) Element(v[i]);
        else if constexpr (IsAnimKey<T>::value)
            ReadKey(v, in, version, KeyType::LINEAR_KEY);
        else if constexpr (IsVector<T>::value)
            array(nullptr, v);
        else
            v.Fields(*this);
    }
};

// ---------------------------------------------------------------------------
// Count refreshing: before writing or listing, every count follows its
// container, whatever the gates say.

class RefreshArchive : public ArchiveBase<RefreshArchive> {
public:
    static constexpr bool TestsVersions() { return false; }
    static constexpr bool TestsValues() { return false; }
    FileVersion version = 0;
    UserVersion user = 0;

    template <class T> void field(const char*, T& v) { Element(v); }
    template <class T> void link(const char*, T&) {}
    template <class X, class Y> void either(const char*, BlockRef<X>&, BlockRef<Y>&, bool) {}
    template <class N, class C> void count(const char*, N& n, C& c) {
        n = static_cast<N>(c.size());
        array(nullptr, c);
    }
    template <class C> void array(const char*, C& c) {
        using E = typename C::value_type;
        if constexpr (IsRecord<E> || IsVector<E>::value)
            for (auto& e : c) Element(e);
    }
    template <class C, class N> void array(const char* label, C& c, const N&) { array(label, c); }
    template <class R, class L>
    void jagged(const char*, std::vector<std::vector<R>>& rows, std::vector<L>& lengths) {
        lengths.resize(rows.size());
        for (size_t i = 0; i < rows.size(); ++i) lengths[i] = static_cast<L>(rows[i].size());
    }
    template <class T, class N>
    void grid(const char*, std::vector<std::vector<T>>&, const N&, size_t) {}
    template <class K, class... Rest> void keys(const char*, K&, Rest&&...) {}

private:
    template <class T> void Element(T& v) {
        if constexpr (IsRecord<T>) v.Fields(*this);
        else if constexpr (IsVector<T>::value) array(nullptr, v);
    }
};

// ---------------------------------------------------------------------------
// Writing.

class WriteArchive : public ArchiveBase<WriteArchive> {
public:
    // `block`, when given, is the block whose fields are written: a refusal
    // names it by its index in the file.
    WriteArchive(OutStream& out, const LinkMap& map, FileVersion v, UserVersion u,
                 const NiObject* block = nullptr)
        : out(out), map(map), version(v), user(u), block(block) {}
    WriteArchive(const WriteArchive&) = delete;
    WriteArchive& operator=(const WriteArchive&) = delete;
    ~WriteArchive() { ClearImplied(); }
    static constexpr bool TestsVersions() { return true; }
    static constexpr bool TestsValues() { return true; }

    // Inside a gate the version lacks, a value gate that holds says the
    // block's file gave the data it encloses.
    template <class F> void when(bool cond, F&& body) {
        if (cond) Announcing(body);
    }
    template <class F> void announcedBy(bool flag, F&& body) {
        if (flag)
            Announcing(body);
        else
            body();
    }
    template <class F> void inert(bool idle, F&& body) {
        if (idle) ++covered;
        body();
        if (idle) --covered;
    }
    // A record the block does not hold (a file never gave it) holds
    // nothing to lose where the version lacks it.
    using ArchiveBase<WriteArchive>::record;
    template <class R> void record(Boxed<R>& box) {
        if (box || !unstored) ArchiveBase<WriteArchive>::record(box);
    }
    // The second place of a member: what it stores settles a loss that its
    // first place, walked later, would otherwise report.
    template <class P, class F> void again(P pred, F&& body) {
        if (!pred(version, user)) return;
        ++secondPlace;
        settling = true;
        body();
        --secondPlace;
        settling = secondPlace || !losses.empty();
    }

    template <class T> void field(const char* label, const T& v) {
        if (unstored) [[unlikely]] {
            UnstoredField(label, v);
            return;
        }
        Stored(&v);
        Labelled(label, v);
    }
    template <class T> void link(const char* label, const T& ref) { Labelled(label, ref); }
    template <class X, class Y>
    void either(const char* label, const BlockRef<X>& first, const BlockRef<Y>& second,
                bool secondAllowed) {
        if (unstored) {
            Labelled(label, first);
            Labelled(label, second);
            return;
        }
        if (!first && second && secondAllowed) {
            Labelled(label, second);
            return;
        }
        Labelled(label, first);
        // The link stores one of the two: the other is lost when set.
        Skipped(label, second.Get());
    }

    template <class N, class C> void count(const char* label, const N& n, const C& c) {
        if (unstored) return;
        // A count wider than its field would wrap and the file would not read back.
        if (c.size() > static_cast<uint64_t>(std::numeric_limits<N>::max()))
            throw std::runtime_error(std::string("Too many entries in \"") + label + "\" to write: " +
                                     std::to_string(c.size()) + ", the count field holds at most " +
                                     std::to_string(uint64_t(std::numeric_limits<N>::max())) + ".");
        Codec<N>::Write(out, n, version);
    }
    template <class N, class E, class Name, class F>
    void slots(const char* label, const N& n, size_t named, std::vector<E>& list, Name&& name,
               F&& body) {
        if (unstored) {
            body();
            UnstoreList(label, list, [&] { NumberedSlots(list.size(), named, list, name); });
            return;
        }
        Stored(&list);
        Codec<N>::Write(out, n, version);
        body();
        NumberedSlots(SlotsAfter(n, named), named, list, name);
    }
    template <class C> void array(const char* label, const C& c) {
        using E = typename C::value_type;
        if (unstored) [[unlikely]] {
            UnstoredArray(label, c);
            return;
        }
        Stored(&c);
        // Rows of plain values lie in memory as in the file, one after another.
        if constexpr (PlainBits<E>()) {
            if (c.size()) out.WriteBytes(&*c.begin(), c.size() * sizeof(E));
        } else {
            for (const auto& e : c) Labelled(label, e);
        }
    }
    template <class C, class N> void array(const char* label, const C& c, const N& n) {
        if (!unstored) Check(label, c.size(), n);
        array(label, c);
    }
    // A list that the block was read without (its version lacks it) is
    // written as the count's number of default entries, so that a version
    // that has it reads back. So a list of nothing but default entries
    // carries nothing that a version without it loses.
    template <class C, class N> void padded(const char* label, const C& c, const N& n) {
        if (unstored) {
            array(label, c, n);
            return;
        }
        Stored(&c);
        if (c.empty() && static_cast<uint64_t>(n) != 0) {
            array(label, C(static_cast<size_t>(n)));
            return;
        }
        array(label, c, n);
    }
    template <class T> void derived(const char* label, T& member, const T& value) {
        if (unstored) return;
        member = value;
        field(label, member);
    }
    // A list read from a version without its flag holds entries while the
    // flag stays clear: the write sets the flag, so the list is not left out.
    // In a gate the version lacks, the flag is set only while the gate is
    // walked, so that the list it announces is judged by what it holds and
    // the block stays as it was.
    template <class T, class C> void has(const char* label, T& flag, const C& c) {
        bool holds = false;
        if constexpr (std::is_same_v<C, bool>)
            holds = c;
        else
            holds = !c.empty();
        if (!flag && holds) {
            if (unstored) implied.push_back({&flag, [](void* p) { *static_cast<T*>(p) = false; }});
            flag = true;
        }
        if (!unstored) field(label, flag);
    }
    template <class R, class L>
    void jagged(const char* label, const std::vector<std::vector<R>>& rows, const std::vector<L>& lengths) {
        if (unstored) {
            UnstoreList(label, rows, [&] {
                for (const auto& row : rows) array(label, row);
            });
            return;
        }
        Stored(&rows);
        Check(label, rows.size(), lengths.size());
        for (size_t i = 0; i < rows.size(); ++i) Check(label, rows[i].size(), lengths[i]);
        for (const auto& row : rows) array(label, row);
    }
    template <class T, class N>
    void grid(const char* label, const std::vector<std::vector<T>>& rows, const N& outer, size_t inner) {
        if (unstored) {
            UnstoreList(label, rows, [&] {
                for (const auto& row : rows) array(label, row);
            });
            return;
        }
        Stored(&rows);
        Check(label, rows.size(), outer);
        for (const auto& row : rows) Check(label, row.size(), inner);
        for (const auto& row : rows) array(label, row);
    }
    template <class T> void keys(const char* label, const std::vector<AnimKey<T>>& k, KeyType type) {
        if (unstored) {
            UnstoreList(label, k, [] {});
            return;
        }
        Stored(&k);
        for (const auto& key : k) WriteKey(key, out, version, type);
    }
    template <class T, class N>
    void keys(const char* label, const std::vector<AnimKey<T>>& k, const N& n, KeyType type) {
        if (!unstored) Check(label, k.size(), n);
        keys(label, k, type);
    }

    // A version gate that does not hold: its fields are not written. Every
    // owning link among them that is set is lost unless the block names the
    // same block through a link the version stores; every list among them
    // that holds entries, and every value that a value gate among them says
    // the file gave, is lost unless the version stores the same member at
    // another place.
    template <class F> void Unstored(F&& body) {
        ++unstored;
        body();
        if (--unstored == 0) ClearImplied();
    }
    // Refuses, once the block's fields are all written, content or a link
    // that only a gate of another version holds.
    void Finish() const {
        // A write into no file (a copy's) writes no link at all.
        if (!map.empty() || map.numbered) {
            for (const auto& [label, target] : skipped) {
                if (std::find(written.begin(), written.end(), target) != written.end()) continue;
                throw std::runtime_error(Refusal(label) + "so its link to " + BlockName(target) +
                                         " would be lost.");
            }
        }
        const auto lost = std::find_if(losses.begin(), losses.end(), [](const Loss& l) {
            return !l.idle || !l.idle(l.member);
        });
        if (lost == losses.end()) return;
        const Loss& loss = *lost;
        if (loss.entries == kValue)
            throw std::runtime_error(Refusal(loss.label) + "so it would be lost.");
        throw std::runtime_error(Refusal(loss.label) + "so its " + std::to_string(loss.entries) +
                                 (loss.entries == 1 ? " entry" : " entries") + " would be lost.");
    }
    // "block N (Class)", or "a block of class Class" outside a file.
    std::string BlockName(const NiObject* b) const {
        if (!b) return "a block";
        const uint32_t index = map.IndexOf(b);
        if (index == 0xFFFFFFFF) return "a block of class " + b->TypeObject().Name();
        return "block " + std::to_string(index) + " (" + b->TypeObject().Name() + ")";
    }

    OutStream& out;
    const LinkMap& map;
    FileVersion version;
    UserVersion user;
    const NiObject* const block;

private:
    // The number of entries of a lost value that is no list.
    static constexpr uint64_t kValue = std::numeric_limits<uint64_t>::max();
    struct Loss {
        std::string label;
        const void* member;
        uint64_t entries;
        // Whether the list holds nothing but default entries; none for a value.
        bool (*idle)(const void*);
    };
    int unstored = 0;
    // Value gates that hold, inside a gate the version lacks.
    int announcing = 0;
    // Inside content already counted as lost: what it holds is part of it.
    int covered = 0;
    int secondPlace = 0;
    // Whether a stored member may settle a loss or be a second place.
    bool settling = false;
    const char* label_ = "";
    std::vector<std::pair<std::string, const NiObject*>> skipped;
    std::vector<const NiObject*> written;
    std::vector<Loss> losses;
    // The members a second place stored.
    std::vector<const void*> storedAgain;
    // Flags set only for the walk of a gate the version lacks.
    struct Implied {
        void* flag;
        void (*clear)(void*);
    };
    std::vector<Implied> implied;

    void ClearImplied() {
        for (const Implied& i : implied) i.clear(i.flag);
        implied.clear();
    }

    std::string Refusal(const std::string& label) const {
        return "Cannot write " + BlockName(block) + " at version " + VersionText(version) +
               ": files of that version do not store its \"" + label + "\", ";
    }
    template <class F> void Announcing(F&& body) {
        const bool counts = unstored > 0;
        if (counts) ++announcing;
        body();
        if (counts) --announcing;
    }
    // A member the version stores: it is not lost, wherever else it stands.
    // Most writes hold no loss and walk no second place, and pass by.
    void Stored(const void* member) {
        if (settling) [[unlikely]]
            Settle(member);
    }
    void Settle(const void* member) {
        if (secondPlace) storedAgain.push_back(member);
        std::erase_if(losses, [member](const Loss& l) { return l.member == member; });
        settling = secondPlace || !losses.empty();
    }
    template <class T> void UnstoredField(const char* label, const T& v) {
        constexpr bool isLink = IsBlockRef<T>::value || IsWeakLink<T>;
        Unstore(!isLink && announcing > 0, label, &v, kValue, nullptr, [&] { Labelled(label, v); });
    }
    // Owning links have a rule of their own (Finish); a list of values,
    // records or weak links is content.
    template <class C> void UnstoredArray(const char* label, const C& c) {
        using E = typename C::value_type;
        const auto walk = [&] {
            if constexpr (!PlainBits<E>())
                for (const auto& e : c) Labelled(label, e);
        };
        if constexpr (IsBlockRef<E>::value)
            walk();
        else
            UnstoreList(label, c, walk);
    }
    // A member in a gate the version lacks; `walk` passes through it for
    // the links it holds. A lost list whose entries may all be defaults is
    // judged by `idle` once the block's fields are written, and only when
    // the version stores it at no other place.
    template <class F>
    void Unstore(bool content, const char* label, const void* member, uint64_t entries,
                 bool (*idle)(const void*), F&& walk) {
        const bool lost =
            content && !covered &&
            std::find(storedAgain.begin(), storedAgain.end(), member) == storedAgain.end();
        if (lost) {
            losses.push_back({label ? label : label_, member, entries, idle});
            settling = true;
            ++covered;
        }
        walk();
        if (lost) --covered;
    }
    template <class C, class F> void UnstoreList(const char* label, const C& c, F&& walk) {
        Unstore(!c.empty(), label, &c, c.size(), &Idle<C>, walk);
    }
    template <class C> static bool Idle(const void* c) { return AllDefault(*static_cast<const C*>(c)); }
    // Whether a list holds nothing that a reader without it would not
    // assume: entries that hold what a default one holds, bit for bit, or
    // records that say they hold nothing (`HoldsNothing()`).
    template <class C> static bool AllDefault(const C& c) {
        using E = typename C::value_type;
        if constexpr (PlainBits<E>()) {
            const E zero{};
            return std::all_of(c.begin(), c.end(), [&](const E& e) {
                return std::memcmp(&e, &zero, sizeof(E)) == 0;
            });
        } else if constexpr (IsVector<E>::value) {
            return std::all_of(c.begin(), c.end(), [](const E& row) { return AllDefault(row); });
        } else if constexpr (requires(const E& e) { e.HoldsNothing(); }) {
            return std::all_of(c.begin(), c.end(), [](const E& e) { return e.HoldsNothing(); });
        } else {
            return c.empty();
        }
    }
    // Values, and rows of values, whose bytes are all they hold.
    template <class E> static constexpr bool PlainBits() {
        if constexpr (IsFixedArray<E>::value) {
            using V = typename E::value_type;
            return BulkCopyable<V>::value && sizeof(E) == E::size() * sizeof(V);
        } else
            return BulkCopyable<E>::value;
    }
    template <class N> static void Check(const char* label, size_t size, const N& n) {
        if (static_cast<uint64_t>(size) != static_cast<uint64_t>(n))
            throw std::runtime_error(std::string("Cannot write \"") + label + "\": it holds " +
                                     std::to_string(size) + " entries where the file's count says " +
                                     std::to_string(uint64_t(n)) + ".");
    }
    void Skipped(const char* label, const NiObject* target) {
        if (target) skipped.emplace_back(label, target);
    }
    uint32_t WriteIndex(const NiObject* target) {
        const uint32_t index = map.IndexOf(target);
        PutUInt32(index, out);
        return index;
    }
    template <class T> void Labelled(const char* label, const T& v) {
        const char* outer = label_;
        if (label) label_ = label;
        Element(v);
        label_ = outer;
    }
    template <class T> void Element(const T& v) {
        if constexpr (IsBlockRef<T>::value) {
            const NiObject* target = static_cast<const NiObject*>(v.Get());
            if (unstored) {
                Skipped(label_, target);
                return;
            }
            const uint32_t index = WriteIndex(target);
            if (index < map.named.size()) map.named[index] = true;
            if (target) written.push_back(target);
        } else if constexpr (IsWeakLink<T>) {
            if (!unstored) WriteIndex(v);
        } else if constexpr (HasCodec<T>) {
            if (!unstored) Codec<T>::Write(out, v, version);
        } else if constexpr (IsFixedArray<T>::value) {
            for (size_t i = 0; i < T::size(); ++i) Element(v[i]);
        } else if constexpr (IsAnimKey<T>::value) {
            if (!unstored) WriteKey(v, out, version, KeyType::LINEAR_KEY);
        } else if constexpr (IsVector<T>::value) {
            array(nullptr, v);
        } else {
            const_cast<T&>(v).Fields(*this);
        }
    }
};

// ---------------------------------------------------------------------------
// The archives that only look for links (resolving, owned links, weak links)
// walk every container of links and records alike; each says what it does
// with one link (`Link`).

template <class Derived> class LinkWalker : public ArchiveBase<Derived> {
public:
    template <class T> void field(const char*, T& v) { Element(v); }
    template <class T> void link(const char*, T& v) { Element(v); }
    template <class X, class Y>
    void either(const char*, BlockRef<X>& first, BlockRef<Y>& second, bool) {
        Element(first);
        Element(second);
    }
    template <class N, class C> void count(const char*, N&, C&) {}
    template <class C> void array(const char*, C& c) {
        using E = typename C::value_type;
        if constexpr (!HasCodec<E>)
            for (auto& e : c) Element(e);
    }
    template <class C, class N> void array(const char* label, C& c, const N&) { array(label, c); }
    template <class R, class L>
    void jagged(const char* label, std::vector<std::vector<R>>& rows, const std::vector<L>&) {
        for (auto& row : rows) array(label, row);
    }
    template <class T, class N>
    void grid(const char* label, std::vector<std::vector<T>>& rows, const N&, size_t) {
        for (auto& row : rows) array(label, row);
    }
    template <class K, class... Rest> void keys(const char*, K&, Rest&&...) {}

private:
    template <class T> void Element(T& v) {
        if constexpr (IsBlockRef<T>::value || IsWeakLink<T>)
            static_cast<Derived&>(*this).Link(v);
        else if constexpr (IsFixedArray<T>::value) {
            if constexpr (!HasCodec<std::remove_cvref_t<decltype(v[0])>>)
                for (size_t i = 0; i < T::size(); ++i) Element(v[i]);
        } else if constexpr (IsVector<T>::value)
            array(nullptr, v);
        else if constexpr (IsRecord<T>)
            v.Fields(static_cast<Derived&>(*this));
    }
};

// ---------------------------------------------------------------------------
// Resolving links.

class ResolveArchive : public LinkWalker<ResolveArchive> {
public:
    ResolveArchive(const ObjectList& objects, LinkStack& links, FileVersion v, UserVersion u)
        : objects(objects), links(links), version(v), user(u) {}
    static constexpr bool TestsVersions() { return true; }
    static constexpr bool TestsValues() { return true; }

    const ObjectList& objects;
    LinkStack& links;
    FileVersion version;
    UserVersion user;

    // Takes the next index and casts its block to T; empty for "none".
    template <class T> BlockRef<T> Pop() {
        if (links.empty())
            throw std::runtime_error("Trying to pop a link from empty stack. This is probably a bug.");
        const uint32_t index = links.front();
        BlockRef<T> result;
        if (index != 0xFFFFFFFF) {
            if (index < objects.size()) result = CastBlock<T>(objects[index].Get());
            if (!result)
                throw std::runtime_error("Link could not be cast to required type during file read. "
                                         "This NIF file may be invalid or improperly understood.");
        }
        links.pop_front();
        return result;
    }

    template <class T> void Link(BlockRef<T>& ref) { ref = Pop<T>(); }
    template <class T> void Link(T*& weak) { weak = Pop<T>().Get(); }

    // The target's class picks the member; Pop raises the errors of a link.
    template <class X, class Y>
    void either(const char*, BlockRef<X>& first, BlockRef<Y>& second, bool secondAllowed) {
        NiObject* target = !links.empty() && links.front() < objects.size()
                               ? objects[links.front()].Get()
                               : nullptr;
        if (secondAllowed && target && !CastBlock<X>(target) && CastBlock<Y>(target))
            second = Pop<Y>();
        else
            first = Pop<X>();
    }
};

// ---------------------------------------------------------------------------
// Owned links: every non-empty owning link, whatever the gates.

class OwnedArchive : public LinkWalker<OwnedArchive> {
public:
    explicit OwnedArchive(std::vector<NiObject*>& out) : out(out) {}
    static constexpr bool TestsVersions() { return false; }
    static constexpr bool TestsValues() { return false; }
    FileVersion version = 0;
    UserVersion user = 0;

    std::vector<NiObject*>& out;

    template <class T> void Link(BlockRef<T>& ref) {
        if (ref.Get()) out.push_back(static_cast<NiObject*>(ref.Get()));
    }
    template <class T> void Link(T*&) {}
};

// ---------------------------------------------------------------------------
// Listing.

class TextArchive : public ArchiveBase<TextArchive> {
public:
    // The text goes on after `before` (the listing of the parent classes).
    explicit TextArchive(bool verbose, std::string before = std::string(), int level = 1)
        : verbose(verbose), level(level), text(std::move(before)) {}
    static constexpr bool TestsVersions() { return false; }
    static constexpr bool TestsValues() { return true; }
    FileVersion version = 0;
    UserVersion user = 0;

    template <class F> void when(bool cond, F&& body) {
        if (!cond) return;
        indent(body);
    }
    template <class F> void whenListed(bool, F&& body) { indent(body); }
    template <class F> void indent(F&& body) {
        ++level;
        body();
        --level;
    }

    template <class T> void field(const char* label, T& v) {
        if constexpr (IsRecord<T>)
            v.Fields(*this);
        else if constexpr (IsFixedArray<T>::value)
            array(label, v);
        else {
            Begin(label);
            Value(v);
            EndLine();
        }
    }
    template <class T> void link(const char* label, T& ref) { field(label, ref); }
    template <class X, class Y>
    void either(const char* label, BlockRef<X>& first, BlockRef<Y>& second, bool) {
        if (!first && second)
            field(label, second);
        else
            field(label, first);
    }
    template <class N, class C> void count(const char* label, N& n, C&) { field(label, n); }
    template <class N, class E, class Name, class F>
    void slots(const char* label, N& n, size_t named, std::vector<E>& list, Name&& name, F&& body) {
        field(label, n);
        body();
        indent([&] { NumberedSlots(SlotsAfter(n, named), named, list, name); });
    }

    template <class C> void array(const char* label, C& c) {
        using E = typename C::value_type;
        ++level;
        if constexpr (IsRecord<E>) {
            for (auto& e : c) e.Fields(*this);
        } else if constexpr (IsVector<E>::value || IsFixedArray<E>::value) {
            size_t i = 0;
            for (auto& row : c) Row(label, row, i++);
        } else {
            Row(label, c);
        }
        --level;
    }
    template <class C, class N> void array(const char* label, C& c, const N&) { array(label, c); }
    template <class R, class L>
    void jagged(const char* label, std::vector<std::vector<R>>& rows, const std::vector<L>&) {
        array(label, rows);
    }
    template <class T, class N>
    void grid(const char* label, std::vector<std::vector<T>>& rows, const N&, size_t) {
        array(label, rows);
    }
    template <class T> void keys(const char* label, std::vector<AnimKey<T>>& k, KeyType = {}) {
        ++level;
        Row(label, k);
        --level;
    }
    template <class T, class N>
    void keys(const char* label, std::vector<AnimKey<T>>& k, const N&, KeyType type) {
        keys(label, k, type);
    }

    std::string str() const { return text; }
    std::string Take() { return std::move(text); }

    bool verbose;
    int level;

private:
    // The text is built as a string. Values printed only by a stream go
    // through one made when first needed, in the classic locale, so that
    // the listing is the same whatever the program's global locale.
    std::string text;
    std::unique_ptr<std::ostringstream> stream;
    template <class F> void ThroughStream(F&& print) {
        if (!stream) {
            stream = std::make_unique<std::ostringstream>();
            stream->imbue(std::locale::classic());
        } else {
            stream->str(std::string());
        }
        print(*stream);
        text += stream->view();
    }
    void EndLine() { text += '\n'; }
    void Truncated() {
        text += kTruncated;
        text += '\n';
    }
    void Begin(const char* label) {
        text.append(2 * static_cast<size_t>(level), ' ');
        text += label;
        text += ":  ";
    }
    void Index(size_t i) {
        text += '[';
        AppendText(text, static_cast<uint64_t>(i));
        text += ']';
    }
    // One line per element, each labelled with its index (after the row's
    // index, for a row of a table).
    static constexpr size_t kNoRow = static_cast<size_t>(-1);
    template <class C> void Row(const char* label, C& c, size_t row = kNoRow) {
        size_t i = 0;
        for (auto& e : c) {
            if (!verbose && i > 20) {
                Truncated();
                break;
            }
            text.append(2 * static_cast<size_t>(level), ' ');
            text += label;
            if (row != kNoRow) Index(row);
            Index(i);
            text += ":  ";
            Value(e);
            EndLine();
            ++i;
        }
    }
    template <class T> void Value(T& v) {
        if constexpr (std::is_same_v<T, float> || std::is_same_v<T, UVCoord> ||
                      std::is_same_v<T, Triangle> || std::is_same_v<T, Float3> ||
                      std::is_same_v<T, Float4> || std::is_same_v<T, ColorRGB> ||
                      std::is_same_v<T, ColorRGBA> || std::is_same_v<T, Quaternion> ||
                      std::is_same_v<T, Mat22> || std::is_same_v<T, Mat33> ||
                      std::is_same_v<T, Mat44>) {
            AppendText(text, v);
        } else if constexpr (std::is_same_v<T, uint8_t> || std::is_same_v<T, uint16_t> ||
                             std::is_same_v<T, uint32_t>) {
            AppendText(text, static_cast<uint64_t>(v));
        } else if constexpr (std::is_same_v<T, int16_t> || std::is_same_v<T, int32_t>) {
            AppendText(text, static_cast<int64_t>(v));
        } else if constexpr (std::is_same_v<T, bool> || std::is_same_v<T, VBool>) {
            text += v ? '1' : '0';
        } else if constexpr (std::is_same_v<T, std::string>) {
            text += v;
        } else if constexpr (IsAnimKey<T>::value) {
            AppendKeyText(text, v);
        } else if constexpr (IsBlockRef<T>::value) {
            if (v.Get())
                text += v->IdText();
            else
                text += "NULL";
        } else if constexpr (NamedEnum<T>) {
            AppendEnumText(text, v);
        } else if constexpr (IsWeakLink<T>) {
            ThroughStream([&](std::ostream& os) { os << static_cast<const void*>(v); });
        } else if constexpr (HasCodec<T>) {
            ThroughStream([&](std::ostream& os) { Codec<T>::Print(os, v); });
        } else {
            static_assert(sizeof(T) == 0, "no listing form for this element type");
        }
    }
};

// ---------------------------------------------------------------------------
// Links that do not count (weak links, back-pointers, owning links held
// uncounted), visited in one of three ways (or every link field collected):
//   outside a live set: after a read, a block that stays alive empties every
//     weak link whose target is not among the blocks that stay alive;
//   forgetting a target: a block whose tied target dies empties every weak
//     link and every uncounted owning link naming it;
//   uncounting a target: a block whose owning links close a cycle holds
//     every counted link naming that target without counting it.

class WeakArchive : public LinkWalker<WeakArchive> {
public:
    enum class Mode { OutsideLive, Forget, Uncount, Collect };
    explicit WeakArchive(const BlockNumbers& live) : mode(Mode::OutsideLive), live(&live) {}
    WeakArchive(Mode mode, const NiObject& target) : mode(mode), target(&target) {}
    // Collects the target of every link field, owning or weak, but no
    // back-pointer that is not a field.
    explicit WeakArchive(std::vector<NiObject*>& targets) : mode(Mode::Collect), targets(&targets) {}
    static constexpr bool TestsVersions() { return false; }
    static constexpr bool TestsValues() { return false; }
    FileVersion version = 0;
    UserVersion user = 0;

    // Whether a plain pointer to this block stays.
    bool Keeps(const NiObject* p) const {
        switch (mode) {
        case Mode::OutsideLive: return live->Contains(p);
        case Mode::Forget: return p != target;
        case Mode::Uncount: return true;
        case Mode::Collect: return true;
        }
        return true;
    }
    bool Forgets(const NiObject* p) const { return mode == Mode::Forget && p == target; }
    bool CleansAfterRead() const { return mode == Mode::OutsideLive; }

    // Also for back-pointers that are not fields of the file.
    template <class T> void pointer(T*& p) {
        if (p && !Keeps(static_cast<const NiObject*>(p))) p = nullptr;
    }
    template <class T> void Link(T*& weak) {
        if (mode == Mode::Collect)
            Collect(weak);
        else
            pointer(weak);
    }
    template <class T> void Link(BlockRef<T>& ref) {
        const NiObject* p = static_cast<const NiObject*>(ref.Get());
        if (!p) return;
        if (mode == Mode::Collect) {
            Collect(ref.Get());
        } else if (mode == Mode::Uncount) {
            if (p == target) ref.Uncount();
        } else if (!ref.Counted() && !Keeps(p)) {
            ref.Forget();
        }
    }

    const Mode mode;

private:
    template <class T> void Collect(T* p) {
        if (p) targets->push_back(static_cast<NiObject*>(p));
    }
    const BlockNumbers* live = nullptr;
    const NiObject* target = nullptr;
    std::vector<NiObject*>* targets = nullptr;
};

// A write at a version whose files hold no block in the form the block has
// refuses it, naming the block and `reason()`.
template <class A, class R> void RefuseForm(A& a, bool foreign, R&& reason) {
    if constexpr (std::is_same_v<A, WriteArchive>)
        if (foreign)
            throw std::runtime_error("Cannot write " + a.BlockName(a.block) + " at version " +
                                     VersionText(a.version) + ": " + reason() + ".");
}

// Key tracks: count, the key type when there are keys, then the keys.
template <class A, class T>
void Track(A& a, KeyTrack<T>& t, const char* countLabel = "Num Keys",
           const char* typeLabel = "Interpolation", const char* keysLabel = "Keys") {
    a.count(countLabel, t.numKeys, t.keys);
    a.when(t.numKeys != 0, [&] { a.field(typeLabel, t.keyType); });
    a.keys(keysLabel, t.keys, t.keyType);
}

} // namespace Vornik
