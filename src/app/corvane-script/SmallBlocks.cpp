// The tool's own allocator for small blocks.
//
// A compile makes some hundred thousand small objects (syntax nodes' texts, line IDs, string
// table entries), most of them kept to the end of the run, and the general allocator's
// bookkeeping for each was about a seventh of a whole run. Here blocks of up to 256 bytes come
// from pages that each hold blocks of one size, carved in order from one reserved range of
// address space; a freed block goes on its size's list and is the next one handed out. The
// range is only reserved: the system backs what is touched. (Large pages were tried for it and
// made runs slower: each first touch then clears two megabytes.)
//
// The lists are the calling thread's own (a block freed on another thread joins that thread's
// lists), so no allocation takes a lock; blocks left on the lists of a thread that ends stay
// unused. Larger blocks, and every block once the range is used up, come from malloc.
//
// Left out where the sanitizers watch the heap (they must see every block) and off glibc Linux.

#include <cstddef> // defines __GLIBC__ where it applies

#if defined(__linux__) && defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__)

#include <sys/mman.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>

namespace {

constexpr size_t GRAIN = 16;
constexpr size_t LARGEST = 256;
constexpr size_t SIZES = LARGEST / GRAIN;
constexpr size_t PAGE = size_t(64) << 10;
constexpr size_t RANGE = size_t(1) << 30;
constexpr size_t PAGES = RANGE / PAGE;

// Set once, before any block of the range is handed out.
std::atomic<char*> rangeBase{nullptr};
std::atomic<size_t> pagesTaken{0};
// The size of each page's blocks, as an index into the sizes.
uint8_t pageSize[PAGES];

struct ThreadBlocks {
    void* freed[SIZES];
    char* next[SIZES];
    char* end[SIZES];
};
thread_local ThreadBlocks blocks;

char* ReserveRange() {
    void* reserved = mmap(nullptr, RANGE, PROT_READ | PROT_WRITE,
                          MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    return reserved == MAP_FAILED ? nullptr : static_cast<char*>(reserved);
}

void* FromSystem(size_t size) {
    void* block = std::malloc(size ? size : 1);
    if (!block)
        throw std::bad_alloc();
    return block;
}

/// Starts a new page for blocks of size index `index`, or falls back to malloc.
[[gnu::noinline]] void* NewPage(size_t index) {
    static char* const base = [] {
        char* reserved = ReserveRange();
        rangeBase.store(reserved, std::memory_order_release);
        return reserved;
    }();
    size_t size = (index + 1) * GRAIN;
    size_t page = base ? pagesTaken.fetch_add(1, std::memory_order_relaxed) : PAGES;
    if (page >= PAGES)
        return FromSystem(size);
    pageSize[page] = static_cast<uint8_t>(index);
    char* start = base + page * PAGE;
    blocks.next[index] = start + size;
    blocks.end[index] = start + PAGE / size * size;
    return start;
}

inline void* Allocate(size_t size) {
    if (size - 1 >= LARGEST)
        return FromSystem(size);
    size_t index = (size - 1) / GRAIN;
    ThreadBlocks& mine = blocks;
    if (void* block = mine.freed[index]) {
        mine.freed[index] = *static_cast<void**>(block);
        return block;
    }
    if (mine.next[index] != mine.end[index]) {
        void* block = mine.next[index];
        mine.next[index] += (index + 1) * GRAIN;
        return block;
    }
    return NewPage(index);
}

inline void Release(void* block) noexcept {
    auto base = reinterpret_cast<uintptr_t>(rangeBase.load(std::memory_order_relaxed));
    // Below the range the difference wraps around to a large offset.
    uintptr_t offset = reinterpret_cast<uintptr_t>(block) - base;
    if (!base || offset >= RANGE) {
        std::free(block);
        return;
    }
    size_t index = pageSize[offset / PAGE];
    ThreadBlocks& mine = blocks;
    *static_cast<void**>(block) = mine.freed[index];
    mine.freed[index] = block;
}

} // namespace

void* operator new(size_t size) {
    return Allocate(size);
}
void* operator new[](size_t size) {
    return Allocate(size);
}
void* operator new(size_t size, const std::nothrow_t&) noexcept {
    try {
        return Allocate(size);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](size_t size, const std::nothrow_t&) noexcept {
    try {
        return Allocate(size);
    } catch (...) {
        return nullptr;
    }
}
void operator delete(void* block) noexcept {
    Release(block);
}
void operator delete[](void* block) noexcept {
    Release(block);
}
void operator delete(void* block, size_t) noexcept {
    Release(block);
}
void operator delete[](void* block, size_t) noexcept {
    Release(block);
}
void operator delete(void* block, const std::nothrow_t&) noexcept {
    Release(block);
}
void operator delete[](void* block, const std::nothrow_t&) noexcept {
    Release(block);
}

#endif
