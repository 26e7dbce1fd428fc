/*
 * Builds a shader graph in memory: each typed maker goes through node, which appends to g_, and
 * then fills in the fields of its kind. Links come after both of their nodes, since link works on
 * the node pointers. The builder owns the graph until take hands it over. The free functions make
 * separate texture tree nodes, which qm4 can bind to graph nodes and write stores along with the
 * graph.
 */
#include "shader_builder.h"

#include <algorithm>

#include "core/memory.h"
#include "shading/qsd_file.h"

shader_builder::shader_builder() : g_(graph_new()) {}

shader_builder::~shader_builder() { graph_free(g_); }

// g_ is cleared so that the destructor does not free the caller's graph. node and write work on
// g_, so they are to be called before this.
graph* shader_builder::take() {
    graph* g = g_;
    g_ = nullptr;
    return g;
}

graph_node* shader_builder::node(int32_t id, int32_t type, double value) {
    graph_node* n = graph_new_node();
    n->id = id;
    n->type = type;
    n->value = value;
    graph_append_node(g_, n);
    return n;
}

graph_node* shader_builder::slider(int32_t id, double minimum, double maximum, double value) {
    graph_node* n = node(id, GRAPH_SCROLLBAR, value);
    n->data.minimum = minimum;
    n->data.maximum = maximum;
    return n;
}

graph_node* shader_builder::function(int32_t id, int32_t code) {
    graph_node* n = node(id, GRAPH_FUNCTION);
    n->subtype = code;
    return n;
}

graph_node* shader_builder::colour(int32_t id, rgb_triple rgb, int32_t out_format, int32_t in_format) {
    graph_node* n = node(id, GRAPH_PICKER);
    n->data.channels = {rgb.red, rgb.green, rgb.blue};
    n->out_format = out_format;
    n->in_format = in_format;
    return n;
}

graph_node* shader_builder::compass(int32_t id, int32_t angle) {
    // The angle is kept both as the node's value and in the two entries of data.angle, which have
    // to agree.
    graph_node* n = node(id, GRAPH_COMPASS, angle);
    n->data.angle = {angle, angle};
    return n;
}

graph_node* shader_builder::table(int32_t id, double minimum, double maximum, std::initializer_list<double> values,
                                  int32_t in_format) {
    graph_node* n = node(id, GRAPH_TABLE);
    n->data.minimum = minimum;
    n->data.maximum = maximum;
    n->data.count = static_cast<int32_t>(values.size());
    n->data.dims = 1;
    n->in_format = in_format;
    // An empty list allocates nothing and leaves a count of 0. Otherwise the values are copied,
    // because the list's own storage does not outlive the call.
    if (values.size()) {
        n->table = static_cast<double*>(mem_alloc(sizeof(double) * values.size()));
        std::copy(values.begin(), values.end(), n->table);
    }
    return n;
}

graph_node* shader_builder::qm4(int32_t id, int32_t type, tree_node* bound, int32_t association_slot) {
    graph_node* n = node(id, type);
    n->tree = bound;
    // On a tree-type node this field carries the association slot, not a colour format.
    n->in_format = association_slot;
    return n;
}

// A link sits in two chains at once: the owner's inputs through next_in and the source's outputs
// through next_out. It is added at the end of both, which keeps the order of the calls.
graph_link* shader_builder::link(graph_node* source, graph_node* owner, int32_t slot) {
    graph_link* last = owner->inputs;
    while (last && last->next_in) last = last->next_in;
    graph_link* l = graph_add_input(owner, last, source->id, slot);
    l->source = source;
    // Holding the address of the pointer lets a source without outputs be handled like any other.
    graph_link** end = &source->outputs;
    while (*end) end = &(*end)->next_out;
    *end = l;
    return l;
}

int shader_builder::write(const std::string& path, const tree_node* tree) const {
    return qsd_write_file(g_, tree, path.c_str());
}

tree_leaf* shader_leaf(rgb_triple diffuse) {
    auto* e = static_cast<tree_leaf*>(tree_new_node('e'));
    e->shade.diffuse = diffuse;
    // Only this flag is raised; the others stay as the new node has them.
    e->shade.flags |= SHADE_DIFFUSE;
    return e;
}

tree_checker* shader_checker(tree_node* child, tree_node* child2) {
    auto* c = static_cast<tree_checker*>(tree_new_node('c'));
    c->child = child;
    c->child2 = child2;
    c->cell = {1, 1, 1};
    c->cell_inv = {1, 1, 1};
    c->half_span = {0.5, 0.5, 0.5};
    return c;
}

tree_map* shader_map(tree_node* child) {
    auto* m = static_cast<tree_map*>(tree_new_node('m'));
    m->child = child;
    m->map_flags = MAP_SHADER | MAP_KEEP_U;
    m->normal = {0, 0, 1};
    // The u axis, the v axis and the normal are at right angles, with u cross v giving the normal;
    // the rotated axes start out equal to the plain ones.
    m->u_axis = m->rot_u = {1, 0, 0};
    m->v_axis = m->rot_v = {0, 1, 0};
    m->size_u = m->ref_size_u = 1;
    m->size_v = m->ref_size_v = 1;
    m->projection = 8;
    return m;
}

tree_turbulent* shader_turbulence(tree_node* child) {
    auto* t = static_cast<tree_turbulent*>(tree_new_node('t'));
    t->child = child;
    t->scale = {1, 1, 1};
    t->amplitude = 0.5;
    return t;
}

float* shader_tree_table(std::initializer_list<float> values) {
    // Room for at least one float is asked for, so an empty list does not turn into a request for
    // 0 bytes.
    auto* t = static_cast<float*>(mem_alloc(sizeof(float) * std::max<size_t>(values.size(), 1)));
    std::copy(values.begin(), values.end(), t);
    return t;
}
