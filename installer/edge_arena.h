// The block arena of the installer's edge build: small records taken one after another from 81920-byte
// cleared blocks and given back all at once, never one by one. One arena is current at a time; an arena
// made for a piece of work keeps the previous one to be made current again after it.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr size_t inst_arena_block_size = 81920;

struct inst_arena_block {
    uint8_t* base;          // the data area, cleared when the block was made
    uint8_t* free;          // the next free byte
    uint8_t* end;
    inst_arena_block* next;
};

struct inst_arena {
    inst_arena_block* first;
    inst_arena_block* current;
};

// Makes a new arena with one fresh block current; gives the arena that was current before (or null).
inst_arena* inst_arena_push();
// A block of its own, cleared, linked to nothing.
inst_arena_block* inst_arena_new_block();
// n bytes (raised to a multiple of 4) of the current arena; null when no arena is current or when n is
// more than a block holds. A request that would reach a block's end goes to the next block.
void* inst_arena_alloc(size_t n);
inst_arena* inst_arena_current();
// Makes `arena` current (null: none); gives the one that was.
inst_arena* inst_arena_swap(inst_arena* arena);
// The current arena starts again at its first block; its later blocks are reused as they are reached.
void inst_arena_reset();
// The current arena's blocks and record go back to the heap; no arena is current.
void inst_arena_free();
