// The alert window once the interface is up, on the program's own window 50: the text wrapped over its six
// lines, the beep and the status help, what closes it (OK, Return, Escape, a batch's ten seconds), a second
// alert meanwhile, fatal alerts, the overlays, cursors and pump guard around it, and the error file where
// the window is missing.
#include <unistd.h>

#include <climits>
#include <string>
#include <vector>

#include "core/messages.h"
#include "render/render_display.h"
#include "scene/open_queue.h"
#include "tests/ui/program_windows_fixture.h"
#include "ui/interface_glue.h"
#include "ui/platform/cursor.h"
#include "ui/platform/pump.h"
#include "ui/status_line.h"

namespace {

constexpr int alert_malformed = 24;  // "The file '%s' is malformed at line %d"
constexpr int help_alert = 18;       // the help while an alert shows

class alert_window_test : public program_windows_test {
protected:
    void SetUp() override {
        program_windows_test::SetUp();
        gui_ready = 1;
    }
    void TearDown() override {
        gui_ready = 0;
        batch_mode = 0;
        indicator_erase = indicator_draw = drag_indicator_erase = drag_indicator_draw = nullptr;
        program_windows_test::TearDown();
    }

    static void set_text(const std::string& text) { std::snprintf(msg_buffer, sizeof msg_buffer, "%s", text.c_str()); }
    // The lines the alert shows, read from inside its loop.
    static std::vector<std::string> shown_lines() {
        std::vector<std::string> out;
        for (const widget_slot& s : alert_window.lines)
            if (widget* w = s.live()) out.push_back(text_of(w));
        return out;
    }
    static int item_width(int item) {
        int w = 0, h = 0;
        itf_item_size(alert_window_number, item, &w, &h);
        return w;
    }
    static int width_on(int item, const std::string& text) {
        font_metrics* font = nullptr;
        itf_item_font(alert_window_number, item, &font);
        return win_text_width(text.c_str(), font);
    }
    static std::string joined(const std::vector<std::string>& lines) {
        std::string out;
        for (size_t i = 0; i < lines.size(); ++i) out += (i ? " " : "") + lines[i];
        return out;
    }
    static void press_ok() {
        widget* ok = alert_window.ok.live();
        ASSERT_NE(ok, nullptr);
        user_move(itf_window_of(alert_window_number), ok->x + ok->w / 2, ok->y + ok->h / 2);
        user_press();
        user_polls(1);
    }
    std::string error_file() const { return read_file(path("-ERRORS.QVL")); }
};

// ---- The text

class alert_languages : public alert_window_test, public ::testing::WithParamInterface<int> {};

TEST_P(alert_languages, wrap_the_text_over_the_six_lines_with_a_beep_and_the_status_help) {
    msg_load(GetParam());
    status_open();
    ASSERT_TRUE(status_is_open());
    const std::string help = msg_format_help(help_alert);
    ASSERT_FALSE(help.empty());

    // A formatted alert of this language: every word on a line that fits its item, in order.
    err_format(alert_malformed, "a rather long name of a scene database.db", 12);
    const std::string text = msg_buffer;
    std::vector<std::string> lines;
    std::string status, title;
    from_the_loop([&] {
        lines = shown_lines();
        status = text_of(status_line.text_field);
        title = native_find(itf_window_of(alert_window_number)->hwnd)->title;
        press_keys("\r");
    });
    const int beeps_before = beeps();
    EXPECT_EQ(err_alert(0), 0);
    EXPECT_EQ(beeps() - beeps_before, 1);
    EXPECT_EQ(status, help);
    EXPECT_EQ(title, msg_text(276));
    ASSERT_GE(lines.size(), 2u);
    for (size_t i = 0; i < lines.size(); ++i)
        EXPECT_LE(width_on(static_cast<int>(i), lines[i]), item_width(static_cast<int>(i))) << lines[i];
    EXPECT_EQ(joined(lines), text);
    EXPECT_EQ(alert_open, 0);
    EXPECT_EQ(alert_allowed, 1);
    EXPECT_EQ(itf_window_of(alert_window_number), nullptr);
    EXPECT_NE(text_of(status_line.text_field), help) << "the default line is back";

    // A word wider than a line is cut where it no longer fits, and goes on on the next.
    const std::string word(60, 'w');
    set_text(word);
    from_the_loop([&] {
        lines = shown_lines();
        press_keys("\x1b");
    });
    err_alert(0);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_GT(lines[0].size(), 10u);
    EXPECT_EQ(lines[0] + lines[1], word);
    EXPECT_LE(width_on(0, lines[0]), item_width(0));
    EXPECT_GT(width_on(0, lines[0] + "w"), item_width(0));

    // A long text fills the six lines at most; the rest is not shown. Words of more than half a line take a
    // line each.
    std::string many;
    for (int i = 0; i < 8; ++i) many += std::string(30, char('a' + i)) + " ";
    set_text(many);
    from_the_loop([&] {
        lines = shown_lines();
        press_keys("\r");
    });
    err_alert(0);
    ASSERT_EQ(lines.size(), 6u);
    const std::string shown = joined(lines);
    EXPECT_EQ(many.substr(0, shown.size()), shown);
    EXPECT_LT(shown.size() + 10, many.size()) << "the end is not shown";
}

INSTANTIATE_TEST_SUITE_P(cases, alert_languages, ::testing::Values(0, 1),
                         [](const auto& info) { return info.param ? "french" : "english"; });

// ---- What closes it

struct closing_case {
    const char* name;
    const char* keys;  // typed from inside the loop; none: the OK button is pressed
};

class alert_closing : public alert_window_test, public ::testing::WithParamInterface<closing_case> {};

TEST_P(alert_closing, the_alert_waits_and_other_keys_leave_it_open) {
    const closing_case& c = GetParam();
    set_text("The picture could not be read");
    bool open_after_other_keys = false;
    from_the_loop([&] {
        // Keys that are not its own go on to the render window's keys.
        press_keys("ab1 ");
        open_after_other_keys = alert_open == 1 && itf_window_of(alert_window_number) != nullptr;
        if (c.keys)
            press_keys(c.keys);
        else
            press_ok();
    });
    EXPECT_EQ(err_alert(0), 0);
    EXPECT_TRUE(open_after_other_keys);
    EXPECT_EQ(alert_open, 0);
    EXPECT_EQ(itf_window_of(alert_window_number), nullptr);
    EXPECT_EQ(alert_window.ok.live(), nullptr);
    for (const widget_slot& s : alert_window.lines) EXPECT_EQ(s.live(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(cases, alert_closing,
                         ::testing::Values(closing_case{"ok_pressed", nullptr}, closing_case{"return", "\r"},
                                           closing_case{"escape", "\x1b"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(alert_window_test, an_alert_raised_while_one_shows_returns_1_unshown) {
    set_text("first");
    int second = -1;
    std::vector<std::string> lines;
    from_the_loop([&] {
        set_text("second");
        second = err_alert(0);
        lines = shown_lines();
        press_keys("\r");
    });
    EXPECT_EQ(err_alert(0), 0);
    EXPECT_EQ(second, 1);
    EXPECT_EQ(lines, std::vector<std::string>{"first"});
    EXPECT_FALSE(exists(path("-ERRORS.QVL")));
}

// In a batch the alert closes itself once the calendar clock has moved on by more than 10 seconds: after
// more than 10 and at most 11 seconds, wherever in its second it opened.
class batch_alert : public alert_window_test, public ::testing::WithParamInterface<int> {};

TEST_P(batch_alert, closes_itself_after_more_than_10_seconds) {
    test_advance_ms(static_cast<uint32_t>(GetParam()));
    test_set_auto_advance(1);
    batch_mode = 1;
    const int64_t start_s = plat_current()->calendar_seconds();
    const uint32_t start_ms = test_now_ms();
    set_text("The batch goes on");
    EXPECT_EQ(err_alert(0), 0);
    EXPECT_EQ(plat_current()->calendar_seconds() - start_s, 11);
    EXPECT_GT(test_now_ms() - start_ms, 10000u);
    // Within the few steps of the pass that noticed.
    EXPECT_LT(test_now_ms() - start_ms, 11000u + 20u);
}

INSTANTIATE_TEST_SUITE_P(offsets, batch_alert, ::testing::Values(0, 1, 500, 999));

TEST_F(alert_window_test, without_a_batch_it_waits_for_the_user) {
    test_set_auto_advance(1);
    set_text("Waiting");
    bool open_after_a_minute = false;
    from_the_loop(
        [&] {
            open_after_a_minute = alert_open == 1;
            press_keys("\r");
        },
        600);
    EXPECT_EQ(err_alert(0), 0);
    EXPECT_TRUE(open_after_a_minute);
}

// ---- Fatal alerts

TEST_F(alert_window_test, a_fatal_alert_ends_the_program_with_0_once_ok_is_pressed) {
    set_text("Out of memory");
    bool shown = false;
    from_the_loop([&] {
        shown = alert_open == 1;
        press_ok();
    });
    EXPECT_PROGRAM_END(0, err_alert(1));
    EXPECT_TRUE(shown);
    EXPECT_FALSE(exists(path("-ERRORS.QVL")));
}

TEST_F(alert_window_test, a_fatal_alert_raised_inside_the_loop_writes_the_error_file_and_ends_with_minus_1) {
    set_text("first");
    from_the_loop([] {
        set_text("Out of memory inside");
        err_alert(1);
    });
    EXPECT_PROGRAM_END(-1, err_alert(0));
    EXPECT_EQ(error_file(), "Out of memory inside");
}

TEST_F(alert_window_test, without_window_50_the_text_goes_to_the_error_file) {
    write_file("quilva4.itf", "begin: nothing\nwindow: 3\nsize: 10 10\nend\n");
    itf_load(4);
    set_text("No window");
    EXPECT_EQ(err_alert(0), 0);
    EXPECT_EQ(error_file(), "No window");
    EXPECT_EQ(alert_open, 0);
    EXPECT_EQ(alert_allowed, 1);
    set_text("No window, fatal");
    EXPECT_PROGRAM_END(-1, err_alert(1));
    EXPECT_EQ(error_file(), "No window, fatal");
}

// ---- Around the alert

std::vector<std::string> overlay_calls;
void note(const char* what) {
    overlay_calls.push_back(std::string(what) + (itf_window_of(alert_window_number) ? " over the alert" : ""));
}

TEST_F(alert_window_test, overlays_cursors_guard_and_folder_are_put_back_after_it) {
    overlay_calls.clear();
    indicator_erase = [] { note("indicator off"); };
    indicator_draw = [] { note("indicator on"); };
    drag_indicator_erase = [] { note("drag off"); };
    drag_indicator_draw = [] { note("drag on"); };
    cursor_busy(1);
    win_in_procedure = 1;  // raised from inside a window procedure
    make_folder("doc");
    ASSERT_EQ(chdir("doc"), 0);
    char here[PATH_MAX];
    const std::string caller_folder = getcwd(here, sizeof here) ? here : "";

    set_text("An alert over the view");
    struct {
        int guard = -1, busy = -1, depth = -1;
        size_t overlay_calls = 0;
    } during;
    from_the_loop([&] {
        during = {win_in_procedure, busy_cursor, cursor_depth, overlay_calls.size()};
        press_keys("\r");
    });
    EXPECT_EQ(err_alert(0), 0);
    EXPECT_EQ(during.guard, 0) << "the pump reads the keyboard during the alert";
    EXPECT_EQ(during.busy, 0);
    EXPECT_EQ(during.depth, 1);
    EXPECT_EQ(during.overlay_calls, 2u);
    EXPECT_EQ(overlay_calls, (std::vector<std::string>{"indicator off", "drag off", "indicator on", "drag on"}));
    EXPECT_EQ(win_in_procedure, 1);
    EXPECT_EQ(cursor_depth, 0);
    EXPECT_EQ(std::string(getcwd(here, sizeof here) ? here : ""), caller_folder);
    win_in_procedure = 0;

    // Where the window is missing, the overlays come back too.
    overlay_calls.clear();
    write_file(path("quilva4.itf"), "begin: nothing\nwindow: 3\nsize: 10 10\nend\n");
    itf_load(4);
    err_alert(0);
    EXPECT_EQ(overlay_calls, (std::vector<std::string>{"indicator off", "drag off", "indicator on", "drag on"}));
}

} // namespace
