// The DXF polygon sink: the layer table of a conversion (the layers become the scene's objects) and the
// polygons handed over by the entity geometry.
#pragma once

#include <cstdint>
#include <string>

#include "core/matrix.h"

constexpr int dxf_layer_name_size = 24; // a name slot holds 23 characters

// The layer table: one 32-byte slot per layer, index = layer number; the block outlives conversions.
extern char (*dxf_layer_names)[32];
extern int32_t dxf_sink_layer_total;
extern int32_t dxf_current_layer;   // -1 = none
extern int32_t dxf_polygon_total;

// A new layer, named "0" when it is the conversion's first and " Layer %d" otherwise; it becomes current
// when there is none.
int32_t dxf_sink_add_layer();
int64_t dxf_sink_layer_bytes();
// The first layer of that name, or -1. Names are compared whole and case-blind (dxf_name_key), so that
// long names sharing their first 23 characters stay apart although their stored forms are equal.
int32_t dxf_sink_find_layer(const char* name);
// Writes the name of layer i, cut to 23 characters; the whole name stays its key.
void dxf_sink_name_layer(int32_t i, const char* name);
// Empties the layer table for a new conversion.
void dxf_sink_reset();

// The polygons of a conversion: transformed by dxf_block_matrix, scaled by dxf_unit_factor, merged, and
// written one line each to dxf_poly_file. A write that fails, or a point the database cannot hold,
// gives its alert and abandons the read.
class fio_stream;
extern double dxf_unit_factor;
extern fio_stream* dxf_poly_file;

void dxf_sink_set_layer(int32_t layer, int32_t* var);
void dxf_sink_begin_polygon(int32_t layer, int32_t last);
void dxf_sink_vertex(const vec3& point);
void dxf_sink_end_polygon();
// Appends n to a polygon line exactly as "%d" writes it.
void dxf_append_int(std::string& line, int32_t n);
