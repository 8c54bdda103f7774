// Declaring a block class. A class says VORNIK_BLOCK(Class, Parent) in its
// body and lists its fields once in `template <class A> void Fields(A& a)`;
// its .cpp says VORNIK_BLOCK_IMPL(Class) to get the type object and the five
// operations, each running the parent's first and then walking the field list.
#pragma once

#include "core/NiObject.h"

#include <string>
#include <vector>

namespace Vornik {
struct BlockAccess;
class WeakArchive;
class FieldCensus;
} // namespace Vornik

#define VORNIK_BLOCK(Class, ParentClass)                                                           \
public:                                                                                            \
    using Parent = ParentClass;                                                                    \
    static const ::Vornik::ObjectType TYPE;                                                        \
    const ::Vornik::ObjectType& TypeObject() const override { return TYPE; }                       \
    void Read(::Vornik::InStream& in, ::Vornik::LinkStack& links, ::Vornik::FileVersion version,   \
              ::Vornik::UserVersion user) override;                                                \
    void Write(::Vornik::OutStream& out, const ::Vornik::LinkMap& links,                           \
               ::Vornik::FileVersion version, ::Vornik::UserVersion user) override;                \
    void ResolveLinks(const ::Vornik::ObjectList& objects, ::Vornik::LinkStack& links,             \
                      ::Vornik::FileVersion version, ::Vornik::UserVersion user) override;         \
    std::string AsText(bool verbose) override;                                                     \
    void AppendOwned(std::vector<::Vornik::NiObject*>& out) override;                              \
    template <class A> void Fields(A& a);                                                          \
    [[maybe_unused]] static void VisitWeakLinks(::Vornik::NiObject& block,                       \
                                                ::Vornik::WeakArchive& a);                         \
    [[maybe_unused]] static void VisitCensus(::Vornik::NiObject& block, ::Vornik::FieldCensus& a); \
    friend struct ::Vornik::BlockAccess;                                                           \
                                                                                                   \
private:
