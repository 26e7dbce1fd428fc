// Shader files (".qsd"): a shader graph for editing and a texture tree for rendering, and the binding of
// the graph's four tree types to the tree nodes they stand for, so that a control writes straight into
// the tree. Files without the leading "!" are of the older layout (shading/qsd_old_layout.h), whose tree
// is compiled from the graph.
//
// A shader file is outside data. The whole read runs inside the scanner's guard: a malformed file gives
// its numbered alert and everything read so far is freed, so nothing half-read reaches a material. A
// graph that does not fit its tree is no internal error either: alert 83 names the shader and the graph
// is not handed out (the tree still is). Saving goes through a numbered temporary file, so a failed save
// leaves the old shader whole.
#pragma once

#include <array>
#include <cstdint>

class fio_stream;
struct graph;
struct graph_node;
struct tree_node;
struct material;

constexpr int32_t qsd_path_size = 256;
extern char qsd_path[qsd_path_size]; // the file being read, for messages

// Bounds on counts read from a file, beyond which it is malformed (alert 24 with its name and line): no
// node has more input slots than there are ids (a magic map has 43), and no table comes near 10000 values.
constexpr int32_t qsd_slots_max = 1000;
constexpr int32_t qsd_table_max = 10000;

// Reads the shader file at path (a name that differs only in letter case is found). With tree_out the tree
// is read (its map textures resolved) and handed out, and the graph is bound to it; without it the tree is
// skipped, its map names collected. The graph, or null when the file gives none: no nodes, no tree, the
// tree-only form (whose tree is still handed out), a graph that does not fit its tree (alert 83, the tree
// handed out), an older file whose tree cannot be compiled, a malformed file or one that cannot be opened
// (alert 10).
graph* qsd_read_file(const char* path, tree_node** tree_out, material* m);
// One node block of the open file, or null when the next word is no block. An id, or a link entry, outside
// 0..999 gives alert 46: such a node is kept but cannot be found by id, such an entry makes no link.
graph_node* qsd_read_node();

// Writes the graph (or none) and the tree (or none) at path: without a graph, the tree-only form. 1 when
// written; 0 when both are none, or with alert 21 when the file cannot be made or written (the old file is
// then as it was). Double quotes and line ends in names are written as ' and a blank, so that they read back.
// A node whose id an earlier node holds is written with an unused id, which the links it feeds name.
int qsd_write_file(const graph* g, const tree_node* tree, const char* path);
// The link line of a node: its slot count, then the source id of each slot, -1 for an empty one.
void qsd_write_links(const graph_node* node, fio_stream& out);

// The association table: the graph's tree-type nodes by their in_format, and the next slot to bind.
constexpr int32_t qsd_association_slots = 40;
extern std::array<graph_node*, qsd_association_slots> tab_ass;
extern int32_t tab_ass_pos;

// Binds the graph's tree-type nodes to the tree from `tree` on, in walk order: a split, then its second
// subtree, then its first; leaves, turbulences and the shader's own maps bind and advance; the user's maps
// are passed over. 1 when everything fitted or either argument is null. 0, with no node bound, when a slot
// lies outside 0..39, is used twice, or the tree asks for a node the graph does not have there; the caller
// reports alert 83.
int qsd_associate(graph* g, tree_node* tree);
// The walk from n; 0 at the first tree node that finds no graph node of its type in the current slot.
int qsd_associate_walk(tree_node* n);
// 1 when the current slot holds a node of that type.
int qsd_associate_check(int32_t type);
