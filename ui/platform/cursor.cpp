/*
 * Translates the program's cursor indexes into cursor numbers and passes them to the current
 * backend. cursor_set moves the current index, while cursor_show changes only what is displayed,
 * and cursor_busy uses the latter so that the current index stays as it was. cursor_table_fill
 * reads the installer flag from g_profile, so it has to run after that profile is set.
 */
#include "ui/platform/cursor.h"

#include "core/program.h"
#include "ui/platform/platform.h"

namespace {
constexpr int installer_index = 18;
constexpr int installer_cursor = 101;

constexpr std::array<int, cursor_count> renderer_cursors = {
    cursor_id_arrow,                                       // 0
    cursor_id_busy_arrow, cursor_id_busy_arrow, cursor_id_busy_arrow, cursor_id_busy_arrow,
    cursor_id_busy_arrow, cursor_id_busy_arrow, cursor_id_busy_arrow, cursor_id_busy_arrow,  // 1-8
    cursor_id_text_beam,                                   // 9
    101, 102, 105, 106, 103, 104,                          // 10-15
    cursor_id_no_entry,                                    // 16
    107,                                                   // 17
    cursor_id_size_all,                                    // 18
    112, 112,                                              // 19, 20
    108, 109, 110, 111,                                    // 21-24
    101,                                                   // 25
    113,                                                   // 26
};

} // namespace

std::array<int, cursor_count> cursor_table = renderer_cursors;

// Copies the whole renderer table first, so a later call with the installer flag off also brings
// index 18 back to the size-all cursor.
void cursor_table_fill() {
    cursor_table = renderer_cursors;
    if (g_profile.installer) cursor_table[installer_index] = installer_cursor;
}

int busy_cursor = 0;
int win_cursor_index = 0;
int cursor_shown = -1;

bool cursor_id_is_system(int id) { return id >= 32512; }

void cursor_show(int index) {
    if (index < 0 || index >= cursor_count) return;
    cursor_shown = index;
    // Without a backend nothing is displayed, but cursor_shown has already recorded the index.
    if (plat_backend* b = plat_current()) b->show_cursor(cursor_table[static_cast<size_t>(index)]);
}

// Gives 1 in every case, so a caller cannot tell a refusal from a change; a request made while
// busy is dropped, not kept for later.
int cursor_set(int index) {
    // An index outside the table would read past it.
    if (busy_cursor || index == win_cursor_index || index < 0 || index >= cursor_count) return 1;
    win_cursor_index = index;
    cursor_show(index);
    return 1;
}

void cursor_busy(int on) {
    busy_cursor = on ? 1 : 0;
    cursor_show(on ? 1 : 0);
}

void cursor_show_stub() {}
void cursor_shape_stub(int) {}
int cursor_shape_get_stub() { return 0; }
