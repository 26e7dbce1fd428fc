/*
 * Lets the user place a square over the render view and turns it into files. capture_start hooks
 * the view's press and drag and the window's idle, deactivate and key callbacks; these move the
 * square or lead to capture_save, and capture_stop takes the hooks down. All share capture_state,
 * whose drawn flag keeps the outline in step with the screen. A full save reserves a name, copies
 * pictures, writes the shader and the preview, then lists the entry. The preview's pixels run from
 * capture_square through capture_scale to capture_write_preview.
 */
#include "materials/capture.h"

#include <algorithm>
#include <cstring>

#include "app/thumb_cache.h"
#include "core/file_io.h"
#include "core/folders.h"
#include "core/paged_array.h"
#include "core/program.h"
#include "core/strings.h"
#include "images/run_length.h"
#include "materials/lib_browser.h"
#include "materials/selection.h"
#include "materials/shader_library.h"
#include "render/render_display.h"
#include "render/render_keys.h"
#include "render/render_window.h"
#include "render/visibility.h"
#include "scene/db_writer.h"
#include "scene/scene_model.h"
#include "scene/tree_lines.h"
#include "shading/qsd_file.h"
#include "shading/texture_tree.h"
#include "ui/interface_glue.h"
#include "ui/platform/cursor.h"
#include "ui/platform/draw_port.h"
#include "ui/platform/overlay.h"
#include "ui/platform/pump.h"
#include "ui/platform/window.h"
#include "ui/status_line.h"
#include "ui/widget.h"
#include "ui/widget_events.h"

capture_state_rec capture_state;

namespace {

capture_state_rec& S = capture_state;

// At least 1, because pointer positions are divided by it.
int zoom() { return std::max(view_zoom, 1); }

// The index is checked as well as the pointer, since capture_start uses it to pick from
// material_masks.
material* current_material() {
    if (!cur_material || cur_material_index < 0 || cur_material_index >= material_count) return nullptr;
    return cur_material;
}

// Drawn twice, the square is gone: an outline of the square at the window's zoom and one a pixel outside it.
void square_flip() {
    if (!render_window || S.x < 0) return;
    const int z = zoom(), side = capture_side * z;
    // With the window at x 100, S.x 10 and zoom 2, the inner outline starts at 120 and is 320
    // wide, the outer one starts at 119 and is 322 wide.
    const int left = render_window->x + S.x * z, top = render_window->y + S.y * z;
    win_overlay_begin();
    gfx_set_colour(0xFFFFFF);
    gfx_move_to(left, top);
    gfx_frame_rect(side, side);
    gfx_move_to(left - 1, top - 1);
    gfx_frame_rect(side + 2, side + 2);
    win_overlay_end();
}

// This and square_draw let square_flip through only when the drawn flag calls for it: one flip too
// many would bring the outline back instead of removing it.
void square_erase() {
    if (!S.drawn) return;
    square_flip();
    S.drawn = 0;
}

void square_draw() {
    if (S.drawn) return;
    square_flip();
    S.drawn = 1;
}

// In a view 640 wide the corner's x runs from 0 to 480. The inner max keeps the upper bound from
// falling below 0, which std::clamp does not allow.
void clamp_corner(int& x, int& y) {
    x = std::clamp(x, 0, std::max(0, view_width - capture_side));
    y = std::clamp(y, 0, std::max(0, view_height - capture_side));
}

void deactivate_cb(window_rec*) { capture_stop(); }

// The preview of the square, written under that name; 1 when written.
int write_square_preview(const std::string& name) {
    // A square that leaves the image comes back empty, the scaling passes the emptiness on, and no
    // file is touched.
    const std::vector<uint32_t> scaled = capture_scale(capture_square(S.x, S.y));
    return !scaled.empty() && capture_write_preview(name, scaled);
}

int save_preview_only(const material& m) {
    if (!lib_entry_name_ok(m.shader_file) || !folder_enter_shaders()) return 0;
    if (!write_square_preview(capture_stem(m.shader_file) + ".prw")) {
        status_show_message_timed(capture_warning_not_written);
        return 0;
    }
    // The category is shown again from the same first entry, so the browser's page does not jump.
    if (lib_current_category >= 0 && lib_current_category < lib_category_count) {
        lib_category& c = lib_categories[size_t(lib_current_category)];
        lib_browser_show(c.entry_count, c.entries, lib_browser_first_visible());
    }
    return 1;
}

} // namespace

// With the corner at 100, columns 95 to 105 and 255 to 265 are border, 106 to 254 are inside and
// the rest is outside; rows go the same way, and both must be inside for the inside zone. The sums
// are made in 64 bits so that extreme coordinates cannot overflow.
int capture_zone_of(int column, int row, int x, int y) {
    const int64_t c = column, r = row;
    if (c < int64_t(x) - capture_margin || c > int64_t(x) + capture_side + capture_margin ||
        r < int64_t(y) - capture_margin || r > int64_t(y) + capture_side + capture_margin)
        return capture_outside;
    if (c > int64_t(x) + capture_margin && c < int64_t(x) + capture_side - capture_margin &&
        r > int64_t(y) + capture_margin && r < int64_t(y) + capture_side - capture_margin)
        return capture_inside;
    return capture_border;
}

void capture_set_preview_only(int on) { S.preview_only = on ? 1 : 0; }

void capture_start() {
    material* m = current_material();
    // The square lives in image pixels: a smaller image enlarged on screen cannot hold it.
    if (S.active || !m || !m->tree || view_width < capture_side || view_height < capture_side) return;
    if (!render_window || !wid_live(render_view_widget)) return;
    // Neither a missing mask nor a material off the screen stops the tool: the user is only
    // warned, and without a mask nothing is highlighted.
    const uint32_t* mask = material_masks[size_t(cur_material_index)];
    if (!mask || !(m->flags & MAT_ON_SCREEN)) status_show_message_timed(capture_warning_not_shown);
    S.active = 1;
    win_set_idle_callback(render_window, capture_hover);
    win_set_deactivate_callback(render_window, deactivate_cb);
    win_bring_to_top(render_window);
    // The first run centres the square: a view of 640 x 480 gives the corner 240, 160. Later runs
    // start where the last one left it.
    if (S.x < 0 || S.y < 0) {
        S.x = view_width / 2 - capture_side / 2;
        S.y = view_height / 2 - capture_side / 2;
    }
    // A view made smaller since the last run must still hold the square.
    clamp_corner(S.x, S.y);
    // The pick hooks go before the widget's callbacks are replaced; capture_stop installs them
    // again.
    ui_remove_pick_hooks();
    if (mask) {
        ui_highlight_material(cur_material_index, mask);
        S.highlighted = 1;
    }
    render_view_widget->callbacks.press = capture_on_press;
    render_view_widget->callbacks.action = capture_on_drag;
    render_view_widget->callbacks.release = nullptr;
    // The overlay handlers are replaced only after a successful push, and the flag makes
    // capture_stop pop only in that case.
    if (render_indiq_push()) {
        S.overlays_pushed = 1;
        indicator_erase = capture_overlay_erase;
        indicator_draw = capture_overlay_redraw;
    }
    square_draw();
    render_win_set_key(capture_key);
}

// Undoes what capture_start set up. Enter, Escape, a click and the window's deactivation can all
// lead here, so a call while the tool is not running does nothing.
void capture_stop() {
    if (!S.active) return;
    square_erase();
    if (S.overlays_pushed) {
        render_indiq_pop();
        S.overlays_pushed = 0;
    }
    // A highlight that this run did not set is cleared too: any ui_highlighted other than -1 is
    // enough.
    if (S.highlighted || ui_highlighted != -1) ui_clear_highlight();
    S.highlighted = 0;
    ui_install_pick_hooks();
    if (render_window) {
        win_set_idle_callback(render_window, nullptr);
        win_set_deactivate_callback(render_window, nullptr);
    }
    cursor_set(0);
    S.active = 0;
    S.pressing = 0;
    // The hover callback is one shared slot, so it is emptied only while it still holds ours.
    if (wid_hover_callback == capture_on_release) wid_set_hover_callback(nullptr);
    win_clear_button();
    render_win_set_key(nullptr);
}

int capture_save() {
    // Stopping removes the outline and the hooks but keeps S.x and S.y, so the preview is still
    // cut at the place the user chose.
    capture_stop();
    material* m = current_material();
    if (!m) return 0;
    if (S.preview_only) return save_preview_only(*m);
    if (!folder_enter_shaders()) return 0;
    int shader_map = 0;
    tree_has_shader_map(m->tree, &shader_map);
    const std::string name = capture_reserve_name(shader_map ? capture_map_pattern : capture_pattern);
    if (name.empty()) return 0;
    const std::string stem = capture_stem(name);
    // Lists what a failure must take back: the reserved name first, then the copies that
    // capture_copy_pictures adds.
    std::vector<std::string> made{name};
    capture_copy_pictures(m->shader_file, stem, made);
    // The rename table filled by the copying must stand while the shader is written; it is cleared
    // straight after, whether or not the writing worked.
    bool written = folder_enter_shaders() && qsd_write_file(m->graph, m->tree, name.c_str());
    db_rename_clear();
    // The preview is written into the current folder, so the shaders folder is entered again.
    // After a failed shader this step is skipped.
    written = written && folder_enter_shaders() && write_square_preview(stem + ".prw");
    if (!written) {
        // Nothing half made stays in the folder: no shader the list does not name, no orphan pictures.
        if (folder_enter_shaders())
            for (const std::string& f : made) fio_remove(f.c_str());
        status_show_message_timed(capture_warning_not_written);
        return 0;
    }
    capture_list_entry(name, m->name);
    return 1;
}

// Enter (13) saves and Escape (27) ends the tool; other keys keep their usual meaning in the
// render window.
void capture_key(window_rec*, int key) {
    if (key == 13) capture_save();
    else if (key == 27) capture_stop();
    else render_default_key(key);
}

// The cursor stays as it was while a press is held. Negative positions are ruled out before the
// division by the zoom, because -1 / 2 gives 0 and would count as the first column.
void capture_hover(window_rec*) {
    if (!S.active || S.pressing || !render_window) return;
    const int z = zoom();
    const int64_t lx = int64_t(win_pointer_main.x) - render_window->x, ly = int64_t(win_pointer_main.y) - render_window->y;
    int shape = capture_cursor_outside;
    if (lx >= 0 && ly >= 0 && lx < int64_t(view_width) * z && ly < int64_t(view_height) * z) {
        // With Ctrl held a press inside drags instead of saving, so the inside then shows the
        // border's cursor.
        const int zone = capture_zone_of(int(lx / z), int(ly / z), S.x, S.y);
        if (zone == capture_border) shape = capture_cursor_border;
        else if (zone == capture_inside) shape = win_ctrl_down() ? capture_cursor_border : capture_cursor_inside;
    }
    cursor_set(shape);
}

// Only takes notes; capture_on_drag acts on them. With the corner at 100, a press at 103 stores
// the offset 3, and a drag to 153 then puts the corner at 150.
void capture_on_press(widget* w, int x, int y, int) {
    if (!S.active) return;
    const int z = zoom();
    const int px = (x - (w ? w->x : 0)) / z, py = (y - (w ? w->y : 0)) / z;
    S.press_zone = capture_zone_of(px, py, S.x, S.y);
    S.press_ctrl = win_ctrl_down() ? 1 : 0;
    S.offset_x = px - S.x;
    S.offset_y = py - S.y;
    S.pressing = 1;
    // The release is caught through the hover callback, as capture_start leaves the widget's own
    // release callback empty.
    wid_set_hover_callback(capture_on_release);
}

void capture_on_release(widget*, int, int, int) {
    if (wid_hover_callback == capture_on_release) wid_set_hover_callback(nullptr);
    S.pressing = 0;
}

// The zone of the press, not the pointer's present one, decides: outside ends the tool, inside
// without Ctrl saves, the rest moves the square. The first two clear S.pressing through
// capture_stop, so further calls from the same press do nothing.
void capture_on_drag(widget* w, int x, int y, int) {
    if (!S.active || !S.pressing) return;
    if (S.press_zone == capture_outside) {
        capture_stop();
        return;
    }
    if (S.press_zone == capture_inside && !S.press_ctrl) {
        capture_save();
        return;
    }
    const int z = zoom();
    int nx = (x - (w ? w->x : 0)) / z - S.offset_x, ny = (y - (w ? w->y : 0)) / z - S.offset_y;
    clamp_corner(nx, ny);
    if (nx == S.x && ny == S.y) return;
    // The old outline must go before the new corner is stored: square_flip draws at S.x and S.y,
    // and could no longer find it afterwards.
    square_erase();
    S.x = nx;
    S.y = ny;
    square_draw();
}

void capture_overlay_erase() { square_erase(); }
void capture_overlay_redraw() {
    // A redraw that comes after the stop must not bring the outline back.
    if (S.active) square_draw();
}

std::vector<uint32_t> capture_square(int cx, int cy) {
    if (!render_image || cx < 0 || cy < 0 || int64_t(cx) + capture_side > view_width ||
        int64_t(cy) + capture_side > view_height)
        return {};
    std::vector<uint32_t> out(size_t(capture_side) * capture_side);
    // In a view 480 high with cy 160, i 0 copies stored row 160 to output row 159, and i 159
    // copies stored row 319 to output row 0.
    for (int i = 0; i < capture_side; ++i) {
        // Rows are stored from the bottom; the picture runs from the top.
        const auto* row = reinterpret_cast<const uint32_t*>(vm_at(render_image, view_height - cy - capture_side + i));
        std::memcpy(&out[size_t(capture_side - 1 - i) * capture_side], row + cx, sizeof(uint32_t) * capture_side);
    }
    return out;
}

std::vector<uint32_t> capture_scale(const std::vector<uint32_t>& square) {
    if (square.size() != size_t(capture_side) * capture_side) return {};
    const uint32_t* scaled =
        app_scale_image(square.data(), capture_side, capture_side, capture_preview_side, capture_preview_side);
    if (!scaled) return {};
    return std::vector<uint32_t>(scaled, scaled + size_t(capture_preview_side) * capture_preview_side);
}

int capture_write_preview(const std::string& name, const std::vector<uint32_t>& pixels) {
    constexpr int count = capture_preview_side * capture_preview_side;
    if (pixels.size() != size_t(count)) return 0;
    std::vector<pixel32> px(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        const uint32_t p = pixels[size_t(i)];
        // The lowest byte goes first and the top byte is dropped: 0x00112233 becomes 0x33, 0x22,
        // 0x11, 0.
        px[size_t(i)] = pixel32{uint8_t(p), uint8_t(p >> 8), uint8_t(p >> 16), 0};
    }
    int size = 0;
    const uint8_t* packed = catalog_rle_pack(px.data(), count, &size, capture_tolerance);
    // The length field has two bytes, so a packed picture above 65535 bytes cannot be stored.
    if (!packed || size < 0 || size > 0xFFFF) return 0;
    fio_stream out;
    std::string tmp;
    if (!fio_save_begin(out, name, "-preview%d.tmp", tmp)) return 0;
    // A size of 5000, which is 0x1388, is written as 0x13 and 0x88.
    const uint8_t head[2] = {uint8_t(size >> 8), uint8_t(size & 0xFF)};
    if (!out.write(head, 2) || !out.write(packed, size_t(size))) {
        out.close();
        fio_remove(tmp.c_str());
        return 0;
    }
    return fio_save_commit(out, tmp, name) ? 1 : 0;
}

// "brick.v2.qsd" gives "brick.v2", and ".qsd" gives an empty stem, which capture_copy_pictures
// refuses.
std::string capture_stem(const std::string& name) {
    const size_t dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

std::string capture_reserve_name(const char* pattern) {
    fio_stream reserved;
    std::string path;
    if (!db_create_temp_file(reserved, folder_shaders.path + "/", pattern, path)) return {};
    const size_t slash = path.rfind('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    // A file that does not close properly is removed, so an empty answer leaves no reserved name
    // behind.
    if (!reserved.close()) {
        fio_remove(path.c_str());
        return {};
    }
    return name;
}

int capture_copy_pictures(const char* shader_file, const std::string& new_stem, std::vector<std::string>& made,
                          const char* keep, std::string* kept_as) {
    db_rename_clear();
    // Without a plain shader name there is no series of pictures to copy (an empty stem would take the
    // folder's "0.tga", "1.tga" ...).
    if (!shader_file || !file_is_plain_name(shader_file) || capture_stem(shader_file).empty()) return 0;
    const std::string old_stem = capture_stem(shader_file);
    int n = 0;
    for (;; ++n) {
        const std::string from = old_stem + std::to_string(n) + ".tga", to = new_stem + std::to_string(n) + ".tga";
        // With "brick0.tga" and "brick1.tga" present and "brick2.tga" missing, the loop ends at n
        // 2; a "brick3.tga" would not be reached.
        if (!folder_enter_shaders() || !file_exists(from.c_str())) break;
        if (keep && text_compare_nocase(from.c_str(), keep) == 0) {
            if (kept_as) *kept_as = to;
            continue;
        }
        const bool existed = file_exists(to.c_str()) != 0;
        // A failed copy enters neither the rename table nor `made`, but the series goes on and the
        // returned number still counts it.
        if (!file_copy(from.c_str(), folder_shaders.number, folder_shaders.path.c_str(), to.c_str(),
                       folder_shaders.number, folder_shaders.path.c_str()))
            continue;
        db_rename_add(from.c_str(), to.c_str());
        // Only what this save made is taken back when it fails.
        if (!existed) made.push_back(to);
    }
    return n;
}

// The new entry goes where the browser's page begins, so that the user sees it at once.
void capture_list_entry(const std::string& file_name, const char* label) {
    if (g_profile.installer && !lib_browser_shown()) return;
    if (lib_current_category < 0 || lib_current_category >= lib_category_count) return;
    lib_category& c = lib_categories[size_t(lib_current_category)];
    const char* labels[lib_columns_max] = {};
    // The label goes into the column of the interface language and the columns before it stay
    // null: language 2 hands over three columns with only the last one set.
    const int column = std::clamp(lib_language, 0, lib_columns_max - 1);
    labels[column] = label;
    if (!lib_add_entry(&c, file_name.c_str(), labels, column + 1)) return;
    // lib_add_entry leaves the new entry at the end. With five entries and first 2, entry 4 moves
    // to 2, and the old 2 and 3 become 3 and 4.
    const int first = std::clamp(lib_browser_first_visible(), 0, c.entry_count - 1);
    const lib_entry added = c.entries[c.entry_count - 1];
    for (int i = c.entry_count - 1; i > first; --i) c.entries[i] = c.entries[i - 1];
    c.entries[first] = added;
    lib_browser_show(c.entry_count, c.entries, first);
    lib_changed = 1;
}
