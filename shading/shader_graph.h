// Shader graphs: the editable form of a shader, a network of nodes joined by links, as a shader file
// holds it beside its texture tree. Four node types stand for texture-tree nodes and are bound to them.
// So far only the records, the table that finds a node by id while a file is read, and freeing; the
// node pools, the editing operations and the evaluation come with the shader editor.
#pragma once

#include <array>
#include <cstdint>

struct tree_node;
struct simage;
struct widget;
struct graph_node;

constexpr int32_t graph_name_size = 32;
constexpr int32_t graph_id_max = 999;

// Node types that stand for texture-tree nodes.
constexpr int32_t GRAPH_QM4_LEAF = 50;
constexpr int32_t GRAPH_QM4_TURBULENCE = 51;
constexpr int32_t GRAPH_QM4_CHECKER = 52;
constexpr int32_t GRAPH_QM4_MAP = 53;
constexpr int32_t GRAPH_TABLE = 10;

struct graph_link {
    int32_t source_id; // as read from the file
    int32_t slot;      // the owner's input slot
    int32_t stamp;
    graph_node* owner;
    graph_node* source; // null until resolved
    graph_link* next_in;
    graph_link* next_out;
};

// What a node holds beyond its value, by type: 1 colour channels; 4 minimum and maximum; 5 limit; 7 picture
// name; 9 two copies of the angle; 10 minimum, maximum, current entry, dims and count.
struct graph_node_data {
    std::array<int32_t, 3> channels;
    double minimum, maximum;
    double limit;
    char picture[graph_name_size];
    std::array<int32_t, 2> angle;
    int32_t entry, dims, count;
};

struct graph_node {
    int32_t id;
    int32_t type;
    int32_t subtype;
    int32_t stamp;
    std::array<int32_t, 4> rect;
    char name[graph_name_size];
    int32_t namekind;
    int32_t in_format; // a tree node's association slot for the four tree types
    int32_t out_format;
    double value;
    graph_node_data data;
    double* table; // owned: data.count values of a table node
    std::array<int32_t, 2> pictures;
    std::array<simage*, 2> images;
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
    simage* picture;
    graph_node* nodes;
};

// The nodes of the file being read, by id.
struct graph_id_entry {
    graph_node* node;
    int32_t uses;
};
extern graph_id_entry* graph_ids; // graph_id_max + 1 entries once allocated
extern int32_t graph_max_id;

// A new graph with the defaults: shader type 9999, second real 1.0.
graph* graph_new();
// Cleared, stamp and both picture numbers -1.
graph_node* graph_new_node();
graph_link* graph_new_link();
// Appends a node at the end of the graph's list.
void graph_append_node(graph* g, graph_node* node);
void graph_free_node(graph* g, graph_node* node);
void graph_free(graph* g);
// Allocates the id table when missing and clears it.
void graph_clear_ids();
void graph_free_id_table();
// Points every input link at its source by id; a missing source gives alert 50 and stays unresolved.
// 0 for a null or empty graph, else 1.
int graph_resolve_links(graph* g);
