/*
 * Shows the current material's own maps as list rows and turns row actions into changes of the map
 * chain. Building the list destroys the old rows, reads the chain again and selects a row, which
 * sets the current node pointers, refreshes the panel and takes the undo snapshot. Anything that
 * alters the chain must therefore set map_list_sel and rebuild afterwards. A drag lives in the
 * shared state record between the press and the hover callback that ends it. New maps and edits
 * pass through the shared placement values, which map_apply reads back.
 */
#include "materials/map_list.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/commands.h"
#include "core/convert.h"
#include "core/file_io.h"
#include "core/folders.h"
#include "core/messages.h"
#include "images/image_file.h"
#include "materials/map_panel.h"
#include "materials/map_place.h"
#include "materials/property_tree.h"
#include "materials/selection.h"
#include "render/reshade.h"
#include "render/visibility.h"
#include "scene/scene_model.h"
#include "shading/texture.h"
#include "ui/interface_glue.h"
#include "ui/itf_windows.h"
#include "ui/platform/platform.h"
#include "ui/platform/draw_port.h"
#include "ui/platform/text.h"
#include "ui/platform/window.h"
#include "ui/question_box.h"
#include "ui/status_line.h"
#include "ui/widget_events.h"
#include "ui/widget_items.h"
#include "ui/widget_lines.h"

map_list_state_rec map_list_state;

namespace {

map_list_state_rec& ls = map_list_state;

constexpr int item_list = 11, item_bar = 12;
constexpr int colours_window = 7, colours_item = 10;
constexpr int help_choose_picture = 6;
constexpr int caption_choose_picture = 217;
constexpr int alert_folder = 0, alert_unreadable = 9, alert_cannot_open = 14, alert_no_hit = 37;
constexpr int question_delete = 96;

material* current() { return cur_material; }

// The cast is valid just for nodes of kind 'm'; another kind, or no node, gives null, which
// callers take as "no map to edit".
tree_map* current_map() {
    return cur_map_node && cur_map_node->kind == 'm' ? static_cast<tree_map*>(cur_map_node) : nullptr;
}

// vm_last is the last valid index, not a count, hence the comparison with >. The pointer leads
// into paged storage, so copy the record before doing work that may move pages.
const hit_record* hit_at(int32_t index) {
    if (!pixel_hits || index < 0 || index > vm_last(pixel_hits)) return nullptr;
    return vm_elem<hit_record>(pixel_hits, index);
}

bool on_current(const hit_record* h) { return h && cur_material_index >= 0 && h->material == cur_material_index; }

// The material's own maps in list order.
std::vector<tree_map*> listed_maps() {
    tree_node* const* maps = nullptr;
    int count = 0;
    ptree_collect(nullptr, nullptr, &count, &maps);
    std::vector<tree_map*> out;
    for (int i = 0; i < count; ++i) out.push_back(static_cast<tree_map*>(maps[i]));
    return out;
}

// The node's child takes its place, as the root or under its parent: A, B, C without B becomes A,
// C. The child link is cleared last, so that the node no longer leads to the rest of the chain.
void unlink(material& m, tree_map* node) {
    if (m.tree == node)
        m.tree = node->child;
    else
        tree_unlink_node(m.tree, node);
    node->child = nullptr;
}

// The bar outlives a rebuild: destroy_list leaves it alone and an existing one is kept here.
void make_bar() {
    if (ls.bar.get()) return;
    if (widget* b = wid_create_list_bar(map_window, item_bar, map_list_on_scrollbar)) ls.bar.set(b);
}

void destroy_list() {
    map_destroy_ref(ls.list);
    ls.count = 0;
}

// An XOR frame of one row across the list, centred on y: drawn twice it is gone. White, as black would
// leave every pixel as it was.
void draw_outline(int y) {
    widget* w = ls.list.get();
    window_rec* window = itf_window_of(map_window);
    if (!w || !window || ls.row_height < 1) return;
    win_set_port(window);
    gfx_set_colour(0xFFFFFF);
    gfx_set_pen_mode(3);
    gfx_move_to(w->x, y - ls.row_height / 2);
    gfx_frame_rect(w->w, ls.row_height);
    gfx_set_pen_mode(0);
}

// Must run before the list is repainted, scrolled or destroyed: the second XOR has to meet the
// same pixels and row height as the first, or a frame stays behind.
void erase_outline() {
    if (!ls.outline_drawn) return;
    draw_outline(ls.outline_y);
    ls.outline_drawn = 0;
}

void outline_at(int y) {
    // Drawing again at the same y would remove the outline, so an unchanged place is skipped.
    if (ls.outline_drawn && ls.outline_y == y) return;
    erase_outline();
    draw_outline(y);
    ls.outline_y = y;
    ls.outline_drawn = 1;
}

// The placement values of an open dialog are shared: a new map or a resize waits for it to close.
bool dialog_open() { return map_place.open != 0; }

// Ends a failed start of a new map. The folder alert takes number and path, the others take the
// picture's name. The menus were cut down by map_new_on_release and are restored here.
void new_map_failed(int alert, int number, const std::string& folder, const std::string& name) {
    if (alert == alert_folder)
        err_format(alert, number, folder.c_str());
    else
        err_format(alert, name.c_str());
    err_alert(0);
    cmd_menus_update();
}

} // namespace

// ---- The chain

int map_chain_move(material& m, tree_map* node, int row) {
    const std::vector<tree_map*> listed = listed_maps();
    const auto at = std::find(listed.begin(), listed.end(), node);
    if (at == listed.end() || row < 0) return 0;
    // Rows are counted in the list without the node, so `row` is its final place. Moving A to row
    // 2 in A, B, C leaves B, C; A goes below C and the result is B, C, A. A row past the end means
    // the last place.
    std::vector<tree_map*> others;
    for (tree_map* t : listed)
        if (t != node) others.push_back(t);
    row = std::min(row, int(others.size()));
    // Tested before unlinking, so that a move to the same row leaves the chain untouched.
    if (row == int(at - listed.begin())) return 0;
    unlink(m, node);
    if (row == 0) {
        // Above the first listed map: the chain's head, or below whatever holds the first one.
        if (others.empty() || m.tree == others[0]) {
            node->child = m.tree;
            m.tree = node;
        } else {
            // Maps that are not listed may stand above the first listed one and must stay there.
            // With X unlisted in X, A, B, moving B to row 0 gives X, B, A.
            tree_map* prev = nullptr;
            for (tree_node* n = m.tree; n && n->kind == 'm'; n = static_cast<tree_map*>(n)->child)
                if (static_cast<tree_map*>(n)->child == others[0]) prev = static_cast<tree_map*>(n);
            if (!prev) return 0;
            node->child = others[0];
            prev->child = node;
        }
    } else {
        tree_map* prev = others[size_t(row - 1)];
        node->child = prev->child;
        prev->child = node;
    }
    return 1;
}

void map_chain_delete(material& m, tree_map* node) {
    if (!node) return;
    unlink(m, node);
    // map_revert recognises its node by address. A later node allocated at the same address would
    // otherwise receive the deleted map's values.
    map_forget_snapshot(node);
    // Freed alone: as a tree it would take the rest of the chain and release the texture again.
    if (!(node->map_flags & MAP_NO_TEXREF)) tex_release(node->texture);
    node->texture = -1;
    node->map_flags |= MAP_NO_TEXREF;
    tree_free(node);
}

int32_t map_target_hit(int32_t index) {
    if (index < 0 || index >= material_count) return -1;
    material& m = material_table[size_t(index)];
    const hit_record* last = hit_at(m.pick_pixel);
    if (last && last->material == index) return m.pick_pixel;
    const uint32_t* mask = material_masks[size_t(index)];
    if (!mask || view_width < 1 || view_height < 1) return -1;
    // The box starts inside out, so the first masked pixel sets all four sides; x1 still at -1
    // afterwards means an empty mask.
    int x0 = view_width, y0 = view_height, x1 = -1, y1 = -1;
    for (int y = 0; y < view_height; ++y)
        for (int x = 0; x < view_width; ++x)
            if (mask_test(mask, x, y)) {
                x0 = std::min(x0, x);
                x1 = std::max(x1, x);
                y0 = std::min(y0, y);
                y1 = std::max(y1, y);
            }
    if (x1 < 0) return -1;
    // The centre of the box can lie off the material, as with a ring, so it is just the point from
    // which distances are measured.
    const int cx = (x0 + x1) / 2, cy = (y0 + y1) / 2;
    int32_t best = -1;
    int best_d = 0;
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) {
            const int d = std::abs(x - cx) + std::abs(y - cy);
            // Distance is horizontal plus vertical steps. Pixels that cannot beat the best one are
            // dropped before the pick, and a tie keeps the earlier pixel in row order.
            if (best >= 0 && d >= best_d) continue;
            int hit_index = -1;
            const hit_record* h = ui_pick_pixel(x, y, &hit_index);
            if (h && h->material == index) {
                best = hit_index;
                best_d = d;
            }
        }
    // Kept as the material's pick, so the next call returns at once and map_apply finds the same
    // hit through pick_pixel.
    if (best >= 0) m.pick_pixel = best;
    return best;
}

// ---- The list

void map_list_destroy() {
    // The outline goes first, as drawing it needs the list widget that is destroyed next.
    erase_outline();
    destroy_list();
    map_destroy_ref(ls.bar);
    ls.dragging = 0;
    ls.drag_row = ls.edge_row = -1;
    // A pending end of drag must not fire once the list is gone; a hover callback set by someone
    // else is left in place.
    if (wid_hover_callback == map_list_on_hover_after_press) wid_set_hover_callback(nullptr);
}

void map_list_build() {
    erase_outline();
    destroy_list();
    make_bar();
    const std::vector<tree_map*> maps = current() ? listed_maps() : std::vector<tree_map*>{};
    widget* w = maps.empty() ? nullptr : wid_create_for_item(map_window, item_list, WID_TEXT, nullptr);
    if (w) {
        font_metrics* font = nullptr;
        itf_item_font(map_window, item_list, &font);
        int alignment = 0;
        itf_item_alignment(map_window, item_list, &alignment);
        int c[6] = {};
        itf_item_colours(colours_window, colours_item, &c[0], &c[1], &c[2], &c[3], &c[4], &c[5]);
        wid_set_fill_colour(w, c[1]);
        // The row height must be above 0, as it spaces the lines and draw_outline gives up below
        // 1.
        ls.row_height = font && font->line_height > 0 ? font->line_height : 16;
        for (size_t i = 0; i < maps.size(); ++i) {
            // A map without a texture record still gets a row, with an empty name, so that row
            // numbers and map numbers stay equal.
            const texture* t = tex_record(maps[i]->texture);
            wid_add_line(w, t ? t->name : "", 0, int(i) * ls.row_height, w->w, ls.row_height, font, texture_name_size,
                         alignment, 1, 0, 0, c[0], c[1], c[2], c[3], c[4], c[5]);
        }
        w->callbacks.action = map_list_on_action;
        w->callbacks.double_click = map_list_on_double_click;
        wid_show(w, 1);
        ls.list.set(w);
        ls.count = int(maps.size());
        wid_list_counts(w, nullptr, &ls.visible);
    }
    const int sel = current() ? current()->map_list_sel : 0;
    if (widget* b = ls.bar.get()) {
        wid_set_values(b, 1, 1, 1, 3);
        const bool scrolls = w && ls.visible < ls.count;
        wid_enable(b, scrolls ? 1 : 0);
        if (scrolls) wid_list_reveal(w, b, sel);
    }
    if (w) {
        // The stored row can lie past the end after the chain has shrunk, so it is clamped. Force
        // is needed because the row number may be unchanged while the map behind it is another
        // one.
        map_list_select(std::clamp(sel, 0, ls.count - 1), 1);
        const int saved = wid_callbacks_enabled;
        // The row has been selected above; this call is for the highlight, so callbacks are held
        // off and their former state is put back.
        wid_callbacks_enabled = 0;
        wid_list_select(w, std::clamp(sel, 0, ls.count - 1));
        wid_callbacks_enabled = saved;
    } else {
        // Without rows the pointers must not keep naming an old map; the refresh then shows the
        // disabled state.
        cur_map_node = nullptr;
        cur_texture = nullptr;
        map_panel_refresh();
    }
}

void map_list_on_scrollbar(widget* w, int, int, int) {
    widget* list = ls.list.get();
    if (!w || !list || ls.count < 2 || ls.visible >= ls.count) return;
    const double x = wid_value(w);
    // The bar's value is 1 at the top and 0 at the bottom. With 20 rows and 8 visible, value 1
    // gives row 0, and value 0 gives 13, which is held to 12, the last possible top row.
    const int64_t from = double_to_i64((1 - x) * (ls.count - ls.visible + 1));
    const int top = int(std::min<int64_t>(ls.count - ls.visible, from));
    if (top >= 0) wid_list_set_top(list, top);
}

void map_list_select(int row, int force) {
    material* m = current();
    if (!m || row < 0 || row >= ls.count) return;
    if (row == m->map_list_sel && !force && !ls.forcing) return;
    // The row is stored before the node is looked up, since nothing else passes the choice on. The
    // snapshot comes last and holds the map's values as they were when it was selected.
    m->map_list_sel = row;
    cur_node = ptree_current_node();
    sel_derive_node_pointers();
    ls.forcing = 0;
    map_panel_refresh();
    map_snapshot();
}

void map_list_on_action(widget* w, int, int y, int line) {
    material* m = current();
    if (!w || !m) return;
    wid_set_hover_callback(map_list_on_hover_after_press);
    // A press on another row just selects it; a press on the row already selected starts a drag.
    // Later calls, with dragging set, follow the pointer.
    if (!ls.dragging) {
        wid_capture = 1;
        if (line < 0) return;
        if (line != m->map_list_sel || ls.forcing) {
            erase_outline();
            map_list_select(line, 1);
            wid_set_current(nullptr);
            wid_set_hover_callback(map_list_on_hover_after_press);
            return;
        }
        if (current_map()) {
            ls.dragging = 1;
            ls.drag_row = line;
            ls.edge_row = -1;
        }
        return;
    }
    if (line < 0) {
        erase_outline();
        return;
    }
    outline_at(y);
    ls.drag_row = line;
    // Held on an edge row with rows hidden beyond it, the list moves on by one after the wait.
    const int top = std::max(0, wid_list_top_index(w));
    // With top 3, 5 visible and 10 rows, holding on row 3 aims at row 2 and holding on row 7 aims
    // at row 8; rows between have no target and cancel the wait.
    int target = -1;
    if (line == top && top > 0) target = top - 1;
    if (line == top + ls.visible - 1 && top + ls.visible < ls.count) target = top + ls.visible;
    const uint32_t now = plat_run_ms();
    if (target < 0) {
        ls.edge_row = -1;
        return;
    }
    // Reaching another edge row starts the wait afresh. The unsigned difference of times stays
    // right when the millisecond counter wraps.
    if (ls.edge_row != line) {
        ls.edge_row = line;
        ls.edge_since = now;
    } else if (now - ls.edge_since > map_list_edge_wait_ms) {
        erase_outline();
        wid_list_scroll_to(w, ls.bar.get(), target < top ? top - 1 : top + 1, 0);
        outline_at(y);
        ls.drag_row = target;
        ls.edge_since = now;
    }
}

void map_list_on_hover_after_press(widget* w, int, int, int line) {
    // One shot: it removes itself first, so each press has to install it again.
    wid_set_hover_callback(nullptr);
    erase_outline();
    if (!ls.dragging) return;
    ls.dragging = 0;
    ls.edge_row = -1;
    material* m = current();
    tree_map* node = current_map();
    // A release outside the list gives -1, which drops the drag without a move; lines below the
    // last map count as the last row.
    const int row = w && w == ls.list.get() && line >= 0 ? std::min(line, ls.count - 1) : -1;
    if (!m || !node || row < 0 || row == m->map_list_sel) return;
    if (!map_chain_move(*m, node, row)) return;
    // The root may have changed.
    sel_refresh_material_pointers();
    // The selection follows the moved map, so the rebuild selects the same node in its new place.
    m->map_list_sel = row;
    ui_mark_selection_dirty();
    map_list_build();
}

// ---- New, apply, delete

void map_new_on_release() {
    if (dialog_open() || !current()) return;
    // Checked before a picture is asked for, because map_apply needs the hit left in pick_pixel.
    if (map_target_hit(cur_material_index) < 0) {
        err_format(alert_no_hit);
        err_alert(0);
        return;
    }
    msg_format_help(help_choose_picture);
    status_show_text(0, 0, 0);
    cmd_menus_edit_only();
    std::string name, folder;
    int number = -1;
    if (!folder_dialog_picture(name, caption_choose_picture, &number, folder)) {
        cmd_menus_update();
        return;
    }
    if (!folder_enter(number, folder.c_str())) return new_map_failed(alert_folder, number, folder, name);
    {
        // Opening the file first separates a file that cannot be opened from one that opens but
        // gives no picture size; the two have different alerts. The picture's name is relative to
        // the entered folder, so the resource folder is restored only after the probes.
        fio_stream probe;
        if (!file_is_plain_name(name.c_str()) || !probe.open(name.c_str(), fio_read_only)) {
            folder_enter_resource();
            return new_map_failed(alert_cannot_open, number, folder, name);
        }
        probe.close();
    }
    int width = 0, height = 0;
    const int read = img_probe_size(nullptr, name.c_str(), nullptr, number, nullptr, &width, &height);
    folder_enter_resource();
    if (!read || width <= 0 || height <= 0) return new_map_failed(alert_unreadable, number, folder, name);
    map_place.picture_name = name;
    map_place.folder_number = number;
    map_place.folder_path = folder;
    map_place.picture_width = width;
    map_place.picture_height = height;
    map_place.shown_picture = name;
    // A new map starts at one unit per picture pixel, without gaps.
    map_place.size_u = width;
    map_place.size_v = height;
    map_place.gap_u = map_place.gap_v = 0;
    map_place.new_map = 1;
    map_place_open();
}

void map_list_on_double_click(widget*, int, int, int) {
    const tree_map* node = current_map();
    if (!node || dialog_open()) return;
    const texture* t = tex_record(node->texture);
    map_place.picture_width = t ? t->width : 0;
    map_place.picture_height = t ? t->height : 0;
    map_place.shown_picture = t ? t->name : "";
    sel_map_get_size(&map_place.size_u, &map_place.size_v);
    sel_map_get_gap(&map_place.gap_u, &map_place.gap_v);
    map_place.new_map = 0;
    map_place_open();
}

void map_apply() {
    map_place_values& p = map_place;
    if (p.new_map) {
        // Cleared at once, so that applying again edits the current map instead of adding another.
        p.new_map = 0;
        material* m = current();
        // Looked up again, as the selection or the hits may have changed while the dialog was
        // open.
        const hit_record* h = m ? hit_at(m->pick_pixel) : nullptr;
        if (!on_current(h)) return;
        // The record's page may go while the picture loads.
        const hit_record hit = *h;
        if (!tex_apply_saved_mapping({p.picture_name, p.folder_number, p.folder_path, &hit, p.size_u, p.size_v,
                                      p.gap_u, p.gap_v, p.keep_aspect, p.fit}))
            return;
        map_list_build();
        return;
    }
    if (!current_map()) return;
    if (!p.keep_aspect) sel_map_set_flag(MAP_FREE_ASPECT);
    if (p.fit) {
        tex_map_center();
        tex_map_fit();
        // Fitting changes the size, so it is read back for the gap base below.
        sel_map_get_size(&p.size_u, &p.size_v);
    } else {
        sel_map_set_size(&p.size_u, &p.size_v);
        // The size slider multiplies the base size, so the new size becomes its middle position.
        sel_map_set_base_size(p.size_u, p.size_v);
    }
    sel_map_set_gap(&p.gap_u, &p.gap_v);
    // The gap slider multiplies the base gap, and a base of 0 would pin it at 0. With size 100 and
    // gap 0 the base becomes 100, so slider value 1 gives a gap of 100.
    sel_map_set_base_gap(p.gap_u > 0 ? p.gap_u : p.size_u, p.gap_v > 0 ? p.gap_v : p.size_v);
    map_panel_refresh();
}

void map_delete_on_release() {
    if (dialog_open() || !current_map()) return;
    box_ask("", question_delete, 0, 1, 0, map_delete_answer, 0, 0);
}

void map_delete_answer(int button, const char*) {
    material* m = current();
    tree_map* node = current_map();
    // The selection is tested again because the answer arrives later than the question.
    if (button != 1 || !m || !node) return;
    const int index = cur_material_index;
    // The bump is read while the node still exists. The material index is kept above for selecting
    // the material again after the chain has changed.
    if (node->bump != 0) render_recast_current_material();
    map_chain_delete(*m, node);
    cur_map_node = nullptr;
    cur_texture = nullptr;
    m->map_list_sel = 0;
    sel_set_material(index);
    sel_derive_node_pointers();
    render_remask_current_material();
    ui_mark_selection_dirty();
    map_list_build();
}
