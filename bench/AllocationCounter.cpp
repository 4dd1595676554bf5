#include "bench/AllocationCounter.h"

#include <execinfo.h>
#include <unistd.h>

#include <atomic>
#include <cstddef>
#include <cstdio>

// glibc's own entry points; the definitions below interpose malloc for every library of the process.
extern "C" {
void* __libc_malloc(std::size_t);
void* __libc_calloc(std::size_t, std::size_t);
void* __libc_realloc(void*, std::size_t);
void* __libc_memalign(std::size_t, std::size_t);
void __libc_free(void*);
}

namespace {
std::atomic<long> g_count{0};
std::atomic<int> g_trace_left{0};
thread_local bool t_tracing = false;

// Writes the call stack of this allocation to stderr without allocating (backtrace is primed first).
void Trace(std::size_t n) {
    t_tracing = true;
    char line[64];
    const int len = std::snprintf(line, sizeof line, "---- allocation of %zu bytes\n", n);
    if (len > 0) (void)!write(2, line, static_cast<std::size_t>(len));
    void* frames[32];
    backtrace_symbols_fd(frames, backtrace(frames, 32), 2);
    t_tracing = false;
}

inline void Count(std::size_t n = 0) {
    g_count.fetch_add(1, std::memory_order_relaxed);
    if (g_trace_left.load(std::memory_order_relaxed) > 0 && !t_tracing &&
        g_trace_left.fetch_sub(1, std::memory_order_relaxed) > 0)
        Trace(n);
}
}  // namespace

extern "C" {
void* malloc(std::size_t n) {
    Count(n);
    return __libc_malloc(n);
}
void* calloc(std::size_t n, std::size_t size) {
    Count(n * size);
    return __libc_calloc(n, size);
}
void* realloc(void* p, std::size_t n) {
    Count(n);
    return __libc_realloc(p, n);
}
void free(void* p) {
    __libc_free(p);
}
void* memalign(std::size_t alignment, std::size_t n) {
    Count();
    return __libc_memalign(alignment, n);
}
void* aligned_alloc(std::size_t alignment, std::size_t n) {
    Count();
    return __libc_memalign(alignment, n);
}
int posix_memalign(void** out, std::size_t alignment, std::size_t n) {
    Count();
    void* p = __libc_memalign(alignment, n);
    if (!p) return 12;  // ENOMEM
    *out = p;
    return 0;
}
}

namespace wobble::bench {

long AllocationCount() {
    return g_count.load(std::memory_order_relaxed);
}

void TraceNextAllocations(int n) {
    void* frames[4];
    backtrace(frames, 4);  // its first call loads the unwinder, which allocates
    g_trace_left.store(n, std::memory_order_relaxed);
}

}  // namespace wobble::bench
