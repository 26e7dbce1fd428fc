/*
 * Creates, links and frees the nodes of a shader graph and keeps the table that finds them by id.
 * Nodes form a doubly linked list owned by the graph. A link belongs to its receiving node's input
 * chain and also hangs, unowned, in its source's output chain once resolved. The id table is
 * shared by whichever file is being read, so it must be cleared before a file's nodes and used for
 * resolving before the next file clears it.
 */
#include "shading/shader_graph.h"

#include <cstring>

#include "core/memory.h"
#include "core/messages.h"
#include "images/named_images.h"

graph_id_entry* graph_ids = nullptr;
int32_t graph_max_id = 0;

namespace {

constexpr int alert_link_source_missing = 50;

template <class T>
T* cleared() {
    auto* p = static_cast<T*>(mem_alloc(sizeof(T)));
    std::memset(static_cast<void*>(p), 0, sizeof(T));
    return p;
}

// Follows next_in, so it frees links through their owner; next_out chains run through the same
// links and must not be freed as well.
void free_links(graph_link* l) {
    while (l) {
        graph_link* next = l->next_in;
        mem_free(l);
        l = next;
    }
}

} // namespace

graph* graph_new() {
    graph* g = cleared<graph>();
    g->shader_type = 9999;
    g->reals[1] = 1.0;
    return g;
}

graph_node* graph_new_node() {
    graph_node* n = cleared<graph_node>();
    n->stamp = -1;
    n->pictures = {-1, -1};
    return n;
}

graph_link* graph_new_link() {
    graph_link* l = cleared<graph_link>();
    l->stamp = -1;
    return l;
}

// Walks to the tail each time, which keeps the nodes in file order.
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

void graph_free_node(graph* g, graph_node* node) {
    if (!node) return;
    if (node->type == GRAPH_TABLE) mem_free(node->table);
    node->table = nullptr;
    if (g && g->nodes == node) g->nodes = node->next;
    if (node->prev) node->prev->next = node->next;
    if (node->next) node->next->prev = node->prev;
    free_links(node->inputs);
    // The entry is cleared only when it still points here: a later node with the same id may have
    // taken it over.
    if (graph_ids && node->id >= 0 && node->id <= graph_id_max && graph_ids[node->id].node == node)
        graph_ids[node->id].node = nullptr;
    for (simage*& image : node->images) {
        if (image) imgreg_release(image);
        image = nullptr;
    }
    mem_free(node);
}

// Ends because freeing the head node moves g->nodes on to the next one.
void graph_free(graph* g) {
    if (!g) return;
    while (g->nodes) graph_free_node(g, g->nodes);
    mem_free(g);
}

void graph_clear_ids() {
    const size_t bytes = sizeof(graph_id_entry) * (graph_id_max + 1);
    if (!graph_ids) graph_ids = static_cast<graph_id_entry*>(mem_alloc(bytes));
    std::memset(static_cast<void*>(graph_ids), 0, bytes);
    graph_max_id = 0;
}

void graph_free_id_table() {
    mem_free(graph_ids);
    graph_ids = nullptr;
}

int graph_resolve_links(graph* g) {
    if (!g || !g->nodes) return 0;
    for (graph_node* n = g->nodes; n; n = n->next) {
        for (graph_link* l = n->inputs; l; l = l->next_in) {
            graph_node* source = nullptr;
            if (graph_ids && l->source_id >= 0 && l->source_id <= graph_id_max) source = graph_ids[l->source_id].node;
            if (!source) {
                err_format(alert_link_source_missing, l->source_id);
                err_alert(0);
                continue;
            }
            l->source = source;
            // Links are pushed at the front, so outputs run in reverse of the order met. Run this
            // once per graph: a second pass would push a link that is already in the chain and
            // close it into a loop.
            l->next_out = source->outputs;
            source->outputs = l;
        }
    }
    return 1;
}
