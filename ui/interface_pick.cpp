// Picking on the render view: the hooks of its widget in the modes that pick, and the highlight of the
// picked material.
#include "app/transform_palette.h"
#include "core/paged_array.h"
#include "core/program.h"
#include "materials/map_panel.h"
#include "materials/materials_list.h"
#include "materials/panels.h"
#include "materials/selection.h"
#include "render/render_display.h"
#include "render/render_window.h"
#include "render/visibility.h"
#include "scene/scene_model.h"
#include "ui/interface_glue.h"
#include "ui/platform/draw_port.h"
#include "ui/platform/platform.h"
#include "ui/platform/pump.h"
#include "ui/widget.h"

namespace {

// A pick must stay this long before it is shown.
constexpr uint32_t highlight_delay_ms = 250;

// Outside the mask each channel goes most of the way to white.
uint32_t lightened(uint32_t p) {
    // Each channel c becomes (c + 600) / 4, so 0 gives 150 and 255 gives 213. The result stays
    // within one byte, so the channels cannot run into each other when packed, and the top byte
    // comes out as 0.
    const uint32_t r = (((p >> 16) & 0xFF) + 600) / 4, g = (((p >> 8) & 0xFF) + 600) / 4, b = ((p & 0xFF) + 600) / 4;
    return r << 16 | g << 8 | b;
}

bool in_mask(const uint32_t* mask, int column, int row) {
    // A mask is one bit per pixel, view_row_words 32-bit words to a row, lowest bit first: column
    // 40 is bit 8 of word 1 of its row.
    const uint32_t word = mask[static_cast<size_t>(row) * static_cast<size_t>(view_row_words) + column / 32];
    return (word >> (column & 31)) & 1;
}

bool material_is_current() { return cur_material_index >= 0 && cur_material_index < material_count; }

} // namespace

// The three hooks form one gesture: the press notes the time and the ctrl key, the drag picks, the
// release acts on the pick. Returns null, with no hook set, in the installer or when the widget is
// not live.
widget* ui_install_pick_hooks() {
    if (g_profile.installer || !wid_live(render_view_widget)) return nullptr;
    render_view_widget->callbacks.press = ui_on_canvas_press;
    render_view_widget->callbacks.action = ui_on_canvas_drag;
    render_view_widget->callbacks.release = ui_on_canvas_release;
    return render_view_widget;
}

void ui_remove_pick_hooks() {
    if (g_profile.installer || !wid_live(render_view_widget)) return;
    render_view_widget->callbacks.press = nullptr;
    render_view_widget->callbacks.action = nullptr;
    render_view_widget->callbacks.release = nullptr;
}

// The ctrl state is taken once here and holds until the next press, so letting go of the key in
// mid-drag does not turn a map move into a pick.
void ui_on_canvas_press(widget*, int, int, int) {
    if (g_profile.installer) return;
    ui_press_time = plat_run_ms();
    ui_press_ctrl = win_ctrl_down();
}

void ui_on_canvas_drag(widget*, int x, int y, int) {
    if (g_profile.installer) return;
    int index = -1;
    const hit_record* found = ui_pick_window_point(&x, &y, &index, 1);
    // The record's page may go while the panels work: they get a copy.
    hit_record hit{};
    if (found) hit = *found;
    // With ctrl held the drag moves maps and returns before the pick state is touched.
    if (ui_press_ctrl) {
        if (!found) return;
        if (cur_panel == panel_mapping)
            map_place_at_hit(&hit, x, y);
        else
            xform_move_maps_to_point(&hit);
        return;
    }
    const uint32_t* candidate = nullptr;
    int m = -1;
    if (found) {
        m = hit.material;
        if (m >= material_count) return; // a record of no material in the table
        // The first drag call over a material only records it and marks its row. The candidate
        // mask is set when a later call finds the same material again, so passing over a material
        // once never highlights it.
        if (m == ui_picked_material) {
            candidate = material_masks[static_cast<size_t>(m)];
        } else {
            // The background is picked as material_count, one past the table, and has no row to
            // redraw.
            if (ui_picked_material >= 0 && ui_picked_material < material_count)
                mat_list_redraw_row(ui_picked_material);
            ui_picked_material = m;
            mat_list_draw_row(m, mat_row_hover);
            material_table[static_cast<size_t>(m)].pick_pixel = index;
        }
    } else if (index == -1) {
        // No record and an index still at -1 drops the pick. No record but another index means the
        // background.
        if (ui_picked_material != -1) ui_clear_highlight();
        return;
    } else {
        m = material_count;
        if (m == ui_picked_material)
            candidate = background_mask;
        else
            ui_picked_material = m;
    }
    // The delay runs from the press, not from the change of material: once 250 ms have gone by, a
    // new material is highlighted on its second drag call. The test on ui_highlighted avoids
    // repainting what is already shown.
    if (candidate && m != ui_highlighted && plat_run_ms() - ui_press_time > highlight_delay_ms)
        ui_highlight_material(m, candidate);
}

void ui_on_canvas_release(widget*, int, int, int) {
    if (g_profile.installer) return;
    const int m = ui_picked_material;
    if (m != -1 && !ui_press_ctrl) {
        if (m < material_count) mat_list_redraw_row(m);
        if (m == material_count) {
            ui_set_mode(31);
        } else {
            // Mode 31 is left before the selection only if a current material exists.
            if (ui_mode == 31) ui_set_mode(material_is_current() ? 30 : 31);
            mat_list_select(m, 1);
        }
    }
    // Also reached after a ctrl drag or with nothing picked, so no highlight outlasts the button.
    ui_clear_highlight();
}

void ui_highlight_material(int index, const uint32_t* mask) {
    if (!mask || g_profile.installer) return;
    // Stays set until ui_clear_highlight resets it, so each highlight must be followed by that
    // call.
    view_paint_blocked = 1;
    render_erase_overlays();
    if (render_image && render_row && render_window) {
        win_set_port(render_window);
        for (int row = 0; row <= view_last_row && row <= vm_last(render_image); ++row) {
            const auto* shown = reinterpret_cast<const uint32_t*>(vm_at(render_image, row));
            // The lightened pixels go to the row buffer only; the image keeps its own, which is
            // what lets ui_clear_highlight restore the view.
            for (int column = 0; column <= view_last_col; ++column)
                render_row[column] = in_mask(mask, column, row) ? shown[column] : lightened(shown[column]);
            render_win_draw_row(row, render_row);
        }
    }
    render_draw_overlays();
    ui_highlighted = index;
}

void ui_clear_highlight() {
    if (g_profile.installer) return;
    view_paint_blocked = 0;
    // A highlight shown without a pick (the materials list shows them too) goes as well.
    if (ui_highlighted != -1) {
        render_win_blit_all();
        ui_highlighted = -1;
    }
    // The end hook is for picks only: clearing a highlight that had no pick stops here.
    if (ui_picked_material == -1) return;
    if (ui_picked_material < material_count) mat_list_redraw_row(ui_picked_material);
    // Reset before the hook runs, so a hook that calls back into this function returns early
    // instead of looping.
    ui_picked_material = -1;
    if (ui_highlight_end_hook) ui_highlight_end_hook();
}
