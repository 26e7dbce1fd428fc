// Cut, copy and paste of materials, and the render view copied as a picture (commands 21 to 23 and 25).
// Stand-ins until the clipboard is built: the calls are only recorded.
#pragma once

void mat_edit_cut();
void mat_edit_copy();
void mat_edit_paste();
void mat_edit_copy_image();
// Empties the clipboard (start-up).
void mat_clipboard_reset();
