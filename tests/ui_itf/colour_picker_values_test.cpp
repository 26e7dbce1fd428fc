// The picker's value fields and mode button: typed values in each display with the refusal that beeps and
// restores the fields after 3 seconds, Ctrl-clicks on the lines, and the mode list in both languages.
#include <string>

#include "picker_fixture.h"

namespace {

// The value lines of window 199 stand at (200, 40 + 20 x line), 40 x 16.
constexpr int field_x = 215;
int field_y(int line) { return 48 + 20 * line; }
// The mode button, 16 x 16 at (224, 10).
constexpr int mode_x = 232, mode_y = 18;

// type_into() works on picker.value_fields, so a test calls open_in() first. An ASSERT that fails
// inside it ends the helper alone, and the test body goes on from there.
class picker_values : public picker_test {
protected:
    // The user selects the whole line and types `text` over it.
    void type_into(int line, const char* text) {
        // wid_text_select_all() names no widget and acts on the line with the focus, so the click
        // and the focus check must come first. With the old text selected, the typed text replaces
        // it instead of joining it.
        click_at(field_x, field_y(line));
        ASSERT_EQ(wid_focus_line(), wid_line(picker.value_fields.get(), line));
        wid_text_select_all();
        test_type(text);
        ASSERT_TRUE(test_pump_all());
    }
    // Three seconds of the virtual clock in two steps, the timers run after each; the beeps heard at each.
    std::pair<size_t, size_t> beeps_over_three_seconds() {
        // Beeps are counted from this point on, so earlier ones do not matter. The second count
        // includes the first: {0, 1} means silence up to 2.9 s and exactly one beep by 3 s.
        const size_t before = backend().beeps.size();
        test_advance_ms(2900);
        wid_run_timers();
        const size_t early = backend().beeps.size() - before;
        test_advance_ms(100);
        wid_run_timers();
        return {early, backend().beeps.size() - before};
    }
};

// Displays 0, 1 and 2 are RGB, HSV and CMY, and line runs from 0 to 2 in the order of their
// letters. The name becomes the ending of the test's name, so it must be unique and free of
// spaces.
struct typed_case {
    const char* name;
    int display;
    int line;
    const char* text;
    bool accepted;
    rgb_triple start, result;  // result: after the text (refused: after the prefixes that were taken)
};

class picker_typed : public picker_values, public testing::WithParamInterface<typed_case> {};

// The text arrives key by key and a prefix is judged like a whole value, so a refused text can
// still have moved the colour. That is why the colour after a refusal is compared with result and
// not with start.
TEST_P(picker_typed, a_value_in_range_is_taken_and_anything_else_restored_with_a_beep_after_3_s) {
    const typed_case& c = GetParam();
    open_in(0);
    // The display is written directly, so the labels are renewed by hand, and the colour is set
    // after that to fill the fields in the new units.
    picker.display = c.display;
    picker_label_values();
    picker_set_colour(&c.start, 3);
    type_into(c.line, c.text);
    rgb_triple now{};
    picker_get_colour(&now);
    EXPECT_TRUE(same(now, c.result)) << now;
    // Taken: no timer waits (-1), the field keeps the text as typed, and the last report carries
    // the new colour.
    if (c.accepted) {
        EXPECT_EQ(picker.restore_timer, -1);
        EXPECT_EQ(field(c.line), c.text);
        ASSERT_FALSE(seen.empty());
        EXPECT_TRUE(same(seen.back(), c.result)) << seen.back();
        EXPECT_EQ(beeps_over_three_seconds(), std::make_pair(size_t(0), size_t(0)));
        return;
    }
    // Refused: the timer's number is 0 or more while it waits. Once it has fired it is -1 again
    // and the field has lost the typed text, but the colour stays where the accepted prefixes left
    // it.
    EXPECT_GE(picker.restore_timer, 0);
    EXPECT_EQ(field(c.line), c.text) << "the field keeps what was typed meanwhile";
    EXPECT_EQ(beeps_over_three_seconds(), std::make_pair(size_t(0), size_t(1)));
    EXPECT_EQ(picker.restore_timer, -1);
    EXPECT_NE(field(c.line), c.text);
    picker_get_colour(&now);
    EXPECT_TRUE(same(now, c.result)) << now;
}

// Blue typed as "2.5" stops at "2": (2 x 255 + 50) / 100 = 5. Hue 36 on pure red gives green 255 x
// 36 / 60 = 153. Value 50 gives 127, without the rounding that makes 128 of an RGB 50. Magenta 10
// leaves green at 90 percent, (90 x 255 + 50) / 100 = 230. A lone minus has no accepted prefix, so
// the 9s stay.
INSTANTIATE_TEST_SUITE_P(
    fields, picker_typed,
    testing::Values(
        // "1" gives 3 and "10" gives 26 before "101" is refused.
        typed_case{"rgb_101", 0, 0, "101", false, {0, 0, 0}, {26, 0, 0}},
        typed_case{"rgb_50", 0, 0, "50", true, {0, 0, 0}, {128, 0, 0}},  // (50 x 255 + 50) / 100
        typed_case{"rgb_100_green", 0, 1, "100", true, {0, 0, 0}, {0, 255, 0}},
        typed_case{"rgb_not_whole", 0, 2, "2.5", false, {0, 0, 0}, {0, 0, 5}},
        typed_case{"rgb_minus", 0, 0, "-", false, {9, 9, 9}, {9, 9, 9}},
        typed_case{"hsv_hue_360", 1, 0, "360", true, {255, 0, 0}, {255, 0, 0}},
        typed_case{"hsv_hue_120", 1, 0, "120", true, {255, 0, 0}, {0, 255, 0}},
        typed_case{"hsv_hue_361", 1, 0, "361", false, {255, 0, 0}, {255, 153, 0}},  // "36" was taken
        typed_case{"hsv_value_50", 1, 2, "50", true, {255, 0, 0}, {127, 0, 0}},
        typed_case{"cmy_cyan_100", 2, 0, "100", true, {255, 255, 255}, {0, 255, 255}},
        typed_case{"cmy_101", 2, 1, "101", false, {255, 255, 255}, {255, 230, 255}}),
    [](const testing::TestParamInfo<typed_case>& i) { return std::string(i.param.name); });

// Red 10 of 255 shows as 4 percent. Typed letters are dropped before they touch the text, so even
// the selected 4 survives and no timer starts. wid_set_line_text() goes past that key filter, so
// "ab" lands in the field, is refused there, and the timer brings the 4 back.
TEST_F(picker_values, letters_never_reach_a_numeric_field_and_a_text_given_that_is_no_number_is_refused) {
    open_in(0);
    const rgb_triple c{10, 20, 30};
    picker_set_colour(&c, 3);
    type_into(0, "ab");
    EXPECT_EQ(field(0), "4");
    EXPECT_EQ(picker.restore_timer, -1);
    // As a paste from elsewhere would give it.
    wid_set_line_text(picker.value_fields.get(), 0, "ab", 2);
    EXPECT_GE(picker.restore_timer, 0);
    EXPECT_EQ(beeps_over_three_seconds(), std::make_pair(size_t(0), size_t(1)));
    EXPECT_EQ(field(0), "4");
    EXPECT_TRUE(seen.empty());
}

// Green 128 of 255 is 50.2 percent, shown as 50, and the hue is 60 x 128 / 255 = 30.1, shown as
// 30. The CMY values are the complements: 0, 50 and 100.
TEST_F(picker_values, the_fields_show_the_colour_in_each_display_with_its_labels) {
    open_in(0);
    const rgb_triple c{255, 128, 0};
    const struct {
        int display;
        const char* labels[3];
        const char* values[3];
    } displays[] = {
        {0, {"R", "G", "B"}, {"100", "50", "0"}},
        {1, {"H", "S", "V"}, {"30", "100", "100"}},
        {2, {"C", "M", "Y"}, {"0", "50", "100"}},
    };
    for (const auto& d : displays) {
        picker.display = d.display;
        picker_label_values();
        picker_set_colour(&c, 3);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(label(i), d.labels[i]) << d.display;
            EXPECT_EQ(field(i), d.values[i]) << d.display;
        }
    }
}

// The second line stands for green in both displays tried, as G and as its complement M. A green
// above 0 goes to 0 and a green of 0 goes to 255, so two clicks do not bring the first 20 back.
TEST_F(picker_values, ctrl_click_on_the_second_line_switches_green_fully_off_and_on_in_any_display) {
    for (int display : {0, 2}) {
        SCOPED_TRACE(display);
        open_in(0);
        picker.display = display;
        const rgb_triple c{10, 20, 30};
        picker_set_colour(&c, 3);
        // Emptied so that the last report checked below can come only from the clicks.
        seen.clear();
        ctrl_click_at(field_x, field_y(1));
        rgb_triple now{};
        picker_get_colour(&now);
        EXPECT_TRUE(same(now, rgb_triple{10, 0, 30})) << now;
        ctrl_click_at(field_x, field_y(1));
        picker_get_colour(&now);
        EXPECT_TRUE(same(now, rgb_triple{10, 255, 30})) << now;
        ASSERT_FALSE(seen.empty());
        EXPECT_TRUE(same(seen.back(), now));
        EXPECT_FALSE(win_mouse_down) << "the click is taken";
        picker_close();
    }
    // Without Ctrl the click only gives the line the focus.
    open_in(0);
    const rgb_triple c{10, 20, 30};
    picker_set_colour(&c, 3);
    click_at(field_x, field_y(1));
    rgb_triple now{};
    picker_get_colour(&now);
    EXPECT_TRUE(same(now, c));
    EXPECT_EQ(wid_focus_line(), wid_line(picker.value_fields.get(), 1));
}

TEST_F(picker_values, the_mode_list_switches_modes_keeping_the_colour_in_both_languages) {
    const struct {
        int language;
        const char* entries[6];
        const char* hue_label;
    } languages[] = {
        {0, {" x RGB", "    HSV", "    CMY", "    Picture", "    Palette", "    Values"}, "H"},
        {1, {" x RVB", "    TSV", "    CMJ", "    Image", "    Palette", "    Valeurs"}, "T"},
    };
    for (const auto& l : languages) {
        SCOPED_TRACE(l.language);
        msg_load(l.language);
        // The pass before leaves mode 1 and display 1 behind, so both are put back before the
        // picker opens. The language is loaded earlier still, so that the labels are made from its
        // texts.
        picker_set_mode(0);
        picker.display = 0;
        open_in(0);
        const rgb_triple c{10, 200, 30};
        picker_set_colour(&c, 3);
        std::vector<std::string> lines;
        // The steps are handed over before the press because the list has run to its end when
        // press_at() returns. With entries 16 pixels high, y 16 + 8 is the middle of the second
        // one, HSV.
        give_popup_steps({look([&](window_rec*) {
                              for (int i = 0; i < 6; ++i) lines.push_back(wid_line_text(popup.list, i));
                          }),
                          move_to(20, 16 + 8)});
        press_at(mode_x, mode_y);
        ASSERT_EQ(lines.size(), 6u);
        for (int i = 0; i < 6; ++i) EXPECT_EQ(lines[size_t(i)], l.entries[i]);
        EXPECT_EQ(picker_mode, 1);
        EXPECT_EQ(picker.display, 1);
        EXPECT_TRUE(picker.built);
        ASSERT_NE(picker.main_control.get(), nullptr);
        EXPECT_EQ(picker.main_control.get()->kind, WID_DISC);
        EXPECT_EQ(label(0), l.hue_label);
        rgb_triple now{};
        picker_get_colour(&now);
        EXPECT_TRUE(same(now, c)) << now;
        // Green is the largest part, so the hue is 120 + 60 x (30 - 10) / (200 - 10) = 126.3,
        // shown without its fraction.
        EXPECT_EQ(field(0), "126");  // the hue of (10, 200, 30)
        EXPECT_TRUE(seen.empty()) << "a change of mode reports nothing";
        picker_close();
    }
}

// A pointer at y -40 is above the list, so no entry is chosen. The unchanged address of the slider
// shows that the controls were not rebuilt either, which the mode number alone would not tell.
TEST_F(picker_values, a_dismissed_mode_list_changes_nothing) {
    open_in(2);
    const widget* first = picker.sliders[0].get();
    give_popup_steps({move_to(20, -40)});
    press_at(mode_x, mode_y);
    EXPECT_EQ(picker_mode, 2);
    EXPECT_EQ(picker.sliders[0].get(), first);
}

// The Ctrl-click puts the current colour into cell 0, 0 and marks the palette modified, but writes
// no file. Choosing RGB leaves the palette mode, and that step saves the cells and clears the
// mark. The file's first line is cell 0, 0.
TEST_F(picker_values, leaving_the_palette_saves_it_when_it_was_changed) {
    open_in(4);
    const rgb_triple c{1, 2, 3};
    picker_set_colour(&c, 3);
    ctrl_click_cell(0, 0);
    ASSERT_EQ(palette.modified, 1);
    EXPECT_FALSE(exists(path("quilvars.pal")));
    give_popup_steps({move_to(20, 8)});
    press_at(mode_x, mode_y);
    EXPECT_EQ(picker_mode, 0);
    EXPECT_EQ(palette.modified, 0);
    const std::string saved = read_file(path("quilvars.pal"));
    EXPECT_EQ(saved.substr(0, 6), "1 2 3\n");
}

} // namespace
