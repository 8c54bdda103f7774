// The block object model: counted blocks, per-class type objects, counted
// references and checked casts.
#pragma once

#include "core/Stream.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <functional>
#include <list>
#include <map>
#include <new>
#include <ostream>
#include <string>
#include <type_traits>
#include <vector>

namespace Vornik {

class NiObject;
class WeakArchive;
class FieldCensus;
// Hands a block of the class, parents' part first, to a weak-link visitor.
using WeakVisitFunction = void (*)(NiObject&, WeakArchive&);
// The same for a census of what the block's file form holds.
using CensusVisitFunction = void (*)(NiObject&, FieldCensus&);

class ObjectType {
public:
    // Only the parent's address is kept, so type objects may be built in any order.
    ObjectType(const char* name, const ObjectType* parent, WeakVisitFunction visitWeak = nullptr,
               CensusVisitFunction visitCensus = nullptr)
        : name_(name), parent_(parent), visitWeak_(visitWeak), visitCensus_(visitCensus) {}
    ObjectType(const ObjectType&) = delete;
    ObjectType& operator=(const ObjectType&) = delete;

    const std::string& Name() const { return name_; }
    const ObjectType* Parent() const { return parent_; }
    WeakVisitFunction VisitWeak() const { return visitWeak_; }
    CensusVisitFunction VisitCensus() const { return visitCensus_; }
    bool SameAs(const ObjectType& other) const { return this == &other; }
    bool DerivesFrom(const ObjectType& other) const;
    bool operator<(const ObjectType& other) const {
        return std::less<const ObjectType*>()(this, &other);
    }

private:
    std::string name_;
    const ObjectType* parent_;
    WeakVisitFunction visitWeak_;
    CensusVisitFunction visitCensus_;
};

template <class T> const ObjectType& TypeObjectOf() { return T::TYPE; }

class NiObject;
template <class T> class BlockRef;

// The link indices a read pushes, in file order, taken from the front by
// resolving: one flat vector and a cursor.
class LinkStack {
public:
    using value_type = uint32_t;
    using const_iterator = std::vector<uint32_t>::const_iterator;
    using iterator = const_iterator;
    LinkStack() = default;
    LinkStack(std::initializer_list<uint32_t> indices) : v_(indices) {}
    template <class It> LinkStack(It first, It last) : v_(first, last) {}

    void reserve(size_t n) { v_.reserve(n); }
    void push_back(uint32_t index) { v_.push_back(index); }
    template <class It> void insert(const_iterator at, It first, It last) { v_.insert(at, first, last); }
    bool empty() const { return next_ == v_.size(); }
    size_t size() const { return v_.size() - next_; }
    uint32_t front() const { return v_[next_]; }
    void pop_front() { ++next_; }
    uint32_t& operator[](size_t i) { return v_[next_ + i]; }
    uint32_t operator[](size_t i) const { return v_[next_ + i]; }
    const_iterator begin() const { return v_.begin() + static_cast<std::ptrdiff_t>(next_); }
    const_iterator end() const { return v_.end(); }
    bool operator==(const LinkStack& o) const { return std::equal(begin(), end(), o.begin(), o.end()); }

private:
    std::vector<uint32_t> v_;
    size_t next_ = 0;
};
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
// The writer's own map is a numbering instead (`numbered`, the index of a
// block its number), which it looks up without a search.
struct LinkMap : LinkIndexMap {
    using LinkIndexMap::LinkIndexMap;
    mutable std::vector<bool> named;
    const class BlockNumbers* numbered = nullptr;
    // The block's index in the file, or 0xFFFFFFFF for none.
    uint32_t IndexOf(const NiObject* target) const;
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
    // The target of every non-empty owning link, in field order, appended
    // as plain pointers: the walks over a graph take them without counting.
    virtual void AppendOwned(std::vector<NiObject*>& out);
    // The same as counted links.
    std::list<BlockRef<NiObject>> OwnedLinks();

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
    friend class BlockNumbers;
    struct Ties;
    void Destroy();
    void ReleaseTies();

    int32_t refCount = 0;
    // The number the latest walk over the graph gave the block (BlockNumbers).
    uint32_t number_ = 0xFFFFFFFF;
    Ties* ties = nullptr;
};

// Numbers for the blocks of one walk over a graph: number i names At(i), and
// each block keeps the number it was last given, checked against the list,
// so that a block's number is found with neither a search nor a map. Walks
// that number the same blocks follow each other and never nest: a newer
// numbering simply gives its blocks new numbers.
class BlockNumbers {
public:
    static constexpr uint32_t kNone = 0xFFFFFFFF;
    BlockNumbers() = default;
    // Numbers the blocks by their place in the list; a block listed twice
    // keeps its first place.
    explicit BlockNumbers(const std::vector<BlockRef<NiObject>>& list);

    uint32_t Find(const NiObject* block) const {
        if (!block) return kNone;
        const uint32_t n = block->number_;
        return n < blocks_.size() && blocks_[n] == block ? n : kNone;
    }
    bool Contains(const NiObject* block) const { return Find(block) != kNone; }
    // The block's number, given now when it has none yet.
    uint32_t Add(NiObject* block) {
        const uint32_t known = Find(block);
        if (known != kNone) return known;
        block->number_ = static_cast<uint32_t>(blocks_.size());
        blocks_.push_back(block);
        return block->number_;
    }
    size_t Size() const { return blocks_.size(); }
    NiObject* At(size_t n) const { return blocks_[n]; }
    const std::vector<NiObject*>& Blocks() const { return blocks_; }
    std::vector<NiObject*> Take() { return std::move(blocks_); }
    void Reserve(size_t n) { blocks_.reserve(n); }

private:
    std::vector<NiObject*> blocks_;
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
