/*
 * Turns a flat stream of numeric records into coloured polygons and the files the import loads.
 * convert reads record by record and gathers points and rings in one object, reached through
 * g_object. The marker that opens the next object, or the end of the input, sends the gathered one
 * to syn_write_polygon, which gives a colour its property number on first use and writes the rings
 * to the polygon stream. gs1_write_files has to come last, because it takes the final property and
 * polygon counts.
 */
#include "scene/syn_convert.h"

#include "core/file_io.h"
#include "core/messages.h"
#include "core/read_failure.h"
#include "core/text_scanner.h"
#include "scene/dxf_convert.h"
#include "scene/gs1_convert.h"
#include "scene/import.h"
#include "scene/import_converters.h"
#include "scene/tree_lines.h"
#include "ui/platform/pump.h"
#include "ui/platform/window.h"
#include "ui/progress_window.h"

// Inverse of syn_slot_colour: if colour number 17 is the first one written, entry 16 here becomes
// 0 and syn_slot_colour[0] becomes 16. Both change together in syn_write_polygon.
std::array<int32_t, syn_colour_total> syn_colour_slot{};
std::array<int32_t, syn_colour_total> syn_slot_colour{};
int32_t syn_colour_count = 0;
int32_t syn_current_colour = 0;
int32_t syn_objects = 0;
int32_t syn_points = 0;
int32_t syn_rings = 0;
int32_t syn_holes = 0;
int32_t syn_polygons = 0;
int64_t syn_records = 1;

namespace {

constexpr int alert_malformed = 24;

// The order must match the rgb rows in make_colours. "Unsaturated-green(15)" takes 21 characters,
// so it fits the 24 of syn_colour::name with its final zero.
constexpr const char* series_names[16] = {
    "Grey",         "Red",        "Red-magenta", "Magenta",         "Magenta-blue",      "Blue",
    "Blue-cyan",    "Cyan",       "Cyan-green",  "Green",           "Green-yellow",      "Yellow",
    "Yellow-red",   "Unsaturated-red", "Unsaturated-green", "Unsaturated-blue"};

// The (strong, weak) pair of each level of the unsaturated series.
constexpr int32_t unsaturated[16][2] = {{0, 0},     {17, 0},    {51, 17},   {68, 17},   {102, 34},  {119, 34},
                                        {153, 51},  {170, 51},  {204, 68},  {204, 85},  {221, 119}, {221, 136},
                                        {238, 170}, {238, 187}, {255, 221}, {255, 238}};

// full climbs by 34 a level to 238 at level 7 and stays at 255 from level 8; above that, other
// lightens the colour. Level 10 gives full 255, half 170 and other 68, so Red(10) is 255 68 68.
constexpr int32_t full(int k) { return k <= 7 ? 34 * k : 255; }
constexpr int32_t half(int k) { return k <= 8 ? 17 * k : 136 + 17 * (k - 8); }
constexpr int32_t other(int k) { return k <= 8 ? 0 : 34 * (k - 8); }

constexpr std::array<syn_colour, syn_colour_total> make_colours() {
    std::array<syn_colour, syn_colour_total> t{};
    for (int s = 0; s < 16; ++s) {
        for (int k = 0; k < 16; ++k) {
            syn_colour& c = t[static_cast<size_t>(s * 16 + k)];
            size_t n = 0;
            for (const char* p = series_names[s]; *p; ++p) c.name[n++] = *p;
            c.name[n++] = '(';
            if (k >= 10) c.name[n++] = '1';
            c.name[n++] = static_cast<char>('0' + k % 10);
            c.name[n++] = ')';
            const int32_t f = full(k), h = half(k), o = other(k), st = unsaturated[k][0], wk = unsaturated[k][1];
            const int32_t rgb[16][3] = {{17 * k, 17 * k, 17 * k}, {f, o, o}, {f, o, h}, {f, o, f}, {h, o, f}, {o, o, f},
                                        {o, h, f},  {o, f, f},  {o, f, h},  {o, f, o},  {h, f, o},  {f, f, o},
                                        {f, h, o},  {st, wk, wk}, {wk, st, wk}, {wk, wk, st}};
            c.red = rgb[s][0];
            c.green = rgb[s][1];
            c.blue = rgb[s][2];
        }
    }
    return t;
}


// The object being read, while a conversion runs.
struct syn_object {
    fio_stream* ply = nullptr;
    import_point_buffer points;
    import_ring_list rings;
};
syn_object* g_object = nullptr;


// One record: x, y, z, e, f, g; false when the input ends before its last value.
bool read_record(double (&p)[3], int32_t (&v)[3]) {
    // The check before each number makes a cut-off record fail as a whole; convert then ignores
    // what p and v already hold.
    for (double& x : p) {
        if (!gs1_value_ahead()) return false;
        x = scan_real();
    }
    for (int32_t& x : v) {
        if (!gs1_value_ahead()) return false;
        x = scan_int();
    }
    return true;
}

int convert() {
    syn_colour_slot.fill(-1);
    syn_slot_colour.fill(-1);
    syn_colour_count = 0;
    syn_objects = syn_points = syn_rings = syn_holes = syn_polygons = 0;
    syn_records = 1;
    syn_current_colour = 0;
    fio_stream ply;
    if (!ply.open(import_ply_path.data(), fio_update_truncate)) import_write_failed();
    syn_object object;
    object.ply = &ply;
    object.rings.begin(0);
    // g_object points at a local of convert, so it is cleared when convert is left, also by an
    // exception.
    struct current {
        explicit current(syn_object* o) { g_object = o; }
        ~current() { g_object = nullptr; }
    } in_use(&object);
    scan_end_ok = 1;
    progress_cancel = 0;
    bool reading = true;
    while (reading) {
        // The count starts at 1, so the first pump comes with record 255 and the next ones every
        // 256 records.
        if ((syn_records++ & 255) == 255) {
            win_yield_stub();
            win_pump();
            if (progress_cancel) reading = false; // this record is the last one
        }
        double p[3];
        int32_t v[3];
        if (!read_record(p, v)) break;
        const auto [e, f, g] = v;
        auto& points = object.points;
        // A nonzero e makes the record a vertex. With e at 0 it is a marker whose coordinates are
        // ignored: f of 0 or less opens a hole, a larger f opens an object of colour g.
        if (e != 0) {
            int32_t number = -1;
            if (!import_merge_vertex(p[0], p[1], p[2], &number)) {
                // A point beyond what the database can hold: its object is dropped, reading ends.
                err_format(alert_malformed, g_scanner.source, scan_line);
                err_alert(0);
                if (syn_current_colour > 0) --syn_objects;
                syn_current_colour = 0;
                break;
            }
            points.push_back({{p[0], p[1], p[2]}, number});
            ++syn_points;
        } else if (f <= 0) {
            // The new ring starts at the index the next point will get: after an outline of 4
            // points, at 4.
            object.rings.next_ring(static_cast<int32_t>(points.size()));
            ++syn_rings;
            ++syn_holes;
        } else {
            // The previous object is complete only now and must be written before its points are
            // cleared. Points ahead of the first marker are cleared unwritten, as the colour is
            // still 0.
            if (syn_current_colour > 0) syn_write_polygon(syn_current_colour);
            syn_current_colour = g;
            points.clear();
            object.rings.begin(0);
            if (++syn_objects % 50 == 0) gs1_progress_by_bytes();
        }
    }
    // The last object has no marker after it to trigger its writing.
    if (syn_current_colour > 0) syn_write_polygon(syn_current_colour);
    scan_end_ok = 0;
    // An Escape ended the reading; what was read is still written and loaded.
    progress_cancel = 0;
    if (!ply.flush()) import_write_failed();
    gs1_write_files(
        ply, syn_colour_count,
        [](fio_stream& db, int32_t property) {
            const syn_colour& c = syn_colours[static_cast<size_t>(syn_slot_colour[static_cast<size_t>(property)])];
            db_printf(db, "# %s\n", c.name.data());
            db_printf(db, "%d %d %d\t0 0 0\t0 0 0\t0 0 0\t10\t1\n", c.red, c.green, c.blue);
        },
        syn_polygons);
    return 1;
}

} // namespace

// constinit makes the compiler build the table, so it is ready before any start-up code runs.
constinit const std::array<syn_colour, syn_colour_total> syn_colours = make_colours();

void syn_write_polygon(int32_t colour) {
    if (!g_object) return;
    // The table and the map hold 256 colours: a number beyond them drops its object as one below 1 does.
    if (colour < 1 || colour > syn_colour_total) {
        --syn_objects;
        return;
    }
    int32_t& slot = syn_colour_slot[static_cast<size_t>(colour - 1)];
    if (slot < 0) {
        slot = syn_colour_count++;
        syn_slot_colour[static_cast<size_t>(slot)] = colour - 1;
    }
    fio_stream& ply = *g_object->ply;
    if (!gs1_write_rings(ply, slot, g_object->rings, g_object->points, true)) {
        --syn_objects;
        return;
    }
    ++syn_polygons;
    if (!ply.ok()) import_write_failed();
}

int syn_convert_file() {
    if (!import_begin()) return 0;
    int converted = 0;
    if (!read_guarded([&] { converted = convert(); })) converted = 0;
    // Cleared again here because an abandoned convert does not reach its own reset.
    scan_end_ok = 0;
    return import_finish(converted, import_flag_syn);
}
