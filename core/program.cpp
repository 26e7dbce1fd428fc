/*
 * Holds the one g_profile that shared modules read, and the way out of the program. Each fill
 * function replaces the whole profile, so no setting of the other program survives a switch.
 * program_end gives an installed hook its turn before the process exits.
 */
#include "core/program.h"

#include <cstdlib>
#include <string>

#include "app/run.h"
#include "installer/run.h"

// In force until a fill function runs: the renderer's values except exit_sequence, which is still
// null and must not be called yet.
program_profile g_profile = {
    .installer = false,
    .swap_name_format = "swapom%d.tmp",
    .resource_prefix = "quilva",
    .defaults_file = "Quilvar.def",
    .page_pool_block = 100,
    .ring_pool_block = 70,
    .menu_arena_size = 5000,
    .spare_frames = true,
    .strict_allocation = false,
    .exit_sequence = nullptr,
    .prefs_files = {"Quilvar.prf", nullptr, nullptr},
    .writes_prefs = true,
    .scene_reset_full = true,
};

void profile_fill_renderer() {
    g_profile = program_profile{
        .installer = false,
        .swap_name_format = "swapom%d.tmp",
        .resource_prefix = "quilva",
        .defaults_file = "Quilvar.def",
        .page_pool_block = 100,
        .ring_pool_block = 70,
        .menu_arena_size = 5000,
        .spare_frames = true,
        .strict_allocation = false,
        .exit_sequence = app_quit,
        .prefs_files = {"Quilvar.prf", nullptr, nullptr},
        .writes_prefs = true,
        .scene_reset_full = true,
    };
}

void profile_fill_installer() {
    // The installer's names come from its resource-name builder, kept past its next call.
    static const std::string prefix = inst_resource_name("");
    static const std::string defaults = inst_resource_name(".def");
    // Only the c_str() pointers go into the profile, so both strings have to be static; locals
    // would leave them dangling on return.
    g_profile = program_profile{
        .installer = true,
        .swap_name_format = "swap%d.tmp",
        .resource_prefix = prefix.c_str(),
        .defaults_file = defaults.c_str(),
        .page_pool_block = 500,
        .ring_pool_block = 100,
        .menu_arena_size = 6000,
        .spare_frames = false,
        .strict_allocation = true,
        .exit_sequence = inst_exit,
        .prefs_files = {"Quilvar.prf", "Quilvars2.pref", "Quilva.prf"},
        .writes_prefs = false,
        .scene_reset_full = false,
    };
}

static program_end_hook g_end_hook = nullptr;

void program_set_end_hook(program_end_hook hook) { g_end_hook = hook; }

// A hook that returns does not prevent the exit; one that throws passes control to an outer
// handler instead.
void program_end(int code) {
    if (g_end_hook) g_end_hook(code);
    std::exit(code);
}
