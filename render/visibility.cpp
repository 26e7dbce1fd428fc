/*
 * Finds the first face seen through each view pixel and records it for shading. Faces are clipped,
 * projected and scanned row by row into depth, face and material tables; the face table then
 * yields one root hit record per covered pixel, plus the material and background masks. The depth
 * and material tables are freed before the roots are built, the face table after. Both stages poll
 * events and can be cancelled, and what was found until then is kept. Fresh dirty sets are made
 * last, which hands the whole view to the shading.
 */
#include "render/visibility.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include "app/commands.h"
#include "app/run.h"
#include "app/scene_reset.h"
#include "core/convert.h"
#include "core/memory.h"
#include "core/paged_array.h"
#include "materials/lib_browser.h"
#include "materials/materials_list.h"
#include "materials/panels.h"
#include "render/background.h"
#include "render/camera.h"
#include "render/final_render.h"
#include "render/ray.h"
#include "render/render_display.h"
#include "render/render_window.h"
#include "render/reshade.h"
#include "ui/interface_glue.h"
#include "ui/platform/platform.h"
#include "ui/progress_window.h"
#include "ui/widget.h"
#include "ui/widget_events.h"

// These figures have to agree with each other: 192 x 144 is 27648 pixels, 6 words a row, 864 words
// or 3456 bytes a mask.
int view_width = 192;
int view_height = 144;
int view_pixels = 192 * 144;
int view_row_words = 192 / 32;
int view_dirty_words = 192 / 32 * 144;
int view_mask_bytes = 192 * 144 / 8;
int view_last_col = 191;
int view_last_row = 143;
int view_row_bytes = 4 * 192;
int view_shown_width = 192;
int view_shown_height = 144;

paged_array* pixel_hits = nullptr;
int32_t* pixel_first_hit = nullptr;
std::array<uint32_t*, material_table_size> material_masks{};
uint32_t* background_mask = nullptr;

double* zbuf_depth = nullptr;
int32_t* zbuf_face = nullptr;
uint8_t* zbuf_material = nullptr;
int prepass_running = 0;

namespace {

constexpr int msg_pass_title = 68;
constexpr int msg_faces = 75;
constexpr int msg_rows = 76;
constexpr uint32_t outline_grey = 0xCCCCCC;

std::array<zbuf_edge, zbuf_edge_pool_size> edge_pool;
zbuf_edge* edge_free = nullptr;
bool edge_pool_linked = false;

// Gives null when the pool is used up. Free edges are chained by pool_link, which leaves next to
// the face's own list.
zbuf_edge* take_edge() {
    zbuf_edge* e = edge_free;
    if (e) edge_free = e->pool_link;
    return e;
}

void give_edges(zbuf_edge* list) {
    while (list) {
        zbuf_edge* next = list->next;
        list->pool_link = edge_free;
        edge_free = list;
        list = next;
    }
}

// Descending by top row; an edge goes in front of those whose top row is not above its own.
void insert_edge(zbuf_edge*& head, zbuf_edge* e) {
    zbuf_edge** at = &head;
    while (*at && (*at)->top_row > e->top_row) at = &(*at)->next;
    e->next = *at;
    *at = e;
}

// Down to the row (the edge's top_row is the row its x and depth are at).
void step_edge_to(zbuf_edge* e, int32_t row) {
    while (e->top_row > row) {
        e->x += e->x_step;
        e->depth += e->depth_step;
        --e->top_row;
    }
}

template <class T>
T* table_of(int32_t n, T fill) {
    // A count of 0 still gets one element, so an empty view or scene has a table to point at.
    auto* t = static_cast<T*>(mem_alloc(static_cast<size_t>(std::max(n, 1)) * sizeof(T)));
    std::fill(t, t + std::max(n, 1), fill);
    return t;
}

template <class T>
void free_table(T*& t) {
    mem_free(t);
    t = nullptr;
}

// Fills the columns from ceil(left x) up to, but not including, ceil(right x). Edges at 2.3 and
// 5.0 give columns 3 and 4; a neighbour starting at 5.0 takes column 5, so faces sharing an edge
// neither overlap nor leave a gap.
void span(const zbuf_edge* a, const zbuf_edge* b, int32_t row, int32_t face, uint8_t material) {
    const zbuf_edge* l = a->x <= b->x ? a : b;
    const zbuf_edge* r = l == a ? b : a;
    const int32_t first = std::max(double_to_i32(std::ceil(l->x)), 0);
    const int32_t end = std::min(double_to_i32(std::ceil(r->x)), view_width);
    if (first >= end) return;
    const double slope = r->x != l->x ? (r->depth - l->depth) / (r->x - l->x) : 0;
    // 1 / z changes linearly across the screen, so a fixed step per column is exact; z itself
    // would not allow that. The start is moved from the edge to the first column, also when that
    // was clamped to 0.
    double depth = l->depth + (first - l->x) * slope;
    const size_t base = static_cast<size_t>(row) * static_cast<size_t>(view_width);
    for (int32_t c = first; c < end; ++c, depth += slope) {
        const size_t k = base + static_cast<size_t>(c);
        if (zbuf_depth[k] < depth) {
            zbuf_depth[k] = depth;
            zbuf_face[k] = face;
            zbuf_material[k] = material;
        }
    }
}

uint32_t now_s() { return plat_run_ms() / 1000; }

// A view size written after the buffers were made (a command file's "taille") is applied as the
// preferences window applies one, before anything indexes a table by it. Until the pass has made them
// anew, nothing of the old size stays to be indexed by the new figures.
void apply_view_size() {
    // The last column and row still describe the size the buffers were made for. A width set to
    // 320 while view_last_col is 191 fails the test, as 191 + 1 is 192.
    if (view_width == view_last_col + 1 && view_height == view_last_row + 1 && render_image && render_row) return;
    render_erase_overlays();
    render_free_dirty_sets();
    free_table(pixel_first_hit);
    free_table(background_mask);
    app_size_preview_buffers();
    // The window follows the new shown size, its right edge kept.
    if (render_window) {
        render_win_place();
        render_win_open();
    }
    render_draw_overlays();
}

int32_t face_count() { return scene_face_array ? vm_last(scene_face_array) + 1 : 0; }

} // namespace

uint32_t* pixel_mask_new(bool all_set) {
    const size_t words = static_cast<size_t>(std::max(view_dirty_words, 1));
    auto* m = static_cast<uint32_t*>(mem_alloc(words * sizeof(uint32_t)));
    std::memset(m, all_set ? 0xFF : 0, words * sizeof(uint32_t));
    return m;
}

void zbuf_init() {
    // Linking a second time would put edges that are in use back on the free list.
    if (edge_pool_linked) return;
    for (size_t k = 0; k < edge_pool.size(); ++k) edge_pool[k].pool_link = k + 1 < edge_pool.size() ? &edge_pool[k + 1] : nullptr;
    edge_free = &edge_pool[0];
    edge_pool_linked = true;
}

void zbuf_raster_face(const scene_face* face, int32_t index) {
    // Copied before any other paged memory is touched.
    const scene_face f = *face;
    // Outside a pass there is no depth table, and the face is ignored.
    if (!zbuf_depth || f.material >= material_count || (material_table[f.material].flags & MAT_HIDDEN)) return;
    final_polygon poly{};
    for (size_t k = 0; k < 3; ++k) {
        const int32_t v = f.v[k];
        // One vertex index out of range drops the whole face.
        if (v < 0 || v > vm_last(scene_vertex_array)) return;
        view_transform_point(poly[k], vm_elem<scene_vertex>(scene_vertex_array, v)->pos);
    }
    int32_t n = 3;
    // The near plane keeps 1 / z finite for a face whose plane passes through the eye.
    if (!final_clip_polygon(poly, n)) return;

    struct corner {
        double x, y, depth;
    };
    std::array<corner, final_clip_max_points> p{};
    for (int32_t k = 0; k < n; ++k) {
        const vec3& q = poly[static_cast<size_t>(k)];
        const double w = 1 / q.z;
        // Pixel centres lie on whole numbers. With a width of 192, x / z of -1 maps to -0.5, 0 to
        // 95.5 and 1 to 191.5, so the view spans half a pixel beyond its first and last centres.
        p[static_cast<size_t>(k)] = {(q.x * w + 1) * view_width / 2 - 0.5, (q.y * w + 1) * view_height / 2 - 0.5, w};
    }
    zbuf_init();
    zbuf_edge* list = nullptr;
    for (int32_t k = 0; k < n; ++k) {
        const corner& a = p[static_cast<size_t>(k)];
        const corner& b = p[static_cast<size_t>(k + 1 < n ? k + 1 : 0)];
        const corner& up = a.y >= b.y ? a : b;
        const corner& low = a.y >= b.y ? b : a;
        const int32_t top = double_to_i32(up.y), bottom = double_to_i32(low.y);
        // Level edges leave here as well, which keeps dy below from being 0.
        if (top == bottom) continue;
        zbuf_edge* e = take_edge();
        if (!e) break;
        const double dy = up.y - low.y;
        e->x_step = (low.x - up.x) / dy;
        e->depth_step = (low.depth - up.depth) / dy;
        // The corner seldom lies on a row, so x and depth are moved down to it. If up.y is 10.75
        // and top is 10, three quarters of a step are added.
        const double advance = up.y - top;
        e->x = up.x + advance * e->x_step;
        e->depth = up.depth + advance * e->depth_step;
        e->top_row = top;
        e->bottom_row = double_to_i32(std::ceil(low.y));
        insert_edge(list, e);
    }
    // Fewer than two edges enclose nothing; a taken one still has to go back to the pool.
    if (!list || !list->next) {
        give_edges(list);
        return;
    }
    // A clipped triangle is convex, so two edges bound it on any row. The list's order puts the
    // two highest first and the rest in the order they are needed.
    std::array<zbuf_edge*, 2> pair{list, list->next};
    zbuf_edge* rest = list->next->next;
    const auto material = static_cast<uint8_t>(f.material);
    for (int32_t row = pair[0]->top_row; row >= 0; --row) {
        bool ended = false;
        for (zbuf_edge*& e : pair) {
            // Edges that end above this row give way to the next ones, which start at the row they reach.
            while (e && row < e->bottom_row) e = rest ? std::exchange(rest, rest->next) : nullptr;
            if (!e) {
                ended = true;
                break;
            }
            // An edge that starts below this row is not moved, and the row test further down then
            // skips the row.
            step_edge_to(e, row);
        }
        if (ended) break;
        // Rounding can put a row just outside the view; only rows inside it index the tables.
        if (row < view_height && pair[0]->top_row == row && pair[1]->top_row == row)
            span(pair[0], pair[1], row, index, material);
    }
    // The scan moves through the list without changing its next links, so the head still reaches
    // all edges taken for this face.
    give_edges(list);
}

void rt_outline_preview() {
    if (!render_image || !zbuf_material || vm_last(render_image) < view_last_row) return;
    const int32_t w = view_width, h = view_height;
    auto mat = [w](int32_t x, int32_t y) { return zbuf_material[static_cast<size_t>(y) * size_t(w) + size_t(x)]; };
    for (int32_t y = 0; y < h; ++y) {
        // Fetched anew for each row, since a paged address lasts only until other paged memory is
        // touched.
        auto* px = reinterpret_cast<uint32_t*>(vm_at(render_image, y));
        for (int32_t x = 0; x < w; ++x) {
            bool same = true;
            // Compares with the pixel to the right, the one above and the one diagonally between.
            // The top row compares only to the right, and the last column stays grey.
            if (x < w - 1) {
                same = mat(x, y) == mat(x + 1, y);
                if (y < h - 1) same = same && mat(x, y) == mat(x, y + 1) && mat(x, y) == mat(x + 1, y + 1);
            }
            px[x] = same ? outline_grey : 0;
        }
        render_win_blit_image_row(y);
    }
}

void rt_build_hit_roots() {
    cursor_set_busy();
    if (view_pixels > 0) vm_reserve(pixel_hits, view_pixels - 1);
    ray r{};
    r.origin = cam_eye;
    r.max_dist = 1e30;
    // Cleared again, so a cancel during the face scan ends only that scan: roots are still built
    // from the faces scanned so far.
    progress_cancel = 0;
    // The face under consecutive pixels, copied: appending records can page its record out.
    scene_face face{};
    int32_t current = -1;
    for (int32_t y = 0; y < view_height; ++y) {
        for (int32_t x = 0; x < view_width; ++x) {
            const size_t k = static_cast<size_t>(y) * size_t(view_width) + size_t(x);
            const int32_t f = zbuf_face[k];
            if (f < 0) continue;
            view_primary_dir(x, y, r.dir);
            // Neighbouring pixels often see the same face, so it is fetched only when the index
            // changes.
            if (f != current) {
                face = *vm_elem<scene_face>(scene_face_array, f);
                current = f;
                r.face = &face;
                r.face_index = f;
                const int32_t m = face.material;
                // The first pixel of a material creates its mask and marks it as seen, both in the
                // list and in its flags.
                if (!material_masks[static_cast<size_t>(m)]) {
                    material_masks[static_cast<size_t>(m)] = pixel_mask_new(false);
                    mat_list_draw_row(m, mat_row_shown);
                    material_table[static_cast<size_t>(m)].flags |= MAT_ON_SCREEN;
                }
            }
            r.px = x;
            r.py = y;
            // No search through the scene is needed: the face is known, and only the point and
            // normal on it are worked out.
            rt_hit_on_polygon(&r);
            hit_record h{};
            h.flags = (r.flags & rt_flag_smooth()) ? HIT_SMOOTH : 0;
            h.material = static_cast<uint8_t>(face.material);
            h.face = f;
            h.trans_child = h.refl_child = -1;
            h.hit = {float(r.hit.x), float(r.hit.y), float(r.hit.z)};
            h.normal = {float(r.normal.x), float(r.normal.y), float(r.normal.z)};
            h.dir = {float(r.dir.x), float(r.dir.y), float(r.dir.z)};
            vm_append_copy(pixel_hits, &h);
            // The index is kept, not the address, because later appends can page the record out.
            pixel_first_hit[k] = vm_last(pixel_hits);
            material_masks[face.material][mask_word(x, y)] |= mask_bit(x);
            // The mask starts with all bits set and loses one per covered pixel. After a cancel,
            // the rows not reached therefore count as background.
            background_mask[mask_word(x, y)] &= ~mask_bit(x);
        }
        progress_advance(1, 1);
        wid_poll_events();
        if (progress_cancel) break;
        wid_run_timers();
    }
    cursor_set_arrow();
}

hit_record* rt_hit_new(int32_t* index) {
    const hit_record empty{0, 0, 0, -1, -1, -1, {}, {}, {}};
    vm_append_copy(pixel_hits, &empty);
    const int32_t i = vm_last(pixel_hits);
    if (index) *index = i;
    return vm_elem<hit_record>(pixel_hits, i);
}

void rt_hit_store(const ray* r, hit_record* rec) {
    const int32_t f = r->face_index;
    // A ray without a valid face, such as index -1, stores material 0 and keeps its index as
    // given.
    const bool known = scene_face_array && f >= 0 && f <= vm_last(scene_face_array);
    const uint16_t m = known ? vm_elem<scene_face>(scene_face_array, f)->material : 0;
    rec->material = static_cast<uint8_t>(m);
    rec->face = f;
    rec->hit = {float(r->hit.x), float(r->hit.y), float(r->hit.z)};
    rec->normal = {float(r->normal.x), float(r->normal.y), float(r->normal.z)};
    rec->dir = {float(r->dir.x), float(r->dir.y), float(r->dir.z)};
    // Only the smooth bit is replaced: flags of 5 with a ray that is not smooth become 4, so
    // HIT_TRANS_NONE survives.
    rec->flags = static_cast<uint8_t>((rec->flags & ~HIT_SMOOTH) | ((r->flags & rt_flag_smooth()) ? HIT_SMOOTH : 0));
}

void rt_hit_load(const hit_record* rec, ray* r) {
    r->dir = {rec->dir[0], rec->dir[1], rec->dir[2]};
    r->hit = {rec->hit[0], rec->hit[1], rec->hit[2]};
    r->normal = {rec->normal[0], rec->normal[1], rec->normal[2]};
    r->origin = cam_eye;
    r->face = nullptr;
    r->face_index = rec->face;
    r->dist = 0;
    r->tree = rec->material < material_count ? material_table[rec->material].tree : nullptr;
    r->shading = nullptr;
    r->flags = (rec->flags & HIT_SMOOTH) ? rt_flag_smooth() : 0;
}

void rt_visibility_pass() {
    apply_view_size();
    // Has to come before pixel_hits is overwritten below, while the old records can still be
    // reached.
    app_discard_hit_records();
    cmd_menus_busy();
    prepass_running = 1;
    view_set_window_aspect();
    view_build_matrix();
    bg_prepare_gradient();

    // The swap is opened once and used again by later passes.
    if (!hit_swap) hit_swap = vm_swap_open();
    pixel_hits = vm_create(0, sizeof(hit_record), hit_swap);
    free_table(pixel_first_hit);
    pixel_first_hit = table_of<int32_t>(view_pixels, -1);
    free_table(background_mask);
    background_mask = pixel_mask_new(true);

    const int32_t faces = face_count();
    progress_open(msg_pass_title, nullptr);
    progress_add_bar(0, faces, msg_faces, 1);
    progress_add_bar(1, view_height, msg_rows, 0);

    // A depth of 0 stands for infinitely far, so the first face in front of the eye wins any pixel
    // it covers.
    zbuf_depth = table_of<double>(view_pixels, 0.0);
    zbuf_face = table_of<int32_t>(view_pixels, -1);
    zbuf_material = table_of<uint8_t>(view_pixels, 255);
    cursor_set_busy();

    const int32_t step = std::max(1, faces / 100);
    const uint32_t interval = faces >= 8000 ? 5 : 3;
    // No previews in the last tenth, as the finished outline follows soon. The 64-bit product
    // avoids overflow above about 23.8 million faces.
    const auto limit = static_cast<int32_t>(int64_t{faces} * 90 / 100);
    uint32_t last_preview = now_s();
    zbuf_init();
    progress_cancel = 0;
    int32_t pending = 0;
    for (int32_t i = 0; i < faces; ++i) {
        if (i % 128 == 0) {
            pending += 127;
            // The bar moves in steps of about one percent. With 50000 faces the step is 500, so
            // four blocks of 127 are gathered and 508 is reported.
            if (pending >= step) {
                progress_advance(0, pending);
                pending = 0;
            }
        }
        if (i % 512 == 0) {
            wid_poll_events();
            if (progress_cancel) break;
            wid_run_timers();
            if (i < limit && now_s() - last_preview > interval) {
                rt_outline_preview();
                last_preview = now_s();
            }
        }
        zbuf_raster_face(vm_elem<scene_face>(scene_face_array, i), i);
    }

    // The reported steps need not add up to the number of faces, so the bar is filled outright.
    progress_complete(0);
    cursor_set_arrow();
    // Needs the material table, so it is drawn before that is freed.
    rt_outline_preview();
    free_table(zbuf_material);
    free_table(zbuf_depth);
    rt_build_hit_roots();
    progress_close(nullptr);
    free_table(zbuf_face);

    prepass_running = 0;
    cmd_menus_update();
    render_alloc_dirty_sets();
}

void rt_redo_visibility(int keep_panel) {
    render_idle = 0;
    cursor_set_arrow();
    lib_browser_suspend();
    // The pass polls events, so the image widget is disabled to keep clicks away while the hit
    // records are being replaced.
    if (render_view_widget) wid_enable(render_view_widget, 0);
    if (keep_panel)
        ui_suspend_mode();
    else
        panel_close();
    // Rows go back to normal first; the pass then marks those of the materials it finds in view.
    for (int32_t m = 0; m < material_count; ++m) mat_list_draw_row(m, mat_row_normal);
    rt_visibility_pass();
    if (keep_panel) ui_resume_mode();
    lib_browser_resume();
    ui_snapshot_panel();
    // A change of view size can re-create the window during the pass, so the pointer is read again
    // here and not kept from before.
    if (render_view_widget) wid_enable(render_view_widget, 1);
}
