#include "blocks/scene/NiObjectNET.h"

#include "core/BlockImpl.h"

#include <algorithm>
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

// Ends a chain where it would lead back to an entry already in it, so that
// the entries of a looping chain do not keep each other alive once the
// owner lets go of the head.
template <class T> void CutLoop(const BlockRef<T>& head) {
    Seen seen;
    for (BlockRef<T> cur = head; cur; cur = NextOf(*cur)) {
        seen.insert(cur.Get());
        BlockRef<T> after = NextOf(*cur);
        if (after && seen.count(after.Get())) {
            SetNextOf(*cur, BlockRef<T>());
            return;
        }
    }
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
        Seen seen;
        BlockRef<NiExtraData> cur = extraData;
        while (cur && seen.insert(cur.Get()).second) {
            extraDataList.push_back(cur);
            BlockRef<NiExtraData> after = cur->GetNextExtraData();
            cur->SetNextExtraData(BlockRef<NiExtraData>());
            cur = after;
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

std::list<BlockRef<NiExtraData>> NiObjectNET::GetExtraData() const {
    std::list<BlockRef<NiExtraData>> result(extraDataList.begin(), extraDataList.end());
    Seen seen;
    for (BlockRef<NiExtraData> cur = extraData; cur && seen.insert(cur.Get()).second;
         cur = cur->GetNextExtraData())
        result.push_back(cur);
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
    std::list<BlockRef<NiTimeController>> result;
    Seen seen;
    for (BlockRef<NiTimeController> cur = controller; cur && seen.insert(cur.Get()).second;
         cur = cur->GetNextController())
        result.push_back(cur);
    return result;
}

void NiObjectNET::ClearControllers() {
    Seen seen;
    while (controller && seen.insert(controller.Get()).second) {
        controller->SetTarget(nullptr);
        controller = controller->GetNextController();
    }
    controller = BlockRef<NiTimeController>();
}

} // namespace Vornik
