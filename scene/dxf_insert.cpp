#include "scene/dxf_insert.h"

#include <cmath>
#include <cstring>
#include <string>
#include <unordered_set>

#include "app/dxf_dialog.h"
#include "core/memory.h"
#include "core/messages.h"
#include "scene/dxf_entities.h"
#include "scene/dxf_geometry.h"
#include "scene/dxf_reader.h"
#include "scene/dxf_sink.h"
#include "ui/platform/window.h"

int dxf_insert_depth = 0;
int64_t dxf_insert_expansions = 0;
int64_t dxf_insert_polygons = 0;
int dxf_insert_stopped = 0;
// The depth limit alone lets blocks that insert others more than once fan out to 2^101 copies.
int64_t dxf_insert_expansion_limit = int64_t{1} << 20;
// And a few expansions of a large block, or many of a small one, can still fill the disk.
int64_t dxf_insert_polygon_limit = int64_t{1} << 21;

namespace {

constexpr int depth_limit = 101;

// Undefined block names already reported in this read, upper-cased.
std::unordered_set<std::string> missing_blocks;
// dxf_polygon_total when the outermost expansion under way began.
int32_t outer_base = 0;

// Once per read, however many branches are cut: a fanned-out drawing would otherwise beep for ever.
void signal_too_deep() {
    if (dxf_insert_stopped) return;
    dxf_insert_stopped = 1;
    for (int i = 0; i < 3; ++i) win_beep();
}

bool same_name(const char* a, const char* b) {
    // ASCII letters only, so that the match does not depend on the locale.
    for (;; ++a, ++b) {
        unsigned char x = static_cast<unsigned char>(*a), y = static_cast<unsigned char>(*b);
        if (x >= 'a' && x <= 'z') x = static_cast<unsigned char>(x - 32);
        if (y >= 'a' && y <= 'z') y = static_cast<unsigned char>(y - 32);
        if (x != y) return false;
        if (x == 0) return true;
    }
}

// Everything an expansion changes, put back however it ends.
struct expansion {
    mat4 saved = dxf_block_matrix;
    dxf_entity* work = nullptr;
    bool outermost = dxf_insert_depth == 0;
    expansion() {
        if (outermost) outer_base = dxf_polygon_total;
        ++dxf_insert_depth;
    }
    ~expansion() {
        if (work) {
            dxf_entity_free_arrays(work);
            dxf_entity_give(work);
        }
        dxf_block_matrix = saved;
        --dxf_insert_depth;
        if (outermost) dxf_insert_polygons += dxf_polygon_total - outer_base;
    }
};

// The polygons that insertion has emitted in this read reach their bound.
bool polygons_full() {
    const int64_t running = dxf_insert_depth > 0 ? dxf_polygon_total - outer_base : 0;
    return dxf_insert_polygons + running >= dxf_insert_polygon_limit;
}

void multiply(const mat4& m) { mat4_multiply(dxf_block_matrix, m, dxf_block_matrix); }

// One copy of the block, its grid offset given along the INSERT's own (turned, unscaled) axes.
int expand_copy(dxf_entity* e, const dxf_block* block, double elevation, double offset_x, double offset_y) {
    ++dxf_insert_expansions;
    expansion x;
    x.work = dxf_entity_take();

    if (elevation != 0 && dxf_flatland != 0) dxf_block_matrix.e[11] += elevation;
    const vec3 n0 = e->extrusion;
    if (n0.x != 0 || n0.y != 0 || n0.z != 0) {
        vec3 ax, ay;
        dxf_arbitrary_axis(e->extrusion, ax, ay);
        const vec3& n = e->extrusion;
        multiply(mat4{{ax.x, ay.x, n.x, 0, ax.y, ay.y, n.y, 0, ax.z, ay.z, n.z, 0, 0, 0, 0, 1}});
    }
    const vec3 at = e->points[0];
    multiply(mat4{{1, 0, 0, at.x, 0, 1, 0, at.y, 0, 0, 1, at.z, 0, 0, 0, 1}});
    const double a = e->angle_start / 180 * M_PI, c = std::cos(a), s = std::sin(a);
    multiply(mat4{{c, -s, 0, 0, s, c, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}});
    if (offset_x != 0 || offset_y != 0)
        multiply(mat4{{1, 0, 0, offset_x, 0, 1, 0, offset_y, 0, 0, 1, 0, 0, 0, 0, 1}});
    multiply(mat4{{e->scale_x, 0, 0, 0, 0, e->size_42, 0, 0, 0, 0, e->size_43, 0, 0, 0, 0, 1}});
    const vec3 b = block->base;
    multiply(mat4{{1, 0, 0, -b.x, 0, 1, 0, -b.y, 0, 0, 1, -b.z, 0, 0, 0, 1}});

    const int32_t insert_layer = e->layer;
    int result = 0;
    for (const dxf_stored_entity* st = block->entities; st; st = st->next) {
        if (polygons_full()) {
            signal_too_deep();
            return 0;
        }
        dxf_entity* w = x.work;
        dxf_entity_alloc_arrays(w, st->point_index > 4 ? st->point_index : 4, st->face_index);
        dxf_load_stored_entity(w, st);
        // The layer rule works on this copy only: the block itself stays as it was defined.
        if (dxf_insert_layer == 1 && st->kind != kw_insert && insert_layer != 0)
            w->layer = insert_layer;
        else if (insert_layer == -1)
            w->layer = -1;
        result = dxf_convert_entity(w, w->elevation, w->extrusion);
        dxf_entity_free_arrays(w);
    }
    return result;
}

} // namespace

void dxf_insert_begin_read() {
    dxf_insert_depth = 0;
    dxf_insert_expansions = 0;
    dxf_insert_polygons = 0;
    dxf_insert_stopped = 0;
    missing_blocks.clear();
}

int dxf_expand_insert(dxf_entity* e, double elevation, vec3 extrusion) {
    (void)extrusion; // the record's own, normalised in place
    if (dxf_insert_depth >= depth_limit) {
        signal_too_deep();
        return 0;
    }
    const dxf_block* block = nullptr;
    for (const dxf_block* b = dxf_blocks; b && !block; b = b->next)
        if (same_name(b->name, e->name)) block = b;
    if (!block) {
        if (std::strcmp(e->name, "VIEWPORT") == 0) return 0;
        // Once per name: a block that inserts itself and a missing one would alert at every expansion.
        if (missing_blocks.insert(dxf_name_key(e->name)).second) dxf_report_error(4004);
        return -1;
    }
    // A grid of columns and rows; copies that would coincide (no spacing) are made once.
    const int columns = e->size_44 != 0 && e->count70 > 1 ? e->count70 : 1;
    const int rows = e->size_45 != 0 && e->count71 > 1 ? e->count71 : 1;
    const double dx = e->size_44, dy = e->size_45;
    int result = 0;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c) {
            if (dxf_insert_expansions >= dxf_insert_expansion_limit || polygons_full()) {
                signal_too_deep();
                return 0;
            }
            result = expand_copy(e, block, elevation, c * dx, r * dy);
        }
    return result;
}

int dxf_load_stored_entity(dxf_entity* work, const dxf_stored_entity* s) {
    work->layer = s->layer;
    work->count71 = s->count71;
    work->count72 = s->count72;
    work->count70 = s->count70;
    work->size_44 = s->size_44;
    work->size_45 = s->size_45;
    work->angle_start = s->angle_start;
    work->angle_end = s->angle_end;
    work->scale_x = s->scale_x;
    work->size_42 = s->size_42;
    work->size_43 = s->size_43;
    work->radius = s->radius;
    work->elevation = s->elevation;
    work->extrusion = s->extrusion;
    work->thickness = s->thickness;
    work->width_start = s->width_start;
    work->width_end = s->width_end;
    work->flags = s->flags;
    if (s->kind == kw_insert) std::memcpy(work->name, s->name, sizeof work->name);
    if (s->point_index >= 0) {
        dxf_entity_grow(work, s->point_index, -1);
        std::memcpy(static_cast<void*>(work->points), s->points, (static_cast<size_t>(s->point_index) + 1) * sizeof(vec3));
    }
    work->face_index = s->face_index;
    if (s->face_index >= 0) {
        dxf_entity_grow(work, -1, s->face_index);
        std::memcpy(static_cast<void*>(work->faces), s->faces, (static_cast<size_t>(s->face_index) + 1) * sizeof(dxf_face));
    }
    work->point_index = s->point_index;
    work->kind = s->kind;
    if (s->kind == kw_circle || s->kind == kw_arc) {
        dxf_entity_grow(work, 32, -1);
        dxf_circle_points(work);
    }
    return 1;
}

void dxf_free_blocks(dxf_stored_entity* list) {
    for (dxf_stored_entity* s = list; s; s = s->next) {
        mem_free(s->points);
        mem_free(s->faces);
        s->points = nullptr;
        s->faces = nullptr;
    }
}
