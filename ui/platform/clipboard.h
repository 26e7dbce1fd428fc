// The image clipboard: the render view's client area copied as a picture. On X11 (when a display can be
// opened) the program owns the CLIPBOARD selection and serves the picture as "image/bmp", written by our
// BMP writer, from a thread of its own with its own connection, so that other programs can paste it while
// the program is busy. The last copy is also kept here, whatever the display.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct clipboard_record {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels; // 0x00RRGGBB, top-down
    std::string bmp;              // the file served
    bool on_display = false;      // the X selection is ours
};
extern clipboard_record clipboard;

// Copies the client area of the render window; without one, the rotating beep and 0.
int win_copy_view_to_clipboard();
// Puts a top-down picture on the clipboard; false when it cannot be made.
bool clipboard_set_image(const uint32_t* pixels, int width, int height);
// Gives the selection up and ends the serving thread (at the end of the run).
void clipboard_stop();
