#include "materials/property_tree.h"

#include <algorithm>

#include "core/program.h"
#include "materials/panels.h"
#include "materials/selection.h"
#include "scene/scene_model.h"
#include "shading/texture_tree.h"
#include "ui/interface_glue.h"
#include "ui/itf_windows.h"
#include "ui/platform/pump.h"
#include "ui/widget.h"
#include "ui/widget_items.h"

ptree_state_rec ptree_state;

namespace {

ptree_state_rec& P = ptree_state;

constexpr size_t list_step = 10;

template <typename T>
void append(std::vector<T>& list, T item) {
    if (list.size() == list.capacity()) list.reserve(list.capacity() + list_step);
    list.push_back(item);
}

bool listed_map(const tree_map* m) {
    if (m->texture < 0) return false;
    // The installer's classic panels show the shader's maps with a texture as well.
    if (g_profile.installer && ui_classic_panels) return true;
    return !(m->map_flags & MAP_SHADER);
}

int clamp_byte(int32_t v) { return std::clamp(v, 0, 255); }

int diffuse_of(const tree_node* leaf) {
    const rgb_triple& c = static_cast<const tree_leaf*>(leaf)->shade.diffuse;
    return (clamp_byte(c.red) << 16) | (clamp_byte(c.green) << 8) | clamp_byte(c.blue);
}

void paint_button(widget* w, int style, int colour, int redraw) {
    for (int slot : {1, 2}) wid_set_picture_swap(w, itf_widget_style_swap_colour(style, slot), colour, slot, slot == 2 ? redraw : 3);
}

int button_style() {
    int style = -1;
    return itf_item_widget_style(P.host_window, ptree_button_item, &style) ? style : -1;
}

// Presses or releases buttons as a click would show them, without calling back.
struct quiet_callbacks {
    int before = wid_callbacks_enabled;
    quiet_callbacks() { wid_callbacks_enabled = 0; }
    ~quiet_callbacks() { wid_callbacks_enabled = before; }
};

} // namespace

void ptree_add_leaf(tree_node* leaf) { append(P.leaves, leaf); }

void ptree_add_map(tree_node* map) { append(P.maps, map); }

void ptree_collect_branch(tree_node* node) {
    while (node) {
        switch (node->kind) {
        case 'c': {
            auto* c = static_cast<tree_checker*>(node);
            ptree_collect_branch(c->child);
            node = c->child2;
            break;
        }
        case 'm': {
            auto* m = static_cast<tree_map*>(node);
            if (listed_map(m)) ptree_add_map(node);
            node = m->child;
            break;
        }
        case 't': node = static_cast<tree_turbulent*>(node)->child; break;
        case 'e': ptree_add_leaf(node); return;
        default: return;
        }
    }
}

void ptree_collect(int* leaf_count, tree_node* const** leaves, int* map_count, tree_node* const** maps) {
    P.leaves.clear();
    P.maps.clear();
    ptree_collect_branch(cur_tree);
    if (leaf_count) *leaf_count = static_cast<int>(P.leaves.size());
    if (leaves) *leaves = P.leaves.data();
    if (map_count) *map_count = static_cast<int>(P.maps.size());
    if (maps) *maps = P.maps.data();
}

tree_node* ptree_current_node() {
    if (!cur_material || !cur_tree) return nullptr;
    ptree_collect(nullptr, nullptr, nullptr, nullptr);
    const auto at = [](const std::vector<tree_node*>& list, int32_t i) {
        return i >= 0 && static_cast<size_t>(i) < list.size() ? list[static_cast<size_t>(i)] : nullptr;
    };
    if (cur_panel == panel_mapping && !P.maps.empty()) return at(P.maps, cur_material->map_list_sel);
    if (!P.leaves.empty()) return at(P.leaves, cur_material->ptree_button_sel);
    return nullptr;
}

void ptree_build(int window_no) {
    if (!cur_tree) return;
    if (P.built && P.host_window != window_no) ptree_close();
    P.host_window = window_no;
    int ax = 0, ay = 0, aw = 0, ah = 0;
    if (!itf_item_position(window_no, ptree_area_item, &ax, &ay) || !itf_item_size(window_no, ptree_area_item, &aw, &ah))
        return;
    window_rec* window = itf_window_of(window_no);
    if (!window) return;
    if (!P.built) {
        ptree_collect(nullptr, nullptr, nullptr, nullptr);
        const int style = button_style();
        int bw = 0, bh = 0;
        // A style without a picture size gives no row to lay out.
        if (!P.leaves.empty() && style >= 0 && itf_widget_style_size(style, &bw, &bh) && bw > 0) {
            const int n = std::min({static_cast<int>(P.leaves.size()), aw / bw, ptree_max_buttons});
            const int gap = (aw - n * bw) / (n + 3);
            int x = ax + 2 * gap;
            const int y = (ah - bh) / 2 < 0 ? ay : ay + (ah - bh) / 2;
            for (int i = 0; i < n; ++i, x += gap + bw) {
                widget* w = wid_create(WID_TOGGLE, window, x, y, bw, bh);
                if (!w) break;
                wid_apply_style_pictures(style, itf_background(window_no), w);
                paint_button(w, style, diffuse_of(P.leaves[static_cast<size_t>(i)]), 3);
                wid_enable(w, 1);
                wid_set_transparent_text(w, 1);
                wid_set_latching(w, 1);
                wid_show(w, 1);
                w->callbacks.action = ptree_on_button;
                P.buttons[static_cast<size_t>(i)].keep(w);
                P.button_count = i + 1;
            }
        }
        P.built = 1;
    }
    if (cur_panel == panel_mapping || !cur_material) return;
    const int32_t sel = cur_material->ptree_button_sel;
    if (sel < 0 || sel >= P.button_count) return;
    quiet_callbacks quiet;
    wid_press_if_released(P.buttons[static_cast<size_t>(sel)].live());
}

void ptree_close() {
    if (!P.built) return;
    wid_set_erase_colour(itf_background(P.host_window));
    for (widget_slot& b : P.buttons) {
        if (widget* w = b.live()) wid_destroy(&w);
        b = widget_slot{};
    }
    P.button_count = 0;
    P.leaves.clear();
    P.maps.clear();
    P.built = 0;
}

void ptree_recolour_leaf(int colour) {
    if (!cur_material || P.leaves.empty()) return;
    const int32_t sel = cur_material->ptree_button_sel;
    if (sel < 0 || sel >= P.button_count) return;
    if (widget* w = P.buttons[static_cast<size_t>(sel)].live()) paint_button(w, button_style(), colour, 2);
}

void ptree_on_button(widget* w, int, int, int) {
    int index = -1;
    for (int i = 0; i < P.button_count; ++i)
        if (P.buttons[static_cast<size_t>(i)].live() == w) index = i;
    if (index < 0 || !cur_material) return;
    {
        quiet_callbacks quiet;
        for (int i = 0; i < P.button_count; ++i)
            if (i != index) wid_release_if_pressed(P.buttons[static_cast<size_t>(i)].live());
        // A second click on the chosen button leaves it latched.
        wid_press_if_released(w);
    }
    if (index == cur_material->ptree_button_sel) return;
    cur_material->ptree_button_sel = index;
    cur_node = P.leaves[static_cast<size_t>(index)];
    win_clear_button();
    ui_refresh_material(1);
}
