// The block registry (class name to creation function) and the class tree.
#pragma once

#include "core/BlockImpl.h"
#include "core/NiObject.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace Vornik {

using CreateFunction = NiObject* (*)();

// The few facts about the scene graph that reading and writing a whole file
// need, given by the scene blocks when they register.
struct SceneGraphHooks {
    const ObjectType* avObject = nullptr;       // the scene-graph object class
    NiObject* (*parentOf)(NiObject*) = nullptr; // its parent back-pointer
    // Moves the links of the named blocks that files keep in different places
    // by version to the places files of the version keep them, adding to
    // `undo` the steps that put them back; raises when a version has no place
    // for what the blocks hold.
    void (*storeForVersion)(const std::vector<NiObject*>& blocks, FileVersion version,
                            UserVersion user, std::vector<std::function<void()>>& undo) = nullptr;
};

// What the block families enter when the registry is first used.
class BlockRegistrar {
public:
    template <class T> void Add() { Enter(T::TYPE, &MakeBlock<T>); }
    // A class that exists but that files may not name.
    template <class T> void Abstract() { Enter(T::TYPE, nullptr); }
    void SetSceneGraph(const SceneGraphHooks& hooks) { scene_ = hooks; }

private:
    friend class BlockRegistry;
    void Enter(const ObjectType& type, CreateFunction create);
    std::map<std::string, CreateFunction> creators_;
    std::vector<const ObjectType*> types_;
    SceneGraphHooks scene_;
};

// The registry is filled on its first use and never changes after, so any
// number of threads may look up in it at once.
class BlockRegistry {
public:
    // Filled once for the whole process: threads that ask while the fill
    // runs wait for it. A fill that fails keeps nothing and throws to its
    // caller, and the next use fills afresh.
    static BlockRegistry& Instance();
    // A new block of that class held by the result, or empty for a name not
    // registered (unknown, another case, an abstract class).
    BlockRef<NiObject> Create(const std::string& name) const;
    // Whether Create makes a block of that name.
    bool IsCreatable(const std::string& name) const { return CreatorOf(name) != nullptr; }
    // The function Create calls for that name, or null.
    CreateFunction CreatorOf(const std::string& name) const;
    // The type objects of every class the library has, creatable or not.
    const std::vector<const ObjectType*>& BuiltTypes() const { return entries_.types_; }
    const SceneGraphHooks& SceneGraph() const { return entries_.scene_; }
    // Empties the weak links of a block that point outside `live`.
    void ClearDanglingWeakLinks(NiObject& block, const BlockNumbers& live);
    // Empties every weak link and uncounted owning link of `holder` that
    // names `target`, which is dying.
    void ForgetTarget(NiObject& holder, const NiObject& target);
    // Holds every owning link of `holder` that names `target` without
    // counting it, and ties the two.
    void UncountLinks(NiObject& holder, NiObject& target);
    // The targets of every link field of a block, owning or weak, in field
    // order; back-pointers that are not fields are left out.
    std::vector<NiObject*> LinkTargets(NiObject& block);

private:
    BlockRegistry();
    void Visit(NiObject& block, WeakArchive& a);
    const BlockRegistrar entries_;
};

BlockRef<NiObject> CreateBlock(const std::string& name);

// Entered by the block families; defined beside them.
void RegisterBlockClasses(BlockRegistrar& registrar);

// The whole class tree: every block class of the format, its parent and
// whether files may name it.
struct ClassTreeEntry {
    const char* name;
    const char* parent; // "" for NiObject
    int subsystem;
    bool registered;
};
const std::vector<ClassTreeEntry>& ClassTree();
const ClassTreeEntry* FindInClassTree(const std::string& name);

} // namespace Vornik
