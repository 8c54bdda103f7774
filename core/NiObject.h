// The block object model: counted blocks, per-class type objects, counted
// references and checked casts.
#pragma once

#include "core/Stream.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <list>
#include <map>
#include <new>
#include <ostream>
#include <string>
#include <type_traits>
#include <vector>

namespace Vornik {

class ObjectType {
public:
    // Only the parent's address is kept, so type objects may be built in any order.
    ObjectType(const char* name, const ObjectType* parent) : name_(name), parent_(parent) {}
    ObjectType(const ObjectType&) = delete;
    ObjectType& operator=(const ObjectType&) = delete;

    std::string Name() const { return name_; }
    const ObjectType* Parent() const { return parent_; }
    bool SameAs(const ObjectType& other) const { return this == &other; }
    bool DerivesFrom(const ObjectType& other) const;
    bool operator<(const ObjectType& other) const {
        return std::less<const ObjectType*>()(this, &other);
    }

private:
    std::string name_;
    const ObjectType* parent_;
};

template <class T> const ObjectType& TypeObjectOf() { return T::TYPE; }

class NiObject;
template <class T> class BlockRef;

using LinkStack = std::deque<uint32_t>;
// Orders by address and looks up by plain pointer as well, so that writing a
// weak link never has to wrap (and count) a block it does not own.
struct BlockAddressLess {
    using is_transparent = void;
    static const void* Addr(const void* p) { return p; }
    template <class T> static const void* Addr(const BlockRef<T>& r);
    template <class A, class B> bool operator()(const A& a, const B& b) const {
        return std::less<const void*>()(Addr(a), Addr(b));
    }
};
using LinkIndexMap = std::map<BlockRef<NiObject>, uint32_t, BlockAddressLess>;
// The index of every block in the file being written. When `named` is sized
// to the blocks, a write marks the index of every block that an owning link
// it writes names, so that the writer can tell a block no stored link holds.
struct LinkMap : LinkIndexMap {
    using LinkIndexMap::LinkIndexMap;
    mutable std::vector<bool> named;
};
using ObjectList = std::vector<BlockRef<NiObject>>;

class NiObject {
public:
    static const ObjectType TYPE;

    NiObject() = default;
    NiObject(const NiObject&) = delete;
    NiObject& operator=(const NiObject&) = delete;
    virtual ~NiObject();

    virtual const ObjectType& TypeObject() const { return TYPE; }
    virtual void Read(InStream& in, LinkStack& links, FileVersion version, UserVersion user);
    virtual void Write(OutStream& out, const LinkMap& links, FileVersion version, UserVersion user);
    virtual void ResolveLinks(const ObjectList& objects, LinkStack& links, FileVersion version,
                              UserVersion user);
    virtual std::string AsText(bool verbose);
    virtual std::string IdText() const;
    virtual std::list<BlockRef<NiObject>> OwnedLinks();

    bool TypeIs(const ObjectType& type) const { return TypeObject().SameAs(type); }
    bool TypeIs(const NiObject& other) const { return TypeObject().SameAs(other.TypeObject()); }
    bool DerivesFrom(const ObjectType& type) const { return TypeObject().DerivesFrom(type); }
    bool DerivesFrom(const NiObject& other) const {
        return TypeObject().DerivesFrom(other.TypeObject());
    }
    void IncRefCount() { ++refCount; }
    void DecRefCount() {
        if (--refCount == 0) Destroy();
    }
    int32_t RefCount() const { return refCount; }

    // A new block of the same class holding this block's fields as stored at
    // the given version; every link of the copy is empty.
    BlockRef<NiObject> Clone(FileVersion version, UserVersion user);

    // This block keeps a pointer to `target` that does not count (a weak
    // link it must follow, or an owning link held uncounted): when the
    // target dies first, this block is told to forget it, before the
    // target's destructor runs. Holding the same target twice is one tie.
    void Watch(NiObject* target);

private:
    struct Ties;
    void Destroy();
    void ReleaseTies();

    int32_t refCount = 0;
    Ties* ties = nullptr;
};

// The low bit of the stored address marks a link held without counting: an
// owning link of a file that names a block which already owns its holder,
// so that counting it would make a cycle that is never freed. Copies of it
// count as usual; moves keep the mark, so the holder's containers may move
// their elements.
template <class T> class BlockRef {
public:
    BlockRef() = default;
    BlockRef(T* block) : bits_(reinterpret_cast<uintptr_t>(block)) {
        if (block) block->IncRefCount();
    }
    BlockRef(const BlockRef& other) : BlockRef(other.Get()) {}
    template <class U>
        requires std::is_convertible_v<U*, T*>
    BlockRef(const BlockRef<U>& other) : BlockRef(other.Get()) {}
    BlockRef(BlockRef&& other) noexcept : bits_(other.bits_) { other.bits_ = 0; }
    ~BlockRef() { Drop(bits_); }

    // Takes the new block before releasing the old one, so a block that only
    // the old one owns survives being assigned here.
    BlockRef& operator=(T* block) {
        if (block == Get()) return *this;
        if (block) block->IncRefCount();
        const uintptr_t old = bits_;
        bits_ = reinterpret_cast<uintptr_t>(block);
        Drop(old);
        return *this;
    }
    BlockRef& operator=(const BlockRef& other) { return *this = other.Get(); }
    BlockRef& operator=(BlockRef&& other) noexcept {
        if (this != &other) {
            const uintptr_t old = bits_;
            bits_ = other.bits_;
            other.bits_ = 0;
            Drop(old);
        }
        return *this;
    }

    T* Get() const { return reinterpret_cast<T*>(bits_ & ~kUncounted); }
    T* operator->() const { return Get(); }
    T& operator*() const { return *Get(); }
    explicit operator bool() const { return Get() != nullptr; }
    bool operator==(const T* p) const { return Get() == p; }
    bool operator!=(const T* p) const { return Get() != p; }
    template <class U> bool operator==(const BlockRef<U>& o) const {
        return static_cast<const void*>(Get()) == static_cast<const void*>(o.Get());
    }
    // Empty first, then by address.
    bool operator<(const BlockRef& o) const {
        return std::less<const void*>()(static_cast<const void*>(Get()),
                                        static_cast<const void*>(o.Get()));
    }

    // False for a link held without counting.
    bool Counted() const { return (bits_ & kUncounted) == 0; }
    // Keeps the block but gives its count back. Whoever holds this link
    // must Watch the block, so that the link is emptied when the block dies.
    void Uncount() {
        if (!Get() || !Counted()) return;
        T* block = Get();
        bits_ |= kUncounted;
        block->DecRefCount();
    }
    // Empties a link held without counting; a counted one is left alone.
    void Forget() {
        if (!Counted()) bits_ = 0;
    }

private:
    static constexpr uintptr_t kUncounted = 1;
    static void Drop(uintptr_t bits) {
        if ((bits & kUncounted) == 0)
            if (T* block = std::launder(reinterpret_cast<T*>(bits))) block->DecRefCount();
    }
    uintptr_t bits_ = 0;
};

template <class T> BlockRef<T> CastBlock(NiObject* block) {
    if (block && block->DerivesFrom(TypeObjectOf<T>())) return BlockRef<T>(static_cast<T*>(block));
    return BlockRef<T>();
}
template <class T, class U> BlockRef<T> CastBlock(const BlockRef<U>& ref) {
    return CastBlock<T>(static_cast<NiObject*>(ref.Get()));
}

template <class T> BlockRef<T> AsBlock(NiObject* block) {
    return BlockRef<T>(static_cast<T*>(block));
}
template <class T, class U> BlockRef<T> AsBlock(const BlockRef<U>& ref) {
    return AsBlock<T>(static_cast<NiObject*>(ref.Get()));
}

template <class T> std::ostream& PrintLink(std::ostream& os, const BlockRef<T>& ref) {
    if (ref.Get())
        os << ref->IdText();
    else
        os << "NULL";
    return os;
}

template <class T> const void* BlockAddressLess::Addr(const BlockRef<T>& r) {
    return static_cast<const void*>(static_cast<const NiObject*>(r.Get()));
}

// A new block of class T with count 0: its maker owns it until a reference takes it.
template <class T> NiObject* MakeBlock() { return new T; }

} // namespace Vornik
