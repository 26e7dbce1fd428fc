// The final renderer's sizes, kernels and buffers.
#include <algorithm>

#include "core/paged_array.h"
#include "render/camera.h"
#include "render/final_render.h"
#include "render/render_run.h"
#include "render/render_settings.h"
#include "scene/scene_model.h"

std::array<std::array<int32_t, aa_kernel_size>, aa_kernel_size> aa_kernel{};

final_pool<final_edge> final_edge_pool;
final_pool<final_trans_node> final_trans_pool;

std::vector<int32_t> final_bucket_chain;
paged_array* final_bucket_blocks = nullptr;
std::vector<final_bucket> final_buckets;
paged_array* final_edge_segments = nullptr;
int32_t final_segment_free = -1;
int32_t final_opaque_list = -1;
int32_t final_trans_list = -1;
std::vector<double> final_depth_row;
std::vector<final_row_slot> final_row_slots;
std::vector<uint8_t> final_sample_cols;
std::vector<uint8_t> final_refine_cols;
std::vector<pixel32> final_out_row;

namespace {

using kernel = std::array<std::array<int32_t, aa_kernel_size>, aa_kernel_size>;

// The level-3 table is 7 wide and 5 high, kept in the top rows: its peak row lies one grid row above
// the sample row, which moves the picture a quarter of an output pixel and loses nothing.
constexpr std::array<kernel, 3> kernels{{
    {{{1, 2, 1}, {2, 4, 2}, {1, 2, 1}}},
    {{{1, 2, 4, 2, 1}, {2, 4, 6, 4, 2}, {4, 6, 8, 6, 4}, {2, 4, 6, 4, 2}, {1, 2, 4, 2, 1}}},
    {{{0, 1, 2, 4, 2, 1, 0},
      {1, 2, 4, 8, 4, 2, 1},
      {2, 4, 8, 12, 8, 4, 2},
      {1, 2, 4, 8, 4, 2, 1},
      {0, 1, 2, 4, 2, 1, 0}}},
}};

// Swapping with an empty temporary gives the memory back, which clear() would not do.
template <class T>
void release(std::vector<T>& v) {
    std::vector<T>().swap(v);
}

// A negative grid width counts as 0, so the buffers come out empty instead of huge.
size_t columns() { return static_cast<size_t>(std::max(final_grid_width, 0)); }

// Without with_rows the slot holds colours only; its face, material and list vectors stay empty
// and must not be indexed.
final_row_slot new_slot(bool with_rows) {
    final_row_slot s;
    s.colour.assign(columns(), pixel32{0, 0, 0, 0});
    if (with_rows) {
        s.face.assign(columns(), -1);
        s.material.assign(columns(), -1);
        s.lists.assign(columns(), -1);
    }
    return s;
}

} // namespace

// Walks each column's list and leaves its head at -1. Rows whose flag is 0 are skipped without
// looking at their heads, so the flag must be set whenever a node is inserted.
void final_give_back_lists(final_row_slot& s) {
    if (!s.has_lists) return;
    for (int32_t& head : s.lists) {
        while (head >= 0) {
            // The link is read first because give() overwrites it with the pool's free link.
            const int32_t next = final_trans_pool.at(head).next;
            final_trans_pool.give(head);
            head = next;
        }
    }
    s.has_lists = 0;
}

namespace {

// Leaves the list head at -1. Edge segments still queued on a facet are not returned one by one;
// final_free destroys their whole array.
void give_back_facets(int32_t& list) {
    while (list >= 0) {
        const int32_t next = final_edge_pool.at(list).next;
        final_edge_pool.give(list);
        list = next;
    }
}

} // namespace

// Must run before final_alloc, which sizes its buffers from the values set here. It scales the
// sub-window's x and y in place, so a second call for the same render would scale them again.
void final_setup_antialias() {
    const int n = std::clamp(cur_render_settings.antialias, 0, 3);
    const int s = n + 1;
    final_aa_level = n;
    final_sample_step = s;
    view_rect& w = view_subwindow;
    if (n == 0) {
        final_grid_width = w.width;
        final_grid_height = w.height;
        final_full_width = cur_render_settings.width;
        final_full_height = cur_render_settings.height;
    } else {
        // The samples run from the first output pixel's centre to the last one's, with n extra
        // between neighbours. A width of 100 at level 2 gives 3 * 100 - 2 = 298 columns, with the
        // output pixels at 0, 3, ... 297.
        final_grid_width = s * w.width - n;
        final_grid_height = s * w.height - n;
        final_full_width = s * cur_render_settings.width - n;
        final_full_height = s * cur_render_settings.height - n;
        w.x *= s;
        w.y *= s;
    }
    // Level 0 gets an all-zero kernel; levels 1 to 3 take tables 0 to 2.
    aa_kernel = n > 0 ? kernels[static_cast<size_t>(n - 1)] : kernel{};
}

// Uses the grid sizes and antialias level from final_setup_antialias. When one of the paged arrays
// cannot be made it still fills the other buffers and returns 0, releasing nothing itself.
int final_alloc() {
    const int32_t rows = std::max(final_grid_height, 0);
    final_bucket_chain.assign(static_cast<size_t>(rows), -1);
    const int32_t faces = scene_face_array ? vm_last(scene_face_array) + 1 : 0;
    final_bucket_blocks = vm_create(faces / 10, sizeof(final_bucket), render_swap);
    final_edge_segments = vm_create(1, sizeof(final_edge_segment), render_swap);
    final_segment_free = -1;
    final_opaque_list = final_trans_list = -1;
    final_depth_row.assign(columns(), 0.0);
    final_row_slots.clear();
    if (final_aa_level == 0) {
        final_row_slots.push_back(new_slot(true));
        // Level 0 reads only the colours of the row above, so the second slot needs no faces or
        // lists.
        final_row_slots.push_back(new_slot(false));
    } else {
        // Two sample rows lie s grid rows apart; level 1, with s = 2, gets 5 slots.
        for (int k = 0; k < 2 * final_sample_step + 1; ++k) final_row_slots.push_back(new_slot(true));
    }
    final_sample_cols.assign(columns(), 0);
    // The grid width is s * (width - 1) + 1, so the last column is a sample too: with s = 3 and 7
    // columns, the marks fall on 0, 3 and 6.
    for (size_t i = 0; i < columns(); i += static_cast<size_t>(final_sample_step)) final_sample_cols[i] = 1;
    final_refine_cols.assign(columns(), 0);
    final_out_row.assign(static_cast<size_t>(std::max(view_subwindow.width, 0)), pixel32{0, 0, 0, 0});
    return final_bucket_blocks && final_edge_segments;
}

// Gives each grid row an empty bucket with no link, ready for final_bucket_facet.
void final_buckets_alloc() {
    final_bucket b;
    b.link = -1;
    b.facets.fill(-1);
    final_buckets.assign(static_cast<size_t>(std::max(final_grid_height, 0)), b);
}

// The active facets and transparent nodes go back to their pools before the row slots are
// released, because the list heads live in those slots. The pools outlive the render, so records
// not returned here would stay taken.
void final_free() {
    final_release_face();
    give_back_facets(final_opaque_list);
    give_back_facets(final_trans_list);
    for (final_row_slot& s : final_row_slots) final_give_back_lists(s);
    vm_destroy(final_bucket_blocks);
    vm_destroy(final_edge_segments);
    final_bucket_blocks = final_edge_segments = nullptr;
    // The free list holds indexes into the segment array just destroyed, so it must not carry over
    // to the next render.
    final_segment_free = -1;
    release(final_bucket_chain);
    release(final_buckets);
    release(final_depth_row);
    release(final_row_slots);
    release(final_sample_cols);
    release(final_refine_cols);
    release(final_out_row);
}
