#include "blocks/scene/BoundedRelease.h"

namespace Vornik::release_detail {

State& Current() {
    static State state;
    return state;
}

void Drain(std::deque<BlockRef<NiObject>>& queue) {
    while (!queue.empty()) {
        BlockRef<NiObject> next = std::move(queue.front());
        queue.pop_front();
        next = nullptr; // may queue more blocks behind
    }
}

} // namespace Vornik::release_detail
