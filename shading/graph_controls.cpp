#include "shading/graph_controls.h"

#include "shading/graph.h"
#include "ui/widget.h"

namespace {

// Node types whose control is a button, pressed while the value is not zero.
bool is_button_type(int32_t type) { return type == 6 || type == 14 || type == 16; }

} // namespace

int graph_refresh_controls(graph* g) {
    if (!g) return 2;
    for (graph_node* n = g->nodes; n; n = n->next) {
        widget* control = n->control[0];
        if (!wid_live(control) || !n->outputs || !is_button_type(n->type)) continue;
        if (n->value != 0)
            wid_press(control);
        else
            wid_release(control);
    }
    return 2;
}
