#include "app/scene_reset.h"

#include "app/atmosphere.h"
#include "app/light_panel.h"
#include "app/run.h"
#include "app/viewpoints.h"
#include "app/zoom_tool.h"
#include "core/folders.h"
#include "core/memory.h"
#include "core/messages.h"
#include "core/program.h"
#include "installer/edge_lists.h"
#include "installer/pick_grid.h"
#include "materials/clipboard.h"
#include "materials/selection.h"
#include "materials/shader_panel.h"
#include "render/background.h"
#include "render/bsp_build.h"
#include "render/camera.h"
#include "render/fog_boxes.h"
#include "render/pixel_reshade.h"
#include "render/ray.h"
#include "render/render_settings.h"
#include "render/render_window.h"
#include "render/visibility.h"
#include "scene/command_file.h"
#include "scene/db_reader.h"
#include "scene/db_writer.h"
#include "scene/open_queue.h"
#include "scene/scene_model.h"
#include "scene/tree_lines.h"
#include "shading/graph.h"
#include "shading/texture.h"
#include "shading/texture_tree.h"
#include "shading/tree_undo.h"
#include "ui/interface_glue.h"
#include "ui/platform/window.h"
#include "ui/question_box.h"

namespace {

constexpr int close_question = 8;

void close_now() {
    app_scene_reset();
    rt_redo_visibility(0);
    ui_set_mode(31);
}

} // namespace

void app_scene_reset() {
    // 1. No current material, and no undo copy of its tree.
    tree_undo_drop();
    sel_set_material(material_table_size);
    // 2. Counts, flags and the option file's name.
    scene_file_count = 0;
    scene_face_count = -1;
    light_count = 0;
    db_vertex_base = db_vertex_end = 0;
    atm_enabled = 0;
    scene_opt_name[0] = 0;
    // 3. The view and the render settings; the zoom goes first, as its saved view belongs to the scene.
    zoom_reset();
    view_reset();
    if (g_profile.scene_reset_full) render_settings_reset();
    // 4. The interactive switches; the material records with what they own.
    view_shadows = view_transparency = view_raytracing = 0;
    for (int32_t i = 0; i < material_count; ++i) {
        material& m = material_table[i];
        tree_free(m.tree);
        if (m.graph) {
            ctl_panel_close_for(m.graph);
            graph_free(m.graph);
        }
        cpk_free_grid(m.pick_grid);
    }
    material_count = 0;
    material_table.fill(material{});
    material_face_counts.fill(0);
    db_map_queue_clear();
    // 5. The images and the caches built from the scene. The clipboard's maps refer to the textures.
    bg_free_maps();
    mat_clipboard_reset();
    tex_free_all();
    bsp_free();
    shade_fog_boxes_free();
    rt_clear_normal_cache();
    // Otherwise the plan views, the lights panel and navigation keep the closed scene's extent.
    scene_bbox = {1e30, 1e30, 1e30, -1e30, -1e30, -1e30};
    // 6. The scene arrays.
    for (paged_array** a : {&scene_vertex_array, &scene_face_array, &vertex_block_array}) {
        if (*a) vm_destroy(*a);
        *a = nullptr;
    }
    inst_edge_list_free();
    // 7. Every array on the main swap file is gone by now: one left is an internal fault. The installer,
    // which does not make the file again, keeps it for its next load.
    if (main_swap && g_profile.scene_reset_full) {
        if (!vm_swap_close(main_swap)) err_fatal("Liberation impossible");
        main_swap = nullptr;
    }
    // 8. A fresh swap file and empty arrays.
    if (g_profile.scene_reset_full) app_alloc_scene_arrays();
    // 9. to 11.
    folder_document_reset();
    light_panel_forget();
    vp_reset_table();
    vp_default_names();
    save_as_needed = 0;
    render_win_set_title(nullptr);
}

void app_scene_new() { close_now(); }

void app_discard_hit_records() {
    for (size_t m = 0; m < material_masks.size(); ++m) {
        mem_free(material_masks[m]);
        material_masks[m] = nullptr;
        material_table[m].flags &= ~MAT_ON_SCREEN;
        material_stamps[m] = -1;
    }
    if (!pixel_hits) return;
    vm_destroy(pixel_hits);
    pixel_hits = nullptr;
    // A file that still serves another array stays; a fresh one gives back the old records' pages.
    if (hit_swap && vm_swap_close(hit_swap)) hit_swap = nullptr;
    if (!hit_swap) hit_swap = vm_swap_open();
}

void cmd_close_scene() {
    if (ui_scene_modified && scene_file_count > 0) {
        // With another question up the box cannot ask: the changes are not thrown away unasked.
        box_ask_three(nullptr, close_question, cmd_close_scene_answer, 0, 0);
        win_beep();
        return;
    }
    close_now();
}

void cmd_close_scene_answer(int answer, const char*) {
    if (answer == 0 || (answer == 2 && db_save())) close_now();
}
