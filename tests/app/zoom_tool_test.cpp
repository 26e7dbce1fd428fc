// The zoom tool on a generated scene in a 640 x 480 render view: the rectangle and its grab codes, drags
// and clicks through the test-input API, the zoom's sub-window and render, the snapshot file and its
// failures, re-zoom and unzoom.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "app/commands.h"
#include "app/zoom_tool.h"
#include "core/file_io.h"
#include "render/camera.h"
#include "render/render_display.h"
#include "render/render_keys.h"
#include "render/render_window.h"
#include "tests/render/visibility_fixture.h"
#include "tests/ui/user_steps.h"
#include "ui/interface_glue.h"
#include "ui/platform/cursor.h"
#include "ui/platform/pump.h"
#include "ui/status_line.h"

namespace {

// The fixture renders a lit box and ball, opens the render window on the picture, and leaves each
// test to run the zoom tool over it. Some tests go through cmd_dispatch() and simulated input,
// others call the zoom_ functions directly to reach one step. A zoom starts with a rectangle in
// zoom_state, which applying turns into view_subwindow and a snapshot file of the unzoomed
// picture. The tool borrows the window's callbacks and the overlay hooks while it runs, so it has
// to be ended before the next test.
class zoom_tool_test : public visibility_test {
protected:
    void SetUp() override {
        visibility_test::SetUp();
        size_view(640, 480);
        // Height comes before width in this record: 480 rows of 640 pixels, from the origin. These
        // are globals, so each test sets them anew.
        view_subwindow = {480, 640, 0, 0};
        view_subwindow_on = 0;
        zoom_state = zoom_state_rec{};
        build_box(build_material("box", rgb_triple{200, 120, 40}), {-40, -30, -20}, {40, 30, 20});
        build_sphere(build_material("ball", rgb_triple{40, 160, 220}), {0, 0, -60}, 15, 6, 10);
        built_light sun;
        sun.pos = {-60, 80, -200};
        build_light(sun);
        build_finish();
        render();
        // A black picture would let the later comparisons of images pass without proving anything.
        int lit = 0;
        for (const rgb_triple& c : image()) lit += c.red + c.green + c.blue > 0;
        ASSERT_GT(lit, 10000);
        status_open();
        render_win_place();
        render_win_open();
        win_activate(render_window);
        ASSERT_TRUE(test_pump_all());
        render_win_blit_all();
        ui_install_pick_hooks();
    }
    void TearDown() override {
        // A test may finish, or stop at a failed assertion, with the tool still running;
        // on_confirm is set only while it is.
        if (zoom_state.on_confirm) zoom_end();
        zoom_remove_snapshot();
        // An injected file fault that was not used up would otherwise strike in a later test.
        fio_clear_faults();
        render_window = nullptr;
        render_view_widget = nullptr;
        visibility_test::TearDown();
    }

    static const zoom_rect_rec& rect() { return zoom_state.rect; }
    // A poll after each step lets the tool see press, movement and release separately. The point
    // of the press decides what is grabbed, so it must be noticed before the pointer moves on.
    static void drag(int x0, int y0, int x1, int y1) {
        user_move(render_window, x0, y0);
        user_press();
        user_polls(1);
        user_move(render_window, x1, y1);
        user_polls(1);
        user_release();
        user_polls(1);
    }
    // Row by row from the top, so pixel (x, y) is at y * view_width + x.
    static std::vector<uint32_t> window_pixels() {
        std::vector<uint32_t> out;
        for (int y = 0; y < view_height; ++y)
            for (int x = 0; x < view_width; ++x) out.push_back(pixel(render_window, x, y));
        return out;
    }
    // A file that cannot be opened gives an empty vector, not an error.
    static std::vector<uint8_t> file_bytes(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
    }
    // The tool counts as on only with both signs present: its rectangle drawn as the overlay and
    // the view's own painting held back.
    static bool tool_on() { return indicator_draw == zoom_rect_show && view_paint_blocked == 1; }
};

TEST_F(zoom_tool_test, the_rectangle_starts_on_the_middle_half_with_grab_codes_by_margin) {
    cmd_dispatch(command_zoom);
    EXPECT_EQ(rect().x0, 160);
    EXPECT_EQ(rect().y0, 120);
    EXPECT_EQ(rect().x1, 480);
    EXPECT_EQ(rect().y1, 360);
    EXPECT_TRUE(tool_on());
    struct grab_case {
        zoom_rect_rec r;
        int x, y, code;
    };
    // Margins 10 and 10 for a large rectangle, 2 and 3 under 50 pixels, 1 and 2 under 30.
    for (const grab_case c : {grab_case{{160, 120, 480, 360}, 300, 200, zoom_grab_inside},
                              {{160, 120, 480, 360}, 165, 200, zoom_grab_left},
                              {{160, 120, 480, 360}, 151, 200, zoom_grab_left},
                              {{160, 120, 480, 360}, 150, 200, 168},
                              {{160, 120, 480, 360}, 475, 200, zoom_grab_right},
                              {{160, 120, 480, 360}, 300, 125, zoom_grab_top},
                              {{160, 120, 480, 360}, 300, 369, zoom_grab_bottom},
                              {{160, 120, 480, 360}, 165, 125, zoom_grab_top_left},
                              {{160, 120, 480, 360}, 475, 355, zoom_grab_bottom_right},
                              {{100, 100, 140, 140}, 102, 120, zoom_grab_left},
                              {{100, 100, 140, 140}, 103, 120, zoom_grab_inside},
                              {{100, 100, 140, 140}, 98, 120, zoom_grab_left},
                              {{100, 100, 140, 140}, 97, 120, 168},
                              {{100, 100, 120, 120}, 101, 110, zoom_grab_left},
                              {{100, 100, 120, 120}, 102, 110, zoom_grab_inside},
                              {{100, 100, 120, 120}, 98, 110, 168}}) {
        // Set directly, so each case tests the margins alone. With the left edge at 160, x 151
        // still grabs it and 150 is outside, which gives 168. For the 40-pixel rectangle at 100
        // the band runs from 98 to 102; at 20 pixels wide, 98 is already outside.
        zoom_state.rect = c.r;
        EXPECT_EQ(zoom_grab_code(c.x, c.y), c.code) << c.r.x1 - c.r.x0 << " at " << c.x << "," << c.y;
    }
}

TEST_F(zoom_tool_test, corner_drags_keep_the_aspect_and_about_ten_pixels) {
    // The fixed seed makes a failing sequence repeatable. The ranges reach past the 640 x 480 view
    // on all sides, so drags that leave it are covered too.
    std::mt19937 random(7);
    std::uniform_int_distribution<int> px(-50, 700), py(-50, 540);
    struct corner {
        int code;
        bool right, bottom;
    };
    for (const corner c : {corner{zoom_grab_bottom_right, true, true}, {zoom_grab_bottom_left, false, true},
                           {zoom_grab_top_right, true, false}, {zoom_grab_top_left, false, false}}) {
        zoom_start();
        for (int i = 0; i < 40; ++i) {
            // A copy, since rect() refers to the live rectangle. Each drag starts from where the
            // last one left it, so the 40 steps build on each other.
            const zoom_rect_rec r = rect();
            zoom_press(nullptr, c.right ? r.x1 : r.x0, c.bottom ? r.y1 : r.y0, 0);
            // Without the right corner in hand, the size checks below would be about some other
            // kind of drag.
            ASSERT_EQ(zoom_state.grab, c.code);
            zoom_drag(nullptr, px(random), py(random), 0);
            zoom_release_poll(nullptr, 0, 0, 0);
            const int w = rect().x1 - rect().x0, h = rect().y1 - rect().y0;
            // The side taken from the aspect is truncated: 13 x 3 / 4 gives 9.
            EXPECT_GE(w, zoom_min_side);
            EXPECT_GE(h, zoom_min_side - 1);
            // At 4:3, w * 3 equals h * 4 exactly; the allowance is for truncation. 13 x 9 gives 39
            // against 36, a difference of 3.
            EXPECT_LE(std::abs(w * 3 - h * 4), 8) << w << " x " << h;
        }
        zoom_end();
    }
}

TEST_F(zoom_tool_test, a_side_band_moves_the_rectangle_and_stops_at_the_edges) {
    cmd_dispatch(command_zoom);
    // 163 is 3 pixels inside the left edge at 160, in its band but far from the corners. The
    // pointer goes 100 left and 50 up, and so does the whole rectangle: 160 to 60 and 120 to 70.
    drag(163, 200, 63, 150);
    EXPECT_EQ(rect().x0, 60);
    EXPECT_EQ(rect().y0, 70);
    EXPECT_EQ(rect().x1 - rect().x0, 320);
    drag(63, 150, -300, -300);
    EXPECT_EQ(rect().x0, 0);
    EXPECT_EQ(rect().y0, 0);
    // The far limits are the last pixels, 639 and 479, not the view's width and height.
    drag(3, 100, 900, 900);
    EXPECT_EQ(rect().x1, 639);
    EXPECT_EQ(rect().y1, 479);
    EXPECT_TRUE(tool_on());
}

TEST_F(zoom_tool_test, ctrl_click_recentres_and_a_click_applies_and_renders_the_sub_window) {
    // A file of the snapshot's own name in the working folder shows that the tool neither
    // overwrites nor removes it.
    const std::string user_file = folder() + "/" + zoom_snapshot_name;
    { std::ofstream(user_file) << "the user's own"; }
    cmd_dispatch(command_zoom);
    user_key(key_ctrl, true);
    // A drag of no distance is a click. With Ctrl down it centres the 320 x 240 rectangle on the
    // pointer: half the size is taken off, which gives 140 and 80.
    drag(300, 200, 300, 200);
    user_key(key_ctrl, false);
    EXPECT_EQ(rect().x0, 300 - 160);
    EXPECT_EQ(rect().y0, 200 - 120);
    EXPECT_TRUE(tool_on());
    // A click inside applies.
    user_click(render_window, 200, 150);
    EXPECT_FALSE(tool_on());
    EXPECT_EQ(zoom_state.count, 1);
    EXPECT_EQ(view_subwindow_on, 1);
    EXPECT_EQ(view_subwindow.width, 320);
    EXPECT_EQ(view_subwindow.height, 240);
    EXPECT_EQ(view_subwindow.x, 140);
    EXPECT_EQ(view_subwindow.y, 80);
    // Only what the zoom marked is rendered here; the full render that follows must give the same
    // picture, or the zoom marked too little.
    test_reshade_marked();
    const std::vector<rgb_triple> zoomed = image();
    render();
    EXPECT_EQ(image(), zoomed);
    // The snapshot: its header, every row, in a folder of its own; the user's file is untouched.
    ASSERT_FALSE(zoom_snapshot_path.empty());
    EXPECT_NE(std::filesystem::path(zoom_snapshot_path).parent_path(), std::filesystem::path(folder()));
    const std::vector<uint8_t> bytes = file_bytes(zoom_snapshot_path);
    // Four header bytes, then 480 rows of 640 pixels at 4 bytes each, which makes 2560 a row.
    ASSERT_EQ(bytes.size(), 4u + 480u * 2560u);
    // The header holds two 16-bit numbers, high byte first: 0x0A00 is the 2560 bytes of a row and
    // 0x01E0 the 480 rows.
    EXPECT_EQ(bytes[0], 0x0A);
    EXPECT_EQ(bytes[1], 0x00);
    EXPECT_EQ(bytes[2], 0x01);
    EXPECT_EQ(bytes[3], 0xE0);
    // Copied so that the name is still at hand for the checks after the removal.
    const std::string path = zoom_snapshot_path;
    zoom_remove_snapshot();
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(path).parent_path()));
    EXPECT_EQ(file_bytes(user_file).size(), std::string("the user's own").size());
}

TEST_F(zoom_tool_test, two_zooms_nest_write_the_snapshot_once_and_unzoom_returns) {
    zoom_start();
    zoom_apply();
    const std::string first = zoom_snapshot_path;
    ASSERT_FALSE(first.empty());
    const auto written = std::filesystem::last_write_time(first);
    const std::vector<uint8_t> bytes = file_bytes(first);
    zoom_start();
    // The rectangle is in view pixels, and the view now shows the middle 320 x 240. Its left half,
    // 320 of 640, is therefore 160 pixels of the full picture, starting at 160.
    zoom_state.rect = {0, 0, 320, 240};
    zoom_apply();
    EXPECT_EQ(zoom_state.count, 2);
    EXPECT_EQ(view_subwindow.width, 160);
    EXPECT_EQ(view_subwindow.x, 160);
    EXPECT_EQ(zoom_snapshot_path, first);
    // Time and content both stay: a second write would replace the unzoomed picture with one that
    // is already zoomed.
    EXPECT_EQ(std::filesystem::last_write_time(first), written);
    EXPECT_EQ(file_bytes(first), bytes);
    EXPECT_TRUE(zoom_is_zoomed());
    cmd_dispatch(command_unzoom);
    // The click completes the command, and it takes back both zooms at once instead of one level.
    user_click(render_window, 10, 10);
    EXPECT_EQ(zoom_state.count, 0);
    EXPECT_EQ(view_subwindow_on, 0);
    EXPECT_EQ(view_subwindow.width, 640);
    EXPECT_EQ(view_subwindow.x, 0);
    EXPECT_EQ(view_paint_blocked, 0);
}

TEST_F(zoom_tool_test, escape_and_deactivation_cancel_and_give_everything_back) {
    // Taken before the tool starts, since it replaces these callbacks and must hand back exactly
    // what it found.
    const auto press_before = render_view_widget->callbacks.press;
    const auto key_before = render_window->on_key;
    const auto erase_before = indicator_erase;
    const std::vector<uint32_t> shown = window_pixels();
    struct way {
        const char* name;
        void (*cancel)();
    };
    // Both ways call the callbacks that the tool itself put on the window; 27 is the Escape
    // character.
    for (const way w : {way{"escape", [] { render_window->on_key(render_window, 27); }},
                        way{"deactivation", [] { render_window->on_deactivate(render_window); }}}) {
        SCOPED_TRACE(w.name);
        cmd_dispatch(command_zoom);
        EXPECT_EQ(render_view_widget->callbacks.press, zoom_press);
        EXPECT_NE(window_pixels(), shown); // the rectangle
        w.cancel();
        EXPECT_EQ(render_view_widget->callbacks.press, press_before);
        EXPECT_EQ(render_window->on_key, key_before);
        // A callback left behind would keep serving the tool after its cancel.
        EXPECT_EQ(render_window->on_idle, nullptr);
        EXPECT_EQ(render_window->on_deactivate, nullptr);
        EXPECT_EQ(indicator_erase, erase_before);
        EXPECT_EQ(view_paint_blocked, 0);
        EXPECT_EQ(zoom_state.count, 0);
        // Every pixel must match, so the rectangle has been erased without a trace.
        EXPECT_EQ(window_pixels(), shown);
    }
}

TEST_F(zoom_tool_test, the_hover_cursor_follows_the_grab_code) {
    zoom_start();
    struct hover_case {
        int x, y;
        bool ctrl;
        int cursor;
    };
    // The left band and Ctrl inside share cursor 12, as both move the rectangle. A point outside
    // it gets 16, whether or not it is still within the view.
    for (const hover_case c : {hover_case{300, 200, false, 21}, {300, 200, true, 12}, {165, 200, false, 12},
                               {165, 125, false, 0}, {100, 200, false, 16}, {-5, 200, false, 16}}) {
        win_pointer_active = {c.x, c.y};
        if (c.ctrl) user_key(key_ctrl, true);
        // Makes sure that the key state has arrived before the hover reads it.
        EXPECT_EQ(win_ctrl_down(), c.ctrl);
        zoom_hover(render_window);
        EXPECT_EQ(win_cursor_index, c.cursor) << c.x << "," << c.y;
        if (c.ctrl) user_key(key_ctrl, false);
    }
    win_pointer_active = {300, 200};
    zoom_unzoom_hover(render_window);
    EXPECT_EQ(win_cursor_index, 22);
}

TEST_F(zoom_tool_test, rezoom_shows_the_unzoomed_picture_with_the_rectangle_mapped_onto_it) {
    // The picture before any zoom, which the re-zoom must bring back from the snapshot.
    const std::vector<uint32_t> unzoomed = window_pixels();
    zoom_start();
    zoom_state.rect = {80, 60, 240, 180};
    zoom_apply();
    test_reshade_marked();
    render_win_blit_all();
    int lit = 0;
    for (uint32_t p : unzoomed) lit += p != 0;
    ASSERT_GT(lit, 1000);
    // The zoomed view has to look different, or finding the old pixels later would prove nothing.
    ASSERT_NE(window_pixels(), unzoomed);
    cmd_dispatch(command_rezoom);
    EXPECT_EQ(zoom_tool_active, 1);
    // The rectangle comes back where the current sub-window lies on the full picture, not on the
    // middle half that a plain zoom starts with.
    EXPECT_EQ(rect().x0, 80);
    EXPECT_EQ(rect().y0, 60);
    EXPECT_EQ(rect().x1, 240);
    EXPECT_EQ(rect().y1, 180);
    // Away from the rectangle the window shows the snapshot.
    for (const auto& [x, y] : {std::pair{10, 10}, std::pair{600, 400}, std::pair{320, 300}})
        EXPECT_EQ(pixel(render_window, x, y), unzoomed[static_cast<size_t>(y * 640 + x)]);
    // This counts from the full picture, so 320 pixels stay 320 at x 0. Taken within the current
    // sub-window they would be 80 pixels at x 80. The count stays at 1 because a re-zoom replaces
    // the zoom and does not nest.
    zoom_state.rect = {0, 0, 320, 240};
    zoom_rezoom_apply();
    EXPECT_EQ(zoom_state.count, 1);
    EXPECT_EQ(zoom_tool_active, 0);
    EXPECT_EQ(view_subwindow.width, 320);
    EXPECT_EQ(view_subwindow.x, 0);
}

TEST_F(zoom_tool_test, a_bad_snapshot_stops_the_rezoom_with_its_alert) {
    zoom_start();
    zoom_apply();
    const std::string path = zoom_snapshot_path;
    const std::vector<uint8_t> whole = file_bytes(path);
    struct bad_case {
        const char* name;
        std::vector<uint8_t> bytes; // empty: no file
        int alert;
    };
    std::vector<uint8_t> other_size = whole;
    // This is the low byte of the row count: 0x01D0 makes it 464 rows instead of 480, while the
    // data stays as it was.
    other_size[3] = 0xD0;
    const std::vector<uint8_t> short_one(whole.begin(), whole.end() - 1);
    for (const bad_case& c : {bad_case{"missing", {}, 10}, bad_case{"another view size", other_size, 4},
                              bad_case{"one byte short", short_one, 4}}) {
        SCOPED_TRACE(c.name);
        // Removed in every case, so "missing" really has no file and the others are written from
        // scratch.
        std::filesystem::remove(path);
        if (!c.bytes.empty()) {
            std::ofstream out(path, std::ios::binary);
            out.write(reinterpret_cast<const char*>(c.bytes.data()), static_cast<std::streamsize>(c.bytes.size()));
        }
        alerts().clear();
        zoom_rezoom();
        EXPECT_EQ(alerts(), std::vector<int>{c.alert});
        // A refused re-zoom must leave nothing half started: no active tool, no blocked painting,
        // no confirm callback.
        EXPECT_EQ(zoom_tool_active, 0);
        EXPECT_EQ(view_paint_blocked, 0);
        EXPECT_EQ(zoom_state.on_confirm, nullptr);
    }
}

TEST_F(zoom_tool_test, a_failed_write_is_said_and_the_zoom_applies) {
    zoom_start();
    // The fault makes the snapshot's write fail; the zoom itself does not depend on the file.
    fio_fail(fio_op::write);
    alerts().clear();
    zoom_apply();
    EXPECT_EQ(alerts(), std::vector<int>{2});
    EXPECT_TRUE(zoom_snapshot_path.empty());
    // The folder was made but holds no partial file that a re-zoom could later take for a
    // snapshot.
    EXPECT_TRUE(std::filesystem::is_empty(zoom_state.folder));
    EXPECT_EQ(zoom_state.count, 1);
    EXPECT_EQ(view_subwindow.width, 320);
}

TEST_F(zoom_tool_test, tiny_sub_windows_are_refused_and_a_zero_wide_one_ends_the_rezoom) {
    // 10 pixels of the view on a 4-pixel sub-window round to none: refused, the tool stays.
    view_subwindow = {4, 4, 10, 10};
    view_subwindow_on = 1;
    zoom_start();
    // 10 of 640 view pixels on a sub-window 4 wide come to 0.06 of a pixel, which is 0.
    zoom_state.rect = {0, 0, 10, 10};
    zoom_apply();
    EXPECT_TRUE(tool_on());
    EXPECT_EQ(view_subwindow.width, 4);
    EXPECT_NE(std::string(status_line.shown_text.data()).find("zoom"), std::string::npos);
    // Half of it gives 2 pixels; a zoom into those is refused.
    zoom_state.rect = {160, 120, 480, 360};
    // 320 of 640 is half, so the 4 pixels become 2, and that is still accepted.
    zoom_apply();
    EXPECT_EQ(view_subwindow.width, 2);
    // A new start is needed because the accepted zoom ended the tool. It begins on the middle half
    // again, which would leave 1 pixel of the 2.
    zoom_start();
    zoom_apply();
    EXPECT_TRUE(tool_on());
    EXPECT_EQ(view_subwindow.width, 2);
    // The refusal left the tool running, so it is ended by hand before the next part.
    zoom_end();
    // Re-zoom over a sub-window of no width, as "subwindow" can set.
    view_subwindow = {480, 640, 0, 0};
    view_subwindow_on = 0;
    zoom_start();
    zoom_apply();
    // Set only after a normal zoom, so that the re-zoom has a snapshot to show and it is the width
    // that stops it.
    view_subwindow.width = 0;
    zoom_rezoom();
    EXPECT_EQ(zoom_state.on_confirm, nullptr);
    EXPECT_EQ(zoom_tool_active, 0);
    EXPECT_EQ(view_paint_blocked, 0);
}

TEST_F(zoom_tool_test, reset_forgets_the_zoom) {
    zoom_start();
    zoom_apply();
    // Makes sure there is a zoom to forget, or the checks after the reset would hold without it.
    ASSERT_TRUE(zoom_is_zoomed());
    zoom_reset();
    EXPECT_FALSE(zoom_is_zoomed());
    EXPECT_EQ(view_subwindow_on, 0);
    EXPECT_EQ(view_subwindow.width, 640);
}

} // namespace
