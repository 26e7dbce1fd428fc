// The graph-to-tree compiler: a graph of the older shader-file layout holds no texture tree, so the tree
// is built from it. From the node named "root" the links lead down through the nodes that stand for tree
// nodes; each takes its constant arguments from the printers feeding its inputs (a printer that serves
// nobody else goes), is bound to the tree node made from it and numbered in association order.
//
// A graph that does not have the expected shape gives its numbered alert and no tree: the compiler never
// loops or recurses without end on a corrupt file, and frees whatever it built.
#pragma once

#include <cstdint>

struct graph;
struct graph_node;
struct graph_link;
struct tree_node;
struct rgb_triple;
struct vec3;

// The alert the compilation ends with (53, 54, 55 or 64), 0 while none.
extern int32_t compile_error;
extern graph* compile_graph;
// The association slot of the next tree node bound.
extern int32_t compile_slot;

// A projection choice as a map projection code: 1 'C', 2 'D', 3 'S', any other 'P'.
int32_t graph_map_kind_code(int32_t choice);

// The tree of the graph read last by the older-layout reader, or none.
tree_node* graph_compile_tree(graph* g);
// The tree node a graph node stands for, its children compiled; none for a node of no tree type, and
// alert 52 for a missing node. A child found missing (alert 52) becomes a leaf of the defaults, bound to a
// new leaf node under its parent, so that the shader saves as a graph that still fits its tree.
tree_node* graph_compile_node(graph_node* parent, graph_node* node);
tree_node* graph_compile_leaf(graph_node* parent, graph_node* node);
tree_node* graph_compile_turbulent(graph_node* parent, graph_node* node);
tree_node* graph_compile_checker(graph_node* parent, graph_node* node);
tree_node* graph_compile_map(graph_node* parent, graph_node* node);
// The node a link leads to past pass-through arguments.
graph_node* graph_compile_follow(graph_link* link);

// Argument takers over a cursor on an input list.
double graph_take_real(graph_link** cursor);
void graph_take_colour(graph_link** cursor, rgb_triple& rgb);
void graph_take_vector(graph_link** cursor, vec3& v);
