// What the fuzz targets share: a bound on the memory one read may take.
#pragma once

#include <cstddef>

namespace fuzz {

// While one lives, every allocation is counted; when it goes, a peak of
// bytes held beyond what was held at its start that exceeds
// kAllocationFactor times the input size (plus a small fixed allowance) is a
// finding: a read must never ask for memory its input could not fill. The
// factor leaves room for the listing of the block before a bad position,
// which the reader prints as it fails.
inline constexpr size_t kAllocationFactor = 64;
inline constexpr size_t kAllocationAllowance = 64 * 1024;

class AllocationBound {
public:
    AllocationBound(const char* what, size_t inputSize);
    ~AllocationBound();
    AllocationBound(const AllocationBound&) = delete;
    AllocationBound& operator=(const AllocationBound&) = delete;

private:
    const char* what_;
    size_t inputSize_;
};

} // namespace fuzz
