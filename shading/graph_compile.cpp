#include "shading/graph_compile.h"

#include <algorithm>
#include <array>
#include <cfloat>
#include <cmath>

#include "core/convert.h"
#include "core/math.h"
#include "core/memory.h"
#include "core/messages.h"
#include "materials/selection.h"
#include "scene/tree_lines.h"
#include "shading/graph.h"
#include "shading/qsd_old_layout.h"
#include "shading/texture_tree.h"
#include "ui/interface_glue.h"

int32_t compile_error = 0;
graph* compile_graph = nullptr;
int32_t compile_slot = 0;

namespace {

constexpr int alert_root_outputs = 51;
constexpr int alert_node_missing = 52;
constexpr int alert_argument_missing = 53;
constexpr int alert_link_after_parent = 54;
constexpr int alert_parent_missing = 55;
constexpr int alert_wrong_kind = 64;

// The nodes being compiled, from the top down: a link that leads back to one of them is a corrupt file,
// and so is a chain deeper than any tree may be.
std::array<graph_node*, tree_depth_max> compiling{};
int32_t compiling_depth = 0;

void show(int n) {
    err_format(n);
    err_alert(0);
}

bool is_tree_type(const graph_node* n) { return n->type >= GRAPH_QM4_LEAF && n->type <= GRAPH_QM4_MAP; }

bool is_compiling(const graph_node* n) {
    for (int32_t i = 0; i < compiling_depth; ++i)
        if (compiling[static_cast<size_t>(i)] == n) return true;
    return false;
}

// No inputs, the only link read from it, at most one output: nobody else needs the node.
bool serves_one_link(const graph_node* n) {
    const graph_id_entry* e = graph_id_at(n->id);
    return !n->inputs && e && e->node == n && e->uses == 1 && graph_output_count(n) <= 1;
}

float to_float(double v) {
    if (v > FLT_MAX) return HUGE_VALF;
    if (v < -FLT_MAX) return -HUGE_VALF;
    return static_cast<float>(v);
}

void normalise(vec3& v) {
    const double r = math_rsqrt(to_float(v.x * v.x + v.y * v.y + v.z * v.z));
    v.x *= r;
    v.y *= r;
    v.z *= r;
}

// A table node's values as floats; none from a missing node or one of another type.
float* take_table(const graph_node* source, int32_t* count) {
    *count = 0;
    if (!source || source->type != GRAPH_TABLE || !source->table || source->data.count <= 0) return nullptr;
    const int32_t n = source->data.count;
    auto* v = static_cast<float*>(mem_alloc(sizeof(float) * static_cast<size_t>(n)));
    for (int32_t i = 0; i < n; ++i) v[i] = to_float(source->table[i]);
    *count = n;
    return v;
}

void take_region_table(region_table& t, const graph_node* source) {
    t.values = take_table(source, &t.count);
    t.dims = source ? source->data.dims : 0;
}

bool from_table(const graph_link* l) { return l && l->source && l->source->type == GRAPH_TABLE; }

// After a node's arguments: unless it was met already, the parent link is at the cursor, and it is the
// last input.
void parent_check(const graph_link* cursor, const graph_node* parent, bool parent_met) {
    if (compile_error != 0) return;
    if (!parent_met) {
        if (!cursor) {
            compile_error = alert_argument_missing;
            return;
        }
        if (cursor->source != parent) {
            compile_error = alert_parent_missing;
            return;
        }
    }
    if (cursor && cursor->next_in) compile_error = alert_link_after_parent;
}

// Binds the graph node to its tree node and numbers it, or frees the tree node after a fault.
tree_node* bind(graph_node* node, tree_node* t) {
    if (compile_error > 0) {
        tree_free(t);
        return nullptr;
    }
    node->tree = t;
    node->in_format = compile_slot++;
    return t;
}

// Tree lines cannot leave a subtree empty: saved, the hole would read back as a leaf of the defaults that
// no node of the graph stands for, and the graph would no longer fit its tree. So the hole gets that leaf
// now, with a leaf node under the parent standing for it.
tree_node* default_child(graph_node* parent) {
    const int32_t id = compile_error > 0 || !compile_graph ? -1 : graph_unused_id(compile_graph);
    if (id < 0) return nullptr;
    graph_node* n = graph_new_node();
    n->id = id;
    n->type = GRAPH_QM4_LEAF;
    n->rect = parent->rect;
    n->rect[1] = static_cast<int32_t>(std::min<int64_t>(int64_t{n->rect[1]} + std::max(n->rect[3], 0), INT32_MAX));
    graph_append_node(compile_graph, n);
    if (graph_id_entry* e = graph_id_at(id)) *e = {n, 0};
    // The leaf's last input is its parent, as in every leaf the compiler reads; an id the file cannot
    // name again makes no link.
    if (parent->id >= 0 && parent->id <= graph_id_max) {
        graph_link* l = graph_add_input(n, nullptr, parent->id, 18);
        l->source = parent;
        graph_push_output(l);
        if (graph_id_entry* e = graph_id_at(parent->id); e && e->node == parent) ++e->uses;
    }
    return bind(n, tree_new_node('e'));
}

tree_node* compile_child(graph_node* node, graph_link* output) {
    graph_node* child = graph_compile_follow(output);
    tree_node* t = graph_compile_node(node, child);
    return child ? t : default_child(node);
}

// Where the parent link may come early: steps over it when it is at the cursor.
bool pass_parent(graph_link** cursor, const graph_node* parent) {
    if (!*cursor || (*cursor)->source != parent) return false;
    *cursor = (*cursor)->next_in;
    return true;
}

bool take_flag(graph_link** cursor) { return graph_take_real(cursor) > 0; }

int32_t count_nodes(const graph* g) {
    int32_t n = 0;
    for (const graph_node* k = g ? g->nodes : nullptr; k; k = k->next) ++n;
    return n;
}

bool in_graph(const graph* g, const graph_node* node) {
    for (const graph_node* k = g ? g->nodes : nullptr; k; k = k->next)
        if (k == node) return true;
    return false;
}

void unbind_all(graph* g) {
    for (graph_node* k = g->nodes; k; k = k->next)
        if (is_tree_type(k)) k->tree = nullptr;
}

} // namespace

int32_t graph_map_kind_code(int32_t choice) {
    switch (choice) {
    case 1: return 1;
    case 2: return 2;
    case 3: return 4;
    default: return 8;
    }
}

double graph_take_real(graph_link** cursor) {
    graph_link* l = *cursor;
    if (!l) {
        compile_error = alert_argument_missing;
        return 0.0;
    }
    *cursor = l->next_in;
    graph_node* s = l->source;
    if (!s || s->type != GRAPH_PRINTER) return 0.0;
    const double v = s->value;
    if (serves_one_link(s)) graph_remove_node(compile_graph, s);
    return v;
}

namespace {

// Held to 0..255 as every colour read from tree lines is, so that the tree saves as it was compiled.
int32_t take_channel(graph_link** cursor) { return std::clamp(double_to_i32(graph_take_real(cursor) * 255), 0, 255); }

} // namespace

void graph_take_colour(graph_link** cursor, rgb_triple& rgb) {
    if (!*cursor) return;
    rgb.red = take_channel(cursor);
    rgb.green = take_channel(cursor);
    rgb.blue = take_channel(cursor);
}

void graph_take_vector(graph_link** cursor, vec3& v) {
    if (!*cursor) return;
    v.x = graph_take_real(cursor);
    v.y = graph_take_real(cursor);
    v.z = graph_take_real(cursor);
}

graph_node* graph_compile_follow(graph_link* link) {
    if (!link) return nullptr;
    graph_node* n = link->owner;
    // A chain longer than the graph has nodes goes round a ring.
    int32_t limit = -1;
    for (int32_t steps = 0; n && n->type == GRAPH_ARGUMENT; ++steps) {
        if (steps == 64) limit = count_nodes(compile_graph);
        if (limit >= 0 && steps > limit) {
            compile_error = alert_wrong_kind;
            return n;
        }
        n = n->outputs ? n->outputs->owner : nullptr;
    }
    if (n && !is_tree_type(n)) compile_error = alert_wrong_kind;
    return n;
}

tree_node* graph_compile_node(graph_node* parent, graph_node* node) {
    if (!node) {
        show(alert_node_missing);
        return nullptr;
    }
    if (!is_tree_type(node)) return nullptr;
    if (is_compiling(node) || compiling_depth >= tree_depth_max) {
        compile_error = alert_wrong_kind;
        return nullptr;
    }
    compiling[static_cast<size_t>(compiling_depth++)] = node;
    tree_node* t = nullptr;
    switch (node->type) {
    case GRAPH_QM4_LEAF: t = graph_compile_leaf(parent, node); break;
    case GRAPH_QM4_TURBULENCE: t = graph_compile_turbulent(parent, node); break;
    case GRAPH_QM4_CHECKER: t = graph_compile_checker(parent, node); break;
    default: t = graph_compile_map(parent, node); break;
    }
    --compiling_depth;
    return t;
}

tree_node* graph_compile_leaf(graph_node* parent, graph_node* node) {
    auto* e = static_cast<tree_leaf*>(tree_new_node('e'));
    shading& s = e->shade;
    graph_link* c = node->inputs;
    graph_take_colour(&c, s.diffuse);
    graph_take_colour(&c, s.specular);
    graph_take_colour(&c, s.reflection);
    graph_take_colour(&c, s.transmission);
    graph_take_colour(&c, s.glow);
    s.spec_exponent = graph_take_real(&c);
    s.refr_index = graph_take_real(&c);
    s.glow_exponent = graph_take_real(&c);
    db_shading_flags(s);
    parent_check(c, parent, false);
    return bind(node, e);
}

tree_node* graph_compile_turbulent(graph_node* parent, graph_node* node) {
    auto* t = static_cast<tree_turbulent*>(tree_new_node('t'));
    graph_link* c = node->inputs;
    t->amplitude = graph_take_real(&c);
    graph_take_vector(&c, t->scale);
    graph_take_vector(&c, t->offset);
    graph_take_vector(&c, t->displace);
    // The parent link and a table link, in either order.
    bool parent_met = false, table_met = false;
    while (c) {
        if (!parent_met && c->source == parent) {
            parent_met = true;
        } else if (!table_met && from_table(c)) {
            table_met = true;
            t->table = take_table(c->source, &t->table_count);
            t->table_dims = c->source->data.dims;
        } else {
            break;
        }
        c = c->next_in;
    }
    parent_check(c, parent, parent_met);
    if (!bind(node, t)) return nullptr;
    t->child = compile_child(node, node->outputs);
    return t;
}

tree_node* graph_compile_checker(graph_node* parent, graph_node* node) {
    auto* k = static_cast<tree_checker*>(tree_new_node('c'));
    graph_link* c = node->inputs;
    graph_take_vector(&c, k->axis_u);
    graph_take_vector(&c, k->axis_v);
    graph_take_vector(&c, k->axis_w);
    graph_take_vector(&c, k->cell);
    graph_take_vector(&c, k->threshold);
    graph_take_vector(&c, k->origin);
    normalise(k->axis_u);
    normalise(k->axis_v);
    normalise(k->axis_w);
    k->cell_inv = k->cell;
    ui_vec3_reciprocal(&k->cell_inv);
    sel_node_half_extents(k);
    k->region = static_cast<uint8_t>(node->subtype == 1 ? 1 : node->subtype == 2 ? 2 : 0);
    k->smoothed = node->value > 0 ? 1 : 0;
    const bool parent_met = pass_parent(&c, parent);
    if (from_table(c)) {
        for (region_table& table : k->table) {
            if (!c) {
                compile_error = alert_argument_missing;
                break;
            }
            take_region_table(table, c->source);
            c = c->next_in;
        }
    }
    parent_check(c, parent, parent_met);
    if (!bind(node, k)) return nullptr;
    graph_link* first = node->outputs;
    // The first output's subtree is the second child.
    k->child2 = compile_child(node, first);
    k->child = compile_child(node, first ? first->next_out : nullptr);
    return k;
}

tree_node* graph_compile_map(graph_node* parent, graph_node* node) {
    auto* m = static_cast<tree_map*>(tree_new_node('m'));
    graph_link* c = node->inputs;
    graph_take_vector(&c, m->origin);
    graph_take_vector(&c, m->normal);
    graph_take_vector(&c, m->u_axis);
    graph_take_vector(&c, m->v_axis);
    m->texture = -1;
    // The shader's own map, as every map of a shader file's tree is; kept without a picture when saved,
    // so that the saved shader's graph still fits its tree.
    m->map_flags |= MAP_SHADER;
    m->picture_kept = 1;
    m->kept_folder_number = -1;
    m->angle = double_to_i32(graph_take_real(&c));
    m->size_u = m->ref_size_u = graph_take_real(&c);
    m->size_v = m->ref_size_v = graph_take_real(&c);
    m->bump = graph_take_real(&c) * 0.2;
    m->gap_u = m->ref_gap_u = graph_take_real(&c);
    m->gap_v = m->ref_gap_v = graph_take_real(&c);
    graph_take_colour(&c, m->key1);
    m->key2 = m->key1;
    if (take_flag(&c)) m->map_flags |= MAP_KEEP_U;
    if (take_flag(&c)) m->map_flags |= MAP_MIRROR_V;
    m->projection = graph_map_kind_code(double_to_i32(graph_take_real(&c)));
    if (take_flag(&c)) m->map_flags |= MAP_FRONT_ONLY;
    if (take_flag(&c)) m->map_flags |= MAP_REPEAT_U;
    if (take_flag(&c)) m->map_flags |= MAP_REPEAT_V;
    graph_take_colour(&c, m->shade.diffuse);
    graph_take_colour(&c, m->shade.specular);
    graph_take_colour(&c, m->shade.reflection);
    graph_take_colour(&c, m->shade.transmission);
    m->shade.spec_exponent = graph_take_real(&c);
    db_shading_flags(m->shade);
    sel_map_rotate_axes(m);
    if (take_flag(&c)) m->map_flags |= MAP_KEY1;
    const bool parent_met = pass_parent(&c, parent);
    if (!c || !c->source || c->source->type != GRAPH_PICTURE) {
        compile_error = alert_argument_missing;
    } else {
        graph_node* picture = c->source;
        c = c->next_in;
        const std::array<int32_t, 4>& r = picture->rect;
        const std::array<int32_t, 4>& w = compile_graph ? compile_graph->window_rect : r;
        const bool outside = r[0] < 0 || r[1] < 0 || int64_t{r[0]} + r[2] > w[2] || int64_t{r[1]} + r[3] > w[3];
        if (outside && serves_one_link(picture)) graph_remove_node(compile_graph, picture);
    }
    parent_check(c, parent, parent_met);
    if (!bind(node, m)) return nullptr;
    m->child = compile_child(node, node->outputs);
    return m;
}

tree_node* graph_compile_tree(graph* g) {
    compile_error = 0;
    compile_slot = 0;
    compile_graph = g;
    compiling_depth = 0;
    // Without its root the reader has said so already.
    graph_node* root = in_graph(g, qsd_old_root) ? qsd_old_root : nullptr;
    if (!root) return nullptr;
    if (graph_output_count(root) > 1) show(alert_root_outputs);
    tree_node* tree = nullptr;
    if (!root->outputs || !root->outputs->owner) show(alert_node_missing);
    else tree = graph_compile_node(root, root->outputs->owner);
    if (compile_error > 0) {
        show(compile_error);
        tree_free(tree);
        unbind_all(g);
        return nullptr;
    }
    // Nodes the tree does not reach keep no slot of a bound one, so that the shader saved in the current
    // layout is bound the same way when it is read back.
    for (graph_node* k = g->nodes; k; k = k->next)
        if (is_tree_type(k) && !k->tree) k->in_format = compile_slot++;
    return tree;
}
