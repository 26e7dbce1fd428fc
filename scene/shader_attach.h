// What follows the reading of texture trees: the image file of every queued map node is found, registered
// and loaded, and every object gets the graph of the shader file it names, bound to the part of its tree
// that came from that shader, whose own maps are re-pointed to the textures the shader file names.
//
// Texture and shader names come from files: only plain file names are looked up. An object tree and a
// shader file that disagree about their image maps (as after a newer version of the shader was installed)
// are outside data, not an internal error: the object stays without a graph, alert 83 names the shader,
// and the load goes on.
#pragma once

#include <array>
#include <cstdint>
#include <string>

struct material;
struct tree_node;

constexpr int alert_picture_missing = 14;
constexpr int alert_shader_mismatch = 83;

// The texture names of the 'm' lines of the shader file being read. The table keeps 19 names: the 20th
// and later all land in the last slot, and `seen` counts every one.
constexpr int32_t shader_map_slots = 20;
struct shader_map_name_table {
    std::array<std::string, shader_map_slots> names;
    int32_t count = 0; // stops at shader_map_slots - 1
    int32_t seen = 0;
};
extern shader_map_name_table shader_map_names;

// Resolves, registers and loads the texture of every queued map node, in queue order; the queue stays. A
// name that is refused (alert 14) stays in its node, without a texture, to be written back.
void db_load_map_textures();
// Attaches the shader named by the material's shader_file. With `replace` (a database just read) the
// shader's maps in the material's tree are found below the user's own maps and re-pointed first.
void traite_block_map(material* m, int replace);
// Re-points the queued map nodes of the walk from `node` to the collected shader map names from `start`
// on: name, shaders folder and the shader's flag. 0, with nothing changed, when a map has no queue entry
// or the walk needs more names than were collected.
int rec_block_map_name(tree_node* node, int32_t start);
// Adds the number of image maps of the subtree to *counter (when not null).
void db_count_maps(const tree_node* node, int32_t* counter);
// With the scanner on the first line of a shader file's tree: empties the names, then collects the texture
// name of every 'm' line up to the first leaf line, which stays unread.
void db_skip_tree_collect_maps();
// The same for the lines after a split line, without emptying the names.
void db_skip_subtree_collect_maps();
// When the shader library list is available, every object with a shader file shows that shader's label
// in the interface language (cut to 31 characters); an object whose shader the list lacks keeps its label.
void db_translate_shader_names();
