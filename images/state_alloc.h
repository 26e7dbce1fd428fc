// Format states live on the system's heap, which never refuses.
#pragma once

#include <cstdint>
#include <new>

#include "core/memory.h"

template <class T>
T* img_state_new() {
    return new (mem_alloc(sizeof(T))) T{};
}

template <class T>
void img_state_free(T* p) {
    if (!p) return;
    p->~T();
    mem_free(p);
}

// A zero-filled colour map of 256 entries: every 8-bit index has a colour.
inline int32_t* img_palette_new() {
    auto* map = static_cast<int32_t*>(mem_alloc(256 * sizeof(int32_t)));
    for (int i = 0; i < 256; ++i) map[i] = 0;
    return map;
}
