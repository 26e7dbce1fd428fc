#include "app/scene_reset.h"

#include "app/atmosphere.h"
#include "app/light_panel.h"
#include "app/run.h"
#include "app/standin_calls.h"
#include "app/viewpoints.h"
#include "core/folders.h"
#include "core/memory.h"
#include "installer/edge_lists.h"
#include "installer/pick_grid.h"
#include "materials/clipboard.h"
#include "materials/selection.h"
#include "materials/shader_panel.h"
#include "render/background.h"
#include "render/bsp_build.h"
#include "render/fog_boxes.h"
#include "render/pixel_reshade.h"
#include "render/ray.h"
#include "render/render_settings.h"
#include "render/render_window.h"
#include "render/visibility.h"
#include "scene/command_file.h"
#include "scene/db_reader.h"
#include "scene/db_writer.h"
#include "scene/scene_model.h"
#include "scene/tree_lines.h"
#include "shading/graph.h"
#include "shading/texture.h"
#include "shading/texture_tree.h"
#include "ui/interface_glue.h"

void app_scene_reset() {
    sel_set_material(material_table_size);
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
    scene_file_count = 0;
    scene_face_count = -1;
    light_count = 0;
    light_panel_forget();
    db_vertex_base = db_vertex_end = 0;
    atm_enabled = 0;
    scene_opt_name[0] = 0;
    render_settings_reset();
    view_shadows = view_transparency = view_raytracing = 0;
    db_map_queue_clear();
    // Its maps hold references to the textures about to go.
    mat_clipboard_reset();
    tex_free_all();
    bg_free_maps();
    bsp_free();
    shade_fog_boxes_free();
    for (paged_array** a : {&scene_vertex_array, &scene_face_array, &vertex_block_array}) {
        vm_destroy(*a);
        *a = nullptr;
    }
    inst_edge_list_free();
    app_alloc_scene_arrays();
    rt_clear_normal_cache();
    folder_document_reset();
    vp_reset_table();
    save_as_needed = 0;
    render_win_set_title(nullptr);
}

void app_scene_new() {
    app_scene_reset();
    rt_redo_visibility(0);
    ui_set_mode(31);
}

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

void cmd_close_scene() { standin_note("cmd_close_scene"); }
