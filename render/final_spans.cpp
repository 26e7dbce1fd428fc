// The final renderer's spans, samples and compositing: what a row's facets cover, the colour of a sample
// and the transparent surfaces in front of it.
#include <algorithm>

#include "core/program.h"
#include <cmath>

#include "core/paged_array.h"
#include "render/background.h"
#include "render/camera.h"
#include "render/final_render.h"
#include "render/ray.h"
#include "render/ray_shading.h"
#include "scene/scene_model.h"

void (*final_ray_shader)(ray*) = rt_shade_ray;

namespace {

// depth is the 1 / z term at column first, and slope is its change per column to the right.
struct span {
    int32_t first, end; // columns, end exclusive
    double depth, slope;
};

// Columns from the ceiling of the smaller x to the ceiling of the larger, kept inside the row.
bool span_of(const final_edge& f, span& s) {
    const final_edge_line* a = &f.edges[0];
    const final_edge_line* b = &f.edges[1];
    // Edges may cross or arrive in either order, so the pointers are sorted by x here and the
    // facet itself stays unchanged.
    if (b->x < a->x) std::swap(a, b);
    const double w = final_grid_width;
    // With x from 2.3 to 5.0 the span covers columns 3 and 4; a facet that starts at 5.0 takes
    // column 5, so a shared edge is covered once. Clamping is done in double, before the
    // conversion to int32_t.
    const double first = std::clamp(std::ceil(a->x), 0.0, w), end = std::clamp(std::ceil(b->x), 0.0, w);
    if (!(first < end)) return false;
    const double dx = b->x - a->x;
    s.slope = dx > 0 ? (b->depth - a->depth) / dx : 0;
    // Moves the depth from the edge to the first column's centre. This also holds for a clamped
    // start: an edge at -2.5 adds 2.5 slopes to reach column 0.
    s.depth = a->depth + (first - a->x) * s.slope;
    s.first = static_cast<int32_t>(first);
    s.end = static_cast<int32_t>(end);
    return true;
}

// Farthest first: in front of the head when the head is farther, otherwise in front of the first later
// node that is not nearer, or at the end.
void insert_node(int32_t& head, double depth, int32_t face) {
    // Taking a node can grow the pool and move its records, so nodes are held by index and not by
    // reference.
    const int32_t n = final_trans_pool.take();
    final_trans_pool.at(n).depth = depth;
    final_trans_pool.at(n).face = face;
    // The depth term is 1 / z, so smaller means farther. Inserting 0.2 into a list of 0.1 and 0.3
    // gives 0.1, 0.2, 0.3.
    if (head < 0 || final_trans_pool.at(head).depth > depth) {
        final_trans_pool.at(n).next = head;
        head = n;
        return;
    }
    int32_t prev = head;
    int32_t cur = final_trans_pool.at(prev).next;
    while (cur >= 0 && final_trans_pool.at(cur).depth < depth) {
        prev = cur;
        cur = final_trans_pool.at(cur).next;
    }
    final_trans_pool.at(n).next = cur;
    final_trans_pool.at(prev).next = n;
}

// The face that consecutive samples hit stays locked in its page.
struct locked_face {
    int32_t face = -1;
    int32_t page = 0;
    scene_face* record = nullptr;
} locked;

// The returned record stays locked only until another face is asked for or final_release_face
// runs, so callers must not keep the pointer longer.
scene_face* face_record(int32_t f) {
    if (locked.face != f) {
        final_release_face();
        locked.record = reinterpret_cast<scene_face*>(vm_at_locked(scene_face_array, f, &locked.page));
        locked.face = f;
    }
    return locked.record;
}

ray primary_ray(int32_t i, int32_t r) {
    ray ry{};
    // The installer's final renderer leaves the direction as it is.
    if (!g_profile.installer) view_primary_dir(i, r, ry.dir);
    ry.origin = cam_eye;
    ry.px = i;
    ry.py = r;
    ry.max_dist = 1e30;
    ry.face_index = -1;
    ry.weight = {255, 255, 255};
    return ry;
}

// The face, its index and its material's tree are set on the ray before the hit on the polygon is
// worked out and the shader runs. A null shader is skipped.
void shade_on_face(ray& ry, int32_t f) {
    scene_face* rec = face_record(f);
    ry.face = rec;
    ry.face_index = f;
    ry.tree = material_table[rec->material].tree;
    rt_hit_on_polygon(&ry);
    if (final_ray_shader) final_ray_shader(&ry);
}

uint8_t channel(int64_t v) { return static_cast<uint8_t>(std::clamp<int64_t>(v, 0, 255)); }

} // namespace

void final_release_face() {
    if (locked.face >= 0) vm_unlock(scene_face_array, locked.page);
    // With face back at -1, a repeated call unlocks nothing and the next face_record locks afresh.
    locked = locked_face{};
}

void final_span_opaque(const final_edge& facet, final_row_slot& row) {
    span s;
    if (!span_of(facet, s)) return;
    double d = s.depth;
    for (int32_t c = s.first; c < s.end; ++c, d += s.slope) {
        const auto k = static_cast<size_t>(c);
        // A larger term is nearer. At equal depth the facet drawn first keeps the column, and the
        // initial 0 loses to any positive term.
        if (final_depth_row[k] < d) {
            final_depth_row[k] = d;
            row.face[k] = facet.face;
            row.material[k] = facet.material;
        }
    }
}

void final_span_transparent(const final_edge& facet, final_row_slot& row) {
    // Set before the span test, so the flag can be 1 while the lists are all empty.
    row.has_lists = 1;
    span s;
    if (!span_of(facet, s)) return;
    double d = s.depth;
    for (int32_t c = s.first; c < s.end; ++c, d += s.slope) {
        const auto k = static_cast<size_t>(c);
        // Only surfaces strictly in front of the opaque one are kept. The depth row is not
        // updated, so several transparent surfaces can stack in one column.
        if (final_depth_row[k] < d) insert_node(row.lists[k], d, facet.face);
    }
}

void final_shade_sample(final_row_slot& row, int32_t i, int32_t r) {
    ray ry = primary_ray(i, r);
    const int32_t f = row.face[static_cast<size_t>(i)];
    // Alpha is 255 where the background shows and 0 on a face.
    uint8_t alpha = 0;
    if (f < 0) {
        bg_ray_colour(&ry);
        alpha = 255;
    } else {
        shade_on_face(ry, f);
    }
    row.colour[static_cast<size_t>(i)] = {channel(ry.colour.blue), channel(ry.colour.green), channel(ry.colour.red),
                                          alpha};
}

void final_composite(final_row_slot& row, int32_t i, int32_t r) {
    int32_t& head = row.lists[static_cast<size_t>(i)];
    if (head < 0) return;
    pixel32& p = row.colour[static_cast<size_t>(i)];
    int64_t v[3] = {p.r, p.g, p.b};
    int64_t alpha = p.a;
    for (int32_t n = head; n >= 0;) {
        // A copy, because give() overwrites the record's link before the loop moves on.
        const final_trans_node node = final_trans_pool.at(n);
        ray ry = primary_ray(i, r);
        // Starts at 0, so a surface lets nothing through unless the shader says so.
        ry.pass_colour = {0, 0, 0};
        shade_on_face(ry, node.face);
        const int64_t pass[3] = {ry.pass_colour.red, ry.pass_colour.green, ry.pass_colour.blue};
        const int64_t own[3] = {ry.colour.red, ry.colour.green, ry.colour.blue};
        // A pass of 255 keeps the colour exactly, where the shift would turn 200 into 199. With a
        // pass of 128 and an own colour of 30, 200 becomes 100 + 30 = 130.
        for (int k = 0; k < 3; ++k) v[k] = channel((pass[k] == 255 ? v[k] : (v[k] * pass[k]) >> 8) + own[k]);
        // The most transparent channel decides how much alpha remains: 255 behind a largest pass
        // of 128 becomes 127.
        alpha = std::min<int64_t>((std::max({pass[0], pass[1], pass[2]}) * alpha) >> 8, 255);
        final_trans_pool.give(n);
        n = node.next;
    }
    head = -1;
    p = {channel(v[2]), channel(v[1]), channel(v[0]), channel(alpha)};
}

// Alpha does not count towards the difference, and mean is left untouched when the result is 1.
int final_samples_differ(pixel32 p, pixel32 q, pixel32* mean) {
    auto far = [](uint8_t a, uint8_t b) { return std::abs(int(a) - int(b)) > 10; };
    if (far(p.r, q.r) || far(p.g, q.g) || far(p.b, q.b)) return 1;
    auto mid = [](uint8_t a, uint8_t b) { return static_cast<uint8_t>((a + b) >> 1); };
    *mean = {mid(p.b, q.b), mid(p.g, q.g), mid(p.r, q.r), mid(p.a, q.a)};
    return 0;
}
