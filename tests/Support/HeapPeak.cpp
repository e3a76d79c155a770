#include "tests/Support/HeapPeak.h"

#include <algorithm>
#include <atomic>

// The sanitizer's allocator interface, weak so that builds without it still link.
extern "C" {
int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void *, std::size_t),
                                              void (*free_hook)(const volatile void *)) __attribute__((weak));
std::size_t __sanitizer_get_allocated_size(const volatile void *pointer) __attribute__((weak));
}

namespace tavrix::test {

namespace {

std::atomic<bool> measuring{false};
std::atomic<long long> inUse{0}; // above the start; releases of older blocks take it below 0
std::atomic<long long> peak{0};

void allocated(const volatile void *, std::size_t size)
{
    if (!measuring.load(std::memory_order_relaxed))
        return;
    const long long now = inUse.fetch_add(static_cast<long long>(size)) + static_cast<long long>(size);
    long long highest = peak.load();
    while (now > highest && !peak.compare_exchange_weak(highest, now)) {
    }
}

void released(const volatile void *pointer)
{
    if (measuring.load(std::memory_order_relaxed))
        inUse.fetch_sub(static_cast<long long>(__sanitizer_get_allocated_size(pointer)));
}

// The hooks stay for the life of the process; they count only while a HeapPeak lives.
bool hooked()
{
    static const bool installed = __sanitizer_install_malloc_and_free_hooks && __sanitizer_get_allocated_size
                                  && __sanitizer_install_malloc_and_free_hooks(allocated, released) != 0;
    return installed;
}

} // namespace

HeapPeak::HeapPeak()
{
    inUse = 0;
    peak = 0;
    measuring = hooked();
}

HeapPeak::~HeapPeak()
{
    measuring = false;
}

bool HeapPeak::available()
{
    return hooked();
}

std::size_t HeapPeak::bytes() const
{
    return static_cast<std::size_t>(std::max(0LL, peak.load()));
}

} // namespace tavrix::test
