// The shader controls on the headless screen: the English messages, scene tables and alert records of
// graph_fixture, a test window of 300 x 200 whose widgets are made with the toolkit as the panel builder makes them (the
// node as client data, the control callbacks), a material of the scene current with a pixel mask of one
// bit, so that marks and recasts of its pixels can be read, and the shader builder.
#pragma once

#include <cmath>
#include <cstring>

#include "../shading/graph_fixture.h"
#include "../ui/platform/platform_fixture.h"
#include "ui/platform/compositor.h"
#include "../ui/user_steps.h"
#include "app/window_procs.h"
#include "core/memory.h"
#include "materials/selection.h"
#include "materials/shader_controls.h"
#include "render/render_display.h"
#include "render/reshade.h"
#include "render/visibility.h"
#include "scene_builder.h"
#include "shader_builder.h"
#include "shading/graph_eval.h"
#include "ui/platform/test_input.h"
#include "ui/widget.h"
#include "ui/widget_events.h"

class controls_fixture : public graph_fixture {
protected:
    void SetUp() override {
        graph_fixture::SetUp();
        ASSERT_TRUE(plat_start({plat_backend_choice::headless, plat_font_choice::builtin, 400, 300}));
        win_init();
        wid_init();
        ASSERT_EQ(app_register_window_classes(), 1);
        win = win_create(20, 40, 300, 200, 0, "controls", 0, 1, nullptr, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(win, nullptr);
        win_activate(win);
        ASSERT_TRUE(test_pump_all());
        ctl_clear_swatch();
        ctl_last_changed = nullptr;
        ctl_drag_start = {};
    }
    void TearDown() override {
        for (int32_t i = 0; i < material_count; ++i) {
            graph_free(material_table[i].graph);
            material_table[i].graph = nullptr;
            mem_free(material_masks[static_cast<size_t>(i)]);
            material_masks[static_cast<size_t>(i)] = nullptr;
        }
        render_free_dirty_sets();
        plat_stop();
        graph_fixture::TearDown();
    }

    // A material over `tree`, current, its pixels one bit of the re-shade sets, which start empty.
    int32_t current_material(tree_node* tree) {
        const int32_t m = build_material_with_tree("A", tree);
        view_dirty_words = 1;
        material_masks[static_cast<size_t>(m)] = static_cast<uint32_t*>(mem_alloc(sizeof(uint32_t)));
        *material_masks[static_cast<size_t>(m)] = 1;
        render_alloc_dirty_sets();
        sel_set_material(m);
        clear_requests();
        return m;
    }
    static void clear_requests() {
        if (view_redo_mask) *view_redo_mask = 0;
        if (view_recast_mask) *view_recast_mask = 0;
        if (view_remask_mask) *view_remask_mask = 0;
        view_dirty = 0;
    }
    // The re-shade requests for the material's pixels: "m" marked, "c" recast, "r" re-masked.
    static std::string requests() {
        std::string s;
        if (view_redo_mask && (*view_redo_mask & 1)) s += 'm';
        if (view_recast_mask && (*view_recast_mask & 1)) s += 'c';
        if (view_remask_mask && (*view_remask_mask & 1)) s += 'r';
        return s;
    }

    // The widgets, each the node's first control.
    widget* control(graph_node* n, int32_t kind, int x, int y, int w, int h, wid_callback action) {
        widget* c = wid_create(kind, win, x, y, w, h);
        c->client_data = n;
        c->callbacks.action = action;
        n->control[0] = c;
        wid_enable(c, 1);
        wid_show(c, 1);
        return c;
    }
    // A horizontal slider over the node's range, snapping as the panel builder sets it.
    widget* slider(graph_node* n, int x = 10, int y = 10) {
        widget* c = control(n, WID_HSLIDER, x, y, 120, 16, ctl_on_slider);
        wid_set_x_range_value(c, n->data.minimum, n->data.maximum, n->value, 3);
        n->data.snap_distance = (n->data.maximum - n->data.minimum) * 0.011111111111111112;
        if (n->data.minimum < 0 && n->data.maximum > 0) {
            n->data.snap = 1;
            n->data.snap_value = 0.0;
        }
        return c;
    }
    widget* check(graph_node* n, int x = 10, int y = 40) { return control(n, WID_TOGGLE, x, y, 16, 16, ctl_on_toggle); }
    widget* swatch(graph_node* n, int x = 40, int y = 40) {
        widget* c = control(n, WID_TOGGLE, x, y, 20, 20, ctl_on_swatch);
        wid_set_latching(c, 1);
        return c;
    }
    widget* compass_pad(graph_node* n, int x = 10, int y = 70) {
        widget* c = control(n, WID_DISC, x, y, 60, 60, ctl_on_compass);
        wid_set_ranges(c, -1, 1, -1, 1, 3);
        wid_set_values(c, 0, 0, 3, 3);
        return c;
    }
    widget* curve_pad(graph_node* n, int x = 100, int y = 70, int w = 91, int h = 101) {
        widget* c = control(n, WID_PAD, x, y, w, h, ctl_curve_drag);
        wid_set_ranges(c, 0, 1, 0, 1, 3);
        wid_set_values(c, 0, 0, 3, 3);
        return c;
    }

    // The user's hand, in the test window's client coordinates.
    void move(int x, int y) { user_move(win, x, y); }
    static void press() { user_press(); }
    static void release() { user_release(); }
    static void polls(int n) { user_polls(n); }
    void click(int x, int y) { user_click(win, x, y); }
    static void hold(plat_key key, bool down) { user_key(key, down); }
    // A drag: press at the first point, one poll at each point, release at the last.
    void drag(std::initializer_list<std::pair<int, int>> points) {
        bool first = true;
        for (const auto& [x, y] : points) {
            move(x, y);
            if (first) press();
            first = false;
            polls(1);
        }
        release();
        polls(1);
    }

    uint32_t at(int x, int y) const { return native_client(win->hwnd).row(y)[x]; }

    shader_builder sb;
    window_rec* win = nullptr;
};
