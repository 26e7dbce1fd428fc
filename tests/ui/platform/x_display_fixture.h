// The display backend on a private X server of 320 x 240 (unless a fixture asks for another), with the
// program's window procedures, for tests that drive it through the server with xdotool; skipped where Xvfb
// or xdotool is missing.
#pragma once

#include <string>

#include "app/window_procs.h"
#include "quilvar_test.h"
#include "run_tool.h"
#include "ui/platform/platform.h"
#include "ui/platform/text.h"
#include "x_server.h"

class x_display_test : public quilvar_test {
protected:
    static constexpr int frame_w = 320, frame_h = 240;

    void SetUp() override {
        quilvar_test::SetUp();
        xvfb = find_program("Xvfb");
        xdotool = find_program("xdotool");
        if (xvfb.empty() || xdotool.empty()) GTEST_SKIP() << "Xvfb or xdotool is not installed (xvfb, xdotool)";
        server.set_size(start_w, start_h);
        ASSERT_TRUE(server.start(xvfb)) << "the X server did not start";
        server.use();
        ASSERT_TRUE(plat_start({plat_backend_choice::display, plat_font_choice::builtin, start_w, start_h}));
        ASSERT_STREQ(plat_current()->name(), "display");
        ASSERT_EQ(app_register_window_classes(), 1);
        win_init();
    }
    void TearDown() override {
        plat_stop();
        server.stop();
        quilvar_test::TearDown();
    }

    // The frame and the server's screen; a fixture whose windows need more sets it in its constructor.
    int start_w = frame_w, start_h = frame_h;
    const leak_check_pause pause;
    x_server server{frame_w, frame_h};
    std::string xvfb, xdotool;
};
