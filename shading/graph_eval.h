// Shader-graph evaluation: for a control, the value the rest of the network implies. Each node a control
// feeds is asked which value its input on that link should have; function nodes are solved for the asking
// input, tree-type nodes read straight from the tree nodes they are bound to. Among several paths the
// answer of fewest steps wins; 999 steps or more is no answer, with the value 0.0.
//
// A link evaluated in the current pass (its stamp is ctl_change_stamp) answers its owner's stored value,
// so a cycle ends. Bindings and table lengths come from a shader file: an unbound tree-type node or a
// table that does not fit is no answer, with alert 83 once per panel opening (materials/shader_controls.h).
#pragma once

#include <cstdint>

struct graph_node;
struct graph_link;
struct vec3;

constexpr int32_t graph_no_answer = 999;

// The best answer among the node's output links; a null node is no answer, a node without outputs 0.0
// with 0 steps. steps may be null wherever it is taken.
double graph_eval_node(graph_node* n, int32_t* steps);
// The value that the link's owner implies for the link's source.
double graph_eval_link(graph_link* l, int32_t* steps);
// The same by the owner's type, without the pass stamp; a slider, diode or compass also without a link,
// which gives its own step (evaluated, clamped, shown and stored).
double graph_eval_owner(graph_node* o, graph_link* l, int32_t* steps);
// A function node solved for the source of its input link l.
double graph_eval_function(graph_node* f, graph_link* l, int32_t* steps);
// The colour node's colour from its first three output links; the swatch and, for the picker's swatch,
// the picker follow. Without three links, or when one of them gives no answer, the colour stays.
void graph_eval_colour(graph_node* c, int32_t* steps);
// The bound tree nodes read by slot.
double k_uneval_leaf(graph_node* n, graph_link* l);
double graph_eval_checker(graph_node* n, graph_link* l, int32_t* steps);
double graph_eval_map(graph_node* n, graph_link* l);
// A table node's values read back from the tree table it records into.
void graph_table_from_tree(graph_node* t, int32_t* steps);
// Depth first over the node's outputs: the first turbulence or checker node, with the slot of the link
// that reaches it; null for none.
graph_node* graph_find_table_source(graph_node* n, int32_t* slot);
// Component 0, 1 or 2; 0.0 for any other k.
double graph_vector_component(const vec3& v, int32_t k);
