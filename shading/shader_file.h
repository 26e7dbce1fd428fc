// Shader files (".qsd"): a shader graph for editing and a texture tree for rendering, read through the
// text scanner, and the binding of the graph's tree nodes to the tree they stand for. Files without the
// leading "!" are of the older layout (shading/qsd_old_layout.h), whose tree is compiled from the graph.
// The writer comes with the shader editor.
#pragma once

#include <cstdint>

struct graph;
struct graph_node;
struct tree_node;
struct material;

constexpr int32_t qsd_path_size = 256;
extern char qsd_path[qsd_path_size]; // the file being read, for messages

// Reads the shader file in the current folder. With tree_out the tree is read (its map textures resolved)
// and handed out; without it the tree is skipped, its map names collected. The graph, or null when the
// file gives none (no nodes, no tree, the tree-only form, an older file whose tree cannot be compiled, or
// a file that cannot be read).
graph* qsd_read_file(const char* path, tree_node** tree_out, material* m);
// One node block of the open file, or null when the next word is no block.
graph_node* qsd_read_node();

// The association slots of the tree types, by in_format.
constexpr int32_t qsd_association_slots = 40;

// Binds the graph's tree-type nodes to the nodes of the tree from `tree` on, in walk order. Shader files
// come from outside, so a graph that does not fit the tree is no internal error: 0 then (what was bound
// before the misfit stays), 1 when everything fitted or either argument is null.
int qsd_associate(graph* g, tree_node* tree);
