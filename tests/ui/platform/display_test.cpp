// The display backend in a real X server: the screen that X shows, as an independent screenshot tool reads
// it, is the frame the headless backend composes for the same drawing.
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform_fixture.h"
#include "run_tool.h"
#include "ui/platform/overlay.h"
#include "x_server.h"

namespace {

// Draws one fixed scene twice, with the headless backend and then in a private X server, and
// counts the pixels that differ. The headless frame is copied into a vector; the X screen comes
// back as a dump file written by xwd, which read_xwd decodes into the same 0x00RRGGBB layout. Both
// runs use one screen size, so the two vectors can be compared index by index. The test is skipped
// when Xvfb or xwd is not found.
constexpr int shot_w = 320, shot_h = 240;

// Each byte passes through unsigned char because a plain char may be signed: 0x80 would otherwise
// widen to 0xFFFFFF80 and spoil the higher bytes. There is no range check here, so the caller must
// make sure that four bytes exist at the offset.
uint32_t be32(const std::string& d, size_t at) {
    return (static_cast<uint32_t>(static_cast<unsigned char>(d[at])) << 24) |
           (static_cast<uint32_t>(static_cast<unsigned char>(d[at + 1])) << 16) |
           (static_cast<uint32_t>(static_cast<unsigned char>(d[at + 2])) << 8) |
           static_cast<uint32_t>(static_cast<unsigned char>(d[at + 3]));
}

// Counts the zero bits below a channel mask: 0x00FF0000 gives 16. The test for zero ends the loop
// for an empty mask, which gives 0.
int shift_of(uint32_t mask) {
    int s = 0;
    while (mask && !(mask & 1)) {
        mask >>= 1;
        ++s;
    }
    return s;
}

// An X window dump (ZPixmap, 24 or 32 bits per pixel) as 0x00RRGGBB pixels; empty when it is not one.
std::vector<uint32_t> read_xwd(const std::string& d, int& width, int& height) {
    // The last header field read below ends at byte 79, so 100 bytes cover all the be32 calls.
    if (d.size() < 100) return {};
    const uint32_t header = be32(d, 0), version = be32(d, 4), format = be32(d, 8);
    width = static_cast<int>(be32(d, 16));
    height = static_cast<int>(be32(d, 20));
    const uint32_t byte_order = be32(d, 28), bpp = be32(d, 44), line = be32(d, 48);
    const uint32_t rmask = be32(d, 56), gmask = be32(d, 60), bmask = be32(d, 64), ncolours = be32(d, 76);
    // A width or height too large for int turns negative in the cast and is refused here, before
    // any size is computed from it.
    if (version != 7 || format != 2 || (bpp != 32 && bpp != 24) || width <= 0 || height <= 0 || width > 8192 ||
        height > 8192)
        return {};
    // The pixels follow the header, whose stated size includes the window name, and a colour table
    // of 12 bytes an entry.
    const size_t start = header + static_cast<size_t>(ncolours) * 12;
    if (d.size() < start + static_cast<size_t>(line) * height) return {};
    std::vector<uint32_t> out(static_cast<size_t>(width) * height);
    const size_t step = bpp / 8;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const size_t at = start + static_cast<size_t>(y) * line + static_cast<size_t>(x) * step;
            uint32_t v = 0;
            for (size_t k = 0; k < step; ++k) {
                const uint32_t b = static_cast<unsigned char>(d[at + k]);
                // Byte order 0 puts the lowest byte first: bytes 11 22 33 become 0x332211, and
                // with the other order 0x112233.
                v |= byte_order == 0 ? b << (8 * k) : b << (8 * (step - 1 - k));
            }
            // The masks drop a padding byte: with the usual masks 0xFF203040 gives r 0x20, g 0x30
            // and b 0x40.
            const uint32_t r = (v & rmask) >> shift_of(rmask), g = (v & gmask) >> shift_of(gmask),
                           b = (v & bmask) >> shift_of(bmask);
            out[static_cast<size_t>(y) * width + x] = (r << 16) | (g << 8) | b;
        }
    return out;
}

// Windows of every kind, lines in two pen modes, a blit across an edge, text and an overlay frame.
void draw_scene() {
    auto close_cb = [](window_rec*) {};
    window_rec* a = win_create(20, 50, 120, 70, 0, "Scene", 0, 1, nullptr, close_cb, nullptr, nullptr, nullptr);
    win_set_port(a);
    gfx_erase(0x203040);
    gfx_set_colour(0xFFCC00);
    gfx_move_to(5, 5);
    gfx_line(100, 50);
    gfx_set_pen_mode(3);
    gfx_move_to(0, 30);
    gfx_line_to(120, 30);
    gfx_set_pen_mode(0);
    gfx_set_colour(0xFFFFFF);
    gfx_move_to(4, 40);
    win_draw_text("Quick text", win_font_metrics(0, 1), 110, 20, 1, 0);
    window_rec* b = win_create(100, 90, 80, 60, 1, "Top", 0, 1, nullptr, nullptr, nullptr, nullptr, nullptr);
    win_set_port(b);
    gfx_erase(0x0080FF);
    std::vector<uint32_t> src(30 * 20);
    // The mask keeps the top byte zero, as it is in the pixels read_xwd returns.
    for (size_t i = 0; i < src.size(); ++i) src[i] = static_cast<uint32_t>((i * 0x07130B) & 0xFFFFFF);
    // The client area is 80 by 60, so a picture 30 wide placed at (60, -5) crosses the top edge
    // and the right one.
    gfx_move_to(60, -5);
    gfx_blit_zoomed(30, 20, src.data(), 2);
    window_rec* c = win_create(200, 30, 60, 40, 3, nullptr, 0, 1, nullptr, nullptr, nullptr, nullptr, nullptr);
    win_set_port(c);
    gfx_erase(0x00A000);
    win_activate(a);
    win_overlay_begin();
    gfx_set_pen_mode(3);
    gfx_set_colour(0xFFFFFF);
    gfx_move_to(10, 10);
    gfx_frame_rect(280, 150);
    win_overlay_end();
}

} // namespace

TEST(display_backend, the_x_screen_shows_the_headless_frame) {
    const std::string xvfb = find_program("Xvfb"), xwd = find_program("xwd");
    if (xvfb.empty() || xwd.empty()) GTEST_SKIP() << "Xvfb or xwd is not installed (xvfb, x11-apps)";

    ASSERT_TRUE(plat_start({plat_backend_choice::headless, plat_font_choice::builtin, shot_w, shot_h}));
    win_init();
    draw_scene();
    const plat_surface hf = plat_compose();
    // The surface only points at the pixels, so they are copied before plat_stop.
    const std::vector<uint32_t> headless(hf.pixels, hf.pixels + static_cast<size_t>(shot_w) * shot_h);
    plat_stop();

    x_server server(shot_w, shot_h);
    const leak_check_pause pause;
    ASSERT_TRUE(server.start(xvfb)) << "the X server did not start";
    server.use();
    ASSERT_TRUE(plat_start({plat_backend_choice::display, plat_font_choice::builtin, shot_w, shot_h}));
    // Without this check a run that ended up on the headless backend would compare that backend
    // with itself.
    ASSERT_STREQ(plat_current()->name(), "display");
    win_init();
    draw_scene();

    char tmpl[] = "/tmp/quilvar-shot-XXXXXX";
    const int fd = ::mkstemp(tmpl);
    ASSERT_GE(fd, 0);
    ::close(fd);
    const std::string shot_path = tmpl;
    // The window may need a moment to be mapped: present and look again, a bounded number of times.
    std::vector<uint32_t> shot;
    int w = 0, h = 0;
    size_t differing = 0;
    for (int attempt = 0; attempt < 20; ++attempt) {
        plat_present();
        const tool_result r = run_tool({xwd, "-root", "-silent", "-display", server.display(), "-out", shot_path});
        ASSERT_TRUE(r.ran && r.status == 0) << "xwd failed";
        shot = read_xwd(read_file(shot_path), w, h);
        ASSERT_FALSE(shot.empty()) << "unreadable window dump";
        // The size must match before the loop below uses indices of the shot in the headless
        // vector.
        ASSERT_EQ(w, shot_w);
        ASSERT_EQ(h, shot_h);
        // Counted afresh for each shot, so the final check sees the last one alone, after about
        // two seconds of waiting at most.
        differing = 0;
        for (size_t i = 0; i < shot.size(); ++i) differing += shot[i] != headless[i];
        if (differing == 0) break;
        ::usleep(100000);
    }
    ::unlink(shot_path.c_str());
    plat_stop();
    server.stop();
    EXPECT_EQ(differing, 0u) << "pixels of the X screen that differ from the headless frame";
}
