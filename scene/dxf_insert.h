// DXF block insertion: an INSERT places a copy of a block, or a grid of copies, turned, scaled and in its
// own entity coordinate system. What insertion makes in one read is bounded, in copies and in polygons:
// past either bound an INSERT gives nothing, and the user hears three beeps once.
#pragma once

#include <cstdint>

#include "core/matrix.h"

struct dxf_entity;
struct dxf_stored_entity;

extern int dxf_insert_depth;          // INSERT expansions in progress
extern int64_t dxf_insert_expansions; // copies of blocks made in this read, bounded
extern int64_t dxf_insert_polygons;   // polygons those copies emitted, bounded (counted as each ends)
extern int dxf_insert_stopped;        // an expansion was cut in this read and the user told
extern int64_t dxf_insert_expansion_limit;
extern int64_t dxf_insert_polygon_limit;

// Resets the counts and the undefined names reported, at the start of every read.
void dxf_insert_begin_read();

int dxf_expand_insert(dxf_entity* e, double elevation, vec3 extrusion);
int dxf_load_stored_entity(dxf_entity* work, const dxf_stored_entity* stored);
// Frees the point and face copies of every stored entity of one block's list.
void dxf_free_blocks(dxf_stored_entity* list);
