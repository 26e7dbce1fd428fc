// The editing modes, the panels a material opens, the re-shade requests by open panel and the panels' undo.
#include <algorithm>

#include "app/background_window.h"
#include "app/atmosphere.h"
#include "app/commands.h"
#include "app/dxf_dialog.h"
#include "app/light_panel.h"
#include "app/mode9.h"
#include "app/output_panel.h"
#include "app/preferences.h"
#include "app/viewpoints.h"
#include "core/messages.h"
#include "core/program.h"
#include "core/strings.h"
#include "materials/face_select.h"
#include "materials/map_panel.h"
#include "materials/materials_list.h"
#include "materials/panels.h"
#include "materials/selection.h"
#include "render/reshade.h"
#include "render/visibility.h"
#include "scene/scene_model.h"
#include "shading/graph_controls.h"
#include "shading/texture_tree.h"
#include "shading/tree_undo.h"
#include "ui/interface_glue.h"
#include "ui/menus.h"
#include "ui/status_line.h"

namespace {

// The index may lie outside the table: ui_reset_mode selects material_table_size so that no
// material is current.
bool material_is_current() { return cur_material_index >= 0 && cur_material_index < material_count; }

enum class list_step { unchanged, enable, disable };
// Unchanged keeps what the previous mode left: mode 33 has the pick hooks when entered from 30,
// but not when entered from 32.
enum class hook_step { unchanged, install, remove };

struct mode_entry {
    int mode;
    list_step list;
    hook_step hooks;
    int panel; // opened; 0 closes the open one; -1 leaves it
};

constexpr std::array<mode_entry, 9> mode_table = {{
    {14, list_step::disable, hook_step::remove, panel_preferences},
    {30, list_step::enable, hook_step::install, 0},
    {31, list_step::disable, hook_step::install, panel_background},
    {32, list_step::disable, hook_step::remove, panel_lights},
    {33, list_step::enable, hook_step::unchanged, panel_faces},
    {34, list_step::disable, hook_step::remove, panel_atmosphere},
    {35, list_step::enable, hook_step::install, panel_mode9},
    {36, list_step::disable, hook_step::remove, panel_camera},
    {80, list_step::disable, hook_step::remove, panel_output},
}};

// A mode without a table row, such as 0, changes only the menu checks. Modes 14 and 80 are not in
// the radio group, so entering them clears every check in it.
void enter_mode(int mode) {
    for (int command : ui_mode_commands) menu_check(command, command == mode);
    for (const mode_entry& e : mode_table) {
        if (e.mode != mode) continue;
        if (e.list == list_step::enable) mat_list_enable();
        if (e.list == list_step::disable) mat_list_disable();
        if (e.hooks == hook_step::install) ui_install_pick_hooks();
        if (e.hooks == hook_step::remove) ui_remove_pick_hooks();
        if (e.panel == 0)
            panel_close();
        else
            panel_open(e.panel);
        return;
    }
}

// The panel the current material opens.
void open_material_panel() {
    // The order decides: panel_flag wins over a graph, a graph wins unless classic panels are on,
    // and the rest go by the current node's kind, with 0 when there is no node.
    if (!cur_material) return;
    if (cur_material->panel_flag)
        map_panel_open();
    else if (cur_material->graph && !ui_classic_panels)
        panel_open(panel_shader_controls);
    else
        panel_open(panel_code_for_node(cur_node ? cur_node->kind : 0));
}

// Step 3 of re-opening the material panel: tools that work on the material keep their panel.
void open_material_panel_for_mode() {
    // These two panels stay open across a change of material, so the undo copy is taken here
    // instead of a panel being opened. For the others, a refused mode switch also means that no
    // panel opens.
    if (cur_panel == panel_mode9 || cur_panel == panel_faces) {
        tree_undo_take();
        return;
    }
    if (ui_set_mode(30)) open_material_panel();
}

// Steps 1 to 3 of re-opening the material panel.
void reopen_material_panel(int index) {
    // The selection and its node pointers are set before the panel step, which chooses the panel
    // from cur_material and cur_node.
    ptree_close();
    sel_set_material(index);
    sel_derive_node_pointers();
    open_material_panel_for_mode();
}

// Step 5 of the selection: the slider and the object's check mark follow.
void show_selection() {
    app_smooth_slider_refresh();
    cmd_check_current_object();
}

// Entering mode 30 closes the open panel, so callers follow the switch with this to bring up the
// current material's panel again.
void reselect_current() {
    reopen_material_panel(cur_material_index);
    show_selection();
}

// The revert of a panel that keeps no copy of its own: the material and its tree.
void revert_material() {
    // Read before the restore overwrites it, to tell afterwards whether the undo changed the
    // threshold. ui_no_threshold stands for no material and skips that comparison.
    const double kept = cur_material ? cur_material->smooth_threshold : ui_no_threshold;
    tree_undo_restore();
    if (cur_panel == panel_mapping) {
        map_panel_refresh();
    } else if (!cur_material) {
        ui_set_mode(31);
    } else {
        ui_set_mode(30);
        reselect_current();
    }
    // Going from 0.5 back to 1.0, for example, recasts the material and then clears the smooth
    // flag on its faces.
    if (cur_material && kept != ui_no_threshold && kept != cur_material->smooth_threshold) {
        render_recast_current_material();
        ui_apply_material_smoothing();
    }
    if (cur_material && cur_material->graph) graph_refresh_controls(cur_material->graph);
}

} // namespace

int ui_set_mode(int mode) {
    // A call made from within a running switch, for instance by a panel being opened, is refused,
    // so switches never nest.
    if (ui_mode_switching) return 0;
    ui_mode_switching = 1;
    // Asking for the mode already in force succeeds without touching the list, the hooks or the
    // panel.
    if (mode != ui_mode) {
        if (!g_profile.installer) {
            enter_mode(mode);
            // Taken after enter_mode, so that the copy belongs to the panel just opened. ui_mode
            // still holds the old mode until both are done.
            ui_snapshot_panel();
        }
        ui_mode = mode;
    }
    ui_mode_switching = 0;
    return 1;
}

int ui_current_mode() { return ui_mode; }

void ui_suspend_mode() {
    ui_saved_mode = ui_mode;
    // No real mode has this value, so the next ui_set_mode counts as a change and opens its panel
    // again. Only one mode is remembered, so suspending twice before resuming would save -1.
    ui_mode = -1;
    panel_close();
}

void ui_resume_mode() {
    if (ui_saved_mode != 30) {
        // With a saved mode of 0 the call below then finds nothing to change; any other saved mode
        // is entered in full.
        ui_mode = 0;
        ui_set_mode(ui_saved_mode);
        return;
    }
    if (g_profile.installer) return;
    // The material may have gone while the mode was suspended; the background's mode takes over
    // then.
    if (!material_is_current()) {
        ui_set_mode(31);
        return;
    }
    ui_set_mode(30);
    reselect_current();
}

int ui_enter_material_mode() {
    if (g_profile.installer) return 1;
    if (!material_is_current()) return ui_set_mode(31);
    // A refused switch returns before the selection is touched.
    if (!ui_set_mode(30)) return 0;
    reselect_current();
    return 1;
}

void ui_default_mode() {
    if (g_profile.installer) return;
    if (material_count <= 0) {
        ui_set_mode(31);
        return;
    }
    if (!ui_set_mode(30)) return;
    // With materials present but none current, mode 30 stays in force without a material panel.
    if (material_is_current()) reselect_current();
}

void ui_reset_mode() {
    if (g_profile.installer) return;
    // An index past the table leaves no material current, so the mode switch below does not work
    // on one from the previous scene.
    sel_set_material(material_table_size);
    if (material_count > 0) {
        ui_set_mode(30);
        // Comes after the switch, because entering mode 30 enables the list.
        mat_list_select(0, 1);
    } else {
        ui_set_mode(31);
    }
}

void ui_enter_pick_mode() {
    if (g_profile.installer) return;
    // Unlike ui_enter_material_mode, this does not open the material's panel afterwards.
    ui_set_mode(material_is_current() ? 30 : 31);
}

void ui_select_material(int index) {
    // Kept before the selection changes it. Selecting the same material again takes no further
    // undo copy at the end, so the earlier state can still be restored.
    const int previous = cur_material_index;
    if (g_profile.installer) {
        sel_set_material(index);
        sel_derive_node_pointers();
    } else {
        reopen_material_panel(index);
    }
    if (index != previous) ui_snapshot_panel();
    if (!g_profile.installer) show_selection();
}

void ui_refresh_material(int snapshot) {
    if (!g_profile.installer) {
        sel_derive_node_pointers();
        open_material_panel_for_mode();
    }
    // Follows the panel step, since the kind of copy depends on the panel that is open by then.
    if (snapshot) ui_snapshot_panel();
}

void ui_toggle_classic_panels() {
    ui_classic_panels = !ui_classic_panels;
    text_copy(msg_buffer, msg_text(ui_classic_panels ? 62 : 63), msg_buffer_size);
    status_show_text(1, 0, 1);
    // Only these three panels depend on the setting, so any other stays open. The test must come
    // before panel_close, which ends the state it looks at.
    if (cur_panel != panel_material && cur_panel != panel_material_graph && cur_panel != panel_shader_controls)
        return;
    panel_close();
    if (!cur_material) return;
    if (cur_material->graph && !ui_classic_panels)
        panel_open(panel_shader_controls);
    else
        panel_open(panel_code_for_node(cur_node ? cur_node->kind : 0));
}

void ui_apply_material_smoothing() {
    if (!cur_material || !scene_face_array || cur_material->file < 0 || cur_material->file >= scene_file_count) return;
    const scene_file& f = scene_file_table[static_cast<size_t>(cur_material->file)];
    const bool smooth = cur_material->smooth_threshold < 1.0;
    // The file's face range is cut to the faces the array holds: faces 40 to 99 with a last index
    // of 79 give 40 to 79.
    const int32_t last = std::min(f.last_face, vm_last(scene_face_array));
    for (int32_t i = std::max(f.first_face, 0); i <= last; ++i) {
        scene_face& face = *vm_elem<scene_face>(scene_face_array, i);
        // A file's faces can belong to several materials, so those of the others keep their flag.
        if (face.material != cur_material_index) continue;
        if (smooth)
            face.flags |= FACE_SMOOTH;
        else
            face.flags &= static_cast<uint8_t>(~FACE_SMOOTH);
    }
}

void ui_mark_selection_dirty() {
    if (ui_refresh_suspended || g_profile.installer) return;
    switch (cur_panel) {
    case panel_background: render_redo_mask(background_mask); break;
    case panel_lights:
    case panel_preferences:
    case panel_camera:
        // These panels affect every material, so each material's mask is marked, but not the
        // background's.
        for (int32_t m = 0; m < material_count; ++m) render_redo_mask(material_masks[static_cast<size_t>(m)]);
        break;
    case panel_atmosphere: render_redo_all(); break;
    // With a material panel, or one not named above, only the current material is marked.
    default: render_redo_current_material(); break;
    }
}

// Each case here needs its counterpart in ui_undo_panel, or the undo would restore a different
// kind of copy. Panels without a case share the copy of the material's tree.
void ui_snapshot_panel() {
    switch (cur_panel) {
    case panel_mapping: map_snapshot(); break;
    case panel_background: bgwin_snapshot(); break;
    case panel_lights: light_panel_snapshot(); break;
    case panel_atmosphere: atm_panel_snapshot(); break;
    case panel_preferences: pref_panel_snapshot(); break;
    case panel_dxf_options: dxfdlg_snapshot(); break;
    case panel_camera: vp_editor_snapshot(); break;
    default: tree_undo_take(); break;
    }
}

// Goes by the panel open now, not the one open when the copy was taken. The default undoes what
// tree_undo_take kept.
void ui_undo_panel() {
    switch (cur_panel) {
    case panel_mapping: map_revert(); break;
    case panel_background: bgwin_revert(); break;
    case panel_lights: light_panel_revert(); break;
    case panel_faces: facesel_reset(); break;
    case panel_atmosphere: atm_panel_revert(); break;
    case panel_mode9: app_mode9_revert(); break;
    case panel_preferences: pref_panel_revert(); break;
    case panel_output: output_panel_revert(); break;
    case panel_dxf_options: dxfdlg_revert(); break;
    case panel_camera: vp_editor_revert(); break;
    default: revert_material(); break;
    }
}
