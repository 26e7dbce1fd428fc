// The progress window on the program's own window 17: the title, bars with and without counts, totals,
// advancing within the range, Escape asking for a stop, and the window that an interface re-read reopens
// with its bars where they stood.
#include "ui/progress_window.h"

#include <string>

#include "program_windows_fixture.h"
#include "ui/platform/test_input.h"

namespace {

constexpr int label_reading = 69;   // "Reading"
constexpr int label_vertices = 70;  // "Vertices"
constexpr int label_faces = 71;     // "Faces"

using progress_window_test = program_windows_test;

// The index is not checked here, so callers keep it within 0 to progress_bar_count - 1. The result
// is null for a bar that was never added and after the window closes.
widget* slider(int bar) { return progress_state.bars[static_cast<size_t>(bar)].slider.live(); }
widget* label(int bar) { return progress_state.bars[static_cast<size_t>(bar)].label.live(); }
// Returns -1 when the bar has no slider, so a missing bar fails the comparison instead of reading
// through a null pointer.
double range_max(int bar) { return slider(bar) ? slider(bar)->x_range->max : -1; }

TEST_F(progress_window_test, bars_show_their_labels_with_or_without_counts_and_keep_within_their_range) {
    ASSERT_EQ(progress_open(label_reading, "house.db"), 1);
    // The second request succeeds although its label differs. The title checked below must still
    // be the first one.
    EXPECT_EQ(progress_open(label_faces, nullptr), 1) << "open already: nothing changes";
    ASSERT_NE(itf_window_of(17), nullptr);
    EXPECT_EQ(text_of(progress_state.title.live()), "Reading house.db");

    // A total of 0 still has a length to fill, and no count.
    ASSERT_EQ(progress_add_bar(0, 0, label_vertices, 1), 1);
    EXPECT_EQ(place_of(slider(0)), item_at(17, 10));
    EXPECT_EQ(slider(0)->x_range->min, 0);
    // The range becomes 0 to 1 for a total of 0, so it is never empty. The label shows no number
    // even though the count was asked for.
    EXPECT_EQ(range_max(0), 1);
    EXPECT_EQ(wid_value(slider(0)), 0);
    EXPECT_EQ(text_of(label(0)), "Vertices");
    EXPECT_EQ(place_of(label(0)), item_at(17, 20));

    ASSERT_EQ(progress_add_bar(1, 40, label_faces, 1), 1);
    EXPECT_EQ(text_of(label(1)), "Faces (40)");
    EXPECT_EQ(range_max(1), 40);
    ASSERT_EQ(progress_add_bar(2, 40, label_faces, 0), 1);
    EXPECT_EQ(text_of(label(2)), "Faces");
    // A label number of -1 still leaves a line with empty text, where text_of would give "<no
    // line>" if there were none. The requested count is dropped with it.
    ASSERT_EQ(progress_add_bar(4, 10, -1, 1), 1);
    EXPECT_EQ(text_of(label(4)), "");
    EXPECT_EQ(place_of(slider(4)), item_at(17, 14));
    EXPECT_EQ(progress_add_bar(5, 10, label_faces, 1), 0);
    EXPECT_EQ(progress_add_bar(-1, 10, label_faces, 1), 0);

    // Bar 0 was added with its count switched on but a total of 0. The choice is remembered, so
    // the number appears once the total is 12, while bar 2, added without a count, stays plain.
    progress_set_total(0, 12);
    EXPECT_EQ(range_max(0), 12);
    EXPECT_EQ(text_of(label(0)), "Vertices (12)");
    progress_set_total(2, 8);
    EXPECT_EQ(text_of(label(2)), "Faces");
    progress_set_total(4, 20);
    EXPECT_EQ(text_of(label(4)), "");

    // Steps are relative and the value is held in the range: 30 + 30 = 60 stops at 40, and 40 -
    // 100 = -60 stops at 0.
    progress_advance(1, 30);
    EXPECT_EQ(wid_value(slider(1)), 30);
    progress_advance(1, 30);
    EXPECT_EQ(wid_value(slider(1)), 40);
    progress_advance(1, -100);
    EXPECT_EQ(wid_value(slider(1)), 0);
    // Completion goes to the present maximum, 12, not to the total of 0 the bar was added with.
    progress_complete(0);
    EXPECT_EQ(wid_value(slider(0)), 12);

    // A bar never added, and calls once the window is closed, do nothing.
    progress_advance(3, 5);
    progress_set_total(3, 5);
    progress_complete(3);
    EXPECT_EQ(slider(3), nullptr);
    progress_close(nullptr);
    EXPECT_EQ(progress_state.open, 0);
    EXPECT_EQ(itf_window_of(17), nullptr);
    EXPECT_EQ(progress_add_bar(0, 10, label_vertices, 1), 0);
    progress_advance(0, 5);
    EXPECT_EQ(slider(0), nullptr);

    // Opened again, it starts with no bars and a title of its own.
    ASSERT_EQ(progress_open(label_faces, nullptr), 1);
    EXPECT_EQ(text_of(progress_state.title.live()), "Faces");
    for (int i = 0; i < progress_bar_count; ++i) EXPECT_EQ(slider(i), nullptr) << i;
    progress_close(nullptr);
    // With neither a label nor a name no title widget exists at all, unlike a bar's label of -1,
    // which keeps an empty line.
    ASSERT_EQ(progress_open(-1, nullptr), 1);
    EXPECT_EQ(progress_state.title.live(), nullptr);
}

TEST_F(progress_window_test, escape_asks_for_a_stop_and_the_window_stays_until_its_owner_closes_it) {
    // Closing the window leaves this flag as it is, so the test sets it to 0 itself before relying
    // on it.
    progress_cancel = 0;
    ASSERT_EQ(progress_open(label_reading, "house.db"), 1);
    progress_add_bar(0, 100, label_vertices, 1);
    EXPECT_EQ(win_active(), itf_window_of(17)) << "the window takes the keyboard";
    press_keys("v");
    EXPECT_EQ(progress_cancel, 0);
    press_keys("\x1b");
    EXPECT_EQ(progress_cancel, 1);
    EXPECT_EQ(progress_state.open, 1);
    ASSERT_NE(itf_window_of(17), nullptr);
    progress_close(nullptr);
    EXPECT_EQ(progress_cancel, 1) << "the request outlives the window";
}

TEST_F(progress_window_test, an_interface_reread_reopens_the_shown_bars_where_they_stood) {
    std::string caller = "scene.db";
    ASSERT_EQ(progress_open(label_reading, caller.c_str()), 1);
    progress_add_bar(0, 40, label_vertices, 1);
    // Bar 1 gets its total of 30 only after it was added with 0. The reread must therefore bring
    // back the current total and value, 30 and 15, not the arguments of the first call.
    progress_add_bar(1, 0, label_faces, 1);
    progress_set_total(1, 30);
    progress_advance(0, 20);
    progress_advance(1, 15);
    // Bar 2 is skipped on purpose: the reopened window has to keep each bar under its own index,
    // gaps included.
    progress_add_bar(3, 10, -1, 0);
    caller.assign(64, '#');  // the caller's buffer is long gone
    itf_reload();

    ASSERT_EQ(progress_state.open, 1);
    ASSERT_NE(itf_window_of(17), nullptr);
    EXPECT_EQ(text_of(progress_state.title.live()), "Reading scene.db");
    EXPECT_EQ(wid_value(slider(0)), 20);
    EXPECT_EQ(range_max(0), 40);
    EXPECT_EQ(wid_value(slider(1)), 15);
    EXPECT_EQ(range_max(1), 30);
    EXPECT_EQ(text_of(label(0)), "Vertices (40)");
    EXPECT_EQ(text_of(label(1)), "Faces (30)");
    EXPECT_EQ(wid_value(slider(3)), 0);
    EXPECT_EQ(slider(2), nullptr);
    EXPECT_EQ(slider(4), nullptr);
    // Advancing must act on the new widgets and go on from the restored value: 20 + 20 = 40.
    progress_advance(0, 20);
    EXPECT_EQ(wid_value(slider(0)), 40);

    // In the other language the bars come back in its words.
    msg_load(1);
    ASSERT_EQ(progress_state.open, 1);
    EXPECT_EQ(wid_value(slider(1)), 15);
    // The expected text is looked up after the language changed, so the test does not depend on
    // the wording of the translation.
    EXPECT_EQ(text_of(label(1)), std::string(msg_text(label_faces)) + " (30)");
    EXPECT_EQ(text_of(progress_state.title.live()), std::string(msg_text(label_reading)) + " scene.db");
    progress_close(nullptr);
}

TEST_F(progress_window_test, without_its_window_nothing_opens) {
    // Interface 4 holds window 3 alone, so once it is loaded there is no window 17 to open. The
    // calls after the failed open must then do nothing.
    write_file("quilva4.itf", "begin: nothing\nwindow: 3\nsize: 10 10\nend\n");
    itf_load(4);
    EXPECT_EQ(progress_open(label_reading, "house.db"), 0);
    EXPECT_EQ(progress_add_bar(0, 10, label_vertices, 1), 0);
    progress_advance(0, 3);
    progress_close(nullptr);
    EXPECT_EQ(progress_state.open, 0);
}

} // namespace
