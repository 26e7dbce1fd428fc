// DXF entity records, their pools, the reader of each entity kind and the ENTITIES section.
//
// One working record receives every group as it is read; fields that an entity's reader does not reset
// carry over from the entity before it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/matrix.h"

// A polyface face: four 1-based vertex numbers, 0 for an unused corner.
struct dxf_face {
    int32_t v[4];
};

struct dxf_entity {
    int8_t kind;        // keyword index of the entity, -1 for none
    char name[256];     // last text of a group 0, 1, 2 or 9 that is no keyword; the block of an INSERT
    int32_t layer;      // index in the sink's layer table; -1 when the layer is skipped
    int16_t count71;    // polygon mesh M
    int16_t count72;    // polygon mesh N
    int16_t count70;    // group 70 whole: INSERT column count
    double size_44;     // INSERT column spacing
    double size_45;     // INSERT row spacing
    // The values copied as one run by the store and the load, in this order.
    double angle_start;
    double angle_end;
    double scale_x;
    double size_42;     // INSERT y scale; VERTEX bulge
    double size_43;
    double radius;
    double elevation;
    vec3 extrusion;     // all 0 when none was given
    double thickness;
    double width_start;
    double width_end;
    uint8_t flags;
    vec3* points;
    int32_t point_capacity;
    int32_t grow_margin;
    int32_t point_index; // the last point in use
    dxf_face* faces;
    int32_t face_index;  // the last face slot in use
    int32_t face_capacity;
    dxf_entity* pool_next;
};

// A copy of an entity kept in a block's list.
struct dxf_stored_entity {
    int8_t kind;
    char name[256];     // INSERT only
    int32_t layer;
    int16_t count71, count72, count70;
    double size_44, size_45;
    double angle_start, angle_end, scale_x, size_42, size_43, radius, elevation;
    vec3 extrusion;
    double thickness, width_start, width_end;
    uint8_t flags;
    vec3* points;       // own copy of points 0..point_index
    int32_t point_index;
    dxf_face* faces;    // own copy of face slots 0..face_index
    int32_t face_index;
    dxf_stored_entity* next;
};

struct dxf_block {
    char name[256];
    vec3 base;                    // z includes the block's elevation
    dxf_stored_entity* entities;  // newest first
    dxf_block* next;              // next block; the pool's free link
};

// Pools of zeroed records, allocated 50 at a time and freed only all together.
dxf_entity* dxf_entity_take();
void dxf_entity_give(dxf_entity* e);
dxf_block* dxf_block_alloc();
dxf_stored_entity* dxf_store_entity(const dxf_entity* e);
void dxf_pools_free();

// Resizes a block of the reader's on the heap; a heap that refuses gives alert 31 and abandons the read.
void* dxf_heap_resize(void* p, size_t bytes);

// Room for point index last_point and face index last_face (a negative one leaves that array alone).
// A heap that refuses gives alert 31 and abandons the read.
void dxf_entity_grow(dxf_entity* e, int32_t last_point, int32_t last_face);

int dxf_code_accepted(const uint8_t* list, int length, int code);

// Readers of the current record; each returns the status of its last group step.
int dxf_read_entity();
int dxf_read_line();
int dxf_read_3dline();
int dxf_read_3dface();
int dxf_read_solid();
int dxf_read_polyline();
int dxf_read_insert();
int dxf_read_attrib();
int dxf_bulge_arc(vec3 end_point, vec3* start_point, double bulge);
int dxf_read_entities();

// Test seam: sees every entity of the ENTITIES section just before it is converted.
using dxf_entity_observer = void (*)(const dxf_entity& e);
void dxf_observe_entities(dxf_entity_observer observer);
