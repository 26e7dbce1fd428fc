// Texture trees as text: one node per line, children after their parent, five blanks of indent per level.
// The same lines stand in scene databases and in shader files. The readers read from the open text
// scanner; the writers write to an open stream, numbers in the C locale.
#pragma once

#include <cstdint>

#include "core/colour_models.h"
#include "core/file_io.h"
#include "core/matrix.h"
#include "shading/texture_tree.h"

struct material;

// Set (never cleared) by the readers; the callers clear them before a tree and turn them into MAT_* flags.
extern int seen_transparent;
extern int seen_reflective;
extern int seen_refractive;
extern int seen_user_map;

// The alert of a file that cannot be read as it stands: its name and the line.
constexpr int alert_file_malformed = 24;

// Trees read from files are at most this deep: every walk over a tree recurses.
constexpr int32_t tree_depth_max = 200;

// The image maps met while reading, for their textures to be resolved once the tree is read.
constexpr int32_t pending_map_text_size = 256;
constexpr int32_t pending_map_step = 20;

struct pending_map {
    int32_t object; // the material count when the map was read
    char name[pending_map_text_size];
    char folder_path[pending_map_text_size]; // empty when the line gives none
    int32_t folder_number;                   // -1 when the line gives none
    tree_map* node;
};

struct pending_map_queue {
    pending_map* entries;
    int32_t count;
    int32_t capacity;
};

extern pending_map_queue pending_maps;

void db_map_queue_clear();

// Readers. A tree too deep, a table longer than what is left of the file, or a number that does not read as
// a finite value (or, in a float table, as a float) abandons the read (alert 24).
tree_node* db_read_tree();
// Clears the tree flags, reads a tree and, with a material, ORs in the MAT_* flags of what was seen.
tree_node* db_read_tree_into_material(material* m);
tree_node* db_read_leaf();
tree_node* db_read_checker();
tree_node* db_read_map();

// Writers. A missing node, or one of no known kind, is written as a leaf of the defaults, so that the
// lines read back as a whole tree; a number that is not finite is written as the nearest one that reads
// back (an infinity as the largest float, a NaN as 0). A map without a texture is written with the
// picture name it keeps; one that holds neither leaves its place to its child.
void db_write_tree(fio_stream& out, int depth, const tree_node* node);
void db_write_checker(fio_stream& out, int depth, const tree_checker* node);
void db_write_leaf(fio_stream& out, int depth, const tree_leaf* node);
void db_write_turbulent(fio_stream& out, int depth, const tree_turbulent* node);
void db_write_map(fio_stream& out, int depth, const tree_map* node);
// "%5.1f  " for a whole number of +0 or more, "%7.6f  " otherwise.
void db_write_number(fio_stream& out, double v);
// Three "%7.6f  " and four blanks.
void db_write_vector(fio_stream& out, const vec3& v);
// Three "%d  " and four blanks.
void db_write_int_triple(fio_stream& out, const rgb_triple& c);
// printf onto the stream, but in the C locale whatever the process's locale, so that every file writes a
// decimal point: every conversion (d i u x X o c s p %, and f F e E g G without the '#' flag) with its
// flags, width and precision, numbers through std::to_chars. False once a write failed.
bool db_printf(fio_stream& out, const char* format, ...) __attribute__((format(printf, 2, 3)));

// Normalises the refraction index and derives the flag word; 1 when the word changed.
int db_shading_flags(shading& s);

// Texture names replaced in map lines while a shader is captured: at most 50 pairs, 31 characters each.
constexpr int32_t rename_pairs_max = 50;
constexpr int32_t rename_name_size = 32;
void db_rename_add(const char* old_name, const char* new_name);
void db_rename_clear();
