#include "blocks/scene/NiObjectNET.h"

#include "core/BlockImpl.h"
#include "core/Chains.h"

#include <algorithm>
#include <map>
#include <stdexcept>
#include <string>
#include <unordered_set>

namespace Vornik {

template <class A> void NiObjectNET::Fields(A& a) {
    a.field("Name", name);
    a.until(V(4, 2, 2, 0), [&] { a.link("Extra Data", extraData); });
    a.since(V(10, 0, 1, 0), [&] {
        a.count("Num Extra Data List", numExtraDataList, extraDataList);
        a.array("Extra Data List", extraDataList);
    });
    a.link("Controller", controller);
}

VORNIK_BLOCK_IMPL(NiObjectNET)

namespace {

// Chains come from files, and a damaged file can make one lead back to an
// entry already in it: every walk below stops at the first entry seen twice.
using Seen = std::unordered_set<const NiObject*>;

BlockRef<NiExtraData> NextOf(NiExtraData& e) { return e.GetNextExtraData(); }
void SetNextOf(NiExtraData& e, const BlockRef<NiExtraData>& n) { e.SetNextExtraData(n); }
BlockRef<NiTimeController> NextOf(NiTimeController& c) { return c.GetNextController(); }
void SetNextOf(NiTimeController& c, const BlockRef<NiTimeController>& n) { c.SetNextController(n); }
template <class T> T* NextEntry(T* entry) { return NextOf(*entry).Get(); }

// The entries of a chain from its head, up to the first entry seen twice.
template <class T> std::vector<T*> ChainFrom(T* head) {
    std::vector<T*> chain;
    size_t n = ChainLength(head, NextEntry<T>);
    chain.reserve(n);
    for (; n > 0; --n, head = NextEntry(head)) chain.push_back(head);
    return chain;
}
// The same held counted, for walks that unlink the entries as they go.
template <class T> std::vector<BlockRef<T>> Entries(const BlockRef<T>& head) {
    const std::vector<T*> chain = ChainFrom(head.Get());
    return std::vector<BlockRef<T>>(chain.begin(), chain.end());
}

// Ends a chain where it would lead back to an entry already in it, so that
// the entries of a looping chain do not keep each other alive once the
// owner lets go of the head.
template <class T> void CutLoop(const BlockRef<T>& head) {
    if (T* last = LastOfChain(head.Get(), NextEntry<T>); last && NextEntry(last))
        SetNextOf(*last, BlockRef<T>());
}

// Unlinks every chain element equal to `gone`, starting at `head`; `onRemove`
// runs on it before each unlinking.
template <class T, class OnRemove> void Unlink(BlockRef<T>& head, T* gone, OnRemove onRemove) {
    Seen seen;
    T* prev = nullptr;
    BlockRef<T> cur = head;
    while (cur) {
        if (cur.Get() == gone) {
            onRemove(*cur);
            BlockRef<T> after = NextOf(*cur);
            if (after.Get() == gone) after = BlockRef<T>(); // an entry that names itself
            if (prev)
                SetNextOf(*prev, after);
            else
                head = after;
            cur = after;
            continue;
        }
        if (!seen.insert(cur.Get()).second) break;
        prev = cur.Get();
        cur = NextOf(*cur);
    }
}

} // namespace

NiObjectNET::~NiObjectNET() {
    CutLoop(extraData);
    CutLoop(controller);
    ClearExtraData();
    ClearControllers();
}

std::string NiObjectNET::IdText() const { return NiObject::IdText() + " {" + name + "}"; }

void NiObjectNET::AddExtraData(const BlockRef<NiExtraData>& e, FileVersion version) {
    if (!e) return;
    if (version >= V(10, 0, 1, 0)) {
        extraDataList.push_back(e);
    } else {
        e->SetNextExtraData(extraData);
        extraData = e;
    }
}

void NiObjectNET::RemoveExtraData(const BlockRef<NiExtraData>& e) {
    BlockRef<NiExtraData> gone = e; // the argument may be one of the entries erased
    extraDataList.erase(std::remove(extraDataList.begin(), extraDataList.end(), gone),
                        extraDataList.end());
    Unlink(extraData, gone.Get(), [](NiExtraData&) {});
}

void NiObjectNET::MoveExtraDataForVersion(FileVersion version) {
    if (version >= V(10, 0, 1, 0)) {
        for (const BlockRef<NiExtraData>& entry : Entries(extraData)) {
            extraDataList.push_back(entry);
            entry->SetNextExtraData(BlockRef<NiExtraData>());
        }
        extraData = BlockRef<NiExtraData>();
    } else {
        for (const auto& e : extraDataList) {
            if (!e) continue;
            e->SetNextExtraData(extraData);
            extraData = e;
        }
        extraDataList.clear();
    }
}

namespace {

template <class T> std::string Named(const T& block) {
    return block.TypeObject().Name() + " \"" + block.GetName() + "\"";
}

} // namespace

void NiObjectNET::StoreExtraDataForVersion(const std::vector<NiObject*>& blocks,
                                           FileVersion version,
                                           std::vector<std::function<void()>>& undo) {
    std::vector<NiObjectNET*> owners;
    for (NiObject* block : blocks)
        if (block->DerivesFrom(NiObjectNET::TYPE))
            owners.push_back(static_cast<NiObjectNET*>(block));
    const bool listForm = version >= V(10, 0, 1, 0);
    const bool chainForm = version <= V(4, 2, 2, 0);

    if (listForm) {
        // Every chain joins the end of its owner's list; the next links go,
        // since the list now names each entry.
        std::vector<std::pair<NiObjectNET*, std::vector<NiExtraData*>>> moves;
        for (NiObjectNET* owner : owners)
            if (owner->extraData) moves.emplace_back(owner, ChainFrom(owner->extraData.Get()));
        for (auto& [owner, chain] : moves) {
            undo.push_back([owner = owner, head = owner->extraData, list = owner->extraDataList] {
                owner->extraData = head;
                owner->extraDataList = list;
            });
            owner->extraDataList.insert(owner->extraDataList.end(), chain.begin(), chain.end());
            owner->extraData = BlockRef<NiExtraData>();
        }
        for (auto& [owner, chain] : moves)
            for (NiExtraData* entry : chain) {
                if (!entry->GetNextExtraData()) continue;
                undo.push_back(
                    [entry, next = entry->GetNextExtraData()] { entry->SetNextExtraData(next); });
                entry->SetNextExtraData(BlockRef<NiExtraData>());
            }
        return;
    }

    if (!chainForm) {
        for (NiObjectNET* owner : owners)
            if (!owner->GetExtraData().empty())
                throw std::runtime_error(
                    "Cannot write the extra data of " + Named(*owner) + " at version " +
                    VersionText(version) +
                    ": files after 4.2.2.0 and before 10.0.1.0 store no extra data.");
        return;
    }

    // The list's entries go in front of the chain, in list order. One next
    // link serves every owner whose chain passes through an entry, so an
    // entry must have the same successor everywhere it stands.
    std::vector<std::pair<NiObjectNET*, std::vector<NiExtraData*>>> moves;
    std::map<NiExtraData*, NiExtraData*> successor;
    auto need = [&](const NiObjectNET& owner, NiExtraData* entry, NiExtraData* next) {
        auto [it, fresh] = successor.emplace(entry, next);
        if (!fresh && it->second != next)
            throw std::runtime_error("Cannot write the extra data of " + Named(owner) +
                                     " at version " + VersionText(version) +
                                     ": files before 10.0.1.0 chain each extra data to the "
                                     "next, and " +
                                     Named(*entry) + " would need two different successors.");
    };
    for (NiObjectNET* owner : owners) {
        std::vector<NiExtraData*> order;
        for (const auto& entry : owner->extraDataList)
            if (entry) order.push_back(entry.Get());
        const std::vector<NiExtraData*> chain = ChainFrom(owner->extraData.Get());
        if (order.empty()) {
            // A chain alone stays as it is, up to a loop a damaged file made.
            for (NiExtraData* entry : chain)
                need(*owner, entry, entry->GetNextExtraData().Get());
            continue;
        }
        order.insert(order.end(), chain.begin(), chain.end());
        Seen seen;
        for (NiExtraData* entry : order)
            if (!seen.insert(entry).second)
                throw std::runtime_error("Cannot write the extra data of " + Named(*owner) +
                                         " at version " + VersionText(version) +
                                         ": files before 10.0.1.0 chain each extra "
                                         "data to the next, and " +
                                         Named(*entry) + " stands twice among them.");
        for (size_t i = 0; i + 1 < order.size(); ++i)
            need(*owner, order[i], order[i + 1]);
        need(*owner, order.back(),
             chain.empty() ? nullptr : chain.back()->GetNextExtraData().Get());
        moves.emplace_back(owner, order);
    }
    for (auto& [entry, next] : successor) {
        if (entry->GetNextExtraData().Get() == next) continue;
        undo.push_back([entry = entry, old = entry->GetNextExtraData()] { entry->SetNextExtraData(old); });
        entry->SetNextExtraData(BlockRef<NiExtraData>(next));
    }
    for (auto& [owner, order] : moves) {
        undo.push_back([owner = owner, head = owner->extraData, list = owner->extraDataList] {
            owner->extraData = head;
            owner->extraDataList = list;
        });
        owner->extraData = BlockRef<NiExtraData>(order.front());
        owner->extraDataList.clear();
    }
}

std::list<BlockRef<NiExtraData>> NiObjectNET::GetExtraData() const {
    std::list<BlockRef<NiExtraData>> result(extraDataList.begin(), extraDataList.end());
    for (NiExtraData* entry : ChainFrom(extraData.Get())) result.emplace_back(entry);
    return result;
}

void NiObjectNET::ClearExtraData() {
    extraDataList.clear();
    extraData = BlockRef<NiExtraData>();
}

void NiObjectNET::AddController(const BlockRef<NiTimeController>& c) {
    if (!c) return;
    c->SetTarget(this);
    c->SetNextController(controller);
    controller = c;
}

void NiObjectNET::RemoveController(const BlockRef<NiTimeController>& c) {
    BlockRef<NiTimeController> gone = c;
    Unlink(controller, gone.Get(), [](NiTimeController& t) { t.SetTarget(nullptr); });
}

std::list<BlockRef<NiTimeController>> NiObjectNET::GetControllers() const {
    const std::vector<NiTimeController*> chain = ChainFrom(controller.Get());
    return std::list<BlockRef<NiTimeController>>(chain.begin(), chain.end());
}

void NiObjectNET::ClearControllers() {
    for (size_t n = ChainLength(controller.Get(), NextEntry<NiTimeController>); n > 0; --n) {
        controller->SetTarget(nullptr);
        controller = controller->GetNextController();
    }
    controller = BlockRef<NiTimeController>();
}

} // namespace Vornik
