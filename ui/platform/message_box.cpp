/*
 * Shows one modal box at a time and reports OK. plat_message_box records the request, has make_box
 * create and draw the window, then stays in dialog_run until the answered flag is set. That flag
 * is set by plat_message_box_proc, which handles the box's messages; the two share the state in
 * message_boxes, so it must be cleared before each run.
 */
#include "ui/platform/message_box.h"

#include <algorithm>
#include <cstring>

#include "ui/platform/compositor.h"
#include "ui/platform/dialog_kit.h"
#include "ui/platform/draw_port.h"
#include "ui/platform/fonts.h"
#include "ui/platform/native_msg.h"
#include "ui/platform/platform.h"
#include "ui/platform/raster.h"

message_box_state message_boxes;

namespace {

constexpr int margin = 12;
constexpr int icon_size = 16;
constexpr int button_w = 64, button_h = 22;
constexpr uint32_t face = 0xC0C0C0;
constexpr uint32_t ink = 0x000000;

uint32_t icon_colour(box_icon icon) {
    switch (icon) {
    case box_icon::information: return 0x0000C0;
    case box_icon::warning: return 0xE0C000;
    case box_icon::error: return 0xC00000;
    }
    return ink;
}

// Starts with one line, so an empty text still takes up a row. Carriage returns are dropped:
// "a\r\nb" gives two lines, and a trailing newline adds an empty one.
std::vector<std::string> lines_of(const char* text) {
    std::vector<std::string> lines(1);
    for (const char* p = text; *p; ++p) {
        if (*p == '\n')
            lines.emplace_back();
        else if (*p != '\r')
            lines.back() += *p;
    }
    return lines;
}

bool in_button(int hwnd, int x, int y) {
    native_client_to_screen(hwnd, x, y);
    const plat_rect& r = message_boxes.button;
    return x >= r.x0 && x < r.x1 && y >= r.y0 && y < r.y1;
}

int make_box(const char* title, const char* text, box_icon icon) {
    const int font = font_frame();
    const std::vector<std::string> lines = lines_of(text);
    int text_w = 0;
    for (const std::string& l : lines) text_w = std::max(text_w, font_text_width(font, l.c_str(), l.size()));
    const int line_h = font_height(font);
    const int screen_w = draw_port.screen_width, screen_h = draw_port.screen_height;
    const int title_w = font_text_width(font, title, std::strlen(title)) + 40;
    // The widest need wins: a 200-pixel text asks for 36 + 16 + 200 = 252, which beats an 80-pixel
    // title's 120 and the button's 88. Long lines are not wrapped, and the width stops 8 short of
    // the screen.
    const int w = std::clamp(std::max({margin * 3 + icon_size + text_w, title_w, button_w + 2 * margin}), 1,
                             std::max(1, screen_w - 8));
    const int text_h = std::max(icon_size, line_h * static_cast<int>(lines.size()));
    // Two lines of 14 pixels give 36 + 28 + 22 = 86. The limit also leaves room for the caption,
    // which lies outside the client height.
    const int h = std::clamp(margin * 3 + text_h + button_h, 1, std::max(1, screen_h - caption_height - 8));
    native_create_args a;
    a.class_name = message_box_class;
    a.frame = native_frame::caption;
    a.layer = native_layer::dialog;
    a.x = (screen_w - w) / 2;
    a.y = (screen_h - h) / 2;
    a.width = w;
    a.height = h;
    a.title = title;
    a.background = face;
    a.system_menu = true;
    a.close_item = true;
    const int hwnd = native_create(a);
    if (!hwnd) return 0;
    // The content is drawn once, straight into the client surface; the procedure below has no
    // painting case of its own.
    const plat_surface s = native_client(hwnd);
    raster_fill(s, margin, margin, icon_size, icon_size, icon_colour(icon));
    for (size_t i = 0; i < lines.size(); ++i)
        font_draw(font, s, margin * 2 + icon_size, margin + static_cast<int>(i) * line_h, lines[i].c_str(),
                  lines[i].size(), ink);
    const int bx = (w - button_w) / 2, by = h - margin - button_h;
    raster_fill(s, bx, by, button_w, button_h, face);
    raster_frame(s, bx, by, button_w, button_h, ink, raster_op::copy);
    font_draw(font, s, bx + (button_w - font_text_width(font, "OK", 2)) / 2, by + (button_h - line_h) / 2, "OK", 2, ink);
    const native_window* n = native_find(hwnd);
    message_boxes.button = {n->x + bx, n->y + by, n->x + bx + button_w, n->y + by + button_h};
    native_touch();
    return hwnd;
}

} // namespace

int64_t plat_message_box_proc(const native_msg& msg) {
    switch (msg.type) {
    case msg_type::lbutton_down:
        message_boxes.button_down = in_button(msg.hwnd, msg.a, msg.b);
        return 0;
    case msg_type::lbutton_up:
        // A click needs both halves on the button. The next line forgets the press wherever the
        // release lands, so sliding off cancels it.
        if (message_boxes.button_down && in_button(msg.hwnd, msg.a, msg.b)) message_boxes.answered = true;
        message_boxes.button_down = false;
        return 0;
    case msg_type::character:
        if (msg.a == 13 || msg.a == 27 || msg.a == ' ') message_boxes.answered = true;
        return 0;
    case msg_type::close: message_boxes.answered = true; return 0;
    default: return native_default_proc(msg);
    }
}

int plat_message_box(const char* title, const char* text, box_icon icon) {
    if (!title) title = "";
    if (!text) text = "";
    // Recorded before it is known whether a box can show, and as answered, so the early returns
    // below need no update.
    message_boxes.shown.push_back({title, text, icon, true});
    // An index, because a box requested during dialog_run appends to the same vector and could
    // move its elements.
    const size_t record = message_boxes.shown.size() - 1;
    plat_backend* b = plat_current();
    headless_backend* h = plat_headless();
    // One box at a time; a box asked for while one shows is taken as answered.
    if (!b || (h && !message_boxes.wait) || message_boxes.open) return 1;
    const int hwnd = make_box(title, text, icon);
    if (!hwnd) return 1;
    // While this is set, further boxes return at once and no menu opens.
    message_boxes.open = hwnd;
    // Left over from the previous box, a true value would meet the exit condition of dialog_run at
    // once.
    message_boxes.answered = false;
    message_boxes.button_down = false;
    const bool answered = dialog_run(hwnd, [] { return message_boxes.answered; }, message_boxes.on_open);
    // False when the dialog ended without an answer; the caller gets 1 either way.
    message_boxes.shown[record].answered = answered;
    message_boxes.open = 0;
    native_destroy(hwnd);
    return 1;
}
