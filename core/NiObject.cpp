#include "core/NiObject.h"

#include "core/Registry.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <sstream>

namespace Vornik {

const ObjectType NiObject::TYPE("NiObject", nullptr);

// The blocks this one points at without counting, and those that point at
// it so: each side of a tie lists the other once.
struct NiObject::Ties {
    std::vector<NiObject*> targets;
    std::vector<NiObject*> holders;
};

namespace {
void EraseOne(std::vector<NiObject*>& list, const NiObject* block) {
    auto it = std::find(list.begin(), list.end(), block);
    if (it != list.end()) list.erase(it);
}
} // namespace

NiObject::~NiObject() {
    if (ties) ReleaseTies();
}

bool ObjectType::DerivesFrom(const ObjectType& other) const {
    for (const ObjectType* t = this; t; t = t->parent_)
        if (t == &other) return true;
    return false;
}

void NiObject::Watch(NiObject* target) {
    if (!target) return;
    if (!ties) ties = new Ties;
    if (!target->ties) target->ties = new Ties;
    // The shorter list answers whether the tie exists: a skin may name
    // thousands of bones, each bone only a few skins.
    const bool known =
        ties->targets.size() <= target->ties->holders.size()
            ? std::count(ties->targets.begin(), ties->targets.end(), target) != 0
            : std::count(target->ties->holders.begin(), target->ties->holders.end(), this) != 0;
    if (known) return;
    ties->targets.push_back(target);
    target->ties->holders.push_back(this);
}

void NiObject::Destroy() {
    // Whatever wraps this block in a counted reference from here on (a
    // holder told to forget it, a destructor) can never bring the count to
    // zero a second time.
    refCount = std::numeric_limits<int32_t>::max() / 2;
    if (ties) ReleaseTies();
    delete this;
}

void NiObject::ReleaseTies() {
    Ties* own = ties;
    for (NiObject* target : own->targets)
        if (target != this && target->ties) EraseOne(target->ties->holders, this);
    own->targets.clear();
    // One holder at a time from the list itself: forgetting may release
    // blocks whose own ties then leave this list.
    while (!own->holders.empty()) {
        NiObject* holder = own->holders.back();
        own->holders.pop_back();
        if (holder == this) continue;
        if (holder->ties) EraseOne(holder->ties->targets, this);
        BlockRegistry::Instance().ForgetTarget(*holder, *this);
    }
    ties = nullptr;
    delete own;
}

void NiObject::Read(InStream&, LinkStack&, FileVersion, UserVersion) {}
void NiObject::Write(OutStream&, const LinkMap&, FileVersion, UserVersion) {}
void NiObject::ResolveLinks(const ObjectList&, LinkStack&, FileVersion, UserVersion) {}
std::string NiObject::AsText(bool) { return std::string(); }
void NiObject::AppendOwned(std::vector<NiObject*>&) {}

std::list<BlockRef<NiObject>> NiObject::OwnedLinks() {
    std::vector<NiObject*> targets;
    AppendOwned(targets);
    return std::list<BlockRef<NiObject>>(targets.begin(), targets.end());
}

uint32_t LinkMap::IndexOf(const NiObject* target) const {
    if (!target) return 0xFFFFFFFF;
    if (numbered) return numbered->Find(target);
    auto it = find(target);
    return it != end() ? it->second : 0xFFFFFFFF;
}

BlockNumbers::BlockNumbers(const std::vector<BlockRef<NiObject>>& list) {
    blocks_.reserve(list.size());
    for (const auto& ref : list) {
        NiObject* block = ref.Get();
        if (block && Find(block) == kNone) block->number_ = static_cast<uint32_t>(blocks_.size());
        blocks_.push_back(block);
    }
}

// The address as a stream prints a pointer (0x and lower-case hex), then the class.
std::string NiObject::IdText() const {
    char digits[2 + 2 * sizeof(uintptr_t)] = {'0', 'x'};
    const auto end = std::to_chars(digits + 2, digits + sizeof digits,
                                   reinterpret_cast<uintptr_t>(this), 16).ptr;
    std::string text(digits, end);
    text += '(';
    text += TypeObject().Name();
    text += ')';
    return text;
}

} // namespace Vornik
