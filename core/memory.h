// The allocator that never fails: when the heap refuses, unlocked pages of paged arrays go to swap files
// and the request is tried again.
#pragma once

#include <cstddef>
#include <cstdint>

void* mem_alloc(size_t size);
void mem_free(void* p);
void* mem_realloc(void* p, size_t size);

// The heap works against a budget so that its refusal is real (Linux over-commits and would never refuse).
// By default the budget is half of physical memory.
void mem_set_budget(int64_t bytes);
int64_t mem_budget();
int64_t mem_live_bytes();
// The next n heap requests are refused, whatever the budget.
void mem_refuse_next(int n);

// The heap itself, without paging: nullptr when refused.
void* heap_try_alloc(size_t size);
void* heap_try_realloc(void* p, size_t size);
void heap_free(void* p);
