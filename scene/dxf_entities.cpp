/*
 * Reads DXF entities one after another into a single working record and passes each to the
 * conversion. dxf_read_entities loops over dxf_read_entity, which starts with a keyword as the
 * current group, steps past it and picks the reader for that kind. That step has already applied
 * the entity's first data group, before the reader sets its defaults, so the readers apply it a
 * second time. Copies for block lists, and the blocks themselves, come from pools that are
 * released only as a whole. A heap refusal abandons the read instead of returning.
 */
#include "scene/dxf_entities.h"

#include <cmath>
#include <cstring>

#include "core/memory.h"
#include "core/messages.h"
#include "core/read_failure.h"
#include "core/strings.h"
#include "core/text_scanner.h"
#include "scene/dxf_geometry.h"
#include "scene/import.h"
#include "scene/dxf_reader.h"
#include "scene/dxf_sink.h"
#include "ui/platform/window.h"
#include "ui/progress_window.h"

namespace {

constexpr int pool_block_records = 50;
// Far beyond any real entity, and small enough that sizes stay exact in 32 bits.
constexpr int64_t array_limit = int64_t{1} << 28;

void** pool_blocks = nullptr;
int32_t pool_block_count = 0;
int32_t pool_block_capacity = 0;
dxf_entity* entity_free = nullptr;
dxf_stored_entity* stored_free = nullptr;
dxf_block* block_free = nullptr;
dxf_entity_observer entity_observer = nullptr;

[[noreturn]] void out_of_memory() {
    err_format(31);
    read_fail(31);
}

// Takes the head of the free list; an empty list first gets a block of 50 records chained through
// their link member. With nothing given back, the 51st record starts a second block. The place in
// pool_blocks is made before the block is allocated, so the new block can be entered there at
// once.
template <class T, class L>
T* pool_take(T*& free_list, L link) {
    if (!free_list) {
        if (pool_block_count == pool_block_capacity) {
            pool_blocks = static_cast<void**>(
                dxf_heap_resize(pool_blocks, sizeof(void*) * static_cast<size_t>(pool_block_capacity + 100)));
            pool_block_capacity += 100;
        }
        T* block = static_cast<T*>(dxf_heap_resize(nullptr, sizeof(T) * pool_block_records));
        pool_blocks[pool_block_count++] = block;
        for (int i = 0; i < pool_block_records; ++i)
            block[i].*link = i + 1 < pool_block_records ? &block[i + 1] : nullptr;
        free_list = block;
    }
    T* r = free_list;
    free_list = r->*link;
    // The link must be read before this, since it lies in the record being zeroed. Reused records
    // are cleared the same way as new ones.
    std::memset(static_cast<void*>(r), 0, sizeof(T));
    return r;
}

// In a polyface mesh a vertex flagged 128 + 64 = 192 gives a position, one flagged 128 alone gives
// a face's vertex numbers.
bool is_face_record(uint8_t flags) { return (flags & 128) && !(flags & 64); }

void clear_face(dxf_entity* e, int32_t i) {
    if (i >= 0 && i < e->face_capacity) e->faces[i] = dxf_face{};
}

// The loop of every reader: the entity's data groups up to the next code-0 group, those of an accepted
// code applied and the others passed over.
int read_accepted(const uint8_t* list, int length, int status) {
    while (status != dxf_stop && dxf_cur_group.code != 0) status = dxf_next_listed_group(list, length);
    return status;
}

int first_status = 0; // the status of the step that read the entity's first data group

// The entity's first data group was applied before the reader set its defaults: it is applied again so
// that a default does not overwrite it, when the reader accepts its code (no list: every code).
void reapply_first(const uint8_t* list = nullptr, int length = 0) {
    if (first_status == dxf_stop || dxf_cur_group.code == 0) return;
    if (list && !dxf_code_accepted(list, length, dxf_cur_group.code)) return;
    dxf_apply_group();
}

} // namespace

void* dxf_heap_resize(void* p, size_t bytes) {
    // A new block of 0 bytes is asked for as 1, so that null can only mean a refusal. Callers use
    // the result untested, as out_of_memory does not return.
    void* q = p ? heap_try_realloc(p, bytes) : heap_try_alloc(bytes ? bytes : 1);
    if (!q) out_of_memory();
    return q;
}

dxf_entity* dxf_entity_take() { return pool_take(entity_free, &dxf_entity::pool_next); }

void dxf_entity_give(dxf_entity* e) {
    if (!e) return;
    e->pool_next = entity_free;
    entity_free = e;
}

dxf_block* dxf_block_alloc() { return pool_take(block_free, &dxf_block::next); }

// Every record handed out becomes invalid here, and the free lists are emptied because they point
// into the released blocks. The points and faces arrays are heap blocks of their own, outside the
// pools.
void dxf_pools_free() {
    for (int32_t i = 0; i < pool_block_count; ++i) mem_free(pool_blocks[i]);
    mem_free(pool_blocks);
    pool_blocks = nullptr;
    pool_block_count = pool_block_capacity = 0;
    entity_free = nullptr;
    stored_free = nullptr;
    block_free = nullptr;
}

// The copy gets arrays of just the used length: point_index 3 gives 4 points. Where the index runs
// past what the record has allocated, as face_index 0 does without a face array, the rest is
// zeroed. The arrays are not shared, so the working record can be reused at once.
dxf_stored_entity* dxf_store_entity(const dxf_entity* e) {
    dxf_stored_entity* s = pool_take(stored_free, &dxf_stored_entity::next);
    s->layer = e->layer;
    s->count71 = e->count71;
    s->count72 = e->count72;
    s->count70 = e->count70;
    s->size_44 = e->size_44;
    s->size_45 = e->size_45;
    s->angle_start = e->angle_start;
    s->angle_end = e->angle_end;
    s->scale_x = e->scale_x;
    s->size_42 = e->size_42;
    s->size_43 = e->size_43;
    s->radius = e->radius;
    s->elevation = e->elevation;
    s->extrusion = e->extrusion;
    s->thickness = e->thickness;
    s->width_start = e->width_start;
    s->width_end = e->width_end;
    s->flags = e->flags;
    if (e->kind == kw_insert) std::memcpy(s->name, e->name, sizeof s->name);
    if (e->point_index >= 0) {
        size_t n = static_cast<size_t>(e->point_index) + 1;
        s->points = static_cast<vec3*>(dxf_heap_resize(nullptr, n * sizeof(vec3)));
        size_t have = std::min(n, static_cast<size_t>(e->point_capacity));
        std::memcpy(s->points, e->points, have * sizeof(vec3));
        std::memset(static_cast<void*>(s->points + have), 0, (n - have) * sizeof(vec3));
    }
    if (e->face_index >= 0) {
        size_t n = static_cast<size_t>(e->face_index) + 1;
        s->faces = static_cast<dxf_face*>(dxf_heap_resize(nullptr, n * sizeof(dxf_face)));
        size_t have = std::min(n, static_cast<size_t>(e->face_capacity));
        std::memcpy(s->faces, e->faces, have * sizeof(dxf_face));
        std::memset(static_cast<void*>(s->faces + have), 0, (n - have) * sizeof(dxf_face));
    }
    s->point_index = e->point_index;
    s->face_index = e->face_index;
    s->kind = e->kind;
    s->next = nullptr;
    return s;
}

// Growth adds grow_margin, which rises by 50 each time and serves both arrays: with no points and
// margin 0, index 16 gives 17 points, and index 17 then gives 50 + 1 + 17 = 68. The arrays may
// move, so pointers into them do not survive a call. New room is zeroed.
void dxf_entity_grow(dxf_entity* e, int32_t last_point, int32_t last_face) {
    if (last_point >= 0 && e->point_capacity <= last_point) {
        int64_t n = int64_t{e->grow_margin} + 1 + last_point;
        if (n > array_limit) out_of_memory();
        e->points = static_cast<vec3*>(dxf_heap_resize(e->points, static_cast<size_t>(n) * sizeof(vec3)));
        std::memset(static_cast<void*>(e->points + e->point_capacity), 0,
                    static_cast<size_t>(n - e->point_capacity) * sizeof(vec3));
        e->point_capacity = static_cast<int32_t>(n);
        e->grow_margin += 50;
    }
    if (last_face >= 0 && e->face_capacity <= last_face) {
        int64_t n = int64_t{e->grow_margin} + 1 + last_face;
        if (n > array_limit) out_of_memory();
        e->faces = static_cast<dxf_face*>(dxf_heap_resize(e->faces, static_cast<size_t>(n) * sizeof(dxf_face)));
        std::memset(static_cast<void*>(e->faces + e->face_capacity), 0,
                    static_cast<size_t>(n - e->face_capacity) * sizeof(dxf_face));
        e->face_capacity = static_cast<int32_t>(n);
        e->grow_margin += 50;
    }
}

int dxf_code_accepted(const uint8_t* list, int length, int code) {
    if (code < 0 || code > 255) return 0;
    for (int i = 0; i < length; ++i)
        if (list[i] == code) return 1;
    return 0;
}

namespace {

// A file may leave out z, and the point would then keep the z of an earlier entity. x and y are
// not reset.
void zero_z(dxf_entity* e, int last) {
    for (int i = 0; i <= last; ++i) e->points[i].z = 0;
}

// Points 0 to 4 always exist: every record is made with room for them.
void line_defaults(dxf_entity* e) {
    zero_z(e, 1);
    e->elevation = e->thickness = e->width_start = e->width_end = 0;
    e->face_index = 0;
    clear_face(e, 0);
}

} // namespace

int dxf_read_line() {
    static constexpr uint8_t codes[] = {10, 20, 30, 11, 21, 31, 6, 8, 38, 39, 62, 210, 220, 230, 5, 67};
    dxf_entity* e = dxf_cur_entity;
    line_defaults(e);
    reapply_first(codes, sizeof codes);
    int status = read_accepted(codes, sizeof codes, first_status);
    e->point_index = 1;
    return status;
}

int dxf_read_3dline() {
    static constexpr uint8_t codes[] = {10, 11, 20, 21, 30, 31, 6, 8, 38, 62, 210, 220, 230, 5, 67};
    dxf_entity* e = dxf_cur_entity;
    line_defaults(e);
    reapply_first(codes, sizeof codes);
    int status = read_accepted(codes, sizeof codes, first_status);
    e->point_index = 1;
    return status;
}

int dxf_read_solid() {
    static constexpr uint8_t codes[] = {10, 20, 30, 11, 21, 31, 12, 22, 32, 13, 23, 33, 8, 38, 39, 62, 210, 220, 230, 5, 67};
    dxf_entity* e = dxf_cur_entity;
    zero_z(e, 3);
    e->elevation = e->thickness = 0;
    reapply_first(codes, sizeof codes);
    int status = read_accepted(codes, sizeof codes, first_status);
    e->point_index = 3;
    return status;
}

int dxf_read_3dface() {
    // Codes 210 to 230 are not accepted here because a 3DFACE gives its corners in world
    // coordinates, with no extrusion.
    static constexpr uint8_t codes[] = {10, 20, 30, 11, 21, 31, 12, 22, 32, 13, 23, 33, 70, 6, 8, 38, 62, 5, 67};
    dxf_entity* e = dxf_cur_entity;
    zero_z(e, 3);
    e->elevation = e->thickness = e->width_start = e->width_end = 0;
    e->face_index = 0;
    clear_face(e, 0);
    reapply_first(codes, sizeof codes);
    int status = read_accepted(codes, sizeof codes, first_status);
    e->point_index = 3;
    return status;
}

int dxf_read_insert() {
    static constexpr uint8_t codes[] = {10, 20, 30, 41, 42, 43, 50, 70, 71, 44, 45, 66,
                                        6,  8,  38, 62, 2,  210, 220, 230, 5, 67, 39};
    dxf_entity* e = dxf_cur_entity;
    e->elevation = e->width_start = e->width_end = 0;
    e->points[0] = vec3{0, 0, 0};
    e->angle_start = 0;
    // Neutral values for groups the file may omit: a scale left over from another INSERT, or a
    // vertex bulge read into size_42, would otherwise distort this one.
    e->scale_x = e->size_42 = e->size_43 = 1.0;
    // One copy unless the INSERT gives a grid of columns and rows.
    e->count70 = e->count71 = 1;
    e->size_44 = e->size_45 = 0;
    // The block's name may be the first data group, already read as a keyword.
    if (dxf_cur_group.code == 2) {
        text_copy(e->name, dxf_cur_group.text, sizeof e->name);
    } else {
        dxf_block_name_pending = 1;
    }
    reapply_first(codes, sizeof codes);
    int status = read_accepted(codes, sizeof codes, first_status);
    dxf_block_name_pending = 0;
    e->point_index = 4;
    return status;
}

int dxf_read_attrib() {
    static constexpr uint8_t codes[] = {10, 20, 30, 40, 1, 2, 3, 70, 71, 72, 73, 7, 11, 21, 31, 50, 41, 51, 5, 67};
    zero_z(dxf_cur_entity, 1);
    reapply_first(codes, sizeof codes);
    return read_accepted(codes, sizeof codes, first_status);
}

// Replaces the segment from start_point to end_point with 16 chords of an arc, 17 points from the
// start's slot on. The bulge is the tangent of a quarter of the arc's angle, and theta is that
// quarter. The arc is worked out with the start as origin and x along the chord, its centre at
// (half, h), then turned into place. From (0,0) to (2,0) with bulge 1: theta = pi/4, r = 1, h = 0,
// the angle runs from -pi to 0, and point 8 is (1,-1). A negative bulge bends to the other side.
int dxf_bulge_arc(vec3 end_point, vec3* start_point, double bulge) {
    dxf_entity* e = dxf_cur_entity;
    // Kept as an index, with both ends copied, because dxf_entity_grow may move the array that
    // start_point points into.
    const int32_t slot = static_cast<int32_t>(start_point - e->points);
    const vec3 a = *start_point, b = end_point;
    const double theta = std::atan(bulge);
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double len = std::sqrt(dx * dx + dy * dy);
    const double ux = len != 0 ? dx / len : 0, uy = len != 0 ? dy / len : 0;
    const double half = len / 2;
    const double s2 = std::sin(2 * theta);
    // s2 would be 0 for a bulge of 0, which the polyline reader keeps away with has_bulge.
    // Coinciding ends give half = 0 and 17 equal points.
    const double h = half * std::cos(2 * theta) / s2;
    const double r = std::fabs(half / s2);
    const double a0 = theta >= 0 ? -2 * theta - M_PI / 2 : -2 * theta + M_PI / 2;
    const double step = 4 * theta * 0.0625;
    dxf_entity_grow(e, slot + 16, -1);
    for (int k = 0; k <= 16; ++k) {
        const double ang = a0 + k * step;
        const double x = r * std::cos(ang) + half, y = r * std::sin(ang) + h;
        e->points[slot + k] = vec3{a.x + ux * x - uy * y, a.y + uy * x + ux * y, 0};
    }
    e->point_index = slot + 16;
    return 1;
}

namespace {

// Below this a bulge's arc is lost in rounding (its radius overflows): the segment stays straight.
constexpr double bulge_least = 1e-9;

bool has_bulge(double b) { return std::fabs(b) >= bulge_least; }

// What a vertex's first data group may have overwritten of the vertex before it.
struct vertex_fields {
    vec3 point;
    uint8_t flags;
    double bulge;
    dxf_face face;
};

vertex_fields save_vertex(const dxf_entity* e) {
    vertex_fields v{};
    v.point = e->points[e->point_index];
    v.flags = e->flags;
    v.bulge = e->size_42;
    if (e->face_index >= 0 && e->face_index < e->face_capacity) v.face = e->faces[e->face_index];
    return v;
}

void restore_vertex(dxf_entity* e, const vertex_fields& v) {
    e->points[e->point_index] = v.point;
    e->flags = v.flags;
    e->size_42 = v.bulge;
    if (e->face_index >= 0 && e->face_index < e->face_capacity) e->faces[e->face_index] = v.face;
}

} // namespace

// Collects the vertices up to SEQEND. A vertex is complete only when the next keyword has passed,
// so it is dealt with there, and its bulge waits in pending until the segment's far end is
// complete too. With A (bulge 1), B and C: at B's keyword A is finished and its arc pends, at C's
// keyword the arc fills points 0 to 16, and C goes into 17.
int dxf_read_polyline() {
    dxf_entity* e = dxf_cur_entity;
    e->count71 = e->count72 = 0;
    e->flags = 0;
    e->elevation = 0;
    e->points[0].z = 0;
    e->thickness = e->width_start = e->width_end = 0;
    e->face_index = 0;
    clear_face(e, 0);
    reapply_first();

    bool seen = false, pending = false;
    double pending_bulge = 0;
    uint8_t header_flags = 0;
    double header_42 = 0, header_ws = 0, header_we = 0, header_z = 0;
    int status = first_status;
    while (status != dxf_stop) {
        const vertex_fields before = save_vertex(e);
        status = dxf_next_group();
        if (dxf_prev_group.code == 0 && dxf_prev_group.keyword == kw_vertex) {
            // The vertex's first data group went into the record before the vertex was begun.
            const bool redo = dxf_cur_group.code != 0 && status != dxf_stop;
            // Must come before point_index or face_index moves, since it writes back to the slots
            // they name.
            restore_vertex(e, before);
            // At the first VERTEX the record still holds the header, whose values are set aside
            // because the vertices use the same fields.
            if (!seen) {
                seen = true;
                if (e->flags & 64) dxf_polyface_mode = 1;
                header_flags = e->flags;
                header_42 = e->size_42;
                header_ws = e->width_start;
                header_we = e->width_end;
                header_z = e->points[0].z;
                e->point_index = 0;
            } else if (!(e->flags & (1 | 2 | 8))) {
                // Reached for a finished vertex without flag 1, 2 or 8. One with such a flag,
                // which curve or spline fitting sets, does not advance point_index, so the next
                // vertex takes over its slot.
                if (pending) {
                    dxf_bulge_arc(e->points[e->point_index], &e->points[e->point_index - 1], pending_bulge);
                    pending = false;
                }
                e->point_index += 1;
                dxf_entity_grow(e, e->point_index, -1);
                if (has_bulge(e->size_42)) {
                    if (dxf_polyface_mode) {
                        dxf_report_error(4011);
                    } else {
                        pending = true;
                        pending_bulge = e->size_42;
                    }
                }
                // The finished record filled the current face slot, so a cleared one is opened for
                // the next. Face records take up a point slot as well.
                if (dxf_polyface_mode && is_face_record(e->flags)) {
                    e->face_index += 1;
                    dxf_entity_grow(e, -1, e->face_index);
                    clear_face(e, e->face_index);
                }
            }
            e->flags = 0;
            e->size_42 = 0;
            e->points[e->point_index].z = 0;
            if (redo) dxf_apply_group();
        }
        if (dxf_prev_group.code == 0 && dxf_prev_group.keyword == kw_seqend) break;
    }
    if (seen) {
        // The pending arc comes first, as it moves point_index to the last vertex. That vertex's
        // own bulge belongs to the closing segment back to point 0: two vertices with bulge 1 give
        // points 0 to 16, then 16 to 32, the last lying on the first.
        if (pending) dxf_bulge_arc(e->points[e->point_index], &e->points[e->point_index - 1], pending_bulge);
        if (has_bulge(e->size_42) && e->point_index >= 1 && !dxf_polyface_mode)
            dxf_bulge_arc(e->points[0], &e->points[e->point_index], e->size_42);
        // When the last vertex was no face record, the slot opened after the last face is still
        // empty and is dropped.
        if (dxf_polyface_mode && !is_face_record(e->flags) && e->face_index > 0) e->face_index -= 1;
        // A 2-D polyline lies at the elevation its header gives in group 30.
        if (!(header_flags & (8 | 16 | 64)) && header_z != 0)
            for (int32_t i = 0; i <= e->point_index; ++i) e->points[i].z = header_z;
        e->flags = header_flags;
        e->size_42 = header_42;
        e->width_start = header_ws;
        e->width_end = header_we;
        dxf_polyface_mode = 0;
    }
    return status;
}

int dxf_read_entity() {
    static constexpr uint8_t circle_codes[] = {10, 20, 30, 40, 6, 8, 38, 62, 39, 210, 220, 230, 5, 67};
    static constexpr uint8_t arc_codes[] = {10, 20, 30, 40, 50, 51, 6, 8, 38, 62, 39, 210, 220, 230, 5, 67};
    static constexpr uint8_t viewport_codes[] = {10, 20, 30, 40, 41, 69, 68, 6, 8, 38, 39, 62, 5, 67};
    dxf_entity* e = dxf_cur_entity;
    e->point_index = 0;
    // Reset before the step, so that a first data group with a layer or an extrusion is not
    // overwritten.
    e->extrusion = vec3{0, 0, 0};
    e->layer = dxf_current_layer;
    e->face_index = 0;
    clear_face(e, 0);
    first_status = dxf_next_group();
    // Groups that follow no keyword come through one per call with kind -1, such as those left
    // after a SEQEND or after a kind that has no case below.
    e->kind = static_cast<int8_t>(dxf_prev_group.code == 0 ? dxf_prev_group.keyword : -1);
    if (first_status == dxf_stop) return dxf_stop;
    auto circle_defaults = [&](const uint8_t* codes, int length) {
        e->points[0].z = 0;
        e->elevation = e->thickness = e->width_start = e->width_end = 0;
        clear_face(e, 0);
        reapply_first(codes, length);
    };
    switch (e->kind) {
    case kw_line: return dxf_read_line();
    case kw_3dline: return dxf_read_3dline();
    case kw_circle:
        circle_defaults(circle_codes, sizeof circle_codes);
        return read_accepted(circle_codes, sizeof circle_codes, first_status);
    case kw_arc:
        circle_defaults(arc_codes, sizeof arc_codes);
        return read_accepted(arc_codes, sizeof arc_codes, first_status);
    case kw_solid: return dxf_read_solid();
    case kw_3dface: return dxf_read_3dface();
    case kw_trace: {
        int status = dxf_read_3dface();
        // A TRACE lists its corners crosswise, a 3DFACE around the edge: corners 0 1 2 3 become 0
        // 1 3 2.
        std::swap(e->points[2], e->points[3]);
        e->kind = kw_3dface;
        return status;
    }
    case kw_insert: return dxf_read_insert();
    case kw_attdef:
    case kw_attrib: return dxf_read_attrib();
    case kw_viewport:
        circle_defaults(viewport_codes, sizeof viewport_codes);
        return read_accepted(viewport_codes, sizeof viewport_codes, first_status);
    case kw_text:
    case kw_dimension: {
        int status = first_status;
        while (status != dxf_stop && dxf_cur_group.code != 0) status = dxf_next_group();
        return status;
    }
    case kw_polyline: return dxf_read_polyline();
    default: return first_status;
    }
}

void dxf_observe_entities(dxf_entity_observer observer) { entity_observer = observer; }

int dxf_read_entities() {
    progress_complete(0);
    dxf_progress_base = scan_tell();
    int64_t total = import_file_size - dxf_progress_base;
    if (total < 0) total = 0;
    progress_set_total(1, static_cast<int>(total > INT32_MAX ? INT32_MAX : total));
    dxf_progress_bar = 1;
    // One hundredth of the bytes left in the file, at least 1: 5000 bytes give steps of 50, 120
    // bytes steps of 1.
    import_progress_step = total / 100 > 1 ? total / 100 : 1;
    import_progress_last = 0;

    // Without a current layer one is added first; past the limit the section is not read at all.
    if (dxf_current_layer == -1) {
        if (++dxf_layer_count > dxf_layer_limit) {
            dxf_report_error(4006);
            return dxf_stop;
        }
        dxf_sink_add_layer();
    }
    dxf_section_mode = 3;
    dxf_entity* e = dxf_cur_entity;
    int status;
    do {
        status = dxf_read_entity();
        // An entity cut short by a stop is not converted. One that fails to convert is reported
        // and the loop goes on. ENDSEC itself passes through here once, as the record that ends
        // the loop.
        if (status != dxf_stop) {
            win_yield_stub();
            if (entity_observer) entity_observer(*e);
            if (dxf_convert_entity(e, e->elevation, e->extrusion) < 0) dxf_report_error(4009);
        }
    } while (!(dxf_prev_group.code == 0 && dxf_prev_group.keyword == kw_endsec) && status != dxf_stop);
    return status;
}
