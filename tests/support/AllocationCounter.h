#pragma once
// Counts the heap allocations a test or benchmark program makes while counting is switched on.
// Include it in exactly one source file of the program: it replaces the program's operator new
// and operator delete, which may be defined only once.

#include <atomic>
#include <cstdlib>
#include <new>

namespace corvane::testing {

/// Whether allocations are being counted, and how many have been since the count was reset.
inline std::atomic<bool> countingAllocations{false};
inline std::atomic<long long> allocationCount{0};

} // namespace corvane::testing

// Not inlined: the compiler would otherwise see free() given what operator new returned and warn
// of a mismatch that is none (operator new takes the memory from malloc).
[[gnu::noinline]] void* operator new(std::size_t size) {
    if (corvane::testing::countingAllocations.load(std::memory_order_relaxed))
        corvane::testing::allocationCount.fetch_add(1, std::memory_order_relaxed);
    if (void* pointer = std::malloc(size ? size : 1))
        return pointer;
    throw std::bad_alloc();
}
[[gnu::noinline]] void operator delete(void* pointer) noexcept {
    std::free(pointer);
}
[[gnu::noinline]] void operator delete(void* pointer, std::size_t) noexcept {
    std::free(pointer);
}
