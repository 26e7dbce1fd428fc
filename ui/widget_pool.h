// The record pools of the toolkit: a free list refilled with a whole block of records whenever it is empty.
// Blocks are never given back to the heap; a record taken is cleared first.
#pragma once

#include <cstddef>
#include <new>

#include "core/memory.h"

namespace wid_pool_detail {

// The chain of blocks, each one of these before its records.
struct block_head {
    void* next;
};
constexpr size_t head_room = alignof(std::max_align_t) > sizeof(block_head) ? alignof(std::max_align_t)
                                                                             : sizeof(block_head);

} // namespace wid_pool_detail

// State has free (T*), blocks (void*), block_count and live; Link is the member that chains free records.
template <typename T, T* T::*Link, typename State>
T* pool_take(State& pool, int block_size) {
    using namespace wid_pool_detail;
    static_assert(alignof(T) <= alignof(std::max_align_t));
    if (!pool.free) {
        const int n = block_size > 0 ? block_size : 1;
        char* mem = static_cast<char*>(mem_alloc(head_room + sizeof(T) * size_t(n)));
        new (mem) block_head{pool.blocks};
        pool.blocks = mem;
        ++pool.block_count;
        T* records = reinterpret_cast<T*>(mem + head_room);
        for (int i = n - 1; i >= 0; --i) {
            T* r = new (&records[i]) T{};
            r->*Link = pool.free;
            pool.free = r;
        }
    }
    T* r = pool.free;
    pool.free = r->*Link;
    *r = T{};
    ++pool.live;
    return r;
}

template <typename T, T* T::*Link, typename State>
void pool_give(State& pool, T* r) {
    r->*Link = pool.free;
    pool.free = r;
    --pool.live;
}
