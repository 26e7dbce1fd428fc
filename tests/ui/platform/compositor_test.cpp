// Composing the screen: the main window under the menu bar, program windows in two layers with their
// captions, borders and close boxes, and the frame the backend shows.
#include <cstdlib>
#include <random>
#include <vector>

#include "platform_fixture.h"

namespace {

window_rec* filled(int x, int y, int w, int h, int kind, uint32_t colour, win_callback on_close = nullptr) {
    window_rec* r = win_create(x, y, w, h, kind, "T", 0, 1, nullptr, on_close, nullptr, nullptr, nullptr);
    win_set_port(r);
    gfx_erase(static_cast<int>(colour));
    return r;
}

} // namespace

using compositor_test = platform_test;

TEST_F(compositor_test, the_main_window_fills_the_frame_below_the_menu_bar) {
    gfx_select_device(draw_port.main_window, 0);
    const plat_surface f = plat_compose();
    EXPECT_EQ(f.width, screen_w);
    EXPECT_EQ(f.height, screen_h);
    EXPECT_EQ(screen_pixel(f, 5, main_menu_bar_height), main_class_background);
    EXPECT_EQ(screen_pixel(f, screen_w - 1, screen_h - 1), main_class_background);
    EXPECT_NE(screen_pixel(f, 5, 5), main_class_background);
}

TEST_F(compositor_test, windows_stack_by_layer_then_by_raising) {
    window_rec* a = filled(40, 60, 50, 40, 0, 0x0000FF);
    window_rec* b = filled(60, 70, 50, 40, 0, 0x00FF00);
    window_rec* top = filled(80, 80, 50, 40, 1, 0xFF0000);
    plat_surface f = plat_compose();
    EXPECT_EQ(screen_pixel(f, 65, 75), 0x00FF00u);   // b over a
    EXPECT_EQ(screen_pixel(f, 85, 85), 0xFF0000u);   // the topmost layer over both
    win_raise(a);
    win_activate(b);
    win_bring_to_top(a);
    f = plat_compose();
    EXPECT_EQ(screen_pixel(f, 65, 75), 0x0000FFu);   // a raised over b
    EXPECT_EQ(screen_pixel(f, 85, 85), 0xFF0000u);   // but never over the topmost layer
    win_destroy(top);
    f = plat_compose();
    EXPECT_EQ(screen_pixel(f, 100, 100), 0x00FF00u);
    EXPECT_EQ(screen_pixel(f, 120, 115), main_class_background);
}

TEST_F(compositor_test, frames_surround_the_client_area_by_kind) {
    auto close_cb = [](window_rec*) {};
    window_rec* captioned = filled(30, 80, 40, 20, 0, 0x112233, close_cb);
    window_rec* bordered = filled(150, 80, 40, 20, 3, 0x445566);
    window_rec* bare = filled(230, 80, 40, 20, 2, 0x778899);
    (void)bare;
    win_activate(captioned);
    plat_surface f = plat_compose();
    // Client corners exactly where asked.
    EXPECT_EQ(screen_pixel(f, 30, 80), 0x112233u);
    EXPECT_EQ(screen_pixel(f, 69, 99), 0x112233u);
    // The caption above, active, with the border around it all.
    EXPECT_EQ(screen_pixel(f, 45, 80 - caption_height / 2), 0x000080u);
    EXPECT_EQ(screen_pixel(f, 29, 90), 0x000000u);
    EXPECT_EQ(screen_pixel(f, 50, 80 - caption_height - 1), 0x000000u);
    EXPECT_EQ(screen_pixel(f, 50, 100), 0x000000u);
    // The close box at the caption's right, a face-grey square.
    EXPECT_EQ(screen_pixel(f, 69 - 2 - 2, 80 - caption_height + 3), 0xC0C0C0u);
    // Kind 3 (placed relative to the main client area) has a thin border only.
    const int by = 80 + main_menu_bar_height;
    EXPECT_EQ(screen_pixel(f, 150, by), 0x445566u);
    EXPECT_EQ(screen_pixel(f, 149, by), 0x000000u);
    EXPECT_EQ(screen_pixel(f, 150, by - 2), main_class_background);
    // Kind 2 has none.
    EXPECT_EQ(screen_pixel(f, 229, 80), main_class_background);
    // Another window active: the caption turns grey.
    win_activate(bordered);
    f = plat_compose();
    EXPECT_EQ(screen_pixel(f, 45, 80 - caption_height / 2), 0x808080u);
}

TEST_F(compositor_test, frames_at_the_far_ends_of_the_coordinates_saturate_and_compose) {
    window_rec* right = filled(INT32_MAX - 10, INT32_MAX - 5, 40, 20, 0, 0x112233);
    window_rec* left = filled(INT32_MIN + 5, INT32_MIN + 2, 40, 20, 3, 0x445566);
    const plat_rect r = native_outer_rect(*native_find(right->hwnd));
    EXPECT_EQ(r.x0, INT32_MAX - 10 - border_width);
    EXPECT_EQ(r.x1, INT32_MAX);
    EXPECT_EQ(r.y1, INT32_MAX);
    const native_window* l = native_find(left->hwnd);
    const plat_rect q = native_outer_rect(*l);
    EXPECT_EQ(q.x0, l->x - border_width);
    EXPECT_EQ(q.x1, l->x + 40 + border_width);
    const plat_surface f = plat_compose();
    EXPECT_EQ(screen_pixel(f, screen_w - 1, screen_h - 1), main_class_background);
}

TEST_F(compositor_test, presenting_shows_the_composed_frame_and_the_main_title) {
    filled(40, 60, 20, 10, 0, 0xABCDEF);
    plat_present();
    ASSERT_EQ(backend().presents, 1);
    ASSERT_EQ(backend().presented.size(), static_cast<size_t>(screen_w * screen_h));
    EXPECT_EQ(backend().presented[static_cast<size_t>(60) * screen_w + 40], 0xABCDEFu);
    native_set_title(draw_port.main_window, "QUILVARIS RENDER");
    EXPECT_STREQ(backend().title.data(), "QUILVARIS RENDER");
}

TEST_F(compositor_test, without_a_display_the_automatic_choice_is_headless) {
    plat_stop();
    ::unsetenv("DISPLAY");
    ::unsetenv("WAYLAND_DISPLAY");
    ASSERT_TRUE(plat_start({plat_backend_choice::automatic, plat_font_choice::builtin, 64, 48}));
    EXPECT_STREQ(plat_current()->name(), "headless");
    EXPECT_EQ(draw_port.screen_width, 64);
    EXPECT_EQ(draw_port.screen_height, 48);
}

// Copying only what stays in sight gives the frame that composing every window whole gives: windows of
// every frame and layer, overlapping, off the screen, empty, with pixels whose top byte is set.
TEST_F(compositor_test, composing_what_stays_in_sight_gives_the_whole_composition) {
    std::mt19937 rng(5);
    auto pick = [&](int lo, int hi) { return lo + static_cast<int>(rng() % static_cast<uint32_t>(hi - lo + 1)); };
    const native_frame frames[] = {native_frame::none, native_frame::thin_border, native_frame::caption};
    const native_layer layers[] = {native_layer::normal, native_layer::topmost, native_layer::dialog};
    std::vector<uint32_t> whole(static_cast<size_t>(screen_w) * screen_h), seen(whole.size());
    const plat_surface a{whole.data(), screen_w, screen_h, screen_w}, b{seen.data(), screen_w, screen_h, screen_w};
    int differing = 0;
    for (int layout = 0; layout < 60; ++layout) {
        std::vector<int> made;
        const int count = pick(1, 12);
        for (int k = 0; k < count; ++k) {
            native_create_args args;
            args.frame = frames[rng() % 3];
            args.layer = layers[rng() % 3];
            args.x = pick(-60, screen_w);
            args.y = pick(-60, screen_h);
            args.width = rng() % 6 == 0 ? 0 : pick(1, 250);
            args.height = rng() % 6 == 0 ? 0 : pick(1, 200);
            args.title = "Panel";
            args.system_menu = rng() % 2;
            args.close_item = rng() % 2;
            const int handle = native_create(args);
            ASSERT_NE(handle, 0);
            for (uint32_t& p : native_find(handle)->pixels) p = static_cast<uint32_t>(rng());
            made.push_back(handle);
        }
        native_set_focus(made[rng() % made.size()]);
        if (rng() % 2) native_raise(made[0]);
        std::fill(whole.begin(), whole.end(), 0x12345678u);
        std::fill(seen.begin(), seen.end(), 0x12345678u);
        native_compose_whole(a);
        native_compose(b);
        differing += whole != seen;
        for (int handle : made) native_destroy(handle);
    }
    EXPECT_EQ(differing, 0);
}
