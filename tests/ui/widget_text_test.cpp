// Text fields: editing keys, insertion rules, caret and selection, the clipboard, the character under the
// pointer, focus moves, and the focused line as drawn.
#include <cstring>

#include "core/strings.h"
#include "widget_input_fixture.h"

namespace {

// Not keys: the clipboard operations, in the table with the keys.
constexpr int op_copy = -1, op_cut = -2, op_paste = -3;

// One row of the editing table. The defaults describe an accepted key in an empty-handed field:
// caret at 0, no selection, no beep, no report. A row spells out just what differs, in the order
// of the declarations, since designated initializers may not be reordered.
struct edit_case {
    // Becomes part of the test's name, so it has to be unique in the table and made of letters,
    // digits and underscores.
    const char* name;
    const char* text;
    int caret = 0;
    // A selection runs from sel_a up to but not including sel_b: 1 and 3 in "abcd" cover "bc". -1
    // in both stands for no selection.
    int sel_a = -1, sel_b = -1;
    bool numeric = false;
    int max_length = 32;
    bool shift = false;
    // Also the expected clipboard afterwards when want_clipboard is null.
    const char* clipboard = "";
    const char* shortened = nullptr;  // the line's text replaced after the caret and selection were set
    // A character code, a key code, a two-byte character with its first byte in the high half, or
    // one of the negative op_ values.
    int key = 0;
    const char* want_text = nullptr;  // null: unchanged
    // Unlike want_text this has no "unchanged" default: a row whose caret stays at 3 has to say 3,
    // or the check is made against 0.
    int want_caret = 0;
    int want_a = -1, want_b = -1;
    int result = 1;
    int beeps = 0;
    // Counted apart from the result. Backspace at 0 changes nothing and still expects one call,
    // while a cut changes the text and expects none.
    int changed = 0;                  // text_changed calls
    const char* want_clipboard = nullptr;  // null: unchanged
};

// Lengths count bytes, so 0xA1B2 is stored as A1 B2 and moves the caret by 2. With room for 4,
// "abc" has one place left and refuses it; "abcd" with one character selected frees one place,
// which is still too few, and keeps its selection. Literals such as "a\xE9" "b" are split because
// a hex escape swallows the hex digits after it: "\xE9b" would be read as one character.
const edit_case edit_cases[] = {
    {.name = "backspace_at_0_removes_nothing_and_still_reports", .text = "abc", .key = 8, .changed = 1},
    {.name = "backspace", .text = "abc", .caret = 2, .key = 8, .want_text = "ac", .want_caret = 1, .changed = 1},
    {.name = "backspace_deletes_only_the_selection", .text = "abcd", .caret = 3, .sel_a = 1, .sel_b = 3, .key = 8,
     .want_text = "ad", .want_caret = 1, .changed = 1},
    {.name = "kill_to_the_end_of_the_line", .text = "hello", .caret = 2, .key = 11, .want_text = "he",
     .want_caret = 2, .changed = 1},
    {.name = "delete_at_the_caret", .text = "abc", .caret = 1, .key = 330, .want_text = "ac", .want_caret = 1,
     .changed = 1},
    {.name = "delete_at_the_end", .text = "abc", .caret = 3, .key = 330, .want_caret = 3, .changed = 1},
    {.name = "alt_d_at_a_word_followed_by_a_blank_keeps_the_blank", .text = "foo bar", .key = 448,
     .want_text = " bar", .changed = 1},
    {.name = "alt_d_on_a_blank_takes_the_word_after_it", .text = "foo bar", .caret = 3, .key = 448,
     .want_text = "foo", .want_caret = 3, .changed = 1},
    {.name = "alt_d_with_a_selection_takes_only_the_selection", .text = "foo bar", .caret = 2, .sel_a = 1,
     .sel_b = 2, .key = 448, .want_text = "fo bar", .want_caret = 1, .changed = 1},
    {.name = "a_letter_in_a_numeric_field_is_refused_without_a_beep", .text = "12", .caret = 2, .numeric = true,
     .key = 'a', .want_caret = 2, .result = 0},
    {.name = "a_digit_in_a_numeric_field", .text = "12", .caret = 1, .numeric = true, .key = '5',
     .want_text = "152", .want_caret = 2, .changed = 1},
    {.name = "a_comma_in_a_numeric_field_is_a_point", .text = "12", .caret = 2, .numeric = true, .key = ',',
     .want_text = "12.", .want_caret = 3, .changed = 1},
    {.name = "a_control_character_is_refused", .text = "ab", .caret = 1, .key = 5, .want_caret = 1, .result = 0},
    {.name = "an_accented_letter", .text = "ab", .caret = 1, .key = 0xE9, .want_text = "a\xE9"
                                                                                      "b",
     .want_caret = 2, .changed = 1},
    {.name = "a_full_field_beeps", .text = "abcd", .caret = 4, .max_length = 4, .key = 'x', .want_caret = 4,
     .result = 0, .beeps = 1},
    {.name = "a_full_field_takes_a_letter_over_its_selection", .text = "abcd", .caret = 3, .sel_a = 1, .sel_b = 3,
     .max_length = 4, .key = 'x', .want_text = "axd", .want_caret = 2, .changed = 1},
    {.name = "a_two_byte_character", .text = "ab", .caret = 1, .key = 0xA1B2, .want_text = "a\xA1\xB2"
                                                                                            "b",
     .want_caret = 3, .changed = 1},
    {.name = "a_two_byte_character_needs_two_places", .text = "abc", .caret = 3, .max_length = 4, .key = 0xA1B2,
     .want_caret = 3, .result = 0, .beeps = 1},
    {.name = "a_two_byte_character_over_a_selection_that_frees_too_little_keeps_it", .text = "abcd", .caret = 3,
     .sel_a = 2, .sel_b = 3, .max_length = 4, .key = 0xA1B2, .want_caret = 3, .want_a = 2, .want_b = 3,
     .result = 0, .beeps = 1},
    {.name = "a_two_byte_character_is_refused_in_a_numeric_field", .text = "1", .caret = 1, .numeric = true,
     .key = 0xA1B2, .want_caret = 1, .result = 0},
    {.name = "a_two_byte_code_without_bit_7_or_5_is_refused", .text = "ab", .key = 0x41B2, .result = 0},
    {.name = "a_two_byte_code_with_a_zero_second_byte_is_refused", .text = "ab", .key = 0xA100, .result = 0},
    {.name = "left_with_a_selection_goes_to_its_start", .text = "hello", .caret = 4, .sel_a = 1, .sel_b = 4,
     .key = 260, .want_caret = 1},
    {.name = "right_with_shift_extends", .text = "hello", .caret = 2, .shift = true, .key = 261, .want_caret = 3,
     .want_a = 2, .want_b = 3},
    {.name = "right_with_shift_shrinks_a_selection_from_its_start", .text = "hello", .caret = 1, .sel_a = 1,
     .sel_b = 4, .shift = true, .key = 261, .want_caret = 2, .want_a = 2, .want_b = 4},
    {.name = "home", .text = "hello", .caret = 3, .key = 262, .want_caret = 0},
    {.name = "home_with_shift", .text = "hello", .caret = 3, .shift = true, .key = 262, .want_caret = 0,
     .want_a = 0, .want_b = 3},
    {.name = "end_with_shift", .text = "hello", .caret = 1, .shift = true, .key = 347, .want_caret = 5,
     .want_a = 1, .want_b = 5},
    {.name = "end_stops_below_the_last_place_of_the_field", .text = "hello", .max_length = 5, .key = 347,
     .want_caret = 4},
    {.name = "tab_without_its_hook_is_refused", .text = "ab", .key = 9, .result = 0},
    {.name = "copy", .text = "hello", .caret = 4, .sel_a = 1, .sel_b = 4, .key = op_copy, .want_caret = 4,
     .want_a = 1, .want_b = 4, .want_clipboard = "ell"},
    {.name = "copy_without_a_selection", .text = "hello", .clipboard = "old", .key = op_copy, .result = 0},
    {.name = "cut", .text = "hello", .caret = 4, .sel_a = 1, .sel_b = 4, .key = op_cut, .want_text = "ho",
     .want_caret = 1, .want_clipboard = "ell"},
    {.name = "paste", .text = "hello", .caret = 2, .clipboard = "XY", .key = op_paste, .want_text = "heXYllo",
     .want_caret = 4, .changed = 1},
    {.name = "paste_over_a_selection", .text = "hello", .caret = 4, .sel_a = 1, .sel_b = 4, .clipboard = "XYZ",
     .key = op_paste, .want_text = "hXYZo", .want_caret = 4, .changed = 1},
    {.name = "paste_to_the_full_length", .text = "hello", .caret = 3, .sel_a = 1, .sel_b = 3, .max_length = 6,
     .clipboard = "XYZ", .key = op_paste, .want_text = "hXYZlo", .want_caret = 4, .changed = 1},
    {.name = "a_pasted_tab_is_refused", .text = "hello", .caret = 4, .sel_a = 1, .sel_b = 4, .clipboard = "a\tb",
     .key = op_paste, .want_caret = 4, .want_a = 1, .want_b = 4, .result = 0},
    {.name = "a_paste_too_long_for_the_field_is_refused_with_the_selection_kept", .text = "hello", .caret = 2,
     .sel_a = 1, .sel_b = 2, .max_length = 6, .clipboard = "XYZ", .key = op_paste, .want_caret = 2, .want_a = 1,
     .want_b = 2, .result = 0, .beeps = 1},
    {.name = "letters_pasted_into_a_numeric_field_are_refused", .text = "12", .numeric = true, .clipboard = "3a",
     .key = op_paste, .result = 0},
    {.name = "an_empty_clipboard_pastes_nothing", .text = "ab", .caret = 1, .key = op_paste, .want_caret = 1},
    {.name = "a_caret_left_past_a_shortened_text", .text = "abcdefghij", .caret = 8, .shortened = "abc", .key = 8,
     .want_text = "ab", .want_caret = 2, .changed = 1},
    {.name = "a_selection_left_past_a_shortened_text", .text = "abcdefghij", .caret = 9, .sel_a = 5, .sel_b = 9,
     .shortened = "abc", .key = 'x', .want_text = "abcx", .want_caret = 4, .changed = 1},
    {.name = "a_selection_reaching_past_a_shortened_text", .text = "abcdefghij", .caret = 9, .sel_a = 1,
     .sel_b = 9, .shortened = "abc", .key = 330, .want_text = "a", .want_caret = 1, .changed = 1},
};

// GoogleTest finds this by the argument's type. Without it a failing row would be shown as the raw
// bytes of the struct.
void PrintTo(const edit_case& c, std::ostream* os) { *os << c.name; }

// The first half of the parameter is a table row, the second picks the installer or the renderer,
// so a row has to give the same outcome under both.
class editing : public widget_input_test, public testing::WithParamInterface<std::tuple<edit_case, bool>> {};

} // namespace

TEST_P(editing, gives_the_text_caret_selection_and_result) {
    const auto& [c, installer] = GetParam();
    // Chosen before the field is made, so that creating, selecting and editing it run under the
    // same choice.
    if (installer) use_installer();
    // Made empty and filled in a second step: given at creation with max_length 4, "abcd" would
    // lose its last letter and the full-field rows would test a field with room left.
    widget* list = make_field("", 10, 10, 120, c.max_length, c.numeric);
    // As typed: a new line keeps one place less than the field takes.
    wid_set_line_text(list, 0, c.text, 3);
    ASSERT_EQ(wid_list_select(list, 0), 0);
    wid_text_editing_on();
    // Kept for the checks below, which read the text and selection from this line after the
    // operation has run.
    text_line* line = wid_line(list, 0);
    ASSERT_EQ(wid_focus_line(), line);
    // Caret and selection are written straight into the state after the line was selected, so the
    // row's own values are what the operation meets.
    wid_focus.caret = c.caret;
    line->sel_start = c.sel_a;
    line->sel_end = c.sel_b;
    // Copied for rows with an empty clipboard as well, because wid_clipboard is shared and would
    // otherwise still hold what was put there before.
    text_copy(wid_clipboard.data(), c.clipboard, int(wid_clipboard.size()));
    // Has to follow the caret and selection, which are meant to point past the new text. With
    // "abc", a caret of 8 acts as 3, so Backspace gives "ab"; a selection of 1 to 9 acts as 1 to
    // 3, so Delete leaves "a"; one of 5 to 9 covers nothing, and 'x' is appended.
    if (c.shortened) wid_set_line_text(list, 0, c.shortened, 3);
    if (c.shift) hold_shift(true);
    // Events and beeps from the set-up are dropped here, so the counts below belong to the one
    // operation under test.
    wid_events.clear();
    backend().beeps.clear();
    int result = 0;
    // The clipboard operations have functions of their own and do not pass through wid_text_key.
    // Their negative values cannot collide with a key in the table.
    switch (c.key) {
    case op_copy: result = wid_text_copy(); break;
    case op_cut: result = wid_text_cut(); break;
    case op_paste: result = wid_text_paste(); break;
    default: result = wid_text_key(c.key); break;
    }
    EXPECT_EQ(result, c.result);
    // The expected text falls back in two steps: want_text, then the shortened text, then the text
    // the row began with. Both sides are made strings because comparing char pointers would
    // compare addresses.
    EXPECT_EQ(std::string(line->text.data()), std::string(c.want_text ? c.want_text : c.shortened ? c.shortened : c.text));
    EXPECT_EQ(wid_focus.caret, c.want_caret);
    // Checked for refused operations too: a paste that does not fit must leave the old selection
    // standing, so the user loses nothing.
    EXPECT_EQ(line->sel_start, c.want_a);
    EXPECT_EQ(line->sel_end, c.want_b);
    // The rows expect a beep for lack of room. A character of the wrong kind, such as a letter in
    // a numeric field, is refused silently.
    EXPECT_EQ(int(backend().beeps.size()), c.beeps);
    EXPECT_EQ(count("text"), c.changed);
    // A copy without a selection must leave the earlier contents alone: "old" is still there
    // afterwards.
    EXPECT_EQ(std::string(wid_clipboard.data()), std::string(c.want_clipboard ? c.want_clipboard : c.clipboard));
    for (const wid_event& e : wid_events)
        if (e.what == "text") {
            EXPECT_EQ(e.line, 0);
        }
}

// Combine runs the whole table twice, once for each value of the bool.
INSTANTIATE_TEST_SUITE_P(cases, editing, testing::Combine(testing::ValuesIn(edit_cases), testing::Bool()),
                         [](const testing::TestParamInfo<editing::ParamType>& info) {
                             // The suffix keeps the two runs of a row apart, as in
                             // backspace_renderer and backspace_installer; duplicate names are
                             // rejected by GoogleTest.
                             return std::string(std::get<0>(info.param).name) +
                                    (std::get<1>(info.param) ? "_installer" : "_renderer");
                         });

// The conditions are met one after another, with the same key tried in between, so a refusal can
// be traced to the one still missing.
TEST_F(widget_input_test, keys_reach_only_a_focused_field_of_the_active_window_with_editing_on) {
    widget* list = make_field("ab");
    EXPECT_EQ(wid_text_key('x'), 0);  // no focus
    wid_list_select(list, 0);
    EXPECT_EQ(wid_text_key('x'), 0);  // editing off
    wid_text_editing_on();
    // Focus and editing are both in place by now, so the refusal comes from the negative code
    // itself.
    EXPECT_EQ(wid_text_key(-5), 0);
    window_rec* other = open(40, 30, 0, 250, 60);
    win_activate(other);
    // The list keeps its focus while another window is active; the key is refused all the same and
    // works again once win is active.
    EXPECT_EQ(wid_text_key('x'), 0);
    win_activate(win);
    // Puts the caret behind "ab", so the 'x' is appended.
    wid_focus.caret = 2;
    EXPECT_EQ(wid_text_key('x'), 1);
    EXPECT_STREQ(wid_focus_text(), "abx");
    // Without focus every operation is refused or does nothing.
    wid_destroy(&list);
    // Destroying the list must also end its focus. The calls from here on would otherwise work on
    // a line that no longer exists.
    EXPECT_EQ(wid_text_key('y'), 0);
    EXPECT_EQ(wid_text_edit_key('y'), 0);
    EXPECT_EQ(wid_text_paste(), 0);
    EXPECT_EQ(wid_text_copy(), 0);
    // The last three calls have no result to check. They pass by returning without a focused line.
    wid_text_set_caret(3, 1);
    wid_text_select_all();
    wid_text_caret_at_pointer();
}

TEST_F(widget_input_test, keys_typed_through_the_window_procedures_edit_the_focused_field) {
    // The link under test: the window hands its key codes to the text field code, so Alt+d arrives
    // here as a code already combined by the input layer.
    win->on_key = [](window_rec*, int code) { wid_text_key(code); };
    widget* list = make_field("");
    wid_list_select(list, 0);
    wid_text_editing_on();
    test_type("foo Bar");
    // The typed keys wait in a queue until they are pumped, so the text can be read only after
    // this.
    ASSERT_TRUE(test_pump_all());
    EXPECT_STREQ(wid_focus_text(), "foo Bar");
    // Home, then Alt+d takes the first word.
    test_key_down(key_home);
    test_key_up(key_home);
    // Alt goes down before the d and comes up after it; in another order the d would be typed as a
    // letter.
    test_key_down(key_alt);
    test_key_down(key_d);
    test_key_up(key_d);
    test_key_up(key_alt);
    ASSERT_TRUE(test_pump_all());
    EXPECT_STREQ(wid_focus_text(), " Bar");
    EXPECT_EQ(wid_focus.caret, 0);
    // Four keystrokes at caret 0, in front of " Bar": three letters, then a backspace that takes
    // the second accented one away again. The first escape ends at the t, which is no hex digit.
    test_type("\xE9t\xE9\b");
    ASSERT_TRUE(test_pump_all());
    EXPECT_STREQ(wid_focus_text(), "\xE9t Bar");
    // Seven characters of "foo Bar", one for Alt+d and four for the last string make 12. Home
    // moves the caret without changing the text and adds none.
    EXPECT_EQ(count("text"), 12);
}

TEST_F(widget_input_test, a_click_places_the_caret_by_the_two_thirds_rule) {
    // Characters 6 pixels wide from x 10: the caret goes after one once the pointer is 4 pixels into it.
    const struct {
        // At x 13 the pointer is 3 pixels into character 0, so the caret stays before it; at 14 it
        // is 4 pixels in and the caret goes to 1. At 43 it is 33 pixels from the start, 3 into
        // character 5, giving 5. Beyond the text, as at 100, the caret stops at the end.
        int x, caret;
    } cases[] = {{10, 0}, {13, 0}, {14, 1}, {19, 1}, {20, 2}, {43, 5}, {44, 6}, {100, 6}};
    make_field("abcdef");
    wid_text_editing_on();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.x);
        test_advance_ms(1000);  // no double clicks
        click(c.x, 15);
        // The field was not selected beforehand: the click itself has to give it the focus.
        ASSERT_NE(wid_focus_line(), nullptr);
        EXPECT_EQ(wid_focus.caret, c.caret);
        // A plain click must not leave an empty selection behind, for example 2 to 2; no selection
        // is stored as -1.
        EXPECT_EQ(wid_focus_line()->sel_start, -1);
    }
}

// The three parts share one field and build on each other: the caret set to 1 by the first press
// is the fixed end in the last part too.
TEST_F(widget_input_test, a_drag_selects_from_the_caret_and_shift_extends_a_click) {
    make_field("abcdef");
    wid_text_editing_on();
    // x 16 is 6 pixels from the start, exactly at character 1, so the press puts the caret at 1.
    // The poll after each step lets the press be handled before the pointer moves on.
    move(16, 15);
    press();
    polls(1);
    // 25 pixels from the start is 1 pixel into character 4, below the 4 it takes to pass it, so
    // the selection ends at 4.
    move(35, 15);
    polls(1);
    release();
    polls(1);
    text_line* line = wid_focus_line();
    ASSERT_NE(line, nullptr);
    // The caret stays where the button went down; the drag moves the other end of the selection.
    EXPECT_EQ(wid_focus.caret, 1);
    EXPECT_EQ(line->sel_start, 1);
    EXPECT_EQ(line->sel_end, 4);
    // Dragged back over the caret, nothing is selected.
    test_advance_ms(1000);
    move(16, 15);
    press();
    polls(1);
    // 2 pixels from the start gives position 0, so the selection now lies before the caret, from 0
    // to 1. Moving back to 16 closes it to 1 and 1, which has to be stored as none.
    move(12, 15);
    polls(1);
    move(16, 15);
    polls(1);
    release();
    polls(1);
    EXPECT_EQ(line->sel_start, -1);
    // A click with Shift held selects from the caret to the pointer.
    test_advance_ms(1000);
    hold_shift(true);
    // 30 pixels from the start is the left edge of character 5. With Shift the click moves the
    // selection's end there and leaves the caret at 1.
    click(40, 15);
    EXPECT_EQ(wid_focus.caret, 1);
    EXPECT_EQ(line->sel_start, 1);
    EXPECT_EQ(line->sel_end, 5);
}

TEST_F(widget_input_test, a_double_click_on_the_focused_line_selects_its_whole_text) {
    make_field("abcdef");
    wid_text_editing_on();
    // The first click gives the focus. The second comes at the same place with no time passed on
    // the virtual clock, so the two form a double click.
    click(30, 15);
    click(30, 15);
    text_line* line = wid_focus_line();
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->sel_start, 0);
    EXPECT_EQ(line->sel_end, 6);
    // Selecting the text does not replace the double click's own callback, which is still called
    // once.
    EXPECT_EQ(count("double"), 1);
}

namespace {

// A window of three editable lists and one disabled one, with a button among them; a list with a field in
// another window made last.
class focus_moves : public widget_input_test {
protected:
    void SetUp() override {
        widget_input_test::SetUp();
        // The slots are filled by position: next list, previous list, previous line, then next
        // line for the remaining three keys. A key without a hook is refused, as the Tab row in
        // the editing table shows, so the moves below depend on this.
        wid_field_nav_hooks = {wid_focus_next_widget, wid_focus_prev_widget, wid_focus_prev_line,
                               wid_focus_next_line,   wid_focus_next_line,   wid_focus_next_line};
        // The middle line is not editable, so moving on from a0 has to land on a2.
        a = list_of(10, {"alpha", "", "beta"}, {true, false, true});
        b = list_of(40, {"gamma"}, {true});
        // Stands between the lists in creation order and has no text line to focus, so a move from
        // list to list has to pass over it.
        make(WID_BUTTON, 150, 10, 30, 20);
        c = list_of(70, {"delta"}, {true});
        // Its line is editable, but the list is disabled: moving on from b0 must reach d0.
        wid_enable(c, 0);
        d = list_of(100, {"epsilon", "zeta"}, {true, true});
        // The newest list of all belongs to this window. Moving on from d1 must wrap to a0 and not
        // enter it, although it is enabled and shown.
        window_rec* other = open(60, 40, 0, 240, 60);
        widget* e = wid_create(WID_TEXT, other, 0, 0, 60, 20);
        wid_add_line(e, "eta", 0, 0, 60, 16, font, 32, 2, 1, 0, 1, 0, 0xFFFFFF, 0xFFFFFF, 0, 0x808080, 0);
        wid_enable(e, 1);
        wid_show(e, 1);
        // Keys are refused unless the focused field's window is the active one, so win has to be
        // active before a test presses them.
        win_activate(win);
        wid_text_editing_on();
        wid_list_select(a, 0);
        wid_events.clear();
    }

    widget* list_of(int y, std::vector<const char*> texts, std::vector<bool> editable) {
        widget* w = make(WID_TEXT, 10, y, 120, 16 * int(texts.size()));
        for (size_t i = 0; i < texts.size(); ++i)
            wid_add_line(w, texts[i], 0, int(16 * i), 120, 16, font, 32, 2, 1, 0, editable[i] ? 1 : 0, 0, 0xFFFFFF,
                         0xFFFFFF, 0, 0x808080, 0);
        return w;
    }

    // Gives list and line as one short string, such as "a2" for the third line of a. A list other
    // than these four, the one in the second window included, shows as "?", so a wrong move fails
    // with a readable value.
    std::string focus() const {
        const std::map<const widget*, std::string> names = {{a, "a"}, {b, "b"}, {c, "c"}, {d, "d"}};
        const auto it = names.find(wid_focus.w);
        return (it != names.end() ? it->second : "?") + std::to_string(wid_focus.index);
    }

    widget *a = nullptr, *b = nullptr, *c = nullptr, *d = nullptr;
};

} // namespace

TEST_F(focus_moves, tab_return_and_down_give_the_next_editable_line_in_creation_order_with_its_text_selected) {
    // Up goes back, wrapping from the oldest list to the newest.
    const struct {
        // The rows form one walk: each starts where the one before it ended, beginning at a0, so
        // they cannot be reordered. Passing d1 wraps to a0, and going up from a0 wraps to d1.
        int key;
        const char* focus;
    } moves[] = {{9, "a2"},   {9, "b0"},   {9, "d0"},   {9, "d1"},   {9, "a0"},   {9, "a2"},   {13, "b0"},
                 {258, "d0"}, {259, "b0"}, {259, "a2"}, {259, "a0"}, {259, "d1"}, {259, "d0"}};
    for (const auto& m : moves) {
        SCOPED_TRACE(testing::Message() << "key " << m.key << " to " << m.focus);
        wid_events.clear();
        EXPECT_EQ(wid_text_key(m.key), 1);
        EXPECT_EQ(focus(), m.focus);
        text_line* line = wid_focus_line();
        EXPECT_EQ(line->sel_start, 0);
        // The end is one past the last character: 4 for "beta".
        EXPECT_EQ(line->sel_end, int(std::strlen(line->text.data())));
        // Moving by line stays silent even when it enters another list; the page keys differ in
        // this.
        EXPECT_EQ(count("action"), 0);
        // This switch is global. Were a move to leave it at 0, later actions of other widgets
        // would go unreported.
        EXPECT_EQ(wid_callbacks_enabled, 1);
    }
}

TEST_F(focus_moves, page_keys_move_between_lists_and_call_the_action_of_the_list_that_takes_the_focus) {
    // Looked up by the first letter of the expected focus. c is left out because a disabled list
    // cannot take it.
    const std::map<std::string, widget*> lists = {{"b", b}, {"d", d}, {"a", a}};
    const struct {
        // Again one walk from a0: forward to b0, d0 and round to a0, then back round to d0 and b0.
        // The list is entered at its first line.
        int key;
        const char* focus;
    } moves[] = {{338, "b0"}, {338, "d0"}, {338, "a0"}, {339, "d0"}, {339, "b0"}};
    for (const auto& m : moves) {
        SCOPED_TRACE(testing::Message() << "key " << m.key << " to " << m.focus);
        wid_events.clear();
        EXPECT_EQ(wid_text_key(m.key), 1);
        EXPECT_EQ(focus(), m.focus);
        std::vector<wid_event> actions;
        for (const wid_event& e : wid_events)
            if (e.what == "action") actions.push_back(e);
        // One action, from the list that gains the focus; the list that loses it must not report
        // one. The check is fatal because actions[0] is read next.
        ASSERT_EQ(actions.size(), 1u);
        EXPECT_EQ(actions[0].w, lists.at(std::string(1, m.focus[0])));
        EXPECT_EQ(actions[0].line, 0);
        // Moving by list leaves the text unselected, in contrast to moving by line.
        EXPECT_EQ(wid_focus_line()->sel_start, -1);
    }
}

TEST_F(widget_input_test, the_focused_line_shows_its_selection_and_its_caret_which_blinks) {
    // The colours are the selection's text, the selection's background and the caret; 500 is the
    // blink period in milliseconds.
    wid_text_style(1, 0x00FF00, 0xFF0000, 0x0000FF, 500);
    widget* list = make_field("abcdef");
    wid_text_editing_on();
    wid_list_select(list, 0);
    // Characters 6 pixels wide from x 10. Caret 2: a line of the caret colour at x 22, from one below the
    // line's top to one above its bottom.
    wid_text_set_caret(2, 0);
    // The line covers y 10 to 25, so 11 and 24 are the caret's end pixels, and x 22 is 10 plus two
    // characters of 6.
    EXPECT_EQ(at(22, 11), 0x0000FFu);
    EXPECT_EQ(at(22, 24), 0x0000FFu);
    EXPECT_EQ(at(22, 25), 0x000080u);  // the highlighted line's background
    EXPECT_EQ(wid_caret_state.shown, 1);
    // Just past one period. Moving the clock alone changes nothing on screen; the caret is
    // switched when the timers are run.
    test_advance_ms(501);
    wid_run_timers();
    EXPECT_EQ(wid_caret_state.shown, 0);
    EXPECT_EQ(at(22, 11), 0x000080u);
    test_advance_ms(501);
    wid_run_timers();
    EXPECT_EQ(at(22, 11), 0x0000FFu);
    // Characters 1 and 2 selected: drawn on the selection background, no caret.
    wid_text_set_selection(1, 3, 1);
    // Positions 1 up to 3 cover x 16 to 27. The pixels at 15 and 28 just outside show that the
    // background does not spill over, and y 25 lies below where a caret would reach.
    EXPECT_EQ(at(16, 25), 0xFF0000u);
    EXPECT_EQ(at(27, 25), 0xFF0000u);
    EXPECT_EQ(at(28, 25), 0x000080u);
    EXPECT_EQ(at(15, 25), 0x000080u);
    EXPECT_EQ(at(22, 11), 0x00FF00u);  // the glyph of character 2 in the selection's text colour
    // A caret beyond a shortened text is drawn at its end.
    wid_text_set_selection(0, 0, 1);
    // The selection was emptied first because a selected text shows no caret. Setting the text
    // then redraws the line, which pulls the caret from 6 back to 2, the end of "ab".
    wid_focus.caret = 6;
    wid_set_line_text(list, 0, "ab", 3);
    EXPECT_EQ(wid_focus.caret, 2);
    EXPECT_EQ(at(22, 11), 0x0000FFu);
}

// "abcd" is 24 pixels wide in a box of 120 from x 10: left aligned at 10, centred at 58, right aligned at 106.
TEST_F(widget_input_test, selection_and_caret_stand_at_their_characters_for_every_alignment) {
    constexpr uint32_t line_back = 0x000080, selection_back = 0xFF0000, caret = 0x0000FF;
    const struct {
        // Left edge of the drawn text: 10 + (120 - 24) / 2 = 58 when centred and 10 + 120 - 24 =
        // 106 when right aligned.
        int alignment, left;
    } cases[] = {{2, 10}, {1, 58}, {3, 106}};
    wid_text_style(1, 0x00FF00, selection_back, caret, 500);
    wid_text_editing_on();
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "alignment " << c.alignment);
        widget* list = make_field("abcd", 10, 10, 120, 32, false, c.alignment);
        wid_list_select(list, 0);
        wid_text_set_caret(3, 0);
        // Three characters of 6 pixels lie before caret 3, hence 18.
        EXPECT_EQ(at(c.left + 18, 11), caret);
        EXPECT_EQ(at(c.left + 18, 24), caret);
        EXPECT_EQ(at(c.left + 18, 25), line_back);
        // 2 erases the caret and 1 draws it, so both states are reached without moving the clock.
        wid_text_blink_caret(2);
        EXPECT_EQ(wid_caret_state.shown, 0);
        EXPECT_EQ(at(c.left + 18, 11), line_back) << "erased in the line's selected background";
        wid_text_blink_caret(1);
        EXPECT_EQ(at(c.left + 18, 11), caret);
        // Characters 1 and 2 on the selection's background.
        wid_text_set_selection(1, 3, 1);
        // Characters 1 and 2 cover offsets 6 to 17; 5 and 18 are their neighbours on either side.
        EXPECT_EQ(at(c.left + 5, 25), line_back);
        EXPECT_EQ(at(c.left + 6, 25), selection_back);
        EXPECT_EQ(at(c.left + 17, 25), selection_back);
        EXPECT_EQ(at(c.left + 18, 25), line_back);
        // A caret one past the end steps back onto the end.
        wid_text_set_selection(0, 0, 1);
        // Set behind the functions' back, so it stays at 5 until the redraw corrects it to 4. For
        // right alignment the caret then stands at x 130, one past the box's last pixel, and must
        // still be drawn.
        wid_focus.caret = 5;
        wid_redraw_focused_text();
        EXPECT_EQ(wid_focus.caret, 4);
        EXPECT_EQ(at(c.left + 24, 11), caret);
        wid_destroy(&list);
    }
}

TEST_F(widget_input_test, character_edges_follow_the_text_as_drawn) {
    // "abcdef" is 36 pixels wide; a box of 20 draws its first three characters.
    const struct {
        // Edges count from the box's left side. Right aligned, the text starts at 120 - 36 = 84;
        // centred at 42, also for the alignments 0 and 7, where 121 - 36 = 85 is halved to 42. A
        // box of 20 draws 18 pixels, so right alignment starts at 2. An index past the drawn end
        // gives that end twice, and a negative one gives 0 twice, not the first character's width.
        int alignment, width, index, left, right;
    } cases[] = {{2, 120, 2, 12, 18},  {2, 120, 6, 36, 36}, {2, 120, 99, 36, 36}, {2, 120, -3, 0, 0},
                 {3, 120, 0, 84, 90},  {1, 120, 1, 48, 54}, {0, 120, 1, 48, 54},  {7, 121, 0, 42, 48},
                 {2, 20, 2, 12, 18},   {2, 20, 3, 18, 18},  {3, 20, 0, 2, 8}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "alignment " << c.alignment << ", box " << c.width << ", index " << c.index);
        widget* list = make(WID_TEXT, 10, 10, 130, 20);
        wid_add_line(list, "abcdef", 0, 0, c.width, 16, font, 32, c.alignment, 1, 0, 1, 0, 0xFFFFFF, 0xFFFFFF, 0,
                     0x808080, 0);
        wid_list_select(list, 0);
        // Start values that no row expects, so a call that wrote nothing would fail.
        int left = -1, right = -1;
        wid_text_caret_x(c.index, &left, &right);
        EXPECT_EQ(left, c.left);
        EXPECT_EQ(right, c.right);
        wid_destroy(&list);
    }
}
