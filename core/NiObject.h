// The block object model: counted blocks, per-class type objects, counted
// references and checked casts.
#pragma once

#include "core/Stream.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <list>
#include <map>
#include <ostream>
#include <string>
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
    virtual ~NiObject() = default;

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
        if (--refCount == 0) delete this;
    }
    int32_t RefCount() const { return refCount; }

    // A new block of the same class holding this block's fields as stored at
    // the given version; every link of the copy is empty.
    BlockRef<NiObject> Clone(FileVersion version, UserVersion user);

private:
    int32_t refCount = 0;
};

template <class T> class BlockRef {
public:
    BlockRef() = default;
    BlockRef(T* block) : ptr_(block) {
        if (ptr_) ptr_->IncRefCount();
    }
    BlockRef(const BlockRef& other) : BlockRef(other.ptr_) {}
    template <class U>
        requires std::is_convertible_v<U*, T*>
    BlockRef(const BlockRef<U>& other) : BlockRef(other.Get()) {}
    BlockRef(BlockRef&& other) noexcept : ptr_(other.ptr_) { other.ptr_ = nullptr; }
    ~BlockRef() {
        if (ptr_) ptr_->DecRefCount();
    }

    // Takes the new block before releasing the old one, so a block that only
    // the old one owns survives being assigned here.
    BlockRef& operator=(T* block) {
        if (block == ptr_) return *this;
        if (block) block->IncRefCount();
        T* old = ptr_;
        ptr_ = block;
        if (old) old->DecRefCount();
        return *this;
    }
    BlockRef& operator=(const BlockRef& other) { return *this = other.ptr_; }
    BlockRef& operator=(BlockRef&& other) noexcept {
        if (this != &other) {
            T* old = ptr_;
            ptr_ = other.ptr_;
            other.ptr_ = nullptr;
            if (old) old->DecRefCount();
        }
        return *this;
    }

    T* Get() const { return ptr_; }
    T* operator->() const { return ptr_; }
    T& operator*() const { return *ptr_; }
    explicit operator bool() const { return ptr_ != nullptr; }
    bool operator==(const T* p) const { return ptr_ == p; }
    bool operator!=(const T* p) const { return ptr_ != p; }
    template <class U> bool operator==(const BlockRef<U>& o) const {
        return static_cast<const void*>(ptr_) == static_cast<const void*>(o.Get());
    }
    // Empty first, then by address.
    bool operator<(const BlockRef& o) const {
        return std::less<const void*>()(static_cast<const void*>(ptr_),
                                        static_cast<const void*>(o.ptr_));
    }

private:
    T* ptr_ = nullptr;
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
