/*
 * Lets the user edit render settings on a private copy. Opening the window builds its items and
 * fills them from the copy through refresh; the item callbacks then write single changes back into
 * the copy, and only output_panel_ok hands it to cur_render_settings. Width, height, aspect ratio
 * and preset depend on each other, so the size callbacks bring the dependent ones up to date. The
 * list counts have to be taken before a list text is shown, since entry_text answers by them. All
 * shared state sits in output_panel, and the aspect lock in it outlives a closing of the window.
 */
#include "app/output_panel.h"

#include <cstdio>
#include <cstring>
#include <utility>

#include "core/convert.h"
#include "core/messages.h"
#include "core/strings.h"
#include "materials/lib_browser.h"
#include "materials/panels.h"
#include "materials/selection.h"
#include "render/render_keys.h"
#include "render/render_run.h"
#include "scene/open_queue.h"
#include "ui/interface_glue.h"
#include "ui/itf_windows.h"
#include "ui/popup_list.h"
#include "ui/toggles.h"
#include "ui/widget_items.h"
#include "ui/widget_lines.h"
#include "ui/widget_text.h"

render_settings output_panel_copy{};
render_settings output_panel_undo{};
output_panel_state output_panel;

namespace {

// The three sections must stay consecutive with the presets first: counts is indexed by section -
// presets_section, so section 6 uses counts[2].
constexpr int presets_section = 4;
constexpr int antialias_section = 5;
constexpr int formats_section = 6;

constexpr int name_item = 10;
constexpr int preset_item = 20;
constexpr int width_item = 30;
constexpr int height_item = 40;
constexpr int antialias_item = 50;
constexpr int format_item = 60;
constexpr int cancel_item = 120;
constexpr int ok_item = 130;
constexpr int popup_style_item = 1000;
// A label's item number is that of the item it belongs to plus one, so 31 goes with the width
// field 30.
constexpr std::array<int, 6> label_items{11, 21, 31, 41, 51, 61};

constexpr int name_length = 26;
// Five digits are enough for the largest size, 32000.
constexpr int size_length = 5;

constexpr int key_return = 13;
constexpr int key_escape = 27;

output_panel_state& st = output_panel;

const char* const* section_entries(int section) { return msg_table.section[static_cast<size_t>(section)]; }

// An entry outside the counted list, or a null one, gives an empty text, so callers can pass the
// result on without a check for null.
const char* entry_text(int section, int entry) {
    const int count = st.counts[static_cast<size_t>(section - presets_section)];
    if (entry < 0 || entry >= count) return "";
    const char* t = section_entries(section)[entry];
    return t ? t : "";
}

void show_text(const wid_ref& r, const char* text) { wid_set_line_text(r.get(), 0, text, 3); }

void show_number(const wid_ref& r, int n) {
    char text[16];
    std::snprintf(text, sizeof text, "%d", n);
    show_text(r, text);
}

// Holds a computed size within the range: with an aspect of 0.5 a width of 32000 asks for a height
// of 64000 and gets 32000.
int clamp_size(double v) {
    const int32_t n = double_to_i32(v);
    return n < output_size_min ? output_size_min : n > output_size_max ? output_size_max : n;
}

// A height of 0 or less counts as 1, which keeps the division defined. 640 by 480 gives 1.333.
void compute_aspect() {
    const int h = output_panel_copy.height > 0 ? output_panel_copy.height : 1;
    st.aspect = static_cast<double>(output_panel_copy.width) / h;
}

// The preset is derived from the sizes and not stored in the settings, so this has to run after
// each change of width or height.
void show_preset() {
    st.preset = output_preset_of(output_panel_copy.width, output_panel_copy.height);
    show_text(st.preset_button, entry_text(presets_section, st.preset));
}

void show_sizes() {
    show_number(st.width, output_panel_copy.width);
    show_number(st.height, output_panel_copy.height);
}

// Translates a stored antialias level into its list entry. Entry 1 is passed over: level 0 is
// entry 0, level 1 is entry 2, level 2 is entry 3. output_antialias_pressed does the reverse.
int antialias_entry(int level) { return level == 0 ? 0 : level + 1; }

// Step 5 of the opening, and the revert: every item from the copy, with no toggle callback meanwhile.
void refresh() {
    // The earlier value is put back at the end rather than 0, so a caller that has already
    // suspended refreshing stays suspended.
    const int kept = ui_refresh_suspended;
    ui_refresh_suspended = 1;
    const render_settings& c = output_panel_copy;
    compute_aspect();
    show_sizes();
    st.antialias = antialias_entry(c.antialias);
    show_text(st.antialias_button, entry_text(antialias_section, st.antialias));
    st.format = c.type;
    show_text(st.format_button, entry_text(formats_section, c.type));
    show_text(st.name, c.name.data());
    show_preset();
    // The order here is the toggle numbering used by tog_add and output_toggle_changed; all three
    // must change together. The lock comes from the panel state, so a revert leaves it as it is.
    const std::array<int, 5> on{st.aspect_lock, c.raytracing, c.transparency, c.shadows, c.alpha};
    for (int v = 0; v < 5; ++v) tog_select(output_toggle_group, v, on[static_cast<size_t>(v)] != 0, 3);
    ui_refresh_suspended = kept;
}

widget* make_text(int item, int32_t kind, const char* text) {
    widget* w = wid_create_for_item(output_window, item, kind, text);
    if (w) wid_show(w, 1);
    return w;
}

widget* make_field(int item, int length, int numeric, wid_callback changed) {
    widget* f = wid_create_for_item(output_window, item, WID_TEXT, nullptr);
    if (!f) return nullptr;
    wid_free_lines(f);
    wid_add_text_line(output_window, f, item, " ", length, 1, numeric, 1);
    f->callbacks.text_changed = changed;
    wid_show(f, 1);
    return f;
}

widget* make_button(int item, wid_callback press, wid_callback release) {
    // A list's button shows its entry on a line of its own.
    return wid_create_button_for_item(
        output_window, item, {.text = press ? " " : nullptr, .press = press, .release = release, .transparent_text = 0});
}

void on_cancel_release(widget* w, int, int, int) {
    if (w) output_panel_cancel();
}
void on_ok_release(widget* w, int, int, int) {
    if (w) output_panel_ok();
}

// The entry chosen in a list's pop-up, -1 for none; the undo copy is taken before.
int choose(int section, int current) {
    output_panel_snapshot();
    const int count = st.counts[static_cast<size_t>(section - presets_section)];
    return popup_choose(output_window, popup_style_item, count, section_entries(section), nullptr, current);
}

// A typed size: a whole number within the range, else the field shows the stored one again.
bool take_size(widget* w, int& stored) {
    const char* text = wid_line_text(w, 0);
    if (!text) return false;
    char copy[16];
    text_copy(copy, text, sizeof copy);
    int n = 0;
    if (!text_to_int(copy, &n)) return false;
    if (n < output_size_min || n > output_size_max) {
        show_number(w == st.width.get() ? st.width : st.height, stored);
        return false;
    }
    stored = n;
    return true;
}

// The name field's text without what the option files cannot hold between their quotes.
bool keep_name_character(unsigned char c) { return c >= 32 && c != '"' && c != 127; }

} // namespace

void output_count_lists() {
    for (int s = presets_section; s <= formats_section; ++s) {
        int n = 0;
        // The end of a section is a null pointer. A section that is absent counts as 0 entries.
        if (const char* const* e = section_entries(s))
            while (e[n]) ++n;
        st.counts[static_cast<size_t>(s - presets_section)] = n;
    }
}

int output_parse_preset(int entry, int* width, int* height) {
    // For an entry such as "640 x 480" the runs are 640 and 480, and whatever follows the second
    // is ignored. The outputs are written only when both runs are good, so on a result of 0 the
    // caller's values stand.
    const char* p = entry_text(presets_section, entry);
    std::array<int, 2> found{};
    int runs = 0;
    while (*p && runs < 2) {
        if (*p < '0' || *p > '9') {
            ++p;
            continue;
        }
        long long v = 0;
        // Digits beyond the range are read but no longer added, so v cannot pass 320009 and a very
        // long number cannot overflow; the range test then refuses it.
        for (; *p >= '0' && *p <= '9'; ++p)
            if (v <= output_size_max) v = v * 10 + (*p - '0');
        if (v < output_size_min || v > output_size_max) return 0;
        found[static_cast<size_t>(runs++)] = static_cast<int>(v);
    }
    if (runs < 2) return 0;
    if (width) *width = found[0];
    if (height) *height = found[1];
    return 1;
}

int output_preset_of(int width, int height) {
    const int count = st.counts[0];
    for (int i = 0; i < count; ++i) {
        int w = 0, h = 0;
        if (output_parse_preset(i, &w, &h) && w == width && h == height) return i;
    }
    // An empty list gives 0, which entry_text turns into an empty text.
    return count > 0 ? count - 1 : 0;
}

void output_panel_open(int) {
    // The rest of the function creates items and suspends the library browser, so running it twice
    // would double both.
    if (st.open) return;
    lib_browser_suspend();
    if (cur_panel != panel_output) panel_close();
    if (!itf_open_window(output_window, 1, itf_on_paint, output_panel_close, output_panel_close_box, nullptr, nullptr,
                         itf_on_move, output_panel_open)) {
        // The suspension is undone here because output_panel_close, which normally does it,
        // returns at once while st.open is 0.
        lib_browser_resume();
        return;
    }
    itf_set_key_callback(output_window, output_panel_key);
    // Has to precede refresh, which looks up the list texts by these counts.
    output_count_lists();
    for (size_t i = 0; i < label_items.size(); ++i) st.labels[i].set(make_text(label_items[i], WID_TEXT, nullptr));
    st.name.set(make_field(name_item, name_length, 0, output_name_changed));
    st.preset_button.set(make_button(preset_item, output_preset_pressed, nullptr));
    st.width.set(make_field(width_item, size_length, 1, output_width_changed));
    st.height.set(make_field(height_item, size_length, 1, output_height_changed));
    st.antialias_button.set(make_button(antialias_item, output_antialias_pressed, nullptr));
    st.format_button.set(make_button(format_item, output_format_pressed, nullptr));
    for (int v = 0; v < 5; ++v)
        tog_add(output_toggle_group, v, output_window, 71 + 10 * v, 70 + 10 * v, -1, output_toggle_changed);
    st.cancel.set(make_button(cancel_item, nullptr, on_cancel_release));
    st.ok.set(make_button(ok_item, nullptr, on_ok_release));

    output_panel_copy = cur_render_settings;
    render_settings& c = output_panel_copy;
    // Ends the name whatever the settings held, before it is read as a string. An empty name
    // becomes "image", and the extension is then matched to the format.
    c.name.back() = 0;
    if (!c.name[0]) text_copy(c.name.data(), "image", static_cast<int>(c.name.size()));
    if (c.type < 0) c.type = 0;
    render_set_extension(c.name.data(), c.type);
    // Taken after the corrections above, so a revert before any edit brings back the same valid
    // name and type.
    output_panel_undo = c;
    refresh();

    if (widget* n = st.name.get()) {
        wid_list_select_line(n, wid_line(n, 0));
        wid_text_select_all();
    }
    st.open = 1;
    cur_panel = panel_output;
}

void output_panel_close(window_rec*) {
    if (!st.open) return;
    tog_remove(output_toggle_group, -1);
    wid_set_erase_colour(itf_background(output_window));
    wid_erase_enabled = 0;
    for (wid_ref& r : st.labels) {
        widget* w = r.get();
        // Each reference is cleared once its widget is destroyed, so code that runs with the
        // window closed finds null and not a dead widget.
        wid_destroy(&w);
        r.set(nullptr);
    }
    for (wid_ref* r : {&st.name, &st.preset_button, &st.width, &st.height, &st.antialias_button, &st.format_button,
                       &st.cancel, &st.ok}) {
        widget* w = r->get();
        wid_destroy(&w);
        r->set(nullptr);
    }
    wid_erase_enabled = 1;
    itf_close_window(output_window);
    st.open = 0;
    cur_panel = panel_none;
    lib_browser_resume();
}

void output_panel_snapshot() { output_panel_undo = output_panel_copy; }

void output_panel_revert() {
    // Because the two are swapped and not copied, a second revert brings the undone change back.
    std::swap(output_panel_copy, output_panel_undo);
    if (st.open) refresh();
}

void output_name_changed(widget* w, int, int, int) {
    const char* text = wid_line_text(w, 0);
    if (!text) return;
    // Zero-filled and one longer than the field, so after at most 26 kept characters the text is
    // still terminated.
    std::array<char, name_length + 1> kept{};
    size_t n = 0;
    bool dropped = false;
    for (const char* p = text; *p && n + 1 < kept.size(); ++p) {
        if (keep_name_character(static_cast<unsigned char>(*p)))
            kept[n++] = *p;
        else
            dropped = true;
    }
    text_copy(output_panel_copy.name.data(), kept.data(), static_cast<int>(output_panel_copy.name.size()));
    // The field is rewritten only when something was dropped: typing a"b leaves ab both in the
    // copy and on screen.
    if (dropped) show_text(st.name, kept.data());
}

void output_width_changed(widget* w, int, int, int) {
    render_settings& c = output_panel_copy;
    if (!take_size(w, c.width)) return;
    if (st.aspect_lock) {
        // With the lock on, st.aspect is not recomputed from the new pair, so rounding and
        // clamping do not build up over several edits. At 640 by 480 a typed width of 800 gives
        // 800 / 1.333 = 600.
        c.height = clamp_size(c.width / st.aspect);
        show_sizes();
    } else {
        compute_aspect();
    }
    show_preset();
}

void output_height_changed(widget* w, int, int, int) {
    render_settings& c = output_panel_copy;
    if (!take_size(w, c.height)) return;
    if (st.aspect_lock) {
        c.width = clamp_size(c.height * st.aspect);
        show_sizes();
    } else {
        compute_aspect();
    }
    show_preset();
}

void output_preset_pressed(widget*, int, int, int) {
    const int e = choose(presets_section, st.preset);
    if (e < 0) return;
    st.preset = e;
    show_text(st.preset_button, entry_text(presets_section, e));
    int w = 0, h = 0;
    // An entry that names no size is only shown on the button; width, height and lock stay as they
    // were.
    if (!output_parse_preset(e, &w, &h)) return;
    output_panel_copy.width = w;
    output_panel_copy.height = h;
    compute_aspect();
    show_sizes();
    // A preset turns the lock on, so a size typed afterwards keeps the preset's proportions. The
    // toggle is set with refreshing suspended, as in refresh.
    st.aspect_lock = 1;
    const int kept = ui_refresh_suspended;
    ui_refresh_suspended = 1;
    tog_select(output_toggle_group, 0, 1, 3);
    ui_refresh_suspended = kept;
}

void output_antialias_pressed(widget*, int, int, int) {
    const int e = choose(antialias_section, st.antialias);
    if (e < 0) return;
    st.antialias = e;
    // Entries 1 and 2 both store level 1, and entry 3 stores level 2.
    output_panel_copy.antialias = e > 1 ? e - 1 : e;
    show_text(st.antialias_button, entry_text(antialias_section, e));
}

void output_format_pressed(widget*, int, int, int) {
    const int e = choose(formats_section, st.format);
    if (e < 0) return;
    st.format = e;
    output_panel_copy.type = e;
    show_text(st.format_button, entry_text(formats_section, e));
    // The format decides the file extension, so the name in the copy changes with it and has to be
    // shown again.
    render_set_extension(output_panel_copy.name.data(), e);
    show_text(st.name, output_panel_copy.name.data());
}

void output_toggle_changed(int value, int pressed) {
    render_settings& c = output_panel_copy;
    switch (value) {
    case 0:
        st.aspect_lock = pressed;
        // The ratio to hold is the one at the moment the lock goes on.
        if (pressed) compute_aspect();
        break;
    case 1: c.raytracing = pressed; break;
    case 2: c.transparency = pressed; break;
    case 3: c.shadows = pressed; break;
    case 4: c.alpha = pressed; break;
    default: break;
    }
}

void output_panel_ok() {
    cur_render_settings = output_panel_copy;
    ui_scene_modified = 1;
    // The file takes the settings before the mode switch closes the window.
    if (render_options_loaded) opt_close_render_options(1);
    ui_default_mode();
}

void output_panel_cancel() {
    if (render_options_loaded) opt_close_render_options(0);
    ui_default_mode();
}

void output_panel_key(window_rec*, int key) {
    if (key == key_return) {
        output_panel_ok();
        return;
    }
    if (key == key_escape) {
        output_panel_cancel();
        return;
    }
    render_default_key(key);
}

// Leaves without storing the copy and, unlike Cancel, without closing a render-options file.
void output_panel_close_box(window_rec*) { ui_default_mode(); }
