#pragma once
// Counts heap allocations of the whole process at the C level (malloc, calloc, realloc and the aligned
// forms), so allocations inside SDL, FreeType and the C++ library are seen as well as operator new.
namespace wobble::bench {

long AllocationCount();
// Writes the call stacks of the next n allocations to stderr (finding what allocates in a steady frame;
// the benchmarks do it for WOBBLE_ALLOC_TRACE=n).
void TraceNextAllocations(int n);

}  // namespace wobble::bench
