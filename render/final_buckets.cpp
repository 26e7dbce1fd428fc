// The final renderer's buckets: every facet filed under its first scan row, activated when that row is
// reached, and stepped down the rows by its two current edges until none is left.
#include <algorithm>
#include <cmath>

#include "core/convert.h"
#include "core/paged_array.h"
#include "render/camera.h"
#include "render/final_render.h"
#include "scene/scene_model.h"

namespace {

// The view points of a face's three vertices. The face is a copy: fetching vertices may move its page.
void transform_face(const scene_face& f, final_polygon& p) {
    for (size_t k = 0; k < 3; ++k) {
        const vec3 pos = vm_elem<scene_vertex>(scene_vertex_array, f.v[k])->pos;
        view_transform_point(p[k], pos);
    }
}

int32_t whole(double v) { return double_to_i32(v); }

// Grid position of a projected coordinate across n pixels.
double grid_position(double u, int32_t n) { return (u + 1) * n * 0.5 - 0.5; }

void file_in_row(int32_t row, int32_t face_index) {
    final_bucket& b = final_buckets[static_cast<size_t>(row)];
    auto slot = std::find(b.facets.begin(), b.facets.end(), -1);
    if (slot == b.facets.end()) {
        b.link = final_bucket_chain[static_cast<size_t>(row)];
        vm_append_copy(final_bucket_blocks, &b);
        final_bucket_chain[static_cast<size_t>(row)] = vm_last(final_bucket_blocks);
        b.link = -1;
        b.facets.fill(-1);
        slot = b.facets.begin();
    }
    *slot = face_index;
}

// An edge met by a row below the one it starts at (rounding, or a vertex exactly on a row) is moved to
// that row, so that its values are the row's.
void reach_row(final_edge_line& l, int32_t row) {
    if (l.first_row <= row) return;
    const double k = static_cast<double>(l.first_row) - row;
    l.x += l.x_step * k;
    l.depth += l.depth_step * k;
    l.first_row = row;
}

int32_t take_segment() {
    if (final_segment_free >= 0) {
        const int32_t i = final_segment_free;
        final_segment_free = vm_elem<final_edge_segment>(final_edge_segments, i)->next;
        return i;
    }
    vm_append(final_edge_segments);
    return vm_last(final_edge_segments);
}

// The facet's next queued edge, its record back on the free list; false when none is left.
bool pop_segment(final_edge& e, final_edge_line& line) {
    if (e.segment < 0) return false;
    const int32_t i = e.segment;
    final_edge_segment* s = vm_elem<final_edge_segment>(final_edge_segments, i);
    line = s->line;
    e.segment = s->next;
    s->next = final_segment_free;
    final_segment_free = i;
    return true;
}

struct grid_point {
    double col, row, depth;
};

} // namespace

void final_bucket_facet(const scene_face* face, int32_t face_index) {
    const scene_face f = *face;
    final_polygon p;
    int32_t n = 3;
    transform_face(f, p);
    const int result = final_clip_polygon(p, n);
    scene_face* rec = vm_elem<scene_face>(scene_face_array, face_index);
    rec->flags = static_cast<uint8_t>(result == 1 ? rec->flags | FACE_NO_CLIP : rec->flags & ~FACE_NO_CLIP);
    if (result == 0) return;
    double x_min = 0, x_max = 0, y_min = 0, y_max = 0;
    for (int32_t k = 0; k < n; ++k) {
        const vec3& v = p[static_cast<size_t>(k)];
        const double x = v.x / v.z, y = v.y / v.z;
        if (k == 0 || x < x_min) x_min = x;
        if (k == 0 || x > x_max) x_max = x;
        if (k == 0 || y < y_min) y_min = y;
        if (k == 0 || y > y_max) y_max = y;
    }
    const int32_t w = final_grid_width, h = final_grid_height;
    const double top = grid_position(y_max, h), bottom = grid_position(y_min, h);
    if (top < 0 || bottom >= h || whole(top) == whole(bottom)) return;
    const double right = grid_position(x_max, w), left = grid_position(x_min, w);
    if (right < 0 || left >= w || whole(left) == whole(right)) return;
    file_in_row(std::clamp(whole(top), 0, h - 1), face_index);
}

void final_buckets_flush() {
    for (size_t row = 0; row < final_buckets.size(); ++row) {
        final_bucket& b = final_buckets[row];
        if (b.facets[0] < 0) continue;
        b.link = final_bucket_chain[row];
        vm_append_copy(final_bucket_blocks, &b);
        final_bucket_chain[row] = vm_last(final_bucket_blocks);
    }
    std::vector<final_bucket>().swap(final_buckets);
}

void final_activate_bucket(int32_t face_index, int32_t row) {
    const scene_face f = *vm_elem<scene_face>(scene_face_array, face_index);
    if (f.material >= material_table_size) return;
    const uint32_t flags = material_table[f.material].flags;
    if (flags & MAT_HIDDEN) return;
    final_polygon p;
    int32_t n = 3;
    transform_face(f, p);
    if (!(f.flags & FACE_NO_CLIP) && final_clip_polygon(p, n) == 0) return;

    std::array<grid_point, final_clip_max_points> g;
    for (size_t k = 0; k < static_cast<size_t>(n); ++k) {
        const double w = 1 / p[k].z;
        g[k] = {grid_position(p[k].x * w, final_grid_width), grid_position(p[k].y * w, final_grid_height), w};
    }
    // The edges that cross a row, highest first row first; a later one goes behind earlier ones with a
    // higher or equal first row.
    std::array<final_edge_line, final_clip_max_points> lines;
    size_t count = 0;
    for (size_t k = 0; k < static_cast<size_t>(n); ++k) {
        const grid_point& a = g[k];
        const grid_point& b = g[k + 1 < static_cast<size_t>(n) ? k + 1 : 0];
        if (whole(a.row) == whole(b.row)) continue;
        const grid_point& start = a.row > b.row ? a : b;
        const grid_point& end = a.row > b.row ? b : a;
        const double rows = start.row - end.row;
        final_edge_line l;
        l.x_step = (end.col - start.col) / rows;
        l.depth_step = (end.depth - start.depth) / rows;
        l.first_row = whole(start.row);
        l.x = start.col + l.x_step * (start.row - l.first_row);
        l.depth = start.depth + l.depth_step * (start.row - l.first_row);
        l.last_row = whole(std::ceil(end.row));
        size_t at = count;
        while (at > 0 && lines[at - 1].first_row < l.first_row) {
            lines[at] = lines[at - 1];
            --at;
        }
        lines[at] = l;
        ++count;
    }
    // A closed outline that crosses a row crosses it twice.
    if (count < 2) return;

    const int32_t i = final_edge_pool.take();
    final_edge& e = final_edge_pool.at(i);
    e.face = face_index;
    e.material = f.material;
    e.edges = {lines[0], lines[1]};
    reach_row(e.edges[0], row);
    reach_row(e.edges[1], row);
    e.segment = -1;
    for (size_t k = count; k-- > 2;) {
        const int32_t s = take_segment();
        final_edge_segment* rec = vm_elem<final_edge_segment>(final_edge_segments, s);
        rec->line = lines[k];
        rec->next = e.segment;
        e.segment = s;
    }
    int32_t& list = flags & MAT_TRANS_LIST ? final_trans_list : final_opaque_list;
    e.next = list;
    list = i;
}

void final_activate_row(int32_t row) {
    int32_t block = final_bucket_chain[static_cast<size_t>(row)];
    while (block >= 0) {
        const final_bucket b = *vm_elem<final_bucket>(final_bucket_blocks, block);
        for (int32_t facet : b.facets)
            if (facet >= 0) final_activate_bucket(facet, row);
        block = b.link;
    }
}

void final_advance_facets(int32_t r) {
    for (int32_t* list : {&final_opaque_list, &final_trans_list}) {
        int32_t prev = -1;
        for (int32_t i = *list; i >= 0;) {
            final_edge& e = final_edge_pool.at(i);
            bool alive = true;
            for (final_edge_line& line : e.edges) {
                if (line.last_row < r) {
                    line.x += line.x_step;
                    line.depth += line.depth_step;
                    continue;
                }
                // A queued edge that ends on a row already done has nothing left to give.
                do {
                    alive = pop_segment(e, line);
                } while (alive && line.last_row >= r);
                if (!alive) break;
                reach_row(line, r - 1);
            }
            const int32_t next = e.next;
            if (alive) {
                prev = i;
            } else {
                (prev >= 0 ? final_edge_pool.at(prev).next : *list) = next;
                final_edge_pool.give(i);
            }
            i = next;
        }
    }
}

void final_split_transparency() {
    std::vector<int32_t> facets;
    for (int32_t list : {final_opaque_list, final_trans_list})
        for (int32_t i = list; i >= 0; i = final_edge_pool.at(i).next) facets.push_back(i);
    final_opaque_list = final_trans_list = -1;
    int32_t opaque_tail = -1, trans_tail = -1;
    for (int32_t i : facets) {
        final_edge& e = final_edge_pool.at(i);
        const bool trans = material_table[static_cast<size_t>(e.material)].flags & MAT_TRANS_LIST;
        int32_t& head = trans ? final_trans_list : final_opaque_list;
        int32_t& tail = trans ? trans_tail : opaque_tail;
        e.next = -1;
        (tail >= 0 ? final_edge_pool.at(tail).next : head) = i;
        tail = i;
    }
}
