// The final renderer with antialiasing: a grid n + 1 times finer, its samples shaded first, the pixels
// between them shaded exactly only where the samples differ or a face boundary runs between them, and
// every output pixel filtered from the grid around its sample.
#include <algorithm>

#include "render/final_render.h"
#include "render/render_progress.h"
#include "render/render_run.h"

namespace {

size_t at(int32_t i) { return static_cast<size_t>(i); }

final_row_slot& slot(int k) { return final_row_slots[at(k)]; }

// A pixel between two samples on one face forces exact shading when it lies on another face and either
// of the two is the background or the materials differ.
bool crosses(const final_row_slot& row, int32_t j, int32_t face, int32_t material) {
    const int32_t f = row.face[at(j)];
    return f != face && (face < 0 || f < 0 || row.material[at(j)] != material);
}

void shade_exact(final_row_slot& row, int32_t i, int32_t r) {
    final_shade_sample(row, i, r);
    final_composite(row, i, r);
}

pixel32 mean4(pixel32 a, pixel32 b, pixel32 c, pixel32 d) {
    auto m = [](int v) { return static_cast<uint8_t>(v / 4); };
    return {m(a.b + b.b + c.b + d.b), m(a.g + b.g + c.g + d.g), m(a.r + b.r + c.r + d.r), m(a.a + b.a + c.a + d.a)};
}

// Between the neighbouring samples of the upper sample row.
void refine_horizontal(final_row_slot& u, int32_t r) {
    const int32_t s = final_sample_step, w = final_grid_width;
    std::fill(final_refine_cols.begin(), final_refine_cols.end(), 0);
    for (int32_t k = 0; k + s < w; k += s) {
        pixel32 mean;
        bool mark = final_samples_differ(u.colour[at(k)], u.colour[at(k + s)], &mean) != 0;
        if (!mark && u.face[at(k)] == u.face[at(k + s)]) {
            for (int32_t j = k + 1; j < k + s && !mark; ++j) mark = crosses(u, j, u.face[at(k)], u.material[at(k)]);
        }
        for (int32_t j = k + 1; j < k + s; ++j) {
            if (mark)
                final_refine_cols[at(j)] = 1;
            else
                u.colour[at(j)] = mean;
        }
    }
    for (int32_t j = 0; j < w; ++j)
        if (final_refine_cols[at(j)]) shade_exact(u, j, r);
}

// The rows between the upper sample row (slot up, grid row r) and the lower one (slot up + s). The last
// sample column has no block to its right but its column between the rows is refined all the same:
// otherwise it would keep the colours of rows long gone.
void refine_between(int up, int32_t r) {
    const int32_t s = final_sample_step, w = final_grid_width;
    final_row_slot& u = slot(up);
    final_row_slot& l = slot(up + s);
    std::fill(final_refine_cols.begin(), final_refine_cols.end(), 0);
    for (int32_t k = 0; k < w; k += s) {
        const int32_t face = u.face[at(k)], material = u.material[at(k)];
        pixel32 mean;
        bool mark = final_samples_differ(u.colour[at(k)], l.colour[at(k)], &mean) != 0;
        if (!mark && face == l.face[at(k)]) {
            for (int t = up + 1; t < up + s && !mark; ++t) mark = crosses(slot(t), k, face, material);
        }
        if (mark) {
            final_refine_cols[at(k)] = 1;
        } else {
            for (int t = up + 1; t < up + s; ++t) slot(t).colour[at(k)] = mean;
        }
        if (k + s >= w) break;

        const pixel32 ul = u.colour[at(k)], ur = u.colour[at(k + s)], ll = l.colour[at(k)], lr = l.colour[at(k + s)];
        pixel32 unused;
        bool agree = !final_samples_differ(ul, lr, &unused) && !final_samples_differ(ur, ll, &unused);
        for (int t = up + 1; t < up + s && agree; ++t) {
            for (int32_t j = k + 1; j < k + s && agree; ++j) agree = !crosses(slot(t), j, face, material);
        }
        const pixel32 corners = mean4(ul, ur, ll, lr);
        for (int32_t j = k + 1; j < k + s; ++j) {
            if (!agree) {
                final_refine_cols[at(j)] = 1;
                continue;
            }
            for (int t = up + 1; t < up + s; ++t) slot(t).colour[at(j)] = corners;
        }
    }
    for (int t = up + 1; t < up + s; ++t) {
        for (int32_t j = 0; j < w; ++j)
            if (final_refine_cols[at(j)]) shade_exact(slot(t), j, r - (t - up));
    }
}

// The output row of the sample row in slot `sample` (grid row r): each pixel the kernel's weighted mean of
// the grid around its sample, the window cut to the rows and columns that exist.
int filter(int sample, int32_t r) {
    const int32_t n = final_aa_level, s = final_sample_step, w = final_grid_width, h = final_grid_height;
    const int ring = static_cast<int>(final_row_slots.size());
    for (size_t k = 0; k < final_out_row.size(); ++k) {
        const int32_t g = static_cast<int32_t>(k) * s;
        int64_t sum[4] = {0, 0, 0, 0}, weights = 0;
        for (int32_t dy = -n; dy <= n; ++dy) {
            const int32_t row = r - dy;
            const int t = sample + dy;
            if (row < 0 || row >= h || t < 0 || t >= ring) continue;
            const final_row_slot& src = slot(t);
            for (int32_t dx = -n; dx <= n; ++dx) {
                const int32_t c = g + dx;
                if (c < 0 || c >= w) continue;
                const int64_t weight = aa_kernel[at(dy + n)][at(dx + n)];
                const pixel32 p = src.colour[at(c)];
                sum[0] += weight * p.b;
                sum[1] += weight * p.g;
                sum[2] += weight * p.r;
                sum[3] += weight * p.a;
                weights += weight;
            }
        }
        auto v = [&](int i) { return static_cast<uint8_t>(weights > 0 ? sum[i] / weights : 0); };
        final_out_row[k] = {v(0), v(1), v(2), v(3)};
    }
    return render_write_row(final_out_row.data(), static_cast<int>(final_out_row.size()));
}

void spans(int32_t list, final_row_slot& row, void (*span)(const final_edge&, final_row_slot&)) {
    for (int32_t i = list; i >= 0; i = final_edge_pool.at(i).next) span(final_edge_pool.at(i), row);
}

} // namespace

int final_refine_rows(int upper, int lower, int32_t r) {
    refine_horizontal(slot(upper), r);
    if (lower >= 0) refine_between(upper, r);
    return filter(upper, r);
}

int final_render_antialiased() {
    const int32_t h = final_grid_height, w = final_grid_width, s = final_sample_step;
    if (h <= 0 || w <= 0) return 1;
    const int last = 2 * s;
    for (int32_t r = h - 1, done = 0; r >= 0; --r, ++done) {
        render_progress_percent(done, h);
        final_activate_row(r);
        final_row_slot& b = slot(last);
        std::fill(b.face.begin(), b.face.end(), -1);
        std::fill(b.material.begin(), b.material.end(), -1);
        std::fill(final_depth_row.begin(), final_depth_row.end(), 0.0);
        spans(final_opaque_list, b, final_span_opaque);
        spans(final_trans_list, b, final_span_transparent);
        int ok = 1;
        if (done % s == 0) {
            for (int32_t i = 0; i < w; ++i)
                if (final_sample_cols[at(i)]) shade_exact(b, i, r);
            if (done > 0) ok = final_refine_rows(s, last, r + s);
        }
        if (r > 0) {
            final_give_back_lists(slot(0));
            std::rotate(final_row_slots.begin(), final_row_slots.begin() + 1, final_row_slots.end());
        } else if (ok) {
            ok = final_refine_rows(last, -1, 0);
        }
        if (!ok || render_abort) return 0;
        if (r > 0) {
            render_apply_option_changes();
            final_advance_facets(r);
        }
    }
    return 1;
}
