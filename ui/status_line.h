// The status line, window 8 (only what the core needs so far).
#pragma once

// Empties the saved and the shown text.
void status_clear();
// Shows msg_buffer, with a beep, in the highlight colours, and restored after a while, as asked.
void status_show_text(int beep, int highlight, int timed);
// The default line in the normal colours.
void status_show_default();
// Warning n (section 2) with a beep in the highlight colours, the line before it back after a while.
void status_show_message_timed(int n);
