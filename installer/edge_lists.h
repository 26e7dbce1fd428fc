// The installer's preview edges: after every load, the triangles of each property (the face's material)
// reduced to their distinct edges, which the plan view and the quick preview draw in place of every
// triangle side. The list lives until the next load rebuilds it or a scene reset destroys it.
#pragma once

#include <array>
#include <cstdint>

#include "core/paged_array.h"

constexpr int32_t inst_property_count = 255;

// A record of inst_edge_array: the edge's two vertices, lower first, and the first face that has it.
struct inst_edge_record {
    int32_t lower, higher, face;
};

// A table slot or an entry chained to one. An edge's higher vertex is above its lower one, so a slot whose
// higher vertex is 0 (and that has no chain) is empty.
struct inst_edge_entry {
    int32_t lower, higher, face;
    inst_edge_entry* next;
};

// One property's working tables during a build.
struct inst_edge_property {
    int32_t edge_ends;       // 3 per face
    int32_t smallest;        // the smallest and largest vertex index of its faces
    int32_t largest;
    int32_t count;           // distinct edges found
    inst_edge_entry* table;  // largest - smallest + 1 slots, one per lower vertex; null without faces
};

extern std::array<inst_edge_property, inst_property_count> inst_edge_props;
// Every property's edges, property by property; null until the first build and after a reset.
extern paged_array* inst_edge_array;
extern int32_t inst_edge_total;

// Rebuilds the list from all faces of the scene. Edges of a vertex with itself are no edges and are left out.
void inst_edge_list_build();
// Notes the edge (a, b) of `face` in the property's table unless the property has it already; `smallest`
// is the property's smallest vertex.
void inst_edge_add(int32_t property, int32_t smallest, int32_t face, int32_t a, int32_t b);
// The scene reset's part: the list is destroyed.
void inst_edge_list_free();
