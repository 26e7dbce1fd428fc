#include "materials/map_panel.h"

#include "materials/panels.h"
#include "materials/selection.h"
#include "render/visibility.h"
#include "shading/texture.h"
#include "ui/interface_glue.h"

tree_map map_undo_copy{};
const tree_node* map_undo_node = nullptr;

void map_panel_open() { panel_claim(panel_mapping); }

void map_panel_close(window_rec*) {}

// The panel's widgets come with it; there is nothing to refresh until then.
void map_panel_refresh() {}

void map_snapshot() {
    if (!cur_map_node || cur_map_node->kind != 'm') return;
    map_undo_copy = *static_cast<const tree_map*>(cur_map_node);
    map_undo_node = cur_map_node;
}

void map_revert() {
    if (!cur_map_node || cur_map_node != map_undo_node) return;
    auto* m = static_cast<tree_map*>(cur_map_node);
    // The node's place in its tree stays: only its own settings come back.
    tree_node* child = m->child;
    *m = map_undo_copy;
    m->child = child;
    map_panel_refresh();
    ui_mark_selection_dirty();
}

void map_place_at_hit(const hit_record* hit, int, int) {
    if (!hit || !cur_map_node || cur_map_node->kind != 'm') return;
    tex_map_axes_from_face(hit, static_cast<tree_map*>(cur_map_node));
    const vec3 p{hit->hit[0], hit->hit[1], hit->hit[2]};
    sel_map_set_position(&p);
}
