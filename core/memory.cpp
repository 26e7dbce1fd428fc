/*
 * Meters malloc against a byte budget and turns a refusal into paging. The heap_ functions return
 * null when the budget, a forced refusal or malloc says no; mem_alloc answers that null by calling
 * vm_page_out and trying again until it has a block. All of them share g_heap, whose live total
 * moves with every block made, resized or freed.
 */
#include "core/memory.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "core/messages.h"
#include "core/paged_array.h"
#include "core/program.h"

namespace {

// Every block carries its size in front, so that the live total is exact.
constexpr size_t header_size = 16;

struct heap_state {
    int64_t budget = -1; // -1 until first use: then half of physical memory
    // Sum of the requested sizes, without the headers.
    int64_t live = 0;
    int refuse = 0;
};
heap_state g_heap;

int64_t default_budget() {
    long pages = sysconf(_SC_PHYS_PAGES);
    long page = sysconf(_SC_PAGESIZE);
    if (pages <= 0 || page <= 0) return INT64_MAX / 4;
    return static_cast<int64_t>(pages) * page / 2;
}

// With a budget of 100 and 90 live, 10 more pass and 11 are refused. Shrinking passes even over
// budget, but a forced refusal is used up first, whatever the size.
bool refused(int64_t extra) {
    if (g_heap.budget < 0) g_heap.budget = default_budget();
    if (g_heap.refuse > 0) {
        --g_heap.refuse;
        return true;
    }
    return extra > 0 && g_heap.live + extra > g_heap.budget;
}

size_t block_size(void* p) {
    size_t n;
    std::memcpy(&n, static_cast<char*>(p) - header_size, sizeof n);
    return n;
}

} // namespace

void mem_set_budget(int64_t bytes) { g_heap.budget = bytes; }
int64_t mem_budget() {
    if (g_heap.budget < 0) g_heap.budget = default_budget();
    return g_heap.budget;
}
int64_t mem_live_bytes() { return g_heap.live; }
void mem_refuse_next(int n) { g_heap.refuse = n; }

void* heap_try_alloc(size_t size) {
    // The overflow test comes first, so an impossible size uses up no forced refusal.
    if (size > SIZE_MAX - header_size || refused(static_cast<int64_t>(size))) return nullptr;
    char* raw = static_cast<char*>(std::malloc(size + header_size));
    if (!raw) return nullptr;
    std::memcpy(raw, &size, sizeof size);
    g_heap.live += static_cast<int64_t>(size);
    return raw + header_size;
}

void* heap_try_realloc(void* p, size_t size) {
    if (!p) return heap_try_alloc(size);
    size_t old = block_size(p);
    if (size > SIZE_MAX - header_size ||
        refused(static_cast<int64_t>(size) - static_cast<int64_t>(old)))
        return nullptr;
    char* raw = static_cast<char*>(std::realloc(static_cast<char*>(p) - header_size, size + header_size));
    // The old block is still valid here, and still counted.
    if (!raw) return nullptr;
    std::memcpy(raw, &size, sizeof size);
    g_heap.live += static_cast<int64_t>(size) - static_cast<int64_t>(old);
    return raw + header_size;
}

void heap_free(void* p) {
    if (!p) return;
    // The size must be read before the block goes.
    g_heap.live -= static_cast<int64_t>(block_size(p));
    std::free(static_cast<char*>(p) - header_size);
}

void* mem_alloc(size_t size) {
    if (size == 0) {
        if (g_profile.strict_allocation) err_fatal("Invalid allocation (0)\n");
        size = 1;
    }
    for (;;) {
        if (void* p = heap_try_alloc(size)) return p;
        // A request of exactly vm_page_size gets the evicted page's frame itself, already counted
        // in live; other sizes get null and loop.
        if (void* frame = vm_page_out(size)) return frame;
    }
}

void mem_free(void* p) { heap_free(p); }

void* mem_realloc(void* p, size_t size) {
    if (!p) return mem_alloc(size);
    if (size == 0) {
        if (g_profile.strict_allocation) err_fatal("Invalid allocation (0)\n");
        size = 1;
    }
    // Make room first: the paging happens here, the resize itself may still be refused.
    mem_free(mem_alloc(size));
    // On null, p is untouched and still the caller's to free.
    return heap_try_realloc(p, size);
}
