/*
 * Lets the user mark a rectangle on the render view and turns it into the sub-window that is
 * rendered next, with a way to pick again on the earlier picture and a way back out. A tool
 * installs its callbacks on the render window and its widget; a press classifies the grabbed part,
 * drags move or resize the rectangle, and a click inside or Enter applies it. The shared state
 * record carries the rectangle, the sub-window from before the first zoom and the confirm
 * callback, which is set exactly while a tool runs. Applying must compute the new sub-window, end
 * the tool, and then change the view.
 */
#include "app/zoom_tool.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "core/file_io.h"
#include "core/messages.h"
#include "core/paged_array.h"
#include "render/camera.h"
#include "render/render_display.h"
#include "render/render_keys.h"
#include "render/render_window.h"
#include "render/visibility.h"
#include "ui/interface_glue.h"
#include "ui/platform/cursor.h"
#include "ui/platform/draw_port.h"
#include "ui/platform/pump.h"
#include "ui/platform/window.h"
#include "ui/status_line.h"
#include "ui/widget.h"
#include "ui/widget_events.h"

zoom_state_rec zoom_state;
int zoom_tool_active = 0;
int zoom_restore_preview_calls = 0;
std::string zoom_snapshot_path;

namespace {

// A short alias: the helpers here and the exported zoom_state are the same object.
zoom_state_rec& S = zoom_state;

constexpr int warn_no_further = 8;
constexpr int alert_write_failed = 2;
constexpr int alert_size_mismatch = 4;
constexpr int alert_missing = 10;
constexpr int alert_cannot_create = 21;

constexpr int cursor_none = 0;
constexpr int cursor_outside = 16;
constexpr int cursor_move = 12;
constexpr int cursor_inside = 21;
constexpr int cursor_unzoom = 22;

constexpr int key_enter = 13;
constexpr int key_escape = 27;

constexpr int header_bytes = 4;
// Matches the widest outer band of zoom_grab_code, so a pointer farther off than this cannot be on
// an edge.
constexpr int hover_margin = 10;
constexpr int rezoom_min_side = 5;

int W() { return view_shown_width; }
int H() { return view_shown_height; }
// Falls back to 1 for a zero or negative zoom, because subwindow_for divides by the result.
int Z() { return view_zoom > 0 ? view_zoom : 1; }
// Rectangles are kept in magnified window pixels, so the last column has to be scaled too before a
// side can be clamped to it.
int last_x() { return view_last_col * Z(); }
int last_y() { return view_last_row * Z(); }

void end_from_window(window_rec*) { zoom_end(); }
void cancel_from_window(window_rec*) { zoom_cancel(); }
void unzoom_from_press(widget*, int, int, int) { zoom_unzoom_apply(); }

void set_render_callbacks(win_callback idle, win_callback deactivate) {
    if (!render_window) return;
    win_set_idle_callback(render_window, idle);
    win_set_deactivate_callback(render_window, deactivate);
}

// Steps 2 to 4 of every rectangle tool: the overlay pair, the render view's callbacks, the keys.
void begin_tool(void (*confirm)(), void (*cancel)(), win_callback deactivate,
                void (*key)(window_rec*, int)) {
    // The push must come before the indicator pair is replaced, since zoom_end pops to get the
    // previous pair back. From then on whoever erases and redraws the indicators takes the
    // rectangle along.
    render_indiq_push();
    zoom_redraw();
    indicator_erase = zoom_rect_hide;
    indicator_draw = zoom_rect_show;
    ui_remove_pick_hooks();
    if (wid_live(render_view_widget)) {
        render_view_widget->callbacks.press = zoom_press;
        render_view_widget->callbacks.action = zoom_drag;
        // With no release callback, the end of a press is learned from the hover callback that
        // zoom_press installs.
        render_view_widget->callbacks.release = nullptr;
    }
    set_render_callbacks(zoom_hover, deactivate);
    // A non-null on_confirm also marks a tool as running: the three start functions return at once
    // when they see it.
    S.on_confirm = confirm;
    S.on_cancel = cancel;
    if (render_window) win_activate(render_window);
    view_paint_blocked = 1;
    render_win_set_key(key);
}

// The sub-window a rectangle gives: the current one's scale, the rectangle's place inside it.
struct new_subwindow {
    int width, height, x, y;
};
// Scales the rectangle from window pixels to the units of the sub-window it was drawn on, then
// adds that sub-window's origin; a width or height of 0 there means a scale of 1. With an 800x600
// view at zoom 1 showing 400x300 at (100,50), the rectangle 200,150 to 600,450 gives 200x150 at
// (200,125). A round of 0.5 goes to the nearest integer, 0.0 drops the fraction.
new_subwindow subwindow_for(const zoom_rect_rec& r, const view_rect& from, double round) {
    const double ex = from.width != 0 ? double(from.width) / view_width : 1.0;
    const double ey = from.height != 0 ? double(from.height) / view_height : 1.0;
    const double z = Z();
    return {static_cast<int>(std::floor((r.x1 - r.x0) / z * ex + round)),
            static_cast<int>(std::floor((r.y1 - r.y0) / z * ey + round)),
            from.x + static_cast<int>(std::floor(ex * r.x0 / z + round)),
            from.y + static_cast<int>(std::floor(ey * r.y0 / z + round))};
}

void set_subwindow(const new_subwindow& n) {
    view_subwindow_on = 1;
    view_subwindow.width = n.width;
    view_subwindow.height = n.height;
    view_subwindow.x = n.x;
    view_subwindow.y = n.y;
}

// The enable flag is restored only on request: leaving the zoom needs it, while a re-zoom switches
// the sub-window on itself right afterwards.
void restore_saved_subwindow(bool with_flag) {
    view_subwindow.width = S.saved.width;
    view_subwindow.height = S.saved.height;
    view_subwindow.x = S.saved.x;
    view_subwindow.y = S.saved.y;
    if (with_flag) view_subwindow_on = S.saved.on;
}

// A folder of our own for the snapshot, made once.
bool snapshot_folder() {
    // The folder is kept for later snapshots until zoom_remove_snapshot deletes it. mkdtemp fills
    // in the X characters in place, which is why it gets the string's own buffer, and an unset or
    // empty TMPDIR falls back to /tmp.
    if (!S.folder.empty()) return true;
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/quilvar-zoom-XXXXXX";
    if (!mkdtemp(pattern.data())) return false;
    S.folder = pattern;
    return true;
}

// Low byte first whatever the machine's byte order: 0x112233 is stored as 33 22 11 00. get_pixel
// reverses this and ignores the fourth byte.
void put_pixel(uint8_t* out, uint32_t p) {
    out[0] = static_cast<uint8_t>(p);
    out[1] = static_cast<uint8_t>(p >> 8);
    out[2] = static_cast<uint8_t>(p >> 16);
    out[3] = 0;
}

uint32_t get_pixel(const uint8_t* in) { return uint32_t{in[0]} | uint32_t{in[1]} << 8 | uint32_t{in[2]} << 16; }

// Writes a four-byte header and then the image rows. A failure raises an alert but does not stop
// the zoom that asked for the snapshot. Both exits must pop the busy cursor pushed here.
void write_snapshot() {
    cursor_push_busy();
    const std::string path = snapshot_folder() ? S.folder + "/" + zoom_snapshot_name : std::string();
    fio_stream out;
    if (path.empty() || !out.open(path.c_str(), fio_write_truncate, 0600)) {
        err_format(alert_cannot_create, zoom_snapshot_name);
        err_alert(0);
        cursor_pop();
        return;
    }
    zoom_snapshot_path = path;
    // Row bytes and height go out as 16-bit numbers, high byte first: 3200 becomes 0C 80 and 600
    // becomes 02 58. zoom_restore_preview compares them with the view of its own time.
    const uint8_t header[header_bytes] = {static_cast<uint8_t>(view_row_bytes >> 8),
                                          static_cast<uint8_t>(view_row_bytes & 0xFF),
                                          static_cast<uint8_t>(view_height >> 8),
                                          static_cast<uint8_t>(view_height & 0xFF)};
    bool ok = out.write(header, sizeof header);
    std::vector<uint8_t> row(static_cast<size_t>(view_width) * 4);
    for (int y = 0; ok && y < view_height; ++y) {
        // Rows the image does not have are written as zeros, so the file keeps its full length.
        const uint32_t* pixels =
            render_image && y <= vm_last(render_image) ? reinterpret_cast<const uint32_t*>(vm_at(render_image, y)) : nullptr;
        for (int x = 0; x < view_width; ++x) put_pixel(&row[static_cast<size_t>(x) * 4], pixels ? pixels[x] : 0);
        ok = out.write(row.data(), row.size());
    }
    // The close comes first in the expression so that it runs even after a failed write; its own
    // failure counts as well.
    ok = out.close() && ok;
    if (!ok) {
        fio_remove(path.c_str());
        // With the path cleared, a later re-zoom reports the snapshot as absent instead of reading
        // a partial one.
        zoom_snapshot_path.clear();
        err_format(alert_write_failed);
        err_alert(0);
    }
    cursor_pop();
}

// Callers ask this before ending the tool, so after a refusal the rectangle stays up and can be
// enlarged.
bool refused_subwindow(const new_subwindow& n) {
    if (n.width >= 1 && n.height >= 1) return false;
    status_show_message_timed(warn_no_further);
    return true;
}

} // namespace

// ---- Drawing

void zoom_draw_rect(int x0, int y0, int x1, int y1) {
    // Draws a two-pixel frame with a small square on every corner. The pen mode must make a second
    // identical drawing cancel the first, because zoom_rect_hide erases by drawing again. Both end
    // pixels belong to the frame, hence the + 1: from 10 to 20 is 11 wide.
    if (!render_window || render_window->kind == -1) return;
    win_set_port(render_window);
    gfx_set_pen_mode(3);
    gfx_set_colour(0xFFFFFF);
    gfx_move_to(x0, y0);
    gfx_frame_rect(x1 - x0 + 1, y1 - y0 + 1);
    gfx_move_to(x0 + 1, y0 + 1);
    gfx_frame_rect(x1 - x0 - 1, y1 - y0 - 1);
    for (const auto& [cx, cy] : {std::pair{x0, y0}, std::pair{x1, y0}, std::pair{x0, y1}, std::pair{x1, y1}}) {
        gfx_move_to(cx - 2, cy - 2);
        gfx_paint_rect(4, 4);
    }
    gfx_set_pen_mode(0);
}

void zoom_rect_hide() {
    if (!S.drawn) return;
    // Erases at the place last drawn, not at S.rect, which a move or resize has already changed by
    // now.
    zoom_draw_rect(S.shown.x0, S.shown.y0, S.shown.x1, S.shown.y1);
    S.drawn = 0;
}

void zoom_redraw() {
    zoom_rect_hide();
    zoom_draw_rect(S.rect.x0, S.rect.y0, S.rect.x1, S.rect.y1);
    S.shown = S.rect;
    S.drawn = 1;
}

void zoom_rect_show() { zoom_redraw(); }

// Packs two bits per side: left in bits 0-1, then right, top and bottom. A field is 2 when the
// pointer is well inside that side, 1 in the band around it, 0 beyond. On the left edge of a
// 100x100 rectangle at mid height the fields are 1, 2, 2, 2, so the code is 1 + 8 + 32 + 128 =
// 169; well inside it is 170.
int zoom_grab_code(int x, int y) {
    const zoom_rect_rec& r = S.rect;
    const int w = r.x1 - r.x0, h = r.y1 - r.y0;
    int mi = 10, mo = 10;
    // Small rectangles get thinner bands, otherwise the edge bands would leave little or no
    // interior to click for confirming.
    if (w < 30 || h < 30) {
        mi = 1;
        mo = 2;
    } else if (w < 50 || h < 50) {
        mi = 2;
        mo = 3;
    }
    auto field = [](bool inner, bool band) { return inner ? 2 : band ? 1 : 0; };
    return field(x > r.x0 + mi, x > r.x0 - mo) | field(x < r.x1 - mi, x < r.x1 + mo) << 2 |
           field(y > r.y0 + mi, y > r.y0 - mo) << 4 | field(y < r.y1 - mi, y < r.y1 + mo) << 6;
}

// ---- The pointer

void zoom_press(widget*, int x, int y, int) {
    // The grab code is taken once here and holds for the whole drag, so a side passing under the
    // pointer does not change what is being dragged. The offsets keep the grabbed point under the
    // pointer when an edge is pulled.
    S.offset_x = x - S.rect.x0;
    S.offset_y = y - S.rect.y0;
    S.grab = zoom_grab_code(x, y);
    // Remembers Ctrl from the moment of the press, so a move goes on even if the key is let go
    // first. zoom_hover clears it once the button is up.
    S.drag_pressed = win_ctrl_down();
    wid_set_hover_callback(zoom_release_poll);
    S.button_down = 1;
}

void zoom_release_poll(widget*, int, int, int) {
    wid_set_hover_callback(nullptr);
    S.button_down = 0;
}

void zoom_hover(window_rec* window) {
    // While the button is held the cursor stays as it was when the drag began.
    if (S.button_down) return;
    if (!win_pump_button()) S.drag_pressed = 0;
    const int x = win_pointer_active.x, y = win_pointer_active.y;
    const zoom_rect_rec& r = S.rect;
    int shape = cursor_none;
    if (!window || x < 0 || y < 0 || x >= window->width || y >= window->height || x < r.x0 - hover_margin ||
        x > r.x1 + hover_margin || y < r.y0 - hover_margin || y > r.y1 + hover_margin) {
        shape = cursor_outside;
    } else {
        const int code = zoom_grab_code(x, y);
        // Corners match neither test and keep cursor_none.
        if (code == zoom_grab_inside)
            shape = win_ctrl_down() || S.drag_pressed ? cursor_move : cursor_inside;
        else if (code == zoom_grab_left || code == zoom_grab_right || code == zoom_grab_top || code == zoom_grab_bottom)
            shape = cursor_move;
    }
    cursor_set(shape);
}

void zoom_unzoom_hover(window_rec* window) {
    const int x = win_pointer_active.x, y = win_pointer_active.y;
    const bool outside = !window || x < 0 || y < 0 || x >= window->width || y >= window->height;
    cursor_set(outside ? cursor_outside : cursor_unzoom);
}

namespace {

// Moves without resizing: the near sides are clamped first, then the far ones. With a width of
// 400, a view 800 wide and a last_x of 799, a wanted left side of 500 becomes 399. An unchanged
// position skips the redraw.
void move_to(int nx0, int ny0) {
    zoom_rect_rec& r = S.rect;
    const int w = r.x1 - r.x0, h = r.y1 - r.y0;
    nx0 = std::max(nx0, 0);
    ny0 = std::max(ny0, 0);
    if (nx0 + w >= W()) nx0 = last_x() - w;
    if (ny0 + h >= H()) ny0 = last_y() - h;
    if (nx0 == r.x0 && ny0 == r.y0) return;
    r = {nx0, ny0, nx0 + w, ny0 + h};
    zoom_redraw();
}

// Step a's limits: the side just set from the pointer stays in the view and 10 pixels from its opposite.
void limit_low(int& low, int& high, int old_high) {
    // Past the edge the whole span slides back, keeping its length: -20 to 100 becomes 0 to 120.
    // The minimum side is then measured from the opposite side as it was before that slide.
    if (low < 0) {
        high = high - low;
        low = 0;
    }
    if (low >= old_high - zoom_min_side) low = old_high - zoom_min_side;
}
void limit_high(int& low, int& high, int size, int last) {
    // The mirror case: 700 to 820 in a view of 800 whose last pixel is 799 becomes 679 to 799.
    if (high >= size) {
        low = last - (high - low);
        high = last;
    }
    if (high <= low + zoom_min_side) high = low + zoom_min_side;
}

// Drags a corner while keeping the view's proportions. The axis on which the pointer went farther
// outward sets the size, and a tie goes to the vertical one; the other side follows from the
// ratio. Whenever a limit may have altered the driven side, the remaining side is recomputed from
// it, so the ratio survives the clamping up to integer truncation.
void resize(int grab, int x, int y) {
    zoom_rect_rec& r = S.rect;
    const int w = W(), h = H();
    const bool left = grab == zoom_grab_top_left || grab == zoom_grab_bottom_left;
    const bool top = grab == zoom_grab_top_left || grab == zoom_grab_top_right;
    const int xp = left ? std::min(std::max(x, 0), r.x1 - zoom_min_side)
                        : std::max(x >= w ? last_x() : x, r.x0 + zoom_min_side);
    const int yp = top ? std::min(std::max(y, 0), r.y1 - zoom_min_side)
                       : std::max(y >= h ? last_y() : y, r.y0 + zoom_min_side);
    const int old_x1 = r.x1, old_y1 = r.y1;
    switch (grab) {
    case zoom_grab_bottom_right:
        if (yp - r.y1 < xp - r.x1) {
            // Multiplying before dividing matters, as h / w alone would truncate. In an 800x600
            // view, 200,150 to 600,450 dragged to (680,470) moves 80 right and 20 down, so x
            // leads: y1 = 150 + 480 * 600 / 800 = 510, and then x1 = 200 + 360 * 800 / 600 = 680.
            r.y1 = r.y0 + (xp - r.x0) * h / w;
            limit_high(r.y0, r.y1, h, last_y());
            r.x1 = r.x0 + (r.y1 - r.y0) * w / h;
        } else {
            r.x1 = r.x0 + (yp - r.y0) * w / h;
            limit_high(r.x0, r.x1, w, last_x());
            r.y1 = r.y0 + (r.x1 - r.x0) * h / w;
        }
        break;
    case zoom_grab_bottom_left:
        if (xp - r.x0 < r.y1 - yp) {
            r.y1 = r.y0 + (r.x1 - xp) * h / w;
            limit_high(r.y0, r.y1, h, last_y());
            r.x0 = r.x1 - (r.y1 - r.y0) * w / h;
        } else {
            r.x0 = r.x1 - (yp - r.y0) * w / h;
            limit_low(r.x0, r.x1, old_x1);
            r.y1 = r.y0 + (r.x1 - r.x0) * h / w;
        }
        break;
    case zoom_grab_top_right:
        if (r.x1 - xp < yp - r.y0) {
            r.y0 = r.y1 - (xp - r.x0) * h / w;
            limit_low(r.y0, r.y1, old_y1);
            r.x1 = r.x0 + (r.y1 - r.y0) * w / h;
        } else {
            r.x1 = r.x0 + (r.y1 - yp) * w / h;
            limit_high(r.x0, r.x1, w, last_x());
            r.y0 = r.y1 - (r.x1 - r.x0) * h / w;
        }
        break;
    case zoom_grab_top_left:
        if (xp - r.x0 < yp - r.y0) {
            r.y0 = r.y1 - (r.x1 - xp) * h / w;
            limit_low(r.y0, r.y1, old_y1);
            r.x0 = r.x1 - (r.y1 - r.y0) * w / h;
        } else {
            r.x0 = r.x1 - (r.y1 - yp) * w / h;
            limit_low(r.x0, r.x1, old_x1);
            r.y0 = r.y1 - (r.x1 - r.x0) * h / w;
        }
        break;
    default: return;
    }
    zoom_redraw();
}

} // namespace

void zoom_drag(widget*, int x, int y, int) {
    const int g = S.grab;
    const zoom_rect_rec& r = S.rect;
    if (g == 0) return;
    if (g == zoom_grab_inside) {
        // A plain click inside confirms; with Ctrl the same grab moves the rectangle instead.
        if (!win_ctrl_down() && !S.drag_pressed) {
            if (S.on_confirm) S.on_confirm();
            return;
        }
        // Centres the rectangle on the pointer: for sides 200 and 600 and a pointer at 500 the new
        // left side is 500 + 200 - 400 = 300, giving 300 to 700.
        move_to(x + r.x0 - (r.x0 + r.x1) / 2, y + r.y0 - (r.y0 + r.y1) / 2);
        return;
    }
    if (g == zoom_grab_left || g == zoom_grab_right || g == zoom_grab_top || g == zoom_grab_bottom) {
        move_to(x - S.offset_x, y - S.offset_y);
        return;
    }
    if (g == zoom_grab_bottom_right || g == zoom_grab_bottom_left || g == zoom_grab_top_right ||
        g == zoom_grab_top_left) {
        resize(g, x, y);
        return;
    }
    // What remains is a press beyond the bands, which abandons the tool.
    if (S.on_cancel) S.on_cancel();
}

// ---- Keys

namespace {

void tool_key(int key, void (*enter)(), void (*escape)()) {
    if (key == key_enter)
        enter();
    else if (key == key_escape)
        escape();
    else
        render_default_key(key);
}

} // namespace

void zoom_key(window_rec*, int key) { tool_key(key, zoom_apply, zoom_end); }
void zoom_rezoom_key(window_rec*, int key) { tool_key(key, zoom_rezoom_apply, zoom_cancel); }
void zoom_unzoom_key(window_rec*, int key) { tool_key(key, zoom_unzoom_apply, zoom_cancel); }

// ---- The tools

void zoom_start() {
    if (S.on_confirm) return; // a tool runs already
    const int w = W(), h = H();
    // Starts with the middle half of the view: 800x600 gives 200,150 to 600,450.
    S.rect = {w / 4, h / 4, w - w / 4, h - h / 4};
    begin_tool(zoom_apply, zoom_end, end_from_window, zoom_key);
}

// Undoes begin_tool and also serves the unzoom tool when it is cancelled. The window callbacks go
// first, so a deactivation during the remaining steps cannot enter here again.
void zoom_end() {
    set_render_callbacks(nullptr, nullptr);
    cursor_set(cursor_none);
    S.on_confirm = nullptr;
    S.on_cancel = nullptr;
    zoom_rect_hide();
    // A confirming click ends the tool while its button is still down, so the hover callback and
    // the flag must be reset here.
    if (S.button_down) zoom_release_poll(nullptr, 0, 0, 0);
    ui_install_pick_hooks();
    // The unzoom tool pushes no indicator pair, so the pop is made only when this rectangle's pair
    // is installed.
    if (indicator_erase == zoom_rect_hide) render_indiq_pop();
    view_paint_blocked = 0;
    zoom_tool_active = 0;
    render_win_blit_all();
    win_clear_button();
    render_win_set_key(nullptr);
}

void zoom_cancel() { zoom_end(); }

void zoom_apply() {
    const int sw = view_subwindow.width, sh = view_subwindow.height;
    // A sub-window side of 1 to 3 is too small to divide further; 0 passes, since subwindow_for
    // takes it as unscaled.
    if ((sw >= 1 && sw <= 3) || (sh >= 1 && sh <= 3)) {
        status_show_message_timed(warn_no_further);
        return;
    }
    const new_subwindow n = subwindow_for(S.rect, view_subwindow, 0.5);
    if (refused_subwindow(n)) return;
    zoom_end();
    // Nested zooms keep the sub-window and picture from before the first one, which is where
    // unzoom returns and re-zoom picks. Both must be taken before the view changes below.
    if (S.count == 0) {
        S.saved = {view_subwindow_on, view_subwindow.width, view_subwindow.height, view_subwindow.x,
                   view_subwindow.y};
        write_snapshot();
    }
    ++S.count;
    set_subwindow(n);
    rt_redo_visibility(1);
}

// Shows the snapshot again with the current sub-window outlined on it, so another one can be
// picked from the same picture.
void zoom_rezoom() {
    if (S.on_confirm) return;
    view_paint_blocked = 1;
    if (!zoom_restore_preview()) {
        view_paint_blocked = 0;
        return;
    }
    zoom_tool_active = 1;
    const zoom_saved_rec& s = S.saved;
    // The inverse of subwindow_for: saved 400 wide at x 100 in a view 800 wide gives a factor of
    // 2, so a sub-window 200 wide at x 200 is outlined from 200 to 600.
    const double rx = s.width >= 1 ? double(view_width) / s.width : 1.0;
    const double ry = s.height >= 1 ? double(view_height) / s.height : 1.0;
    const double z = Z();
    const int x0 = static_cast<int>(rx * (view_subwindow.x - s.x) * z);
    const int y0 = static_cast<int>(ry * (view_subwindow.y - s.y) * z);
    double scale = 1;
    int x1 = 0, y1 = 0;
    // Doubles a tiny outline until it can be grabbed, keeping its top left corner: a 1x1 outline
    // grows to 2, 4 and then 8.
    for (int step = 0;; ++step) {
        x1 = x0 + static_cast<int>(view_subwindow.width * scale * z * rx);
        y1 = y0 + static_cast<int>(view_subwindow.height * scale * z * ry);
        if (std::abs(x1 - x0) >= rezoom_min_side && y1 - y0 >= rezoom_min_side) break;
        // A sub-window of no width never grows: the re-zoom gives up.
        if (step == zoom_max_doublings) {
            zoom_tool_active = 0;
            view_paint_blocked = 0;
            render_win_blit_all();
            return;
        }
        scale *= 2;
    }
    S.rect = {x0, y0, x1, y1};
    begin_tool(zoom_rezoom_apply, zoom_cancel, cancel_from_window, zoom_rezoom_key);
}

void zoom_rezoom_apply() {
    view_rect restored{S.saved.height, S.saved.width, S.saved.x, S.saved.y};
    // Measured against the saved sub-window, because the rectangle was drawn on the snapshot. The
    // result replaces the current zoom rather than nesting in it, so the count returns to 1.
    const new_subwindow n = subwindow_for(S.rect, restored, 0.0);
    if (refused_subwindow(n)) return;
    zoom_end();
    restore_saved_subwindow(false);
    S.count = 1;
    set_subwindow(n);
    rt_redo_visibility(1);
}

// Draws no rectangle: a press in the view or Enter confirms, Escape or deactivating the window
// cancels.
void zoom_unzoom() {
    if (S.on_confirm) return;
    view_paint_blocked = 1;
    S.on_confirm = zoom_unzoom_apply;
    S.on_cancel = zoom_cancel;
    set_render_callbacks(zoom_unzoom_hover, cancel_from_window);
    if (render_window) win_activate(render_window);
    ui_remove_pick_hooks();
    if (wid_live(render_view_widget)) render_view_widget->callbacks.press = unzoom_from_press;
    render_win_set_key(zoom_unzoom_key);
}

void zoom_unzoom_apply() {
    set_render_callbacks(nullptr, nullptr);
    cursor_set(cursor_none);
    S.on_confirm = nullptr;
    S.on_cancel = nullptr;
    ui_install_pick_hooks();
    // Goes back past all nested zooms in one step, including whether a sub-window was on at all.
    restore_saved_subwindow(true);
    S.count = 0;
    view_paint_blocked = 0;
    rt_redo_visibility(1);
    render_win_set_key(nullptr);
}

int zoom_is_zoomed() { return S.count > 0; }

// Drops the zoom state without rendering or touching callbacks; without a zoom it leaves the
// sub-window alone.
void zoom_reset() {
    if (S.count <= 0) return;
    restore_saved_subwindow(true);
    S.count = 0;
}

// Returns 1 once the snapshot has been read in full, even if there is no render window to draw it
// in, and 0 after an alert. The call counter includes failed attempts.
int zoom_restore_preview() {
    ++zoom_restore_preview_calls;
    fio_stream in;
    if (zoom_snapshot_path.empty() || !in.open(zoom_snapshot_path.c_str(), fio_read_only)) {
        err_format(alert_missing, zoom_snapshot_name);
        err_alert(0);
        return 0;
    }
    uint8_t header[header_bytes] = {};
    const size_t row_length = static_cast<size_t>(view_row_bytes);
    // A view resized since the snapshot was written fails this comparison.
    const bool header_ok = in.read(header, sizeof header) == sizeof header &&
                           (header[0] << 8 | header[1]) == view_row_bytes && (header[2] << 8 | header[3]) == view_height;
    // The whole picture is read before anything is drawn: a short file draws nothing.
    std::vector<uint8_t> rows(header_ok ? row_length * static_cast<size_t>(view_height) : 0);
    // The last test guards the drawing loop, which reads four bytes for every column of a row.
    if (!header_ok || in.read(rows.data(), rows.size()) != rows.size() || row_length < static_cast<size_t>(view_width) * 4) {
        err_format(alert_size_mismatch);
        err_alert(0);
        return 0;
    }
    in.close();
    if (!render_window) return 1;
    // One erase and one draw of the overlays around the whole picture, not around every row.
    render_erase_overlays();
    win_set_port(render_window);
    std::vector<uint32_t> row(static_cast<size_t>(view_width));
    for (int y = 0; y < view_height; ++y) {
        const uint8_t* from = &rows[static_cast<size_t>(y) * row_length];
        for (int x = 0; x < view_width; ++x) row[static_cast<size_t>(x)] = get_pixel(from + 4 * x);
        render_win_draw_row(y, row.data());
    }
    render_draw_overlays();
    return 1;
}

void zoom_remove_snapshot() {
    // The file has to go before its folder, as rmdir removes only empty ones. Clearing both
    // strings makes a second call harmless and lets a later zoom create a new folder.
    if (!zoom_snapshot_path.empty()) fio_remove(zoom_snapshot_path.c_str());
    zoom_snapshot_path.clear();
    if (!S.folder.empty()) rmdir(S.folder.c_str());
    S.folder.clear();
}
