/*
 * Turns one entity record into polygons, choosing a path by the record's kind. The paths reshape
 * the record's own point array, so a converted record no longer holds what was read; point_index
 * is the index of its last point, not their number. Outlines leave through dxf_emit_polygon and
 * emit_sides, which each put the entity's frame on dxf_block_matrix and restore the matrix
 * afterwards. An insert comes back to dxf_convert_entity for the entities of its block, with that
 * shared matrix already changed.
 */
#include "scene/dxf_geometry.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "app/dxf_dialog.h"
#include "core/memory.h"
#include "scene/dxf_entities.h"
#include "scene/dxf_insert.h"
#include "scene/dxf_reader.h"
#include "scene/dxf_sink.h"

namespace {

// A zero vector means that the entity has no frame of its own; it has no direction that
// dxf_arbitrary_axis could normalise.
bool has_extrusion(const vec3& n) { return n.x != 0 || n.y != 0 || n.z != 0; }

bool same_point(const vec3& a, const vec3& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

// Saves the block matrix and restores it however the emission ends.
struct matrix_saver {
    mat4 saved = dxf_block_matrix;
    ~matrix_saver() { dxf_block_matrix = saved; }
};

// The flatland elevation and the entity coordinate system onto the block matrix.
void enter_entity_frame(dxf_entity* e, double elevation) {
    // Element 11 is the z translation, so the elevation is added along the outer z axis, whatever
    // turn or scale the matrix already holds.
    if (elevation != 0 && dxf_flatland != 0) dxf_block_matrix.e[11] += elevation;
    if (has_extrusion(e->extrusion)) {
        vec3 ax, ay;
        dxf_arbitrary_axis(e->extrusion, ax, ay);
        const vec3& n = e->extrusion;
        mat4 r{{ax.x, ay.x, n.x, 0, ax.y, ay.y, n.y, 0, ax.z, ay.z, n.z, 0, 0, 0, 0, 1}};
        mat4_multiply(dxf_block_matrix, r, dxf_block_matrix);
    }
}

void emit_points(const vec3* p, int count) {
    dxf_sink_begin_polygon(dxf_current_layer, count - 1);
    for (int i = 0; i < count; ++i) dxf_sink_vertex(p[i]);
    dxf_sink_end_polygon();
}

vec3 raised(const vec3& p, double t) { return vec3{p.x, p.y, p.z + t}; }

// A work array on the heap that frees itself when the read is abandoned.
struct point_block {
    vec3* p;
    explicit point_block(size_t n) : p(static_cast<vec3*>(dxf_heap_resize(nullptr, n * sizeof(vec3)))) {
        std::memset(static_cast<void*>(p), 0, n * sizeof(vec3));
    }
    ~point_block() { mem_free(p); }
    point_block(const point_block&) = delete;
    point_block& operator=(const point_block&) = delete;
};

// A record from the pool with arrays of its own, given back however the conversion ends.
struct work_record {
    dxf_entity* e = dxf_entity_take();
    ~work_record() {
        dxf_entity_free_arrays(e);
        dxf_entity_give(e);
    }
};

int emit_sides(dxf_entity* e, double elevation, int closed, int seam);

// Chooses by the widths: a start of 0 gives the bare outline, 5 and 5 a band, 2 and 5 a reported
// error and a closed polygon. With closed at 1 a repeated last point is dropped and emit_sides
// adds the closing wall; with 0 the repeat stays and yields that wall itself.
int width_rule(dxf_entity* e, double elevation) {
    int r;
    int closed;
    if (e->width_start == 0) {
        closed = 0;
        r = dxf_emit_polygon(e, 0, elevation);
    } else if (e->width_end == e->width_start) {
        return dxf_emit_wide_polyline(e, elevation);
    } else {
        dxf_report_error(4012);
        closed = 1;
        r = dxf_emit_polygon(e, 1, elevation);
    }
    if (r >= 0 && e->thickness != 0) return dxf_emit_sides(e, elevation, closed);
    return r;
}

} // namespace

void dxf_arbitrary_axis(vec3& n, vec3& ax, vec3& ay) {
    vec3_normalize(n);
    constexpr double limit = 1.0 * 0.015625;
    // Close to the z axis a cross product with z would be almost zero and its direction
    // unreliable, so y is crossed instead. For n = (0, 0, -1) this gives ax = (-1, 0, 0) and ay =
    // (0, 1, 0).
    const vec3 w = (std::fabs(n.x) >= limit || std::fabs(n.y) >= limit) ? vec3{0, 0, 1} : vec3{0, 1, 0};
    vec3_cross(w, n, ax);
    vec3_normalize(ax);
    vec3_cross(n, ax, ay);
    vec3_normalize(ay);
}

// Layer -1 marks an entity to be left out, which counts as success. The sink is not told of
// closed: it drops a last point equal to the first, so 5 points of a square become 4, and the
// shorter point_index stays in the record for the sides.
int dxf_emit_polygon(dxf_entity* e, int closed, double elevation) {
    if (e->layer == -1) return 0;
    matrix_saver saver;
    enter_entity_frame(e, elevation);
    dxf_sink_set_layer(e->layer, &dxf_current_layer);
    if (closed == 1 && e->point_index > 0 && same_point(e->points[e->point_index], e->points[0])) e->point_index -= 1;
    emit_points(e->points, e->point_index + 1);
    return 0;
}

// Replaces the centre in points[0] with points on the rim, so it may run just once on a record. A
// circle gets 32 steps and 33 points, an arc 16 steps and 17 points, both ends included.
void dxf_circle_points(dxf_entity* e) {
    int n;
    double start, sweep;
    if (e->kind == kw_circle) {
        n = 32;
        start = 0;
        sweep = 6.283185307179586;
    } else {
        n = 16;
        // An arc from 350 to 10 degrees passes through zero: its end becomes 370 and the sweep 20.
        if (e->angle_end < e->angle_start) e->angle_end += 360;
        start = e->angle_start * 0.017453292519943295;
        sweep = (e->angle_end - e->angle_start) * 0.017453292519943295;
    }
    dxf_entity_grow(e, n, -1);
    const vec3 c = e->points[0];
    const double r = e->radius, step = sweep / n;
    double a = start;
    for (int k = 0; k <= n; ++k, a += step) e->points[k] = vec3{c.x + r * std::cos(a), c.y + r * std::sin(a), c.z};
    e->point_index = n;
}

// Makes a four-sided outline of the line and its shifted copy, the copy's ends reversed so that
// the edges do not cross. The extrusion is used up in the shift and cleared, or enter_entity_frame
// would turn the points by it as well.
void dxf_extrude_line(dxf_entity* e) {
    dxf_entity_grow(e, e->point_index + 2, -1);
    const vec3 d{e->thickness * e->extrusion.x, e->thickness * e->extrusion.y, e->thickness * e->extrusion.z};
    const vec3 p0 = e->points[0], p1 = e->points[1];
    e->points[2] = vec3{p1.x + d.x, p1.y + d.y, p1.z + d.z};
    e->points[3] = vec3{p0.x + d.x, p0.y + d.y, p0.z + d.z};
    e->point_index += 2;
    e->extrusion = vec3{0, 0, 0};
}

int dxf_emit_sides(dxf_entity* e, double elevation, int closed) { return emit_sides(e, elevation, closed, -1); }

namespace {

// The sides of dxf_emit_sides; a band whose ends meet (seam >= 0) has no walls across it there: neither
// the wall from point seam to point seam - 1 nor the closing one, both inside the band.
int emit_sides(dxf_entity* e, double elevation, int closed, int seam) {
    if (e->layer == -1) return 0;
    matrix_saver saver;
    enter_entity_frame(e, elevation);
    const double t = e->thickness;
    const int n = e->point_index;
    const vec3* p = e->points;
    dxf_sink_set_layer(e->layer, &dxf_current_layer);
    point_block top(static_cast<size_t>(n) + 1);
    for (int i = n; i >= 0; --i) top.p[n - i] = raised(p[i], t);
    emit_points(top.p, n + 1);
    for (int i = n; i >= 1; --i) {
        if (i == seam) continue;
        const vec3 wall[4] = {p[i], p[i - 1], raised(p[i - 1], t), raised(p[i], t)};
        emit_points(wall, 4);
    }
    // A closed outline whose first point is not repeated at its end still needs its closing wall.
    if (closed && n >= 2 && !same_point(p[n], p[0]) && seam < 0) {
        const vec3 wall[4] = {p[0], p[n], raised(p[n], t), raised(p[0], t)};
        emit_points(wall, 4);
    }
    return 0;
}

} // namespace

// Shifts the segment by half the width to the right of its direction: width 2 from (0, 0) to (10,
// 0) gives (0, -1) and (10, -1). Passing the ends in reverse gives the left side.
void dxf_offset_segment(double width, const vec3& a, const vec3& b, vec3* out) {
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double len = std::sqrt(dx * dx + dy * dy);
    const double ux = len != 0 ? dx / len : 0, uy = len != 0 ? dy / len : 0;
    const double h = width / 2;
    // The band stays at its vertices' elevation rather than falling to z = 0.
    out[0] = vec3{a.x + h * uy, a.y - h * ux, a.z};
    out[1] = vec3{a.x + len * ux + h * uy, a.y + len * uy - h * ux, b.z};
}

// Works in x and y on unbounded lines, so a corner beyond the ends of the segments is found too; z
// follows the first line. Where (0, 0) to (10, 0) meets x = 5, t is 0.5. Parallel lines return 0
// and leave out untouched.
int dxf_intersect_lines(const vec3& p1, const vec3& p2, const vec3& p3, const vec3& p4, vec3& out) {
    const double d = (p3.y - p4.y) * (p2.x - p1.x) - (p2.y - p1.y) * (p3.x - p4.x);
    if (d == 0) return 0;
    const double t = ((p3.y - p4.y) * (p3.x - p1.x) - (p3.x - p4.x) * (p3.y - p1.y)) / d;
    out = vec3{p1.x + t * (p2.x - p1.x), p1.y + t * (p2.y - p1.y), p1.z + t * (p2.z - p1.z)};
    return 1;
}

// Replaces a path of n segments with an outline of 2n + 2 points: the right side forwards in slots
// 0 to n, the left side backwards in the rest. At width 2 the path (0, 0), (10, 0), (10, 10)
// becomes (0, -1), (11, -1), (11, 10), (9, 10), (9, 1), (0, 1).
int dxf_emit_wide_polyline(dxf_entity* e, double elevation) {
    const int n = e->point_index;
    if (n < 1) return dxf_emit_polygon(e, 1, elevation);
    const double w = e->width_start;
    // A closed path (its last point its first) is joined at its first point like at any other corner,
    // so that its band closes on itself there and the two walls across it are inside it.
    const bool ring = n >= 2 && same_point(e->points[n], e->points[0]);
    dxf_entity_grow(e, 2 * n + 1, -1);
    point_block seg(4 * (static_cast<size_t>(n) + 1));
    vec3* right = seg.p;            // 2n points: segment i at 2i, 2i + 1
    vec3* left = seg.p + 2 * n;
    for (int i = 0; i < n; ++i) dxf_offset_segment(w, e->points[i], e->points[i + 1], right + 2 * i);
    for (int k = 0; k < n; ++k) dxf_offset_segment(w, e->points[n - k], e->points[n - k - 1], left + 2 * k);
    vec3* out = e->points;
    int o = 0;
    auto side = [&](const vec3* s) {
        out[o++] = s[0];
        for (int i = 0; i + 1 < n; ++i) {
            const vec3 *a = s + 2 * i, *b = s + 2 * i + 2;
            vec3 c;
            // Neighbours in a straight line have no single crossing; the end of the first then
            // serves as the corner.
            out[o++] = dxf_intersect_lines(a[0], a[1], b[1], b[0], c) ? c : a[1];
        }
        out[o++] = s[2 * (n - 1) + 1];
    };
    side(right);
    side(left);
    if (ring) {
        auto join = [&](const vec3* s, int first, int last) {
            const vec3 *a = s + 2 * (n - 1), *b = s;
            vec3 c;
            out[first] = out[last] = dxf_intersect_lines(a[0], a[1], b[1], b[0], c) ? c : a[1];
        };
        join(right, 0, n);
        join(left, n + 1, 2 * n + 1);
    }
    e->point_index = 2 * n + 1;
    int r = dxf_emit_polygon(e, 1, elevation);
    // A ring of 3 segments has outline points 0 to 7; the walls between 4 and 3 and between 7 and
    // 0 are left out.
    if (r >= 0 && e->thickness != 0) r = emit_sides(e, elevation, 1, ring ? n + 1 : -1);
    return r;
}

int dxf_emit_mesh(dxf_entity* e, double elevation) {
    const int m = e->count71, n = e->count72;
    if (m < 2 || n < 2) return -1;
    // The counts come from the file: the mesh must have the points they promise.
    if (int64_t{m} * n > int64_t{e->point_index} + 1) return -1;
    work_record copy;
    dxf_entity* c = copy.e;
    std::memcpy(static_cast<void*>(c), e, sizeof *c);
    // The copied pointers still belong to e. dxf_entity_alloc_arrays frees what it replaces, so
    // without this it would free the mesh being read.
    c->points = nullptr;
    c->faces = nullptr;
    c->point_capacity = c->face_capacity = 0;
    dxf_entity_alloc_arrays(c, n - 1 > 3 ? n - 1 : 3, 0);
    auto v = [&](int i, int j) { return e->points[i * n + j]; };
    int r = 0;
    auto quad = [&](int i0, int i1) {
        for (int j = n - 1; j >= 1; --j) {
            c->points[0] = v(i0, j);
            c->points[1] = v(i0, j - 1);
            c->points[2] = v(i1, j - 1);
            c->points[3] = v(i1, j);
            // Set again for each quad, since dxf_emit_polygon takes one off when the fourth corner
            // equals the first, as where two rows meet.
            c->point_index = 3;
            r = dxf_emit_polygon(c, 1, elevation);
        }
    };
    for (int i = 0; i <= m - 2; ++i) quad(i, i + 1);
    // Bit 1 joins the last row to the first: 4 rows give the strips 0-1, 1-2, 2-3 and 3-0.
    if (e->flags & 1) quad(m - 1, 0);
    return r;
}

int dxf_emit_polyface(dxf_entity* e, double elevation) {
    if (e->face_index < 0) return 1;
    const int count = e->point_index; // the last slot belongs to the last face record
    point_block vertices(static_cast<size_t>(count > 0 ? count : 1));
    std::memcpy(static_cast<void*>(vertices.p), e->points, static_cast<size_t>(count > 0 ? count : 0) * sizeof(vec3));
    const int last_face = e->face_index;
    // The faces are read from a copy, since the outlines are built in the record's own arrays.
    std::vector<dxf_face> face_copy(e->faces, e->faces + last_face + 1);
    dxf_entity_grow(e, 5, -1);
    int r = 0;
    for (int f = 0; f <= last_face; ++f) {
        const dxf_face& face = face_copy[static_cast<size_t>(f)];
        int corners = 0;
        bool bad = false;
        for (int k = 0; k < 4 && face.v[k] != 0; ++k) {
            if (face.v[k] < 1 || face.v[k] > count) bad = true;
            ++corners;
        }
        // A face without corners, or with one that names no vertex, is left out.
        if (corners == 0 || bad) {
            dxf_report_error(4009);
            continue;
        }
        // Started afresh for each face, because width_rule may leave a band's outline in the
        // array.
        e->point_index = -1;
        for (int k = 0; k < corners; ++k) e->points[++e->point_index] = vertices.p[face.v[k] - 1];
        if (e->flags & 1) {
            e->point_index += 1;
            e->points[e->point_index] = e->points[0];
        }
        r = width_rule(e, elevation);
    }
    return r;
}

int dxf_convert_entity(dxf_entity* e, double elevation, vec3 extrusion) {
    (void)extrusion; // the record's own, normalised in place
    const bool sides = e->thickness != 0;
    int r;
    switch (e->kind) {
    case kw_line:
        if (e->thickness == 0) {
            e->extrusion = vec3{0, 0, 0};
            return dxf_emit_polygon(e, 0, elevation);
        }
        if (has_extrusion(e->extrusion)) {
            dxf_extrude_line(e);
        } else {
            dxf_entity_grow(e, 3, -1);
            e->points[2] = raised(e->points[1], e->thickness);
            e->points[3] = raised(e->points[0], e->thickness);
        }
        e->point_index = 3;
        dxf_emit_polygon(e, 1, elevation);
        return 0;
    case kw_circle:
    case kw_arc: {
        const bool circle = e->kind == kw_circle;
        // Inside an insert dxf_load_stored_entity has already made the rim, and a second run would
        // take a rim point for the centre.
        if (dxf_insert_depth == 0) dxf_circle_points(e);
        r = dxf_emit_polygon(e, circle ? 1 : 0, elevation);
        if (r >= 0 && sides) dxf_emit_sides(e, elevation, circle ? 1 : 0);
        return 0;
    }
    case kw_solid:
        // A SOLID gives its corners in a zigzag, such as (0, 0), (1, 0), (0, 1), (1, 1);
        // exchanging the last two leads the outline round the edge.
        std::swap(e->points[2], e->points[3]);
        r = dxf_emit_polygon(e, 1, elevation);
        if (r >= 0 && sides) dxf_emit_sides(e, elevation, 1);
        return 0;
    case kw_3dline:
    case kw_3dface: return dxf_emit_polygon(e, 1, elevation);
    case kw_polyline:
        // The mesh and polyface bits are tested before bit 1, which would otherwise send their
        // grid or face data on as one outline.
        if (e->flags & 16) return dxf_emit_mesh(e, elevation);
        if (e->flags & 64) return dxf_emit_polyface(e, elevation);
        if ((e->flags & 1) || dxf_open_polylines) {
            e->point_index += 1;
            dxf_entity_grow(e, e->point_index, -1);
            e->points[e->point_index] = e->points[0];
            return width_rule(e, elevation);
        }
        return 0;
    case kw_insert: return dxf_expand_insert(e, elevation, e->extrusion);
    default: return 1;
    }
}
