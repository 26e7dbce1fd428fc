// The library's side of the browser: opening and closing it, and the drop targets of a dragged shader
// (a material in the render view or the materials list, or another category).
#include <cstring>

#include "app/commands.h"
#include "core/folders.h"
#include "core/messages.h"
#include "core/program.h"
#include "core/strings.h"
#include "materials/capture.h"
#include "materials/category_list.h"
#include "materials/lib_browser.h"
#include "materials/materials_list.h"
#include "materials/shader_library.h"
#include "materials/selection.h"
#include "materials/shader_panel.h"
#include "render/render_window.h"
#include "render/visibility.h"
#include "scene/scene_model.h"
#include "shading/graph.h"
#include "shading/qsd_file.h"
#include "shading/texture_tree.h"
#include "shading/tree_undo.h"
#include "ui/interface_glue.h"
#include "ui/platform/platform.h"
#include "ui/platform/window.h"
#include "ui/status_line.h"
#include "ui/widget.h"
#include "ui/widget_lines.h"

namespace {

// A drag keeps the browser active, so targets are found in the window under the pointer whatever window
// is active: the pointer (main-window coordinates) in the widget's own window.
bool over_widget(const widget* w, int x, int y, int* local_x, int* local_y) {
    // The output coordinates are relative to the window and are written only on success. All four
    // edges count as inside: with the window at x 100 and a widget at 20 that is 80 wide, pointer
    // x 200 gives 100, which still hits.
    if (!wid_live(w) || !(w->flags & WIDF_ENABLED) || !w->window) return false;
    const int lx = x - w->window->x, ly = y - w->window->y;
    if (lx < w->x || lx > w->x + w->w || ly < w->y || ly > w->y + w->h) return false;
    if (local_x) *local_x = lx;
    if (local_y) *local_y = ly;
    return true;
}

// The material of the surface under a main-window point of the render view, -1 none; its hit record's
// index through `hit`.
int view_material_at(int x, int y, int* hit) {
    int lx = 0, ly = 0;
    if (!over_widget(render_view_widget, x, y, &lx, &ly)) return -1;
    int index = -1;
    // The index goes to the caller even when the result is -1. A negative material in the record
    // passes through, so callers test for >= 0.
    hit_record* h = ui_pick_window_point(&lx, &ly, &index, 1);
    if (hit) *hit = index;
    return h && h->material < material_count ? h->material : -1;
}

// The browser stays active during its drag: the row comes from the list's geometry.
int category_row_at(int x, int y) { return lib_cat_row_at(x, y); }

// Moves the flagged entries to the end of the target category in their old order. The target is
// not checked here: lib_on_drop passes only a row that is >= 0 and not the current category.
void move_to_category(int target, const int* selected) {
    if (lib_current_category < 0 || lib_current_category >= lib_category_count) return;
    lib_category& from = lib_categories[size_t(lib_current_category)];
    lib_category& to = lib_categories[size_t(target)];
    const int32_t count = from.entry_count;
    // i follows the original positions, which index selected, while at follows the shrinking
    // array. After a removal the next entry slides into place, so at stays put: with flags 0,1,1,0
    // both removals happen at index 1.
    for (int32_t i = 0, at = 0; i < count; ++i) {
        if (!selected || !selected[i]) {
            ++at;
            continue;
        }
        const lib_entry e = lib_remove_entry(from, at);
        lib_entry* added = lib_add_entry(&to, e.file_name, e.labels, lib_columns_max);
        if (added)
            for (int32_t c = 0; c < lib_columns_max; ++c) added->labels[c] = e.labels[c];
    }
    // The browser holds the category's array and count rather than a copy, so it must be given
    // both again once entries have left.
    lib_browser_show(from.entry_count, from.entries, 0);
    lib_changed = 1;
}

// Gives material m the shader of one entry of the current category. When the name is refused, the
// folder cannot be entered or no tree is read, the material keeps its tree and graph and only its
// label and file name change.
void apply_shader(int m, int entry) {
    if (lib_current_category < 0 || lib_current_category >= lib_category_count) return;
    const lib_category& cat = lib_categories[size_t(lib_current_category)];
    if (entry < 0 || entry >= cat.entry_count) return;
    const lib_entry e = cat.entries[entry];
    // tree_replace_current takes no material argument, so m has to be the current one before the
    // tree is replaced.
    if (m != cur_material_index) mat_list_select(m, 1);
    material& mat = material_table[size_t(m)];
    if (lib_entry_name_ok(e.file_name) && folder_enter_shaders()) {
        tree_node* tree = nullptr;
        graph* g = qsd_read_file(e.file_name, &tree, &mat);
        if (tree) {
            mat.tex_scale = 1.0;
            tree_replace_current(tree, 0);
            // The reader is handed the material and may return the graph it already has; freeing
            // that one would destroy the graph in use. Otherwise the panel is closed while the old
            // graph still exists, and a null g leaves the material without a graph.
            if (g != mat.graph) {
                if (mat.graph) {
                    ctl_panel_close_for(mat.graph);
                    graph_free(mat.graph);
                }
                mat.graph = g;
            }
        } else if (g) {
            graph_free(g);
        }
    }
    // An unreadable shader still gives its names: the user sees which one was meant.
    const char* label = e.labels[lib_language];
    text_copy(mat.shader_label, label ? label : "", material_name_size);
    text_copy(mat.shader_file, e.file_name, material_name_size);
    mat_list_select(m, 1);
}

} // namespace

// Undoes the previous highlight, then draws the new one, so one target at most is marked. Going
// from category row 2 to material 5 redraws row 2 plain, then marks list row 5 and the material's
// mask. Repeated calls with the same target return at once, which suits a stream of pointer moves.
void lib_drag_highlight(int kind, int index) {
    if (kind == lib_highlight_kind && index == lib_highlight_index) return;
    const bool material_kind = kind == lib_target_list_row || kind == lib_target_view;
    switch (lib_highlight_kind) {
    case lib_target_list_row:
    case lib_target_view:
        if (!g_profile.installer) mat_list_redraw_row(lib_highlight_index);
        // Between two materials the old mask is not cleared separately, since the new highlight
        // follows below.
        if (!material_kind) ui_clear_highlight();
        break;
    case lib_target_category: lib_cat_draw_row(lib_highlight_index, 0); break;
    default: break;
    }
    if (material_kind && index >= 0 && index < material_count) {
        mat_list_draw_row(index, mat_row_hover);
        ui_highlight_material(index, material_masks[size_t(index)]);
    } else if (kind == lib_target_category) {
        lib_cat_draw_row(index, 1);
    }
    // Stored last, because the switch above still needs the old target.
    lib_highlight_kind = kind;
    lib_highlight_index = index;
}

int lib_open() {
    if (lib_active) {
        lib_browser_raise();
        return 1;
    }
    if (lib_category_count <= 0 && !lib_read_list()) {
        lib_active = 0;
        err_format(6);
        err_alert(0);
        return 0;
    }
    // Here the list is loaded but no window opens, and the call still counts as a success.
    if (g_profile.installer) return 1;
    lib_active = 1;
    // Paired with tree_undo_drop in lib_on_close.
    tree_undo_take();
    folder_enter_resource();
    if (!lib_browser_open_window()) return 0;
    lib_browser_set_on_close(lib_on_close);
    lib_browser_set_on_drag_over(lib_on_drag_over);
    lib_browser_set_on_drop(lib_on_drop);
    lib_browser_set_on_drag_to_window(nullptr);
    lib_browser_set_find_folder(folder_enter_shaders);
    cmd_menus_update();
    ui_install_pick_hooks();
    const int remembered = lib_current_category;
    // With no current category, the selection below is a change even when it names the same one. A
    // remembered index outside the list falls back to 0, as 7 does with five categories.
    lib_current_category = -1;
    lib_cat_select(remembered >= 0 && remembered < lib_category_count ? remembered : 0);
    cmd_enable_capture();
    return 1;
}

void lib_on_close() {
    capture_stop();
    // When the write fails or Ctrl is held, lib_changed stays set and the categories stay in
    // memory, so the next close tries again. Writing enters the shader folder, hence the return to
    // the resource folder afterwards.
    if (lib_changed) lib_write_list();
    lib_cat_close();
    folder_enter_resource();
    tree_undo_drop();
    cmd_menus_update();
    lib_active = 0;
}

// Looks for a target in the render view first, then the materials list, then the categories.
void lib_on_drag_over(int, widget*, int x, int y, int) {
    int candidate = -1;
    const bool over_view = over_widget(render_view_widget, x, y, nullptr, nullptr);
    if (over_view) {
        candidate = view_material_at(x, y, nullptr);
        if (candidate >= 0 && lib_drag_kind != lib_target_view) {
            lib_drag_highlight(lib_target_none, -1);
            lib_drag_kind = lib_target_view;
        }
    } else {
        candidate = mat_list_row_at(x, y);
        if (candidate >= 0) {
            if (lib_drag_kind != lib_target_list_row) lib_drag_highlight(lib_target_none, -1);
            lib_drag_kind = lib_target_list_row;
            mat_list_autoscroll(y);
        }
    }
    if (candidate >= 0) {
        if (candidate == ui_picked_material) return;
        // In the view, with no picked material yet, a material must stay under the pointer for
        // lib_hover_delay_ms before it is marked. Moving from material 2 to 5 restarts the wait.
        // List rows skip it.
        if (ui_picked_material == -1 && over_view) {
            const uint32_t now = plat_run_ms();
            if (lib_hover_pending.material != candidate) {
                lib_drag_highlight(lib_target_none, -1);
                lib_hover_pending = {candidate, now};
            } else if (now - lib_hover_pending.since >= lib_hover_delay_ms) {
                lib_drag_highlight(lib_target_view, candidate);
            }
            return;
        }
        ui_picked_material = candidate;
        lib_hover_pending = {};
        lib_drag_highlight(lib_target_view, candidate);
        return;
    }
    lib_hover_pending = {};
    const int row = category_row_at(x, y);
    // The current category is no target, as the dragged entries are already there; lib_on_drop
    // refuses it too.
    if (row < 0 || row == lib_current_category)
        lib_drag_highlight(lib_target_none, -1);
    else
        lib_drag_highlight(lib_target_category, row);
    if (lib_cat_list_widget() && over_widget(lib_cat_list_widget(), x, y, nullptr, nullptr)) {
        lib_drag_kind = lib_target_category;
        lib_cat_autoscroll(y);
    }
}

// A drop on a category moves every selected entry and ignores entry; a drop on a material applies
// that one entry alone, with message 11 when several were selected.
void lib_on_drop(int entry, const int* selected, widget* w, int x, int y, int) {
    int selected_count = 0;
    if (selected && lib_current_category >= 0 && lib_current_category < lib_category_count)
        for (int32_t i = 0; i < lib_categories[size_t(lib_current_category)].entry_count; ++i)
            if (selected[i]) ++selected_count;
    lib_drag_kind = lib_target_none;
    int target = -1;
    if (w && w == render_view_widget) {
        int hit = -1;
        target = view_material_at(x, y, &hit);
        if (target >= 0) {
            material_table[size_t(target)].pick_pixel = hit;
        } else {
            msg_format_help(20);
            status_show_text(1, 0, 0);
        }
    } else if (w && w == lib_cat_list_widget()) {
        const int row = category_row_at(x, y);
        if (row >= 0 && row != lib_current_category) move_to_category(row, selected);
    } else {
        target = mat_list_row_at(x, y);
    }
    lib_drag_highlight(lib_target_none, -1);
    if (target < 0) return;
    if (selected_count > 1) status_show_message_timed(11);
    apply_shader(target, entry);
}
