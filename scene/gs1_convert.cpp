/*
 * Converts a text of numbered objects into the scene's database and option files. The reading loop
 * takes a four-number header and its point records, merges the points into the shared vertex
 * table, and writes each object that has a material as a polygon line to an intermediate stream.
 * Rings are index ranges into the point buffer, so a ring's count is known only once the next ring
 * starts or the polygon is written. The database states each count before its list, which is why
 * the polygons wait in their own stream until reading ends. The gs1_ totals carry the results from
 * reading to writing.
 */
#include "scene/gs1_convert.h"

#include <algorithm>
#include <climits>
#include <string>

#include "core/file_io.h"
#include "core/messages.h"
#include "core/program.h"
#include "core/read_failure.h"
#include "core/text_scanner.h"
#include "scene/dxf_convert.h"
#include "scene/import.h"
#include "scene/import_converters.h"
#include "scene/scene_model.h"
#include "scene/tree_lines.h"
#include "ui/platform/pump.h"
#include "ui/platform/window.h"
#include "ui/progress_window.h"

int32_t gs1_objects = 0;
int32_t gs1_points = 0;
int32_t gs1_holes = 0;
int32_t gs1_polygons = 0;
// Counts object headers and point records, from 1; it paces the window pumping in convert.
int64_t gs1_records = 1;
int32_t gs1_material_max = 0;

namespace {

constexpr int alert_malformed = 24;
constexpr int label_object = 52;
constexpr int label_objects = 53;
constexpr int label_vertices = 54;
constexpr int label_lines = 55;
constexpr int label_faces = 56;
constexpr int label_lights = 57;
constexpr int label_light = 240;
// Marks a point record that closes the current ring and opens the next; its coordinates are read
// but not stored.
constexpr int32_t hole_code = -555;
constexpr int32_t numbers_per_line = 8;
const char* const sep = "######################################################################\n";


void check(const fio_stream& f) {
    if (!f.ok()) import_write_failed();
}


// Writes the merged vertex numbers of one closed ring. Reversed, a ring with start 4 and count 3
// gives points 6, 5, 4. With wrap, a break follows every eighth number unless it is the last, so
// 16 numbers get one break.
void write_numbers(fio_stream& out, const import_point_buffer& points, const import_ring& ring, bool reverse,
                   bool wrap) {
    for (int32_t k = 0; k < ring.count; ++k) {
        const int32_t i = ring.start + (reverse ? ring.count - 1 - k : k);
        db_printf(out, " %d", points[static_cast<size_t>(i)].number);
        if (wrap && (k + 1) % numbers_per_line == 0 && k + 1 < ring.count) out.puts("\n\t\t\t");
    }
}


// A point code as a material: above 16, or naming a material beyond what a scene holds, it counts as 0.
int32_t point_code(int32_t d) {
    if (d > 16) return 0;
    // The hole code is let through whatever the material limit is, since it names no material.
    if (d < -gs1_material_limit && d != hole_code) return 0;
    return d;
}


// Not a number where one must stand: reading ends there, with what was read.
void malformed_here() {
    err_format(alert_malformed, g_scanner.source, scan_line);
    err_alert(0);
}

int convert() {
    gs1_records = 1;
    gs1_objects = gs1_points = gs1_holes = gs1_polygons = 0;
    gs1_material_max = 0;
    fio_stream ply;
    if (!ply.open(import_ply_path.data(), fio_update_truncate)) import_write_failed();
    scan_end_ok = 1;
    scan_skip_line();
    progress_cancel = 0;
    import_point_buffer points;
    points.reserve(40);
    import_ring_list rings;
    // The window is pumped whenever the record count passes a multiple of 256 at an object record.
    int64_t next_pump = 255;
    bool reading = true;
    while (reading) {
        const int64_t before = gs1_records++;
        if (before >= next_pump) {
            // Sets the low eight bits to get the next threshold: a count of 300 gives 301 | 255 =
            // 511. A long object that jumps several multiples of 256 thus causes one pump, not
            // several.
            next_pump = (before + 1) | 255;
            win_yield_stub();
            win_pump();
            if (progress_cancel) reading = false; // this object is the last one
        }
        const int c = scan_peek_nonblank();
        if (c == -1) break;
        if (c != '-' && (c < '0' || c > '9')) {
            malformed_here();
            break;
        }
        int32_t header[4] = {};
        bool whole = true;
        for (int32_t& v : header) {
            if (!(whole = gs1_value_ahead())) break;
            v = scan_int();
        }
        if (!whole) break;
        // Of the four header numbers only the second, the object's code, and the fourth, its count
        // of point records, are used. A count of zero or less leaves the object unstarted, and it
        // is passed over.
        const int32_t code = header[1];
        const int32_t n = header[3];
        bool started = false;
        int32_t material = 0;
        points.clear();
        bool stop = false;
        for (int32_t k = 0; k < n; ++k) {
            ++gs1_records;
            if (!gs1_value_ahead()) break;
            const int32_t d = point_code(scan_int());
            double p[3];
            for (double& v : p) {
                if (!(whole = gs1_value_ahead())) break;
                v = scan_real();
            }
            if (!whole) break; // a point cut short is no point
            // An object with a negative code is still read to its end, so that the scanner reaches
            // the next header, but none of its points are kept.
            if (code < 0) continue;
            // The first record only opens the outer ring; its code and coordinates are not used,
            // so a header announcing 5 records gives at most 4 points.
            if (!started) {
                started = true;
                rings.begin(0);
                if (++gs1_objects % 50 == 0) gs1_progress_by_bytes();
            } else if (d == hole_code) {
                rings.next_ring(static_cast<int32_t>(points.size()));
                ++gs1_holes;
            } else {
                // The first nonzero code decides the material, by its absolute value: codes 0, -3,
                // 5 give material 3.
                if (material == 0 && d != 0) material = d < 0 ? -d : d;
                // Scales by 100 and swaps the second and third axes: (1, 2, 3) becomes (100, 300,
                // 200).
                const vec3 at{p[0] * 100, p[2] * 100, p[1] * 100};
                int32_t number = -1;
                if (!import_merge_vertex(at.x, at.y, at.z, &number)) {
                    // A point beyond what the database can hold: its object is dropped, reading ends.
                    malformed_here();
                    started = false;
                    stop = true;
                    --gs1_objects;
                    break;
                }
                points.push_back({at, number});
                ++gs1_points;
            }
        }
        if (scan_at_end || stop) reading = false; // an object cut by the end is written with what it has
        if (!started) continue;
        // The highest material is the number of properties the database will list. Materials count
        // from 1 and properties from 0, so material 3 is written as property 2; an object whose
        // material stayed 0 is dropped and taken off the count.
        gs1_material_max = std::max(gs1_material_max, material);
        if (material == 0 || !gs1_write_rings(ply, material - 1, rings, points, false)) {
            --gs1_objects;
            continue;
        }
        ++gs1_polygons;
        check(ply);
    }
    scan_end_ok = 0;
    // An Escape ended the reading; what was read is still written and loaded.
    progress_cancel = 0;
    if (!ply.flush()) import_write_failed();
    return gs1_write_scene(ply);
}

} // namespace

void gs1_progress_by_bytes() {
    const int64_t pos = scan_tell();
    // Progress moves only once at least import_progress_step bytes were read since the last
    // advance; the remembered position then becomes the current one, so no bytes are counted
    // twice.
    const int64_t d = pos - import_progress_last;
    if (d < import_progress_step) return;
    progress_advance(0, static_cast<int>(std::min<int64_t>(d, INT_MAX)));
    import_progress_last = pos;
}

// Asked before each number is scanned, so that the end of the source is noticed instead of being
// taken for a value.
bool gs1_value_ahead() { return !scan_at_end && scan_peek_nonblank() != -1; }

import_ring_list::~import_ring_list() {
    // The first ring is a member of the list; only the rings chained after it were allocated and
    // are freed here.
    for (import_ring* r = first.next; r;) {
        import_ring* next = r->next;
        mem_free(r);
        r = next;
    }
}

// Restarts the list for a new object but keeps the chained rings, which next_ring fills again
// instead of allocating.
void import_ring_list::begin(int32_t start) {
    first.start = start;
    first.count = 0;
    current = &first;
    holes = 0;
}

void import_ring_list::close(int32_t points) { current->count = points - current->start; }

void import_ring_list::next_ring(int32_t points) {
    close(points);
    // A ring left from an earlier object is reused with its link intact, so the chain may be
    // longer than the current object needs.
    if (!current->next) {
        auto* r = static_cast<import_ring*>(mem_alloc(sizeof(import_ring)));
        *r = import_ring{0, 0, nullptr};
        current->next = r;
    }
    current = current->next;
    current->start = points;
    current->count = 0;
    ++holes;
}

int gs1_write_rings(fio_stream& out, int32_t property, import_ring_list& rings, const import_point_buffer& points,
                    bool reverse) {
    // The last ring is still open, as no later ring closed it; its count must be set before
    // anything is written.
    rings.close(static_cast<int32_t>(points.size()));
    if (rings.holes == 0) {
        db_printf(out, "o\t%d\t%d\t", property, rings.first.count);
        write_numbers(out, points, rings.first, reverse, true);
        out.puts("\n");
        return 1;
    }
    int32_t kept = 0;
    const import_ring* r = &rings.first;
    // The walk is bounded by holes, not by a null link, because stale rings of earlier objects may
    // follow. Rings under 3 points are left out here and again below, so the count in the "h" line
    // matches the rings written.
    for (int32_t i = 0; i <= rings.holes; ++i, r = r->next)
        if (r->count >= 3) ++kept;
    if (kept == 0) return 0;
    db_printf(out, "h\t%d\t%d\n", property, kept);
    r = &rings.first;
    for (int32_t i = 0; i <= rings.holes; ++i, r = r->next) {
        if (r->count < 3) continue;
        db_printf(out, "\t\t%d\t", r->count);
        write_numbers(out, points, *r, reverse, false);
        out.puts("\n");
    }
    return 1;
}

// Writes the database in the order properties, vertices, lines, faces, lights, then the option
// file that names it. write_property is called once for each index from 0 to properties - 1, and
// polygons must equal the number of polygons held in ply.
void gs1_write_files(fio_stream& ply, int32_t properties, const std::function<void(fio_stream&, int32_t)>& write_property,
                     int32_t polygons) {
    const import_box bb = import_bounding_box();
    const std::string light_name = msg_format(label_light, 0);
    fio_stream db;
    if (!db.open(import_db_path.data(), fio_update_truncate)) import_write_failed();
    db.puts(sep);
    db_printf(db, "# bbox = (%g %g %g) (%g %g %g)\n", import_bbox_min[0], import_bbox_min[1], import_bbox_min[2],
              import_bbox_max[0], import_bbox_max[1], import_bbox_max[2]);
    db.puts(sep);
    db_printf(db, "# %s :\n%d\n", msg_text(label_objects), properties);
    for (int32_t p = 0; p < properties; ++p) write_property(db, p);
    db.puts(sep);
    db_printf(db, "%d # %s\n", import_vertex_count, msg_text(label_vertices));
    for (int32_t i = 0; i < import_vertex_count; ++i) {
        const import_vertex& v = import_vertex_at(i);
        db_printf(db, "%f %f %f\n", v.x, v.y, v.z);
    }
    db.puts(sep);
    db_printf(db, "0 # %s\n", msg_text(label_lines));
    db.puts(sep);
    db_printf(db, "%d # %s\n", polygons, msg_text(label_faces));
    // The polygon stream was left at its end by the writing, so it is rewound before being copied
    // whole.
    if (!ply.seek(0) || !import_copy_stream(ply, db)) import_write_failed();
    db.puts(sep);
    if (!g_profile.installer || scene_file_count == 0) {
        db_printf(db, "#%s\n", light_name.c_str());
        db_printf(db, "1 # %s\n%f %f %f\t1. 1. 1.\n", msg_text(label_lights), bb.c[0], bb.c[1] + bb.d[1],
                  bb.c[2] - bb.d[2]);
    } else {
        // The installer keeps the loaded scene's lights: no light, but the count the reader needs to end.
        db_printf(db, "0 # %s\n", msg_text(label_lights));
    }
    // Buffered output can still fail on its way to the disk, so the result of closing is checked
    // as well.
    if (!db.close()) import_write_failed();

    fio_stream opt;
    if (!opt.open(import_opt_path.data(), fio_update_truncate)) import_write_failed();
    db_printf(opt, "# %s\n", light_name.c_str());
    // The view is set only when no scene file is counted yet; later files leave out these options.
    if (scene_file_count == 0) {
        db_printf(opt, "-target %g %g %g\n", bb.c[0], bb.c[1], bb.c[2]);
        db_printf(opt, "-eye %g %g %g\n", bb.c[0] + bb.d[0], bb.c[1] + bb.d[1], bb.c[2] - bb.d[2]);
    }
    db_printf(opt, "-dbfile \"%s\"\n", import_db_path.data());
    if (!opt.close()) import_write_failed();
}

// Gives 1 when both files were written, 0 when a failure abandoned the writing.
int gs1_write_scene(fio_stream& ply) {
    return read_guarded([&] {
               gs1_write_files(
                   ply, gs1_material_max,
                   [](fio_stream& db, int32_t p) {
                       double r, g, b;
                       layer_colour(p, r, g, b);
                       // The letter tells the files' objects apart: property 0 is named "1a" when
                       // scene_file_count is 0 and "1b" when it is 1.
                       db_printf(db, "# %s %d%c\n", msg_text(label_object), p + 1, 'a' + scene_file_count);
                       db_printf(db, "%.1f %.1f %.1f\t0.0 0.0 0.0\t0.0 0.0 0.0\t0.0 0.0 0.0\t10\t1\n", r, g, b);
                   },
                   gs1_polygons);
           })
               ? 1
               : 0;
}

int gs1_convert_file() {
    if (!import_begin()) return 0;
    int converted = 0;
    if (!read_guarded([&] { converted = convert(); })) converted = 0;
    // Repeated here because an abandoned read leaves convert before its own reset. import_finish
    // then runs for success and failure alike.
    scan_end_ok = 0;
    return import_finish(converted, import_flag_gs1);
}
