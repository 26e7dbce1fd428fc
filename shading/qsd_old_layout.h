// The older shader-file layout: files without the leading "!", written by the older shader editor as
// keyword-and-colon text (often with CR line ends and 8-bit names). They describe the editor's window, its
// colour picker and a list of node blocks, and hold no texture tree: the tree is compiled from the graph
// (shading/graph_compile.h).
//
// The reader runs inside the shader-file reader's scanner guard with the end of input allowed, and never
// abandons the file: every fault of a block gives its numbered alert and the next block is looked for.
// The linker then gives the graph the shape of one read from the current layout.
#pragma once

#include <cstdint>

#include "ui/keyword_lookup.h"

struct graph;
struct graph_node;

// Property codes of the node blocks.
constexpr int QSD_RECT = 1;
constexpr int QSD_VALUE = 2;
constexpr int QSD_FILENAME = 3;
constexpr int QSD_VREFNUM = 4;
constexpr int QSD_ID = 5;
constexpr int QSD_LINK_COUNT = 6;
constexpr int QSD_LINK_LIST = 7;
constexpr int QSD_MIN = 8;
constexpr int QSD_MAX = 9;
constexpr int QSD_CURRENT = 10;
constexpr int QSD_STEP = 11;
constexpr int QSD_NAME = 12;
constexpr int QSD_SMOOTH = 13;
constexpr int QSD_GEOMETRY = 14;
constexpr int QSD_SAVE_PARAM = 15;
constexpr int QSD_IN_FORMAT = 16;
constexpr int QSD_OUT_FORMAT = 17;
constexpr int QSD_SPLINE = 18;
constexpr int QSD_FRAGMENTATION = 19;
constexpr int QSD_BACK_COLOUR = 20;
constexpr int QSD_WAVE_COLOUR = 21;
constexpr int QSD_DIMS = 22;
constexpr int QSD_SIZE = 23;
constexpr int QSD_RED = 24;
constexpr int QSD_GREEN = 25;
constexpr int QSD_BLUE = 26;
constexpr int QSD_ORIG = 27;
constexpr int QSD_LASTPOS = 28;
constexpr int QSD_ANGLE = 29;
constexpr int QSD_LIMIT = 30;
constexpr int QSD_USER_FUNC = 31;
constexpr int QSD_TEXT = 32;

extern const keyword_row qsd_old_properties[];
extern const keyword_row qsd_old_shader_types[];

// Bounds on counts read from a file: no node has more inputs than there are ids, and no table of the
// editor comes near the value count. A larger or negative count is a malformed block.
constexpr int32_t qsd_old_links_max = 1000;
constexpr int32_t qsd_old_table_max = 10000;

constexpr int32_t qsd_old_turbulence_max = 10;

// The node named "root", the graph's output, of the file read last.
extern graph_node* qsd_old_root;

// What the reader keeps across the blocks of one file.
struct qsd_old_state {
    graph_node* turbulence[qsd_old_turbulence_max]; // the turbulence nodes, in file order
    int32_t turbulence_count;
    graph_node* noise;     // the noise-parameter node
    double last_value;     // the value a printer without a number repeats
    int32_t picker_limit;  // node tops below it move down past the picker
};
extern qsd_old_state qsd_old;

// Forgets the nodes of the file read last.
void qsd_old_reset();

// Reads the open file into the graph; 1 when at least one block was read.
int qsd_read_old_layout(graph* g);
// Tidies a graph read by qsd_read_old_layout; 1, or 0 for a graph without nodes.
int qsd_link_old_graph(graph* g);

// The code of the word in the table; -1 with alert 42 (the word and its line) when it is not there.
int qsd_old_lookup(const char* word, const keyword_row* table);
// Reads a property every block accepts (rectangle, id, link count with the link list, name, user
// function); false for any other code.
bool qsd_old_read_common(graph_node* node, int code);
// Reads the rest of the line as the node's name: empty, a control-parameter name or its own.
void qsd_old_read_name(graph_node* node);

// Block readers by type: each reads one property of its block, false when the block does not take it.
bool qsd_old_read_picker(graph_node* node, int code);
bool qsd_old_read_printer(graph_node* node, int code);
bool qsd_old_read_function(graph_node* node, int code);
bool qsd_old_read_scrollbar(graph_node* node, int code);
bool qsd_old_read_diode(graph_node* node, int code);
bool qsd_old_read_button(graph_node* node, int code);
bool qsd_old_read_picture(graph_node* node, int code);
bool qsd_old_read_compass(graph_node* node, int code);
bool qsd_old_read_table(graph_node* node, int code);
bool qsd_old_read_checker(graph_node* node, int code);
