// Event pumps, keys and cursors of the platform layer (only what the core needs so far).
#pragma once

extern int busy_cursor;

// Sets the busy flag: the arrow with hourglass while it is on.
void cursor_busy(int on);
