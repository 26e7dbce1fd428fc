/*
 * Keeps graphs of nodes joined by links, with node and link records drawn from two shared pools. A
 * resolved link sits on two lists at once: its owner's inputs, chained by next_in, and its
 * source's outputs, chained by next_out. Links are first made with only the id of their source;
 * once the id table points at the nodes, graph_resolve_links turns those ids into pointers and
 * fills the output lists. Edits to a live graph must keep both lists in step, while tearing down a
 * whole graph skips that work.
 */
#include "shading/graph.h"

#include <cassert>
#include <cstring>

#include "core/memory.h"
#include "core/messages.h"
#include "images/named_images.h"
#include "materials/shader_controls.h"
#include "materials/shader_panel.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define GRAPH_POISON(p, n) ASAN_POISON_MEMORY_REGION(p, n)
#define GRAPH_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION(p, n)
#else
// The casts to void use both arguments, so builds without the sanitizer get no unused-value
// warnings.
#define GRAPH_POISON(p, n) ((void)(p), (void)(n))
#define GRAPH_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

// A row of -1 and a null name ends the table, as in the two tables below.
const keyword_row graph_type_names[] = {
    {GRAPH_PICKER, "special picker"},
    {GRAPH_PRINTER, "special printer"},
    {GRAPH_FUNCTION, "fonction"},
    {GRAPH_SCROLLBAR, "controle scrollbar"},
    {GRAPH_DIODE, "special diode"},
    {GRAPH_BUTTON, "controle button"},
    {GRAPH_PICTURE, "special picture"},
    {GRAPH_CONSTANT, "special constante"},
    {GRAPH_COMPASS, "special boussole"},
    {GRAPH_TABLE, "special table"},
    {GRAPH_AUX_FUNCTION, "special function"},
    {GRAPH_ARGUMENT, "special argument"},
    {GRAPH_NOISE, "parametre noise"},
    {GRAPH_CHECKBOX, "controle checkbox"},
    {GRAPH_COMMENT, "special comment"},
    {GRAPH_RADIO, "controle radio"},
    {GRAPH_QM4_ROTATE, "qm4 rotate"},
    {GRAPH_QM4_SCALE, "qm4 scale"},
    {GRAPH_QM4_LEAF, "qm4 leaf"},
    {GRAPH_QM4_TURBULENCE, "qm4 turbulence"},
    {GRAPH_QM4_CHECKER, "qm4 checker"},
    {GRAPH_QM4_MAP, "qm4 magicmap"},
    {-1, nullptr},
};

const keyword_row graph_function_names[] = {
    {GRAPH_FN_ADD, "fonction +"},   {GRAPH_FN_SUB, "fonction -"},   {GRAPH_FN_DIV, "fonction /"},
    {GRAPH_FN_MUL, "fonction *"},   {GRAPH_FN_SIN, "fonction sin"}, {GRAPH_FN_COS, "fonction cos"},
    {GRAPH_FN_POW, "fonction pow"}, {GRAPH_FN_MOD, "fonction mod"}, {GRAPH_FN_EQ, "fonction =="},
    {GRAPH_FN_ABS, "fonction abs"}, {-1, nullptr},
};

// The escape \x8e ends only because the t after it is no hex digit; a letter from a to f there
// would be read as part of the number.
const keyword_row graph_param_names[] = {
    {2, "brillance"}, {3, "proportion"}, {4, "rugosit"},        {5, "echelle"},
    {6, "root"},      {7, "scroll"},     {8, "rotation"},       {9, "d\x8etourage"},
    {-1, nullptr},
};

// The pools and the id table are shared by all graphs and guarded by no lock, so two threads must
// not work on graphs at the same time.
graph_pool<graph_node> graph_node_pool;
graph_pool<graph_link> graph_link_pool;
graph_id_entry* graph_ids = nullptr;
int32_t graph_max_id = 0;

namespace {

constexpr int alert_link_source_missing = 50;

// Set while graph_free runs: only then may a node go with links that other nodes still see.
int freeing_graph = 0;

// The free list is chained through one pointer field of the record; a record in the pool is poisoned for
// the address sanitizer, so that a use after it was freed is caught although no heap block goes.
template <class T, int32_t N, T* T::*Next>
struct pool_ops {
    struct block {
        block* next;
        T items[N];
    };

    // Gives a zeroed record, adding a block of N records when the free list is empty. The new
    // records go through give uncounted, since they were never taken and would otherwise pull the
    // taken count down by N.
    static T* take(graph_pool<T>& pool) {
        if (!pool.free_list) {
            auto* b = static_cast<block*>(mem_alloc(sizeof(block)));
            b->next = static_cast<block*>(pool.blocks);
            pool.blocks = b;
            ++pool.block_count;
            // Chained so that the block's first record is taken first.
            for (int32_t i = N - 1; i >= 0; --i) give(pool, &b->items[i], false);
        }
        T* t = pool.free_list;
        // Must come before the chain pointer is read: that pointer lies inside the poisoned
        // record.
        GRAPH_UNPOISON(t, sizeof(T));
        pool.free_list = t->*Next;
        std::memset(static_cast<void*>(t), 0, sizeof(T));
        ++pool.taken;
        return t;
    }

    // Zeroes the whole record before chaining it, so anything still needed from it, such as a next
    // pointer or an id, must be read beforehand.
    static void give(graph_pool<T>& pool, T* t, bool counted = true) {
        GRAPH_UNPOISON(t, sizeof(T));
        std::memset(static_cast<void*>(t), 0, sizeof(T));
        t->*Next = pool.free_list;
        pool.free_list = t;
        GRAPH_POISON(t, sizeof(T));
        if (counted) --pool.taken;
    }
};

using node_pool = pool_ops<graph_node, graph_node_block, &graph_node::next>;
using link_pool = pool_ops<graph_link, graph_link_block, &graph_link::next_in>;

void free_link(graph_link* l) { link_pool::give(graph_link_pool, l); }

// Takes `link` off the list that starts at `head` and goes on through `next`; false when it is not there.
bool take_off(graph_link*& head, graph_link* link, graph_link* graph_link::*next) {
    // p is the address of the pointer that leads to the current link, first the head and then a
    // link's own next field, so removing the first link needs no separate case.
    for (graph_link** p = &head; *p; p = &((*p)->*next)) {
        if (*p == link) {
            *p = link->*next;
            link->*next = nullptr;
            return true;
        }
    }
    return false;
}

void connect_error() { err_fatal("connect error"); }

void unlink_from_graph(graph* g, graph_node* node) {
    if (g && g->nodes == node) g->nodes = node->next;
    if (node->prev) node->prev->next = node->next;
    if (node->next) node->next->prev = node->prev;
    node->next = node->prev = nullptr;
}

void release_images(graph_node* node) {
    for (simage*& image : node->images) {
        if (image) imgreg_release(image);
        image = nullptr;
    }
}

// Clears the id entry only if it still points at this node; an entry that now names another node
// with the same id stays as it is. The use count is reset only when uses is true.
void forget_id(graph_node* node, bool uses) {
    graph_id_entry* e = graph_id_at(node->id);
    if (!e || e->node != node) return;
    e->node = nullptr;
    if (uses) e->uses = 0;
}

// Inputs whose source was never resolved do not count, since no other node has them on its output
// list.
bool linked_to_nothing(const graph_node* node) {
    if (node->outputs) return false;
    for (const graph_link* l = node->inputs; l; l = l->next_in)
        if (l->source) return false;
    return true;
}

} // namespace

// Null before the table is allocated and for ids outside 0..graph_id_max. The upper end is
// included, so the table needs at least graph_id_max + 1 entries.
graph_id_entry* graph_id_at(int32_t id) {
    if (!graph_ids || id < 0 || id > graph_id_max) return nullptr;
    return &graph_ids[id];
}

graph* graph_new() {
    auto* g = static_cast<graph*>(mem_alloc(sizeof(graph)));
    std::memset(static_cast<void*>(g), 0, sizeof(graph));
    g->shader_type = 9999;
    g->reals[1] = 1.0;
    return g;
}

graph_node* graph_new_node() {
    graph_node* n = node_pool::take(graph_node_pool);
    n->stamp = -1;
    n->pictures = {-1, -1};
    return n;
}

graph_link* graph_new_link() {
    graph_link* l = link_pool::take(graph_link_pool);
    l->stamp = -1;
    return l;
}

// Walks to the tail on each call, so building a long list this way takes quadratic time. The node
// must not be on a list already, because its next pointer is overwritten.
void graph_append_node(graph* g, graph_node* node) {
    if (!g || !node) return;
    node->next = nullptr;
    if (!g->nodes) {
        node->prev = nullptr;
        g->nodes = node;
        return;
    }
    graph_node* last = g->nodes;
    while (last->next) last = last->next;
    last->next = node;
    node->prev = last;
}

void graph_prepend_node(graph* g, graph_node* node) {
    if (!g || !node) return;
    node->prev = nullptr;
    node->next = g->nodes;
    if (g->nodes) g->nodes->prev = node;
    g->nodes = node;
}

// Frees the input links without taking them off their sources' output lists, which is why the node
// must be unconnected unless the whole graph is going.
void graph_free_node(graph* g, graph_node* node) {
    if (!node) return;
    // Other nodes would keep pointers to its links: one node of a live graph goes by graph_remove_node.
    assert(freeing_graph || linked_to_nothing(node));
    if (node->type == GRAPH_TABLE) mem_free(node->table);
    node->table = nullptr;
    unlink_from_graph(g, node);
    for (graph_link* l = node->inputs; l;) {
        // Read before the link is freed, because freeing zeroes the record and reuses next_in for
        // the free list.
        graph_link* next = l->next_in;
        free_link(l);
        l = next;
    }
    forget_id(node, false);
    release_images(node);
    // The record is reused: the controls must not take the next node for this one.
    ctl_forget_node(node);
    node_pool::give(graph_node_pool, node);
}

void graph_free(graph* g) {
    if (!g) return;
    // The panel's widgets point at the nodes.
    ctl_panel_close_for(g);
    // During teardown pointers may dangle: if A feeds B and A goes first, B's link still names A
    // until B is freed. Nothing follows them, as the raised flag makes the assert skip
    // linked_to_nothing.
    ++freeing_graph;
    while (g->nodes) graph_free_node(g, g->nodes);
    --freeing_graph;
    mem_free(g);
}

// Allocates the table on first use and afterwards only zeroes it, so entries from an earlier graph
// cannot be matched.
void graph_clear_ids() {
    const size_t bytes = sizeof(graph_id_entry) * graph_id_count;
    if (!graph_ids) graph_ids = static_cast<graph_id_entry*>(mem_alloc(bytes));
    std::memset(static_cast<void*>(graph_ids), 0, bytes);
    graph_max_id = 0;
}

void graph_free_id_table() {
    mem_free(graph_ids);
    graph_ids = nullptr;
}

int graph_unlink_link(graph_link* link) {
    if (!link) return 0;
    // Both removals are tried before the test. A link with no resolved source is on no output list
    // and so ends in the error too.
    const bool in = link->owner && take_off(link->owner->inputs, link, &graph_link::next_in);
    const bool out = link->source && take_off(link->source->outputs, link, &graph_link::next_out);
    if (!in || !out) {
        connect_error();
        return 0;
    }
    free_link(link);
    return 0;
}

// Takes a node out of a live graph: each of its links is removed from the list at the other end
// before being freed, so the neighbours keep valid lists.
int graph_remove_node(graph* g, graph_node* node) {
    if (!node) return 0;
    while (graph_link* l = node->inputs) {
        node->inputs = l->next_in;
        // A link whose source was never found lies on no output list.
        if (l->source && !take_off(l->source->outputs, l, &graph_link::next_out)) {
            connect_error();
            return 0;
        }
        free_link(l);
    }
    while (graph_link* l = node->outputs) {
        node->outputs = l->next_out;
        // Unlike an input, an output link must have both ends, since it reaches this list only
        // once its source is resolved.
        if (!l->owner || !take_off(l->owner->inputs, l, &graph_link::next_in)) {
            connect_error();
            return 0;
        }
        free_link(l);
    }
    // Needs the node's id, so it has to run before the record is given back and zeroed.
    forget_id(node, true);
    unlink_from_graph(g, node);
    release_images(node);
    // Nothing else holds the values once the node is gone.
    if (node->type == GRAPH_TABLE) mem_free(node->table);
    ctl_forget_node(node);
    node_pool::give(graph_node_pool, node);
    return 1;
}

// Appends without searching: last must be the current tail of the owner's inputs, or null only
// when that list is empty, otherwise the links after it are lost. The source pointer stays null
// until the links are resolved.
graph_link* graph_add_input(graph_node* owner, graph_link* last, int32_t source_id, int32_t slot) {
    graph_link* l = graph_new_link();
    l->source_id = source_id;
    l->slot = slot;
    l->owner = owner;
    if (last) last->next_in = l;
    else owner->inputs = l;
    return l;
}

// Pushes at the front, so outputs end up in the reverse of the order in which they were resolved.
void graph_push_output(graph_link* link) {
    link->next_out = link->source->outputs;
    link->source->outputs = link;
}

// Run it once over fresh links: pushing a link that is already on its source's output list would
// corrupt that list. A missing source raises an alert and leaves the link unresolved, yet the
// result is still 1.
int graph_resolve_links(graph* g) {
    if (!g || !g->nodes) return 0;
    for (graph_node* n = g->nodes; n; n = n->next) {
        for (graph_link* l = n->inputs; l; l = l->next_in) {
            const graph_id_entry* e = graph_id_at(l->source_id);
            graph_node* source = e ? e->node : nullptr;
            if (!source) {
                err_format(alert_link_source_missing, l->source_id);
                err_alert(0);
                continue;
            }
            l->source = source;
            graph_push_output(l);
        }
    }
    return 1;
}

int32_t graph_input_count(const graph_node* node) {
    int32_t n = 0;
    for (const graph_link* l = node ? node->inputs : nullptr; l; l = l->next_in) ++n;
    return n;
}

int32_t graph_output_count(const graph_node* node) {
    int32_t n = 0;
    for (const graph_link* l = node ? node->outputs : nullptr; l; l = l->next_out) ++n;
    return n;
}

// One more than the highest id in use, counting the source ids of links too, so a new node cannot
// be taken for the missing source of an unresolved link. Nodes 3 and 7 with a link from 9 give 10;
// an empty graph gives 0. Gaps are not filled: once graph_id_max is used the result is -1.
int32_t graph_unused_id(const graph* g) {
    int32_t top = -1;
    auto see = [&](int32_t id) {
        if (id >= 0 && id <= graph_id_max && id > top) top = id;
    };
    for (const graph_node* n = g ? g->nodes : nullptr; n; n = n->next) {
        see(n->id);
        for (const graph_link* l = n->inputs; l; l = l->next_in) see(l->source_id);
    }
    return top < graph_id_max ? top + 1 : -1;
}
