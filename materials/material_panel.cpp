/*
 * Displays the shading record that sel_shading returns and sends edits back through the sel_set_
 * functions. mat_panel_open chooses one of two windows, builds its controls if the open one does
 * not fit, and has mat_panel_refresh copy the record into them; the control callbacks carry
 * changes the other way. Both layouts share mat_panel_state. The list's callbacks are detached
 * while it is filled and attached afterwards, so that filling it is not taken for an edit.
 */
#include "materials/material_panel.h"

#include <cmath>

#include "app/commands.h"
#include "app/transform_palette.h"
#include "core/colour_models.h"
#include "core/messages.h"
#include "core/program.h"
#include "materials/map_button.h"
#include "materials/panels.h"
#include "materials/property_tree.h"
#include "materials/selection.h"
#include "render/render_keys.h"
#include "shading/texture_tree.h"
#include "ui/colour_picker.h"
#include "ui/colour_value_list.h"
#include "ui/interface_glue.h"
#include "ui/itf_windows.h"
#include "ui/widget.h"
#include "ui/widget_items.h"

mat_panel_state_rec mat_panel_state;

namespace {

mat_panel_state_rec& st = mat_panel_state;

constexpr double gloss_scale = 178.5;
constexpr double gloss_reflecting = 1.5;
// At this end of the slider the reflection level is (2.0 - 1.5) x 178.5 = 89.25, cut to 89.
constexpr double gloss_max = 2.0;
constexpr double shininess_max = 2.3;
constexpr int gloss_item = 500, shininess_item = 501, indicator_item = 502;
constexpr int value_slider_item = 200, value_name_item = 201, value_field_item = 202;
constexpr int exponent_name = 23, refraction_name = 22, glow_exponent_name = 25;
constexpr double exponent_after_specular = 6;

rgb_triple grey(int g) { return rgb_triple{g, g, g}; }
// Red goes in the high byte: 255, 128, 0 becomes 0xFF8000. The masks keep an oversized component
// from spilling into its neighbour.
int packed(const rgb_triple& c) { return (c.red & 255) << 16 | (c.green & 255) << 8 | (c.blue & 255); }

int code_for(int argument) { return argument ? panel_material_graph : panel_material; }

void set_slider(slider_group* g, double v) {
    // The full window builds no slider groups; skipping a null one lets mat_panel_refresh serve
    // both layouts.
    if (g) wid_set_slider_group_value(g, v, 3);
}

void set_indicator(bool pressed) {
    if (!wid_live(st.indicator)) return;
    // Pressed directly: tracking would refuse a widget that is never enabled.
    const bool now = wid_is_pressed(st.indicator);
    if (pressed && !now) wid_press(st.indicator);
    if (!pressed && now) wid_release(st.indicator);
}

void build_full(int window) {
    plist_init(window, value_slider_item, value_name_item, value_field_item);
    st.has_list = true;
    for (int row = 0; row < 5; ++row) plist_add_row(row, 10 + row, nullptr);
    // Rows 1, 2 and 4 carry a number beside their colour. The refresh and the list callbacks use
    // the same row numbers, so a new order must be made in all of them.
    plist_set_value_range(1, msg_text(exponent_name), 0, 100, -1, plist_log, 0);
    plist_set_value_range(2, msg_text(refraction_name), 0, 2, 1, 0, 0);
    plist_set_value_range(4, msg_text(glow_exponent_name), 0, 100, -1, plist_log, 0);
}

void build_compact(int window, bool simple) {
    st.gloss = wid_make_slider_group(window, gloss_item, -1, -1, nullptr, 0, gloss_max, 1, mat_panel_on_gloss);
    st.indicator = wid_create_for_item(window, indicator_item, WID_TOGGLE, nullptr);
    if (st.indicator) {
        wid_enable(st.indicator, 0);
        wid_show(st.indicator, 1);
    }
    st.shininess =
        wid_make_slider_group(window, shininess_item, -1, -1, nullptr, 0, shininess_max, 1, mat_panel_on_shininess);
    // In this window the sliders can be dragged for argument 0 only; for argument 1 they just
    // display the record.
    wid_enable_slider_group(st.gloss, simple);
    wid_enable_slider_group(st.shininess, simple);
    if (simple && !g_profile.installer) {
        picker_open();
        picker_set_callback(mat_panel_on_picker);
    }
}

void free_controls() {
    if (st.has_list) plist_destroy();
    st.has_list = false;
    wid_free_slider_group(&st.gloss);
    wid_free_slider_group(&st.shininess);
    wid_destroy(&st.indicator);
    st.indicator = nullptr;
}

} // namespace

// An x of 1.0 gives 0.708 x 178.5, cut to 126. The sine peaks near 1.57, so past that the grey
// falls again, to 147 at 2.0.
int mat_gloss_specular(double x) {
    const double s = std::sin(x);
    return static_cast<int>(s * s * gloss_scale);
}

int mat_gloss_reflection(double x) {
    // An x of 1.8 gives 0.3 x 178.5, cut to 53.
    return x > gloss_reflecting ? static_cast<int>((x - gloss_reflecting) * gloss_scale) : 0;
}

double mat_gloss_value(int reflection_red, int specular_red) {
    // A reflection decides alone, because near the top one specular grey matches two slider
    // places, either side of 1.57. A red of 53 gives 53 / 178.5 + 1.5, about 1.797; a red of 200
    // would pass the end and is held at 2.0.
    if (reflection_red > 0) return std::fmin(reflection_red / gloss_scale + gloss_reflecting, gloss_max);
    const double r = std::sqrt(std::fmax(specular_red, 0) / gloss_scale);
    // A specular red of 179 or more puts the ratio above 1, where asin has no answer, so the
    // slider rests at 1.5. A red of 126 goes back to about 0.998, not 1.0, because the level was
    // cut to an integer.
    return r >= 1 ? gloss_reflecting : std::asin(r);
}

double mat_shininess_value(double exponent) {
    // Written as a negated test so that NaN, which fails the comparison, also ends here.
    if (!(exponent > 0) || !std::isfinite(exponent)) return 0;
    // An exponent of 100 gives 2; those above about 200 stop at 2.3.
    return std::fmin(std::log10(exponent), shininess_max);
}

void mat_panel_open(int argument) {
    const int window = ui_classic_panels ? mat_window_full : mat_window_compact;
    // The open window must also be the one the layout needs: the classic switch may have changed since.
    const bool same = cur_panel == code_for(argument) && st.window == window && itf_window_of(window);
    st.argument = argument;
    if (!same) {
        panel_close();
        const bool simple = argument == 0 || ui_classic_panels;
        map_button_reserve(window);
        if (!itf_open_window(window, 1, itf_on_paint, mat_panel_close, nullptr, nullptr, nullptr, itf_on_move,
                             mat_panel_reopen))
            return;
        st.window = window;
        itf_set_key_callback(window, render_win_key_cb);
        picker_set_window(window);
        if (window == mat_window_full)
            build_full(window);
        else
            build_compact(window, simple);
        map_button_create(window);
        // Set only once the window is built, so that a failed open does not pass for an open panel
        // on the next call.
        cur_panel = code_for(argument);
    }
    ui_refresh_suspended = 1;
    // Detached before the refresh, since a panel reused in place still has them from last time and
    // setting a value could come back as an edit.
    plist.colour_changed = nullptr;
    plist.value_changed = nullptr;
    plist.row_selected = nullptr;
    mat_panel_refresh();
    if (argument == 0) {
        ptree_build(window);
        xform_palette_open(window);
    }
    // Selects the row that mat_panel_on_row stored in the node, while the row callback is still
    // detached.
    if (st.has_list && cur_node) plist_select_row(cur_node->mark);
    map_button_restyle();
    ui_refresh_suspended = 0;
    // For argument 1 the callbacks stay null, so the list shows the record without passing edits
    // on.
    if (argument == 0 && st.has_list) {
        plist.colour_changed = mat_panel_on_colour;
        plist.value_changed = mat_panel_on_value;
        plist.row_selected = mat_panel_on_row;
    }
    cmd_menus_update();
    ui_set_material_title(itf_window_of(window));
}

void mat_panel_close(window_rec*) {
    // Erasing is off while the controls go, since the whole window closes right after. The earlier
    // setting is put back rather than assumed to be on.
    const int saved = wid_erase_enabled;
    wid_erase_enabled = 0;
    free_controls();
    ptree_close();
    xform_palette_close();
    map_button_remove();
    wid_erase_enabled = saved;
    if (st.window) {
        if (st.window == mat_window_compact) picker_close();
        itf_close_window(st.window);
    }
    st.window = 0;
    st.argument = 0;
    cur_panel = panel_none;
}

void mat_panel_reopen(int) { mat_panel_open(st.argument); }

void mat_panel_refresh() {
    shading* s = sel_shading();
    // Without a shading record the controls keep what they showed last.
    if (!s) return;
    if (st.has_list) {
        plist_set_colour(0, &s->diffuse);
        plist_set_colour(1, &s->specular);
        plist_set_colour(2, &s->transmission);
        plist_set_colour(3, &s->reflection);
        plist_set_colour(4, &s->glow);
        plist_set_value(1, s->spec_exponent);
        plist_set_value(2, s->refr_index);
        plist_set_value(4, s->glow_exponent);
    }
    set_slider(st.shininess, mat_shininess_value(s->spec_exponent));
    set_indicator(s->reflection.red > 0);
    set_slider(st.gloss, mat_gloss_value(s->reflection.red, s->specular.red));
    if (st.window == mat_window_compact && !g_profile.installer) picker_set_colour(&s->diffuse, 0);
}

void mat_panel_on_gloss(widget* w, int, int, int) {
    if (!wid_live(w)) return;
    const double x = wid_value(w);
    const rgb_triple specular = grey(mat_gloss_specular(x));
    sel_set_specular(&specular);
    // Written even when it is black: dragging back below 1.5 must clear a reflection set further
    // up.
    const rgb_triple refl = grey(mat_gloss_reflection(x));
    set_indicator(x > gloss_reflecting);
    // Pressing or releasing the indicator must not end the slider's drag.
    wid_set_current(w);
    sel_set_reflection(&refl);
}

void mat_panel_on_shininess(widget* w, int, int, int) {
    // The inverse of mat_shininess_value: a slider at 2 stores 100, and its lower end stores 1,
    // not 0.
    if (wid_live(w)) sel_set_shininess(std::pow(10.0, wid_value(w)));
}

void mat_panel_on_picker(rgb_triple* colour) {
    if (!colour) return;
    sel_set_diffuse(colour);
    ptree_recolour_leaf(packed(*colour));
}

void mat_panel_on_colour(int row, rgb_triple* colour) {
    if (!colour) return;
    switch (row) {
    case 0:
        sel_set_diffuse(colour);
        ptree_recolour_leaf(packed(*colour));
        break;
    case 1: {
        sel_set_specular(colour);
        const shading* s = sel_shading();
        // An exponent of 0 is replaced by 6 once a specular colour is chosen; one already set, say
        // 20, is left.
        if (s && s->spec_exponent == 0) {
            // The list shows the value without writing it back: store it as well.
            plist_set_value(1, exponent_after_specular);
            sel_set_shininess(exponent_after_specular);
        }
        break;
    }
    case 2: sel_set_transmission(colour); break;
    case 3: sel_set_reflection(colour); break;
    case 4: sel_set_glow(colour); break;
    default: break;
    }
}

void mat_panel_on_value(int row, double value) {
    switch (row) {
    case 1: sel_set_shininess(value); break;
    case 2: sel_set_refraction(value); break;
    case 4: sel_set_glow_exponent(value); break;
    default: break;
    }
}

void mat_panel_on_row(int row) {
    if (cur_node) cur_node->mark = row;
}
