// The texture mapping panel over a rendered wall: one material whose own map shows a generated 400 x 200
// Targa picture (red across, green down), placed as the placement dialog would place it at the view's
// centre, rendered by the visible-surface pass into the render window on the program's own interface,
// with the menus built. Input goes through the test-input API and the widget poll.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/commands.h"
#include "app/thumb_cache.h"
#include "materials/map_button.h"
#include "materials/map_list.h"
#include "materials/map_panel.h"
#include "materials/map_place.h"
#include "materials/panels.h"
#include "materials/selection.h"
#include "render/render_window.h"
#include "render/visibility.h"
#include "shading/texture.h"
#include "tests/installer/test_targa.h"
#include "tests/render/visibility_fixture.h"
#include "tests/ui/user_steps.h"
#include "ui/interface_glue.h"
#include "ui/itf_windows.h"
#include "ui/marker.h"
#include "ui/menus.h"
#include "ui/question_box.h"
#include "ui/status_line.h"
#include "ui/toggles.h"
#include "ui/widget_items.h"
#include "ui/widget_lines.h"

// The status line, the render window (active) and the menus, as the program's start shows them.
inline void open_render_view() {
    status_open();
    render_win_place();
    render_win_open();
    win_activate(render_window);
    menu_build_and_draw();
}

inline uint32_t ramp(int x, int y) { return uint32_t(x * 255 / 399) << 16 | uint32_t(y * 255 / 199) << 8 | 0x40u; }

class map_panel_test : public visibility_test {
protected:
    void SetUp() override {
        visibility_test::SetUp();
        size_view(64, 48);
        map_panel_state = map_panel_state_rec{};
        map_list_state = map_list_state_rec{};
        map_place = map_place_values{};
        wall = build_material("wall", rgb_triple{120, 120, 120});
        build_quad(wall, {-400, -400, 0}, {-400, 400, 0}, {400, 400, 0}, {400, -400, 0});
        built_light l;
        l.kind = LIGHT_DIRECTIONAL;
        l.pos = {30, 50, -100};
        build_light(l);
        build_finish();
        write_file(folder() + "/ramp.tga", test_targa_bytes(400, 200, true, ramp));
        write_file(folder() + "/other.tga", test_targa_bytes(40, 20, true, [](int, int) { return 0x2080F0u; }));
        write_file(folder() + "/junk.tga", "not a picture at all");
        open_render_view();
        ASSERT_TRUE(test_pump_all());
        render();
        ASSERT_TRUE(add_map("ramp.tga"));
        render();
        render_win_paint(render_window);
        cmd_menus_update();
        ASSERT_TRUE(test_pump_all());
    }
    void TearDown() override {
        test_answer_file_dialogs(nullptr);
        test_answer_boxes(nullptr);
        map_place_close();
        box_close(nullptr);
        if (cur_panel == panel_mapping) panel_close();
        map_panel_close(nullptr);
        map_button_remove();
        marker_stop();
        render_window = nullptr;
        render_view_widget = nullptr;
        // The pictures' tiles live in the paged memory that the scene's end lets go.
        app_thumb_cache_clear();
        tex_free_all();
        visibility_test::TearDown();
    }

    // A map of the picture on the wall at the view's centre, 400 x 200 model units, as a confirmed
    // placement dialog makes it.
    bool add_map(const char* name) {
        const int x = view_width / 2, y = view_height / 2;
        const int32_t i = pixel_first_hit[y * view_width + x];
        if (i < 0) return false;
        const hit_record hit = *vm_elem<hit_record>(pixel_hits, i);
        // As from the panel, where the map is the current node.
        const int panel = cur_panel;
        cur_panel = panel_mapping;
        const int done = tex_apply_saved_mapping({name, 0, folder(), &hit, 400, 200, 0, 0, 1, 0});
        cur_panel = panel;
        return done == 1;
    }
    static tree_map* map() {
        return cur_map_node && cur_map_node->kind == 'm' ? static_cast<tree_map*>(cur_map_node) : nullptr;
    }
    static tree_map* root_map() {
        tree_node* t = material_table[0].tree;
        return t && t->kind == 'm' ? static_cast<tree_map*>(t) : nullptr;
    }
    void open_panel() {
        ASSERT_EQ(cmd_dispatch(command_mapping_panel), 1);
        ASSERT_TRUE(test_pump_all());
        ASSERT_EQ(cur_panel, panel_mapping);
    }
    static window_rec* panel_window() { return itf_window_of(map_window); }
    static bool checked(int command) { return menu_set_has(menus.menu_checked_set, command); }
    static std::vector<std::string> rows() {
        std::vector<std::string> out;
        widget* w = map_list_state.list.get();
        for (int i = 0; w && wid_line(w, i); ++i) out.emplace_back(wid_line_text(w, i));
        return out;
    }
    // The window point of view pixel (x, y), row 0 at the bottom.
    static std::pair<int, int> view_point(int x, int y) {
        ui_image_to_window(&x, &y);
        return {x, y};
    }
    static void click_row(int i) {
        widget* w = map_list_state.list.get();
        ASSERT_NE(w, nullptr);
        const text_line* l = wid_line(w, i);
        ASSERT_NE(l, nullptr);
        user_click(panel_window(), w->x + l->x + 4, w->y + l->y - w->scroll_px + l->h / 2);
    }

    int32_t wall = -1;
};
