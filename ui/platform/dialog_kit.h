// What the layer's own modal dialogs (the file chooser, the print dialogs) share: a captioned window above
// every program window, its buttons and lists drawn in the frame font, and the modal loop that gives the
// dialog every input until it is done while other windows still get their paints.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "ui/platform/native_msg.h"
#include "ui/platform/surface.h"

struct dialog_rect {
    int x = 0, y = 0, w = 0, h = 0;
    bool holds(int px, int py) const { return px >= x && px < x + w && py >= y && py < y + h; }
};

constexpr uint32_t dialog_face = 0xC0C0C0;
constexpr uint32_t dialog_ink = 0x000000;
constexpr uint32_t dialog_paper = 0xFFFFFF;
constexpr uint32_t dialog_selection = 0x000080;
constexpr uint32_t dialog_notice_ink = 0xA00000;

// A dialog window of that client size centred on the screen (cut to the screen), of a class whose
// procedure is `proc`, registered on first use; 0 when it cannot be made.
int dialog_open(const char* class_name, native_proc proc, const char* title, int width,
                int height);
void dialog_close(int hwnd);

int dialog_line_height();
// Drawing into the dialog's client area; texts are cut to the width they are given.
void dialog_text(int hwnd, int x, int y, int width, const std::string& text, uint32_t colour);
void dialog_button(int hwnd, const dialog_rect& r, const char* label);
void dialog_box(int hwnd, const dialog_rect& r, uint32_t fill);
// A list of lines from `first`, the selected one highlighted; gives how many lines fit.
int dialog_list(int hwnd, const dialog_rect& r, const std::vector<std::string>& lines, int first, int selected);

// Runs until done() or until no input can come any more (headless input run out); true when done.
// on_open runs once before the first message.
bool dialog_run(int hwnd, const std::function<bool()>& done, const std::function<void()>& on_open);

// The dialog's client point in screen coordinates (for tests that click it).
void dialog_to_screen(int hwnd, int& x, int& y);
