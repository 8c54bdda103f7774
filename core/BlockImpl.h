// The default bodies of the five block operations, for a block class's .cpp.
#pragma once

#include "core/Archive.h"
#include "core/Block.h"
#include "core/FieldCensus.h"

#include <type_traits>

namespace Vornik {

// Per-class listing rule: a few classes list their parent's part without the
// verbose flag, whatever they are asked.
template <class C> struct ListingTraits {
    static constexpr bool parentVerbose = true;
};

// Hooks a class may declare in its own body (inherited ones do not count):
//   void PostRead(FileVersion, UserVersion)                  after its fields are read
//   void PostResolve(const ObjectList&, FileVersion, UserVersion) after its links are bound
//   void VisitWeak(WeakArchive&)   hands its back-pointers that are not fields to a.pointer()
template <class C>
concept OwnPostResolve = requires {
    requires std::is_same_v<decltype(&C::PostResolve),
                            void (C::*)(const ObjectList&, FileVersion, UserVersion)>;
};
template <class C>
concept OwnVisitWeak = requires {
    requires std::is_same_v<decltype(&C::VisitWeak), void (C::*)(WeakArchive&)>;
};
template <class C>
concept OwnPostRead = requires {
    requires std::is_same_v<decltype(&C::PostRead), void (C::*)(FileVersion, UserVersion)>;
};

struct BlockAccess {
    template <class C>
    static void Read(C& self, InStream& in, LinkStack& links, FileVersion v, UserVersion u) {
        self.C::Parent::Read(in, links, v, u);
        ReadArchive a(in, links, v, u);
        self.Fields(a);
        if constexpr (OwnPostRead<C>) self.PostRead(v, u);
    }
    // Twice, so that a count of lengths refreshed by a later jagged array
    // also follows.
    template <class C> static void RefreshCounts(C& self) {
        RefreshArchive r;
        self.Fields(r);
        self.Fields(r);
    }
    template <class C>
    static void Write(C& self, OutStream& out, const LinkMap& map, FileVersion v, UserVersion u) {
        self.C::Parent::Write(out, map, v, u);
        RefreshCounts(self);
        WriteFields(self, out, map, v, u);
    }
    // The class's own fields, refused when a link the version does not
    // store would be lost.
    template <class C>
    static void WriteFields(C& self, OutStream& out, const LinkMap& map, FileVersion v, UserVersion u) {
        WriteArchive a(out, map, v, u, &self);
        self.Fields(a);
        a.Finish();
    }
    template <class C>
    static void Resolve(C& self, const ObjectList& objects, LinkStack& links, FileVersion v,
                        UserVersion u) {
        self.C::Parent::ResolveLinks(objects, links, v, u);
        ResolveArchive a(objects, links, v, u);
        self.Fields(a);
        if constexpr (OwnPostResolve<C>) self.PostResolve(objects, v, u);
    }
    template <class C> static std::string AsText(C& self, bool verbose) {
        std::string text = self.C::Parent::AsText(ListingTraits<C>::parentVerbose && verbose);
        RefreshCounts(self);
        TextArchive a(verbose, std::move(text));
        self.Fields(a);
        return a.Take();
    }
    template <class C> static void Weak(NiObject& block, WeakArchive& a) {
        C& self = static_cast<C&>(block);
        // Through the parent's own visitor, which its source file always emits.
        if constexpr (!std::is_same_v<typename C::Parent, NiObject>) C::Parent::VisitWeakLinks(block, a);
        // The hook first: it may need to see a pointer before the field walk empties it.
        if constexpr (OwnVisitWeak<C>) self.VisitWeak(a);
        self.Fields(a);
    }
    template <class C> static void Census(NiObject& block, FieldCensus& a) {
        if constexpr (!std::is_same_v<typename C::Parent, NiObject>) C::Parent::VisitCensus(block, a);
        a.walking = &C::TYPE;
        static_cast<C&>(block).Fields(a);
    }
    template <class C> static void Owned(C& self, std::vector<NiObject*>& out) {
        self.C::Parent::AppendOwned(out);
        OwnedArchive a(out);
        self.Fields(a);
    }
};

} // namespace Vornik

#define VORNIK_BLOCK_TYPE(Class)                                                                   \
    const ::Vornik::ObjectType Class::TYPE(#Class, &Class::Parent::TYPE, &Class::VisitWeakLinks,   \
                                           &Class::VisitCensus);                                   \
    void Class::VisitWeakLinks(::Vornik::NiObject& block, ::Vornik::WeakArchive& a) {              \
        ::Vornik::BlockAccess::Weak<Class>(block, a);                                              \
    }                                                                                              \
    void Class::VisitCensus(::Vornik::NiObject& block, ::Vornik::FieldCensus& a) {                 \
        ::Vornik::BlockAccess::Census<Class>(block, a);                                            \
    }

// The operations one by one, for a class that writes some of them by hand.
#define VORNIK_BLOCK_READ(Class)                                                                   \
    void Class::Read(::Vornik::InStream& in, ::Vornik::LinkStack& links,                           \
                     ::Vornik::FileVersion version, ::Vornik::UserVersion user) {                  \
        ::Vornik::BlockAccess::Read(*this, in, links, version, user);                              \
    }
#define VORNIK_BLOCK_WRITE(Class)                                                                  \
    void Class::Write(::Vornik::OutStream& out, const ::Vornik::LinkMap& links,                    \
                      ::Vornik::FileVersion version, ::Vornik::UserVersion user) {                 \
        ::Vornik::BlockAccess::Write(*this, out, links, version, user);                            \
    }
#define VORNIK_BLOCK_RESOLVE(Class)                                                                \
    void Class::ResolveLinks(const ::Vornik::ObjectList& objects, ::Vornik::LinkStack& links,      \
                             ::Vornik::FileVersion version, ::Vornik::UserVersion user) {          \
        ::Vornik::BlockAccess::Resolve(*this, objects, links, version, user);                      \
    }
#define VORNIK_BLOCK_ASTEXT(Class)                                                                 \
    std::string Class::AsText(bool verbose) { return ::Vornik::BlockAccess::AsText(*this, verbose); }
#define VORNIK_BLOCK_OWNED(Class)                                                                  \
    void Class::AppendOwned(std::vector<::Vornik::NiObject*>& out) {                               \
        ::Vornik::BlockAccess::Owned(*this, out);                                                  \
    }

#define VORNIK_BLOCK_IMPL(Class)                                                                   \
    VORNIK_BLOCK_TYPE(Class)                                                                       \
    VORNIK_BLOCK_READ(Class)                                                                       \
    VORNIK_BLOCK_WRITE(Class)                                                                      \
    VORNIK_BLOCK_RESOLVE(Class)                                                                    \
    VORNIK_BLOCK_ASTEXT(Class)                                                                     \
    VORNIK_BLOCK_OWNED(Class)
