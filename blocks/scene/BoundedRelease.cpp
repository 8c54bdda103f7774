#include "blocks/scene/BoundedRelease.h"

namespace Vornik::release_detail {

State& Current() {
    thread_local State state;
    return state;
}

void Drain(Queue& queue) {
    while (queue.next < queue.blocks.size()) {
        // Moved out first: releasing it may queue more blocks behind, which
        // can move the list.
        BlockRef<NiObject> next = std::move(queue.blocks[queue.next++]);
        next = nullptr;
    }
}

} // namespace Vornik::release_detail
