// Plan views on the program's own interface (windows 4 and 23 of resources/quilva0.itf) over scenes made
// by the scene builder, opened as their owners open them by a small owner of the test's own, which notes
// the callbacks. Input goes through the test-input API and the widget poll; pixels are read back.
#pragma once

#include <cmath>
#include <string>
#include <vector>

#include "app/plan_view.h"
#include "scene/open_queue.h"
#include "scene/scene_model.h"
#include "tests/scene/scene_fixture.h"
#include "tests/support/scene_builder.h"
#include "tests/ui/program_windows_fixture.h"
#include "ui/platform/cursor.h"
#include "ui/platform/overlay.h"
#include "ui/platform/pump.h"

struct select_note {
    int id, part;
    bool operator==(const select_note&) const = default;
};
struct move_note {
    int id, part;
    vec3 point;
};

// The owner: one view at a time, its close box closes it, a click selects the item clicked.
struct test_owner {
    static inline plan_view* view = nullptr;
    static inline std::vector<select_note> selects;
    static inline std::vector<move_note> moves;
    static inline bool select_on_click = true;
    // Where on_move puts the item instead (a point beyond the bounds), when set.
    static inline bool move_elsewhere = false;
    static inline vec3 elsewhere{0, 0, 0};

    static void on_close(window_rec*) {
        plan_close(view);
        view = nullptr;
    }
    static void on_select(plan_view* v, int id, int part) {
        selects.push_back({id, part});
        if (select_on_click) plan_select_item(v, id);
    }
    static void on_move(plan_view* v, int id, const vec3& point, int part) {
        moves.push_back({id, part, point});
        if (move_elsewhere) plan_move_item(v, id, &elsewhere, nullptr);
    }
    // As the camera editor and the lights panel open theirs; items may be added before the first projection.
    static plan_view* open(int window, void (*add_items)(plan_view*) = nullptr) {
        view = plan_open(window, on_close);
        if (!view) return nullptr;
        plan_set_key_callback(view);
        if (add_items) add_items(view);
        plan_draw_centre_marks(view);
        plan_set_callbacks(view, on_select, on_move);
        plan_set_projection(view, PLAN_TOP, 1);
        return view;
    }
};

class plan_test : public program_windows_test {
protected:
    void SetUp() override {
        program_windows_test::SetUp();
        scene_state_begin();
        scene_bbox = {1e30, 1e30, 1e30, -1e30, -1e30, -1e30};
        test_owner::view = nullptr;
        test_owner::selects.clear();
        test_owner::moves.clear();
        test_owner::select_on_click = true;
        test_owner::move_elsewhere = false;
    }
    void TearDown() override {
        if (test_owner::view) plan_close(test_owner::view);
        test_owner::view = nullptr;
        while (plan_views.list) plan_close(plan_views.list);
        scene_state_end();
        program_windows_test::TearDown();
    }

    static void scene_box(const vec3& lo, const vec3& hi) {
        const int32_t m = build_material("box", rgb_triple{200, 200, 200});
        build_box(m, lo, hi);
        build_finish();
    }
    // A 10 x 10 square seen from the top in 200 x 100 pixels: x from -7 to 17, z from -1 to 11.
    static plan_view* square_view() {
        scene_box({0, 0, 0}, {10, 2, 10});
        return open_sized(23, 200, 100);
    }
    // The view in a window of that size.
    static plan_view* open_sized(int window, int width, int height, void (*add_items)(plan_view*) = nullptr) {
        itf_set_window_size(window, width, height);
        plan_view* v = test_owner::open(window, add_items);
        if (v) {
            win_activate(v->window);
            test_pump_all();
        }
        return v;
    }

    static uint32_t at(const plan_view* v, int x, int y) { return pixel(v->window, x, y) & 0xFFFFFF; }
    static uint32_t buffer_at(const plan_view* v, int x, int y) {
        return v->pixels[static_cast<size_t>(y) * static_cast<size_t>(v->width) + static_cast<size_t>(x)];
    }
    static std::vector<uint32_t> buffer(const plan_view* v) {
        return {v->pixels, v->pixels + static_cast<size_t>(v->width) * static_cast<size_t>(v->height)};
    }
    static double extent(const plan_view* v, int axis) { return v->bounds[axis + 3] - v->bounds[axis]; }

    // The pixel a model point is shown at, by the projection's formula.
    static std::pair<int, int> shown_at(const plan_view* v, const vec3& p) {
        const double c[3] = {p.x, p.y, p.z};
        const int h = static_cast<int>(std::trunc(v->scale * c[plan_axis_h(v)] - v->offset_h));
        const int u = static_cast<int>(std::trunc(v->scale * c[plan_axis_v(v)] - v->offset_v));
        return {v->origin_x + h, v->origin_y - u};
    }

    static void keys(const char* text) {
        test_type(text);
        ASSERT_TRUE(test_pump_all());
    }
    // A press, drag steps and a release as the widget poll sees them, in the view's window coordinates.
    static void press_at(const plan_view* v, int x, int y) {
        user_move(v->window, x, y);
        user_press();
        user_polls(1);
    }
    static void drag_to(const plan_view* v, int x, int y) {
        user_move(v->window, x, y);
        user_polls(1);
    }
    static void release() {
        user_release();
        user_polls(2);
    }
    static void click(const plan_view* v, int x, int y) {
        press_at(v, x, y);
        release();
    }
};
