/*
 * Fills one process-wide table of block classes on first use, then answers name lookups from it
 * and creates blocks through it. The link operations share one path: each builds a WeakArchive
 * whose constructor arguments choose what is done, and Visit runs the block's class visitor over
 * it.
 */
#include "core/Registry.h"

#include <stdexcept>

namespace Vornik {

void BlockRegistrar::Enter(const ObjectType& type, CreateFunction create) {
    types_.push_back(&type);
    // An abstract class arrives with a null function and gets no entry here, so looking up its
    // name fails just as for an unknown one, though types_ still lists it.
    if (create) creators_[type.Name()] = create;
}

namespace {
BlockRegistrar Filled() {
    BlockRegistrar entries;
    RegisterBlockClasses(entries);
    return entries;
}
} // namespace

// entries_ is const, so the registrar must be complete before it initialises the member.
BlockRegistry::BlockRegistry() : entries_(Filled()) {}

BlockRegistry& BlockRegistry::Instance() {
    // The language builds a function's static once, makes the threads that
    // come meanwhile wait for it, and leaves it unbuilt when the build throws.
    static BlockRegistry registry;
    return registry;
}

BlockRef<NiObject> BlockRegistry::Create(const std::string& name) const {
    const CreateFunction create = CreatorOf(name);
    return create ? BlockRef<NiObject>(create()) : BlockRef<NiObject>();
}

CreateFunction BlockRegistry::CreatorOf(const std::string& name) const {
    auto it = entries_.creators_.find(name);
    return it == entries_.creators_.end() ? nullptr : it->second;
}

void BlockRegistry::Visit(NiObject& block, WeakArchive& a) {
    // The class's own visitor, which goes through its parents' first.
    if (WeakVisitFunction visit = block.TypeObject().VisitWeak()) visit(block, a);
}

void BlockRegistry::ClearDanglingWeakLinks(NiObject& block, const BlockNumbers& live) {
    WeakArchive a(live);
    Visit(block, a);
}

void BlockRegistry::ForgetTarget(NiObject& holder, const NiObject& target) {
    WeakArchive a(WeakArchive::Mode::Forget, target);
    Visit(holder, a);
}

void BlockRegistry::UncountLinks(NiObject& holder, NiObject& target) {
    // Once uncounted, the links no longer keep target alive; ForgetTarget empties them when it
    // dies.
    holder.Watch(&target);
    WeakArchive a(WeakArchive::Mode::Uncount, target);
    Visit(holder, a);
}

std::vector<NiObject*> BlockRegistry::LinkTargets(NiObject& block) {
    std::vector<NiObject*> targets;
    WeakArchive a(targets);
    Visit(block, a);
    return targets;
}

BlockRef<NiObject> CreateBlock(const std::string& name) { return BlockRegistry::Instance().Create(name); }

// Copies by writing the block to memory and reading it back, so a field that the given version
// does not store is not carried over. The link map is empty and the links read are dropped with
// the local stack, so nothing here connects the copy to the original's targets.
BlockRef<NiObject> NiObject::Clone(FileVersion version, UserVersion user) {
    BlockRef<NiObject> copy = CreateBlock(TypeObject().Name());
    if (!copy)
        throw std::runtime_error("Cannot clone a block of the abstract class " + TypeObject().Name() +
                                 ".");
    OutStream out;
    Write(out, LinkMap(), version, user);
    InStream in(out.Take());
    LinkStack links;
    copy->Read(in, links, version, user);
    return copy;
}

namespace {
const std::vector<ClassTreeEntry> kClassTree = {
#include "core/ClassTree.inc"
};
} // namespace

const std::vector<ClassTreeEntry>& ClassTree() { return kClassTree; }

// Scans in table order for an exact, case-sensitive match; the result points into the static
// table, so callers must not free it.
const ClassTreeEntry* FindInClassTree(const std::string& name) {
    for (const auto& e : kClassTree)
        if (name == e.name) return &e;
    return nullptr;
}

} // namespace Vornik
