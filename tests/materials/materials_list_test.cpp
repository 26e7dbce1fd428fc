// The materials list of window 7 through the program's input: its columns and scroll widgets, picking a
// row with the highlight after a held second, the shown and shadow toggles, renaming, the step buttons,
// the grow corner and the smoothing slider.
#include <cstring>
#include <string>

#include "app/commands.h"
#include "materials/lib_browser.h"
#include "materials/materials_list.h"
#include "materials/shader_library.h"
#include "core/folders.h"
#include "materials/panels.h"
#include "tests/ui/box_steps.h"
#include "tests/ui/glue_fixture.h"
#include "tests/ui/user_steps.h"
#include "ui/platform/draw_port.h"
#include "ui/platform/pump.h"
#include "ui/status_line.h"
#include "ui/widget_items.h"
#include "ui/widget_lines.h"
#include "ui/widget_text.h"

namespace {

// Packed as red, green, blue. The three channels differ, so a mix-up of channels would show in the
// dimmed colour worked out further down.
constexpr uint32_t blue = 0x204060; // material 0, view columns 0 to 9
constexpr uint32_t grey = 0x808080; // material 1, view columns 10 to 19

// Drives the list in window 7 by pointer, clock and polls. The usual course is open_with, then
// to_row or to_widget to place the pointer, user_press and user_release for the button, and
// user_polls to let the program see each change. Time passes only where a test advances it, which
// is how the delays can be checked to the millisecond.
class materials_list : public glue_test {
protected:
    materials_list() {
        start_w = 800;
        start_h = 600;
    }
    void SetUp() override {
        glue_test::SetUp();
        load_program_interface();
    }

    // n materials, the first current in mode 30, the list open and active.
    void open_with(int n) {
        // The materials and the selection come before the list, since opening it fills the rows
        // and marks the current one. Activation comes last, so that the input that follows goes to
        // window 7.
        make_materials(n);
        scene_file_count = 1;
        sel_set_material(0);
        sel_derive_node_pointers();
        ASSERT_EQ(ui_set_mode(30), 1);
        ASSERT_EQ(mat_list_open(), 1);
        activate();
    }
    static void activate() {
        win_activate(window());
        // The queued window messages are worked off here, before any input is given.
        ASSERT_TRUE(test_pump_all());
    }
    static window_rec* window() { return itf_window_of(mat_list_window); }
    // Looked up at each call, because a resize rebuilds the widgets and a kept pointer would be
    // out of date.
    static widget* names() { return mat_list_state.names.live(); }
    static widget* column(int item) {
        // Every item other than mat_item_shown gives the shadow column.
        return item == mat_item_shown ? mat_list_state.shown.live() : mat_list_state.shadows.live();
    }
    static int row_h() { return mat_list_state.row_height; }
    // The pointer over a shown row of a column, in window 7.
    static void to_row(widget* c, int row) {
        // Aims at the middle of the row, counted from the first visible one. With the list
        // scrolled to 5, row 6 is the second line shown, so y is one row height plus a half. The
        // row has to be visible.
        user_move(window(), c->x + c->w / 2, c->y + (row - wid_list_top_index(c)) * row_h() + row_h() / 2);
    }
    static void to_widget(widget* w) { user_move(window(), w->x + w->w / 2, w->y + w->h / 2); }

    // A render view of 32 x 8 pixels at (20, 20): material 0 in columns 0 to 9, material 1 in 10 to 19.
    void make_view() {
        paint_background(0);
        paint(0, 9, 0, 7, 0, blue);
        paint(10, 19, 0, 7, 1, grey);
        // The paint callback copies the view again whenever the window is redrawn. Only materials
        // 0 and 1 own pixels here, which later tests rely on.
        render_window = win_create(20, 20, view_w, view_h, 0, "view", 0, 1, [](window_rec*) { render_win_blit_all(); },
                                   nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(render_window, nullptr);
        ASSERT_TRUE(test_pump_all());
        render_win_blit_all();
    }
    // Rows count from the opposite end to the window's y: of 8 rows, row 3 is read at y = 4.
    static uint32_t shown(int x, int row) { return pixel(render_window, x, view_h - 1 - row); }
};

// ---- Filling

struct fill_case {
    const char* name;
    int materials;
    // Whether the list is expected to hold more materials than it has visible rows.
    bool scrolls;
};

class materials_list_fill : public materials_list, public ::testing::WithParamInterface<fill_case> {};

TEST_P(materials_list_fill, enables_the_scroll_widgets_only_with_more_materials_than_rows) {
    const fill_case& c = GetParam();
    open_with(c.materials);
    ASSERT_GT(row_h(), 0);
    // Whole rows only: a part of a row left at the bottom does not count.
    EXPECT_EQ(mat_list_state.visible_rows, names()->h / row_h());
    // Guards the case itself. If the window's size or row height changed, a case might no longer
    // be on the side of the limit it stands for.
    ASSERT_EQ(mat_list_state.visible_rows < c.materials, c.scrolls) << "the case needs another row count";
    for (widget* w : {mat_list_state.bar.live(), mat_list_state.step_down.live(), mat_list_state.step_up.live()}) {
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(wid_is_enabled(w), c.scrolls ? 1 : 0);
    }
    // Starts at -2 so that it cannot be mistaken for the -1 that the columns of a scrolling list
    // carry. A short list's columns must have the fill colour of the names item.
    int fill = -2;
    ASSERT_TRUE(itf_item_frame_fill(mat_list_window, mat_item_names, &fill));
    for (widget* w : {names(), column(mat_item_shown), column(mat_item_shadows)})
        EXPECT_EQ(w->fill_colour, c.scrolls ? -1 : fill);
    int count = 0;
    // The widget holds a line for each material, also for those scrolled out of view.
    wid_list_counts(names(), &count, nullptr);
    EXPECT_EQ(count, c.materials);
    EXPECT_STREQ(wid_line_text(names(), c.materials - 1), ("m" + std::to_string(c.materials - 1)).c_str());
    EXPECT_EQ(wid_list_selected_index(names()), 0);
    EXPECT_TRUE(checked(command_materials_window));
}

INSTANTIATE_TEST_SUITE_P(cases, materials_list_fill,
                         ::testing::Values(fill_case{"all_rows_visible", 3, false}, fill_case{"more_than_rows", 40, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(materials_list, the_marks_show_the_hidden_and_shadowless_flags_and_the_rows_their_pixels) {
    make_materials(3);
    // The flags are set before the list opens, so the marks come from the filling and not from a
    // click. They read the opposite way to the flags: "x" means the flag is clear, a blank that it
    // is set.
    material_table[1].flags |= MAT_HIDDEN;
    material_table[2].flags |= MAT_NO_SHADOW | MAT_ON_SCREEN;
    sel_set_material(0);
    ASSERT_EQ(mat_list_open(), 1);
    const char* shown_marks[] = {"x", " ", "x"};
    const char* shadow_marks[] = {"x", "x", " "};
    for (int i = 0; i < 3; ++i) {
        EXPECT_STREQ(wid_line_text(column(mat_item_shown), i), shown_marks[i]);
        EXPECT_STREQ(wid_line_text(column(mat_item_shadows), i), shadow_marks[i]);
    }
    EXPECT_EQ(mat_list_state.row_style[1], mat_row_normal);
    EXPECT_EQ(mat_list_state.row_style[2], mat_row_shown);
    int seen_text = 0, plain_text = 0;
    // The expected text colours are taken from the window's items instead of being written out
    // here. They have to differ, or the two line checks below could not tell the styles apart.
    ASSERT_TRUE(itf_item_colours(mat_list_window, mat_item_names, &seen_text, nullptr, nullptr, nullptr, nullptr, nullptr));
    ASSERT_TRUE(itf_item_colours(mat_list_window, mat_item_normal_style, &plain_text, nullptr, nullptr, nullptr, nullptr,
                                 nullptr));
    ASSERT_NE(seen_text, plain_text);
    EXPECT_EQ(wid_line(names(), 2)->normal_text, seen_text);
    EXPECT_EQ(wid_line(names(), 1)->normal_text, plain_text);
}

TEST_F(materials_list, command_70_opens_and_closes_it_and_a_closed_list_ignores_every_call) {
    make_materials(2);
    sel_set_material(0);
    menu_enable(command_materials_window, 1);
    cmd_dispatch(command_materials_window);
    EXPECT_EQ(mat_list_is_open(), 1);
    EXPECT_NE(window(), nullptr);
    // The same command closes an open list, and its menu check goes with it.
    cmd_dispatch(command_materials_window);
    EXPECT_EQ(mat_list_is_open(), 0);
    EXPECT_EQ(window(), nullptr);
    EXPECT_EQ(mat_list_state.slider, nullptr);
    EXPECT_FALSE(checked(command_materials_window));
    // From here the list is closed and its widgets are gone. Each call has to return without
    // touching them, leaving the row style at -1.
    mat_list_draw_row(0, mat_row_hover);
    mat_list_rebuild(0);
    mat_list_autoscroll(10);
    EXPECT_EQ(mat_list_row_at(20, 20), -1);
    EXPECT_EQ(mat_list_state.row_style[0], -1);
}

// ---- Rows under a point

TEST_F(materials_list, the_row_at_a_point_is_minus_one_below_the_last_material_or_off_the_column) {
    open_with(3);
    widget* n = names();
    // Points of the main window.
    const int ox = window()->x, oy = window()->y;
    // mat_list_row_at takes points of the main window, so window 7's origin is added to the
    // widget's own position.
    const int x = ox + n->x + 10;
    EXPECT_EQ(mat_list_row_at(x, oy + n->y + 1), 0);
    EXPECT_EQ(mat_list_row_at(x, oy + n->y + 2 * row_h() + 1), 2);
    EXPECT_EQ(mat_list_row_at(x, oy + n->y + 3 * row_h() + 1), -1) << "blank part of a short list";
    EXPECT_EQ(mat_list_row_at(ox + n->x, oy + n->y + 1), -1) << "on the edge, not strictly inside";
    EXPECT_EQ(mat_list_row_at(ox + n->x + n->w + 5, oy + n->y + 1), -1);
    make_view();
    // With the render window active, the row must still be found.
    win_activate(render_window);
    ASSERT_TRUE(test_pump_all());
    EXPECT_EQ(mat_list_row_at(x, oy + n->y + 1), 0) << "a drag from another window keeps that one active";
}

TEST_F(materials_list, rows_below_the_top_count_from_the_first_visible_row) {
    open_with(40);
    // Scrolled to 5, the second visible line is row 6.
    wid_list_set_top(names(), 5);
    EXPECT_EQ(mat_list_row_at(window()->x + names()->x + 10, window()->y + names()->y + row_h() + 1), 6);
}

// ---- Picking a row with the mouse

TEST_F(materials_list, a_held_second_highlights_a_rows_pixels_and_the_release_picks_the_row_under_it) {
    open_with(3);
    make_view();
    activate();
    to_row(names(), 1);
    user_press();
    // The press alone highlights nothing. This poll lets the list see the row, and its second is
    // counted from here.
    user_polls(1);
    EXPECT_EQ(ui_highlighted, -1);
    // 999 ms and then 1 more check both sides of the limit of 1000 ms.
    test_advance_ms(999);
    user_polls(1);
    EXPECT_EQ(ui_highlighted, -1) << "not before 1000 ms";
    test_advance_ms(1);
    user_polls(1);
    EXPECT_EQ(ui_highlighted, 1);
    EXPECT_EQ(shown(12, 3), grey);
    // Pixels of the other materials are dimmed channel by channel to (c + 600) / 4. For 0x204060
    // that is 632 / 4 = 158, 664 / 4 = 166 and 696 / 4 = 174, a pale 0x9EA6AE.
    EXPECT_EQ(shown(2, 3), (((0x20 + 600) / 4) << 16) | (((0x40 + 600) / 4) << 8) | ((0x60 + 600) / 4));
    // The mark columns follow the row under the pointer although the pointer is over the names.
    EXPECT_EQ(wid_list_selected_index(column(mat_item_shown)), 1);

    // Another row takes the highlight away at once and shows its own only after its own second.
    to_row(names(), 0);
    user_polls(1);
    EXPECT_EQ(ui_highlighted, -1);
    EXPECT_EQ(shown(2, 3), blue);
    EXPECT_EQ(shown(12, 3), grey);

    // Material 2 has no pixels: never highlighted.
    to_row(names(), 2);
    user_polls(1);
    // Three times the delay, so that a highlight that was merely late would be caught.
    test_advance_ms(3000);
    user_polls(2);
    EXPECT_EQ(ui_highlighted, -1);
    EXPECT_EQ(shown(2, 3), blue);
    EXPECT_EQ(cur_material_index, 0) << "nothing is picked while the button is held";

    user_release();
    user_polls(1);
    EXPECT_EQ(cur_material_index, 2) << "the row under the release, not the one pressed";
    EXPECT_EQ(wid_list_selected_index(names()), 2);
    EXPECT_EQ(wid_list_selected_index(column(mat_item_shadows)), 2);
    // The hold is over: neither the hover callback nor the current widget may outlast the release.
    EXPECT_EQ(wid_hover_callback, nullptr);
    EXPECT_EQ(wid_current, nullptr);
}

TEST_F(materials_list, a_pick_in_the_render_view_selects_and_reveals_the_row) {
    open_with(40);
    make_view();
    // Material 30 takes the pixels of material 1.
    for (int y = 0; y < view_h; ++y)
        for (int x = 10; x <= 19; ++x) hit(pixel_first_hit[y * view_w + x]).material = 30;
    // The masks are swapped to agree with the hits changed above. Material 30 now has the pixels
    // of columns 10 to 19 and material 1 has none.
    std::swap(material_masks[1], material_masks[30]);
    // Covers the whole render window, so that the click lands on a widget that can pass the pick
    // on.
    render_view_widget = wid_create(WID_BUTTON, render_window, 0, 0, view_w, view_h);
    wid_enable(render_view_widget, 1);
    wid_set_transparent_text(render_view_widget, 1);
    wid_show(render_view_widget, 1);
    // Leaves the material mode and comes back, which has to open the list again before the pick is
    // made.
    ASSERT_EQ(ui_set_mode(31), 1);
    ASSERT_EQ(ui_set_mode(30), 1);
    ASSERT_EQ(mat_list_is_open(), 1) << "back with the material mode";
    win_activate(render_window);
    ASSERT_TRUE(test_pump_all());
    user_click(render_window, 12, 3);
    EXPECT_EQ(cur_material_index, 30);
    // Row 30 is visible when top <= 30 < top + visible_rows. The exact top is left open, but the
    // mark columns must share it.
    const int top = wid_list_top_index(names());
    EXPECT_LE(top, 30);
    EXPECT_GT(top + mat_list_state.visible_rows, 30);
    EXPECT_EQ(wid_list_selected_index(names()), 30);
    EXPECT_EQ(wid_list_top_index(column(mat_item_shown)), top);
}

// ---- Toggles

TEST_F(materials_list, a_click_in_a_mark_column_flips_its_flag_and_keeps_the_current_row_selected) {
    open_with(3);
    for (int item : {mat_item_shown, mat_item_shadows}) {
        // Each column has its own flag bit, and both flags are negative: setting one blanks the
        // mark.
        const uint32_t bit = item == mat_item_shown ? MAT_HIDDEN : MAT_NO_SHADOW;
        const int before = view_dirty;
        to_row(column(item), 1);
        user_press();
        user_polls(1);
        user_release();
        user_polls(1);
        EXPECT_TRUE(material_table[1].flags & bit) << item;
        EXPECT_STREQ(wid_line_text(column(item), 1), " ");
        // The click falls on row 1, but the column's selection has to return to row 0, because a
        // toggle does not change the current material.
        EXPECT_EQ(wid_list_selected_index(column(item)), 0) << "the current material's row";
        EXPECT_EQ(cur_material_index, 0);
        EXPECT_EQ(view_dirty, before) << "no re-rendering asked for";
        // The double click that a second click makes flips it back.
        test_advance_ms(1000);
        to_row(column(item), 1);
        user_press();
        user_polls(1);
        user_release();
        user_polls(1);
        EXPECT_FALSE(material_table[1].flags & bit);
        EXPECT_STREQ(wid_line_text(column(item), 1), "x");
    }
}

// ---- Renaming

TEST_F(materials_list, a_double_click_renames_the_current_material_through_box_114) {
    open_with(3);
    to_row(names(), 0);
    user_press();
    user_polls(1);
    user_release();
    user_polls(1);
    user_press();
    user_polls(1);
    user_release();
    user_polls(1);
    ASSERT_EQ(box_state.open, 1);
    EXPECT_EQ(cur_material_index, 0);
    EXPECT_EQ(box_state.message, 114);
    // The field is as long as the name's array. A name of 40 letters is cut to 31 when it is
    // stored.
    EXPECT_EQ(box_state.field_length, material_name_size);
    const std::string long_name(40, 'k');
    EXPECT_STREQ(wid_line_text(box_state.entry.live(), 0), "m0");
    box_close(box_window());
    // The answer is handed straight to the callback, with a name longer than the field, so the cut
    // is checked apart from the keyboard entry.
    mat_list_rename_answer(1, long_name.c_str());
    EXPECT_EQ(box_state.open, 0);
    EXPECT_EQ(std::string(material_table[0].name), long_name.substr(0, 31));
    EXPECT_EQ(ui_scene_modified, 1);
    EXPECT_STREQ(wid_line_text(names(), 0), material_table[0].name);
}

TEST_F(materials_list, a_name_typed_into_box_114_after_a_double_click_renames_the_material) {
    wid_text_editing_on(); // as the program's first screen leaves it
    open_with(3);
    to_row(names(), 0);
    // No time is advanced between the two rounds, so the second press counts as a double click.
    for (int i = 0; i < 2; ++i) {
        user_press();
        user_polls(1);
        user_release();
        user_polls(1);
    }
    ASSERT_EQ(box_state.open, 1);
    widget* field = box_state.entry.live();
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(wid_focus_line(), wid_line(field, 0)) << "the field has the keyboard";
    // The return character at the end accepts the box. All 40 letters are typed and 31 are kept.
    press_keys((std::string(40, 'k') + "\r").c_str());
    user_polls(1);
    EXPECT_EQ(box_state.open, 0);
    EXPECT_EQ(std::string(material_table[0].name), std::string(31, 'k'));
    EXPECT_EQ(ui_scene_modified, 1);
    EXPECT_STREQ(wid_line_text(names(), 0), material_table[0].name);
}

TEST_F(materials_list, a_refused_rename_changes_nothing) {
    open_with(2);
    mat_list_rename(names(), 0, 0, 0);
    ASSERT_EQ(box_state.open, 1);
    // Button 0 refuses the box, so neither the name nor the modified flag may change.
    click_box_button(0);
    test_pump_all();
    EXPECT_STREQ(material_table[0].name, "m0");
    EXPECT_EQ(ui_scene_modified, 0);
}

// ---- Scrolling

TEST_F(materials_list, a_held_step_button_scrolls_one_row_per_126_ms) {
    open_with(40);
    widget* down = mat_list_state.step_down.live();
    to_widget(down);
    // The first step comes with the press itself. After that a held button steps once per 126 ms,
    // so 125 ms more must leave the top at row 1.
    user_press();
    user_polls(1);
    EXPECT_EQ(wid_list_top_index(names()), 1);
    test_advance_ms(125);
    user_polls(1);
    EXPECT_EQ(wid_list_top_index(names()), 1);
    test_advance_ms(1);
    user_polls(1);
    EXPECT_EQ(wid_list_top_index(names()), 2);
    EXPECT_EQ(wid_list_top_index(column(mat_item_shadows)), 2);
    user_release();
    user_polls(1);
    widget* up = mat_list_state.step_up.live();
    to_widget(up);
    // Lets the interval since the last downward step run out before the other button is pressed.
    test_advance_ms(126);
    user_press();
    user_polls(1);
    EXPECT_EQ(wid_list_top_index(names()), 1);
    // The list stands at row 1. The first of these steps reaches row 0 and the other two must have
    // no effect.
    for (int i = 0; i < 3; ++i) {
        test_advance_ms(126);
        user_polls(1);
    }
    EXPECT_EQ(wid_list_top_index(names()), 0) << "not above the first row";
    user_release();
    user_polls(1);
}

TEST_F(materials_list, the_bar_places_the_first_row_by_its_value) {
    open_with(40);
    const int visible = mat_list_state.visible_rows;
    widget* bar = mat_list_state.bar.live();
    for (const double x : {1.0, 0.5, 0.0}) {
        // The bar runs upside down: 1 is the top of the list and 0 its end. The callback is called
        // by hand after the value is set.
        wid_set_values(bar, x, x, 3, 3);
        mat_list_on_scrollbar(bar, 0, 0, -1);
        // The extra 1 gives the last position a share of the bar too, and the cap keeps the very
        // end in range. If 20 rows were visible, 0.5 would give int(0.5 * 21) = 10, and 0 would
        // give 21, capped to 20.
        const int64_t expected = std::min<int64_t>(int64_t((1 - x) * (40 - visible + 1)), 40 - visible);
        EXPECT_EQ(wid_list_top_index(names()), expected) << x;
        EXPECT_EQ(wid_list_top_index(column(mat_item_shown)), expected) << x;
    }
}

// ---- Resizing

struct grow_case {
    const char* name;
    // How far the corner is dragged down; a negative value shortens the window.
    int dy;
    int height; // afterwards
};

class materials_list_grow : public materials_list, public ::testing::WithParamInterface<grow_case> {};

TEST_P(materials_list_grow, only_the_height_follows_within_117_to_500) {
    const grow_case& c = GetParam();
    open_with(40);
    int w0 = 0, h0 = 0;
    win_get_size(window(), &w0, &h0);
    widget* before = names();
    ASSERT_NE(window()->on_grow, nullptr);
    // Takes hold of the window 3 pixels inside its lower right corner. The drag also goes 80
    // pixels sideways, and the width must not follow.
    test_move_to(window(), w0 - 3, h0 - 3);
    test_press();
    test_move_to(window(), w0 - 3 + 50, h0 - 3 + c.dy / 2);
    test_move_to(window(), w0 - 3 + 80, h0 - 3 + c.dy);
    test_release();
    ASSERT_TRUE(test_pump_all());
    ASSERT_EQ(mat_list_is_open(), 1);
    int w = 0, h = 0;
    win_get_size(window(), &w, &h);
    EXPECT_EQ(w, w0);
    EXPECT_EQ(h, c.height);
    EXPECT_TRUE(checked(command_materials_window));
    // A drag that ends at the old height has to keep the very same widgets. Any other height
    // rebuilds the list, and the number of visible rows must then fit the new names column.
    if (c.height == h0)
        EXPECT_EQ(names(), before) << "nothing rebuilt";
    else
        EXPECT_EQ(mat_list_state.visible_rows, names()->h / row_h());
}

// The window starts 260 high. 40 more gives 300, 400 less would be -140 and stops at 117, and 600
// more would be 860 and stops at 500.
INSTANTIATE_TEST_SUITE_P(cases, materials_list_grow,
                         ::testing::Values(grow_case{"taller", 40, 300}, grow_case{"floor", -400, 117},
                                           grow_case{"ceiling", 600, 500}, grow_case{"back_to_start", 0, 260}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- The smoothing slider

class smoothing_slider : public materials_list {
protected:
    // Null while the list is closed, since the slider group goes with the window.
    static widget* slider() { return mat_list_state.slider ? mat_list_state.slider->slider : nullptr; }
    // A press and release on the slider where it gives that value.
    static void drag_to(double value) {
        widget* s = slider();
        const value_range& r = *s->x_range;
        // The thumb's centre can travel the width less one thumb and both margins, and that
        // distance stands for 0 to 90 degrees. Over 300 pixels, 44.7 degrees is pixel 149. The 0.5
        // rounds to the nearest pixel.
        const int usable = s->w - r.thumb - 2 * r.margin;
        const int g = static_cast<int>(value * usable / 90.0 + 0.5);
        user_move(window(), s->x + r.margin + r.thumb / 2 + g, s->y + s->h / 2);
        user_press();
        user_polls(1);
        user_release();
        user_polls(1);
    }
    static std::string status() { return status_line.shown_text.data(); }
};

struct slider_case {
    const char* name;
    // The slider's position in degrees, which may have a fraction, while stored is the whole
    // number of degrees the material ends up with.
    double dragged;
    bool ctrl;
    int stored;
    int warning; // 0 none
};

class smoothing_slider_values : public smoothing_slider, public ::testing::WithParamInterface<slider_case> {};

TEST_P(smoothing_slider_values, stores_whole_degrees_and_warns_at_the_ends) {
    const slider_case& c = GetParam();
    open_with(2);
    status_open();
    // Starts each case at 60 degrees, a value none of them stores, so an unchanged threshold
    // cannot pass for a result.
    material_table[0].smooth_threshold = 0.5; // 60 degrees
    app_smooth_slider_refresh();
    const int beeps_before = beeps();
    ASSERT_NE(slider(), nullptr);
    const value_range& r = *slider()->x_range;
    // One pixel is 90 / 300 = 0.3 degrees, and the dragged values are multiples of that: 44.7 is
    // 149 pixels, 1.2 is 4. With another width the slider could not hit them exactly.
    ASSERT_EQ(slider()->w - r.thumb - 2 * r.margin, 300) << "300 pixels give the tenths of a degree";
    if (c.ctrl) hold(key_ctrl, true);
    drag_to(c.dragged);
    if (c.ctrl) hold(key_ctrl, false);
    // The slider stays where it was dragged, even though the stored angle is a whole number.
    EXPECT_NEAR(wid_value(slider()), c.dragged, 1e-9);
    EXPECT_EQ(mat_list_state.slider_angle, c.stored);
    // The threshold is the cosine of the angle, but the ends are set to exactly 0 and 1 instead of
    // being computed. 44 degrees gives about 0.719.
    EXPECT_NEAR(material_table[0].smooth_threshold,
                c.stored >= 90 ? 0.0 : c.stored == 0 ? 1.0 : std::cos(c.stored * 0.017453293), 1e-12);
    EXPECT_STREQ(wid_line_text(mat_list_state.slider->value_text, 0), std::to_string(c.stored).c_str());
    if (c.warning) {
        // Formats the expected warning into msg_buffer with the program's own function, so the
        // test does not repeat its text. It runs after the drag, which may use the same buffer.
        msg_format_warning_args(c.warning, {});
        EXPECT_EQ(status(), std::string(msg_buffer));
        EXPECT_EQ(beeps(), beeps_before + 1);
    } else {
        EXPECT_EQ(status().find("degree"), std::string::npos);
    }
}

// 44.7 is cut down to 44, and with Ctrl it goes to 45, a multiple of five. Warning 14 belongs to
// 90 degrees. Warning 15 comes at 1 degree as well as at 0.
INSTANTIATE_TEST_SUITE_P(cases, smoothing_slider_values,
                         ::testing::Values(slider_case{"floor", 44.7, false, 44, 0},
                                           slider_case{"ctrl_snaps_to_five", 44.7, true, 45, 0},
                                           slider_case{"flat", 90, false, 90, 14},
                                           slider_case{"one_degree", 1.2, false, 1, 15},
                                           slider_case{"zero", 0, false, 0, 15}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(smoothing_slider, without_a_current_material_it_shows_60_degrees) {
    make_materials(1);
    // An index equal to the table's size is one past the last entry, so no material is current.
    sel_set_material(material_table_size);
    ASSERT_EQ(mat_list_open(), 1);
    EXPECT_DOUBLE_EQ(mat_list_state.slider_angle, 60.0);
    EXPECT_NEAR(wid_value(slider()), 60.0, 1e-9);
}

TEST_F(smoothing_slider, thresholds_outside_the_cosines_show_their_nearest_bound) {
    // A threshold is held to -1 to 1 before the arc cosine is taken. 2.0 counts as 1 and gives 0
    // degrees; -7.0 counts as -1, where the bare arc cosine would not be a number.
    EXPECT_DOUBLE_EQ(mat_threshold_degrees(2.0), 0.0);
    EXPECT_NEAR(mat_threshold_degrees(-1.0), 180.0, 1e-6);
    EXPECT_NEAR(mat_threshold_degrees(0.5), 60.0, 1e-6);
    EXPECT_FALSE(std::isnan(mat_threshold_degrees(-7.0)));
}

TEST_F(smoothing_slider, follows_the_current_material_without_calling_back) {
    open_with(2);
    material_table[1].smooth_threshold = 0.5;
    const double before = material_table[1].smooth_threshold;
    mat_list_select(1, 0);
    EXPECT_NEAR(mat_list_state.slider_angle, 60.0, 1e-6);
    EXPECT_NEAR(wid_value(slider()), 60.0, 1e-6);
    // Compared exactly on purpose. If moving the slider wrote back, cos(60 * 0.017453293) would
    // come out close to 0.5 but not equal to it.
    EXPECT_EQ(material_table[1].smooth_threshold, before);
}

TEST_F(smoothing_slider, with_alt_the_threshold_changes_and_the_faces_keep_their_smooth_flags) {
    open_with(2);
    material_table[0].smooth_threshold = 0.5;
    app_smooth_slider_refresh();
    // Applies the 60 degree threshold to the faces first, so that face 0 has a smooth flag to
    // lose.
    ui_apply_material_smoothing();
    const auto face0 = [] { return vm_elem<scene_face>(scene_face_array, 0)->flags & FACE_SMOOTH; };
    ASSERT_TRUE(face0());
    // Alt with a press is the platform's: the slider moves by its value here.
    hold(key_alt, true);
    wid_set_values(slider(), 0, 0, 1, 2);
    hold(key_alt, false);
    // Only the material's threshold has moved to no smoothing; the flag on the face is still the
    // one from 60 degrees.
    EXPECT_EQ(material_table[0].smooth_threshold, 1.0);
    EXPECT_TRUE(face0()) << "Alt leaves the faces";
    // The slider already stands at 0, so it goes to 30 first to make the drag back to 0 a change.
    // Without Alt that change reaches the faces.
    drag_to(30);
    drag_to(0);
    EXPECT_FALSE(face0());
}

// ---- Shaders dragged from the library

class library_drags : public materials_list {
protected:
    // A larger main window, so that the list and the browser below it both fit without
    // overlapping.
    library_drags() {
        start_w = 1280;
        start_h = 1024;
    }
    void SetUp() override {
        materials_list::SetUp();
        make_folder(path("shaders"));
        // Points the shader folder into the test's own directory. The library and the browser
        // state are emptied as well, because both are globals that outlive a test.
        folder_shaders = folder_rec{path("shaders"), 0, true};
        lib_free();
        lib_browser = lib_browser_state{};
    }
    void TearDown() override {
        lib_browser_close(0);
        // Freed before the state is reset, as the reset would drop the only pointer this code has
        // to it.
        mem_free(lib_browser.selected);
        lib_browser = lib_browser_state{};
        lib_free();
        materials_list::TearDown();
    }
    // The browser with entry "a.qsd", its drags going to the library's targets.
    void open_browser() {
        const char* cat[] = {"C"};
        lib_category* c = lib_add_category(cat, 1);
        const char* a[] = {"A"};
        lib_add_entry(c, "a.qsd", a, 1);
        lib_current_category = 0;
        // Below the list, as a user would place it to drag between the two.
        ASSERT_EQ(itf_set_window_position(lib_browser_window, 40, 400), 1);
        ASSERT_EQ(lib_browser_open_window(), 1);
        // The browser only reports its drags. These callbacks tie them to the library's targets,
        // and without them a drop would reach no material.
        lib_browser_set_on_drag_over(lib_on_drag_over);
        lib_browser_set_on_drop(lib_on_drop);
        lib_browser_set_find_folder(folder_enter_shaders);
        lib_browser_show(c->entry_count, c->entries, 0);
    }
    static window_rec* browser() { return itf_window_of(lib_browser_window); }
    // A press on the first cell's picture of the browser.
    static void press_first_cell() {
        widget* cell = lib_browser.pictures[0];
        user_move(browser(), cell->x + cell->w / 2, cell->y + cell->h / 2);
        // The button stays down on return. The caller moves the pointer and releases it to finish
        // the drag.
        user_press();
        user_polls(2);
    }
    // Moves the pointer to a point of another window while the button is held.
    static void drag_to(const window_rec* w, int x, int y) {
        user_move(w, x, y);
        user_polls(2);
    }
};

TEST_F(library_drags, a_shader_dropped_on_a_row_goes_to_that_material_and_below_the_last_row_nowhere) {
    open_with(3);
    open_browser();
    const int ox = window()->x, oy = window()->y, bx = browser()->x, by = browser()->y;
    // The windows are apart if one ends before the other begins, across or down. If they
    // overlapped, a point meant for a list row could belong to the browser.
    ASSERT_TRUE(ox + window()->width <= bx || bx + browser()->width <= ox || oy + window()->height <= by ||
                by + browser()->height <= oy)
        << "the list and the browser overlap";
    press_first_cell();
    // The button is still held from the press in the browser, so this move is the drag.
    to_row(names(), 2);
    user_polls(2);
    user_release();
    user_polls(1);
    // The drop also makes the row's material the current one; it was 0 before.
    EXPECT_EQ(cur_material_index, 2);
    EXPECT_STREQ(material_table[2].shader_file, "a.qsd");
    EXPECT_STREQ(material_table[2].shader_label, "A");
    EXPECT_STREQ(material_table[0].shader_file, "");

    // Under the last row.
    press_first_cell();
    widget* n = names();
    // Half a row into the fourth line, which is blank with three materials. The drop must leave
    // the current material and the other two shaders alone.
    drag_to(window(), n->x + n->w / 2, n->y + 3 * row_h() + row_h() / 2);
    user_release();
    user_polls(1);
    EXPECT_EQ(cur_material_index, 2);
    for (int m : {0, 1}) EXPECT_STREQ(material_table[size_t(m)].shader_file, "") << m;
}

TEST_F(library_drags, a_material_under_a_still_pointer_is_highlighted_after_250_ms) {
    open_with(3);
    make_view();
    render_view_widget = wid_create(WID_BUTTON, render_window, 0, 0, view_w, view_h);
    wid_enable(render_view_widget, 1);
    wid_show(render_view_widget, 1);
    open_browser();
    ASSERT_EQ(ui_picked_material, -1);
    press_first_cell();
    // Column 12 belongs to material 1. The pointer then rests while only the clock moves.
    drag_to(render_window, 12, 3);
    EXPECT_EQ(ui_highlighted, -1);
    // One millisecond short of the delay, then exactly on it.
    test_advance_ms(lib_hover_delay_ms - 1);
    user_polls(2);
    EXPECT_EQ(ui_highlighted, -1) << "not before 250 ms";
    test_advance_ms(1);
    user_polls(2);
    EXPECT_EQ(ui_highlighted, 1);
    EXPECT_EQ(shown(12, 3), grey);
    EXPECT_NE(shown(2, 3), blue) << "the others dimmed";
    // Over the background the highlight goes.
    drag_to(render_window, 25, 3);
    // Column 25 lies beyond both materials. The highlight goes without any wait, and material 0
    // has its own colour back.
    EXPECT_EQ(ui_highlighted, -1);
    EXPECT_EQ(shown(2, 3), blue);
    user_release();
    user_polls(1);
    // Released over the background, the shader goes to no material, not even to the one
    // highlighted before.
    EXPECT_STREQ(material_table[1].shader_file, "");
}

} // namespace
