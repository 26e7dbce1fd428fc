// The lights panel over a small generated room (a floor, a back wall and a box) lit by a point light, a
// spot and a directional light, rendered by the visible-surface pass into the render window on the
// program's own interface. The panel opens as editing mode 32 opens it; input goes through the test-input
// API and the widget poll; a re-shade is made by the test re-shader as the main loop makes it.
#pragma once

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "app/commands.h"
#include "app/light_panel.h"
#include "app/plan_view.h"
#include "core/units.h"
#include "materials/panels.h"
#include "materials/selection.h"
#include "render/camera.h"
#include "render/render_keys.h"
#include "tests/render/visibility_fixture.h"
#include "tests/ui/user_steps.h"
#include "ui/colour_picker.h"
#include "ui/colour_value_list.h"
#include "ui/interface_glue.h"
#include "ui/marker.h"
#include "ui/menus.h"
#include "ui/question_box.h"
#include "ui/status_line.h"
#include "ui/toggles.h"
#include "ui/widget_items.h"
#include "ui/widget_lines.h"

// Light i's item in the lights plan view.
inline plan_item* item_of(int light) {
    return plan_find_item(light_panel_state.plan, light_panel_state.plan_ids[static_cast<size_t>(light)]);
}

class light_panel_test : public visibility_test {
protected:
    static constexpr int point = 0, spot = 1, directional = 2;

    void SetUp() override {
        visibility_test::SetUp();
        size_view(64, 48);
        light_panel_state = light_panel_state_rec{};
        wall = build_material("wall", rgb_triple{200, 180, 160});
        floor = build_material("floor", rgb_triple{120, 160, 200});
        build_box(wall, {-150, -40, 100}, {150, 150, 110});
        build_box(floor, {-150, -50, -150}, {150, -40, 110});
        build_box(build_material("box", rgb_triple{220, 60, 40}), {-20, -40, 20}, {20, 0, 60});
        built_light p;
        p.pos = {40, 60, -50};
        p.colour = {200, 200, 200};
        p.shadows = true;
        p.shadow_density = 1;
        build_light(p);
        built_light s;
        s.kind = LIGHT_SPOT;
        s.pos = {-60, 80, -80};
        s.target = {0, -40, 60};
        s.cone_deg = 25;
        s.colour = {180, 160, 120};
        s.shadows = true;
        build_light(s);
        built_light d;
        d.kind = LIGHT_DIRECTIONAL;
        d.pos = {-100, 150, -150};
        d.colour = {90, 90, 110};
        build_light(d);
        ambient = {20, 20, 20};
        build_finish();
        status_open();
        render_win_place();
        render_win_open();
        win_activate(render_window);
        ASSERT_TRUE(test_pump_all());
        render();
        render_win_paint(render_window);
        ASSERT_TRUE(test_pump_all());
    }
    void TearDown() override {
        if (cur_panel == panel_lights) panel_close();
        if (light_panel_state.built) light_panel_close(nullptr);
        while (plan_views.list) plan_close(plan_views.list);
        marker_stop();
        render_window = nullptr;
        render_view_widget = nullptr;
        visibility_test::TearDown();
    }

    // Editing mode 32, as command 32 enters it.
    static void open_panel() {
        ui_set_mode(32);
        if (!light_panel_state.built) light_panel_open();
        ASSERT_TRUE(light_panel_state.built);
        win_activate(panel_window());
        ASSERT_TRUE(test_pump_all());
    }
    static window_rec* panel_window() { return itf_window_of(light_window); }

    static widget* names() { return light_panel_state.light_list.get(); }
    static widget* marks() { return light_panel_state.mark_list.get(); }
    static std::vector<std::string> lines_of(const widget* w) {
        std::vector<std::string> out;
        for (int i = 0; wid_line(w, i); ++i) out.emplace_back(wid_line_text(w, i));
        return out;
    }
    // Every character of a line selected, as a double click selects it.
    static void select_line(const widget* w, int i) {
        click_row(w, i);
        click_row(w, i);
    }
    // A click on row i of a list, or on the middle of a widget.
    static void click_row(const widget* w, int i) {
        const text_line* l = wid_line(w, i);
        ASSERT_NE(l, nullptr);
        user_click(panel_window(), w->x + l->x + 4, w->y + l->y - w->scroll_px + l->h / 2);
    }
    static void click(const widget* w) {
        ASSERT_NE(w, nullptr);
        user_click(panel_window(), w->x + w->w / 2, w->y + w->h / 2);
    }
    static widget* kind_button(int value) {
        for (const toggle& t : toggles.slots)
            if (t.group == light_kind_group && t.value == value) return t.button;
        return nullptr;
    }
    static widget* shadow_button() {
        for (const toggle& t : toggles.slots)
            if (t.group == light_shadow_group && t.value == light_shadow_value) return t.button;
        return nullptr;
    }
    // A slider moved as a drag moves it: its action reports the value.
    static void slide(slider_group* g, double v) {
        ASSERT_NE(g, nullptr);
        wid_set_values(g->slider, v, v, 1, 2);
    }
    static std::string value_text(const slider_group* g) { return text_of(g->value_text); }
    static bool enabled(const slider_group* g) { return wid_is_enabled(g->slider) != 0; }

    // The image the loop's re-shade leaves, and the image of a new pass over the scene as it is now.
    static std::vector<rgb_triple> reshaded() {
        test_reshade_marked();
        return image();
    }
    static std::vector<rgb_triple> fresh() {
        render();
        return image();
    }

    static bool checked(int command) { return menu_set_has(menus.menu_checked_set, command); }

    int32_t wall = -1, floor = -1;
};
