/*
 * Builds the window's title, sliders and labels from the records in progress_state, so that they
 * can be taken down and built again. Later changes reach a bar through its live slider, and a bar
 * without one is left alone. Closing notes which bars had sliders, and their values, before
 * freeing them; reopening makes those bars anew. One handover carries the activation from opening
 * to closing.
 */
#include "ui/progress_window.h"

#include <array>

#include "render/render_keys.h"
#include "ui/itf_windows.h"
#include "ui/platform/window.h"
#include "ui/widget.h"
#include "ui/widget_items.h"
#include "ui/widget_lines.h"

progress_state_rec progress_state;
int progress_cancel = 0;

namespace {

constexpr int key_escape = 27;
constexpr int title_item = 0;
constexpr int first_slider_item = 10;
constexpr int first_label_item = 20;

progress_state_rec& p = progress_state;
win_handover handover;

bool defined(int bar) { return bar >= 0 && bar < progress_bar_count; }

progress_bar* bar_of(int bar) { return defined(bar) ? &p.bars[static_cast<size_t>(bar)] : nullptr; }

// A bar of no length would have nothing to fill.
double range_end(int total) { return total < 1 ? 1.0 : double(total); }

// "label (total)" or the bare label, formatted by our own formatter: the label is data.
std::array<char, LINE_TEXT_MAX + 1> label_text(const progress_bar& b, bool with_count) {
    std::array<char, LINE_TEXT_MAX + 1> text{};
    if (b.label_message < 0) return text;
    const std::array<msg_arg, 2> args{msg_arg(msg_text(b.label_message)), msg_arg(b.total)};
    msg_format_into(text.data(), text.size(), with_count ? "%s (%d)" : "%s", args);
    return text;
}

void on_key(window_rec*, int key) {
    // The general key handling goes first; Escape sets the flag only when that returns 0.
    if (!render_default_key(key) && key == key_escape) progress_cancel = 1;
}

void free_bar(progress_bar& b) {
    b.slider.free();
    b.label.free();
}

void make_bar(int bar, int total, int label_message, int show_count) {
    progress_bar& b = p.bars[static_cast<size_t>(bar)];
    // Frees the old widgets while their slots still refer to them, as the next line replaces the
    // whole record.
    free_bar(b);
    b = progress_bar{};
    b.total = total;
    b.label_message = label_message;
    b.show_count = show_count;
    // Bar 2, for example, takes item 12 for its slider and item 22 for its label; if the slider
    // cannot be made, the label is still tried.
    if (widget* s = wid_create_slider_for_item(progress_window_number, first_slider_item + bar)) {
        wid_set_x_range_value(s, 0, range_end(total), 0, 3);
        wid_show(s, 1);
        b.slider.keep(s);
    }
    const auto text = label_text(b, show_count && total > 0);
    if (widget* l = wid_create_for_item(progress_window_number, first_label_item + bar, WID_TEXT, text.data())) {
        wid_show(l, 1);
        b.label.keep(l);
    }
}

int open_window() {
    if (!itf_open_window(progress_window_number, 1, itf_on_paint, progress_close, nullptr, nullptr, nullptr,
                         itf_on_move, progress_reopen))
        return 0;
    window_rec* w = itf_window_of(progress_window_number);
    win_set_key_callback(w, on_key);
    if (p.title_message >= 0) {
        std::array<char, LINE_TEXT_MAX + 1> text{};
        const std::array<msg_arg, 2> args{msg_arg(msg_text(p.title_message)), msg_arg(p.extra)};
        msg_format_into(text.data(), text.size(), p.has_extra ? "%s %s" : "%s", args);
        if (widget* t = wid_create_for_item(progress_window_number, title_item, WID_TEXT, text.data())) {
            wid_set_transparent_text(t, 1);
            wid_show(t, 1);
            p.title.keep(t);
        }
    }
    p.open = 1;
    win_bring_to_top(w);
    handover = win_take_activation(w);
    return 1;
}

} // namespace

int progress_open(int title_message, const char* extra_text) {
    if (p.open) return 1;
    p.title_message = title_message;
    p.has_extra = extra_text != nullptr;
    p.extra = extra_text ? extra_text : "";
    if (!open_window()) return 0;
    // Only a fresh opening clears the records; progress_reopen calls open_window directly because
    // it still needs the totals, labels and values of the closed bars.
    for (progress_bar& b : p.bars) b = progress_bar{};
    return 1;
}

int progress_add_bar(int bar, int total, int label_message, int show_count) {
    if (!p.open || !defined(bar)) return 0;
    make_bar(bar, total, label_message, show_count);
    return 1;
}

void progress_set_total(int bar, int total) {
    progress_bar* b = bar_of(bar);
    widget* s = b ? b->slider.live() : nullptr;
    if (!s) return;
    wid_set_x_range(s, 0, range_end(total), 3);
    b->total = total;
    // With a total below 1 the range becomes 0 to 1 and the label keeps its text; otherwise a
    // change from 40 to 60 turns "Files (40)" into "Files (60)" when the count is shown.
    if (b->label_message >= 0 && total >= 1) {
        const auto text = label_text(*b, b->show_count != 0);
        wid_set_line_text(b->label.live(), 0, text.data(), 3);
    }
}

void progress_advance(int bar, int count) {
    progress_bar* b = bar_of(bar);
    if (widget* s = b ? b->slider.live() : nullptr) wid_slider_step(s, count);
}

void progress_complete(int bar) {
    progress_bar* b = bar_of(bar);
    if (widget* s = b ? b->slider.live() : nullptr) wid_slider_to_max(s);
}

void progress_close(window_rec*) {
    if (!p.open) return;
    p.title.free();
    for (progress_bar& b : p.bars) {
        widget* s = b.slider.live();
        b.shown = s ? 1 : 0;
        // Read before free_bar takes the slider away; the total and label settings stay in the
        // record for progress_reopen.
        if (s) b.saved_value = wid_value(s);
        free_bar(b);
    }
    itf_close_window(progress_window_number);
    p.open = 0;
    win_return_activation(handover);
}

void progress_reopen(int) {
    if (p.open || !open_window()) return;
    for (int i = 0; i < progress_bar_count; ++i) {
        // A copy, since make_bar resets the record it fills and would wipe the saved value.
        const progress_bar was = p.bars[static_cast<size_t>(i)];
        if (!was.shown) continue;
        make_bar(i, was.total, was.label_message, was.show_count);
        progress_bar& b = p.bars[static_cast<size_t>(i)];
        // make_bar leaves the slider at 0, so only a higher value needs putting back: a bar saved
        // at 50 of 200 first gets its range of 0 to 200, then 50.
        if (was.saved_value > 0) wid_set_values(b.slider.live(), was.saved_value, was.saved_value, 1, 3);
    }
}
