// The final renderer: the output picture of a final render, row by row from the top, each finished row
// handed to render_write_row. Every facet is projected once and filed under its first scan row; a row
// activates the facets filed under it, converts their spans into a depth row (opaque facets) or into
// per-column lists sorted by depth (transparent facets), and shades the visible samples. Level 0 shades a
// checkerboard and interpolates the other pixels where their neighbours agree; level n renders a grid
// n + 1 times finer, shades every (n + 1)-th row and column, refines where the samples differ and filters
// each output pixel with a fixed kernel.
//
// Grid rows count from 0 at the bottom, columns from 0 at the left; pixel centres lie at integer grid
// coordinates. Only 2 (n + 1) + 1 grid rows exist at a time. Every row and column taken from a
// projection is clamped into the grid before it indexes anything.
//
// The run calls, in order: final_setup_antialias, final_alloc, final_buckets_alloc, final_bucket_facet
// for every face, final_buckets_flush, one of the two loops, final_free. The clipper also serves the
// visible-surface pass.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "core/matrix.h"
#include "images/pixel.h"

struct paged_array;
struct ray;
struct scene_face;

// ---- sizes

// The sample grid and the whole output picture in samples: (n + 1) x size - n at antialias level n.
inline int final_grid_width = 0;
inline int final_grid_height = 0;
inline int final_full_width = 0;
inline int final_full_height = 0;
inline int final_aa_level = 0;   // 0..3
inline int final_sample_step = 1; // n + 1

// The filter's weights, row by row from the top row of the window; entries outside the level's table
// are 0.
constexpr int aa_kernel_size = 7;
extern std::array<std::array<int32_t, aa_kernel_size>, aa_kernel_size> aa_kernel;

// ---- records

constexpr int final_bucket_slots = 8;

struct final_bucket {
    int32_t link; // index of the next full bucket in final_bucket_blocks, -1 none
    std::array<int32_t, final_bucket_slots> facets; // -1 empty
};

// One edge of a facet as it steps down the rows: its values at its current row.
struct final_edge_line {
    double x;          // column position
    double depth;      // depth term 1 / z
    double x_step;     // per row downward
    double depth_step;
    int32_t first_row; // integer part of its upper end's row position
    int32_t last_row;  // ceiling of its lower end's row position
};

// An edge waiting its turn.
struct final_edge_segment {
    final_edge_line line;
    int32_t next; // -1 none; the free list's link too
};

// An active facet.
struct final_edge {
    int32_t face;
    int32_t material;
    std::array<final_edge_line, 2> edges; // the two current edges
    int32_t segment; // the next queued final_edge_segment, -1 none
    int32_t next;    // the next facet of its list, -1 none; the pool's free link too
};

struct final_trans_node {
    double depth;
    int32_t face;
    int32_t next; // farther nodes come first; -1 ends the list
};

// Records taken from blocks of 50 and given back, never to the heap: the pools live as long as the
// program. Records are named by their index, which survives the growth of the pool.
template <class T>
struct final_pool {
    std::vector<T> records;
    int32_t free = -1;

    int32_t take() {
        if (free < 0) {
            constexpr int32_t block = 50;
            const auto first = static_cast<int32_t>(records.size());
            records.resize(records.size() + block);
            for (int32_t k = 0; k < block; ++k) at(first + k).next = k + 1 < block ? first + k + 1 : -1;
            free = first;
        }
        const int32_t i = free;
        free = at(i).next;
        at(i).next = -1;
        return i;
    }
    void give(int32_t i) {
        at(i).next = free;
        free = i;
    }
    T& at(int32_t i) { return records[static_cast<size_t>(i)]; }
};

extern final_pool<final_edge> final_edge_pool;
extern final_pool<final_trans_node> final_trans_pool;

// One grid row: its colours (B, G, R, A), the face (-1 none) and material seen at each column, the head
// of each column's list of transparent nodes (-1 none) and whether the row has such lists.
struct final_row_slot {
    std::vector<pixel32> colour;
    std::vector<int32_t> face;
    std::vector<int32_t> material;
    std::vector<int32_t> lists;
    int has_lists = 0;
};

// ---- state of one render, from final_alloc to final_free

extern std::vector<int32_t> final_bucket_chain; // per row, the first full bucket, -1 none
extern paged_array* final_bucket_blocks;        // full buckets, on the render swap file
extern std::vector<final_bucket> final_buckets; // one per row, from final_buckets_alloc to final_buckets_flush
extern paged_array* final_edge_segments;        // final_edge_segment records
extern int32_t final_segment_free;              // head of their free list, -1 when empty
extern int32_t final_opaque_list;               // active facets, by pool index, -1 none
extern int32_t final_trans_list;
extern std::vector<double> final_depth_row;     // nearest opaque depth term per column; 0 none
// Level 0: slot 0 the row being built, slot 1 only the colours of the row above it (the two colour rows
// alternate). Level n: the ring of 2s + 1 slots, slot 2s the row being built, slot 2s - 1 the row above
// it, and so on.
extern std::vector<final_row_slot> final_row_slots;
extern std::vector<uint8_t> final_sample_cols; // 1 at every multiple of the sample step
extern std::vector<uint8_t> final_refine_cols; // columns to shade exactly during a refinement
extern std::vector<pixel32> final_out_row;     // the filtered output row, sub-window wide

// Shades one sample's ray: rt_shade_ray, unless a test puts a stand-in there.
extern void (*final_ray_shader)(ray*);

// ---- operations

// The sizes for the antialias level of cur_render_settings and view_subwindow (whose x and y it scales by
// n + 1), and the level's kernel.
void final_setup_antialias();
// The render's buffers, the bucket blocks and segments on render_swap; 0 when paged memory cannot hold
// them.
int final_alloc();
void final_buckets_alloc();
// Projects, clips and files one facet, setting or clearing its FACE_NO_CLIP. The face record is read
// before anything else touches paged memory; its flag is written through its index.
void final_bucket_facet(const scene_face* face, int32_t face_index);
void final_buckets_flush();
// Puts a facet filed under the row being reached on its list, with its two current edges at that row
// and the others queued.
void final_activate_bucket(int32_t face_index, int32_t row);
// Every facet of the row's bucket chain.
void final_activate_row(int32_t row);
// The active facets of both lists from row r to row r - 1; finished ones go back to the pool.
void final_advance_facets(int32_t r);
void final_span_opaque(const final_edge& facet, final_row_slot& row);
void final_span_transparent(const final_edge& facet, final_row_slot& row);
// The colour of grid pixel (i, r) from the face the row holds there, or the background.
void final_shade_sample(final_row_slot& row, int32_t i, int32_t r);
// Shades the pixel's transparent nodes onto its colour, farthest first, and empties its list.
void final_composite(final_row_slot& row, int32_t i, int32_t r);
// Every active facet onto the list its material's MAT_TRANS_LIST asks for.
void final_split_transparency();
// 1 when the R, G or B channels differ by more than 10; otherwise the channel-wise mean (alpha
// included) into mean and 0.
int final_samples_differ(pixel32 p, pixel32 q, pixel32* mean);
void final_shade_row_plain(int32_t r);
// Refines the sample row in ring slot upper (grid row r) between its samples and, with a lower sample row
// (slot upper + s, else -1), the rows between the two; then filters it into one output row and writes
// it. The writer's result.
int final_refine_rows(int upper, int lower, int32_t r);
// 1 when the picture is finished, 0 when stopped by render_abort or a failing row write.
int final_render_plain();
int final_render_antialiased();
// Buckets, segments, rows, flags and what the lists still hold; the pools stay.
void final_free();
// A row's transparent nodes back to the pool.
void final_give_back_lists(final_row_slot& row);
// Unlocks the face record that consecutive samples on one face keep locked.
void final_release_face();

// Up to 3 + 5 points: a triangle cut by the four side planes and the near plane.
constexpr int final_clip_max_points = 8;
using final_polygon = std::array<vec3, final_clip_max_points>;
// The near plane's depth, from the scene's size.
double final_near_depth();
// Sutherland-Hodgman against x = -z, x = z, y = -z, y = z and then z = final_near_depth(); points on a
// plane are inside. 0: fewer than 3 points left; 1: nothing clipped; 2: clipped.
int final_clip_polygon(final_polygon& polygon, int32_t& count);
