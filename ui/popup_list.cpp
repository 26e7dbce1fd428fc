#include "ui/popup_list.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

#include "core/program.h"
#include "images/named_images.h"
#include "render/render_display.h"
#include "ui/itf_windows.h"
#include "ui/keyword_lookup.h"
#include "ui/platform/draw_port.h"
#include "ui/platform/platform.h"
#include "ui/platform/pump.h"
#include "ui/platform/text.h"
#include "ui/platform/window.h"
#include "ui/widget.h"
#include "ui/widget_events.h"
#include "ui/widget_lines.h"

popup_state popup;
autoscroll_state autoscroll;

namespace {

constexpr uint32_t zone_delay_ms = 125;
constexpr int popup_edge = 13;       // the pop-up's zones reach this far inside its edges
constexpr int autoscroll_edge = 7;
constexpr int32_t separator_colour = 0x505050;
constexpr const char* current_prefix = " x ";
constexpr const char* other_prefix = "    ";

// The render view's drag image comes off before a list moves and goes back after.
void drag_erase() {
    if (drag_indicator_erase) drag_indicator_erase();
}
void drag_draw() {
    if (drag_indicator_draw) drag_indicator_draw();
}

int32_t clamp_int(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

// The entry with its prefix, cut to what a line holds.
void line_text(char (&out)[LINE_TEXT_MAX + 1], const char* entry, bool current) {
    std::snprintf(out, sizeof out, "%s%s", current ? current_prefix : other_prefix, entry ? entry : "");
}

bool is_separator(int i) { return keyword_is_empty(popup.texts[i]); }

// Separators get a rule across the middle of their row, and entries their pictures beside the text; both
// follow the rows as the list scrolls.
void draw_over_rows(widget* list) {
    window_rec* window = wid_window(list);
    if (!window) return;
    const int top = std::max(wid_list_top_index(list), 0);
    const int rows = std::min(popup.visible, popup.count - top);
    for (int r = 0; r < rows; ++r) {
        const int i = top + r;
        const int y = r * popup.row_height;
        if (is_separator(i)) {
            win_set_port(window);
            gfx_set_pen_mode(0);
            gfx_set_colour(separator_colour);
            gfx_move_to(0, y + popup.row_height / 2);
            gfx_line(popup.text_width, 0);
        }
        if (popup.pictures && popup.pictures[i]) {
            win_set_port(window);
            imgreg_draw(popup.pictures[i], popup.text_width, y);
        }
    }
}

// The edge zone under the pointer: 1 within `edge` pixels of the top when the list can go up, 2 of the
// bottom when it can go down, else 0.
int edge_zone(const widget* list, int y, int edge, int top, int visible, int count) {
    const int64_t from_top = int64_t(y) - list->y;
    const int64_t from_bottom = int64_t(list->y) + list->h - y;
    if (from_top >= 0 && from_top <= edge) return top > 0 ? 1 : 0;
    if (from_bottom >= 0 && from_bottom <= edge) return int64_t(top) + visible < count ? 2 : 0;
    return 0;
}

// True once the pointer has stayed in one zone for longer than the delay; the stored zone and the time it
// was entered follow the pointer, and a scroll starts the wait again.
bool zone_due(int zone, int& stored, int64_t& since) {
    const uint32_t now = plat_run_ms();
    if (zone == 0) {
        stored = 0;
    } else if (zone != stored) {
        stored = zone;
        since = now;
    } else if (since >= 0 && static_cast<uint32_t>(now - static_cast<uint32_t>(since)) > zone_delay_ms) {
        stored = 0;
        return true;
    }
    return false;
}

} // namespace

int popup_choose(int window_no, int item, int count, const char* const* texts, simage* const* pictures,
                 int current) {
    // One pop-up at a time; the result is the pop-up's own, never an earlier one's.
    if (wid_alive(popup.list, popup.list_generation)) return -1;
    popup.list = nullptr;
    popup.result = -1;
    if (count <= 0 || !texts) return -1;
    int colours[6] = {};
    font_metrics* font = nullptr;
    int alignment = 0;
    if (!itf_item_colours(window_no, item, &colours[0], &colours[1], &colours[2], &colours[3], &colours[4],
                          &colours[5]) ||
        !itf_item_font(window_no, item, &font) || !font || !itf_item_alignment(window_no, item, &alignment))
        return -1;

    // 1. Measure.
    char text[LINE_TEXT_MAX + 1];
    int64_t text_width = 0, picture_width = 0, row = font->line_height;
    for (int i = 0; i < count; ++i) {
        line_text(text, texts[i], true);
        text_width = std::max<int64_t>(text_width, win_text_width(text, font));
        int pw = 0, ph = 0;
        if (pictures && pictures[i] && imgreg_size(pictures[i], &pw, &ph)) {
            picture_width = std::max<int64_t>(picture_width, pw);
            row = std::max<int64_t>(row, ph);
        }
    }
    text_width += 3;
    // 2. The height, cut to whole rows above the main window's bottom edge.
    if (row <= 0) return -1;
    const int64_t bottom = win_main_bottom(), right = win_main_right();
    int64_t height = int64_t(count) * row;
    if (height > bottom - 60) height = (bottom - 60) / row * row;
    const int64_t visible = height > 0 ? height / row : 0;
    // Not even one row fits: nothing to show.
    if (visible <= 0) return -1;
    // 3. Beside the pointer, turned to the left or upwards near the edges, never into the corner. The
    // pointer is in client coordinates, and so are the edges it is held against: the list stays on the screen.
    int px = 0, py = 0;
    win_pump_pointer_main(&px, &py);
    int64_t x = int64_t(px) + 2, y = int64_t(py) + 2;
    const int64_t width = text_width + picture_width;
    if (x + width + 10 > right - win_main_client_x()) x -= width + 10;
    if (y + height + 10 > bottom - win_main_client_y()) y -= height + 10;
    x = std::max<int64_t>(x, 30);
    y = std::max<int64_t>(y, 30);
    // 4. The window and its list.
    window_rec* window =
        win_create(clamp_int(x), clamp_int(y), clamp_int(width), clamp_int(height), 3, "", 0, 1, nullptr, nullptr,
                   nullptr, nullptr, nullptr);
    if (!window) return -1;
    const uint32_t window_generation = window->generation;
    widget* list = wid_create(WID_TEXT, window, 0, 0, clamp_int(text_width), clamp_int(height));
    if (!list) {
        win_destroy(window);
        return -1;
    }
    wid_enable(list, 1);
    popup.list = list;
    popup.list_generation = list->generation;
    popup.visible = clamp_int(visible);
    popup.count = count;
    popup.text_width = clamp_int(text_width);
    popup.row_height = clamp_int(row);
    popup.texts = texts;
    popup.pictures = pictures;
    // 5. The rows; separators cannot be chosen.
    for (int i = 0; i < count; ++i) {
        line_text(text, texts[i], i == current);
        wid_add_text(list, text, 0, clamp_int(int64_t(i) * row), clamp_int(text_width), clamp_int(row), font, alignment,
                     colours[0], colours[1], colours[2], colours[3], colours[4], colours[5]);
        if (keyword_is_empty(texts[i])) wid_enable_line(list, i, 0);
    }
    // 6. The current entry near the middle.
    if (popup.visible < current) {
        const int top = std::clamp(current - popup.visible / 2, 0, count - popup.visible);
        wid_list_set_top(list, top);
    }
    // 7. Shown with what lies over the rows.
    list->callbacks.after_draw = draw_over_rows;
    wid_show(list, 1);
    // 8. The press goes on in the list.
    list->callbacks.action = popup_on_hover;
    wid_set_hover_callback(popup_on_release);
    wid_capture = 1;
    wid_current = list;
    wid_set_button_held(1);
    popup.zone = 0;
    popup.zone_time = -1;
    // 9. Until the release closes the list.
    while (wid_alive(popup.list, popup.list_generation)) {
        if (popup.on_step) popup.on_step();
        wid_poll_events();
        wid_run_timers();
    }
    popup.list = nullptr;
    popup.texts = nullptr;
    popup.pictures = nullptr;
    if (wid_hover_callback == popup_on_release) wid_set_hover_callback(nullptr);
    if (win_alive(window, window_generation)) win_destroy(window);
    return popup.result;
}

void popup_on_hover(widget* list, int, int y, int line) {
    if (!wid_live(list)) return;
    // The installer's callback learns only the list: the line is the selected one, the pointer the last.
    if (g_profile.installer) {
        line = wid_list_selected_index(list);
        wid_last_pointer(nullptr, &y);
    }
    const int top = wid_list_top_index(list);
    const int zone = edge_zone(list, y, popup_edge, top, popup.visible, popup.count);
    if (zone_due(zone, popup.zone, popup.zone_time)) {
        drag_erase();
        wid_list_set_top(list, zone == 1 ? top - 1 : top + 1);
        drag_draw();
    }
    popup.result = line;
}

void popup_on_release(widget* w, int, int, int) {
    wid_set_hover_callback(nullptr);
    widget* list = wid_alive(popup.list, popup.list_generation) ? popup.list : nullptr;
    if (!list || w != list) popup.result = -1;
    if (!list) return;
    // The window goes at once: erasing the list first would only flash.
    const int erase = wid_erase_enabled;
    wid_erase_enabled = 0;
    wid_destroy(&list);
    wid_erase_enabled = erase;
}

void wid_list_autoscroll_reset() {
    autoscroll.zone = -1;
    autoscroll.time = 0;
}

void wid_list_autoscroll(widget* list, widget* bar, int y, int visible, int count) {
    if (!wid_live(list)) return;
    const int top = wid_list_top_index(list);
    const int zone = edge_zone(list, y, autoscroll_edge, top, visible, count);
    if (!zone_due(zone, autoscroll.zone, autoscroll.time)) return;
    drag_erase();
    // The bar's action, which scrolls the client's list, is called whether or not the bar moved.
    wid_list_scroll_to(list, bar, zone == 1 ? top - 1 : top + 1, 2);
    drag_draw();
}
