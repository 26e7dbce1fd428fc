// The GS1 import: object files of planar faces, each object a list of numbered points with holes, turned
// into a scene database (one property per shader number, in the DXF layer colours), loaded through the
// import pipeline. The rings, the polygon writer and the database and option-file writer are shared with
// the "syn" import.
//
// Counts in the file never size anything: the point buffers grow as points arrive, and a point code is a
// material only up to what a scene holds.
#pragma once

#include <cstdint>
#include <functional>

#include "core/matrix.h"
#include "scene/heap_vector.h"

class fio_stream;

// One ring of the object being read: its first point among the object's points, and its point count.
struct import_ring {
    int32_t start;
    int32_t count;
    import_ring* next;
};

// The rings of one object. The first is a fixed record; further ones are made the first time they are
// needed and reused by later objects of the same conversion.
struct import_ring_list {
    import_ring first{0, 0, nullptr};
    import_ring* current = &first;
    int32_t holes = 0; // rings after the first

    import_ring_list() = default;
    import_ring_list(const import_ring_list&) = delete;
    import_ring_list& operator=(const import_ring_list&) = delete;
    ~import_ring_list();

    // A new object whose first ring starts at `start`, without holes.
    void begin(int32_t start);
    // The current ring ends before point `points`.
    void close(int32_t points);
    // Closes the current ring and starts a hole at point `points`.
    void next_ring(int32_t points);
};

// The points of the object being read, in reading order.
struct import_point {
    vec3 at;
    int32_t number; // its merged vertex number
};
using import_point_buffer = heap_vector<import_point>;

// Closes the current ring and writes the object as one polygon line ("o") or, with holes, as a block of its
// rings of 3 points or more ("h"), for property `property`; the vertex numbers in reading order or, with
// `reverse`, last to first, eight to a line in a polygon line. 1 when written, 0 when dropped (a block with
// no ring left).
int gs1_write_rings(fio_stream& out, int32_t property, import_ring_list& rings, const import_point_buffer& points,
                    bool reverse);

// Writes the generated database (bounding box, `properties` properties through `write_property`, the
// merged points, `polygons` polygons spliced from the polygon file `ply`, one light) and the option file
// that names it. Every write is checked: a failure gives alert 2 and abandons the conversion's read.
void gs1_write_files(fio_stream& ply, int32_t properties, const std::function<void(fio_stream&, int32_t)>& write_property,
                     int32_t polygons);

// Advances progress bar 0 by the bytes read since its last update, once they make a hundredth of the source.
void gs1_progress_by_bytes();
// Whether a value stands before the end of the input (comments skipped), so that a last value the file ends
// on counts as read and a missing one does not.
bool gs1_value_ahead();

// Counters of the running conversion, reset at its start.
extern int32_t gs1_objects;
extern int32_t gs1_points;
extern int32_t gs1_holes;
extern int32_t gs1_polygons;
extern int64_t gs1_records;
extern int32_t gs1_material_max; // the highest material of a written object

// Point codes from -gs1_material_limit to 16 name materials; others count as 0.
constexpr int32_t gs1_material_limit = 254;

// gs1_convert_file, the converter's entry, is in scene/import_converters.h.
// Writes the database and option file of the objects read, the polygons from `ply`; 1, or 0 after alert 2.
int gs1_write_scene(fio_stream& ply);
