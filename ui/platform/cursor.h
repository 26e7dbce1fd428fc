// The mouse cursor: the cursor table of 27 shapes, the current index and the busy cursor. Indexes below
// 10 and the indexes 16 and 18 are system cursors, the others the program's own cursor pictures.
#pragma once

#include <array>

constexpr int cursor_count = 27;

// Identifiers of the system cursors; the program cursors are numbered 101 to 113.
constexpr int cursor_id_arrow = 32512;
constexpr int cursor_id_text_beam = 32513;
constexpr int cursor_id_size_all = 32640;
constexpr int cursor_id_no_entry = 32648;
constexpr int cursor_id_busy_arrow = 32650;  // the arrow with an hourglass

extern std::array<int, cursor_count> cursor_table;
// Fills the table for the running program: the installer's index 18 is program cursor 101, shown as the
// program's own picture (no system cursor has that number).
void cursor_table_fill();

extern int busy_cursor;       // the busy cursor is on
extern int win_cursor_index;  // the current index
extern int cursor_shown;      // the index whose shape is on screen, -1 before any

// 16 x 16: '#' black, '.' white, ' ' transparent; the hot spot is the pixel that points.
struct cursor_picture {
    int number;
    int hot_x, hot_y;
    std::array<const char*, 16> rows;
};
// Null for a number that is not a program cursor.
const cursor_picture* cursor_picture_of(int number);
// The installer's icon (resource 1), drawn as the cursors are; its hot spot means nothing.
const cursor_picture& program_icon_picture();
// Gives the icon picture to the backend ('#' black, '.' white, ' ' transparent as 0xFFFFFFFF).
void plat_show_program_icon();
bool cursor_id_is_system(int id);

// Shows the shape of an index without making it current.
void cursor_show(int index);
int cursor_set(int index);
void cursor_busy(int on);

// Hooks without effect on this platform.
void cursor_show_stub();
void cursor_shape_stub(int code);
int cursor_shape_get_stub();
