// The control callbacks, the change stamps and the curve editor of table controls.
#include "materials/shader_controls.h"

#include <algorithm>
#include <cmath>

#include "core/colour_models.h"
#include "core/convert.h"
#include "core/messages.h"
#include "materials/control_paint.h"
#include "materials/selection.h"
#include "materials/shader_panel.h"
#include "scene/scene_model.h"
#include "shading/graph.h"
#include "ui/colour_picker.h"
#include "ui/compass.h"
#include "ui/platform/pump.h"
#include "ui/widget.h"
#include "ui/widget_draw.h"
#include "ui/widget_events.h"

int32_t ctl_change_stamp = 0;
graph_node* ctl_last_changed = nullptr;
graph_node* ctl_cur_swatch = nullptr;
ctl_drag_state ctl_drag_start;

namespace {

constexpr int alert_shader_mismatch = 83;
constexpr double to_radians = 0.017453293;
constexpr int32_t stamp_period = 65536;

// Alert 83 was shown since the panel last opened.
bool mismatch_shown = false;

// Any node of the list will do: the walk back along prev finds the head, and every node and link
// from there gets -1. Stamps that are issued run from 1 to 65536, so -1 never equals a current
// one.
void clear_stamps(graph_node* any) {
    if (!any) return;
    graph_node* n = any;
    while (n->prev) n = n->prev;
    for (; n; n = n->next) {
        n->stamp = -1;
        for (graph_link* l = n->outputs; l; l = l->next_out) l->stamp = -1;
        for (graph_link* l = n->inputs; l; l = l->next_in) l->stamp = -1;
    }
}

graph_node* node_of(const widget* w) { return w ? static_cast<graph_node*>(w->client_data) : nullptr; }

// A change made from a control: its own stamp, then forward through the graph.
void changed(graph_node* n) {
    // The stamp comes first, so the node already carries the current change when ctl_propagate
    // runs its value along the links.
    n->stamp = ctl_new_stamp(n);
    ctl_propagate(n);
    ctl_last_changed = n;
}

} // namespace

int32_t ctl_new_stamp(graph_node* any) {
    // After 65535 comes 65536 % 65536 + 1 only one call later: 65535 gives 65536, and 65536 gives
    // 1 again. The very first call also yields 1 and therefore clears too.
    ctl_change_stamp = ctl_change_stamp % stamp_period + 1;
    if (ctl_change_stamp == 1) {
        clear_stamps(any);
        // The counter is shared by all graphs, so old stamps in the materials' graphs must go as
        // well as those around `any`. Clearing one graph twice does no harm.
        for (int32_t i = 0; i < material_count; ++i)
            if (material_table[i].graph) clear_stamps(material_table[i].graph->nodes);
    }
    return ctl_change_stamp;
}

void ctl_forget_node(const graph_node* node) {
    if (!node) return;
    // Both globals are bare pointers; a stale swatch would be written through by the next
    // ctl_on_picker_colour.
    if (ctl_cur_swatch == node) ctl_cur_swatch = nullptr;
    if (ctl_last_changed == node) ctl_last_changed = nullptr;
}

void ctl_alert_mismatch() {
    if (mismatch_shown) return;
    mismatch_shown = true;
    // The graph in the panel names the file first, then the current material; with neither, the
    // name is empty.
    const char* name = ctl_panel_graph ? ctl_panel_graph->file_name : cur_material ? cur_material->shader_file : "";
    err_format(alert_shader_mismatch, name);
    err_alert(0);
}

void ctl_on_toggle(widget* w, int, int, int) {
    graph_node* n = node_of(w);
    if (!n || (n->type != GRAPH_BUTTON && n->type != GRAPH_CHECKBOX && n->type != GRAPH_RADIO)) {
        err_fatal("flip associate error");
        return;
    }
    const double v = wid_is_pressed(w) ? 1.0 : 0.0;
    // A callback that brings no new state spends no stamp and runs nothing through the graph.
    if (v == n->value) return;
    n->value = v;
    changed(n);
}

void ctl_on_swatch(widget* w, int, int, int) {
    graph_node* n = node_of(w);
    if (!n || n->type != GRAPH_PICKER) {
        err_fatal("pastille associate error");
        return;
    }
    if (!wid_is_pressed(w) || n == ctl_cur_swatch) return;
    graph_node* previous = ctl_cur_swatch;
    // The new swatch becomes current before the old one is released and the picker is set, so a
    // picker callback during either call would edit the new node.
    ctl_cur_swatch = n;
    ctl_last_changed = n;
    if (previous) wid_release_if_pressed(previous->control[0]);
    const rgb_triple rgb{n->data.channels[0], n->data.channels[1], n->data.channels[2]};
    picker_set_colour(&rgb, 3);
}

void ctl_on_picker_colour(rgb_triple* rgb) {
    graph_node* n = ctl_cur_swatch;
    if (!n || !rgb) return;
    n->data.channels = {std::clamp(rgb->red, 0, 255), std::clamp(rgb->green, 0, 255), std::clamp(rgb->blue, 0, 255)};
    ctl_paint_swatch(n);
    changed(n);
}

void ctl_clear_swatch() {
    ctl_cur_swatch = nullptr;
    mismatch_shown = false;
}

void ctl_on_compass(widget* w, int, int, int) {
    graph_node* n = node_of(w);
    if (!n || n->type != GRAPH_COMPASS) {
        err_fatal("scroll associate error");
        return;
    }
    // The node's angle lies 90 degrees behind the pointer's: a pointer at 30 gives -60, stored as
    // 300. ctl_compass_paint adds the 90 back for the needle.
    double a = compass_pointer_angle(w) - 90;
    if (a < 0) a += 360;
    const int32_t angle = double_to_i32(a);
    compass_draw_angle(w, angle);
    n->data.angle = {angle, angle};
    // With out_format 1 the value goes out in radians, so 90 becomes about 1.5708; otherwise it
    // stays in degrees. data.angle is in degrees in both cases.
    n->value = n->out_format == 1 ? angle * to_radians : angle;
    wid_paint(w);
    changed(n);
}

void ctl_on_slider(widget* w, int, int, int) {
    graph_node* n = node_of(w);
    if (!n || n->type != GRAPH_SCROLLBAR) {
        err_fatal("scroll associate error");
        return;
    }
    double v = wid_value(w);
    // For a range of -1 to 1 ctl_build_slider sets a distance of about 0.022: 0.02 becomes exactly
    // 0, while 0.03 stays.
    if (n->data.snap && std::fabs(v - n->data.snap_value) < n->data.snap_distance) v = n->data.snap_value;
    n->value = v;
    changed(n);
}

void ctl_curve_drag(widget* w, int, int, int) {
    graph_node* n = node_of(w);
    // A curve needs two points: the pad's width is shared among count - 1 steps.
    if (!n || n->type != GRAPH_TABLE || !n->table || n->data.count < 2) return;
    const int32_t count = n->data.count;
    double* table = n->table;
    wid_set_hover_callback(ctl_drag_end);
    // The node's minimum may be above its maximum, and std::clamp needs its bounds in order.
    const double lo = std::min(n->data.minimum, n->data.maximum), hi = std::max(n->data.minimum, n->data.maximum);
    // The first and last entries sit on the pad's edges, hence count - 1 steps. The clamp keeps
    // the index inside the table whatever the pointer reports.
    const int32_t index = std::clamp(double_to_i32(wid_x_value(w) * (count - 1) + 0.5), 0, count - 1);
    double value = n->data.minimum + wid_y_value(w) * (n->data.maximum - n->data.minimum);
    if (ctl_drag_start.fresh) {
        ctl_drag_start.index = index;
        ctl_drag_start.value = value;
        ctl_drag_start.fresh = 0;
    }
    if (win_ctrl_down()) {
        // Smooth edit: the change at the start point, fading over four entries on each side.
        const int32_t start = std::clamp(ctl_drag_start.index, 0, count - 1);
        // The difference is taken from the entry's present value, so a call with the pointer at
        // rest adds next to nothing. The weights for i = 0 to 4 are 1, 0.96, 0.84, 0.64 and 0.36.
        const double diff = value - table[start];
        ctl_plot_table(w, n, 0, count, 0);
        for (int32_t i = 0; i <= 4; ++i) {
            const double weight = 1 - 0.04 * i * i;
            if (start + i < count) table[start + i] = std::clamp(table[start + i] + diff * weight, lo, hi);
            if (i > 0 && start - i >= 1) table[start - i] = std::clamp(table[start - i] + diff * weight, lo, hi);
        }
        ctl_plot_table(w, n, 0, count, 1);
    } else {
        // Shift holds the level the drag began at, so the points swept keep it.
        if (win_shift_down()) value = ctl_drag_start.value;
        // One entry moves the segments on both sides of it, so the neighbours are plotted too. The
        // call with 0 must come while the table still holds the old value.
        ctl_plot_table(w, n, index - 1, index + 2, 0);
        table[index] = value;
        ctl_plot_table(w, n, index - 1, index + 2, 1);
    }
    n->value = value;
    changed(n);
}

void ctl_drag_end(widget*, int, int, int) {
    ctl_drag_start.fresh = 1;
    // Another hover callback installed in the meantime is left in place.
    if (wid_hover_callback == ctl_drag_end) wid_set_hover_callback(nullptr);
}
