/*
 * Edits the ray depths and the preview size in a copy, pref_edit: opening fills it from the live
 * settings, the item callbacks change it, and OK carries it back, the size last because a loaded
 * scene needs a question answered first. The language and the shaders folder take effect as soon
 * as they are chosen. The widgets are kept in pref_window_items: build_window creates them,
 * fill_items then gives them their values, and free_window releases them. pref_panel_is_open and
 * cur_panel together tell a closed panel from a window that is due to come back.
 */
#include <algorithm>
#include <cstdio>
#include <utility>

#include "app/commands.h"
#include "app/preferences.h"
#include "app/run.h"
#include "core/convert.h"
#include "core/folders.h"
#include "core/messages.h"
#include "core/strings.h"
#include "materials/lib_browser.h"
#include "materials/panels.h"
#include "materials/selection.h"
#include "materials/shader_library.h"
#include "render/camera.h"
#include "render/render_display.h"
#include "render/render_keys.h"
#include "render/render_settings.h"
#include "render/render_window.h"
#include "render/visibility.h"
#include "scene/scene_model.h"
#include "scene/shader_attach.h"
#include "ui/interface_glue.h"
#include "ui/itf_file.h"
#include "ui/itf_windows.h"
#include "ui/platform/draw_port.h"
#include "ui/platform/pump.h"
#include "ui/popup_list.h"
#include "ui/question_box.h"
#include "ui/status_line.h"
#include "ui/toggles.h"
#include "ui/widget_events.h"
#include "ui/widget_items.h"
#include "ui/widget_lines.h"

pref_edit_values pref_edit;
pref_values pref_snapshot;
int pref_panel_is_open = 0;
pref_window_state pref_window_items;

namespace {

constexpr int pad_item = 10;
constexpr int width_item = 11;
constexpr int height_item = 12;
// First of three consecutive items, 40 to 42, that make up the slider group.
constexpr int refraction_item = 40;
constexpr int language_item = 50;
constexpr int shaders_item = 60;
constexpr int cancel_item = 70;
constexpr int ok_item = 71;
constexpr int popup_style_item = 1000;
constexpr int first_label_item = 1;

constexpr int size_question = 6;
constexpr int warning_slow_preview = 6;
constexpr int warning_deep_reflection = 0;
constexpr int refraction_max = 8;

constexpr int key_return = 13;
constexpr int key_escape = 27;

constexpr int size_min = 32;
constexpr int size_max = pref_pad_range;
constexpr int width_step = 32;
constexpr int height_step = 8;
constexpr int ratio_width_min = 128;

// A reach of 2 gives a cross five pixels wide and high: two pixels on each side of the centre.
constexpr int mark_reach = 2; // the corner mark's half size

pref_window_state& st = pref_window_items;

void show_number(const wid_ref& r, int n) {
    char text[16];
    std::snprintf(text, sizeof text, "%d", n);
    wid_set_line_text(r.get(), 0, text, 3);
}

// A height of 0 gives the ratio 1 instead of a division by zero.
void compute_ratio() { pref_edit.ratio = pref_edit.height > 0 ? double(pref_edit.width) / pref_edit.height : 1.0; }

// The pad's y value grows upwards, the y of the size's rule downwards from the pad's top edge.
double pad_y_from_top(const widget* w) { return size_max - wid_y_value(w); }

// The numbers come from the pad's own values, not from pref_edit, so the pad has to be set before
// this runs.
void show_pad_sizes() {
    widget* pad = st.pad.get();
    if (!pad) return;
    show_number(st.width_text, pref_snap_width(wid_x_value(pad)));
    show_number(st.height_text, pref_snap_height(pad_y_from_top(pad)));
}

void set_pad(int width, int height, int notify) {
    if (widget* pad = st.pad.get()) wid_set_values(pad, width, height, 3, notify);
}

const char* language_name() {
    const int i = language_table.current;
    return i >= 0 && i < language_table.count ? language_table.entries[size_t(i)].name.c_str() : "";
}

// Step 4 of the opening, and the undo: every item from pref_edit, no hint armed meanwhile.
void fill_items() {
    // The former value is put back at the end, so a caller that had already suspended refreshing
    // keeps it suspended.
    const int kept = ui_refresh_suspended;
    ui_refresh_suspended = 1;
    st.filling = 1;
    // The 0.3 holds the value clear of the whole number: depth 3 is set as 3.3, which converts
    // back to 3 by truncation or by rounding.
    if (st.refraction) wid_set_slider_group_value(st.refraction, pref_edit.refraction_depth + 0.3, 1);
    // Any depth other than 1, 0 included, shows as the second choice.
    tog_select(pref_toggle_group, pref_edit.reflection_depth == 1 ? 1 : 2, 1, 3);
    set_pad(pref_edit.width, pref_edit.height, 3);
    // With no remembered rectangle the next draw repaints the whole pad, even while the mouse
    // button is down.
    st.drawn_width = st.drawn_height = -1;
    if (widget* pad = st.pad.get()) pref_draw_size_pad(pad);
    show_pad_sizes();
    wid_set_line_text(st.language.get(), 0, language_name(), 3);
    st.filling = 0;
    ui_refresh_suspended = kept;
}

// A null text shows the item's label message; a value's text needs a line of its own.
widget* make_text(int item, const char* text = nullptr) {
    widget* w = wid_create_for_item(pref_window, item, WID_TEXT, text);
    if (w) wid_show(w, 1);
    return w;
}

// The three release handlers act only when they are given a widget; a null one does nothing.
void on_cancel_release(widget* w, int, int, int) {
    if (w) pref_panel_cancel();
}
void on_ok_release(widget* w, int, int, int) {
    if (w) pref_panel_ok();
}
void on_shaders_release(widget* w, int x, int y, int line) {
    if (w) pref_choose_shaders_folder(w, x, y, line);
}
// Takes the same way out as Cancel, so the edited depths and size are not applied.
void on_close_box(window_rec*) { ui_default_mode(); }

// The widget painted itself over the whole pad.
void on_pad_painted(widget* w) {
    // If the old rectangle were still remembered, a draw with the button held and the size
    // unchanged would return early and leave the pad without its grid.
    st.drawn_width = st.drawn_height = -1;
    pref_draw_size_pad(w);
}

// Returns false when the window does not open; both callers then run free_window. The widgets hold
// no edited values yet, so fill_items has to follow a success.
bool build_window() {
    if (!itf_open_window(pref_window, 1, itf_on_paint, pref_panel_unload, on_close_box, nullptr, nullptr, itf_on_move,
                         pref_panel_reopen))
        return false;
    itf_set_key_callback(pref_window, pref_panel_key);
    const int background = itf_background(pref_window);
    if (background >= 0) wid_set_erase_colour(background);
    for (size_t i = 0; i < st.labels.size(); ++i) st.labels[i].set(make_text(first_label_item + int(i)));
    widget* pad = wid_create_for_item(pref_window, pad_item, WID_PAD, nullptr);
    if (pad) {
        // The ranges are set before the action is attached, so this call cannot reach
        // pref_size_pad_changed and alter pref_edit.
        wid_set_ranges(pad, 0, size_max, 0, size_max, 3);
        pad->callbacks.action = pref_size_pad_changed;
        pad->callbacks.after_draw = on_pad_painted;
        // Shown after its callbacks are in place, so that the first painting can already bring on
        // the grid and the rectangle.
        wid_show(pad, 1);
    }
    st.pad.set(pad);
    st.width_text.set(make_text(width_item, " "));
    st.height_text.set(make_text(height_item, " "));
    // The values 1 and 2 come back in pref_reflex_chosen, which reads the depth from the message
    // of item 31 or 33.
    tog_add(pref_toggle_group, 1, pref_window, 31, 30, -1, pref_reflex_chosen);
    tog_add(pref_toggle_group, 2, pref_window, 33, 32, -1, pref_reflex_chosen);
    tog_link_group(pref_toggle_group);
    st.refraction = wid_make_slider_group(pref_window, refraction_item, refraction_item + 1, refraction_item + 2,
                                          nullptr, 0, refraction_max, 0, pref_refrac_changed);
    // The language's button shows the name on a line of its own.
    st.language.set(wid_create_button_for_item(pref_window, language_item,
                                               {.text = " ", .press = pref_language_popup, .transparent_text = 0}));
    st.shaders.set(wid_create_button_for_item(pref_window, shaders_item,
                                              {.release = on_shaders_release, .transparent_text = 0}));
    st.cancel.set(
        wid_create_button_for_item(pref_window, cancel_item, {.release = on_cancel_release, .transparent_text = 0}));
    st.ok.set(wid_create_button_for_item(pref_window, ok_item, {.release = on_ok_release, .transparent_text = 0}));
    return true;
}

// Serves both a normal closing and a failed build. It leaves cur_panel alone: the callers decide
// whether the panel is given up or only its window.
void free_window() {
    // The hint may still be armed from the last change; it must not fire for a window that is
    // gone.
    wid_set_hover_callback(nullptr);
    tog_remove(pref_toggle_group, -1);
    wid_set_erase_colour(itf_background(pref_window));
    // Erasing is off while the widgets are destroyed, since the whole window closes right after,
    // and is switched on again before that closing.
    wid_erase_enabled = 0;
    wid_free_slider_group(&st.refraction);
    for (wid_ref& r : st.labels) {
        widget* w = r.get();
        wid_destroy(&w);
        r.set(nullptr);
    }
    for (wid_ref* r : {&st.pad, &st.width_text, &st.height_text, &st.language, &st.shaders, &st.cancel, &st.ok}) {
        widget* w = r->get();
        wid_destroy(&w);
        r->set(nullptr);
    }
    wid_erase_enabled = 1;
    itf_close_window(pref_window);
    st.drawn_width = st.drawn_height = -1;
    pref_panel_is_open = 0;
}

// Step 5 of OK: the render view takes the edited size, its buffers and window follow and a new pass runs.
void apply_size() {
    if (indicator_erase) indicator_erase();
    if (drag_indicator_erase) drag_indicator_erase();
    view_width = pref_edit.width;
    view_height = pref_edit.height;
    app_size_preview_buffers();
    render_win_place();
    render_win_open();
    // Raised just for the length of this one call, so later passes do not run as part of a resize.
    view_resizing = 1;
    rt_redo_visibility(1);
    view_resizing = 0;
    if (indicator_draw) indicator_draw();
    if (drag_indicator_draw) drag_indicator_draw();
}

// ---- The pad's painting

struct pad_colours {
    int chosen, back, grid, strong, mark;
};

// The colours come from the text style of the pad's item; the fixed ones serve when the item has
// no style or the style is not found.
pad_colours colours_of_pad() {
    pad_colours c{0x0A246A, 0xFFFFFF, 0x808080, 0x000000, 0xFFFFFF};
    int style = -1;
    if (itf_item_text_style(pref_window, pad_item, &style) && style >= 0)
        if (const text_style* t = itf_text_style_at(style)) {
            c = {t->colours[text_selected_back], t->colours[text_normal_back], t->colours[text_disabled],
                 t->colours[text_normal], t->colours[text_selected]};
        }
    return c;
}

struct pad_box {
    int x0, y0, x1, y1; // pad pixels, the far edges outside
};

void fill(const pad_box& b, int colour, const widget* w) {
    if (b.x1 <= b.x0 || b.y1 <= b.y0) return;
    gfx_set_colour(colour);
    gfx_move_to(w->x + b.x0, w->y + b.y0);
    gfx_paint_rect(b.x1 - b.x0, b.y1 - b.y0);
}

// Boxes that do not overlap give a far edge at or before the near one, which fill and paint_area
// treat as empty.
pad_box clip(pad_box a, const pad_box& b) {
    return {std::max(a.x0, b.x0), std::max(a.y0, b.y0), std::min(a.x1, b.x1), std::min(a.y1, b.y1)};
}

// Repaints the part `area` of the pad for a chosen rectangle of rw x rh pixels.
void paint_area(const widget* w, pad_box area, int rw, int rh, const pad_colours& c) {
    const int pw = w->w, ph = w->h;
    area = clip(area, {0, 0, pw, ph});
    if (area.x1 <= area.x0 || area.y1 <= area.y0) return;
    fill(clip(area, {0, 0, rw, rh}), c.chosen, w);
    fill(clip(area, {rw, 0, pw, ph}), c.back, w);
    fill(clip(area, {0, rh, rw, ph}), c.back, w);
    // Forty gaps over a range of 320 put a line at each height step of 8, with every fourth, a
    // multiple of 32, in the strong colour. Using ph - 1 keeps the last line on the pad's last
    // row.
    for (int k = 0; k <= 40; ++k) {
        const int y = k * (ph - 1) / 40;
        if (y < area.y0 || y >= area.y1) continue;
        fill({area.x0, y, area.x1, y + 1}, k % 4 == 0 ? c.strong : c.grid, w);
    }
    // Ten gaps over 320 match the width step of 32.
    for (int k = 0; k <= 10; ++k) {
        const int x = k * (pw - 1) / 10;
        if (x < area.x0 || x >= area.x1) continue;
        fill({x, area.y0, x + 1, area.y1}, c.grid, w);
    }
}

// The cross is centred on the last pixel inside the rectangle, (rw - 1, rh - 1). At full size that
// is the pad's corner, and the clipping cuts off the arms that would stick out.
void paint_mark(const widget* w, int rw, int rh, const pad_colours& c) {
    const pad_box pad{0, 0, w->w, w->h};
    const int cx = std::max(rw - 1, 0), cy = std::max(rh - 1, 0);
    fill(clip({cx - mark_reach, cy, cx + mark_reach + 1, cy + 1}, pad), c.mark, w);
    fill(clip({cx, cy - mark_reach, cx + 1, cy + mark_reach + 1}, pad), c.mark, w);
}

// Multiplies before dividing to keep the precision: a size of 96 on a pad 200 pixels wide gives
// 19200 / 320 = 60.
int scaled(int size, int pixels) { return size * pixels / size_max; }

} // namespace

// ---- Snapping

int pref_snap_width(double x) {
    const int v = double_to_i32(x);
    return std::clamp((v + 10) / width_step * width_step, size_min, size_max);
}

// Turns a distance from the top into a height, with 2 added before rounding down: 160 gives 162 /
// 8 * 8 = 160, and so does any whole distance from 155 to 162. The top edge, 0, gives 320.
int pref_snap_height(double y_from_top) {
    const int v = double_to_i32(y_from_top);
    return std::clamp((322 - v) / height_step * height_step, size_min, size_max);
}

// The larger side leads and the other follows; equal sides let the height lead. Adding 4 or 16,
// half a step, rounds to the nearest step. If the follower passes 320 it is held there and the
// leader is worked out again: 320 x 200 at ratio 0.5 would need a height of 640, so it becomes 160
// x 320.
void pref_keep_ratio(int* width, int* height, double ratio) {
    // Written as a negation so that a ratio that is not a number is refused too.
    if (!(ratio > 0)) return;
    int& w = *width;
    int& h = *height;
    if (w > h) {
        h = std::max((double_to_i32(w / ratio) + 4) / height_step * height_step, size_min);
        if (h > size_max) {
            h = size_max;
            w = std::clamp((double_to_i32(size_max * ratio) + 16) / width_step * width_step, ratio_width_min,
                           size_max);
        }
    } else {
        w = std::max((double_to_i32(h * ratio) + 16) / width_step * width_step, ratio_width_min);
        if (w > size_max) {
            w = size_max;
            h = std::clamp((double_to_i32(size_max / ratio) + 4) / height_step * height_step, size_min, size_max);
        }
    }
}

// ---- The panel protocol

void pref_panel_open() {
    // Opening twice just makes the panel current again; the edits in progress are not reloaded.
    if (pref_panel_is_open) {
        cur_panel = panel_preferences;
        return;
    }
    // Matched by a resume below when the window cannot be built, and otherwise by the one in
    // pref_panel_close.
    lib_browser_suspend();
    panel_claim(panel_preferences);
    const render_settings& r = cur_render_settings;
    pref_edit = {r.reflection_depth, r.refraction_depth, view_width, view_height, 1.0};
    compute_ratio();
    if (!build_window()) {
        free_window();
        cur_panel = panel_none;
        lib_browser_resume();
        return;
    }
    fill_items();
    pref_panel_is_open = 1;
    cmd_menus_edit_only();
}

// A re-read of the interface: the window comes back with the values being edited.
void pref_panel_reopen(int) {
    // Goes on only in the state pref_panel_unload leaves: the panel still current, its window
    // gone. pref_edit is not loaded again here.
    if (pref_panel_is_open || cur_panel != panel_preferences) return;
    if (!build_window()) {
        free_window();
        return;
    }
    fill_items();
    pref_panel_is_open = 1;
}

// cur_panel keeps its value, which is how pref_panel_reopen knows that the window is to return.
void pref_panel_unload(window_rec*) {
    if (pref_panel_is_open) free_window();
}

void pref_panel_close(window_rec*) {
    // The window may already have been unloaded; then only the claim on the panel is dropped.
    if (!pref_panel_is_open) {
        if (cur_panel == panel_preferences) cur_panel = panel_none;
        return;
    }
    pref_write();
    free_window();
    cur_panel = panel_none;
    cmd_menus_update();
    lib_browser_resume();
}

// Copies the settings in force, not pref_edit, so an undo leads back to them whatever has been
// edited since.
void pref_panel_snapshot() {
    const render_settings& r = cur_render_settings;
    pref_snapshot = {r.reflection_depth, r.refraction_depth, view_width, view_height};
}

void pref_panel_revert() {
    // The snapshot holds no ratio, so the old one just fills the field until compute_ratio
    // replaces it. With the window closed the values still change places, but no item is filled.
    pref_values now{pref_edit.reflection_depth, pref_edit.refraction_depth, pref_edit.width, pref_edit.height};
    std::swap(now, pref_snapshot);
    pref_edit = {now.reflection_depth, now.refraction_depth, now.width, now.height, pref_edit.ratio};
    compute_ratio();
    if (pref_panel_is_open) fill_items();
}

// ---- The items

void pref_size_pad_changed(widget* w, int, int, int) {
    if (!w) return;
    int width = pref_snap_width(wid_x_value(w));
    int height = pref_snap_height(pad_y_from_top(w));
    const bool shift = win_shift_down() != 0;
    if (shift) {
        pref_keep_ratio(&width, &height, pref_edit.ratio);
        // Moves the pad to the corrected size; show_pad_sizes reads the pad and would otherwise
        // show the size before the correction.
        set_pad(width, height, 3);
    }
    if (!st.filling) wid_set_hover_callback(pref_size_hint);
    // Stored before the drawing, which takes its rectangle from pref_edit.
    pref_edit.width = width;
    pref_edit.height = height;
    pref_draw_size_pad(w);
    show_pad_sizes();
    // A Shift drag keeps the ratio it began with. Taking it from the snapped size would let it
    // drift: at 1.5, a width of 320 gives a height of 216, which is about 1.48.
    if (!shift) compute_ratio();
}

void pref_draw_size_pad(widget* w) {
    window_rec* window = wid_window(w);
    if (!window || !wid_is_visible(w)) return;
    const int pw = w->w, ph = w->h;
    const int rw = scaled(pref_edit.width, pw), rh = scaled(pref_edit.height, ph);
    const int ow = st.drawn_width, oh = st.drawn_height;
    // While dragging, many moves end on the same snapped size and need no painting. With the
    // button up the pad is painted in full even if nothing changed.
    if (ow == rw && oh == rh && win_mouse_down) return;
    win_set_port(window);
    const pad_colours c = colours_of_pad();
    if (ow >= 0 && oh >= 0 && win_mouse_down) {
        // Only what lies between the old rectangle and the new one, widened by the corner marks.
        const int r = mark_reach + 1;
        const int y_far = std::max(oh, rh) + r, x_far = std::max(ow, rw) + r;
        // Two strips cover the change, one along the right edges and one along the bottom edges.
        // Going from 100 x 80 to 120 x 80 pixels, the first spans x from 97 up to 123.
        paint_area(w, {std::min(ow, rw) - r, 0, std::max(ow, rw) + r, y_far}, rw, rh, c);
        paint_area(w, {0, std::min(oh, rh) - r, x_far, std::max(oh, rh) + r}, rw, rh, c);
    } else {
        paint_area(w, {0, 0, pw, ph}, rw, rh, c);
    }
    paint_mark(w, rw, rh, c);
    st.drawn_width = rw;
    st.drawn_height = rh;
}

void pref_size_hint(widget*, int, int, int) {
    // Disarms itself first, so one change gives at most one hint.
    wid_set_hover_callback(nullptr);
    // The size warning goes before the depth warning: 256 x 184 is 47104 pixels and counts as
    // slow, 256 x 176 is 45056 and does not.
    if (int64_t(pref_edit.width) * pref_edit.height > pref_large_preview)
        status_show_message_timed(warning_slow_preview);
    else if (pref_edit.reflection_depth > 1)
        status_show_message_timed(warning_deep_reflection);
}

void pref_refrac_changed(widget* w, int, int, int) {
    // st.refraction is set only when wid_make_slider_group returns, so a call during its making
    // would be ignored here.
    if (!w || !st.refraction) return;
    const int depth = std::clamp(double_to_i32(wid_value(w)), 0, refraction_max);
    char text[16];
    std::snprintf(text, sizeof text, "%d", depth);
    wid_set_line_text(st.refraction->value_text, 0, text, 3);
    pref_edit.refraction_depth = depth;
    if (!st.filling) wid_set_hover_callback(pref_size_hint);
}

// The depth is read from the button's label, so that label has to be a number; if it does not
// parse, the depth stays as it was. The switching off of a button is ignored.
void pref_reflex_chosen(int value, int on) {
    if (!on || (value != 1 && value != 2)) return;
    int message = -1;
    if (!itf_item_message(pref_window, value == 1 ? 31 : 33, &message) || message < 0) return;
    char text[32];
    text_copy(text, msg_text(message), sizeof text);
    int depth = 0;
    if (text_to_int(text, &depth)) pref_edit.reflection_depth = depth;
}

void pref_language_popup(widget*, int, int, int) {
    // One slot more than the most languages there can be, so a null always follows the last name.
    std::array<const char*, language_max + 1> names{};
    for (int i = 0; i < language_table.count; ++i) names[size_t(i)] = language_table.entries[size_t(i)].name.c_str();
    const int chosen =
        popup_choose(pref_window, popup_style_item, language_table.count, names.data(), nullptr, language_table.current);
    if (chosen < 0 || chosen >= language_table.count || chosen == language_table.current) return;
    // The window comes back in the new language: the edits in progress stay.
    language_table.current = chosen;
    msg_load(language_table.entries[size_t(chosen)].file_number);
    lib_select_language();
    db_translate_shader_names();
    // The new menus come without the state this window keeps them in.
    cmd_menus_edit_only();
    wid_set_line_text(st.language.get(), 0, language_name(), 3);
}

void pref_choose_shaders_folder(widget*, int, int, int) {
    // The folder has already been replaced when its path is checked, so the old record is kept for
    // putting back.
    const folder_rec before = folder_shaders;
    if (!folder_ask_shaders()) return;
    if (!pref_path_fits(folder_shaders.path)) {
        // The preferences file could not hold it between its quotes.
        err_format(84, folder_shaders.path);
        // Comes after err_format, which needs the refused path and not the old one.
        folder_shaders = before;
        err_alert(0);
        return;
    }
    lib_free();
}

void pref_panel_ok() {
    // The copy is taken before the panel is left and put back afterwards, so apply_size finds the
    // edited size even when it runs later from the answer.
    const pref_edit_values e = pref_edit;
    ui_default_mode();
    cur_render_settings.reflection_depth = e.reflection_depth;
    cur_render_settings.refraction_depth = e.refraction_depth;
    pref_edit = e;
    if (e.width == view_width && e.height == view_height) {
        pref_write();
        return;
    }
    if (scene_face_count > 0) {
        // Once the question is up, pref_size_answer does the rest, including the writing, so
        // nothing is written here.
        if (box_ask(nullptr, size_question, 0, 1, 0, pref_size_answer, 0, 0)) return;
        // Another question is up: the size stays as it was, as for any answer but yes.
        pref_write();
        return;
    }
    apply_size();
    pref_write();
}

// Writes whatever the answer was, because the depths were already taken over when OK was pressed.
void pref_size_answer(int answer, const char*) {
    if (answer == 1) apply_size();
    pref_write();
}

void pref_panel_cancel() { ui_default_mode(); }

void pref_panel_key(window_rec*, int key) {
    if (key == key_return) {
        pref_panel_ok();
        return;
    }
    if (key == key_escape) {
        pref_panel_cancel();
        return;
    }
    render_default_key(key);
}
