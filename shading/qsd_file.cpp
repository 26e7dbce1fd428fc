/*
 * Reads and writes shader files, which hold a graph of linked nodes, a texture tree, or both.
 * qsd_read_file tells the layouts apart by their '!' marks and builds graph and tree under owner
 * objects, so a read that breaks off frees what it had. Once both parts are read, qsd_associate
 * walks the tree and binds the graph's tree-type nodes to it through tab_ass. Writing gives nodes
 * distinct ids as far as ids last, and works on a temporary file that is committed to the target
 * at the end.
 */
#include "shading/qsd_file.h"

#include <cfloat>
#include <cmath>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/file_io.h"
#include "core/folders.h"
#include "core/memory.h"
#include "core/messages.h"
#include "core/program.h"
#include "core/strings.h"
#include "core/text_scanner.h"
#include "core/units.h"
#include "scene/shader_attach.h"
#include "scene/tree_lines.h"
#include "shading/graph.h"
#include "shading/graph_compile.h"
#include "shading/qsd_old_layout.h"
#include "shading/texture_tree.h"

// The file being read, for the alerts; qsd_read_file sets it before parsing begins.
char qsd_path[qsd_path_size] = "";
// The tree-type nodes indexed by their in_format, which for them is the position in the tree walk.
// tab_ass_pos is the next position to be bound.
std::array<graph_node*, qsd_association_slots> tab_ass{};
int32_t tab_ass_pos = 0;

namespace {

constexpr int alert_cannot_find = 10;
constexpr int alert_cannot_create = 21;
constexpr int alert_node_id = 46;

[[noreturn]] void malformed() {
    err_format(alert_file_malformed, qsd_path, scan_line);
    read_fail(alert_file_malformed);
}

// graph_id_max itself is still a valid id.
bool id_in_table(int32_t id) { return id >= 0 && id <= graph_id_max; }

void bad_id(int32_t id) {
    err_format(alert_node_id, id);
    err_alert(0);
}

// Frees the graph on whatever way the reader is left. Ownership is handed over by setting the
// pointer to null, which goes for the two owners below as well.
struct graph_owner {
    graph* g = nullptr;
    ~graph_owner() { graph_free(g); }
};

struct node_owner {
    graph_node* n;
    ~node_owner() { graph_free_node(nullptr, n); }
};

struct tree_owner {
    tree_node* t = nullptr;
    ~tree_owner() { tree_free(t); }
};

// The flag is the shader file's only while its tree is read, however that ends.
struct shader_tree_flag {
    shader_tree_flag() { tree_from_shader_file = 1; }
    ~shader_tree_flag() { tree_from_shader_file = 0; }
};

tree_node* read_shader_tree(material* m) {
    // Entries left from an earlier read would otherwise be resolved together with this tree's
    // maps.
    db_map_queue_clear();
    shader_tree_flag flag;
    tree_node* tree = db_read_tree_into_material(m);
    db_load_map_textures();
    // The maps are resolved; entries left in the queue would point into a tree its caller may free.
    db_map_queue_clear();
    return tree;
}

// A count read from the file, refused outside 0..max.
int32_t bounded_count(int32_t max) {
    const int32_t n = scan_int();
    // Refused before the number can size an allocation or drive a loop.
    if (n < 0 || n > max) malformed();
    return n;
}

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
    // The file holds one angle, which fills both elements; write_node writes back the first.
    case 9: d.angle[0] = d.angle[1] = scan_int(); break;
    case GRAPH_TABLE: {
        d.minimum = scan_real();
        d.maximum = scan_real();
        d.dims = scan_int();
        d.count = bounded_count(qsd_table_max);
        d.entry = 0;
        // An empty table still gets room for one value, so the allocation is not for zero bytes.
        n->table = static_cast<double*>(mem_alloc(sizeof(double) * static_cast<size_t>(d.count ? d.count : 1)));
        // If the file ends early, the remaining entries become 0.0 instead of staying
        // uninitialised.
        for (int32_t i = 0; i < d.count; ++i) n->table[i] = scan_at_end ? 0.0 : scan_real();
        break;
    }
    default: break;
    }
}

// What was read of the file: the graph is handed out only with ok set.
struct read_result {
    tree_owner tree;
    int ok = 0;
};

void read_tree_part(graph* g, tree_node** tree_out, material* m, read_result& r) {
    // A caller without tree_out wants the graph alone: the tree text is passed over and the graph
    // is accepted unbound.
    if (!tree_out) {
        db_skip_tree_collect_maps();
        r.ok = 1;
        return;
    }
    r.tree.t = read_shader_tree(m);
    if (!r.tree.t) return;
    if (qsd_associate(g, r.tree.t)) {
        r.ok = 1;
        return;
    }
    // On a mismatch the tree stays in r and still reaches the caller, while ok remains 0 and the
    // graph is withheld.
    err_format(alert_shader_mismatch, qsd_path);
    err_alert(0);
}

// The current layout after the banner; the tree is read (or skipped) when its "!" line follows the
// node blocks.
void read_current_layout(graph* g, tree_node** tree_out, material* m, read_result& r) {
    // Name and label are optional, and an opening quote shows that they are there.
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
    // Links are resolved after the last node is read, because a node may name a source that stands
    // later in the file.
    graph_resolve_links(g);
    // Without a tree part ok stays 0, so the graph is not returned even to a caller that asked for
    // nothing else.
    if (scan_peek_nonblank() != '!') return;
    scan_getc();
    read_tree_part(g, tree_out, m, r);
}

// A file of the older editor: the graph only, its tree compiled from it when one is asked for.
void read_older_layout(graph* g, tree_node** tree_out, read_result& r) {
    if (!qsd_read_old_layout(g) || !qsd_link_old_graph(g)) return;
    std::array<int32_t, 4>& picker = g->picker_rect;
    if (g->shader_type == 1 && picker[0] < g->window_rect[2] && picker[1] < g->window_rect[3]) {
        picker[0] = 22;
        picker[1] = 45;
    }
    if (!tree_out) {
        r.ok = 1;
        return;
    }
    r.tree.t = graph_compile_tree(g);
    r.ok = r.tree.t != nullptr;
}

// ---- Writing

// Names are written between double quotes, which a name cannot hold, and end at a line end.
std::string quotable(const char* name) {
    std::string s(name ? name : "");
    for (char& c : s) {
        if (c == '"') c = '\'';
        else if (c == '\n' || c == '\r') c = ' ';
    }
    return s;
}

// What is no number is written as the nearest one that reads back.
double written_value(double v) {
    if (std::isnan(v)) return 0;
    if (std::isinf(v)) return v > 0 ? FLT_MAX : -FLT_MAX;
    return v;
}

// Values as the shader panel shows them.
const char* number_text(double v) { return units_format_number(-1, written_value(v)); }

void write_number_line(fio_stream& out, double v) { db_printf(out, "   %s\n", number_text(v)); }

void write_pair_line(fio_stream& out, double a, double b) {
    db_printf(out, "   %s ", number_text(a));
    db_printf(out, "%s\n", number_text(b));
}

// The number of link entries written for a tree-type node; -1 means that there is no fixed number.
// A turbulence node fed by two tables has 13.
int32_t qm4_slot_count(const graph_node* n) {
    switch (n->type) {
    case GRAPH_QM4_LEAF: return 19;
    case GRAPH_QM4_TURBULENCE: {
        int32_t tables = 0;
        for (const graph_link* l = n->inputs; l; l = l->next_in)
            if (l->source && l->source->type == GRAPH_TABLE) ++tables;
        return 11 + tables;
    }
    case GRAPH_QM4_CHECKER: return 22;
    case GRAPH_QM4_MAP: return 43;
    default: return -1;
    }
}

// The id each node is written with. A link is written as its source's id and read back to the last node
// of that id, so a node whose id an earlier node holds is written with an unused one, which the links it
// feeds then name: the graph reads back linked as it is. When the ids run out the node keeps its own.
using written_ids = std::unordered_map<const graph_node*, int32_t>;

written_ids ids_to_write(const graph* g) {
    written_ids ids;
    std::unordered_set<int32_t> taken;
    int32_t next = graph_unused_id(g);
    for (const graph_node* n = g->nodes; n; n = n->next) {
        const bool unique = taken.insert(n->id).second;
        // With ids 3, 5, 3 and 6 as the first unused id, the third node is written as 6. Once next
        // is negative the ids have run out and duplicates keep their own.
        ids[n] = unique || next < 0 ? n->id : next++;
        if (next > graph_id_max) next = -1;
    }
    return ids;
}

const written_ids no_ids;

int32_t link_source_id(const graph_link* l, const written_ids& ids) {
    // A link whose source was not found keeps the id it was read with, so saving does not lose it.
    if (!l->source) return l->source_id;
    const auto at = ids.find(l->source);
    return at != ids.end() ? at->second : l->source->id;
}

void write_links(const graph_node* node, fio_stream& out, const written_ids& ids);

// The file carries no field names, so the order here must match qsd_read_node and read_type_data
// exactly.
void write_node(fio_stream& out, const graph_node* n, const written_ids& ids) {
    db_printf(out, "> %d %d %d %d", ids.at(n), n->type, n->subtype, n->namekind);
    if (n->namekind == 1) db_printf(out, " \"%s\"", quotable(n->name).c_str());
    db_printf(out, "\n   %d %d %d %d\n", n->rect[0], n->rect[1], n->rect[2], n->rect[3]);
    write_links(n, out, ids);
    db_printf(out, "   %d %d\n   %d %d\n", n->in_format, n->out_format, n->pictures[0], n->pictures[1]);
    write_number_line(out, n->value);
    const graph_node_data& d = n->data;
    switch (n->type) {
    case 1: db_printf(out, "   %d %d %d\n", d.channels[0], d.channels[1], d.channels[2]); break;
    case 4: write_pair_line(out, d.minimum, d.maximum); break;
    case 5: write_number_line(out, d.limit); break;
    case 7: db_printf(out, "   \"%s\"\n", quotable(d.picture).c_str()); break;
    case 9: db_printf(out, "   %d\n", d.angle[0]); break;
    case GRAPH_TABLE: {
        write_pair_line(out, d.minimum, d.maximum);
        // Without a table the count is written as 0, so that it agrees with the number of values
        // that follow.
        const int32_t count = n->table ? d.count : 0;
        db_printf(out, "   %d %d\n  ", d.dims, count);
        for (int32_t i = 0; i < count; ++i) db_printf(out, " %s", number_text(n->table[i]));
        db_printf(out, "\n");
        break;
    }
    default: break;
    }
}

void write_banner(fio_stream& out) {
    // The leading '!' is what makes qsd_read_file take the file for the current layout.
    db_printf(out, "!# Quilvar shader file - Tessor %s\n", g_profile.installer ? "1990-96" : "1995");
}

} // namespace

graph_node* qsd_read_node() {
    // The mark is left unread when it is not '>', so the caller can test it for the '!' of the
    // tree part.
    if (scan_peek_nonblank() != '>') return nullptr;
    if (!graph_ids) graph_clear_ids();
    scan_getc();
    // Holds the node while its fields are read, so that it is freed if the reading is broken off.
    node_owner own{graph_new_node()};
    graph_node* n = own.n;
    n->id = scan_int();
    n->type = scan_int();
    n->subtype = scan_int();
    n->namekind = scan_int();
    if (!id_in_table(n->id)) {
        // The node is kept in the graph but not entered in graph_ids, so links cannot find it by
        // this id.
        bad_id(n->id);
    } else {
        graph_ids[n->id].node = n;
        if (n->id > graph_max_id) graph_max_id = n->id;
    }
    if (n->namekind == 1) scan_word(n->name);
    for (int32_t& v : n->rect) v = scan_int();
    const int32_t slots = bounded_count(qsd_slots_max);
    graph_link* last = nullptr;
    // k counts the empty entries too, so gaps survive: entries 7 -1 9 make links at slots 0 and 2.
    for (int32_t k = 0; k < slots && !scan_at_end; ++k) {
        const int32_t source = scan_int();
        if (source < 0 || scan_at_end) continue;
        if (!id_in_table(source)) {
            bad_id(source);
            continue;
        }
        ++graph_ids[source].uses;
        last = graph_add_input(n, last, source, k);
    }
    n->in_format = scan_int();
    n->out_format = scan_int();
    for (int32_t& p : n->pictures) p = scan_int();
    n->value = scan_real();
    read_type_data(n);
    own.n = nullptr;
    return n;
}

graph* qsd_read_file(const char* path, tree_node** tree_out, material* m) {
    text_copy(qsd_path, path, qsd_path_size);
    // Cleared first, so that the early returns leave the caller a defined pointer.
    if (tree_out) *tree_out = nullptr;
    if (!path) return nullptr;
    graph_owner own;
    read_result r;
    bool opened = true;
    // A return inside the lambda leaves just the lambda; the outcome is carried out by opened, own
    // and r.
    scan_guarded([&] {
        if (!scan_open_file(path)) {
            opened = false;
            return;
        }
        scan_end_ok = 1;
        own.g = graph_new();
        // Ids of a graph read earlier must be gone before the new nodes and links are entered.
        graph_clear_ids();
        if (scan_peek_nonblank() != '!') {
            read_older_layout(own.g, tree_out, r);
            return;
        }
        scan_getc();
        // A second '!' right after the banner means a tree without a graph, as qsd_write_file
        // writes when g is null. The tree then goes out through tree_out and the function returns
        // null.
        if (scan_peek_nonblank() == '!') {
            scan_getc();
            if (tree_out) r.tree.t = read_shader_tree(m);
            else db_skip_tree_collect_maps();
            return;
        }
        read_current_layout(own.g, tree_out, m, r);
    });
    // The older layout's nodes are gone with a graph that is not handed out.
    qsd_old_reset();
    if (!opened) {
        err_format(alert_cannot_find, path);
        err_alert(0);
        return nullptr;
    }
    // The tree is handed over whether or not the graph is accepted, so a caller has to take care
    // of it even when the result is null.
    if (tree_out) {
        *tree_out = r.tree.t;
        r.tree.t = nullptr;
    }
    if (!r.ok) return nullptr;
    graph* g = own.g;
    own.g = nullptr;
    text_copy(g->file_name, path, graph_name_size);
    return g;
}

// ---- Writing

void qsd_write_links(const graph_node* node, fio_stream& out) { write_links(node, out, no_ids); }

namespace {

void write_links(const graph_node* node, fio_stream& out, const written_ids& ids) {
    // For a node with a fixed count the list is padded with -1: links at slots 0 and 3 give two
    // ids with two -1 between them, then -1 up to the count. Other nodes write their links without
    // gaps, so slots 0 and 2 read back as 0 and 1.
    std::vector<int32_t> entries;
    const int32_t fixed = qm4_slot_count(node);
    for (const graph_link* l = node->inputs; l; l = l->next_in) {
        // Each link at its slot; one that comes out of order takes the next entry, so that none is lost.
        if (fixed >= 0)
            while (static_cast<int32_t>(entries.size()) < l->slot) entries.push_back(-1);
        entries.push_back(link_source_id(l, ids));
    }
    while (static_cast<int32_t>(entries.size()) < fixed) entries.push_back(-1);
    db_printf(out, "    %d", static_cast<int32_t>(entries.size()));
    for (int32_t id : entries) db_printf(out, " %d", id);
    db_printf(out, "\n");
}

} // namespace

int qsd_write_file(const graph* g, const tree_node* tree, const char* path) {
    if (!g && !tree) return 0;
    const std::string actual = path ? file_actual_name(path) : std::string();
    // When no actual name is found, the path is used as given. A null path leaves the target
    // empty, which ends in the alert below.
    const std::string target = actual.empty() ? std::string(path ? path : "") : actual;
    fio_stream out;
    std::string tmp;
    bool written = !target.empty() && fio_save_begin(out, target, "qvlqsd%d.tmp", tmp);
    if (written) {
        write_banner(out);
        if (g) {
            db_printf(out, "\"%s\" \"%s\"\n", quotable(g->name).c_str(), quotable(g->label).c_str());
            for (const auto* r : {&g->window_rect, &g->picker_rect})
                db_printf(out, "%d %d %d %d\n", (*r)[0], (*r)[1], (*r)[2], (*r)[3]);
            db_printf(out, "%lf %lf %lf\n%d\n", written_value(g->reals[0]), written_value(g->reals[1]), written_value(g->reals[2]),
                      g->shader_type);
            const written_ids ids = ids_to_write(g);
            for (const graph_node* n = g->nodes; n; n = n->next) write_node(out, n, ids);
        }
        if (tree) {
            // This '!' is what the reader looks for behind the last node, or straight after the
            // banner when there is no graph.
            db_printf(out, "!#\n");
            db_write_tree(out, 0, tree);
        }
        written = fio_save_commit(out, tmp, target);
    }
    if (written) return 1;
    err_format(alert_cannot_create, path ? path : "");
    err_alert(0);
    return 0;
}

// ---- Association

int qsd_associate_check(int32_t type) {
    // Looks at the next position without moving on; a position outside the table or without a node
    // fails the check.
    const graph_node* n = tab_ass_pos >= 0 && tab_ass_pos < qsd_association_slots ? tab_ass[size_t(tab_ass_pos)] : nullptr;
    return n && n->type == type ? 1 : 0;
}

namespace {

void bind_current(tree_node* t) {
    // Indexes without a test of its own, so qsd_associate_check must have succeeded just before.
    tab_ass[size_t(tab_ass_pos)]->tree = t;
    ++tab_ass_pos;
}

void unbind_all(graph* g) {
    for (graph_node* n = g->nodes; n; n = n->next)
        if (n->type >= GRAPH_QM4_LEAF && n->type <= GRAPH_QM4_MAP) n->tree = nullptr;
}

} // namespace

// Visits a node, then the subtree of child2, then child, and the in_format numbers must follow the
// same order. A checker with two leaves takes position 0, its child2 leaf 1 and its child leaf 2.
// A null or unknown node ends its branch as a success.
int qsd_associate_walk(tree_node* n) {
    while (n) {
        switch (n->kind) {
        case 'c': {
            if (!qsd_associate_check(GRAPH_QM4_CHECKER)) return 0;
            bind_current(n);
            auto* c = static_cast<tree_checker*>(n);
            if (!qsd_associate_walk(c->child2)) return 0;
            n = c->child;
            break;
        }
        case 'e':
            if (!qsd_associate_check(GRAPH_QM4_LEAF)) return 0;
            bind_current(n);
            return 1;
        case 't':
            if (!qsd_associate_check(GRAPH_QM4_TURBULENCE)) return 0;
            bind_current(n);
            n = static_cast<tree_turbulent*>(n)->child;
            break;
        case 'm': {
            auto* map = static_cast<tree_map*>(n);
            // Unlike the other kinds, a map need not have a graph node. One that is not flagged,
            // or does not match the next position, is passed over without using that position up.
            if ((map->map_flags & MAP_SHADER) && qsd_associate_check(GRAPH_QM4_MAP)) bind_current(n);
            n = map->child;
            break;
        }
        default: return 1;
        }
    }
    return 1;
}

int qsd_associate(graph* g, tree_node* tree) {
    if (!g || !tree) return 1;
    tab_ass.fill(nullptr);
    // Bindings from an earlier tree are dropped first, since that tree may be gone by now.
    unbind_all(g);
    int fits = 1;
    for (graph_node* n = g->nodes; n && fits; n = n->next) {
        if (n->type < GRAPH_QM4_LEAF || n->type > GRAPH_QM4_MAP) continue;
        const int32_t s = n->in_format;
        // Two nodes claiming one position, or a position outside the table, mean that the graph
        // cannot fit.
        if (s < 0 || s >= qsd_association_slots || tab_ass[size_t(s)]) fits = 0;
        else tab_ass[size_t(s)] = n;
    }
    tab_ass_pos = 0;
    if (fits) fits = qsd_associate_walk(tree);
    // A walk that fails halfway has already bound some nodes; clearing them avoids a partly bound
    // graph.
    if (!fits) unbind_all(g);
    return fits;
}
