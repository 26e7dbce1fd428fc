/*
 * Shows a final render as it runs: a window with a text line above a reduced picture that fills in
 * as rows finish. Picture rows are averaged into display rows, which are drawn at once and, when a
 * store was made, kept for repainting. The shared render_display record imposes an order:
 * render_display_size comes first because the buffers and the window take their width from it, and
 * render_display_alloc precedes render_display_keep_rows because it clears the store pointer. The
 * close box and Escape only set render_abort; the window stays until render_progress_close_window.
 */
#include "render/render_progress.h"

#include "core/program.h"

#include <algorithm>
#include <cstring>

#include "core/messages.h"
#include "core/paged_array.h"
#include "render/render_keys.h"
#include "render/render_run.h"
#include "ui/itf_windows.h"
#include "ui/platform/draw_port.h"
#include "ui/platform/platform.h"
#include "ui/platform/text.h"
#include "ui/platform/window.h"
#include "ui/widget_events.h"

render_progress_rec render_progress;
uint32_t render_progress_last = 0;
render_display_rec render_display;

namespace {

constexpr int key_escape = 27;
constexpr int edge_margin = 70;
// The progress line takes the text style of this interface item.
constexpr int style_window = 12;
constexpr int style_item = 13;
constexpr int msg_no_time = 182;
constexpr int msg_progress_line = 183;
constexpr int msg_time = 187;
// A display row is one element of a paged array.
constexpr int display_width_max = (vm_page_size - 1) / 4;

render_display_rec& d = render_display;
win_handover handover;

// Display pixels per picture pixel; a picture one pixel across has no span to divide.
double scale_of(int display, int picture) { return picture > 1 ? double(display - 1) / (picture - 1) : 0.0; }

int truncated(double v) { return static_cast<int>(v); }

double memory_mb() {
    int64_t figure = 0;
    vm_memory_figure(&figure);
    return double(figure >> 20);
}

// Hours are not wrapped: 3725 seconds give 1, 2 and 5, and 90000 give 25, 0 and 0.
void format_time(char* out, size_t size, int64_t seconds) {
    const std::array<msg_arg, 3> args{msg_arg(static_cast<long long>(seconds / 3600)),
                                      msg_arg(static_cast<long long>(seconds / 60 % 60)),
                                      msg_arg(static_cast<long long>(seconds % 60))};
    msg_format_into(out, size, msg_text(msg_time), args);
}

void fill_and_outline(window_rec* w) {
    win_set_port(w);
    gfx_erase(render_grey);
    gfx_set_colour(0);
    gfx_move_to(0, 0);
    gfx_frame_rect(d.width, d.text_height);
}

void draw_display_row(window_rec* w, int display_row, const uint32_t* pixels) {
    win_set_port(w);
    gfx_move_to(0, d.text_height + display_row);
    gfx_blit(d.width, 1, pixels);
}

// The pending sums become display row `display_row`: drawn, kept, and the sums cleared.
void emit_row(int display_row) {
    // Pixel 0 of a row falls in column 0, so a zero count there means that nothing is pending and
    // a second flush does nothing.
    if (d.row.empty() || d.count[0] == 0) return;
    for (size_t c = 0; c < d.row.size(); ++c) {
        const int32_t n = d.count[c];
        // Reds of 10, 20 and 40 sum to 70 and give 23. A column that no pixel reached becomes
        // black instead of dividing by zero.
        d.row[c] = n ? uint32_t(d.sum_r[c] / n) << 16 | uint32_t(d.sum_g[c] / n) << 8 | uint32_t(d.sum_b[c] / n) : 0;
        d.sum_r[c] = d.sum_g[c] = d.sum_b[c] = d.count[c] = 0;
    }
    // Without a window the row is still kept and the sums are still cleared.
    if (window_rec* w = render_progress_window()) draw_display_row(w, display_row, d.row.data());
    if (d.rows) {
        vm_append_copy(d.rows, d.row.data());
        ++d.row_count;
    }
}

} // namespace

int64_t render_now_s() { return plat_run_ms() / 1000; }

// Fits the picture inside the main window less a margin, keeping its proportions and never
// enlarging it. With limits of 1000 x 700, a 2000 x 1600 picture first becomes 1000 x 800, which
// is still too high, and then 875 x 700. The 64-bit values keep the products from overflowing.
void render_display_size(int picture_width, int picture_height) {
    const int max_w = std::max(1, win_main_right() - edge_margin);
    const int max_h = std::max(1, win_main_bottom() - edge_margin);
    const int64_t pw = std::max(1, picture_width), ph = std::max(1, picture_height);
    int64_t w = pw, h = ph;
    if (w > max_w) {
        w = max_w;
        h = ph * w / pw;
        if (h > max_h) {
            h = max_h;
            w = pw * h / ph;
        }
    } else if (h > max_h) {
        h = max_h;
        w = pw * h / ph;
    }
    // A very long picture would reduce to nothing across; and a display row is one paged element.
    w = std::clamp<int64_t>(w, 1, display_width_max);
    h = std::max<int64_t>(h, 1);
    d.width = static_cast<int>(w);
    d.height = static_cast<int>(h);
    // The place is computed anew only when the size changes, so a window the user has moved
    // reopens where it was left for a picture of the same display size.
    if (d.width != d.last_width || d.height != d.last_height) {
        d.x = (win_main_right() - d.width) / 2;
        d.y = (win_main_bottom() - d.height) / 2 + 10;
    }
    d.last_width = d.width;
    d.last_height = d.height;
}

void render_display_alloc(int picture_width, int picture_height) {
    // The scales map the last picture pixel to the last display pixel: 201 pixels shown on 101
    // give 0.5, and pixel 200 falls on 100.
    d.hscale = scale_of(d.width, picture_width);
    d.vscale = scale_of(d.height, picture_height);
    const size_t n = static_cast<size_t>(d.width);
    for (auto* v : {&d.sum_r, &d.sum_g, &d.sum_b, &d.count}) v->assign(n, 0);
    d.row.assign(n, 0);
    // The pointer is dropped, not destroyed: an earlier store has to go through
    // render_display_free first.
    d.rows = nullptr;
    d.row_count = 0;
    d.rows_written = 0;
}

void render_display_keep_rows(swap_file* swap) {
    d.rows = vm_create(d.height, d.width * 4, swap);
    d.row_count = 0;
    // The display row that the first picture row maps to, which is the bottom one for bottom-up
    // output.
    d.last_row = final_output_bottom_up ? d.height - 1 : 0;
}

void render_display_free() {
    if (d.rows) vm_destroy(d.rows);
    d.rows = nullptr;
    d.row_count = 0;
    // Swapping with an empty vector gives the memory back, which clear() would not. The empty row
    // then makes later calls to take or emit a row return at once.
    for (auto* v : {&d.sum_r, &d.sum_g, &d.sum_b, &d.count}) std::vector<int32_t>().swap(*v);
    std::vector<uint32_t>().swap(d.row);
}

// Rows carry no number: rows_written places them, so they must come in output order. At a vscale
// of 0.5, rows 0 and 1 add up in display row 0, and row 2 maps to 1 and so emits row 0 first.
void render_display_take_row(const pixel32* row, int count) {
    if (d.row.empty()) return;
    int display_row = truncated(d.rows_written * d.vscale);
    if (final_output_bottom_up) display_row = d.height - 1 - display_row;
    // The sums hold the rows of the last display row only: it is complete once a row maps elsewhere.
    if (display_row != d.last_row) {
        emit_row(d.last_row);
        d.last_row = display_row;
    }
    const int last_col = d.width - 1;
    for (int i = 0; i < count; ++i) {
        // The cap keeps a row longer than the width given to render_display_alloc inside the sums.
        const size_t c = static_cast<size_t>(std::min(truncated(i * d.hscale), last_col));
        d.sum_r[c] += row[i].r;
        d.sum_g[c] += row[i].g;
        d.sum_b[c] += row[i].b;
        ++d.count[c];
    }
    ++d.rows_written;
}

// No row follows the last one to push its display row out, so that row has to be flushed here.
void render_flush_preview_row(int display_row) { emit_row(display_row); }

void render_progress_percent(int done, int total) {
    // A total of zero counts as finished. The product is 64-bit because done x 100 could overflow
    // an int.
    const int p = total > 0 ? static_cast<int>(int64_t{done} * 100 / total) : 100;
    if (p == render_progress.percent) return;
    render_progress.percent = p;
    if (p > 0 && !g_profile.installer) {
        // Assumes that the rest goes at the average pace so far, rounded down to ten seconds: 100
        // s spent at 30 percent give 233, stored as 230. At 0 percent there is nothing to divide
        // by, and the old estimate stays.
        const int64_t left = (render_now_s() - render_progress.loop_start_s) * (100 - p) / p;
        render_progress.remaining_s = left - left % 10;
    }
}

void render_progress_tick() {
    if (g_profile.installer) return;
    render_progress_last = plat_run_ms();
    // The window's close box and Escape are messages: without a pump the render could not be stopped.
    wid_poll_events();
    wid_run_timers();
    // Looked up after the pump, because handling events can change which windows exist.
    if (render_progress_window()) render_progress_text(render_now_s() - render_progress.run_start_s);
}

void render_progress_text(int64_t elapsed_s) {
    // The memory figure is refreshed on one call in 31 and keeps its last value in between. Calls
    // without a window count too.
    if (render_progress.refresh_count++ % 31 == 30) render_progress.memory_mb = memory_mb();
    window_rec* w = render_progress_window();
    if (!w) return;
    char elapsed[64], remaining[64], line[256];
    format_time(elapsed, sizeof elapsed, elapsed_s);
    if (render_progress.remaining_s > 0)
        format_time(remaining, sizeof remaining, render_progress.remaining_s);
    else
        msg_format_into(remaining, sizeof remaining, msg_text(msg_no_time), {});
    const std::array<msg_arg, 4> args{msg_arg(elapsed), msg_arg(render_progress.percent), msg_arg(remaining),
                                      msg_arg(render_progress.memory_mb)};
    msg_format_into(line, sizeof line, msg_text(msg_progress_line), args);
    font_metrics* font = nullptr;
    int alignment = 2;
    itf_item_font(style_window, style_item, &font);
    itf_item_alignment(style_window, style_item, &alignment);
    if (!font) font = win_font_metrics(1, 0);
    win_set_port(w);
    gfx_set_colour(0);
    gfx_set_back_colour(render_grey);
    gfx_move_to(1, 1);
    // Starting at 1, 1 and two pixels smaller each way, the text stays inside the frame drawn by
    // fill_and_outline.
    win_draw_text(line, font, std::max(0, d.width - 2), d.text_height - 2, alignment, 1);
}

// The pointer is checked against the generation stored at opening, so a stale one gives null and
// the callers skip their drawing.
window_rec* render_progress_window() {
    return win_alive(final_render_window, d.window_generation) ? final_render_window : nullptr;
}

void render_progress_close_window() {
    if (window_rec* w = render_progress_window()) {
        win_destroy(w);
        // Activation goes back only if the window was still alive; the pointer is cleared in
        // either case.
        win_return_activation(handover);
    }
    final_render_window = nullptr;
}

int render_progress_open() {
    render_progress_close_window();
    window_rec* w = win_create(d.x, d.y, d.width, d.height + d.text_height, 0, d.title.data(), 1, 1,
                               render_progress_paint, render_progress_close_cb, nullptr, nullptr,
                               render_progress_moved);
    if (!w) return 0;
    win_set_key_callback(w, render_progress_key);
    final_render_window = w;
    // Until both pointer and generation are stored, render_progress_window does not recognise the
    // window, and a paint arriving earlier draws nothing.
    d.window_generation = w->generation;
    win_bring_to_top(w);
    handover = win_take_activation(w);
    fill_and_outline(w);
    d.rows_written = 0;
    return 1;
}

void render_progress_paint(window_rec* window) {
    if (!window || window != render_progress_window()) return;
    fill_and_outline(window);
    if (d.rows) {
        std::vector<uint32_t> row(static_cast<size_t>(d.width));
        for (int k = 0; k < d.row_count; ++k) {
            // The page is not locked, so the row is copied out before any drawing code runs.
            std::memcpy(row.data(), vm_at(d.rows, k), row.size() * sizeof(uint32_t));
            // Kept rows are in the order they were finished: for bottom-up output 100 rows high, k
            // = 0 belongs at row 99.
            draw_display_row(window, final_output_bottom_up ? d.height - 1 - k : k, row.data());
        }
    }
    render_progress_text(render_now_s() - render_progress.run_start_s);
}

void render_progress_close_cb(window_rec*) { render_abort = 1; }

void render_progress_moved(window_rec*, int x, int y) {
    d.x = x;
    d.y = y;
}

void render_progress_key(window_rec*, int key) {
    // The default keys come first, so typed commands and the reload keys still work during a
    // render.
    if (!render_default_key(key) && key == key_escape) render_abort = 1;
}
