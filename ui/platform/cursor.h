// The mouse cursor: the current index of the cursor table and the busy cursor.
#pragma once

extern int busy_cursor;       // the busy cursor is on
extern int win_cursor_index;  // the current index
extern int cursor_shown;      // the index whose shape is on screen

// Shows the shape of an index without making it current.
void cursor_show(int index);
int cursor_set(int index);
// Sets the busy flag; the current index is kept.
void cursor_busy(int on);
