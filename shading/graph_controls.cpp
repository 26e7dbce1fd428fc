/*
 * Pushes the values implied by the network into nodes whose first control has a live widget, one
 * evaluation pass per node. The node in ctl_last_changed goes first, then the rest.
 */
#include "shading/graph_controls.h"

#include "materials/shader_controls.h"
#include "shading/graph.h"
#include "shading/graph_eval.h"
#include "ui/widget.h"

namespace {

void refresh_one(graph_node* n) {
    if (!wid_live(n->control[0])) return;
    // The new stamp starts a fresh pass, so links visited for the previous control are evaluated
    // again.
    ctl_new_stamp(n);
    switch (n->type) {
    case GRAPH_PICKER: graph_eval_colour(n, nullptr); break;
    case GRAPH_SCROLLBAR:
    case GRAPH_COMPASS:
        if (n->outputs) graph_eval_owner(n, nullptr, nullptr);
        break;
    case GRAPH_BUTTON:
    case GRAPH_CHECKBOX:
    case GRAPH_RADIO: {
        if (!n->outputs) break;
        int32_t s = 0;
        const double v = graph_eval_node(n, &s);
        // Without an answer the stored value stays and still sets the widget.
        if (s < graph_no_answer) n->value = v;
        if (n->value != 0)
            wid_press(n->control[0]);
        else
            wid_release(n->control[0]);
        break;
    }
    case GRAPH_TABLE: graph_table_from_tree(n, nullptr); break;
    default: break;
    }
}

} // namespace

int graph_refresh_controls(graph* g) {
    if (!g) return 2;
    graph_node* first = ctl_last_changed;
    for (graph_node* n = g->nodes; n; n = n->next)
        if (n == first) refresh_one(n);
    for (graph_node* n = g->nodes; n; n = n->next)
        if (n != first) refresh_one(n);
    return 2;
}
