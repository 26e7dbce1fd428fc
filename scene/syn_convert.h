// The "syn" import: a flat stream of point records in which marker records open objects and holes, each
// object naming one of 256 fixed colours. Every object becomes a polygon with its vertices in reverse
// order; every colour used becomes a property named after it. Runs in the import pipeline's frame and
// shares the GS1 import's rings and writers.
#pragma once

#include <array>
#include <cstdint>

constexpr int32_t syn_colour_total = 256;

struct syn_colour {
    std::array<char, 24> name; // "Grey(0)" .. "Unsaturated-blue(15)"
    int32_t red, green, blue;  // 0..255
};

// Entry n - 1 serves colour number n: 16 series of 16 levels.
extern const std::array<syn_colour, syn_colour_total> syn_colours;

// The colour map of the running conversion: the property of each colour (-1 none yet), the colour index
// of each property in the order first written, and the number of properties.
extern std::array<int32_t, syn_colour_total> syn_colour_slot;
extern std::array<int32_t, syn_colour_total> syn_slot_colour;
extern int32_t syn_colour_count;
extern int32_t syn_current_colour; // of the object being read; 0 none

// Counters of the running conversion.
extern int32_t syn_objects;
extern int32_t syn_points;
extern int32_t syn_rings;
extern int32_t syn_holes;
extern int32_t syn_polygons;
extern int64_t syn_records;

// Writes the object being read with that colour. A colour outside 1 to 256 drops the object; a colour
// gets its property even when its object is then dropped for rings too short.
void syn_write_polygon(int32_t colour);
// syn_convert_file, the converter's entry, is in scene/import_converters.h.
