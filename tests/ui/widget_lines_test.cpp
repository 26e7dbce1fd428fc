// Text lines and lists: adding and changing lines, counting, scrolling with a bar, selection and focus.
#include <string>

#include "widget_fixture.h"

namespace {

// The six colours differ from each other and the three backgrounds also from black, so one pixel
// tells in which state a line was drawn, or that it was not drawn.
constexpr int32_t text_colour = 0xFFFFFF, back_colour = 0x000080;
constexpr int32_t sel_text = 0x000000, sel_back = 0xFFFF00;
constexpr int32_t off_text = 0x808080, off_back = 0x404040;

} // namespace

class list_test : public widget_test {
protected:
    // A list of `n` rows 16 high, `pitch` apart, filling a 100 x `h` widget at (10, 10).
    widget* list_of(int n, int h = 100, int pitch = 18, bool editable = false) {
        // The row width equals the widget's. With the defaults, row i starts at 18 x i and leaves
        // a gap of 2 pixels below its 16.
        widget* w = make(WID_TEXT, 10, 10, 100, h);
        for (int i = 0; i < n; ++i) add_row(w, ("row " + std::to_string(i)).c_str(), i * pitch, editable);
        wid_events.clear();
        return w;
    }
    // Gives the index of the new line. The colours are passed text before background for the
    // normal, selected and disabled state in turn.
    int add_row(widget* w, const char* text, int y, bool editable = false, int max_length = 256) {
        return wid_add_line(w, text, 0, y, 100, 16, font, max_length, 2, 1, 0, editable ? 1 : 0, text_colour,
                            back_colour, sel_text, sel_back, off_text, off_back);
    }
    // A vertical bar over 0..1.
    widget* bar() {
        widget* b = make(WID_VSLIDER, 120, 10, 10, 100);
        wid_set_y_range(b, 0, 1, 3);
        b->callbacks.action = note_action;
        wid_events.clear();
        return b;
    }
    // The line of each action the widget got, in order. For a bar the tests use just the number of
    // entries.
    std::vector<int> actions_of(const widget* w) const {
        std::vector<int> out;
        for (const wid_event& e : wid_events)
            if (e.what == "action" && e.w == w) out.push_back(e.line);
        return out;
    }
};

TEST_F(list_test, lines_are_appended_in_order_and_give_their_index) {
    widget* w = make(WID_TEXT, 10, 10, 100, 100);
    EXPECT_EQ(add_row(w, "first", 0), 0);
    EXPECT_EQ(add_row(w, "second", 18), 1);
    // With -1 for width and height the line takes the size of its text in the font, as the checks
    // on w and h below show.
    EXPECT_EQ(wid_add_text(w, "third", 0, 36, -1, -1, font, 3, 1, 2, 3, 4, 5, 6), 2);
    EXPECT_STREQ(wid_line_text(w, 0), "first");
    EXPECT_STREQ(wid_line_text(w, 2), "third");
    // An index past the end or below 0 gives null, while an existing line without text gives an
    // empty string.
    EXPECT_EQ(wid_line_text(w, 3), nullptr);
    EXPECT_EQ(wid_line_text(w, -1), nullptr);
    EXPECT_EQ(w->top_line, w->first_line);
    const text_line* third = wid_line(w, 2);
    EXPECT_EQ(third->w, win_text_width("third", font));
    EXPECT_GT(third->w, 0);
    EXPECT_EQ(third->h, 16);     // the font's line height
    EXPECT_EQ(third->max_length, 256);
    EXPECT_EQ(third->line_flags, LINE_ENABLED);
    EXPECT_EQ(third->saved_caret, 1);
    EXPECT_EQ(third->sel_start, -1);
    // The record keeps its colours background first.
    EXPECT_EQ(third->normal_back, 2);
    EXPECT_EQ(third->normal_text, 1);
    EXPECT_EQ(third->selected_back, 4);
    EXPECT_EQ(third->disabled_text, 5);
    EXPECT_EQ(third->prev, wid_line(w, 1));
    EXPECT_EQ(w->last_line, third);
}

TEST_F(list_test, long_texts_are_cut_to_the_line_and_never_past_its_buffer) {
    // Longer than the 255 characters a line can keep, so each case has something to cut.
    const std::string long_text(400, 'x');
    struct cut_case {
        int max_length;
        size_t kept;
        int stored_max;
    };
    // The maximum includes the terminating zero: 10 keeps 9 characters. Zero, negative and too
    // large values all become 256.
    const std::vector<cut_case> cases = {
        {0, 255, 256}, {-3, 255, 256}, {10, 9, 10}, {256, 255, 256}, {1000, 255, 256},
    };
    widget* w = make(WID_TEXT, 0, 0, 100, 100);
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "max_length " << cases[i].max_length);
        add_row(w, long_text.c_str(), 0, true, cases[i].max_length);
        EXPECT_EQ(std::string(wid_line_text(w, int(i))).size(), cases[i].kept);
        EXPECT_EQ(wid_line(w, int(i))->max_length, cases[i].stored_max);
    }
    wid_set_line_text(w, 2, long_text.c_str(), 3);
    EXPECT_EQ(std::string(wid_line_text(w, 2)).size(), 255u);
    // Null text is stored as an empty string. The line has index 5, after the five cases.
    add_row(w, nullptr, 0);
    EXPECT_STREQ(wid_line_text(w, 5), "");
}

TEST_F(list_test, a_line_wider_than_the_list_is_drawn_cut_to_its_box_and_one_sticking_out_below_is_not_drawn) {
    // Painted black first, so a pixel that is still black shows that nothing was drawn there.
    fill_window(0x000000);
    widget* w = make(WID_TEXT, 10, 10, 50, 40);
    wid_add_line(w, std::string(30, 'W').c_str(), 0, 0, 50, 16, font, 0, 2, 1, 0, 0, text_colour, back_colour,
                 sel_text, sel_back, off_text, off_back);
    // This line ends at 30 + 16 = 46, below the height of 40, so it must be left out entirely
    // rather than cut.
    wid_add_line(w, "low", 0, 30, 50, 16, font, 0, 2, 1, 0, 0, text_colour, back_colour, sel_text, sel_back,
                 off_text, off_back);
    EXPECT_EQ(at(12, 12), uint32_t(back_colour));
    // The widget starts at x 10 and is 50 wide, so 59 is its last column.
    EXPECT_EQ(at(59, 12), uint32_t(back_colour));
    EXPECT_EQ(at(60, 12), 0x000000u);  // the box ends with the line's width
    EXPECT_EQ(at(12, 42), 0x000000u);  // 30 + 16 > 40
    // Its hit box follows the line, not the text.
    EXPECT_EQ(wid_list_line_at(w, 60, 15), 0);
    EXPECT_EQ(wid_list_line_at(w, 61, 15), -1);
}

TEST_F(list_test, changing_a_lines_text_redraws_it_and_calls_text_changed_by_mode) {
    struct text_case {
        const char* text;
        int notify;
        int calls;
    };
    // Mode 1 calls back when a text is given, mode 2 also for null, and mode 3 not at all.
    const std::vector<text_case> cases = {
        {"new", 1, 1}, {"new", 2, 1}, {"new", 3, 0}, {nullptr, 1, 0}, {nullptr, 2, 1},
    };
    widget* w = list_of(2);
    for (const text_case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.text ? c.text : "null") << " notify " << c.notify);
        wid_events.clear();
        wid_set_line_text(w, 1, c.text, c.notify);
        EXPECT_EQ(count("text"), c.calls);
        if (c.calls) {
            EXPECT_EQ(wid_events.back().line, 1);
        }
    }
    // The two null cases came last and left the text as it was.
    EXPECT_STREQ(wid_line_text(w, 1), "new");
    // The switch overrides the mode: 2 would call back otherwise.
    wid_text_callbacks_enabled = 0;
    wid_events.clear();
    wid_set_line_text(w, 1, "x", 2);
    EXPECT_EQ(count("text"), 0);
    wid_set_line_text(w, 9, "x", 2);
    EXPECT_EQ(count("text"), 0);

    // On a button the whole widget repaints.
    widget* b = make(WID_BUTTON, 10, 120, 60, 20);
    wid_add_text(b, "OK", 0, 0, 60, 16, font, 1, text_colour, back_colour, sel_text, sel_back, off_text, off_back);
    wid_events.clear();
    wid_set_line_text(b, 0, "Cancel", 3);
    // Exactly one draw and no text event, as mode 3 is silent.
    EXPECT_EQ(whats(), std::vector<std::string>{"draw"});
}

TEST_F(list_test, line_colours_and_enabling_redraw_the_line_in_its_state) {
    fill_window(0x000000);
    widget* w = list_of(2);
    // The point 12, 12 lies 2 pixels inside the first line, where its background shows.
    EXPECT_EQ(at(12, 12), uint32_t(back_colour));
    wid_enable_line(w, 0, 0);
    EXPECT_EQ(at(12, 12), uint32_t(off_back));
    // Enabled again before the selection, because a disabled line cannot be selected.
    wid_enable_line(w, 0, 1);
    wid_list_select(w, 0);
    EXPECT_EQ(at(12, 12), uint32_t(sel_back));
    // The line is highlighted, so the fourth colour, the selected background, is the one that must
    // appear at once.
    wid_set_line_colours(w, 0, 1, 2, 3, 0x00FF00, 5, 6);
    EXPECT_EQ(at(12, 12), 0x00FF00u);
    const text_line* line = wid_line(w, 0);
    EXPECT_EQ(line->normal_text, 1);
    EXPECT_EQ(line->disabled_back, 6);
    // Hidden: the record changes, nothing is drawn.
    wid_show(w, 0);
    // Painted over after hiding, so a line drawn by the next call would show up against the black.
    fill_window(0x000000);
    wid_set_line_colours(w, 0, 1, 2, 3, 0x0000FF, 5, 6);
    EXPECT_EQ(at(12, 12), 0x000000u);
}

TEST_F(list_test, disabling_the_focused_line_drops_the_focus_and_its_highlight) {
    widget* w = list_of(3, 100, 18, true);
    // Selecting an editable line gives it the focus, which the rest of the test takes away again.
    wid_list_select(w, 1);
    ASSERT_EQ(wid_focus.line, wid_line(w, 1));
    EXPECT_STREQ(wid_focus_text(), "row 1");
    wid_enable_line(w, 1, 0);
    // Widget, line and index are reset together; code that checks one of them can rely on the
    // others.
    EXPECT_EQ(wid_focus.w, nullptr);
    EXPECT_EQ(wid_focus.line, nullptr);
    EXPECT_EQ(wid_focus.index, -1);
    EXPECT_EQ(wid_line(w, 1)->line_flags & LINE_HIGHLIGHTED, 0u);
    EXPECT_EQ(wid_focus_text(), nullptr);
    // A disabled line cannot be selected.
    wid_events.clear();
    EXPECT_EQ(wid_list_select(w, 1), -1);
    EXPECT_TRUE(wid_events.empty());
}

TEST_F(list_test, visible_rows_count_whole_lines_and_a_last_one_that_fits) {
    struct count_case {
        int h, pitch, line_h, lines;
        int visible;
    };
    // Each full pitch in the height counts one line, and a remainder at least as high as a line
    // counts one more. The result is not limited to the lines present: a single line in a list
    // with room for six still gives 6. A height of zero or less gives 0.
    const std::vector<count_case> cases = {
        {100, 18, 16, 10, 5},  // 100 = 5 x 18 + 10, and 10 < 16
        {100, 20, 16, 10, 5},  // exactly
        {100, 18, 10, 10, 6},  // the rest of 10 holds a line 10 high
        {100, 18, 16, 1, 6},   // one line: its height is the pitch (100 = 6 x 16 + 4)
        {100, 0, 16, 4, 6},    // lines at one y: as far apart as they are high
        {100, -5, 16, 4, 6},
        {100, 0, 0, 4, 4},     // no height at all: every line counts
        {0, 18, 16, 3, 0},
        {-40, 18, 16, 3, 0},
    };
    for (const count_case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.h << " high, " << c.pitch << " apart, lines " << c.line_h << " x "
                                        << c.lines);
        widget* w = make(WID_TEXT, 0, 0, 100, c.h);
        for (int i = 0; i < c.lines; ++i)
            wid_add_line(w, "r", 0, i * c.pitch, 100, c.line_h, font, 0, 2, 1, 0, 0, 0, 0, 0, 0, 0, 0);
        int count = -1, visible = -1;
        // The result and the second output are the same number; both are checked. They start at -1
        // so that an output left unwritten is noticed.
        EXPECT_EQ(wid_list_counts(w, &count, &visible), c.visible);
        EXPECT_EQ(count, c.lines);
        EXPECT_EQ(visible, c.visible);
        wid_destroy(&w);
    }
}

TEST_F(list_test, a_list_with_no_lines_answers_nothing_and_does_nothing) {
    widget* w = list_of(0);
    widget* b = bar();
    int count = -1, visible = -1;
    EXPECT_EQ(wid_list_counts(w, &count, &visible), 0);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(visible, 0);
    EXPECT_EQ(wid_list_top_index(w), -1);
    EXPECT_EQ(wid_list_line_at(w, 20, 20), -1);
    EXPECT_EQ(wid_list_select(w, 0), -1);
    // None of these calls may touch the list or the bar: the recorder, which also notes the bar's
    // callbacks, has to stay empty.
    wid_list_set_top(w, 0);
    wid_list_scroll_to(w, b, 0, 2);
    wid_list_reveal(w, b, 0);
    wid_list_unhighlight(w);
    EXPECT_EQ(wid_list_selected_index(w), -1);
    EXPECT_TRUE(wid_events.empty());
    // Other kinds are no lists.
    widget* label = make(WID_LABEL);
    wid_add_text(label, "a", 0, 0, 10, 10, font, 2, 0, 0, 0, 0, 0, 0);
    // Both outputs may be null when just the result is wanted.
    EXPECT_EQ(wid_list_counts(label, nullptr, nullptr), 0);
    EXPECT_EQ(wid_list_top_index(label), -1);
}

TEST_F(list_test, setting_the_top_line_scrolls_by_whole_lines_at_both_ends) {
    widget* w = list_of(10);
    wid_list_set_top(w, 3);
    EXPECT_EQ(wid_list_top_index(w), 3);
    // The scroll offset is the y of the new top line: 3 x 18 = 54.
    EXPECT_EQ(w->scroll_px, 54);
    EXPECT_EQ(count("draw"), 1);
    // The line already on top, one past the end and one below 0 are each ignored without a redraw.
    wid_list_set_top(w, 3);
    wid_list_set_top(w, 10);
    wid_list_set_top(w, -1);
    EXPECT_EQ(count("draw"), 1);
    EXPECT_EQ(wid_list_top_index(w), 3);
    // The last line may become the top one, at 9 x 18 = 162; setting the top does not stop at the
    // last full page.
    wid_list_set_top(w, 9);
    EXPECT_EQ(w->scroll_px, 162);
    wid_list_set_top(w, 0);
    EXPECT_EQ(w->scroll_px, 0);
}

TEST_F(list_test, scrolling_with_a_bar_puts_it_at_1_for_the_first_line_and_0_within_the_last_page) {
    struct scroll_case {
        int n;
        double bar;
    };
    // 10 lines, 5 visible: the bar counts from 1 at the top to 0 at the end.
    const std::vector<scroll_case> cases = {
        {3, 0.99 - 3.0 / 6.0}, {0, 1.0}, {5, 0.0}, {1, 0.99 - 1.0 / 6.0}, {9, 0.0},
    };
    widget* w = list_of(10);
    widget* b = bar();
    for (const scroll_case& c : cases) {
        SCOPED_TRACE(testing::Message() << "line " << c.n);
        wid_events.clear();
        wid_list_scroll_to(w, b, c.n, 1);
        EXPECT_EQ(wid_list_top_index(w), c.n);
        EXPECT_DOUBLE_EQ(wid_y_value(b), c.bar);
        // The action comes once per scroll, also when the bar's value is 0.
        EXPECT_EQ(actions_of(b).size(), 1u);
    }
    // The same top line again moves nothing and tells nothing, whatever the mode.
    wid_events.clear();
    wid_list_scroll_to(w, b, 9, 2);
    EXPECT_TRUE(wid_events.empty());
    // Notify 3: the bar moves silently.
    wid_list_scroll_to(w, b, 0, 3);
    EXPECT_EQ(wid_y_value(b), 1.0);
    EXPECT_TRUE(actions_of(b).empty());
    wid_list_scroll_to(w, nullptr, 4, 1);
    EXPECT_EQ(wid_list_top_index(w), 0);  // a bar is needed
}

TEST_F(list_test, revealing_a_hidden_line_moves_the_bar_and_one_already_shown_changes_nothing) {
    widget* w = list_of(10);
    widget* b = bar();
    // The bar starts at 0 and must stay there, although the list itself stands at its top.
    wid_list_reveal(w, b, 2);  // rows 0-4 show
    EXPECT_TRUE(wid_events.empty());
    EXPECT_EQ(wid_y_value(b), 0.0);

    wid_list_reveal(w, b, 7);  // within the last page
    EXPECT_EQ(wid_y_value(b), 0.0);
    EXPECT_EQ(actions_of(b).size(), 1u);  // called although the bar did not move
    wid_events.clear();
    wid_list_reveal(w, b, 3);
    EXPECT_TRUE(wid_events.empty());

    wid_list_set_top(w, 5);
    wid_events.clear();
    wid_list_reveal(w, b, 4);
    EXPECT_DOUBLE_EQ(wid_y_value(b), 1.0 - 4.0 / 9.0);
    EXPECT_EQ(actions_of(b).size(), 1u);
    wid_list_reveal(w, b, 0);
    EXPECT_EQ(wid_y_value(b), 1.0);
    EXPECT_EQ(actions_of(b).size(), 2u);
    // The list is scrolled by the bar's action, not here.
    EXPECT_EQ(wid_list_top_index(w), 5);
    // With actions switched off the bar still moves to its new value but its callback stays
    // silent.
    wid_callbacks_enabled = 0;
    wid_list_set_top(w, 0);
    wid_events.clear();
    wid_list_reveal(w, b, 9);
    EXPECT_EQ(wid_y_value(b), 0.0);
    EXPECT_TRUE(actions_of(b).empty());
    wid_list_reveal(w, b, 10);  // no such line
    EXPECT_TRUE(wid_events.empty());
}

TEST_F(list_test, selecting_highlights_one_line_and_a_second_click_still_reports_it) {
    fill_window(0x000000);
    widget* w = list_of(4);
    // Set by hand because no input runs in this test; the action callback reports this position.
    wid_pointer = {20, 30};
    EXPECT_EQ(wid_list_select(w, 1), 1);
    EXPECT_EQ(wid_list_selected_index(w), 1);
    EXPECT_EQ(w->selected_line, wid_line(w, 1));
    // Row 1 starts at 10 + 18, and 2 more pixels reach its background.
    EXPECT_EQ(at(12, 10 + 18 + 2), uint32_t(sel_back));
    EXPECT_EQ(wid_events, (std::vector<wid_event>{{"action", w, 20, 30, 1}}));
    // Selecting the line already selected calls the action again, so a repeated choice reaches the
    // program.
    wid_list_select(w, 1);
    EXPECT_EQ(actions_of(w), (std::vector<int>{1, 1}));
    wid_list_select(w, 3);
    EXPECT_EQ(wid_line(w, 1)->line_flags & LINE_HIGHLIGHTED, 0u);
    EXPECT_EQ(at(12, 10 + 18 + 2), uint32_t(back_colour));
    EXPECT_EQ(wid_list_selected_index(w), 3);
    EXPECT_EQ(wid_focus.w, nullptr);  // plain lines take no focus
    wid_callbacks_enabled = 0;
    wid_list_select(w, 2);
    EXPECT_EQ(actions_of(w), (std::vector<int>{1, 1, 3}));
    EXPECT_EQ(wid_list_selected_index(w), 2);
    wid_list_unhighlight(w);
    EXPECT_EQ(wid_list_selected_index(w), -1);
    EXPECT_EQ(wid_line(w, 2)->line_flags & LINE_HIGHLIGHTED, 0u);
    // A line of another widget is never selected here.
    widget* other = list_of(1);
    // The line belongs to the other list, so the call must leave its flags alone.
    wid_list_select_line(w, wid_line(other, 0));
    EXPECT_EQ(wid_line(other, 0)->line_flags & LINE_HIGHLIGHTED, 0u);
}

TEST_F(list_test, an_editable_line_takes_the_focus_from_the_line_before_it) {
    widget* a = list_of(2, 100, 18, true);
    widget* b = list_of(2, 100, 18, true);
    // Gives the line a caret of its own, which the focus must take over when it arrives.
    wid_line(b, 1)->saved_caret = 4;
    wid_list_select(a, 0);
    EXPECT_EQ(wid_focus.w, a);
    EXPECT_EQ(wid_focus.index, 0);
    EXPECT_EQ(wid_is_pressed(a), 1);
    // A text selection is put in by hand, so that losing the focus can be seen to clear it.
    wid_line(a, 0)->sel_start = 0;
    wid_line(a, 0)->sel_end = 2;
    wid_list_select(b, 1);
    EXPECT_EQ(wid_focus.w, b);
    EXPECT_EQ(wid_focus.line, wid_line(b, 1));
    EXPECT_EQ(wid_focus.index, 1);
    EXPECT_EQ(wid_focus.caret, 4);
    // The pressed state follows the focus from one list to the other.
    EXPECT_EQ(wid_is_pressed(a), 0);
    EXPECT_EQ(wid_is_pressed(b), 1);
    EXPECT_EQ(wid_line(a, 0)->sel_start, -1);
    EXPECT_EQ(wid_line(a, 0)->line_flags & LINE_HIGHLIGHTED, 0u);
    // The focused line keeps its highlight when another line of its list is selected.
    add_row(b, "plain", 36, false);
    wid_list_select(b, 2);
    // A list can so have two highlighted lines: the one with the focus and the plain one selected.
    EXPECT_EQ(wid_line(b, 1)->line_flags & LINE_HIGHLIGHTED, LINE_HIGHLIGHTED);
    EXPECT_EQ(wid_focus.line, wid_line(b, 1));
    // Takes the highlight from the plain line and spares the focused one.
    wid_list_unhighlight(b);
    EXPECT_EQ(wid_line(b, 1)->line_flags & LINE_HIGHLIGHTED, LINE_HIGHLIGHTED);
    EXPECT_EQ(wid_line(b, 2)->line_flags & LINE_HIGHLIGHTED, 0u);
}

TEST_F(list_test, the_line_under_the_point_counts_from_the_top_line_with_both_edges) {
    widget* w = list_of(10);
    struct at_case {
        int x, y;
        int line;
    };
    // Row 0 covers y 10 to 26 and x 10 to 110, both ends included. At y 27 the point is in the gap
    // between rows, and row 1 begins at 28.
    const std::vector<at_case> cases = {
        {10, 10, 0}, {110, 26, 0}, {50, 27, -1}, {50, 28, 1}, {9, 15, -1}, {111, 15, -1}, {50, 10 + 4 * 18, 4},
    };
    for (const at_case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        EXPECT_EQ(wid_list_line_at(w, c.x, c.y), c.line);
    }
    wid_list_set_top(w, 3);
    EXPECT_EQ(wid_list_line_at(w, 10, 10), 3);
    EXPECT_EQ(wid_list_line_at(w, 50, 28), 4);
    EXPECT_EQ(wid_list_line_at(w, 50, 10 - 18), -1);  // lines above the top do not count
    // Activating a second window leaves the list's own window inactive, and its lines can no
    // longer be hit there.
    window_rec* other = open(50, 50, 0, 220, 60);
    win_activate(other);
    EXPECT_EQ(wid_list_line_at(w, 10, 10), -1);
    EXPECT_EQ(wid_list_line_at(nullptr, 10, 10), -1);
}

TEST_F(list_test, destroying_a_list_gives_its_lines_back_for_the_next_list) {
    widget* w = list_of(60);
    // Sixty lines are more than one block of the pool holds, so a second block is in use.
    EXPECT_EQ(wid_line_pool.live, 60);
    EXPECT_EQ(wid_line_pool.block_count, 2);
    // Leaves a highlight on one of the lines, so that the records go back to the pool with a flag
    // set.
    wid_list_select(w, 10);
    wid_destroy(&w);
    EXPECT_EQ(wid_line_pool.live, 0);
    widget* again = list_of(3);
    // The blocks were kept when the lines went back, and the new list takes its lines from them.
    EXPECT_EQ(wid_line_pool.block_count, 2);
    EXPECT_EQ(wid_line(again, 0)->line_flags, LINE_ENABLED);  // nothing of the old lines stays
    // The last line must end the chain, whatever its record was linked to before.
    EXPECT_EQ(wid_line(again, 2)->next, nullptr);
    EXPECT_STREQ(wid_line_text(again, 2), "row 2");
}

TEST_F(list_test, double_click_on_request_follows_the_action_switch) {
    widget* w = list_of(2);
    wid_pointer = {1, 2};
    wid_call_double_click(w, 1);
    EXPECT_EQ(wid_events, (std::vector<wid_event>{{"double", w, 1, 2, 1}}));
    // The action switch silences double clicks as well, so the second call adds no event.
    wid_callbacks_enabled = 0;
    wid_call_double_click(w, 0);
    EXPECT_EQ(wid_events.size(), 1u);
    int x = 0, y = 0;
    wid_last_pointer(&x, &y);
    EXPECT_EQ(x, 1);
    EXPECT_EQ(y, 2);
}
