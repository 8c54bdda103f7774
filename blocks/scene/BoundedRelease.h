// Releasing the blocks a graph owns without one nested destructor call per
// level: a file can nest nodes (or effects and the nodes they affect) far
// deeper than the stack allows. Up to a fixed depth the blocks are released
// at once, in order; below it they wait in a queue that the outermost
// release empties one block at a time.
#pragma once

#include "core/NiObject.h"

#include <cstddef>
#include <vector>

namespace Vornik {

namespace release_detail {
// The blocks waiting, released from the front: a flat list and a cursor.
struct Queue {
    std::vector<BlockRef<NiObject>> blocks;
    size_t next = 0;
};
// One release at a time per thread.
struct State {
    int depth = 0;
    Queue* deferred = nullptr;
};
State& Current();
void Drain(Queue& queue);
inline constexpr int kInlineDepth = 256;
} // namespace release_detail

// A link held without counting is never followed here: it names a block
// this release does not own.
template <class T> void ReleaseBounded(std::vector<BlockRef<T>>& refs) {
    release_detail::State& s = release_detail::Current();
    if (s.depth >= release_detail::kInlineDepth && s.deferred) {
        for (auto& r : refs)
            if (r && r.Counted()) s.deferred->blocks.push_back(AsBlock<NiObject>(r));
        refs.clear();
        return;
    }
    release_detail::Queue queue;
    const bool outermost = s.deferred == nullptr;
    if (outermost) s.deferred = &queue;
    ++s.depth;
    refs.clear();
    --s.depth;
    if (outermost) {
        release_detail::Drain(queue);
        s.deferred = nullptr;
    }
}

} // namespace Vornik
