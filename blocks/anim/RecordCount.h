// A count of records, checked against the bytes left with the records' real
// smallest size. The shared count check can only assume one byte per record,
// which lets a damaged count ask for far more memory than the file could fill.
#pragma once

#include "core/Archive.h"

#include <cstddef>
#include <type_traits>

namespace Vornik {

template <class A, class N, class C>
void RecordCount(A& a, const char* label, N& n, C& records, size_t minRecordSize) {
    if constexpr (std::is_same_v<A, ReadArchive>) {
        const size_t at = a.in.Tell();
        N peek{};
        Codec<N>::Read(a.in, peek, a.version);
        a.in.CheckCount(static_cast<uint64_t>(peek), minRecordSize, label);
        a.in.Seek(at);
    }
    a.count(label, n, records);
}

} // namespace Vornik
