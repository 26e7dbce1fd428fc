// The colour-and-value list on the panel of the tests' own interface: rows selected by their swatch or
// label, the picker opened on the row's colour and reporting back, the shared value controls with the
// automatic bound, log rows, the slider's snap, typed values with the delayed beep and the double-click to
// the default, and calls on rows the list does not hold.
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "panel_aids_fixture.h"
#include "ui/interface_glue.h"
#include "ui/widget_lines.h"

namespace {

// Row i: swatch at (10, 10 + 20 i), label at (30, 10 + 20 i).
int row_y(int i) { return 18 + 20 * i; }
// Points 8 pixels inside the swatch and 30 inside the label: row 1, whose swatch starts at (10,
// 30), is clicked at (18, 38) or (60, 38).
constexpr int swatch_x = 18, label_x = 60;
// The slider (100 x 20 at 10, 80): thumb 8 and margin 2, so pixel g of the 88 along the track is at x 16 + g.
int slider_x(int g) { return 16 + g; }
// Half the slider's height of 20 below its top at 80.
constexpr int slider_y = 90;
constexpr int field_x = 100, field_y = 112;

// One entry of the log that the three callbacks share. Only "value" entries fill value and only
// "colour" entries fill colour, packed as 0xRRGGBB; the parts that do not apply are 0.
struct seen_event {
    std::string what;
    int row;
    double value;
    uint32_t colour;
};

// Each test starts with three rows, none selected and none with a value range, and an empty log.
// The shared slider, field and name label belong to the list and serve whichever row is selected.
class plist_test : public panel_aids_test {
protected:
    // The base class goes first because the list needs its panel. The log is a static that
    // outlives a test, so it is emptied here, before any callback can write to it.
    void SetUp() override {
        panel_aids_test::SetUp();
        events().clear();
        plist_init(panel_number, 50, 51, 52);
        // The callbacks capture nothing and reach the log through the static events(), so they do
        // not depend on the fixture object staying alive.
        plist.colour_changed = [](int row, rgb_triple* c) { events().push_back({"colour", row, 0, packed(*c)}); };
        plist.value_changed = [](int row, double v) { events().push_back({"value", row, v, 0}); };
        plist.row_selected = [](int row) { events().push_back({"select", row, 0, 0}); };
        for (int i = 0; i < 3; ++i) ASSERT_EQ(plist_add_row(10 + i, 20 + i, names[size_t(i)]), i);
    }

    static std::vector<seen_event>& events() {
        static std::vector<seen_event> e;
        return e;
    }
    // Kind and row alone, such as "select 1", so that one comparison checks which callbacks ran,
    // in what order, and that no others did.
    static std::vector<std::string> kinds() {
        std::vector<std::string> out;
        for (const seen_event& e : events()) out.push_back(e.what + " " + std::to_string(e.row));
        return out;
    }
    // Searches from the newest entry back and gives null when there is none of that kind. The
    // pointer leads into the log, so it holds only until the log is next added to or cleared.
    static const seen_event* last(const std::string& what) {
        for (auto it = events().rbegin(); it != events().rend(); ++it)
            if (it->what == what) return &*it;
        return nullptr;
    }

    static param_row& row(int i) { return plist.rows[size_t(i)]; }
    // Numbers are compared exactly and widgets by address, so a row whose widget was replaced by
    // an identical one counts as changed.
    static bool same_row(const param_row& a, const param_row& b) {
        return a.swatch_item == b.swatch_item && a.label_item == b.label_item && a.swatch_style == b.swatch_style &&
               packed(a.colour) == packed(b.colour) && a.label_text == b.label_text && a.value_name == b.value_name &&
               a.min == b.min && a.max == b.max && a.def == b.def && a.value == b.value && a.flags == b.flags &&
               a.swatch.get() == b.swatch.get() && a.label.get() == b.label.get();
    }
    static widget* swatch(int i) { return row(i).swatch.get(); }
    static widget* label(int i) { return row(i).label.get(); }
    // A missing line gives "(none)", since a std::string must not be made from a null pointer; the
    // comparison then fails with a readable text.
    static std::string field_text() {
        const char* t = wid_line_text(plist.field.get(), 0);
        return t ? t : "(none)";
    }
    static std::string name_text() {
        const char* t = wid_line_text(plist.name_label.get(), 0);
        return t ? t : "(none)";
    }
    // Starts at -1 in each part, which no real colour has, so a call that fills nothing in cannot
    // pass for black.
    static rgb_triple picker_colour() {
        rgb_triple c{-1, -1, -1};
        picker_get_colour(&c);
        return c;
    }

    // The user selects the field's whole text and types over it.
    void type_into_field(const char* text) {
        // The select-all acts on the line with the focus, so the click has to come first and the
        // check proves that it worked. Without the selection the new digits would join the old
        // number.
        click_at(field_x, field_y);
        ASSERT_EQ(wid_focus_line(), wid_line(plist.field.get(), 0));
        wid_text_select_all();
        test_type(text);
        ASSERT_TRUE(test_pump_all());
    }
    // The beeps heard within 1.9 s and within 2 s of the virtual clock, the timers run after each step.
    std::pair<size_t, size_t> beeps_over_two_seconds() {
        // Counted from here, with the second figure including the first: {0, 1} is silence up to
        // 1.9 s and one beep by 2 s.
        const size_t before = backend().beeps.size();
        test_advance_ms(1900);
        wid_run_timers();
        const size_t early = backend().beeps.size() - before;
        test_advance_ms(100);
        wid_run_timers();
        return {early, backend().beeps.size() - before};
    }

    static constexpr std::array<const char*, 3> names{"diffuse", "gloss", "ambient"};
};

// The value 0.25 is kept apart from the default 0.5, so the slider and field can only be showing
// the row's own value. Range, value and colour are all stored before the row is selected, and the
// click has to bring them out.
TEST_F(plist_test, a_click_on_a_label_presses_its_swatch_selects_the_row_opens_the_picker_and_shows_its_value) {
    plist_set_value_range(1, "Transparency", 0, 1, 0.5, 0, 0);
    plist_set_value(1, 0.25);
    const rgb_triple colour{10, 20, 30};
    plist_set_colour(1, &colour);
    // Colour 10, 20, 30 is 0x0A141E. The pixel at (10, 30) is the top left corner of row 1's
    // swatch: its border is black while released and white while pressed, which tells the two
    // states apart without touching the colour inside.
    EXPECT_EQ(at(swatch_x, row_y(1)), 0x0A141Eu) << "a row not selected gets its swatch recoloured";
    EXPECT_EQ(at(10, 30), 0x000000u) << "the swatch's border is not the key colour";
    EXPECT_FALSE(picker.built);

    click_at(label_x, row_y(1));
    EXPECT_EQ(plist_selected_row(), 1);
    EXPECT_TRUE(wid_is_pressed(label(1)));
    EXPECT_TRUE(wid_is_pressed(swatch(1)));
    EXPECT_EQ(at(10, 30), 0xFFFFFFu) << "the swatch is drawn pressed";
    EXPECT_EQ(at(swatch_x, row_y(1)), 0x0A141Eu);
    // One event in all: opening the picker on the row's colour and moving the slider to its value
    // must not come back to the panel as changes.
    EXPECT_EQ(kinds(), std::vector<std::string>{"select 1"});
    ASSERT_TRUE(picker.built);
    EXPECT_EQ(picker.host_window, panel_number);
    EXPECT_EQ(packed(picker_colour()), 0x0A141Eu);
    ASSERT_NE(plist.slider.get(), nullptr);
    EXPECT_DOUBLE_EQ(wid_value(plist.slider.get()), 0.25);
    EXPECT_EQ(field_text(), "0.2500");
    EXPECT_EQ(name_text(), "Transparency");
    for (const widget* w : {plist.slider.get(), plist.field.get(), plist.name_label.get()})
        EXPECT_TRUE(wid_is_enabled(w));

    // The selected row again: its widgets stay pressed and nothing else happens.
    click_at(swatch_x, row_y(1));
    EXPECT_TRUE(wid_is_pressed(label(1)));
    EXPECT_TRUE(wid_is_pressed(swatch(1)));
    EXPECT_EQ(kinds(), std::vector<std::string>{"select 1"});

    // A row without a value releases the old row and disables the shared controls.
    click_at(swatch_x, row_y(0));
    // Row 0 was given no range, so it has nothing for the shared controls to show. Row 1's two
    // widgets must both come up, as the selection works like one set of radio buttons.
    EXPECT_EQ(plist_selected_row(), 0);
    EXPECT_TRUE(wid_is_pressed(label(0)));
    EXPECT_FALSE(wid_is_pressed(swatch(1)));
    EXPECT_FALSE(wid_is_pressed(label(1)));
    for (const widget* w : {plist.slider.get(), plist.field.get(), plist.name_label.get()})
        EXPECT_FALSE(wid_is_enabled(w));
    EXPECT_EQ(kinds(), (std::vector<std::string>{"select 1", "select 0"}));
}

// The row starts black so that the click on the red slider changes one part only and the result is
// exactly 0xFF0000. The new colour has to arrive in three places: the callback, the row and the
// swatch on the screen.
TEST_F(plist_test, a_colour_made_in_the_picker_reaches_the_panel_and_recolours_the_swatch) {
    const rgb_triple colour{0, 0, 0};
    plist_set_colour(2, &colour);
    plist_select_row(2);
    ASSERT_EQ(plist_selected_row(), 2);
    // Drops the "select 2" entry, so what follows is due to the picker alone.
    events().clear();
    // The top of the picker's red slider (20 x 100 at 170, 15).
    click_at(180, 16);
    const seen_event* e = last("colour");
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->row, 2);
    EXPECT_EQ(e->colour, 0xFF0000u);
    EXPECT_EQ(packed(*plist_row_colour(2)), 0xFF0000u);
    EXPECT_EQ(at(swatch_x, row_y(2)), 0xFF0000u);

    // Set by the panel, the selected row's colour goes round through the picker in the same way.
    events().clear();
    const rgb_triple other{1, 2, 3};
    // Unlike a row that is not selected, whose swatch is just recoloured, the selected row passes
    // its colour to the open picker, and the picker's report then updates the row and calls the
    // panel.
    plist_set_colour(2, &other);
    ASSERT_NE(last("colour"), nullptr);
    EXPECT_EQ(last("colour")->colour, 0x010203u);
    EXPECT_EQ(at(swatch_x, row_y(2)), 0x010203u);
    const rgb_triple third{40, 50, 60};
    // Takes no row number and works on the selected one, here row 2. Colour 40, 50, 60 is
    // 0x28323C.
    plist_set_selected_colour(&third);
    EXPECT_EQ(last("colour")->colour, 0x28323Cu);
    EXPECT_EQ(packed(picker_colour()), 0x28323Cu);
    EXPECT_EQ(at(swatch_x, row_y(2)), 0x28323Cu);
}

// The flag silences the callbacks but not the work: the row is still selected, its value stored
// and its swatch recoloured. A panel can thus load its own data into the list without hearing it
// back as edits by the user.
TEST_F(plist_test, while_refreshing_the_panel_hears_nothing) {
    ui_refresh_suspended = 1;
    plist_set_value_range(0, "Amount", 0, 10, 0, 0, 0);
    plist_select_row(0);
    plist_set_value(0, 4);
    const rgb_triple colour{9, 9, 9};
    plist_set_colour(0, &colour);
    // The flag is global, so it is put back before the checks; left at 1 it would silence the list
    // in later tests too.
    ui_refresh_suspended = 0;
    EXPECT_TRUE(events().empty());
    EXPECT_EQ(plist_selected_row(), 0);
    EXPECT_DOUBLE_EQ(row(0).value, 4);
    EXPECT_EQ(at(swatch_x, row_y(0)), 0x090909u);
}

// The first -1 finds no selection and takes row 0. The second finds row 2 and leaves it alone, and
// row 10 is outside the list and ignored, so four calls make just two "select" events.
TEST_F(plist_test, selecting_no_row_in_particular_takes_row_0_only_when_none_is_selected) {
    plist_select_row(-1);
    EXPECT_EQ(plist_selected_row(), 0);
    plist_select_row(2);
    EXPECT_EQ(plist_selected_row(), 2);
    plist_select_row(-1);
    plist_select_row(10);
    EXPECT_EQ(plist_selected_row(), 2);
    EXPECT_EQ(kinds(), (std::vector<std::string>{"select 0", "select 2"}));
}

// Row 3 is the interesting limit: it has a place in the table of plist_max_rows but lies beyond
// the three rows added, so the count must be checked and not just the table's size.
TEST_F(plist_test, calls_on_rows_the_list_does_not_hold_change_nothing) {
    // Row 0 gets a range and a value so that has_values is 1 and there is something to damage.
    plist_set_value_range(0, "Amount", 0, 10, 2, 0, 0);
    plist_set_value(0, 3);
    // A copy of the whole table, unused places included, so that a write beyond the rows in use
    // shows up as well.
    const std::array<param_row, plist_max_rows> before = plist.rows;
    const rgb_triple colour{1, 2, 3};
    const std::vector<std::pair<const char*, std::function<void()>>> calls{
        {"value of row -1", [] { plist_set_value(-1, 5); }},
        {"value of row 3", [] { plist_set_value(3, 5); }},
        {"range of row -1", [] { plist_set_value_range(-1, "x", 0, 1, 0, 0, 0); }},
        {"range of row 9", [] { plist_set_value_range(9, "x", 0, 1, 0, 0, 0); }},
        {"colour of row -1", [&] { plist_set_colour(-1, &colour); }},
        {"colour of row 3", [&] { plist_set_colour(3, &colour); }},
        {"selected colour with none selected", [&] { plist_set_selected_colour(&colour); }},
        {"select row 5", [] { plist_select_row(5); }},
    };
    // Compared after each call and not once at the end, so a failure names the call that caused
    // it.
    for (const auto& [name, call] : calls) {
        call();
        for (size_t i = 0; i < before.size(); ++i) EXPECT_TRUE(same_row(before[i], plist.rows[i])) << name << ", row " << i;
        EXPECT_EQ(plist.has_values, 1) << name;
        EXPECT_EQ(plist.selected, -1) << name;
    }
    EXPECT_EQ(plist_row_colour(-1), nullptr);
    EXPECT_EQ(plist_row_colour(3), nullptr);
    // The result is the address of the colour inside the table and not a copy, so it follows later
    // changes to the row.
    EXPECT_EQ(plist_row_colour(2), &row(2).colour);
    EXPECT_TRUE(events().empty());
}

// Seven more rows fill the table, all on swatch item 10, which row 0 already uses, and without a
// label. Several rows may share an item, and each still gets a swatch of its own.
TEST_F(plist_test, the_table_holds_ten_rows_and_a_destroyed_list_none_until_it_is_made_again) {
    for (int i = 3; i < plist_max_rows; ++i) EXPECT_EQ(plist_add_row(10, -1, nullptr), i);
    EXPECT_EQ(plist_add_row(10, 20, "eleventh"), -1);
    EXPECT_EQ(plist.count, plist_max_rows);
    // Counted before the selection opens the picker. plist_destroy() closes the picker too, so its
    // widgets cancel out and the difference is exactly the list's 10 + 3.
    const int live = wid_pool.live;
    plist_select_row(9);
    EXPECT_EQ(plist_selected_row(), 9) << "a row on a shared item is a row like any other";
    ASSERT_TRUE(picker.built);

    plist_destroy();
    EXPECT_EQ(wid_pool.live, live - 13) << "ten swatches and three labels";
    // A count of -1 marks a destroyed list, as against 0 for an empty one, and makes adding,
    // selecting and reading rows fail until plist_init() runs again. The colour and value
    // callbacks are dropped, but row_selected stays set.
    EXPECT_EQ(plist.count, -1);
    EXPECT_EQ(plist_selected_row(), -1);
    EXPECT_FALSE(picker.built);
    EXPECT_EQ(plist.colour_changed, nullptr);
    EXPECT_EQ(plist.value_changed, nullptr);
    EXPECT_NE(plist.row_selected, nullptr);
    EXPECT_EQ(plist_add_row(10, 20, "after"), -1);
    EXPECT_EQ(plist_row_colour(0), nullptr);
    plist_select_row(-1);
    EXPECT_EQ(wid_pool.live, live - 13);

    plist_init(panel_number, 50, 51, 52);
    EXPECT_EQ(plist_add_row(10, 20, "again"), 0);
}

// ---- Values

struct value_case {
    // Ends the test's name, so it must be unique among the cases.
    const char* name;
    double min, max, def;
    int log_flag, auto_flag;
    // The selected row also drives the slider, the field and the value callback; the others only
    // store.
    bool selected;
    double v;
    double max_after, value_after;
    double slider;  // the slider's value when the row is selected
};

class plist_values : public plist_test, public testing::WithParamInterface<value_case> {};

// The range is set before the selection and the value after it, so a selected row has to update
// controls that are already showing its old value.
TEST_P(plist_values, a_value_set_by_the_panel_keeps_to_the_rows_range_rules) {
    const value_case& c = GetParam();
    plist_set_value_range(1, "Amount", c.min, c.max, c.def, c.log_flag, c.auto_flag);
    if (c.selected) plist_select_row(1);
    events().clear();
    plist_set_value(1, c.v);
    EXPECT_DOUBLE_EQ(row(1).max, c.max_after);
    EXPECT_DOUBLE_EQ(row(1).value, c.value_after);
    // A row that is not selected must leave the panel alone, so the check ends here and the case's
    // slider number is not read.
    if (!c.selected) {
        EXPECT_TRUE(events().empty());
        return;
    }
    EXPECT_DOUBLE_EQ(wid_value(plist.slider.get()), c.slider);
    ASSERT_NE(last("value"), nullptr);
    EXPECT_DOUBLE_EQ(last("value")->value, c.value_after);
    // The field shows four decimals whatever the size of the number: 250 becomes "250.0000".
    char text[32];
    std::snprintf(text, sizeof text, "%6.4f", c.value_after);
    EXPECT_EQ(field_text(), text);
}

// With the automatic bound, the maximum becomes the power of ten above the value: 0.5 gives 1, 50
// gives 100 and 250 gives 1000. Zero and negative values give 100. The bound stops at a million,
// yet the value 5 million is kept whole. A fixed maximum cuts 5 down to 2 but lets -1 pass below
// the minimum. On a log row the slider holds log10(1 + value), so 99 stands at 2.
INSTANTIATE_TEST_SUITE_P(
    rows, plist_values,
    testing::Values(value_case{"auto_250", 0, 10, 0, 0, 1, false, 250, 1000, 250, 0},
                    value_case{"auto_250_selected", 0, 10, 0, 0, 1, true, 250, 1000, 250, 250},
                    value_case{"auto_50", 0, 10, 0, 0, 1, false, 50, 100, 50, 0},
                    value_case{"auto_half", 0, 10, 0, 0, 1, false, 0.5, 1, 0.5, 0},
                    value_case{"auto_zero", 0, 10, 0, 0, 1, false, 0, 100, 0, 0},
                    value_case{"auto_negative", -10, 10, 0, 0, 1, false, -3, 100, -3, 0},
                    value_case{"auto_above_a_million", 0, 10, 0, 0, 1, false, 5e6, 1e6, 5e6, 0},
                    value_case{"fixed_max", 0, 2, 0, 0, 0, false, 5, 2, 2, 0},
                    value_case{"fixed_no_lower_clamp", 0, 2, 0, 0, 0, false, -1, 2, -1, 0},
                    value_case{"log_99", 0, 999, 0, 1, 0, true, 99, 999, 99, 2}),
    [](const testing::TestParamInfo<value_case>& i) { return std::string(i.param.name); });

// The range of 88 over 88 pixels makes one pixel worth 1. Pixel 44 gives 44, which is 0.005 from
// the default 44.005, so the default itself is stored; hence the exact comparison. On row 1 the
// value 0 is just as near to -0.005, but that default lies below the minimum and does not attract
// it.
TEST_F(plist_test, a_drag_within_a_hundredth_of_the_default_stores_the_default_exactly) {
    plist_set_value_range(0, "Amount", 0, 88, 44.005, 0, 0);
    plist_set_value_range(1, "Other", 0, 88, -0.005, 0, 0);  // a default not above the minimum is none
    plist_set_value(0, 10);
    plist_set_value(1, 10);
    plist_select_row(0);
    events().clear();
    // Pressed at the stored value 10 first, so that the default is reached by a drag and not by a
    // jump.
    press_at(slider_x(10), slider_y);
    drag_to(slider_x(44), slider_y);
    release_here();
    ASSERT_NE(last("value"), nullptr);
    EXPECT_EQ(last("value")->value, 44.005);
    EXPECT_EQ(row(0).value, 44.005);
    EXPECT_EQ(field_text(), "44.0050");

    plist_select_row(1);
    press_at(slider_x(0), slider_y);
    release_here();
    EXPECT_EQ(row(1).value, 0);
    EXPECT_EQ(last("value")->value, 0);
}

// Another test file has a struct of this name with other fields; the unnamed namespace keeps the
// two apart.
struct typed_case {
    const char* name;
    int log_flag;
    const char* text;
    bool beeps;
    double value_after;  // from 0.25
};

class plist_typed : public plist_test, public testing::WithParamInterface<typed_case> {};

// A typed number goes to the slider and takes on its limits, so 500 is stored as 100 and is no
// error. Text that is no number leaves the 0.25 alone, reports nothing and starts the beep timer;
// the three letters of "abc" still make a single beep.
TEST_P(plist_typed, a_number_is_taken_through_the_slider_and_anything_else_beeps_two_seconds_later) {
    const typed_case& c = GetParam();
    plist_set_value_range(0, "Amount", 0, 100, 0, c.log_flag, 0);
    plist_set_value(0, 0.25);
    plist_select_row(0);
    events().clear();
    type_into_field(c.text);
    EXPECT_DOUBLE_EQ(row(0).value, c.value_after);
    if (c.beeps) {
        EXPECT_EQ(last("value"), nullptr);
        EXPECT_GE(ui_beep_timer, 0);
        EXPECT_EQ(beeps_over_two_seconds(), std::make_pair(size_t(0), size_t(1)));
    } else {
        EXPECT_EQ(ui_beep_timer, -1);
        EXPECT_EQ(beeps_over_two_seconds(), std::make_pair(size_t(0), size_t(0)));
    }
}

// On a log row the slider needs log10(1 + value), which does not exist at -1 or below, so both are
// refused like letters. For 9 it is log10(10) = 1, and 10 - 1 gives the 9 back.
INSTANTIATE_TEST_SUITE_P(fields, plist_typed,
                         testing::Values(typed_case{"letters", 0, "abc", true, 0.25},
                                         typed_case{"number", 0, "50", false, 50},
                                         typed_case{"above_the_maximum", 0, "500", false, 100},
                                         typed_case{"minus_one_on_a_log_row", 1, "-1", true, 0.25},
                                         typed_case{"below_minus_one_on_a_log_row", 1, "-5", true, 0.25},
                                         typed_case{"number_on_a_log_row", 1, "9", false, 9}),
                         [](const testing::TestParamInfo<typed_case>& i) { return std::string(i.param.name); });

// The clock does not move between the two texts, so the first beep is still waiting when 7 is
// accepted. The accepted number has to stop that timer, or the user would hear a beep for an error
// already corrected.
TEST_F(plist_test, a_good_number_typed_after_a_bad_one_cancels_the_beep) {
    plist_set_value_range(0, "Amount", 0, 100, 0, 0, 0);
    plist_select_row(0);
    type_into_field("x");
    EXPECT_GE(ui_beep_timer, 0);
    type_into_field("7");
    EXPECT_EQ(ui_beep_timer, -1);
    EXPECT_EQ(beeps_over_two_seconds(), std::make_pair(size_t(0), size_t(0)));
    EXPECT_DOUBLE_EQ(row(0).value, 7);
}

// max_after and value_after are the row's state after the double-click, and reported tells whether
// the panel heard of a value.
struct committed_case {
    const char* name;
    double min, max, def;
    int auto_flag;
    double max_after, value_after;
    bool reported;
};

class plist_committed : public plist_test, public testing::WithParamInterface<committed_case> {};

// The row starts at 0.25, which is none of the defaults, so taking the default shows in the value.
// Two clicks on one spot, with no step of the virtual clock between them, make the double-click.
TEST_P(plist_committed, a_double_click_on_the_field_sets_the_default_when_there_is_one) {
    const committed_case& c = GetParam();
    plist_set_value_range(0, "Amount", c.min, c.max, c.def, 0, c.auto_flag);
    plist_set_value(0, 0.25);
    plist_select_row(0);
    events().clear();
    click_at(field_x, field_y);
    click_at(field_x, field_y);
    EXPECT_DOUBLE_EQ(row(0).max, c.max_after);
    EXPECT_DOUBLE_EQ(row(0).value, c.value_after);
    // Just the presence of a report is compared: where the default does not count, the
    // double-click must stay silent and not send the old value again.
    EXPECT_EQ(last("value") != nullptr, c.reported);
}

// The default goes through the same rules as any value: 3 is cut to the fixed maximum 1, and 250
// with the automatic bound raises the maximum to 1000. A default at or below the minimum counts as
// none, so 0 and -1 leave the 0.25 in place.
INSTANTIATE_TEST_SUITE_P(
    fields, plist_committed,
    testing::Values(committed_case{"default", 0, 1, 0.5, 0, 1, 0.5, true},
                    committed_case{"default_above_a_fixed_maximum", 0, 1, 3, 0, 1, 1, true},
                    committed_case{"automatic_bound_of_the_default", 0, 1, 250, 1, 1000, 250, true},
                    committed_case{"default_at_the_minimum", 0, 1, 0, 0, 1, 0.25, false},
                    committed_case{"default_below_the_minimum", 0, 1, -1, 0, 1, 0.25, false}),
    [](const testing::TestParamInfo<committed_case>& i) { return std::string(i.param.name); });

} // namespace
