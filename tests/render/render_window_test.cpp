// The render window: where it stands, first and when it is made anew, the zoom box, the title and what its
// paint shows.
#include "app/navigation.h"
#include "app/zoom_tool.h"
#include "core/folders.h"
#include "core/messages.h"
#include "materials/lib_browser.h"
#include "render/quick_preview.h"
#include "render/render_keys.h"
#include "render_view_fixture.h"
#include "ui/platform/compositor.h"

namespace {

class render_window_test : public render_view_test {
protected:
    void TearDown() override {
        // These globals outlive a test, so they are reset before the base class releases the
        // view's buffers and the window.
        preview_on = 0;
        zoom_tool_active = 0;
        render_view_test::TearDown();
    }
    // The user drags the window by its caption.
    static void drag_by(int dx, int dy) {
        const native_window* n = native_find(render_window->hwnd);
        // The native position is that of the client area, so 6 pixels above it and 10 to the right
        // is a point on the caption.
        const int gx = n->x + 10, gy = n->y - 6;
        test_move(gx, gy);
        test_press();
        test_move(gx + dx, gy + dy);
        test_release();
        // The drag takes effect through the window messages, so they are pumped before a test
        // reads the new position.
        ASSERT_TRUE(test_pump_all());
    }
    static int client_right() { return native_find(render_window->hwnd)->x + render_window->width; }
};

// A first window, by the shown size: x := R - W - 15 always leaves less than 20 at the right.
struct first_place {
    const char* name;
    int width, height;
    // R and B are the right and bottom of the main window, W and H the size of the view. The
    // expected values follow x = R - W - 20, as in -64 - 20 = -84.
    int dx;  // x - R
    int y;   // -1: B - H - 20
};

class first_window : public render_window_test, public ::testing::WithParamInterface<first_place> {};

TEST_P(first_window, stands_at_the_right_of_the_main_window) {
    const first_place& c = GetParam();
    size_view(c.width, c.height);
    render_win_place();
    EXPECT_EQ(render_win_x, win_main_right() + c.dx);
    EXPECT_EQ(render_win_y, c.y);
}

// The usual top is 70, lowered only as far as the bottom margin needs. With the bottom at 240, a
// height of 160 gives 240 - 160 - 20 = 60; a height of 200 would give 20, which the limit raises
// to 30.
INSTANTIATE_TEST_SUITE_P(render_window, first_window,
                         ::testing::Values(first_place{"small", 64, 48, -84, 70},
                                           // Wider than the room: left of 30, even off the screen.
                                           first_place{"as_wide_as_the_screen", 320, 48, -340, 70},
                                           first_place{"reaching_the_bottom", 64, 160, -84, 240 - 160 - 20},
                                           // Never above 30.
                                           first_place{"taller_than_the_room", 64, 200, -84, 30}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(render_window_test, the_window_is_made_with_its_widget_keys_and_drops_at_its_place) {
    open_render_window();
    ASSERT_NE(render_window, nullptr);
    EXPECT_EQ(render_window->width, 64);
    EXPECT_EQ(render_window->height, 48);
    EXPECT_EQ(native_find(render_window->hwnd)->x, render_win_x);
    EXPECT_EQ(native_find(render_window->hwnd)->y, render_win_y);
    EXPECT_EQ(render_window->on_key, render_win_key_cb);
    EXPECT_EQ(render_window->on_zoom, render_win_toggle_zoom);
    EXPECT_EQ(render_window->on_move, render_win_moved);
    EXPECT_EQ(render_window->state_bits & 1, 1);
    EXPECT_TRUE(native_find(render_window->hwnd)->accepts_drops);
    // Opening also makes the new window the current drawing port, so drawing that follows goes
    // there.
    EXPECT_EQ(draw_port.port, render_window);
    ASSERT_TRUE(wid_live(render_view_widget));
    EXPECT_EQ(render_view_widget->kind, WID_BUTTON);
    EXPECT_EQ(render_view_widget->w, 64);
    EXPECT_EQ(render_view_widget->h, 48);
    // The library browser's hook is registered only; this platform never calls it. Called, it opens the
    // library, which here has no list to read.
    static int library_alerts = 0;
    err_observe_format([](int n, std::span<const msg_arg>) { library_alerts += n == 6; });
    // Points the shader folder at the test's own folder, so that opening the library fails with
    // alert 6 in a predictable way.
    folder_shaders = folder_rec{folder(), 0, true};
    EXPECT_EQ(library_alerts, 0);
    render_win_extra_cb();
    EXPECT_EQ(library_alerts, 1);
    // The observer is global and would otherwise go on counting in later tests.
    err_observe_format(nullptr);

    static int tool_keys = 0;
    // A tool can take over the window's keys; passing null below puts the default handler back.
    render_win_set_key([](window_rec*, int) { ++tool_keys; });
    EXPECT_NE(render_window->on_key, render_win_key_cb);
    render_window->on_key(render_window, 'a');
    EXPECT_EQ(tool_keys, 1);
    render_win_set_key(nullptr);
    EXPECT_EQ(render_window->on_key, render_win_key_cb);
}

// A re-made window keeps its right edge, pulled back on screen.
struct again_place {
    const char* name;
    int dx, dy;            // the user's drag of the first window (64 x 48)
    int width, height;     // the new view
    int x, y;              // expected; x < 0: R + x; y < 0: B + y
};

class window_again : public render_window_test, public ::testing::WithParamInterface<again_place> {};

TEST_P(window_again, keeps_its_right_edge_and_stays_on_screen) {
    const again_place& c = GetParam();
    open_render_window();
    drag_by(c.dx, c.dy);
    // Measured after the drag and before the new size, since placing the window anew works from
    // where the user left it.
    const int right = client_right();
    size_view(c.width, c.height);
    render_win_place();
    render_win_open();
    // A negative expected value counts from the far edge: -148 with the right at 320 means x =
    // 172.
    const int x = c.x < 0 ? win_main_right() + c.x : c.x;
    const int y = c.y < 0 ? win_main_bottom() + c.y : c.y;
    EXPECT_EQ(render_win_x, x);
    EXPECT_EQ(render_win_y, y);
    // Compared for the narrower view alone, where the margins leave the edge where it was.
    if (c.name == std::string("narrower")) {
        EXPECT_EQ(client_right(), right);
    }
    EXPECT_EQ(render_window->width, c.width);
}

// The first window stands at x = 320 - 84 = 236. Dragged by -100 it is at 136 with its right edge
// at 200, so a width of 32 moves x to 168. Dragged by 10 its edge is at 310, and a width of 128
// would start at 182, beyond the limit of 320 - 128 - 20 = 172. Far left, 236 - 226 = 10 is raised
// to 30. Low, 70 + 120 = 190 is brought up to 240 - 48 - 20 = 172.
INSTANTIATE_TEST_SUITE_P(render_window, window_again,
                         ::testing::Values(again_place{"narrower", -100, 10, 32, 48, 320 - 84 - 100 + 32, 80},
                                           // The right edge would leave less than 20: moved left.
                                           again_place{"wider", 10, 0, 128, 48, -148, 70},
                                           // Never left of 30 once it fits.
                                           again_place{"far_left", -226, 0, 64, 48, 30, 70},
                                           // Up from the bottom, never above 30.
                                           again_place{"low", -100, 120, 64, 48, 320 - 184, -68},
                                           again_place{"tall", -100, 0, 64, 200, 320 - 184, 30}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(render_window_test, two_zoom_toggles_give_the_size_back_with_the_edge_and_the_hooks_kept) {
    open_render_window();
    // Puts the right edge at 180, so the doubled width of 128 fits with x = 52 and no margin has
    // to move the edge.
    drag_by(-120, 0);
    const int right = client_right();
    const wid_callback press = [](widget*, int, int, int) {};
    const wid_callback drag = [](widget*, int, int, int) {};
    // These stand for the hooks of an active tool. They sit on the view's widget, so a zoom that
    // resets the widget has to carry them over.
    render_view_widget->callbacks.press = press;
    render_view_widget->callbacks.action = drag;
    render_view_widget->callbacks.release = press;

    test_system_command(render_window, 22); // the zoom box
    // The zoom box goes through the message queue, unlike the direct call of the toggle further
    // down, which has done its work on return.
    ASSERT_TRUE(test_pump_all());
    EXPECT_EQ(view_zoom, 2);
    EXPECT_EQ(render_window->width, 128);
    EXPECT_EQ(render_window->height, 96);
    EXPECT_EQ(client_right(), right);
    EXPECT_EQ(render_view_widget->w, 128);
    EXPECT_EQ(render_view_widget->callbacks.press, press);

    render_win_toggle_zoom(render_window);
    EXPECT_EQ(view_zoom, 1);
    EXPECT_EQ(view_shown_width, 64);
    EXPECT_EQ(render_window->width, 64);
    EXPECT_EQ(render_window->height, 48);
    EXPECT_EQ(client_right(), right);
    EXPECT_EQ(render_view_widget->callbacks.press, press);
    EXPECT_EQ(render_view_widget->callbacks.action, drag);
    EXPECT_EQ(render_view_widget->callbacks.release, press);
}

TEST_F(render_window_test, a_null_title_is_empty_also_on_the_next_window) {
    // Without a window the call returns 0 but the text is remembered, and the window opened next
    // takes it as its title.
    render_win_set_title("villa.db");
    EXPECT_EQ(render_win_set_title("villa.db"), 0); // no window yet
    open_render_window();
    EXPECT_EQ(native_find(render_window->hwnd)->title, "villa.db");
    // Null is stored as an empty string, so the old title cannot return when the toggle sets up
    // the window again.
    EXPECT_EQ(render_win_set_title(nullptr), 1);
    EXPECT_STREQ(render_win_title, "");
    EXPECT_EQ(native_find(render_window->hwnd)->title, "");
    render_win_toggle_zoom(render_window);
    EXPECT_EQ(native_find(render_window->hwnd)->title, "");
    render_win_set_title("next.db");
    render_win_toggle_zoom(render_window);
    EXPECT_EQ(native_find(render_window->hwnd)->title, "next.db");
}

TEST_F(render_window_test, the_paint_shows_the_preview_the_zoom_picture_or_the_image) {
    // Column and row go into separate bytes, as in 0x050307 for x = 5 and row 3, so a shifted or
    // flipped copy differs from the image.
    fill_image([](int x, int row) { return static_cast<uint32_t>(x << 16 | row << 8 | 7); });
    open_render_window();
    ASSERT_TRUE(test_pump_all());
    render_win_paint(render_window);
    EXPECT_EQ(first_row_not_shown(), -1);

    fill_image([](int, int) { return 0x123456u; });
    std::vector<uint32_t> frame(static_cast<size_t>(view_pixels), 0xABCDEFu);
    preview_frame = frame.data();
    preview_on = 1;
    // Both modes are on at once to show that the preview wins: its colour appears and the zoom
    // picture's counter stays at 0.
    zoom_tool_active = 1;
    render_win_paint(render_window);
    EXPECT_EQ(pixel(render_window, 0, 0), 0xABCDEFu);
    EXPECT_EQ(pixel(render_window, view_last_col, view_last_row), 0xABCDEFu);
    EXPECT_EQ(zoom_restore_preview_calls, 0);
    // A third colour in the preview buffer tells a later paint from it apart from what is already
    // on the screen.
    frame.assign(frame.size(), 0x13579Bu);
    preview_on = 0;
    render_win_paint(render_window);
    EXPECT_EQ(zoom_restore_preview_calls, 1);
    EXPECT_NE(first_row_not_shown(), -1); // neither showed the image
    zoom_tool_active = 0;
    render_win_paint(render_window);
    EXPECT_EQ(first_row_not_shown(), -1);
    // The frame is local to this test, so the global pointer is dropped before the vector is
    // destroyed.
    preview_frame = nullptr;
}

} // namespace

namespace {

TEST_F(render_window_test, the_installers_first_window_stands_at_y_50_cleared_to_grey) {
    // Has to come before the placing, which picks the top of 50 instead of the usual 70.
    use_installer();
    fill_image([](int, int) { return 0x102030u; });
    render_win_place();
    EXPECT_EQ(render_win_y, 50);
    render_win_open();
    // Opening clears the window and does not paint the image: the buffer already holds 0x102030,
    // but grey is shown until the paint for this window runs.
    EXPECT_EQ(shown(5, 5), 0xCCCCCCu);
    // Its paint answers only for the render window itself.
    window_rec* other = open(20, 20, 0, 10, 200);
    render_win_paint(other);
    EXPECT_EQ(shown(5, 5), 0xCCCCCCu);
    render_win_paint(render_window);
    EXPECT_EQ(shown(5, 5), 0x102030u);
}

} // namespace
