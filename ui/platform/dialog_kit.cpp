/*
 * Puts up modal dialogs as compositor windows, draws text, boxes, buttons and lists straight into
 * their client pixels, and runs their message loop. The drawing functions mark the frame as
 * changed, and dialog_run presents it when native_get has no message to give. A caller opens the
 * window, draws its first contents, runs the loop and then closes the window, since dialog_run
 * does not destroy it.
 */
#include "ui/platform/dialog_kit.h"

#include <algorithm>

#include "ui/platform/compositor.h"
#include "ui/platform/draw_port.h"
#include "ui/platform/fonts.h"
#include "ui/platform/platform.h"
#include "ui/platform/raster.h"

namespace {

// Decides what the modal loop withholds from other windows; types not listed, such as paints,
// still reach them.
bool is_input(msg_type t) {
    switch (t) {
    case msg_type::mouse_move:
    case msg_type::lbutton_down:
    case msg_type::lbutton_up:
    case msg_type::nc_mouse_move:
    case msg_type::nc_lbutton_down:
    case msg_type::nc_lbutton_up:
    case msg_type::key_down:
    case msg_type::key_up:
    case msg_type::character:
    case msg_type::command:
    case msg_type::system_command:
    case msg_type::close:
    case msg_type::drop_files: return true;
    default: return false;
    }
}

// The part of the text that fits the width.
size_t fitting(int font, const std::string& text, int width) {
    int w = 0;
    size_t n = 0;
    while (n < text.size()) {
        const int c = font_char_width(font, static_cast<unsigned char>(text[n]));
        // Only whole characters count: the first one that would cross the width ends the text.
        if (w + c > width) break;
        w += c;
        ++n;
    }
    return n;
}

} // namespace

int dialog_open(const char* class_name, native_proc proc, const char* title, int width, int height) {
    // A class that is already registered keeps its procedure, and `proc` is then ignored.
    if (!native_class_proc(class_name) && !native_register_class(class_name, proc)) return 0;
    const int screen_w = draw_port.screen_width, screen_h = draw_port.screen_height;
    // The inner max keeps the upper bound at 1 or more on a tiny screen, because std::clamp is
    // undefined when its bounds are reversed.
    width = std::clamp(width, 1, std::max(1, screen_w - 2 * border_width));
    height = std::clamp(height, 1, std::max(1, screen_h - caption_height - 2 * border_width));
    native_create_args a;
    a.class_name = class_name;
    a.owner = draw_port.main_window;
    a.frame = native_frame::caption;
    a.layer = native_layer::dialog;
    a.x = (screen_w - width) / 2;
    // Keeps the caption on the screen. On a screen 480 high, a height of 300 gives y = 90, while
    // the largest height, 460, would give 10 and is moved down to 19.
    a.y = std::max(caption_height + border_width, (screen_h - height) / 2);
    a.width = width;
    a.height = height;
    a.title = title ? title : "";
    a.background = dialog_face;
    a.system_menu = true;
    a.close_item = true;
    return native_create(a);
}

void dialog_close(int hwnd) { native_destroy(hwnd); }

int dialog_line_height() { return font_height(font_frame()) + 2; }

void dialog_text(int hwnd, int x, int y, int width, const std::string& text, uint32_t colour) {
    const int font = font_frame();
    // The line height is the font height plus 2, so starting one pixel down leaves a blank row
    // above and below the text.
    font_draw(font, native_client(hwnd), x, y + 1, text.c_str(), fitting(font, text, width), colour);
    native_touch();
}

void dialog_box(int hwnd, const dialog_rect& r, uint32_t fill) {
    const plat_surface s = native_client(hwnd);
    raster_fill(s, r.x, r.y, r.w, r.h, fill);
    raster_frame(s, r.x, r.y, r.w, r.h, dialog_ink, raster_op::copy);
    native_touch();
}

void dialog_button(int hwnd, const dialog_rect& r, const char* label) {
    dialog_box(hwnd, r, dialog_face);
    const int font = font_frame();
    const std::string text = label;
    const int tw = font_text_width(font, text.c_str(), text.size());
    // A label too wide for the button starts 2 pixels from its left edge and is cut on the right,
    // instead of starting outside the button.
    dialog_text(hwnd, r.x + std::max(2, (r.w - tw) / 2), r.y + (r.h - dialog_line_height()) / 2, r.w - 4, text,
                dialog_ink);
}

int dialog_list(int hwnd, const dialog_rect& r, const std::vector<std::string>& lines, int first, int selected) {
    dialog_box(hwnd, r, dialog_paper);
    const int lh = dialog_line_height();
    // The 2 is the box's top and bottom lines: a box 100 high with lines of 14 holds 98 / 14 = 7
    // rows.
    const int rows = std::max(1, (r.h - 2) / lh);
    const plat_surface s = native_client(hwnd);
    for (int i = 0; i < rows; ++i) {
        const int k = first + i;
        if (k < 0 || k >= static_cast<int>(lines.size())) break;
        const int y = r.y + 1 + i * lh;
        const bool on = k == selected;
        if (on) raster_fill(s, r.x + 1, y, r.w - 2, lh, dialog_selection);
        dialog_text(hwnd, r.x + 3, y, r.w - 6, lines[static_cast<size_t>(k)], on ? dialog_paper : dialog_ink);
    }
    return rows;
}

bool dialog_run(int hwnd, const std::function<bool()>& done, const std::function<void()>& on_open) {
    plat_backend* b = plat_current();
    headless_backend* h = plat_headless();
    if (!b || !hwnd) return false;
    const int old_focus = compositor.focus;
    native_set_focus(hwnd);
    if (on_open) on_open();
    bool finished = false;
    // done() is asked before each message, so once a message finishes the dialog, the following
    // ones are left unread.
    while (!(finished = done())) {
        native_msg m;
        if (native_get(m)) {
            // Input for other windows is thrown away, not postponed, so it does not reach them
            // after the dialog closes.
            if (m.hwnd != hwnd && is_input(m.type)) continue;
            native_translate(m);
            native_dispatch(m);
            continue;
        }
        if (compositor.changed) plat_present();
        // Headless input that has run out can never finish the dialog.
        if (h && h->input.empty()) break;
        b->idle();
    }
    // The earlier focus window may have been destroyed while the loop was dispatching.
    if (native_find(old_focus)) native_set_focus(old_focus);
    return finished;
}

void dialog_to_screen(int hwnd, int& x, int& y) { native_client_to_screen(hwnd, x, y); }
