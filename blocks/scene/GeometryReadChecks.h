// Reading sizes every row of a list of lists before it reads any of them, and
// a record list before its records, so the total a file announces is checked
// against the bytes left first: a corrupt count must not allocate gigabytes.
#pragma once

#include "core/Archive.h"

#include <cstdint>
#include <type_traits>

namespace Vornik {

// `elements` is a callable giving the number of elements announced; only
// reading calls it.
template <class A, class F>
void CheckReadTotal(A& a, F&& elements, size_t minElementSize, const char* label) {
    if constexpr (std::is_same_v<A, ReadArchive>)
        a.in.CheckCount(static_cast<uint64_t>(elements()), minElementSize, label);
}

} // namespace Vornik
