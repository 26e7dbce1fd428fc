// The DXF reader's driver: group pairs read and typed by their code, the one-group look-ahead, the
// applier that stores a group into the current entity record, the sections, the LAYER table, the BLOCKS
// section and the error log.
//
// Every loop of the reader looks at the previous group while the current one already holds the next.
// A malformed or hostile file gives its alert and abandons the read through read_fail; dxf_read_file
// catches that, releases what the read took and gives 0.
#pragma once

#include <cstdint>
#include <string>

#include "core/matrix.h"

struct dxf_entity;
struct dxf_block;

struct dxf_group {
    int32_t code;        // made non-negative
    int32_t keyword;     // index in dxf_keywords, or -1
    int32_t int_value;
    double real_value;
    char text[256];      // text or comment value; empty for numbers
};

enum dxf_keyword : int {
    kw_line, kw_point, kw_circle, kw_arc, kw_solid, kw_header, kw_section, kw_endsec, kw_tables, kw_table,
    kw_endtab, kw_vport, kw_ltype, kw_layer, kw_style, kw_view, kw_ucs, kw_dwgmgr, kw_blocks, kw_entities,
    kw_eof, kw_polyline, kw_seqend, kw_vertex, kw_3dline, kw_3dface, kw_text, kw_endblk, kw_block, kw_insert,
    kw_attdef, kw_attrib, kw_flatland, kw_viewport, kw_dimension, kw_trace, kw_classes, kw_objects,
    dxf_keyword_count
};
extern const char* const dxf_keywords[dxf_keyword_count];

// Layers one read may create; past it, alert 78 (naming the drawing and this limit) stops the read.
constexpr int32_t dxf_layer_limit = 1000000;

// Kinds of dxf_read_group.
enum : int { dxf_kind_text = 0, dxf_kind_int = 1, dxf_kind_real = 2, dxf_kind_comment = 3, dxf_kind_unknown = 5 };
// Statuses of the loops: 0, 1 or 2 go on; 4 stops; 7 is the end of the file.
enum : int { dxf_stop = 4, dxf_at_eof = 7 };

// Reader state, reset at the start of every read.
extern dxf_group dxf_cur_group;
extern dxf_group dxf_prev_group;
extern dxf_entity* dxf_cur_entity;
extern int16_t dxf_section_mode;    // 0 HEADER, CLASSES, OBJECTS; 1 TABLES; 2 BLOCKS; 3 ENTITIES
extern int32_t dxf_layer_count;
extern dxf_block* dxf_blocks;       // newest first
extern int dxf_block_name_pending;
extern int dxf_polyface_mode;
extern int32_t dxf_flatland;
extern int dxf_classes_warned;
extern int32_t dxf_error_code;      // the last reported error, 0 when none
extern mat4 dxf_block_matrix;
extern int32_t dxf_group_counter;
extern int32_t dxf_progress_bar;
extern int64_t dxf_progress_base;

// The log "dxferror" goes into the import's private folder, which the converter names here; left empty,
// the reader takes the first free name of "dxferror", "dxferror1", ... in the current folder, so that no
// file of the user's is ever replaced. dxf_log_path is the name the last read used.
extern std::string dxf_log_folder;
extern std::string dxf_log_path;

// 1 after the "EOF" group, 0 when the read stopped. The scanner is open on the source at its start and
// scan_end_ok is set.
int dxf_read_file();
int dxf_read_group();
int dxf_next_group();
// The same step inside an entity or entry: the new group is applied only when its code is 0 or on the
// list; any other group is passed over, so that codes a reader does not know (a writer's subclass
// markers) neither end the entity nor change it.
int dxf_next_listed_group(const uint8_t* list, int length);
int dxf_apply_group();
void dxf_report_error(int code);
int dxf_skip_section();
int dxf_read_layer_table();
int dxf_read_blocks();

int dxf_skip_layer(const char* name); // 1 when the name is on the skip list
// DXF names (layers, blocks) are case-blind: the key of a name is the name with its ASCII letters in
// upper case, so that the match does not depend on the locale.
std::string dxf_name_key(const char* name);

void dxf_entity_alloc_arrays(dxf_entity* ent, int32_t points, int32_t faces);
void dxf_entity_free_arrays(dxf_entity* ent);

// Stops the read with alert 24 (the file is malformed at the current line).
[[noreturn]] void dxf_malformed();
