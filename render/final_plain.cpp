// The final renderer without antialiasing: a checkerboard of pixels shaded exactly, the others taken as
// the mean of their neighbours where those agree.
#include <algorithm>
#include <cstdlib>
#include <utility>

#include "render/final_render.h"
#include "render/render_progress.h"
#include "render/render_run.h"

namespace {

// Every colour channel of a within 4 of b.
bool close(pixel32 a, pixel32 b) {
    // The bytes widen to int before the subtraction, so a negative difference does not wrap. Alpha
    // takes no part.
    return std::abs(a.r - b.r) <= 4 && std::abs(a.g - b.g) <= 4 && std::abs(a.b - b.b) <= 4;
}

// Neither span function takes records from final_edge_pool, so the facet reference stays valid
// during the call.
void spans(int32_t list, final_row_slot& row, void (*span)(const final_edge&, final_row_slot&)) {
    for (int32_t i = list; i >= 0; i = final_edge_pool.at(i).next) span(final_edge_pool.at(i), row);
}

} // namespace

// Needs the finished colours of row r + 1 in slot 1 and this row's faces already filled in by the
// opaque spans.
void final_shade_row_plain(int32_t r) {
    final_row_slot& row = final_row_slots[0];
    std::vector<pixel32>& c = row.colour;
    const std::vector<pixel32>& above = final_row_slots[1].colour;
    const int32_t w = final_grid_width;
    const bool top = r == final_grid_height - 1;
    bool skipped = false; // pixel i - 1 waits
    for (int32_t i = 0; i < w; ++i) {
        // The top row has no row above to compare with, and the end columns lack a neighbour on
        // one side, so these are shaded exactly. With w = 6 on row 0, only columns 1 and 3 wait.
        if (!top && (i + r) % 2 != 0 && i != 0 && i != w - 1) {
            skipped = true;
            continue;
        }
        final_shade_sample(row, i, r);
        if (!skipped) continue;
        skipped = false;
        const auto k = static_cast<size_t>(i);
        // A waiting pixel is at column 1 or later, so k is at least 2 here.
        const pixel32 p = c[k], q = c[k - 2];
        if (close(p, q) && close(p, above[k - 1]) && close(p, above[k])) {
            c[k - 1] = {static_cast<uint8_t>((p.b + q.b) >> 1), static_cast<uint8_t>((p.g + q.g) >> 1),
                        static_cast<uint8_t>((p.r + q.r) >> 1), p.a};
        } else {
            final_shade_sample(row, i - 1, r);
        }
    }
}

int final_render_plain() {
    const int32_t h = final_grid_height, w = final_grid_width;
    if (h <= 0 || w <= 0) return 1;
    final_row_slot& row = final_row_slots[0];
    bool clear = true;
    for (int32_t r = h - 1, done = 0; r >= 0; --r, ++done) {
        render_progress_percent(done, h);
        // The two colour rows alternate: the row just written becomes the row above.
        std::swap(row.colour, final_row_slots[1].colour);
        final_activate_row(r);
        // The depth and face rows need resetting only after a row that had opaque facets;
        // otherwise they are still empty.
        if (clear) {
            std::fill(final_depth_row.begin(), final_depth_row.end(), 0.0);
            std::fill(row.face.begin(), row.face.end(), -1);
        }
        clear = final_opaque_list >= 0;
        spans(final_opaque_list, row, final_span_opaque);
        final_shade_row_plain(r);
        // Transparent spans come after the opaque ones because they are tested against the
        // finished depth row, and after shading because compositing changes the shaded colours.
        if (final_trans_list >= 0) {
            spans(final_trans_list, row, final_span_transparent);
            for (int32_t i = 0; i < w; ++i) final_composite(row, i, r);
            // final_composite has emptied each column's list, so nothing is left to give back.
            row.has_lists = 0;
        }
        if (!render_write_row(row.colour.data(), w) || render_abort) return 0;
        // Row 0 is the last, so there is no row below for the facets to step to.
        if (r > 0) {
            render_apply_option_changes();
            final_advance_facets(r);
        }
    }
    return 1;
}
