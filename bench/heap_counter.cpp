/*
 * Replaces the process's malloc family with wrappers that forward to glibc's own `__libc_*` entry
 * points and count each block's usable size into a running total and its high-water mark. Each
 * change goes first into a per-thread pending sum. That sum is flushed into the shared atomics
 * only once it reaches ±64 KiB. The peak only rises through a compare-exchange loop, and
 * `resetPeak` lowers it to the current total.
 */
#include "heap_counter.h"

#include <malloc.h>

#include <atomic>
#include <cerrno>
#include <cstddef>

extern "C" {
// glibc's allocator entry points are called directly, so that the wrappers below, which take the
// public names, do not call themselves.
void *__libc_malloc(size_t size);
void __libc_free(void *p);
void *__libc_realloc(void *p, size_t size);
void *__libc_calloc(size_t count, size_t size);
void *__libc_memalign(size_t alignment, size_t size);
}

namespace {

std::atomic<std::int64_t> g_current{0};
std::atomic<std::int64_t> g_peak{0};

// Each thread sums its own changes and passes them on in steps of this size, so that threads
// allocating at once do not all write the same counter on every call. The figures are exact to
// within this much per thread.
constexpr std::int64_t kStep = 64 * 1024;
// Between calls this stays strictly inside (-kStep, kStep). Example: three 1000-byte blocks leave
// 3000 here and touch no atomic.
thread_local std::int64_t t_pending = 0;

void change(std::int64_t bytes)
{
    t_pending += bytes;
    if (t_pending < kStep && t_pending > -kStep)
        return;
    const std::int64_t delta = t_pending;
    t_pending = 0;
    // `now` is the total right after this thread's flush, which is the value compared against the
    // peak.
    const std::int64_t now = g_current.fetch_add(delta, std::memory_order_relaxed) + delta;
    std::int64_t peak = g_peak.load(std::memory_order_relaxed);
    // On failure `compare_exchange_weak` reloads `peak`. The loop therefore ends once our value is
    // stored or another thread has stored a larger one.
    while (now > peak && !g_peak.compare_exchange_weak(peak, now, std::memory_order_relaxed)) {
    }
}

void added(void *p)
{
    // The usable size can exceed the size asked for, but it is the same figure `removed` subtracts
    // later, so a freed block nets to zero.
    if (p)
        change(std::int64_t(malloc_usable_size(p)));
}

void removed(void *p)
{
    if (p)
        change(-std::int64_t(malloc_usable_size(p)));
}

} // namespace

namespace heap_counter {

std::int64_t currentBytes()
{
    return g_current.load(std::memory_order_relaxed);
}

std::int64_t peakBytes()
{
    return g_peak.load(std::memory_order_relaxed);
}

void resetPeak()
{
    g_peak.store(g_current.load(std::memory_order_relaxed), std::memory_order_relaxed);
}

} // namespace heap_counter

extern "C" {

void *malloc(size_t size)
{
    void *p = __libc_malloc(size);
    added(p);
    return p;
}

void free(void *p)
{
    removed(p);
    __libc_free(p);
}

void *calloc(size_t count, size_t size)
{
    void *p = __libc_calloc(count, size);
    added(p);
    return p;
}

void *realloc(void *old, size_t size)
{
    // The old block's size is read before the call, since the pointer may not be queried once
    // realloc has moved or freed it.
    const std::int64_t before = old ? std::int64_t(malloc_usable_size(old)) : 0;
    void *p = __libc_realloc(old, size);
    // On success the old size goes and the new block's size comes, whether or not the block moved.
    if (p) {
        change(-before);
        added(p);
    } else if (size == 0) {
        change(-before); // realloc(p, 0) freed it
    }
    return p;
}

void *memalign(size_t alignment, size_t size)
{
    void *p = __libc_memalign(alignment, size);
    added(p);
    return p;
}

void *aligned_alloc(size_t alignment, size_t size)
{
    // Routing through `memalign` makes each of these aligned variants count the block exactly
    // once.
    return memalign(alignment, size);
}

int posix_memalign(void **out, size_t alignment, size_t size)
{
    void *p = memalign(alignment, size);
    if (!p)
        return ENOMEM;
    *out = p;
    return 0;
}

void *valloc(size_t size)
{
    return memalign(4096, size);
}

void *pvalloc(size_t size)
{
    // Rounds up to a multiple of 4096: 5000 gives (5000 + 4095) & ~4095 = 8192.
    return memalign(4096, (size + 4095) & ~size_t(4095));
}

} // extern "C"
