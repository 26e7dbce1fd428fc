/*
 * Reads a shader file into an editable graph and, when asked, the texture tree it renders with.
 * The leading "!" marks pick one of three paths: a graph followed by its tree, a tree alone, or
 * the older layout, whose tree is compiled from the graph. Everything is read inside one scanner
 * guard, and a graph leaves here only when the success flag was set at the end of its path;
 * otherwise its owner object frees it. Links are resolved after the last node block, and the
 * graph's tree-type nodes are then bound to the tree by walking it in slot order.
 */
#include "shading/shader_file.h"

#include <array>
#include <cstring>

#include "core/file_io.h"
#include "core/memory.h"
#include "core/messages.h"
#include "core/strings.h"
#include "core/text_scanner.h"
#include "scene/shader_attach.h"
#include "scene/tree_lines.h"
#include "shading/graph.h"
#include "shading/graph_compile.h"
#include "shading/qsd_old_layout.h"
#include "shading/texture_tree.h"

char qsd_path[qsd_path_size] = "";

namespace {

constexpr int alert_cannot_find = 10;
constexpr int alert_node_id = 46;
// No node has more input slots than this; a larger count is no shader file.
constexpr int32_t slots_max = graph_id_max + 1;

[[noreturn]] void malformed() {
    err_format(alert_file_malformed, qsd_path, scan_line);
    read_fail(alert_file_malformed);
}

// Gives a ceiling for counts read from the file. When the size cannot be had it is INT64_MAX, so a
// check against it rejects nothing; a position past the end counts as 0 left.
int64_t bytes_left() {
    const int64_t size = g_scanner.fd >= 0 ? fio_size(g_scanner.fd) : -1;
    if (size < 0) return INT64_MAX;
    const int64_t left = size - scan_tell();
    return left < 0 ? 0 : left;
}

// Frees the graph on leaving qsd_read_file unless g was set to null first, which is how the graph
// is handed to the caller.
struct graph_owner {
    graph* g = nullptr;
    ~graph_owner() { graph_free(g); }
};

// Holds a node that is in no list yet, hence the null graph in the free call. Setting n to null
// passes the node on.
struct node_owner {
    graph_node* n;
    ~node_owner() { graph_free_node(nullptr, n); }
};

// The flag is the shader file's only while its tree is read, however that ends.
struct shader_tree_flag {
    shader_tree_flag() { tree_from_shader_file = 1; }
    ~shader_tree_flag() { tree_from_shader_file = 0; }
};

// The map queue is emptied before the tree is read, so that maps queued earlier do not join the
// load that follows.
tree_node* read_shader_tree(material* m) {
    db_map_queue_clear();
    shader_tree_flag flag;
    tree_node* tree = db_read_tree_into_material(m);
    db_load_map_textures();
    return tree;
}

// The fields read must match the node's type exactly, because the words are not labelled: one read
// too many or too few shifts everything after it. Types without a case have no extra words.
void read_type_data(graph_node* n) {
    graph_node_data& d = n->data;
    switch (n->type) {
    case 1:
        for (int32_t& c : d.channels) c = scan_int();
        break;
    case 4:
        d.minimum = scan_real();
        d.maximum = scan_real();
        break;
    case 5: d.limit = scan_real(); break;
    case 7: scan_word(d.picture); break;
    // One integer in the file fills both copies of the angle.
    case 9: d.angle[0] = d.angle[1] = scan_int(); break;
    case GRAPH_TABLE: {
        d.minimum = scan_real();
        d.maximum = scan_real();
        d.dims = scan_int();
        d.count = scan_int();
        d.entry = 0;
        // A negative count becomes 0, and the allocation below then still holds one element, so a
        // table node's pointer does not depend on the count. The size check comes before the
        // allocation so that a huge count ends the read instead of asking for the memory.
        if (d.count < 0) d.count = 0;
        // Every value takes at least one byte of the file.
        if (d.count > bytes_left()) malformed();
        n->table = static_cast<double*>(mem_alloc(sizeof(double) * static_cast<size_t>(d.count ? d.count : 1)));
        for (int32_t i = 0; i < d.count; ++i) n->table[i] = scan_real();
        break;
    }
    default: break;
    }
}

// The current layout after the banner; the tree is read (or skipped) when its "!" line follows the
// node blocks.
void read_current_layout(graph* g, tree_node** tree_out, material* m, int* ok) {
    // The name and label are optional: a quote as the next character announces both, otherwise the
    // window rectangle starts here.
    if (scan_peek_nonblank() == '"') {
        scan_word(g->name);
        scan_word(g->label);
    }
    for (int32_t& v : g->window_rect) v = scan_int();
    for (int32_t& v : g->picker_rect) v = scan_int();
    for (double& v : g->reals) v = scan_real();
    g->shader_type = scan_int();
    while (graph_node* n = qsd_read_node()) graph_append_node(g, n);
    if (!g->nodes) return;
    // Resolving waits for the last node block because a link may name a node that stands later in
    // the file.
    graph_resolve_links(g);
    // Without the "!" line ok stays 0, and the nodes already read are freed with the graph.
    if (scan_peek_nonblank() != '!') return;
    scan_getc();
    if (tree_out) {
        *tree_out = read_shader_tree(m);
        *ok = *tree_out != nullptr;
        qsd_associate(g, *tree_out);
    } else {
        db_skip_tree_collect_maps();
        *ok = 1;
    }
}

// A file of the older editor: the graph only, its tree compiled from it when one is asked for.
void read_older_layout(graph* g, tree_node** tree_out, int* ok) {
    if (!qsd_read_old_layout(g) || !qsd_link_old_graph(g)) return;
    std::array<int32_t, 4>& picker = g->picker_rect;
    // For shader type 1 the picker is put at a fixed place when both its first coordinates lie
    // below the window's last two. With a window ending at 640, 480 a picker at 100, 60 moves to
    // 22, 45, while one at 700, 60 stays.
    if (g->shader_type == 1 && picker[0] < g->window_rect[2] && picker[1] < g->window_rect[3]) {
        picker[0] = 22;
        picker[1] = 45;
    }
    if (tree_out) {
        *tree_out = graph_compile_tree(g);
        *ok = *tree_out != nullptr;
    } else {
        *ok = 1;
    }
}

} // namespace

graph_node* qsd_read_node() {
    if (scan_peek_nonblank() != '>') return nullptr;
    // Makes the node reader usable on its own, before any file has set up the id table.
    if (!graph_ids) graph_clear_ids();
    scan_getc();
    node_owner own{graph_new_node()};
    graph_node* n = own.n;
    n->id = scan_int();
    n->type = scan_int();
    n->subtype = scan_int();
    n->namekind = scan_int();
    // A bad id is reported but the node is still read to its end, which keeps the scanner in step.
    // It enters no table, so links cannot find it. With a duplicate id the later node takes the
    // entry.
    if (n->id < 0 || n->id > graph_id_max) {
        err_format(alert_node_id, n->id);
        err_alert(0);
    } else {
        graph_ids[n->id].node = n;
        if (n->id > graph_max_id) graph_max_id = n->id;
    }
    if (n->namekind == 1) scan_word(n->name);
    for (int32_t& v : n->rect) v = scan_int();
    const int32_t slots = scan_int();
    if (slots < 0 || slots > slots_max) malformed();
    graph_link* last = nullptr;
    for (int32_t k = 0; k < slots; ++k) {
        const int32_t source = scan_int();
        // A negative source is an empty slot: it makes no link, but the slot number still
        // advances. Sources 5, -1, 7 give links in slots 0 and 2.
        if (source < 0) continue;
        // A source beyond the id table is never found: resolving the links reports it.
        if (source <= graph_id_max) ++graph_ids[source].uses;
        last = graph_add_input(n, last, source, k);
    }
    n->in_format = scan_int();
    n->out_format = scan_int();
    for (int32_t& p : n->pictures) p = scan_int();
    n->value = scan_real();
    read_type_data(n);
    // The node is complete, so ownership passes to the caller. A failure before this point frees
    // it and clears its id entry.
    own.n = nullptr;
    return n;
}

graph* qsd_read_file(const char* path, tree_node** tree_out, material* m) {
    text_copy(qsd_path, path, qsd_path_size);
    if (tree_out) *tree_out = nullptr;
    if (!path) return nullptr;
    graph_owner own;
    bool opened = true;
    int ok = 0;
    // Results leave the guarded part through opened and ok. Both keep their starting values until
    // a step proves otherwise, so a read that breaks off ends as a null graph.
    scan_guarded([&] {
        if (!scan_open_file(path)) {
            opened = false;
            return;
        }
        scan_end_ok = 1;
        own.g = graph_new();
        graph_clear_ids();
        if (scan_peek_nonblank() != '!') {
            read_older_layout(own.g, tree_out, &ok);
            return;
        }
        scan_getc();
        // Two "!" in a row mean the tree alone. ok is left at 0, so the graph is freed and null
        // returned, while the tree still reaches the caller through tree_out.
        if (scan_peek_nonblank() == '!') {
            scan_getc();
            if (tree_out) *tree_out = read_shader_tree(m);
            else db_skip_tree_collect_maps();
            return;
        }
        read_current_layout(own.g, tree_out, m, &ok);
    });
    // The older layout's nodes are gone with a graph that is not handed out.
    qsd_old_reset();
    if (!opened) {
        err_format(alert_cannot_find, path);
        err_alert(0);
        return nullptr;
    }
    if (!ok) return nullptr;
    graph* g = own.g;
    own.g = nullptr;
    text_copy(g->file_name, path, graph_name_size);
    return g;
}

namespace {

// The graph's tree-type nodes by slot, and the next slot to bind. A successful bind uses up one
// slot, so slot numbers must follow the order in which walk meets the tree nodes.
struct association {
    std::array<graph_node*, qsd_association_slots> slots{};
    int32_t pos = 0;

    // The node of the current slot when it has that type.
    graph_node* expect(int32_t type) const {
        graph_node* n = pos < qsd_association_slots ? slots[static_cast<size_t>(pos)] : nullptr;
        return n && n->type == type ? n : nullptr;
    }
    bool bind(int32_t type, tree_node* t) {
        graph_node* n = expect(type);
        if (!n) return false;
        n->tree = t;
        ++pos;
        return true;
    }

    // The second subtree of a split is bound before the first.
    bool walk(tree_node* t) {
        // A checker takes its slot before its subtrees; child2 is walked by recursion and child by
        // the loop. A checker over two leaves uses slot 0 for itself, 1 for the leaf under child2
        // and 2 for the one under child.
        while (t) {
            switch (t->kind) {
            case 'c': {
                auto* c = static_cast<tree_checker*>(t);
                if (!bind(GRAPH_QM4_CHECKER, t) || !walk(c->child2)) return false;
                t = c->child;
                break;
            }
            case 'e': return bind(GRAPH_QM4_LEAF, t);
            case 't':
                if (!bind(GRAPH_QM4_TURBULENCE, t)) return false;
                t = static_cast<tree_turbulent*>(t)->child;
                break;
            case 'm': {
                auto* map = static_cast<tree_map*>(t);
                // The result of bind is ignored here: a map without a matching graph node uses up
                // no slot and does not end the walk.
                if (map->map_flags & MAP_SHADER) bind(GRAPH_QM4_MAP, t);
                t = map->child;
                break;
            }
            default: return true;
            }
        }
        return true;
    }
};

} // namespace

int qsd_associate(graph* g, tree_node* tree) {
    if (!g || !tree) return 1;
    association a;
    for (graph_node* n = g->nodes; n; n = n->next) {
        if (n->type < GRAPH_QM4_LEAF || n->type > GRAPH_QM4_MAP) continue;
        const int32_t s = n->in_format;
        // A slot out of range or taken twice ends the call before anything is bound.
        if (s < 0 || s >= qsd_association_slots || a.slots[static_cast<size_t>(s)]) return 0;
        a.slots[static_cast<size_t>(s)] = n;
    }
    return a.walk(tree) ? 1 : 0;
}
