// The interactive renderer on a small generated scene: two matt boxes lit by one light, the sky around
// them, rendered once by a visible-surface pass and the test re-shader, with the menus in force so that
// commands reach the dispatcher. A panel edit is then checked against the image a fresh render gives.
#pragma once

#include <cmath>
#include <vector>

#include "app/commands.h"
#include "materials/selection.h"
#include "render/background.h"
#include "tests/render/visibility_fixture.h"
#include "ui/platform/pump.h"
#include "ui/toggles.h"
#include "ui/widget_lines.h"

class sky_scene_test : public visibility_test {
protected:
    void SetUp() override {
        visibility_test::SetUp();
        size_view(64, 48);
        build_box(build_material("left", rgb_triple{200, 60, 40}), {-70, -30, -10}, {-10, 30, 50});
        build_box(build_material("right", rgb_triple{40, 160, 200}), {20, -40, 0}, {60, 20, 40});
        built_light l;
        l.pos = {50, 80, -150};
        build_light(l);
        build_finish();
        bg_top = {200, 220, 255};
        bg_bottom = {40, 60, 90};
        bg_pow = 1.0;
        bg_up = {0, 1, 0};
        bg_uniform = 0;
        render_win_place();
        render_win_open();
        render();
        shown_before = image();
        cmd_menus_update();
    }

    // The marked pixels shaded again; then the image must equal a fresh render's, and only the pixels in
    // `may_change` (all when null) may differ from before.
    void expect_reshade_as_fresh(const uint32_t* may_change) {
        test_reshade_marked();
        const std::vector<rgb_triple> after = image();
        if (may_change) {
            for (int y = 0; y < view_height; ++y)
                for (int x = 0; x < view_width; ++x) {
                    const size_t i = size_t(y * view_width + x);
                    if (!mask_test(may_change, x, y)) {
                        EXPECT_TRUE(same(after[i], shown_before[i])) << "pixel " << x << ", " << y;
                    }
                }
        }
        render();
        const std::vector<rgb_triple> fresh = image();
        for (size_t i = 0; i < fresh.size(); ++i) EXPECT_TRUE(same(after[i], fresh[i])) << "pixel " << i;
        shown_before = fresh;
    }

    static bool same(const rgb_triple& a, const rgb_triple& b) {
        return a.red == b.red && a.green == b.green && a.blue == b.blue;
    }
    static bool nothing_marked() {
        for (int i = 0; i < view_dirty_words; ++i)
            if (view_redo_mask[i]) return false;
        return true;
    }
    static widget* toggle_button(int group, int value) {
        for (const toggle& t : toggles.slots)
            if (t.group == group && t.value == value) return t.button;
        return nullptr;
    }
    // A click in the middle of a widget, through the program's pumps.
    static void click(widget* w) {
        ASSERT_NE(w, nullptr);
        user_click(wid_window(w), w->x + w->w / 2, w->y + w->h / 2);
    }
    static std::string text(const widget* w) {
        const char* t = w ? wid_line_text(w, 0) : nullptr;
        return t ? t : "<none>";
    }

    std::vector<rgb_triple> shown_before;
};
