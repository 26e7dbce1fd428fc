#include "ui/platform/cursor.h"

int busy_cursor = 0;
int win_cursor_index = 0;
int cursor_shown = 0;

void cursor_show(int index) { cursor_shown = index; }

int cursor_set(int index) {
    if (busy_cursor || index == win_cursor_index) return 1;
    win_cursor_index = index;
    cursor_show(index);
    return 1;
}

// The hourglass shape comes with the cursor table; the flag already keeps cursor_set from changing it.
void cursor_busy(int on) { busy_cursor = on ? 1 : 0; }
