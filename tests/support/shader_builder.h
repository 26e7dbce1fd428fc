// Shader graphs made in code for the shader-control and material-editor tests: nodes by id, links by
// slot, and tree-type nodes bound to the nodes of a texture tree made here or by the scene builder.
// Written through qsd_write_file, a built shader reads back as any other shader file does.
//
// A source's output links keep the order in which they were made (a file read back gives its own order);
// each node's input links keep theirs.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>

#include "core/colour_models.h"
#include "shading/graph.h"
#include "shading/texture_tree.h"

class shader_builder {
public:
    shader_builder();
    ~shader_builder(); // frees the graph unless it was taken
    shader_builder(const shader_builder&) = delete;
    shader_builder& operator=(const shader_builder&) = delete;

    graph* get() const { return g_; }
    // The graph is the caller's from now on.
    graph* take();

    graph_node* node(int32_t id, int32_t type, double value = 0.0);
    graph_node* constant(int32_t id, double value) { return node(id, GRAPH_CONSTANT, value); }
    graph_node* slider(int32_t id, double minimum, double maximum, double value);
    graph_node* function(int32_t id, int32_t code);
    // A swatch: out_format 1 passes its channels / 255, 0 its hue, lightness and saturation; in_format the
    // same for what it receives.
    graph_node* colour(int32_t id, rgb_triple rgb, int32_t out_format = 1, int32_t in_format = 1);
    graph_node* compass(int32_t id, int32_t angle);
    graph_node* table(int32_t id, double minimum, double maximum, std::initializer_list<double> values,
                      int32_t in_format = 0);
    // A tree-type node bound to `bound` in memory, at that association slot (the order in which a shader
    // file's association reaches the tree's nodes).
    graph_node* qm4(int32_t id, int32_t type, tree_node* bound, int32_t association_slot);
    // A link from source into the owner's input slot.
    graph_link* link(graph_node* source, graph_node* owner, int32_t slot);

    // 1 when the graph and that tree were written.
    int write(const std::string& path, const tree_node* tree) const;

private:
    graph* g_;
};

// Tree nodes with the defaults of a new node. A map belongs to the shader (its graph binds it).
tree_leaf* shader_leaf(rgb_triple diffuse);
tree_checker* shader_checker(tree_node* child, tree_node* child2);
tree_map* shader_map(tree_node* child);
tree_turbulent* shader_turbulence(tree_node* child);
// A table of floats owned by the tree (mem_alloc), as a reader leaves it.
float* shader_tree_table(std::initializer_list<float> values);
