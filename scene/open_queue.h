// The queue of scene files named by the command files read, waiting to be loaded (only the queue so far).
#pragma once

#include <array>

constexpr int scene_queue_max = 19;

struct scene_queue_rec {
    std::array<char*, scene_queue_max> names{}; // heap copies (mem_alloc)
    int count = 0;
};
extern scene_queue_rec scene_queue;

// Appends a copy of name unless the queue is full or holds it already, in any case.
void opt_queue_scene_file(const char* name);
