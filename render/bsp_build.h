// The structure that secondary rays are searched through: every object (the faces of one material) gets a
// box; objects of fewer than 16 faces stay plain face lists, larger ones are merged into clusters of
// overlapping, similarly sized objects, and each cluster gets an octree whose cells hold chains of face
// blocks in a paged array. Only the root is split at the build; a cell is split the first time a ray
// reaches it (split_the_node), so a cluster's blocks change during searches.
//
// The structure is built at the first cast after bsp_rebuild was set (at start and by bsp_free at every
// scene reset); it keeps the face indices and boxes of that time, so edits that move geometry reset the
// scene. Material flags are read at every test, never kept.
#pragma once

#include <array>
#include <cstdint>

#include "core/matrix.h"
#include "scene/scene_model.h"

struct paged_array;

extern int bsp_depth_limit; // octree depth, 2..7
extern int bsp_split_limit; // a chain longer than this + 1 blocks is split, 1..100

// Each clamps into its range and returns its argument as given.
int bsp_set_depth(int n);
int bsp_set_split(int n);

constexpr int32_t BSP_MERGED = 1;       // the object has been taken into a cluster
constexpr int32_t BSP_SMALL = 8;        // a plain face list
constexpr int32_t bsp_small_faces = 16; // objects with fewer faces are small

constexpr int32_t LEAF_FINAL = 1;
constexpr int32_t LEAF_OPEN = 2; // split or made final when a ray first reaches it
constexpr int32_t LEAF_INNER = 4;
constexpr int32_t bsp_block_faces = 7;
constexpr int32_t bsp_max_depth = 7;

// Nine words. A leaf holds up to seven faces (the first -1 ends them) and the index of the next block of
// its chain (-1 last); an inner cell holds eight children by octant (bit 0 the upper x half, bit 1 y,
// bit 2 z), -1 for an octant without faces. Only the low byte of the kind counts.
struct bsp_leaf_block {
    int32_t kind;
    int32_t next;                               // an inner cell's child 0
    std::array<int32_t, bsp_block_faces> faces; // an inner cell's children 1 to 7
};

inline int32_t bsp_kind(const bsp_leaf_block& b) { return b.kind & 0xFF; }
inline int32_t& bsp_child(bsp_leaf_block& b, int octant) { return octant == 0 ? b.next : b.faces[size_t(octant - 1)]; }

struct bsp_node {
    int32_t id;     // within its list, from 0 in order of creation
    int32_t object; // the material it was made from; a cluster's first
    int32_t count;  // faces; a small object's counts up as its list fills
    int32_t flags;  // BSP_MERGED, BSP_SMALL
    int32_t depth;  // of a cluster's octree
    vec3 min, max;
    vec3 cell;           // edges of a finest cell
    bsp_leaf_block root; // a copy of block 0
    int32_t* faces;      // a small object's faces
    paged_array* blocks; // a cluster's bsp_leaf_block array
    bsp_node* next;
    bsp_node* prev;
};

extern bsp_node* bsp_small_list;
extern int32_t bsp_small_ids;
extern bsp_node* bsp_cluster_list;
extern int32_t bsp_cluster_ids;
// Per material, the node that holds its faces.
extern std::array<bsp_node*, material_table_size> bsp_object_node;

// Per cluster id, the head of the chain (through word 1) of blocks that splits released.
extern int32_t* bsp_free_blocks;

// A stamp per face, so that one cast tests no face twice. The stamps are 32 bits wide, so that the faces
// need clearing only when the counter wraps.
struct bsp_mailbox_rec {
    uint32_t* faces;
    int32_t count;
    uint32_t stamp;
};
extern bsp_mailbox_rec bsp_mailbox;

extern int bsp_rebuild; // build at the next cast

// A finest cell of a cluster of depth D is named by its integer coordinates (0 .. 2^D - 1) packed as x in
// bits 20-29, y in bits 10-19, z in bits 0-9. bsp_level_mask[k] clears the low k bits of each field, so
// the cell at level L holding a finest cell is code & bsp_level_mask[D - L]; bsp_axis_bit[k] holds bit
// k - 1 of the x, y and z fields.
constexpr int32_t bsp_code_x = 1 << 20;
constexpr int32_t bsp_code_y = 1 << 10;
constexpr int32_t bsp_code_z = 1;
extern std::array<int32_t, bsp_max_depth + 1> bsp_level_mask;
extern std::array<std::array<int32_t, 3>, bsp_max_depth + 1> bsp_axis_bit;

// The cluster being walked: the block at each level of the current path (level 0 the root copy) with its
// index and cell code prefix, the current cell, and the cluster's free chain.
struct bsp_walk_state_rec {
    bsp_node* cluster;
    int32_t depth;
    int32_t level; // -1: no current cell
    std::array<bsp_leaf_block, bsp_max_depth + 1> path;
    std::array<int32_t, bsp_max_depth + 1> index;
    std::array<int32_t, bsp_max_depth + 1> prefix;
    int32_t mask, cur_prefix; // of the current cell; cur_prefix -1 while there is none
    int32_t free_head;
};
extern bsp_walk_state_rec bsp_walk_state;

// What the tests of a face read, from the same float fields and vertex positions as the plain test, in
// one record: (a, b) are the vertices' coordinates left when the dominant axis is dropped.
struct bsp_face_rec {
    double a[3], b[3];
    float n[3];
    float d, S;
    int32_t axis;
};
extern bsp_face_rec* bsp_faces; // bsp_mailbox.count records while built

// Forgets the structure and marks it for a rebuild (unless one is pending); the split limit becomes 2 in
// every case.
void bsp_free();
// Builds the structure from the scene model, resets the hit caches and clears bsp_rebuild.
void bsp_build();
// Marks the chain that B (a copy of block p) heads final, or turns the cell into an inner one, at the
// current level of the walk state.
void split_the_node(bsp_leaf_block& B, int32_t p);

// Sets the walk state to the root of cluster c, with its free chain and no current cell.
void bsp_walk_begin(bsp_node* c);
// Saves the free chain back.
void bsp_walk_end();
