// The drawing port: pen modes, colours kept per window across port changes, the device that activation
// selects, erase, frames, blits clipped to the window, and overlay frames across windows.
#include <vector>

#include "platform_fixture.h"
#include "ui/platform/overlay.h"

using gfx_test = platform_test;

// Each mode is tried on a window freshly filled with the base colour, so no case sees what an
// earlier one drew. The fill and the colours go through draw_port, and the results are read back
// from the window's own pixels.
TEST_F(gfx_test, each_pen_mode_applies_its_raster_operation) {
    struct mode_case {
        int mode;
        uint32_t expected;
    };
    const uint32_t base = 0xF0F00F, pen = 0x3C3C3C;
    // With this base and pen, OR gives 0xFCFC3F, XOR gives 0xCCCC33 and clearing the pen's bits
    // gives 0xC0C003, so the three results cannot be taken for each other. Modes 1, 2 and 5 share
    // the OR result.
    const std::vector<mode_case> cases = {
        {0, pen}, {1, base | pen}, {2, base | pen}, {3, base ^ pen}, {4, base & ~pen & 0xFFFFFF}, {5, base | pen},
    };
    window_rec* w = open(8, 4);
    for (const mode_case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode);
        gfx_set_pen_mode(0);
        gfx_set_colour(static_cast<int>(base));
        gfx_move_to(0, 0);
        gfx_paint_rect(8, 4);
        gfx_set_colour(static_cast<int>(pen));
        gfx_set_pen_mode(c.mode);
        gfx_move_to(1, 1);
        // The line lights x = 1 to 4 and leaves x = 5 alone, yet the pen ends at 5. Joined lines
        // therefore do not draw their common point twice, which matters under XOR.
        gfx_line_to(5, 1);
        EXPECT_EQ(pixel(w, 1, 1), c.expected);
        EXPECT_EQ(pixel(w, 4, 1), c.expected);
        EXPECT_EQ(pixel(w, 5, 1), base);  // the end pixel
        EXPECT_EQ(draw_port.x, 5);
        // Fills are never combined.
        gfx_move_to(0, 3);
        // The case's mode is still set here and the pixel holds the base colour, so reading back
        // the plain pen colour shows that the mode was ignored.
        gfx_paint_rect(1, 1);
        EXPECT_EQ(pixel(w, 0, 3), pen);
    }
}

// Valid modes run from 0 to 5. The mode is held in draw_port, in the window record and as the
// operation of the native device, and a refused value must leave all three at the last accepted
// one.
TEST_F(gfx_test, pen_modes_out_of_range_or_without_a_port_change_nothing) {
    open(8, 4);
    gfx_set_pen_mode(3);
    gfx_set_pen_mode(6);
    EXPECT_EQ(draw_port.pen_mode, 3);
    gfx_set_pen_mode(-1);
    EXPECT_EQ(draw_port.pen_mode, 3);
    EXPECT_EQ(draw_port.port->pen_mode, 3);
    EXPECT_EQ(native_find(draw_port.device)->dc.op, raster_op::xor_pen);
    // Clearing the port by hand leaves the rest of draw_port as it was, so both setters can be
    // seen to do nothing. The colour is still -1 because none was set before.
    draw_port.port = nullptr;
    gfx_set_pen_mode(0);
    EXPECT_EQ(draw_port.pen_mode, 3);
    gfx_set_colour(0x123456);
    EXPECT_EQ(draw_port.fore_colour, -1);
}

// XOR with the same pen twice restores a pixel, since p ^ c ^ c = p. This holds only if both
// passes touch exactly the same pixels, clipped parts included.
TEST_F(gfx_test, xor_lines_and_frames_drawn_twice_leave_the_window_as_it_was) {
    window_rec* w = open(20, 12);
    gfx_set_colour(0x208040);
    gfx_move_to(2, 2);
    gfx_paint_rect(9, 5);
    const std::vector<uint32_t> before = pixels(w);
    gfx_set_colour(0xFFFFFF);
    gfx_set_pen_mode(3);
    for (int pass = 0; pass < 2; ++pass) {
        // The shapes overrun the 20 by 12 window on purpose: the frame spans x = -4 to 25, and the
        // relative line runs from (0, 11) to (25, -4). The absolute move at the head of each pass
        // makes the second one repeat the first.
        gfx_move_to(-4, 1);
        gfx_frame_rect(30, 8);
        gfx_move_to(0, 11);
        gfx_line(25, -15);
        gfx_line_to(3, 3);
    }
    EXPECT_EQ(pixels(w), before);
}

TEST_F(gfx_test, frames_leave_the_pen_where_it_was) {
    window_rec* w = open(8, 6);
    gfx_set_colour(0xFF0000);
    // The erase takes its own colour and not the pen's, so the red set above stays in force and
    // untouched pixels read 0.
    gfx_erase(0);
    gfx_move_to(2, 1);
    gfx_frame_rect(1, 1);
    EXPECT_EQ(pixel(w, 2, 1), 0xFF0000u);
    EXPECT_EQ(pixel(w, 3, 1), 0u);
    EXPECT_EQ(pixel(w, 2, 2), 0u);
    gfx_move_to(4, 3);
    // A frame of 3 by 2 has no interior: its edges cover all six pixels, x = 4 to 6 and y = 3 to
    // 4. The far edges lie at start + size - 1.
    gfx_frame_rect(3, 2);
    EXPECT_EQ(draw_port.x, 4);
    EXPECT_EQ(draw_port.y, 3);
    for (int y = 3; y <= 4; ++y)
        for (int x = 4; x <= 6; ++x) EXPECT_EQ(pixel(w, x, y), 0xFF0000u) << x << "," << y;
    EXPECT_EQ(pixel(w, 7, 3), 0u);
    EXPECT_EQ(pixel(w, 4, 5), 0u);
}

TEST_F(gfx_test, each_window_keeps_its_colour_across_port_changes) {
    window_rec* a = open(10, 10, 0, 10, 40);
    window_rec* b = open(10, 10, 0, 60, 40);
    win_set_port(a);
    gfx_set_colour(0xFF0000);
    win_set_port(b);
    gfx_set_colour(0x0000FF);
    // No colour is set again after this change or the next one, so each fill has to use the colour
    // kept in its window's record.
    win_set_port(a);
    gfx_move_to(0, 0);
    gfx_paint_rect(2, 2);
    EXPECT_EQ(pixel(a, 1, 1), 0xFF0000u);
    win_set_port(b);
    gfx_move_to(0, 0);
    gfx_paint_rect(2, 2);
    EXPECT_EQ(pixel(b, 1, 1), 0x0000FFu);
    // A window left without a colour of its own does not take the previous port's.
    window_rec* c = open(10, 10, 0, 110, 40);
    win_set_port(a);
    win_set_port(c);
    // The value -1 means that no colour was set. Going straight from a, which is red, to c would
    // show a colour carried over.
    EXPECT_EQ(c->fore_colour, -1);
    EXPECT_EQ(draw_port.fore_colour, -1);
}

// Opening b makes it the port with a fresh pen at 0 and mode 0. Going back to a must bring back
// position, mode and background colour without any setter being called.
TEST_F(gfx_test, the_pen_state_comes_back_with_the_port) {
    window_rec* a = open(10, 10, 0, 10, 40);
    gfx_move_to(3, 4);
    gfx_set_pen_mode(3);
    gfx_set_back_colour(0x00FF00);
    window_rec* b = open(10, 10, 0, 60, 40);
    EXPECT_EQ(draw_port.x, 0);
    EXPECT_EQ(draw_port.pen_mode, 0);
    win_set_port(a);
    EXPECT_EQ(draw_port.x, 3);
    EXPECT_EQ(draw_port.y, 4);
    EXPECT_EQ(draw_port.pen_mode, 3);
    EXPECT_EQ(draw_port.back_colour, 0x00FF00);
    (void)b;
}

TEST_F(gfx_test, colour_minus_one_draws_white) {
    window_rec* w = open(4, 4);
    gfx_set_colour(-1);
    gfx_move_to(0, 0);
    gfx_paint_rect(4, 4);
    EXPECT_EQ(pixel(w, 3, 3), 0xFFFFFFu);
}

// Port and device are separate: the port supplies the pen state, the device receives the pixels.
// While the modal m is active, activating the other window returns 0 and leaves the port at m, but
// the device has moved, so m's green lands in the other window.
TEST_F(gfx_test, activation_moves_the_device_even_when_refused) {
    window_rec* m = win_create(10, 40, 10, 10, 0, "", 1, 1, nullptr, nullptr, nullptr, nullptr, nullptr);
    window_rec* other = win_create(60, 40, 10, 10, 0, "", 0, 1, nullptr, nullptr, nullptr, nullptr, nullptr);
    win_set_port(m);
    gfx_set_colour(0x00FF00);
    win_activate(m);
    EXPECT_EQ(win_activate(other), 0);
    EXPECT_EQ(draw_port.port, m);
    gfx_move_to(0, 0);
    gfx_paint_rect(2, 2);
    EXPECT_EQ(pixel(other, 0, 0), 0x00FF00u);  // the refused window got it
    EXPECT_EQ(pixel(m, 0, 0), program_class_background);
}

TEST_F(gfx_test, erase_fills_the_whole_client_area_only_with_a_port) {
    window_rec* w = open(6, 5);
    // The pen is moved off the corner to show that the erase ignores it and starts at the client
    // origin.
    gfx_move_to(3, 3);
    gfx_erase(0x102030);
    for (uint32_t p : pixels(w)) EXPECT_EQ(p, 0x102030u);
    win_destroy(w);
    EXPECT_EQ(draw_port.port, nullptr);
    win_set_port(w);  // a destroyed window is no port
    EXPECT_EQ(draw_port.port, nullptr);
    // Without a port, drawing must not fall through to the main window, so its pixels are compared
    // around the three calls.
    const std::vector<uint32_t> main_before = main_pixels();
    gfx_erase(0xFFFFFF);
    gfx_paint_rect(5, 5);
    gfx_line_to(50, 50);
    EXPECT_EQ(main_pixels(), main_before);
}

TEST_F(gfx_test, blits_at_the_pen_stay_inside_the_window_on_screen) {
    window_rec* w = open(20, 10, 0, 50, 60);
    plat_surface frame = plat_compose();
    // The pixels are copied so that the comparison does not depend on what a later compose does
    // with its buffer.
    const std::vector<uint32_t> screen_before(frame.pixels, frame.pixels + screen_w * screen_h);
    std::vector<uint32_t> src(40 * 30);
    // The greys run from 0x010101 to 0xC8C8C8 and are never black. Neighbouring source pixels
    // differ, so a blit shifted by one column shows.
    for (size_t i = 0; i < src.size(); ++i) src[i] = static_cast<uint32_t>(0x010101 * (i % 200 + 1));
    gfx_move_to(-5, -7);
    gfx_blit(40, 30, src.data());
    // With the pen at (-5, -7), window pixel (x, y) shows source pixel (x + 5, y + 7), and a
    // source row is 40 pixels long.
    EXPECT_EQ(pixel(w, 0, 0), src[7 * 40 + 5]);
    EXPECT_EQ(pixel(w, 19, 9), src[16 * 40 + 24]);
    gfx_move_to(15, 4);
    gfx_blit_zoomed(40, 30, src.data(), 2);
    EXPECT_EQ(pixel(w, 15, 4), src[0]);
    // At zoom 2 each source pixel covers a 2 by 2 block from the pen at (15, 4). Window (17, 5)
    // falls in source column 1, row 0, and (17, 6) in column 1, row 1, which is index 41.
    EXPECT_EQ(pixel(w, 17, 5), src[1]);
    EXPECT_EQ(pixel(w, 17, 6), src[41]);
    frame = plat_compose();
    const native_window* n = native_find(w->hwnd);
    for (int y = 0; y < screen_h; ++y)
        for (int x = 0; x < screen_w; ++x) {
            // Only the client area may change, so the window's own border counts as outside and
            // must match the earlier screen.
            const bool inside = x >= n->x && x < n->x + 20 && y >= n->y && y < n->y + 10;
            if (inside)
                ASSERT_EQ(screen_pixel(frame, x, y), pixel(w, x - n->x, y - n->y));
            else
                ASSERT_EQ(screen_pixel(frame, x, y), screen_before[static_cast<size_t>(y) * screen_w + x])
                    << x << "," << y;
        }
}

TEST_F(gfx_test, overlay_frames_cross_every_window_and_vanish_when_drawn_again) {
    window_rec* a = open(60, 40, 0, 40, 60);
    gfx_set_colour(0x336699);
    gfx_erase(0x336699);
    window_rec* b = open(50, 30, 2, 80, 80);  // on top, overlapping a
    gfx_erase(0x996633);
    // The snapshots come before the overlay begins, so they hold the state that the second frame
    // has to restore.
    const std::vector<uint32_t> main_before = main_pixels(), a_before = pixels(a), b_before = pixels(b);
    win_overlay_begin();
    gfx_set_pen_mode(3);
    gfx_set_colour(0xFFFFFF);
    // From the main area across a (top edge) and b (bottom edge), in main-client coordinates.
    const int fx = 20, fy = 50, fw = 140, fh = 40;
    gfx_move_to(fx, fy);
    gfx_frame_rect(fw, fh);
    const plat_surface frame = plat_compose();
    const int my = win_main_client_y();
    // Main area, top edge.
    EXPECT_EQ(screen_pixel(frame, 25, fy + my), main_class_background ^ 0xFFFFFF);
    const native_window* na = native_find(a->hwnd);
    // Overlay coordinates are those of the main client area. Adding my gives screen coordinates,
    // and subtracting the window's origin gives its own pixels.
    EXPECT_EQ(pixel(a, 45 - na->x, fy + my - na->y), 0x336699u ^ 0xFFFFFF);
    // The bottom edge crosses b.
    const native_window* nb = native_find(b->hwnd);
    // The bottom edge lies at 50 + 40 - 1 = 89. The change is found in b's own pixels as well as
    // on the composed screen.
    EXPECT_EQ(pixel(b, 100 - nb->x, fy + fh - 1 + my - nb->y), 0x996633u ^ 0xFFFFFF);
    EXPECT_EQ(screen_pixel(frame, 100, fy + fh - 1 + my), 0x996633u ^ 0xFFFFFF);
    // A frame leaves the pen in place, so the same call covers the same pixels and XOR cancels the
    // first one.
    gfx_frame_rect(fw, fh);
    win_overlay_end();
    EXPECT_EQ(main_pixels(), main_before);
    EXPECT_EQ(pixels(a), a_before);
    EXPECT_EQ(pixels(b), b_before);
    // Ending the overlay gives the device back to b, the window that was drawn to before it began.
    EXPECT_EQ(draw_port.device, b->hwnd);
}
