#pragma once
// Counts heap allocations of the whole process at the C level (malloc, calloc, realloc and the aligned
// forms), so allocations inside SDL, FreeType and the C++ library are seen as well as operator new.
namespace wobble::bench {

long AllocationCount();

}  // namespace wobble::bench
