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

// Asks before a new scene replaces the loaded one: 1 to go on (only the answer so far: always 1).
int opt_confirm_replace_scene(int ask);
// Loads every queued file: databases first, in queue order, then the import files (only that so far).
void opt_load_queued_scenes();
// Reloads the background pictures the files read have named (only the call so far).
void opt_reload_background_images();
