// The view copied to the clipboard: kept as a picture and a BMP file, and on X11 served to another
// program (xclip under a private Xvfb), whose picture netpbm reads with the window's pixels.
#include "ui/platform/clipboard.h"

#include <cstdlib>
#include <string>

#include "images/image_file.h"
#include "message_path_fixture.h"
#include "render/render_window.h"
#include "run_tool.h"
#include "window_pictures.h"
#include "x_server.h"

namespace {

class clipboard_test : public message_path_test {
protected:
    // DISPLAY is saved and removed so that a copy made by a test does not reach the clipboard of
    // the desktop it runs on. An unset variable is saved as an empty string.
    void SetUp() override {
        message_path_test::SetUp();
        img_init();
        const char* d = std::getenv("DISPLAY");
        saved_display = d ? d : "";
        ::unsetenv("DISPLAY");
    }
    // Serving is stopped before the record is emptied, and the window pointer is cleared before
    // the base fixture takes down its part. The next test in the process then finds neither old
    // pixels nor an old window.
    void TearDown() override {
        clipboard_stop();
        clipboard = clipboard_record{};
        render_window = nullptr;
        if (!saved_display.empty()) ::setenv("DISPLAY", saved_display.c_str(), 1);
        message_path_test::TearDown();
    }
    std::string saved_display;
};

TEST_F(clipboard_test, the_copy_keeps_the_render_windows_client_area_as_a_bmp_file) {
    render_window = patterned_window(33, 21, 5);
    ASSERT_NE(render_window, nullptr);
    EXPECT_NE(win_copy_view_to_clipboard(), 0);
    EXPECT_EQ(clipboard.width, 33);
    EXPECT_EQ(clipboard.height, 21);
    EXPECT_EQ(clipboard.pixels, client(render_window));
    EXPECT_FALSE(clipboard.on_display) << "no display";
    ASSERT_GE(clipboard.bmp.size(), 54u);
    EXPECT_EQ(clipboard.bmp.substr(0, 2), "BM");
    // 24-bit rows padded to four bytes.
    EXPECT_EQ(clipboard.bmp.size(), 54u + 21 * ((33 * 3 + 3) / 4 * 4));
    EXPECT_TRUE(backend().beeps.empty());
}

TEST_F(clipboard_test, without_a_render_window_the_copy_beeps) {
    EXPECT_EQ(win_copy_view_to_clipboard(), 0);
    EXPECT_EQ(backend().beeps.size(), 1u);
    EXPECT_TRUE(clipboard.pixels.empty());
    window_rec* w = patterned_window(8, 8, 1);
    render_window = w;
    // render_window still points to the window after this, so the copy itself has to notice that
    // the window is gone. The beeps add up, which is why two are expected.
    win_destroy(w);
    EXPECT_EQ(win_copy_view_to_clipboard(), 0) << "a destroyed render window";
    EXPECT_EQ(backend().beeps.size(), 2u);
}

TEST_F(clipboard_test, under_x11_another_program_pastes_the_windows_pixels) {
    const std::string xvfb = find_program("Xvfb"), xclip = find_program("xclip"), bmptopnm = find_program("bmptopnm");
    if (xvfb.empty() || xclip.empty() || bmptopnm.empty()) GTEST_SKIP() << "needs Xvfb, xclip and netpbm";
    // The server is local to the test and ends with it, before TearDown runs. DISPLAY may be set
    // once it has started and must be set before the copy, which looks for a display then.
    x_server server(64, 64);
    ASSERT_TRUE(server.start(xvfb));
    ::setenv("DISPLAY", server.display().c_str(), 1);
    render_window = patterned_window(45, 27, 9);
    ASSERT_NE(win_copy_view_to_clipboard(), 0);
    EXPECT_TRUE(clipboard.on_display);
    // TARGETS asks the clipboard's owner which formats it offers, as a pasting program would
    // before it picks one.
    const tool_result targets = run_tool({xclip, "-o", "-selection", "clipboard", "-t", "TARGETS"});
    ASSERT_TRUE(targets.ran);
    EXPECT_NE(targets.output.find("image/bmp"), std::string::npos) << targets.output;
    const tool_result pasted = run_tool({xclip, "-o", "-selection", "clipboard", "-t", "image/bmp"});
    ASSERT_TRUE(pasted.ran && pasted.status == 0);
    write_file(path("pasted.bmp"), pasted.output);
    // Decoding with a separate tool checks the file as others read it, not as this program wrote
    // it. A row of 45 pixels is 135 bytes and padded to 136, so wrong padding would shift the
    // picture.
    const tool_result pnm = run_tool({bmptopnm, path("pasted.bmp")});
    ASSERT_TRUE(pnm.ran && pnm.status == 0);
    write_file(path("pasted.ppm"), pnm.output);
    auto seen = read_ppm(path("pasted.ppm"));
    ASSERT_TRUE(seen);
    EXPECT_EQ(seen->width, 45);
    EXPECT_EQ(seen->height, 27);
    EXPECT_EQ(seen->pixels, client(render_window));
    // A second copy replaces the first.
    window_rec* other = patterned_window(10, 12, 3);
    render_window = other;
    ASSERT_NE(win_copy_view_to_clipboard(), 0);
    const tool_result again = run_tool({xclip, "-o", "-selection", "clipboard", "-t", "image/bmp"});
    EXPECT_EQ(again.output, clipboard.bmp);
    // Stops serving while the server is still running, since the server goes away at the end of
    // this scope.
    clipboard_stop();
}

} // namespace
