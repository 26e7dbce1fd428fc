// Shader graphs: the editable form of a shader, a network of nodes joined by links, as a shader file
// holds it beside its texture tree. Four node types stand for texture-tree nodes and are bound to them.
//
// Nodes and links come from pools of blocks that are never returned to the heap; the last record freed
// is the first one reused. Every link lies on two lists, its owner's inputs and its source's outputs:
// graph_unlink_link and graph_remove_node keep both consistent, and graph_free_node, which does not, is
// only for freeing a whole graph. Names and keywords are 8-bit byte strings, never transcoded.
#pragma once

#include <array>
#include <cstdint>

#include "ui/keyword_lookup.h"

struct tree_node;
struct simage;
struct widget;
struct graph_node;

constexpr int32_t graph_name_size = 32;
constexpr int32_t graph_id_max = 999;
constexpr int32_t graph_id_count = graph_id_max + 1;

// Node types.
constexpr int32_t GRAPH_PICKER = 1;
constexpr int32_t GRAPH_PRINTER = 2;
constexpr int32_t GRAPH_FUNCTION = 3;
constexpr int32_t GRAPH_SCROLLBAR = 4;
constexpr int32_t GRAPH_DIODE = 5;
constexpr int32_t GRAPH_BUTTON = 6;
constexpr int32_t GRAPH_PICTURE = 7;
constexpr int32_t GRAPH_CONSTANT = 8;
constexpr int32_t GRAPH_COMPASS = 9;
constexpr int32_t GRAPH_TABLE = 10;
constexpr int32_t GRAPH_AUX_FUNCTION = 11; // older files only; removed after reading
constexpr int32_t GRAPH_ARGUMENT = 12;
constexpr int32_t GRAPH_NOISE = 13;
constexpr int32_t GRAPH_CHECKBOX = 14;
constexpr int32_t GRAPH_COMMENT = 15;
constexpr int32_t GRAPH_RADIO = 16;
constexpr int32_t GRAPH_QM4_ROTATE = 30;
constexpr int32_t GRAPH_QM4_SCALE = 31;
constexpr int32_t GRAPH_QM4_LEAF = 50;
constexpr int32_t GRAPH_QM4_TURBULENCE = 51;
constexpr int32_t GRAPH_QM4_CHECKER = 52;
constexpr int32_t GRAPH_QM4_MAP = 53;

// Function codes (subtype of a function node).
constexpr int32_t GRAPH_FN_ADD = 100;
constexpr int32_t GRAPH_FN_SUB = 101;
constexpr int32_t GRAPH_FN_DIV = 102;
constexpr int32_t GRAPH_FN_MUL = 103;
constexpr int32_t GRAPH_FN_SIN = 104;
constexpr int32_t GRAPH_FN_COS = 105;
constexpr int32_t GRAPH_FN_POW = 106;
constexpr int32_t GRAPH_FN_MOD = 107;
constexpr int32_t GRAPH_FN_EQ = 108;
constexpr int32_t GRAPH_FN_ABS = 109;

// namekind: 0 no name, 1 the node's own name, 2..9 a control-parameter name.
constexpr int32_t GRAPH_NAME_NONE = 0;
constexpr int32_t GRAPH_NAME_OWN = 1;
constexpr int32_t GRAPH_NAME_ROOT = 6;

// The keywords of node types, function codes and control-parameter names, in the order in which the
// first matching row wins, lower case as keyword_lookup compares them. "d\x8etourage" holds the single
// byte 0x8E of the editor's code page for its accented letter.
extern const keyword_row graph_type_names[];
extern const keyword_row graph_function_names[];
extern const keyword_row graph_param_names[];

struct graph_link {
    int32_t source_id; // as read from the file
    int32_t slot;      // the owner's input slot
    int32_t stamp;
    graph_node* owner;
    graph_node* source; // null until resolved
    graph_link* next_in;
    graph_link* next_out;
};

// What a node holds beyond its value, by type: 1 colour channels; 4 minimum and maximum, and the snap the
// panel gives the slider; 5 limit; 7 picture name; 9 two copies of the angle; 10 minimum, maximum, current
// entry, dims and count.
struct graph_node_data {
    std::array<int32_t, 3> channels;
    double minimum, maximum;
    double snap_distance, snap_value;
    int32_t snap; // the slider snaps to snap_value within snap_distance
    double limit;
    char picture[graph_name_size];
    std::array<int32_t, 2> angle;
    int32_t entry, dims, count;
};

struct graph_node {
    int32_t id;
    int32_t type;
    int32_t subtype; // function code; region kind of a checker (1 sphere, 2 tube)
    int32_t stamp;
    std::array<int32_t, 4> rect; // left, top, width, height
    char name[graph_name_size];
    int32_t namekind;
    int32_t in_format; // a tree node's association slot for the four tree types
    int32_t out_format;
    double value;
    graph_node_data data;
    double* table; // owned: data.count values of a table node
    std::array<int32_t, 2> pictures;
    std::array<simage*, 2> images; // owned references
    std::array<widget*, 2> control;
    tree_node* tree; // the texture-tree node bound to a tree type
    graph_node* next;
    graph_node* prev;
    graph_link* inputs;  // chained by next_in
    graph_link* outputs; // chained by next_out
};

struct graph {
    std::array<int32_t, 4> picker_rect;
    std::array<int32_t, 4> window_rect;
    int32_t shader_type; // 9999 in a new graph
    std::array<double, 3> reals;
    char file_name[graph_name_size];
    char label[graph_name_size];
    char name[graph_name_size];
    simage* picture; // registered by name and shared; not owned
    graph_node* nodes;
};

// A free list over blocks of `block_size` records; `taken` counts the records handed out.
template <class T>
struct graph_pool {
    T* free_list = nullptr;
    void* blocks = nullptr;
    int32_t block_count = 0;
    int32_t taken = 0;
};
constexpr int32_t graph_node_block = 50;
constexpr int32_t graph_link_block = 100;
extern graph_pool<graph_node> graph_node_pool;
extern graph_pool<graph_link> graph_link_pool;

// The nodes of the file being read, by id, with the number of links read from each.
struct graph_id_entry {
    graph_node* node;
    int32_t uses;
};
extern graph_id_entry* graph_ids; // graph_id_count entries once allocated
extern int32_t graph_max_id;

// The id table's entry for an id, or null for an id outside it or before the table exists.
graph_id_entry* graph_id_at(int32_t id);

// A new graph with the defaults: shader type 9999, second real 1.0.
graph* graph_new();
// Cleared, stamp and both picture numbers -1.
graph_node* graph_new_node();
// Cleared, stamp -1.
graph_link* graph_new_link();
void graph_append_node(graph* g, graph_node* node);
void graph_prepend_node(graph* g, graph_node* node);
// Frees a node with its input links, leaving the sources' output lists as they are: for a whole graph, or
// a node linked to nothing.
void graph_free_node(graph* g, graph_node* node);
void graph_free(graph* g);
// Allocates the id table when missing and clears it.
void graph_clear_ids();
void graph_free_id_table();
// Takes the link off both its lists and frees it; a link missing from either is the fatal "connect error".
int graph_unlink_link(graph_link* link);
// Takes the node out of the graph with every link to and from it; 1, or 0 for none.
int graph_remove_node(graph* g, graph_node* node);
// Points every input link at its source by id and puts it at the front of the source's outputs; a
// missing source gives alert 50 and stays unresolved. 0 for a null or empty graph, else 1.
int graph_resolve_links(graph* g);
// A new link of the owner from that source id at that slot, after `last` on its inputs (first when null).
graph_link* graph_add_input(graph_node* owner, graph_link* last, int32_t source_id, int32_t slot);
// Puts a resolved link at the front of its source's outputs.
void graph_push_output(graph_link* link);
// The number of links on a node's input or output list.
int32_t graph_input_count(const graph_node* node);
int32_t graph_output_count(const graph_node* node);
// The id after the highest of 0..999 that a node of the graph or one of its links names, so that no link
// comes to name it; -1 when none is left.
int32_t graph_unused_id(const graph* g);
