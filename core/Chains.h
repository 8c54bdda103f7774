// Chains that a file can make lead back into themselves: parent chains,
// controller chains, extra-data chains. Walks over them stop at the first
// entry met twice, found without keeping the entries met.
#pragma once

#include <cstddef>

namespace Vornik {

// The number of distinct entries from `head` on, following `next` (which
// gives null at the end): Brent's cycle search.
template <class T, class Next> size_t ChainLength(T* head, Next next) {
    if (!head) return 0;
    T* tortoise = head;
    T* hare = head;
    size_t power = 1, cycle = 0, steps = 0;
    for (;;) {
        T* after = next(hare);
        if (!after) return steps + 1;
        hare = after;
        ++steps;
        ++cycle;
        if (hare == tortoise) break;
        if (cycle == power) {
            tortoise = hare;
            power *= 2;
            cycle = 0;
        }
    }
    // `cycle` entries go round; the tail before them is found by walking
    // two cursors that far apart until they meet.
    tortoise = hare = head;
    for (size_t i = 0; i < cycle; ++i) hare = next(hare);
    size_t tail = 0;
    for (; tortoise != hare; ++tail) {
        tortoise = next(tortoise);
        hare = next(hare);
    }
    return tail + cycle;
}

// The last distinct entry: where the chain ends, or the one whose next is
// an entry met before.
template <class T, class Next> T* LastOfChain(T* head, Next next) {
    size_t n = ChainLength(head, next);
    T* last = head;
    while (n-- > 1) last = next(last);
    return last;
}

} // namespace Vornik
