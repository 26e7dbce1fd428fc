// Growable work arrays on the system's heap: they count against its budget and page out paged arrays
// when the heap refuses, like every other allocation, and free themselves when a read is abandoned.
#pragma once

#include <cstddef>
#include <vector>

#include "core/memory.h"

template <class T>
struct heap_allocator {
    using value_type = T;
    heap_allocator() = default;
    template <class U>
    heap_allocator(const heap_allocator<U>&) {}
    T* allocate(size_t n) { return static_cast<T*>(mem_alloc(n * sizeof(T))); }
    void deallocate(T* p, size_t) { mem_free(p); }
    template <class U>
    bool operator==(const heap_allocator<U>&) const { return true; }
};

template <class T>
using heap_vector = std::vector<T, heap_allocator<T>>;
