/*
 * Collects faces of one material from the rendered view and hands them to another material. The
 * first pick fixes the source material; facesel_select then takes only faces of that material,
 * grows the selection if a growth mode is on, and facesel_show dots the result over the image.
 * Assigning asks for a target, may first move the target's slot next to the source, and then
 * rewrites faces, boxes, masks and hit records before emptying the selection. Moving or deleting a
 * slot renumbers materials, so faces, file bounds and hit records have to be shifted along with
 * the tables.
 */
#include "materials/face_select.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "app/commands.h"
#include "core/memory.h"
#include "core/messages.h"
#include "core/paged_array.h"
#include "materials/materials_list.h"
#include "materials/panels.h"
#include "materials/selection.h"
#include "materials/shader_panel.h"
#include "render/render_display.h"
#include "render/render_keys.h"
#include "render/render_window.h"
#include "render/render_window.h"
#include "render/reshade.h"
#include "render/visibility.h"
#include "scene/scene_model.h"
#include "shading/graph.h"
#include "shading/texture_tree.h"
#include "ui/interface_glue.h"
#include "ui/itf_windows.h"
#include "ui/platform/pump.h"
#include "ui/question_box.h"
#include "ui/status_line.h"
#include "ui/toggles.h"
#include "ui/widget_items.h"
#include "ui/widget_lines.h"

facesel_state_rec facesel_state;
// 0 takes the picked face alone, 1 grows over nearly flat neighbours, 2 grows over connected faces
// of the material, limited by the bend threshold while Alt is down. It lives outside the state
// record and facesel_open selects it again, so the choice outlasts the window.
int facesel_growth_mode = 0;

namespace {

facesel_state_rec& S = facesel_state;

constexpr int help_no_selection = 4;
constexpr int help_no_material = 9;
constexpr int help_pick_faces = 10;
constexpr int warn_target_is_source = 9;
constexpr int alert_too_many = 15;
constexpr int alert_owns_faces = 16;
constexpr int alert_other_file = 18;
constexpr int question_assign = 91;
constexpr int label_new_name = 52;
constexpr int count_refresh_step = 32;

constexpr uint32_t overlay_white = 0xFFFFFF;
constexpr uint32_t overlay_black = 0;

int32_t face_total() { return scene_face_array ? vm_last(scene_face_array) + 1 : 0; }

scene_face face_at(int32_t i) { return *vm_elem<scene_face>(scene_face_array, i); }

bool valid_material(int i) { return i >= 0 && i < material_count; }

// Face i is bit i & 31 of word i / 32, so face 70 is bit 6 of word 2. An index below zero or past
// the set reads as not selected, which lets facesel_show pass -1 for a missing child hit.
bool bit_of(const std::vector<uint32_t>& set, int32_t i) {
    const size_t w = static_cast<size_t>(i) / 32;
    return i >= 0 && w < set.size() && (set[w] >> (i & 31)) & 1;
}

// There is no range check: the sets must already cover the face, which facesel_select ensures
// before the first add_face.
void set_bit(std::vector<uint32_t>& set, int32_t i) { set[static_cast<size_t>(i) / 32] |= uint32_t{1} << (i & 31); }

void size_sets() {
    // The extra word holds the remainder and keeps the sets from being empty: 70 faces need 3
    // words.
    const size_t words = static_cast<size_t>(face_total()) / 32 + 1;
    S.selected.assign(words, 0);
    S.grown.assign(words, 0);
}

void clear_sets() {
    std::fill(S.selected.begin(), S.selected.end(), 0);
    std::fill(S.grown.begin(), S.grown.end(), 0);
}

void show_count() {
    char text[16];
    const std::array<msg_arg, 1> args{msg_arg(S.count)};
    msg_format_into(text, sizeof text, "%d", args);
    if (widget* w = S.count_label.get()) wid_set_line_text(w, 0, text, 3);
}

// Refusals on the status line: a beep and the highlight colours.
void refuse_help(int n) {
    msg_format_help(n);
    status_show_text(1, 1, 0);
}

// The material's box emptied, as a new record's.
void reset_box(int m) { material_boxes[static_cast<size_t>(m)] = {{1e10, 1e10, 1e10}, {-1e10, -1e10, -1e10}}; }

// Adding points can only widen a box. A material that has lost faces must go through reset_box and
// be built again from the faces it still has.
void widen_box(int m, const scene_face& f) {
    for (int32_t v : f.v) db_bbox_add_point(m, vm_elem<scene_vertex>(scene_vertex_array, v)->pos);
}

void recount_faces() {
    material_face_counts.fill(0);
    const int32_t n = face_total();
    for (int32_t i = 0; i < n; ++i) {
        const uint16_t m = vm_elem<scene_face>(scene_face_array, i)->material;
        if (m < material_table_size) ++material_face_counts[m];
    }
}

// Every hit record whose material passes the test takes material + delta.
template <class Test>
void shift_hit_materials(Test test, int delta) {
    if (!pixel_hits) return;
    for (int32_t i = 0; i <= vm_last(pixel_hits); ++i) {
        hit_record* h = vm_elem<hit_record>(pixel_hits, i);
        if (test(h->material)) h->material = static_cast<uint8_t>(h->material + delta);
    }
}

// The first scene file whose (exclusive) end lies above the material index; -1 none.
int file_covering(int m) {
    for (int f = 0; f < scene_file_count; ++f)
        if (scene_file_table[static_cast<size_t>(f)].end_material > m) return f;
    return -1;
}

// The faces of every file from `first` on whose material is at or above `from` take `delta`, and so do
// those files' material bounds at or above it.
void shift_file_materials(int first, int from, int delta) {
    for (int f = first; f < scene_file_count; ++f) {
        scene_file& file = scene_file_table[static_cast<size_t>(f)];
        for (int32_t i = std::max(file.first_face, 0); i <= file.last_face && i < face_total(); ++i) {
            scene_face* face = vm_elem<scene_face>(scene_face_array, i);
            if (face->material >= from) face->material = static_cast<uint16_t>(face->material + delta);
        }
        if (file.first_material >= from) file.first_material += delta;
        if (file.end_material >= from) file.end_material += delta;
    }
}

// No material current: one test for everyone after slots were renumbered.
void forget_current_material() {
    cur_material_index = -1;
    cur_material = nullptr;
    cur_tree = nullptr;
    cur_node = nullptr;
}

// The Assign button is enabled with the first face. During a large growth the count label is
// repainted only at every 32nd face; facesel_pick shows the final number.
void add_face(int32_t face) {
    set_bit(S.selected, face);
    ++S.count;
    if (S.count == 1) wid_enable(S.assign.get(), 1);
    if (++S.sub_count % count_refresh_step == 0) show_count();
}

// The smallest absolute dot product of two normals that still joins their faces. No absolute value
// lies below 0.0, so without Alt mode 2 is held back only by the material and by missing
// neighbours.
double growth_threshold() {
    if (facesel_growth_mode == 1) return facesel_flat_threshold;
    return win_alt_down() ? facesel_bend_threshold : 0.0;
}

// The faces of one vertex: its eight slots, then its overflow blocks.
template <class Visit>
void for_vertex_faces(int32_t v, Visit visit) {
    // The vertex and each block are copied before the visits, so a visitor may fetch other
    // elements without disturbing the walk. Negative slots are empty, and a negative next_block
    // ends the chain.
    const scene_vertex vert = *vm_elem<scene_vertex>(scene_vertex_array, v);
    for (int32_t f : vert.faces)
        if (f >= 0) visit(f);
    for (int32_t b = vert.next_block; b >= 0;) {
        const vertex_facet_block block = *vm_elem<vertex_facet_block>(vertex_block_array, b);
        for (int32_t f : block.faces)
            if (f >= 0) visit(f);
        b = block.next_block;
    }
}

// Selected faces that are not yet grown form the frontier, and each is expanded once. If face 40
// brings in 45 and 3, face 45 is expanded in the same pass, but 3 lies in an earlier word and
// waits for the next one. The passes stop when one adds nothing.
void grow(double threshold) {
    const int32_t n = face_total();
    for (bool added = true; added;) {
        added = false;
        for (size_t w = 0; w < S.selected.size(); ++w) {
            uint32_t pending = S.selected[w] & ~S.grown[w];
            while (pending) {
                const int bit = __builtin_ctz(pending);
                // Clears the lowest set bit, the one just read: binary 1100 becomes 1000.
                pending &= pending - 1;
                const int32_t g = static_cast<int32_t>(w * 32) + bit;
                if (g >= n) break;
                S.grown[w] |= uint32_t{1} << bit;
                const scene_face a = face_at(g);
                for (int32_t v : a.v)
                    for_vertex_faces(v, [&](int32_t f) {
                        // A neighbour sharing two vertices with g is visited twice; the second
                        // visit ends here because the face is already selected.
                        if (f == g || f >= n || bit_of(S.selected, f)) return;
                        const scene_face b = face_at(f);
                        if (b.material != S.source) return;
                        // The comparison is with the face the growth arrives from, not with the
                        // one first picked, so a gentle curve can carry the selection far from its
                        // starting direction.
                        const double dot = double(a.normal[0]) * b.normal[0] + double(a.normal[1]) * b.normal[1] +
                                           double(a.normal[2]) * b.normal[2];
                        // The absolute value makes faces with opposite normals count as flat to
                        // each other.
                        if (std::fabs(dot) < threshold) return;
                        add_face(f);
                        added = true;
                    });
                // Faces added behind this word are taken in this pass too.
                pending |= S.selected[w] & ~S.grown[w];
            }
        }
    }
}

// Release is cleared too, because facesel_assign_ask puts its own hook there while the question is
// open.
void restore_pick_callbacks() {
    if (!wid_live(render_view_widget)) return;
    render_view_widget->callbacks.press = facesel_pick;
    render_view_widget->callbacks.action = facesel_pick;
    render_view_widget->callbacks.release = nullptr;
}

widget* make_text(int item, const char* text) {
    widget* w = wid_create_for_item(facesel_window, item, WID_TEXT, text);
    if (!w) return nullptr;
    wid_set_transparent_text(w, 1);
    wid_show(w, 1);
    return w;
}

void destroy(wid_ref& r) {
    widget* w = r.get();
    if (w) wid_destroy(&w);
    r.set(nullptr);
}

// The materials from `first` to `last` (inclusive) move by one index, up (+1) or down (-1), with their
// masks and boxes; the slot they leave is the caller's.
void move_materials(int first, int last, int delta) {
    auto move = [&](int i) {
        const size_t from = static_cast<size_t>(i), to = static_cast<size_t>(i + delta);
        material_table[to] = material_table[from];
        material_masks[to] = material_masks[from];
        material_boxes[to] = material_boxes[from];
    };
    // The direction keeps a slot from being overwritten before it is copied: moving 3 to 5 up
    // copies 5 to 6, 4 to 5, then 3 to 4. The slot left behind still holds a duplicate mask
    // pointer, which the caller must overwrite and not free.
    if (delta > 0)
        for (int i = last; i >= first; --i) move(i);
    else
        for (int i = first; i <= last; ++i) move(i);
}

} // namespace

bool facesel_is_selected(int32_t face) { return bit_of(S.selected, face); }

int facesel_open() {
    // A tool that is already open keeps its selection; everything below starts with empty sets and
    // counts.
    if (panel_claim(panel_faces) && S.open) return 1;
    if (!itf_open_window(facesel_window, 1, itf_on_paint, facesel_close, facesel_on_close, nullptr, nullptr,
                         itf_on_move, facesel_reopen)) {
        cur_panel = panel_none;
        return 0;
    }
    itf_set_key_callback(facesel_window, render_panel_key_cb);
    // Growth value v uses the item pair 2v and 2v + 1, so value 2 has items 4 and 5.
    for (int v = 0; v < 3; ++v)
        tog_add(facesel_mode_group, v, facesel_window, 2 * v, 2 * v + 1, -1, facesel_on_mode);
    tog_link_group(facesel_mode_group);
    tog_enable(facesel_mode_group, -1, 1);
    tog_select(facesel_mode_group, facesel_growth_mode, 1, 0);
    S.assign.set(wid_create_button_for_item(facesel_window, facesel_item_assign,
                                            {.release = facesel_assign_ask, .enabled = 0}));
    S.add_slot.set(wid_create_button_for_item(facesel_window, facesel_item_new, {.release = facesel_new_slot}));
    S.delete_slot.set(
        wid_create_button_for_item(facesel_window, facesel_item_delete, {.release = facesel_delete_slot}));
    S.caption.set(make_text(facesel_item_caption, nullptr));
    S.count_label.set(make_text(facesel_item_count, "0"));
    S.row_marks.assign(static_cast<size_t>(std::max(view_height, 0)), 0);
    size_sets();
    S.count = S.sub_count = 0;
    S.last_face = -1;
    S.source = -1;
    S.open = 1;
    show_count();
    cmd_menus_update();
    restore_pick_callbacks();
    status_show_message(help_pick_faces);
    cur_panel = panel_faces;
    return 1;
}

void facesel_reset() {
    clear_sets();
    S.count = S.sub_count = 0;
    show_count();
    cmd_menus_update();
    wid_enable(S.assign.get(), 0);
    S.last_face = -1;
    // facesel_show draws into a copy of the row and leaves render_image as it is, so sending the
    // marked rows from the image again wipes the dots.
    for (size_t row = 0; row < S.row_marks.size(); ++row) {
        if (!S.row_marks[row]) continue;
        if (render_image && static_cast<int>(row) <= vm_last(render_image))
            render_win_blit_image_row(static_cast<int>(row));
        S.row_marks[row] = 0;
    }
    S.source = -1;
}

void facesel_close(window_rec*) {
    if (!S.open) {
        facesel_reset();
        return;
    }
    // The reset comes first because it needs the row marks and the widgets that are released
    // below.
    facesel_reset();
    S.open = 0;
    S.selected.clear();
    S.grown.clear();
    S.row_marks.clear();
    for (wid_ref* r : {&S.assign, &S.add_slot, &S.delete_slot, &S.caption, &S.count_label}) destroy(*r);
    tog_remove(facesel_mode_group, -1);
    // The callbacks are cleared only while they are still this tool's own, so that handlers
    // installed by someone else survive.
    if (wid_live(render_view_widget) && render_view_widget->callbacks.press == facesel_pick) {
        render_view_widget->callbacks.press = nullptr;
        render_view_widget->callbacks.action = nullptr;
    }
    if (ui_highlight_end_hook == facesel_on_highlight_end) ui_highlight_end_hook = nullptr;
    itf_close_window(facesel_window);
    status_show_default();
    cur_panel = panel_none;
}

void facesel_on_close(window_rec*) { ui_default_mode(); }

void facesel_reopen(int) { facesel_open(); }

void facesel_on_mode(int value, int pressed) {
    if (pressed && value >= 0 && value <= 2) facesel_growth_mode = value;
}

namespace {

// Alt chooses the bend threshold here, so it does not send the pick along reflected rays.
const hit_record* pick_under(int x, int y) {
    int index = -1;
    if (!win_alt_down() || win_shift_down()) return ui_pick_window_point(&x, &y, &index, 1);
    const int zoom = view_zoom > 0 ? view_zoom : 1;
    // Window y runs down while image rows run up, and each image pixel covers zoom window pixels:
    // at zoom 2 with last row 479, the point (9, 10) is column 4, row 474.
    const int column = x / zoom, row = view_last_row - y / zoom;
    if (!pixel_first_hit || !pixel_hits || column < 0 || column > view_last_col || row < 0 || row > view_last_row)
        return nullptr;
    const int32_t i = pixel_first_hit[row * view_width + column];
    return i >= 0 && i <= vm_last(pixel_hits) ? vm_elem<hit_record>(pixel_hits, i) : nullptr;
}

} // namespace

void facesel_pick(widget*, int x, int y, int) {
    const hit_record* found = pick_under(x, y);
    if (!found) return;
    const int32_t face = found->face;
    const int material = found->material;
    // The source stays fixed until the selection is reset or assigned; picks on other materials
    // are turned down by facesel_select.
    if (S.source < 0) {
        S.source = material;
        cmd_menus_edit_only();
    }
    const bool added = facesel_select(face, material) > 0;
    if (added) facesel_show(S.source);
    show_count();
}

// Returns how many faces were added, growth included, and 0 when the pick changes nothing.
int facesel_select(int32_t face, int material) {
    // A scene larger than when the tool opened (a load behind it) gets sets to match.
    const size_t words = static_cast<size_t>(face_total()) / 32 + 1;
    if (words > S.selected.size()) {
        S.selected.resize(words, 0);
        S.grown.resize(words, 0);
    }
    // A drag reports the same face again and again, and last_face ends those calls early.
    if (face == S.last_face || material != S.source || face < 0 || face >= face_total()) return 0;
    S.last_face = face;
    // A face already in the selection returns before the growth, so pressing on it after a change
    // of mode does not spread it.
    if (bit_of(S.selected, face)) return 0;
    const int before = S.count;
    add_face(face);
    // Growth starts from all selected faces not yet grown, so faces picked singly in mode 0 spread
    // as well once a new face is picked in a growth mode.
    if (facesel_growth_mode != 0) grow(growth_threshold());
    return S.count - before;
}

// Only pixels in the material's mask are looked at, and each is marked when the face of its first
// hit is selected. Failing that, Shift tries the hit behind a transparent surface and Ctrl the
// reflected one, one level deep; with both keys down Shift wins. Without a mask, hits or an image
// nothing is drawn.
void facesel_show(int m) {
    if (!valid_material(m) || !pixel_first_hit || !pixel_hits || !render_image) return;
    const uint32_t* mask = material_masks[static_cast<size_t>(m)];
    if (!mask) return;
    const bool shift = win_shift_down(), ctrl = win_ctrl_down();
    if (S.row_marks.size() < static_cast<size_t>(view_height)) S.row_marks.resize(static_cast<size_t>(view_height), 0);
    std::vector<uint32_t> row_buffer(static_cast<size_t>(view_width));
    int32_t last_marked = -1;
    for (int y = 0; y < view_height && y <= vm_last(render_image); ++y) {
        bool row_marked = false;
        for (int x = 0; x < view_width; ++x) {
            if (!mask_test(mask, x, y)) continue;
            const int32_t first = pixel_first_hit[y * view_width + x];
            if (first < 0) continue;
            // Neighbouring pixels can share a first hit, so the last one found marked is accepted
            // again without a lookup.
            bool marked = first == last_marked;
            if (!marked) {
                const hit_record h = *vm_elem<hit_record>(pixel_hits, first);
                int32_t tested = h.face;
                if (!bit_of(S.selected, tested)) {
                    int32_t child = -1;
                    if (shift) {
                        if (h.trans_child >= 0 && !(h.flags & HIT_TRANS_NONE)) child = h.trans_child;
                    } else if (ctrl) {
                        if (h.refl_child >= 0 && !(h.flags & HIT_REFL_NONE)) child = h.refl_child;
                    }
                    tested = child >= 0 && child <= vm_last(pixel_hits) ? vm_elem<hit_record>(pixel_hits, child)->face
                                                                        : -1;
                }
                marked = bit_of(S.selected, tested);
                if (marked) last_marked = first;
            }
            if (!marked) continue;
            if (!row_marked) {
                // The row is copied from the image only at its first marked pixel; rows without
                // one are neither copied nor sent to the window.
                std::memcpy(row_buffer.data(), vm_at(render_image, y), sizeof(uint32_t) * row_buffer.size());
                row_marked = true;
                S.row_marks[static_cast<size_t>(y)] = 1;
            }
            // Alternating white and black stays visible on any image colour: pixel (4, 2) is white
            // and (5, 2) black.
            row_buffer[static_cast<size_t>(x)] = (x + y) % 2 == 0 ? overlay_white : overlay_black;
        }
        if (row_marked) render_win_blit_row(y, row_buffer.data());
    }
}

void facesel_new_slot(widget*, int, int, int) {
    if (material_count >= facesel_max_materials) {
        err_format(alert_too_many);
        err_alert(0);
        return;
    }
    if (material_count <= 0) {
        refuse_help(help_no_material);
        return;
    }
    db_new_materials(1);
    // The old count is the new slot's index, while the name carries the number from one: slot 4 is
    // labelled with 5.
    const int m = material_count;
    material& rec = material_table[static_cast<size_t>(m)];
    rec.tree = tree_new_node('e');
    const std::array<msg_arg, 2> args{msg_arg(msg_text(label_new_name)), msg_arg(m + 1)};
    msg_format_into(rec.name, sizeof rec.name, "%s%d", args);
    ++material_count;
    material_face_counts[static_cast<size_t>(m)] = 0;
    mat_list_rebuild(m);
    // The selected row is the current material, as everywhere else in the list.
    mat_list_select(m, 1);
}

void facesel_delete_slot(widget*, int, int, int) {
    const int i = cur_material_index;
    if (!valid_material(i)) return;
    material& rec = material_table[static_cast<size_t>(i)];
    // A slot that owns faces is refused, since its faces would be left with a material number that
    // passes to the next slot.
    if (rec.flags & MAT_HAS_FACES) {
        err_format(alert_owns_faces);
        status_show_text(1, 1, 0);
        return;
    }
    // The current pointers are dropped before the graph and tree they may refer to are freed.
    forget_current_material();
    if (rec.graph) {
        ctl_panel_close_for(rec.graph);
        graph_free(rec.graph);
        rec.graph = nullptr;
    }
    mem_free(material_masks[static_cast<size_t>(i)]);
    material_masks[static_cast<size_t>(i)] = nullptr;
    tree_free(rec.tree);
    rec.tree = nullptr;
    // Lowered first, the count is also the index of the last old slot: deleting 2 of 6 leaves 5,
    // moves 3 to 5 down to 2 to 4, and empties slot 5.
    --material_count;
    move_materials(i + 1, material_count, -1);
    material_table[static_cast<size_t>(material_count)] = material{};
    material_table[static_cast<size_t>(material_count)].file = -1;
    // Not freed here: after the move the same mask belongs to the slot below.
    material_masks[static_cast<size_t>(material_count)] = nullptr;
    reset_box(material_count);
    const int first = file_covering(i);
    // When no file's end lies above the deleted index, there are no file bounds or faces to
    // renumber.
    if (first >= 0) shift_file_materials(first, i + 1, -1);
    shift_hit_materials([i](int m) { return m > i; }, -1);
    recount_faces();
    mat_list_rebuild(0);
    forget_current_material();
}

// While the box is open the canvas serves to pick the target material instead of faces;
// facesel_assign_answer restores face picking.
void facesel_assign_ask(widget*, int, int, int) {
    if (S.count <= 0 || S.source < 0) {
        refuse_help(help_no_selection);
        return;
    }
    if (!box_ask(nullptr, question_assign, 0, 1, 0, facesel_assign_answer, 0, 0)) return;
    if (ui_install_pick_hooks()) render_view_widget->callbacks.release = facesel_on_canvas_release;
    ui_highlight_end_hook = facesel_on_highlight_end;
}

void facesel_on_highlight_end() { facesel_show(S.source); }

// Selecting the picked material's row makes it the current material, which facesel_assign_answer
// then takes as the target.
void facesel_on_canvas_release(widget*, int, int, int) {
    const int m = ui_picked_material;
    if (valid_material(m)) {
        mat_list_redraw_row(m);
        mat_list_select(m, 1);
    }
    ui_clear_highlight();
}

void facesel_assign_answer(int button, const char* text) {
    (void)text;
    // The hooks are removed before the button is looked at, so a cancelled question returns to
    // face picking too.
    ui_remove_pick_hooks();
    ui_highlight_end_hook = nullptr;
    restore_pick_callbacks();
    if (button != 1 || !valid_material(S.source)) return;
    int target = cur_material_index;
    if (!valid_material(target)) return;
    if (target == S.source) {
        status_show_message_timed(warn_target_is_source);
        return;
    }
    const material& src = material_table[static_cast<size_t>(S.source)];
    material& dst = material_table[static_cast<size_t>(target)];
    // A target in no file that stands behind the source is brought into the source's file. With
    // source 1 and target 5, slots 2 to 4 move to 3 to 5 and the target takes slot 2. Only slots
    // behind the source move, so S.source stays valid.
    if (dst.file == -1 && target > S.source) {
        const int place = S.source + 1;
        const int first = file_covering(S.source);
        if (first < 0) {
            err_fatal("Internal Error : affect_sl\n");
            return;
        }
        // The record is saved and its mask freed first, because the move overwrites the target's
        // old slot.
        material moved = dst;
        mem_free(material_masks[static_cast<size_t>(target)]);
        move_materials(place, target - 1, 1);
        moved.file = src.file;
        moved.smooth_threshold = src.smooth_threshold;
        moved.flags = src.flags;
        moved.ptree_sel = moved.ptree_button_sel = moved.map_list_sel = 0;
        material_table[static_cast<size_t>(place)] = moved;
        // The pointer still here is the duplicate left by the move; its mask now belongs to the
        // next slot.
        material_masks[static_cast<size_t>(place)] = nullptr;
        reset_box(place);
        shift_file_materials(first, place, 1);
        shift_hit_materials([place](int m) { return m >= place; }, 1);
        target = place;
        mat_list_rebuild(place);
        sel_set_material(place);
        mat_list_select(place, 1);
    } else if (dst.file != src.file) {
        err_format(alert_other_file);
        err_alert(0);
        return;
    }
    facesel_assign(target);
}

void facesel_assign(int target) {
    const int source = S.source;
    if (!valid_material(target) || !valid_material(source)) return;
    const int32_t n = face_total();
    for (int32_t i = 0; i < n; ++i) {
        if (!bit_of(S.selected, i)) continue;
        scene_face* f = vm_elem<scene_face>(scene_face_array, i);
        f->material = static_cast<uint16_t>(target);
        const scene_face copy = *f;
        widen_box(target, copy);
    }
    // The target's box only had to widen, but the source may have shrunk, so its box is rebuilt
    // from the faces it keeps. The same loop finds out whether any are left.
    reset_box(source);
    bool left = false;
    for (int32_t i = 0; i < n; ++i) {
        const scene_face f = face_at(i);
        if (f.material != source) continue;
        left = true;
        widen_box(source, f);
    }
    material& src = material_table[static_cast<size_t>(source)];
    material& dst = material_table[static_cast<size_t>(target)];
    // Read now, because the source loses this flag below when no faces remain, and the target
    // inherits the answer.
    const bool had_pixels = (src.flags & MAT_ON_SCREEN) != 0;
    if (!left) {
        src.flags &= ~(MAT_HAS_FACES | MAT_ON_SCREEN);
        mat_list_draw_row(source, mat_row_normal);
    }
    for (int m : {source, target}) {
        render_redo_mask(material_masks[static_cast<size_t>(m)]);
        render_remask_mask(material_masks[static_cast<size_t>(m)]);
    }
    render_remask_current_material();
    dst.flags |= MAT_HAS_FACES;
    if (had_pixels) {
        dst.flags |= MAT_ON_SCREEN;
        mat_list_draw_row(target, mat_row_shown);
    }
    if (pixel_hits)
        for (int32_t i = 0; i <= vm_last(pixel_hits); ++i) {
            hit_record* h = vm_elem<hit_record>(pixel_hits, i);
            // Only hits on selected faces change material, so the selection has to last until this
            // loop is done; clear_sets comes afterwards.
            if (h->material == source && bit_of(S.selected, h->face)) h->material = static_cast<uint8_t>(target);
        }
    dst.flags |= src.flags;
    mat_list_redraw_row(target);
    recount_faces();
    std::fill(S.row_marks.begin(), S.row_marks.end(), 0);
    // With no source, the next pick chooses a new one.
    S.source = -1;
    clear_sets();
    S.count = S.sub_count = 0;
    show_count();
    cmd_menus_update();
    wid_enable(S.assign.get(), 0);
}
