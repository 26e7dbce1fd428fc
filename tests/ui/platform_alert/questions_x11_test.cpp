// The alert and the question box in a real X server through the display backend, answered by an
// independent tool: Return closes the alert, and a click on the second button answers the box, while the
// program waits in their own loops. The tool runs beside the loop, which is the only thing polling.
#include <stdlib.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "core/messages.h"
#include "tests/ui/box_steps.h"
#include "ui/platform/compositor.h"
#include "ui/widget_text.h"
#include "tests/ui/platform/x_display_fixture.h"

namespace {

std::atomic<bool> gave_up{false};

// Should the tool's input never arrive, the loops are ended from inside after a while: the test fails
// instead of waiting for ever.
void give_up() {
    gave_up = true;
    if (alert_open) err_alert_close(itf_window_of(alert_window_number));
    if (box_state.open) box_close(nullptr);
}

class display_questions : public x_display_test {
protected:
    display_questions() {
        start_w = 640;
        start_h = 480;
        // The alert beeps: a sound device of the system would leave threads behind that upset the leak
        // checker at the end of the run.
        ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    }
    void SetUp() override {
        x_display_test::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        wid_init();
        wid_text_editing_on();
        load_program_interface();
        msg_load(0);
        gui_ready = 1;
        gave_up = false;
        ASSERT_GE(wid_timer_add(give_up, 300, 1), 0);
    }
    void TearDown() override {
        gui_ready = 0;
        x_display_test::TearDown();
    }

    // The screen point of a widget's centre, found from inside the loop once the window has been shown.
    void show_then_note(const widget_slot& slot) {
        from_the_loop(
            [this, &slot] {
                plat_present();
                if (widget* w = slot.live()) {
                    int x = w->x + w->w / 2, y = w->y + w->h / 2;
                    native_client_to_screen(w->window->hwnd, x, y);
                    target_x = x;
                    target_y = y;
                }
                shown = true;
            },
            3);
    }
    // Waits (a bounded time) for the window to be shown, then runs the tool's steps.
    template <class F>
    std::thread beside_the_loop(F steps) {
        return std::thread([this, steps] {
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
            while (!shown && std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            if (shown) steps();
        });
    }

    std::atomic<bool> shown{false};
    std::atomic<int> target_x{-1}, target_y{-1};
};

int answered = -1;
void note_answer(int button, const char*) { answered = button; }

} // namespace

TEST_F(display_questions, return_typed_through_the_x_server_closes_the_alert) {
    std::snprintf(msg_buffer, sizeof msg_buffer, "The picture could not be read");
    show_then_note(alert_window.ok);
    tool_result typed;
    std::thread tool = beside_the_loop([&] {
        typed = run_tool({xdotool, "mousemove", std::to_string(target_x.load()), std::to_string(target_y.load()),
                          "key", "Return"});
    });
    EXPECT_EQ(err_alert(0), 0);
    tool.join();
    ASSERT_TRUE(typed.ran && typed.status == 0) << "xdotool could not type";
    EXPECT_FALSE(gave_up) << "the alert did not see the key";
    EXPECT_EQ(alert_open, 0);
    EXPECT_EQ(itf_window_of(alert_window_number), nullptr);
}

TEST_F(display_questions, a_click_through_the_x_server_answers_the_waiting_box) {
    show_then_note(box_state.buttons[1]);
    tool_result down, up;
    std::thread tool = beside_the_loop([&] {
        down = run_tool({xdotool, "mousemove", std::to_string(target_x.load()), std::to_string(target_y.load()),
                         "mousedown", "1"});
        // The loop sees the button held before it sees it go up.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        up = run_tool({xdotool, "mouseup", "1"});
    });
    EXPECT_EQ(box_ask(nullptr, 117, 1, 1, 0, note_answer, 0, 1), 1);
    tool.join();
    ASSERT_TRUE(down.ran && down.status == 0 && up.ran && up.status == 0) << "xdotool could not click";
    EXPECT_GE(target_x.load(), 0);
    EXPECT_FALSE(gave_up) << "the box did not see the click";
    EXPECT_EQ(answered, 1);
    EXPECT_EQ(box_state.open, 0);
}
