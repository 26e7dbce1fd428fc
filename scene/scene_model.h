// The scene model: vertices and triangles in paged arrays, the fixed tables of objects (each also its
// material), lights and scene files, and the operations that keep each face's derived fields in step.
#pragma once

#include <array>
#include <cstdint>

#include "core/paged_array.h"
#include "core/matrix.h"
#include "core/colour_models.h"

struct tree_node;
struct graph;
struct cpk_grid;

constexpr int32_t material_table_size = 255;
constexpr int32_t light_table_size = 128;
constexpr int32_t scene_file_table_size = 20;
constexpr int32_t db_angle_table_size = 1001;
constexpr int32_t vertex_face_slots = 8;

struct scene_vertex {
    vec3 pos;
    std::array<int32_t, vertex_face_slots> faces; // -1 free
    int32_t next_block;                           // first overflow block, -1 none
    // The chain's last block, so that a face is linked without walking the chain: meaningful only while
    // next_block is set, and kept by db_link_vertex_facet alone.
    int32_t last_block;
};

struct vertex_facet_block {
    std::array<int32_t, vertex_face_slots> faces;
    int32_t next_block; // -1 at the end of the chain
};

// Face flags: bits 0-1 the dominant axis of the normal.
constexpr uint8_t FACE_AXIS_MASK = 3;
constexpr uint8_t FACE_SMOOTH = 4;
// Set by the final renderer's bucketing when the face lies wholly inside the view: its activation skips
// the clipping. A render thus writes into the scene's face records.
constexpr uint8_t FACE_NO_CLIP = 8;

struct scene_face {
    uint16_t material; // 8 bits in the renderer, 16 in the installer: one field holds both
    uint8_t flags;
    std::array<int32_t, 3> v; // absolute vertex indices, in the order given
    std::array<float, 3> normal;
    float offset;    // normal . P
    float proj_area; // -(PQ x PR) on the dominant axis
    float angle_a;   // corner angle at the first vertex
    float angle_b;   // corner angle at the second vertex
};

constexpr uint32_t MAT_TRANSPARENT = 1;
constexpr uint32_t MAT_REFRACTIVE = 2;
constexpr uint32_t MAT_REFLECTIVE = 8;
// Drawn through the final renderer's transparent lists: set by the final render run for transmitting
// materials that are not traced as refracting.
constexpr uint32_t MAT_TRANS_LIST = 0x10;
constexpr uint32_t MAT_ON_SCREEN = 0x20;
constexpr uint32_t MAT_HAS_FACES = 0x40;
constexpr uint32_t MAT_HIDDEN = 0x80;
constexpr uint32_t MAT_NO_SHADOW = 0x100;
constexpr uint32_t MAT_USER_MAP = 0x200;

constexpr int32_t material_name_size = 32;

struct material {
    uint32_t flags;
    int32_t file; // scene_file index, -1 for none
    // The material editor's words.
    int32_t ptree_sel;
    int32_t ptree_button_sel;
    int32_t map_list_sel;
    int32_t pick_pixel; // hit record of the last pick, -1 none
    int32_t panel_flag;
    char name[material_name_size];
    char shader_label[material_name_size];
    char shader_file[material_name_size]; // empty: no shader
    double smooth_threshold;              // -1 unset; smooth faces only below 1
    double tex_scale;
    struct graph* graph;    // owned
    tree_node* tree;        // owned
    cpk_grid* pick_grid;    // the installer's colour-pick grid of the shader; null in the renderer
};

struct material_box {
    vec3 min, max;
};

constexpr uint8_t LIGHT_DIRECTIONAL = 0;
constexpr uint8_t LIGHT_POINT = 1;
constexpr uint8_t LIGHT_SPOT = 2;

constexpr uint8_t LIGHT_DENSITY = 2;
constexpr uint8_t LIGHT_GREY = 4;
constexpr uint8_t LIGHT_ON = 8;
constexpr uint8_t LIGHT_ATTEN = 0x20;

constexpr int32_t light_name_chars = 24;

struct light {
    uint8_t kind;
    char name[light_name_chars + 1];
    rgb_triple colour;
    vec3 pos;
    vec3 dir; // unit, from the target to the position
    vec3 target;
    double cone_deg;
    double cone_cos;
    double cone_soft;
    double shadow_density;
    double atten_near, atten_far;
    double h_dist, h_falloff;
    uint8_t shadows;
    uint8_t flags;
};

constexpr uint8_t SF_DATABASE = 1;
constexpr uint8_t SF_GS1 = 8;
constexpr uint8_t SF_DXF = 0x10;
constexpr uint8_t SF_SYN = 0x20;

constexpr int32_t scene_path_size = 256;

// The names and folders are kept whole (a save must never go under a name cut to its field); a path that
// does not fit makes Save ask for a name.
struct scene_file {
    char name[scene_path_size];
    char save_name[scene_path_size];
    uint8_t kind;
    int32_t folder_no;
    char folder[scene_path_size];
    int32_t save_folder_no;
    char save_folder[scene_path_size];
    int32_t first_vertex, last_vertex; // inclusive
    int32_t first_face, last_face;     // inclusive
    int32_t first_material, end_material;
};

// The scene's state, all of it.
extern paged_array* scene_vertex_array; // scene_vertex
extern paged_array* scene_face_array;   // scene_face
extern paged_array* vertex_block_array; // vertex_facet_block
extern int32_t scene_face_count;        // after a read; -1 after a reset

extern std::array<material, material_table_size> material_table;
extern int32_t material_count;
extern std::array<material_box, material_table_size> material_boxes;
extern std::array<int32_t, material_table_size> material_face_counts;

extern std::array<light, light_table_size> light_table;
extern int32_t light_count;

extern std::array<scene_file, scene_file_table_size> scene_file_table;
extern int32_t scene_file_count; // stops at 19: later files all land in slot 19

extern double* db_angle_table; // db_angle_table_size entries while built

// Clears n records after the current count, with empty boxes; the caller raises the count.
void db_new_materials(int32_t n);
void db_bbox_add_point(int32_t m, const vec3& p);
// Appends one triangle of object `object` with its derived fields; a degenerate one is dropped.
void db_add_facet(int32_t object, int32_t a, int32_t b, int32_t c, const vec3& P, const vec3& Q, const vec3& R,
                  int smooth);
void db_link_vertex_facet(int32_t face, int32_t vertex);
void db_angle_table_init();
void db_angle_table_free();

// Records a loaded file at the current count and raises the count, but not above 19; gives the slot.
int32_t scene_file_add(const scene_file& f);
