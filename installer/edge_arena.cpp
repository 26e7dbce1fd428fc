/*
 * Hands out small records by moving a free pointer along a chain of blocks and takes them all back
 * together. Allocation, reset and freeing act on the one current arena. Whoever pushes an arena
 * holds the displaced one and must swap it back after inst_arena_free, which leaves none current.
 */
#include "installer/edge_arena.h"

#include <cstring>

#include "core/memory.h"

namespace {

inst_arena* current_arena = nullptr;

} // namespace

inst_arena_block* inst_arena_new_block() {
    auto* b = static_cast<inst_arena_block*>(mem_alloc(sizeof(inst_arena_block)));
    b->base = static_cast<uint8_t*>(mem_alloc(inst_arena_block_size));
    std::memset(b->base, 0, inst_arena_block_size);
    b->free = b->base;
    b->end = b->base + inst_arena_block_size;
    b->next = nullptr;
    return b;
}

inst_arena* inst_arena_push() {
    auto* a = static_cast<inst_arena*>(mem_alloc(sizeof(inst_arena)));
    a->first = a->current = inst_arena_new_block();
    return inst_arena_swap(a);
}

void* inst_arena_alloc(size_t n) {
    inst_arena* a = current_arena;
    if (!a || n > inst_arena_block_size) return nullptr;
    n = (n + 3) & ~size_t(3);
    inst_arena_block* b = a->current;
    // Only a request that ends strictly before the block's end is served from it.
    if (n < size_t(b->end - b->free)) {
        void* p = b->free;
        b->free += n;
        return p;
    }
    // A block left from before a reset is rewound but not cleared again, so its records still hold
    // old bytes and callers must fill in each field.
    if (b->next)
        b->next->free = b->next->base;
    else
        b->next = inst_arena_new_block();
    a->current = b = b->next;
    // A request for the full 81920 bytes ends here even from a fresh block, and puts free at end.
    b->free = b->base + n;
    return b->base;
}

inst_arena* inst_arena_current() { return current_arena; }

inst_arena* inst_arena_swap(inst_arena* arena) {
    inst_arena* before = current_arena;
    current_arena = arena;
    return before;
}

void inst_arena_reset() {
    if (!current_arena) return;
    current_arena->current = current_arena->first;
    current_arena->first->free = current_arena->first->base;
}

void inst_arena_free() {
    inst_arena* a = current_arena;
    if (!a) return;
    for (inst_arena_block* b = a->first; b;) {
        // The link is read first because it goes away with the block's record.
        inst_arena_block* next = b->next;
        mem_free(b->base);
        mem_free(b);
        b = next;
    }
    mem_free(a);
    current_arena = nullptr;
}
