/*
 * Runs the mapping panel: builds its controls, shows the current map's values in them and writes
 * user changes back through the selection functions. map_panel_refresh goes from map to controls
 * and the slider, toggle and colour callbacks go the other way; ui_refresh_suspended keeps the
 * first from setting off the second. Opening builds the window once and then rebuilds the map
 * list, whose selection triggers the refresh. Sliders hold transformed values, so a formula in a
 * callback and its inverse in the refresh must change together. Controls are reached through
 * references that may be empty.
 */
#include "materials/map_panel.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "app/commands.h"
#include "app/thumb_cache.h"
#include "core/convert.h"
#include "core/messages.h"
#include "images/named_images.h"
#include "materials/map_list.h"
#include "materials/map_place.h"
#include "materials/panels.h"
#include "materials/selection.h"
#include "render/render_keys.h"
#include "render/render_window.h"
#include "render/visibility.h"
#include "scene/scene_model.h"
#include "shading/texture.h"
#include "ui/colour_picker.h"
#include "ui/colour_value_list.h"
#include "ui/compass.h"
#include "ui/interface_glue.h"
#include "ui/itf_windows.h"
#include "ui/marker.h"
#include "ui/menus.h"
#include "ui/platform/cursor.h"
#include "ui/platform/pump.h"
#include "ui/platform/window.h"
#include "ui/popup_list.h"
#include "ui/status_line.h"
#include "ui/toggles.h"
#include "ui/widget_draw.h"
#include "ui/widget_items.h"

map_panel_state_rec map_panel_state;
tree_map map_undo_copy{};
// Just compared with the current node, not followed, so it may name a node that is no longer
// selected.
const tree_node* map_undo_node = nullptr;

namespace {

map_panel_state_rec& st = map_panel_state;

constexpr int item_new = 1, item_delete = 2, item_reflect = 22, item_bump_reset = 62, item_kind = 100,
              item_first_kind_picture = 101, item_pad = 200, item_popup_style = 1000, item_compass = 90,
              item_compass_text = 91;
constexpr std::array<int, 3> swatch_items{4, 5, 14};
constexpr int warning_origin_outside = 17;
constexpr int projection_section = 8;
constexpr int cursor_hand_ctrl = 18, cursor_hand = 24;
constexpr int key_escape = 27;
constexpr int grey = 127;

// `value` is the number used inside the toggle group and by map_toggle_bit; `button` and `label`
// are item numbers in the window.
struct toggle_item {
    int value, button, label;
};
// Boxes 8 and 9 have no label of their own.
constexpr std::array<toggle_item, 7> toggle_items{{
    {1, 6, 7}, {2, 8, -1}, {7, 9, -1}, {5, 80, 81}, {6, 82, 83}, {3, 84, 85}, {4, 86, 87}}};

struct projection_choice {
    int32_t projection;
    bool front_only;
};
// The index is shared by the popup's rows, the kind pictures from item 101 on and map_kind_choice,
// so the order must match all three. Projection 8 stands twice, told apart by MAP_FRONT_ONLY.
constexpr std::array<projection_choice, 6> projection_choices{
    {{1, false}, {2, false}, {4, false}, {16, false}, {8, true}, {8, false}}};

tree_map* current_map() {
    return cur_map_node && cur_map_node->kind == 'm' ? static_cast<tree_map*>(cur_map_node) : nullptr;
}

widget* get(const wid_ref& r) { return r.get(); }

void destroy(wid_ref& r) { map_destroy_ref(r); }

int32_t channel(double v) { return std::clamp(double_to_i32(v), 0, 255); }
rgb_triple grey_of(int32_t v) { return {v, v, v}; }

// A finite slider place, else the neutral one.
double finite_or(double v, double neutral) { return std::isfinite(v) ? v : neutral; }

void set_group(slider_group* g, double v) {
    if (g) wid_set_slider_group_value(g, v, 0);
}

void enable_group(slider_group* g, bool on) {
    if (g) wid_enable_slider_group(g, on ? 1 : 0);
}

// The gap has a use only while the picture repeats, so it follows the repeat flags and not the
// general enabling.
void gap_enable() {
    enable_group(st.gap, sel_map_has_flag(MAP_REPEAT_U | MAP_REPEAT_V) != 0);
}

// Picture 1 of the button's style while the bump is not 0, picture 2 when it is.
void bump_picture(double bump) {
    widget* b = get(st.bump_reset);
    int style = -1;
    pixel32* px = nullptr;
    int w = 0, h = 0;
    if (!b || !itf_item_widget_style(map_window, item_bump_reset, &style) ||
        !itf_widget_style_pixels(style, bump != 0 ? 1 : 2, &px, &w, &h) || !px)
        return;
    wid_set_picture(b, reinterpret_cast<const uint32_t*>(px), w, h, 2);
    wid_paint(b);
}

void show_kind_picture(int choice) {
    if (widget* b = get(st.kind_button)) {
        wid_apply_widget_style(map_window, item_first_kind_picture + choice, b);
        wid_paint(b);
    }
}

void set_reflect_indicator(bool on) {
    widget* r = get(st.reflect);
    // Nothing is painted when the indicator already shows the wanted state, which matters as the
    // gloss slider calls this on each change.
    if (!r || ((r->flags & WIDF_PRESSED) != 0) == on) return;
    // An indicator only: it is never enabled, so it is set rather than pressed.
    if (on)
        r->flags |= WIDF_PRESSED;
    else
        r->flags &= ~WIDF_PRESSED;
    wid_paint(r);
}

void enable_controls(bool on) {
    const int e = on ? 1 : 0;
    for (slider_group* g : {st.tint, st.gloss, st.shine, st.transp, st.size, st.bump}) enable_group(g, on);
    // Left off even when the rest is enabled; the refresh calls gap_enable afterwards to decide
    // from the map's flags.
    enable_group(st.gap, false);
    for (const toggle_item& t : toggle_items) tog_enable(map_toggle_group, t.value, e);
    wid_enable(get(st.delete_button), e);
    wid_enable(get(st.bump_reset), e);
    wid_enable(get(st.kind_button), e);
    for (wid_ref& l : st.labels) wid_enable(get(l), e);
    compass_enable(e);
}

// ---- The thumbnail

void destroy_pad() {
    destroy(st.pad);
    st.thumb_loaded = 0;
    st.cross = 0;
}

void show_thumbnail(tree_map* m) {
    int iw = 0, ih = 0;
    if (!itf_item_size(map_window, item_pad, &iw, &ih) || iw < 1 || ih < 1) return;
    widget* pad = get(st.pad);
    // The pad is created on first need and then kept, so later refreshes just change its picture.
    if (!pad) {
        pad = wid_create_for_item(map_window, item_pad, WID_PAD, nullptr);
        if (!pad) return;
        wid_set_ranges(pad, 0, iw, 0, ih, 0);
        wid_show_thumb(pad, 0);
        wid_set_transparent_text(pad, 1);
        wid_show(pad, 1);
        st.pad.set(pad);
    }
    st.req_width = iw;
    st.req_height = ih;
    // Stays 0 unless a cached thumbnail is found below. While it is 0, picking, the cross-hair and
    // the hand cursor are all off.
    st.thumb_loaded = 0;
    const texture* t = tex_record(m->texture);
    if (t && (t->flags & TEX_LOADED)) {
        const int e = app_thumb_cache_get(t, iw, ih);
        if (e >= 0) {
            const thumb_entry& c = thumb_cache[size_t(e)];
            st.thumb_width = c.width;
            // The thumbnail can be smaller than the pad: the offsets place it inside, and the
            // inverse steps turn thumbnail pixels back into texture pixels.
            st.thumb_height = c.height;
            st.thumb_x = c.x_off;
            st.thumb_y = c.y_off;
            st.x_step = c.x_inv_step;
            st.y_step = c.y_inv_step;
            st.thumb_loaded = 1;
            wid_set_picture(pad, c.pixels, c.req_width, c.req_height, 2);
            pad->callbacks.action = map_thumb_on_action;
            wid_paint(pad);
            return;
        }
    }
    // A placeholder has no texels to pick, so the action from an earlier thumbnail is taken away.
    pad->callbacks.action = nullptr;
    // The catalogue's placeholder, when it gives pixels.
    simage* im = imgreg_find("rien.tga");
    int pw = 0, ph = 0;
    pixel32* px = im && imgreg_load(im) ? imgreg_pixels(im, &pw, &ph) : nullptr;
    if (px && pw > 0 && ph > 0) {
        const uint32_t* scaled = app_scale_image(reinterpret_cast<const uint32_t*>(px), pw, ph, iw, ih);
        if (scaled) wid_set_picture(pad, scaled, iw, ih, 2);
    }
    wid_paint(pad);
}

// The pad's cross-hair at the image offset, in pad coordinates (y from the bottom).
void show_cross(bool on) {
    widget* pad = get(st.pad);
    const tree_map* m = current_map();
    if (!pad || !m || !st.thumb_loaded) return;
    if (on) {
        double u = m->offset_u, v = m->offset_v;
        // Without MAP_KEEP_U the picture is mirrored across, so the offset is turned round for
        // display. Offset 0.25 on a thumbnail 80 wide placed at 10 gives x = 10 + 0.75 * 80 = 70.
        if (!(m->map_flags & MAP_KEEP_U)) u = 1 - u;
        if (!(m->map_flags & MAP_MIRROR_V)) v = 1 - v;
        const double x = st.thumb_x + u * st.thumb_width;
        const double y_top = st.thumb_y + v * st.thumb_height;
        wid_set_values(pad, x, st.req_height - y_top, 0, 0);
    }
    wid_show_thumb(pad, on ? 1 : 0);
    wid_draw_pad_marker(pad, on ? 1 : 0);
    st.cross = on ? 1 : 0;
}

// ---- Building window 10

void on_new(widget*, int, int, int) { map_new_on_release(); }
void on_delete(widget*, int, int, int) { map_delete_on_release(); }

// The slider's item is followed directly by its companion item, and the group starts at its lowest
// value.
slider_group* make_group(int item, double lo, double hi, wid_callback cb) {
    return wid_make_slider_group(map_window, item, item + 1, -1, nullptr, lo, hi, lo, cb);
}

void free_controls() {
    plist_destroy();
    tog_remove(map_toggle_group, -1);
    for (slider_group** g : {&st.tint, &st.gloss, &st.shine, &st.transp, &st.size, &st.bump, &st.gap})
        wid_free_slider_group(g);
    for (wid_ref* r : {&st.new_button, &st.delete_button, &st.reflect, &st.bump_reset, &st.kind_button})
        destroy(*r);
    for (wid_ref& l : st.labels) destroy(l);
    destroy_pad();
    compass_destroy();
}

} // namespace

// Empties the reference even when its widget has already gone, so it can be called repeatedly. The
// other mapping files use it too.
void map_destroy_ref(wid_ref& r) {
    widget* w = r.get();
    if (w) wid_destroy(&w);
    r.set(nullptr);
}

// An unknown number gives 0, which map_flag_toggled takes as nothing to do.
int32_t map_toggle_bit(int value) {
    switch (value) {
    case 1: return MAP_KEY1;
    case 2: return MAP_KEY2;
    case 3: return MAP_KEEP_U;
    case 4: return MAP_MIRROR_V;
    case 5: return MAP_REPEAT_U;
    case 6: return MAP_REPEAT_V;
    case 7: return MAP_KEY_RANGE;
    default: return 0;
    }
}

int map_panel_build() {
    // The window has to be open before items can become widgets; if it fails, nothing has been
    // built and `built` stays 0.
    if (!itf_open_window(map_window, 1, itf_on_paint, map_panel_close, map_panel_leave, nullptr, nullptr, itf_on_move,
                         map_panel_reopen))
        return 0;
    itf_set_key_callback(map_window, map_panel_key);
    const int background = itf_background(map_window);
    if (background >= 0) wid_set_erase_colour(background);
    picker_set_window(map_window);
    plist_init(map_window, -1, -1, -1);
    for (int item : swatch_items) plist_add_row(item, -1, nullptr);
    st.new_button.set(wid_create_button_for_item(map_window, item_new, {.release = on_new}));
    st.delete_button.set(wid_create_button_for_item(map_window, item_delete, {.release = on_delete}));
    st.tint = make_group(15, 0, 1, map_tint_on_slider);
    // Up to 1.5 the slider sets the highlight alone; from there to 2.3 it adds reflection.
    st.gloss = make_group(20, 0, 2.3, map_gloss_on_slider);
    if (widget* r = wid_create_for_item(map_window, item_reflect, WID_BUTTON, nullptr)) {
        wid_set_latching(r, 1);
        wid_set_transparent_text(r, 1);
        wid_enable(r, 0);
        wid_show(r, 1);
        st.reflect.set(r);
    }
    // An exponent of ten: 0 to 2 stands for a shininess of 1 to 100.
    st.shine = make_group(30, 0, 2, map_shininess_on_slider);
    st.transp = make_group(40, 0, 1, map_transparency_on_slider);
    // An exponent of three around the base size: -1 is a third, 0 the base itself and 1 three
    // times it.
    st.size = make_group(50, -1, 1, map_size_on_slider);
    st.bump = make_group(60, -3, 3, map_bump_on_slider);
    st.bump_reset.set(wid_create_button_for_item(map_window, item_bump_reset, {.release = map_bump_reset}));
    st.gap = make_group(70, 0, 2, map_gap_on_slider);
    for (const toggle_item& t : toggle_items)
        tog_add(map_toggle_group, t.value, map_window, t.label, t.button, -1, map_flag_toggled);
    for (size_t i = 0; i < st.labels.size(); ++i) {
        widget* l = wid_create_for_item(map_window, 88 + int(i), WID_LABEL, nullptr);
        if (l) {
            wid_set_transparent_text(l, 1);
            wid_show(l, 1);
        }
        st.labels[i].set(l);
    }
    compass_create(map_window, item_compass, item_compass_text, map_angle_on_compass);
    if (widget* k = wid_create_for_item(map_window, item_kind, WID_BUTTON, nullptr)) {
        wid_set_transparent_text(k, 1);
        k->callbacks.press = map_kind_on_action;
        wid_show(k, 1);
        st.kind_button.set(k);
    }
    // Set when the controls exist, since the refresh and the close both test it before touching
    // them.
    st.built = 1;
    enable_controls(current_map() != nullptr);
    win_set_idle_callback(itf_window_of(map_window), map_panel_idle);
    if (render_window) win_set_idle_callback(render_window, map_render_idle);
    cur_panel = panel_mapping;
    return 1;
}

void map_panel_open() {
    // The pick hooks are off while the panel and its list change and are installed again once the
    // current map is settled.
    ui_remove_pick_hooks();
    if (cur_panel != panel_mapping || !st.built) {
        if (cur_panel != panel_none) panel_close();
        if (!map_panel_build()) return;
    }
    menu_check(command_mapping_panel, 1);
    // The list's callbacks are off during the build, so filling the swatches is not taken for a
    // user's edit.
    plist.colour_changed = nullptr;
    plist.value_changed = nullptr;
    plist.row_selected = nullptr;
    ui_refresh_suspended = 0;
    map_list_build();
    plist.colour_changed = map_panel_on_colour;
    plist.row_selected = map_panel_on_row;
    ui_install_pick_hooks();
    cmd_menus_update();
    if (cur_material) cur_material->panel_flag = 1;
}

void map_panel_close(window_rec*) {
    if (!st.built) {
        if (cur_panel == panel_mapping) cur_panel = panel_none;
        return;
    }
    // Read before the parameter list is destroyed; map_panel_reopen selects this row again. No
    // selection counts as row 0.
    st.param_row = std::max(0, plist_selected_row());
    map_list_destroy();
    // Erasing is off while the controls are destroyed, as the whole window closes right after.
    wid_erase_enabled = 0;
    free_controls();
    wid_erase_enabled = 1;
    if (render_window) win_set_idle_callback(render_window, nullptr);
    // Cleared before the window is closed: this function is also the window's close callback, and
    // a call coming back from there must end at the test above.
    st.built = 0;
    st.picking = 0;
    itf_close_window(map_window);
    menu_check(command_mapping_panel, 0);
    ui_install_pick_hooks();
    marker_stop();
    cur_panel = panel_none;
}

void map_panel_leave(window_rec* w) {
    map_panel_close(w);
    // Unlike a plain close, leaving also clears the material's flag that map_panel_open had set.
    if (cur_material) cur_material->panel_flag = 0;
    ui_default_mode();
}

void map_panel_reopen(int) {
    map_panel_open();
    // Opening selects the row marked in the map, so the saved row has to be applied afterwards.
    if (st.built) plist_select_row(st.param_row);
}

void map_panel_refresh() {
    if (!st.built) return;
    tree_map* m = current_map();
    // The former value is put back on both ways out, so a caller that had already suspended
    // refreshes stays suspended.
    const int suspended = ui_refresh_suspended;
    ui_refresh_suspended = 1;
    if (!m) {
        enable_controls(false);
        const rgb_triple g = grey_of(grey);
        for (int r = 0; r < 3; ++r) plist_set_colour(r, &g);
        plist_select_row(0);
        compass_set_angle(0);
        destroy_pad();
        marker_stop();
        ui_refresh_suspended = suspended;
        return;
    }
    enable_controls(true);
    plist_set_colour(0, &m->key1);
    plist_set_colour(1, &m->key2);
    plist_set_colour(2, &m->user_colour);
    // The mark is kept in each map; a value outside the three swatches falls back to the first.
    plist_select_row(m->mark >= 0 && m->mark < 3 ? m->mark : 0);

    const int32_t r = m->shade.reflection.red, s = m->shade.specular.red;
    // Undoes map_gloss_on_slider. Any reflection means the upper part: red 89 gives 89 / 255 / 0.7
    // + 1.5, about 2.0. Otherwise the specular red is a squared sine: 64 gives about 0.52. Red is
    // enough, as the slider writes greys.
    const double gloss = r >= 1 ? r / 255.0 / 0.7 + 1.5 : std::asin(std::sqrt(std::clamp(s, 0, 255) / 255.0));
    set_group(st.gloss, gloss);
    set_reflect_indicator(gloss > 1.5);
    // An exponent of 0 or less has no logarithm and shows as 0.
    set_group(st.shine, m->shade.spec_exponent > 0 ? finite_or(std::log10(m->shade.spec_exponent), 0) : 0);
    set_group(st.transp, m->shade.transmission.red / 255.0);
    show_kind_picture(map_kind_choice());
    compass_set_angle(m->angle);
    for (const toggle_item& t : toggle_items)
        tog_select(map_toggle_group, t.value, (m->map_flags & map_toggle_bit(t.value)) != 0, 0);
    gap_enable();
    // The logarithm to base 3 of size over reference size: 300 against 100 gives 1. A zero or
    // negative ratio gives no finite number and shows as the middle, 0.
    set_group(st.size, finite_or(std::log(m->size_u / m->ref_size_u) / std::log(3.0), 0));
    set_group(st.bump, m->bump);
    bump_picture(m->bump);
    // A quotient such as 0 / 0 is not finite and shows as 1, the place where gap and reference gap
    // are equal.
    set_group(st.gap, finite_or(m->gap_u / m->ref_gap_u, 1));
    set_group(st.tint, m->user_value);

    int col = 0, row = 0;
    // A nonzero result brings the warning, yet the marker is still placed with the coordinates
    // obtained.
    if (ui_project_to_image(m->origin, &col, &row)) {
        msg_format_warning(warning_origin_outside);
        status_show_text(1, 1, 1);
    }
    ui_image_to_window(&col, &row);
    marker_start(1);
    marker_set_point(col, row);
    show_thumbnail(m);
    ui_refresh_suspended = suspended;
}

void map_snapshot() {
    const tree_map* m = current_map();
    if (!m) return;
    map_undo_copy = *m;
    map_undo_node = m;
}

void map_revert() {
    tree_map* m = current_map();
    // The copy belongs to the node it was taken from; with another map selected, reverting does
    // nothing.
    if (!m || m != map_undo_node) return;
    // Only the values come back: the links, kind, texture and the kept picture are the node's own.
    tree_map v = map_undo_copy;
    v.kind = m->kind;
    v.mark = m->mark;
    v.child = m->child;
    // The node must keep its own texture number, since that is the one map_chain_delete later
    // releases.
    v.texture = m->texture;
    v.result = m->result;
    v.picture_kept = m->picture_kept;
    std::copy(std::begin(m->kept_name), std::end(m->kept_name), std::begin(v.kept_name));
    std::copy(std::begin(m->kept_folder_path), std::end(m->kept_folder_path), std::begin(v.kept_folder_path));
    v.kept_folder_number = m->kept_folder_number;
    *m = v;
    map_panel_refresh();
    ui_mark_selection_dirty();
}

void map_forget_snapshot(const tree_node* node) {
    if (node && map_undo_node == node) map_undo_node = nullptr;
}

void map_place_at_hit(const hit_record* hit, int x, int y) {
    tree_map* m = current_map();
    if (!hit || !m) return;
    // The marker works in window coordinates, while the map's position comes from the hit's point
    // in space.
    ui_image_to_window(&x, &y);
    marker_set_point(x, y);
    tex_map_axes_from_face(hit, m);
    const vec3 p{hit->hit[0], hit->hit[1], hit->hit[2]};
    sel_map_set_position(&p);
}

// ---- Check boxes

void map_flag_toggled(int value, int on) {
    // Boxes set by the refresh already agree with the map and must not be written back.
    if (ui_refresh_suspended || !current_map()) return;
    const int32_t bit = map_toggle_bit(value);
    if (!bit) return;
    // The range needs both key colours: ticking 7 ticks 1 and 2, and clearing either of those
    // takes 7 and its flag off again further down.
    if (value == 7 && on) {
        tog_select(map_toggle_group, 1, 1, 1);
        tog_select(map_toggle_group, 2, 1, 1);
    }
    if (on)
        sel_map_set_flag(bit);
    else
        sel_map_clear_flag(bit);
    gap_enable();
    if ((value == 1 || value == 2) && !on && sel_map_has_flag(MAP_KEY_RANGE)) {
        tog_select(map_toggle_group, 7, 0, 0);
        sel_map_clear_flag(MAP_KEY_RANGE);
    }
    // Mirroring turns the picture round, so the offset turns with it and the same picture point
    // stays at the origin: 0.25 becomes 0.75.
    if (value == 3 || value == 4) {
        double u = 0, v = 0;
        sel_map_get_offset(&u, &v);
        if (value == 3) {
            u = 1 - u;
            sel_map_set_offset(&u, nullptr);
        } else {
            v = 1 - v;
            sel_map_set_offset(nullptr, &v);
        }
    }
}

// ---- Sliders

void map_tint_on_slider(widget* w, int, int, int) {
    tree_map* m = current_map();
    if (!m || !w || ui_refresh_suspended) return;
    const double x = wid_value(w);
    rgb_triple out{};
    // The chosen colour itself is left unblended, so moving the slider back loses nothing; just
    // the blend goes to the diffuse colour.
    tex_colour_blend_grey(&m->user_colour, x, &out);
    m->user_value = x;
    sel_set_diffuse(&out);
}

void map_gloss_on_slider(widget* w, int, int, int) {
    if (!current_map() || !w || ui_refresh_suspended) return;
    const double x = wid_value(w);
    // The highlight is the squared sine: x = 1 gives 0.708 * 255, cut to 180. Past a quarter turn,
    // about 1.57, it falls again and reaches 141 at 2.3.
    const double s = std::sin(x);
    const rgb_triple specular = grey_of(channel(std::trunc(s * s * 255)));
    sel_set_specular(&specular);
    const bool reflects = x > 1.5;
    // Reflection starts from 0 at 1.5 and reaches 0.8 * 178.5, cut to 142, at 2.3. The factor
    // 178.5 is 255 * 0.7, which the refresh divides out.
    const rgb_triple refl = grey_of(reflects ? channel(std::trunc((x - 1.5) * 178.5)) : 0);
    sel_set_reflection(&refl);
    set_reflect_indicator(reflects);
    wid_set_current(w);
}

void map_shininess_on_slider(widget* w, int, int, int) {
    if (!current_map() || !w || ui_refresh_suspended) return;
    sel_set_shininess(std::pow(10.0, wid_value(w)));
}

void map_transparency_on_slider(widget* w, int, int, int) {
    if (!current_map() || !w || ui_refresh_suspended) return;
    const int32_t t = channel(std::trunc(wid_value(w) * 255));
    const rgb_triple c = grey_of(t);
    sel_set_transmission(&c);
    // Just the very end of the slider sets the flag: 0.999 gives 254 and clears it.
    if (t == 255)
        sel_map_set_flag(MAP_BUMP_ONLY);
    else
        sel_map_clear_flag(MAP_BUMP_ONLY);
}

void map_size_on_slider(widget* w, int, int, int) {
    if (!current_map() || !w || ui_refresh_suspended) return;
    double u = 0, v = 0;
    // Scaled from the base size and not from the present one, so the steps of a drag do not
    // multiply up. Base 100 at slider value -1 gives about 33.
    sel_map_get_base_size(&u, &v);
    const double f = std::pow(3.0, wid_value(w));
    u *= f;
    v *= f;
    sel_map_set_size(&u, &v);
}

void map_gap_on_slider(widget* w, int, int, int) {
    if (!current_map() || !w || ui_refresh_suspended) return;
    double u = 0, v = 0;
    // Linear, again from the base: a base gap of 40 at 0.5 gives 20, and 0 closes the gap.
    sel_map_get_base_gap(&u, &v);
    const double x = wid_value(w);
    u *= x;
    v *= x;
    sel_map_set_gap(&u, &v);
}

void map_bump_on_slider(widget* w, int, int, int) {
    if (!current_map() || !w || ui_refresh_suspended) return;
    const double x = wid_value(w);
    bump_picture(x);
    sel_map_set_bump(x);
}

void map_bump_reset(widget*, int, int, int) {
    if (!current_map() || !st.bump) return;
    // Moves the slider instead of writing to the map, leaving the bump and its picture to
    // map_bump_on_slider.
    wid_set_slider_group_value(st.bump, 0, 1);
}

void map_angle_on_compass(int angle) {
    if (!current_map() || ui_refresh_suspended) return;
    const int32_t a = angle;
    sel_map_set_angle(&a);
}

// ---- Projection

int map_kind_choice() {
    const tree_map* m = current_map();
    if (!m) return 0;
    for (size_t i = 0; i < projection_choices.size(); ++i) {
        const projection_choice& c = projection_choices[i];
        // The flag is compared for projection 8 alone; for the others it is ignored. A projection
        // not in the table shows as choice 0.
        if (c.projection == m->projection && (c.projection != 8 || c.front_only == ((m->map_flags & MAP_FRONT_ONLY) != 0)))
            return int(i);
    }
    return 0;
}

void map_kind_choose(int choice) {
    if (!current_map() || choice < 0 || choice >= int(projection_choices.size())) return;
    const projection_choice& c = projection_choices[size_t(choice)];
    // The flag is written for each choice, so one left over from the front-only row cannot stay
    // with another kind.
    if (c.front_only)
        sel_map_set_flag(MAP_FRONT_ONLY);
    else
        sel_map_clear_flag(MAP_FRONT_ONLY);
    sel_map_set_kind(c.projection);
    show_kind_picture(choice);
}

void map_kind_on_action(widget* w, int, int, int) {
    if (!current_map() || !w) return;
    const char* const* texts = msg_table.section[projection_section];
    if (!texts) return;
    int count = 0;
    while (count < int(projection_choices.size()) && texts[count]) ++count;
    // The texts are counted up to the first missing one and at most to the table's length, so a
    // returned row is a valid choice. A negative result changes nothing.
    const int choice = popup_choose(map_window, item_popup_style, count, texts, nullptr, map_kind_choice());
    if (choice >= 0) map_kind_choose(choice);
}

// ---- The thumbnail pad

void map_thumb_pick(int x, int y, int ctrl, int shift, int alt) {
    // x and y count thumbnail pixels from its top left corner. With Ctrl the click sets the
    // offset, with Ctrl and Shift it centres it at 0.5; without Ctrl it picks a colour.
    tree_map* m = current_map();
    if (!m || !st.thumb_loaded) return;
    // Strict bounds: the right and bottom edges lie outside the picture.
    if (x < 0 || y < 0 || x >= st.thumb_width || y >= st.thumb_height) return;
    if (ctrl) {
        double u = 0.5, v = 0.5;
        if (!shift) {
            u = double(x) / st.thumb_width;
            v = double(y) / st.thumb_height;
            if (!(m->map_flags & MAP_KEEP_U)) u = 1 - u;
            if (m->map_flags & MAP_MIRROR_V) v = 1 - v;
        }
        sel_map_set_offset(&u, &v);
        // A visible cross-hair has to follow the new offset at once, as the idle callback redraws
        // it only when Ctrl changes.
        if (st.cross) show_cross(true);
        return;
    }
    const texture* t = tex_record(m->texture);
    if (!t || !(t->flags & TEX_LOADED)) return;
    // With a 400 pixel texture shown 100 wide the step is 4, so x 25 reads texel 100. The clamp
    // catches a rounded step that would run past the last texel.
    const int32_t tx = std::clamp(double_to_i32(std::trunc(x * st.x_step)), 0, t->width - 1);
    const int32_t ty = std::clamp(double_to_i32(std::trunc(y * st.y_step)), 0, t->height - 1);
    const rgb_triple texel = tex_texel(*t, tx, ty);
    // Setting swatches can call map_panel_on_colour. This flag stops it from storing rows 0 and 1,
    // which are handled here; row 2 still passes, and that is how a picked texel becomes the user
    // colour.
    st.picking = 1;
    const int row = plist_selected_row();
    if (m->map_flags & MAP_KEY_RANGE && (shift || alt)) {
        // Shift wins over Alt and shows 10 either way, held to 0 and 255: a red of 5 gives 0 to
        // 15.
        if (shift) {
            // Shown only: the stored key colours stay.
            const rgb_triple lo{std::max(texel.red - 10, 0), std::max(texel.green - 10, 0), std::max(texel.blue - 10, 0)};
            const rgb_triple hi{std::min(texel.red + 10, 255), std::min(texel.green + 10, 255),
                                std::min(texel.blue + 10, 255)};
            plist_set_colour(0, &lo);
            plist_set_colour(1, &hi);
        } else {
            // Alt widens the stored range just far enough to take in the texel, channel by
            // channel: 100 to 120 with a texel of 130 becomes 100 to 130.
            const rgb_triple lo{std::min(m->key1.red, texel.red), std::min(m->key1.green, texel.green),
                                std::min(m->key1.blue, texel.blue)};
            const rgb_triple hi{std::max(m->key2.red, texel.red), std::max(m->key2.green, texel.green),
                                std::max(m->key2.blue, texel.blue)};
            sel_map_set_key_colours(&lo, &hi);
            plist_set_colour(0, &lo);
            plist_set_colour(1, &hi);
        }
    } else {
        if (row == 0) sel_map_set_key_colours(&texel, nullptr);
        if (row == 1) sel_map_set_key_colours(nullptr, &texel);
        rgb_triple c = texel;
        plist_set_selected_colour(&c);
    }
    st.picking = 0;
}

void map_thumb_on_action(widget* w, int, int, int) {
    if (!w || !st.thumb_loaded) return;
    const int x = double_to_i32(std::floor(wid_x_value(w))) - st.thumb_x;
    // The pad counts y from the bottom, the thumbnail from the top: height 100, value 80 and
    // offset 10 give row 10.
    const int y = double_to_i32(std::floor(st.req_height - wid_y_value(w))) - st.thumb_y;
    map_thumb_pick(x, y, win_ctrl_down(), win_shift_down(), win_alt_down());
}

// ---- The parameter list

void map_panel_on_colour(int row, rgb_triple* colour) {
    tree_map* m = current_map();
    if (!m || !colour || ui_refresh_suspended) return;
    if (row == 0 && !st.picking) sel_map_set_key_colours(colour, nullptr);
    if (row == 1 && !st.picking) sel_map_set_key_colours(nullptr, colour);
    if (row == 2) {
        // The new colour is blended by the tint already set, so changing it does not reset the
        // tint slider.
        m->user_colour = *colour;
        rgb_triple out{};
        tex_colour_blend_grey(colour, m->user_value, &out);
        sel_set_diffuse(&out);
    }
}

void map_panel_on_row(int row) {
    // Remembered in the map, so selecting that map again brings back the same swatch row.
    if (tree_map* m = current_map()) m->mark = row;
}

// ---- Idle and keys

void map_render_idle(window_rec*) {
    widget* view = render_view_widget;
    bool over = false;
    if (view && win_pump_window_at_pointer() == render_window) {
        int x = 0, y = 0;
        win_pump_pointer(&x, &y);
        // The right and bottom edges are outside, so a pointer there keeps the plain cursor.
        over = x >= view->x && y >= view->y && x < view->x + view->w && y < view->y + view->h;
    }
    cursor_set(over && win_ctrl_down() ? cursor_hand_ctrl : 0);
}

void map_panel_idle(window_rec* window) {
    widget* pad = get(st.pad);
    const int ctrl = win_ctrl_down();
    bool over = false;
    if (pad && st.thumb_loaded && win_pump_window_at_pointer() == window) {
        int x = 0, y = 0;
        win_pump_pointer(&x, &y);
        // Taken relative to the thumbnail, not the pad, so the border around a smaller picture
        // shows no hand.
        x -= pad->x + st.thumb_x;
        y -= pad->y + st.thumb_y;
        over = x >= 0 && y >= 0 && x < st.thumb_width && y < st.thumb_height;
    }
    cursor_set(over ? (ctrl ? cursor_hand_ctrl : cursor_hand) : 0);
    // Acts on a change of Ctrl alone, so the cross-hair is not redrawn on each idle call.
    if (ctrl != st.ctrl_was) {
        st.ctrl_was = ctrl;
        show_cross(ctrl != 0);
    }
}

void map_panel_key(window_rec* window, int key) {
    // The render keys come first; Escape leaves the panel only when they did not use it.
    if (render_default_key(key)) return;
    if (key == key_escape) map_panel_leave(window);
}
