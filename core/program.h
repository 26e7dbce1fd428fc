// The program profile: what differs between the renderer and the installer, which are built from the same
// modules. Each entry point fills it before anything else runs.
#pragma once

#include <cstdint>

struct program_profile {
    bool installer;                  // the installer's build of a shared module
    const char* swap_name_format;    // "swapom%d.tmp" / "swap%d.tmp"
    const char* resource_prefix;     // "quilva" / "quilvar"
    const char* defaults_file;       // "Quilvar.def" / "quilvar.def"
    int32_t page_pool_block;         // page records per pool block: 100 / 500
    int32_t ring_pool_block;         // ring-list nodes per pool block: 70 / 100
    int32_t menu_arena_size;         // bytes of the menus' arena: 5000 / 6000
    bool spare_frames;               // frames come from the spare store in batches (renderer only)
    bool strict_allocation;          // a zero-size request and an unlock of an unlocked page are fatal
    void (*exit_sequence)(int code); // app_quit / inst_exit: the program's own ordered end
    // The preferences files tried in turn at start-up (the first that opens is read); the renderer writes
    // the first of them, the installer writes none.
    const char* prefs_files[3];
    bool writes_prefs;
    // The renderer's scene reset also resets the render settings and makes the swap file and the scene
    // arrays anew; the installer's leaves both to its own run.
    bool scene_reset_full;
};

extern program_profile g_profile;

// The profile each program fills at its entry (tests switch between them).
void profile_fill_renderer();
void profile_fill_installer();

// The last step of every end of the program. Tests replace it so that an end becomes an event they catch.
using program_end_hook = void (*)(int code);
[[noreturn]] void program_end(int code);
void program_set_end_hook(program_end_hook hook);
