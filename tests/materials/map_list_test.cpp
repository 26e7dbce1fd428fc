// The map list and the placement dialog on the rendered wall: new maps from a picture file through the
// dialog, the refusals, reordering by dragging a row, editing the placement of the current map, and
// deleting a map.
#include "map_panel_fixture.h"
#include "ui/platform/keyboard.h"
#include "ui/colour_value_list.h"
#include "ui/widget_text.h"

namespace {

// Drives the map list through simulated clicks, keys and typed text, then reads the outcome from
// the dialog's state, the list's rows and the wall's material tree. The base fixture has already
// put one 400 x 200 map of ramp.tga on the wall, so a test adds further maps first and opens the
// panel afterwards. The maps form a chain through `child`, with the tree's root as row 0. Input
// takes effect through the widget poll, which is why the drag and delete tests poll before they
// look at the state.
class map_list_test : public map_panel_test {
protected:
    // Stands in for the file dialog and reports the file name and its folder separately. The
    // lambda outlives this call, so it copies `file`; it also holds `this`, and the base TearDown
    // removes it before the fixture goes.
    void answer_dialogs_with(const std::string& file) {
        test_answer_file_dialogs([this, file](const file_dialog_request&, std::string& f, std::string& d) {
            ++dialogs;
            f = file;
            d = folder();
            return true;
        });
    }
    // Clicks the widget's centre. A failed ASSERT in a helper like this one returns from the
    // helper alone, so the calling test goes on and its own checks have to notice.
    static void click_widget(const wid_ref& r, window_rec* window) {
        widget* w = r.get();
        ASSERT_NE(w, nullptr);
        user_click(window, w->x + w->w / 2, w->y + w->h / 2);
    }
    // Fields 0 and 1 hold the sizes along u and v, fields 2 and 3 the gaps along u and v.
    static widget* field_widget(int i) { return map_place_field(i); }
    // Clicks the centre of an interface item. A side shorter than 8 pixels counts as 8, so an item
    // without a size is still hit, 4 pixels in from its corner.
    static void click_item(int window, int item) {
        int x = 0, y = 0, w = 0, h = 0;
        ASSERT_TRUE(itf_item_position(window, item, &x, &y));
        itf_item_size(window, item, &w, &h);
        user_click(itf_window_of(window), x + std::max(w, 8) / 2, y + std::max(h, 8) / 2);
    }
    // Rows of a freshly opened panel over n maps of the same picture.
    void maps(int n) {
        // SetUp has placed the first map, so n - 1 are added here: maps(3) adds other.tga and then
        // ramp.tga.
        for (int i = 1; i < n; ++i) ASSERT_TRUE(add_map(i % 2 ? "other.tga" : "ramp.tga"));
    }
    // Number of file dialogs answered so far; it stays 0 when a refusal comes before the dialog.
    int dialogs = 0;
};

// ---- The placement dialog

TEST_F(map_list_test, the_dialog_keeps_the_aspect_and_refuses_sizes_that_are_not_above_zero) {
    open_panel();
    // Both options are set before the dialog opens, so it starts with typed sizes and a locked
    // aspect. The ratio is u over v, here 400 / 200 = 2.
    map_place.keep_aspect = 1;
    map_place.fit = 0;
    map_list_on_double_click(nullptr, 0, 0, 0);
    ASSERT_TRUE(map_place.open);
    EXPECT_DOUBLE_EQ(map_place.ratio, 2);
    EXPECT_FALSE(menu_set_has(menus.menu_enabled_set, command_mapping_panel)) << "menus off while open";

    struct step {
        const char* what;
        int field;
        const char* text;
        double u, v, ratio;
    };
    // The rows run in order on the same open dialog. The first sets u to 100 and so v to 100 / 2 =
    // 50; the refused entries after it must leave exactly those values.
    const step steps[] = {
        {"u with the aspect", 0, "100", 100, 50, 2},
        {"zero changes nothing", 0, "0", 100, 50, 2},
        {"nor does a negative size", 1, "-3", 100, 50, 2},
        {"nor text", 0, "abc", 100, 50, 2},
    };
    for (const step& s : steps) {
        map_place_typed(s.field, s.text);
        EXPECT_DOUBLE_EQ(map_place.size_u, s.u) << s.what;
        EXPECT_DOUBLE_EQ(map_place.size_v, s.v) << s.what;
        EXPECT_DOUBLE_EQ(map_place.ratio, s.ratio) << s.what;
    }
    EXPECT_STREQ(wid_line_text(field_widget(1), 0), "50") << "the other field shows the kept ratio";

    // Aspect off, v typed, aspect on again: the new ratio holds.
    click_item(map_place_window, 10);
    EXPECT_EQ(map_place.keep_aspect, 0);
    map_place_typed(1, "80");
    EXPECT_DOUBLE_EQ(map_place.size_u, 100);
    click_item(map_place_window, 10);
    EXPECT_EQ(map_place.keep_aspect, 1);
    // Switching the aspect on takes the ratio from the present sizes, 100 / 80 = 1.25, not from
    // the picture. Typing u = 50 then gives v = 50 / 1.25 = 40.
    EXPECT_DOUBLE_EQ(map_place.ratio, 100.0 / 80);
    map_place_typed(0, "50");
    EXPECT_DOUBLE_EQ(map_place.size_v, 40);
}

TEST_F(map_list_test, fit_disables_the_fields_and_typed_size_focuses_size_u) {
    open_panel();
    map_place.fit = 0;
    map_list_on_double_click(nullptr, 0, 0, 0);
    ASSERT_TRUE(map_place.open);
    widget* u = field_widget(0);
    ASSERT_NE(u, nullptr);
    EXPECT_TRUE(wid_is_enabled(u));
    // Item 20 turns fit on, which makes typed numbers meaningless, so the two size and two gap
    // fields are all disabled.
    click_item(map_place_window, 20);
    EXPECT_EQ(map_place.fit, 1);
    for (int i = 0; i < 4; ++i) EXPECT_FALSE(wid_is_enabled(field_widget(i))) << i;
    // Item 30 goes back to typed sizes. Focus has to be on the widget and on its text line for
    // typing to land in size u.
    click_item(map_place_window, 30);
    EXPECT_EQ(map_place.fit, 0);
    EXPECT_TRUE(wid_is_enabled(u));
    EXPECT_EQ(wid_focus.w, u);
    EXPECT_EQ(wid_focus_line(), wid_line(u, 0));
}

TEST_F(map_list_test, escape_closes_without_applying_and_enter_applies_a_gap_of_zero_as_the_size) {
    open_panel();
    tree_map* m = map();
    ASSERT_NE(m, nullptr);
    map_place.fit = 0;
    map_list_on_double_click(nullptr, 0, 0, 0);
    // This 120 lives in the dialog alone. After Escape the map must still have the 400 it was
    // placed with.
    map_place_typed(0, "120");
    win_activate(itf_window_of(map_place_window));
    user_key(key_escape, true);
    user_key(key_escape, false);
    EXPECT_FALSE(map_place.open);
    EXPECT_DOUBLE_EQ(m->size_u, 400);
    EXPECT_TRUE(menu_set_has(menus.menu_enabled_set, command_mapping_panel)) << "menus back";

    // The dialog is opened afresh from the unchanged map. The aspect is still kept, so typing u =
    // 120 makes v = 120 / 2 = 60.
    map_list_on_double_click(nullptr, 0, 0, 0);
    map_place_typed(0, "120");
    map_place_typed(2, "0");
    map_place_typed(3, "30");
    win_activate(itf_window_of(map_place_window));
    user_key(key_return, true);
    user_key(key_return, false);
    EXPECT_FALSE(map_place.open);
    EXPECT_DOUBLE_EQ(m->size_u, 120);
    EXPECT_DOUBLE_EQ(m->size_v, 60);
    // Applying also renews the reference sizes and gaps, from which the panel's sliders scale. The
    // map is edited in place, so `m` stays valid.
    EXPECT_DOUBLE_EQ(m->ref_size_u, 120);
    EXPECT_DOUBLE_EQ(m->ref_gap_u, 120) << "a gap of 0 is the size";
    EXPECT_DOUBLE_EQ(m->ref_gap_v, 30);
}

TEST_F(map_list_test, a_double_click_with_fit_centres_and_fits_the_map_and_shows_the_fitted_size) {
    open_panel();
    tree_map* m = map();
    map_place.fit = 1;
    // Two clicks on the same row make the double click, so this goes through the list's real input
    // path instead of calling the handler.
    click_row(0);
    click_row(0);
    ASSERT_TRUE(map_place.open);
    // The flag tells an edit of the current map from the making of a new one; the confirm click
    // below must not add a row.
    EXPECT_EQ(map_place.new_map, 0);
    EXPECT_EQ(map_place.shown_picture, "ramp.tga");
    click_item(map_place_window, 71);
    EXPECT_FALSE(map_place.open);
    EXPECT_DOUBLE_EQ(map_place.size_u, m->size_u);
    EXPECT_DOUBLE_EQ(map_place.size_v, m->size_v);
    // The wall runs from x = -400 to 400, so a fitted map is 800 wide. The tolerance allows for
    // rounding in the fit.
    EXPECT_NEAR(m->size_u, 800, 1e-6) << "the wall's width";
}

// ---- New maps

TEST_F(map_list_test, a_new_map_from_a_chosen_picture_comes_first_and_shows_in_the_render) {
    open_panel();
    // Taken while ramp.tga shows, to prove later that the new map changes the pixels.
    const std::vector<rgb_triple> before = image();
    answer_dialogs_with("other.tga");
    click_widget(map_panel_state.new_button, panel_window());
    EXPECT_EQ(dialogs, 1);
    ASSERT_TRUE(map_place.open);
    // The dialog already knows the chosen picture's size, 40 x 20, before anything is confirmed.
    EXPECT_EQ(map_place.picture_width, 40);
    EXPECT_EQ(map_place.picture_height, 20);
    EXPECT_EQ(map_place.new_map, 1);
    map_place.fit = 1;
    click_item(map_place_window, 71);
    EXPECT_FALSE(map_place.open);
    EXPECT_EQ(rows(), (std::vector<std::string>{"other.tga", "ramp.tga"}));
    EXPECT_EQ(material_table[wall].map_list_sel, 0);
    // The new map has to be both the current one and the tree's root. Its texture width of 40
    // tells it from the 400 wide ramp.
    ASSERT_EQ(map(), root_map());
    EXPECT_EQ(tex_record(map()->texture)->width, 40);

    // Re-shades just the pixels that the edit marked. The full render below must give the same
    // image, or the edit marked too few pixels.
    test_reshade_marked();
    const std::vector<rgb_triple> shown = image();
    EXPECT_NE(shown, before) << "the new picture shows";
    render();
    EXPECT_EQ(image(), shown);
}

// One refused attempt: the file offered, whether the wall is first made invisible, the alert
// expected, and how many file dialogs come up before the refusal.
struct refusal_case {
    const char* name;
    const char* file;
    bool no_pixels;
    int alert;
    int dialogs;
};

// Joins the list fixture's helpers with the case table.
class map_new_refusals : public map_list_test, public ::testing::WithParamInterface<refusal_case> {};

TEST_P(map_new_refusals, give_their_alert_and_change_nothing) {
    const refusal_case& c = GetParam();
    open_panel();
    if (c.no_pixels) {
        // The mask has one bit per pixel in 32-bit words, rounded up: 64 x 48 = 3072 pixels fill
        // 96 words. The remembered pick is cleared too, so no place is left for a map.
        const int words = (view_width * view_height + 31) / 32;
        std::fill(material_masks[size_t(wall)], material_masks[size_t(wall)] + words, 0u);
        material_table[wall].pick_pixel = -1;
    }
    answer_dialogs_with(c.file);
    // Drops alerts from the set-up, so the search below can find just those of this click.
    alerts().clear();
    click_widget(map_panel_state.new_button, panel_window());
    EXPECT_EQ(dialogs, c.dialogs);
    EXPECT_NE(std::find(alerts().begin(), alerts().end(), c.alert), alerts().end());
    EXPECT_FALSE(map_place.open);
    EXPECT_EQ(rows(), std::vector<std::string>{"ramp.tga"});
}

// A wall without pixels is refused before a file is asked for, hence 0 dialogs; the two bad files
// are found out after the choice. junk.tga is plain text and missing.tga is never written.
INSTANTIATE_TEST_SUITE_P(
    pictures, map_new_refusals,
    ::testing::Values(refusal_case{"no_pixels_on_the_view", "other.tga", true, 37, 0},
                      refusal_case{"no_format_reads_it", "junk.tga", false, 9, 1},
                      refusal_case{"no_such_file", "missing.tga", false, 14, 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(map_list_test, the_new_map_goes_where_the_mask_centre_is_nearest) {
    // With no remembered pick the target has to be worked out from the mask, and the result is
    // stored as the new pick.
    material_table[wall].pick_pixel = -1;
    const int32_t hit = map_target_hit(wall);
    ASSERT_GE(hit, 0);
    EXPECT_EQ(material_table[wall].pick_pixel, hit);
    // Integer division takes the lower of the two middle rows and columns: in a 64 x 48 view that
    // is row 23, column 31, index 23 * 64 + 31 = 1503.
    const int centre = (view_height - 1) / 2 * view_width + (view_width - 1) / 2;
    EXPECT_EQ(pixel_first_hit[centre], hit) << "the wall covers the view";
}

// ---- Reordering

TEST_F(map_list_test, the_second_of_three_dragged_onto_row_0_becomes_the_root) {
    maps(3);
    open_panel();
    ASSERT_EQ(rows().size(), 3u);
    // The nodes are remembered by address, because two of the three maps show the same picture and
    // row texts could not tell them apart.
    tree_map* first = root_map();
    auto* second = static_cast<tree_map*>(first->child);
    auto* third = static_cast<tree_map*>(second->child);
    click_row(1);
    EXPECT_EQ(map(), second);
    EXPECT_EQ(map_list_state.dragging, 0) << "pressing an unselected row only selects it";

    widget* list = map_list_state.list.get();
    const text_line* r1 = wid_line(list, 1);
    const text_line* r0 = wid_line(list, 0);
    // The row is now selected, so this second press starts a drag. The polls between moves let the
    // list see the press and the new position.
    user_move(panel_window(), list->x + 10, list->y + r1->y + r1->h / 2);
    user_press();
    user_polls(2);
    EXPECT_EQ(map_list_state.dragging, 1);
    user_move(panel_window(), list->x + 10, list->y + r0->y + r0->h / 2);
    user_polls(2);
    EXPECT_EQ(map_list_state.outline_drawn, 1) << "the row's outline follows the pointer";
    user_release();
    user_polls(2);
    EXPECT_EQ(map_list_state.outline_drawn, 0);
    EXPECT_EQ(map_list_state.dragging, 0);
    // The dragged map is taken out of the chain and put on top: first, second, third becomes
    // second, first, third. The selection follows it to row 0.
    EXPECT_EQ(root_map(), second);
    EXPECT_EQ(second->child, first);
    EXPECT_EQ(first->child, third) << "the old root keeps the rest";
    EXPECT_EQ(material_table[wall].map_list_sel, 0);
    EXPECT_EQ(map(), second);
}

TEST_F(map_list_test, a_dragged_row_held_on_the_last_visible_row_scrolls_one_row) {
    maps(9);
    open_panel();
    widget* list = map_list_state.list.get();
    ASSERT_NE(list, nullptr);
    const int visible = map_list_state.visible;
    ASSERT_LT(visible, 9);
    EXPECT_TRUE(wid_is_enabled(map_list_state.bar.get()));
    const text_line* r0 = wid_line(list, 0);
    const text_line* last = wid_line(list, visible - 1);
    // The clock now moves solely through test_advance_ms, so the scroll delay can be measured
    // exactly.
    test_set_auto_advance(0);
    user_move(panel_window(), list->x + 10, list->y + r0->y + r0->h / 2);
    user_press();
    user_polls(2);
    ASSERT_EQ(map_list_state.dragging, 1);
    user_move(panel_window(), list->x + 10, list->y + last->y + last->h / 2);
    user_polls(2);
    EXPECT_EQ(wid_list_top_index(list), 0);
    // The delay lies above 300 ms and at most 600 ms: the first step must not scroll, the second
    // must scroll by a single row.
    test_advance_ms(300);
    user_polls(1);
    EXPECT_EQ(wid_list_top_index(list), 0) << "not before the wait";
    test_advance_ms(300);
    user_polls(1);
    EXPECT_EQ(wid_list_top_index(list), 1);
    // Released above the list, outside its rows; the drop must not lose a map.
    user_move(panel_window(), list->x + 10, list->y - 40);
    user_release();
    user_polls(2);
    EXPECT_EQ(rows().size(), 9u);
}

// ---- Deleting

TEST_F(map_list_test, deleting_the_only_map_leaves_no_list_and_one_reference_less) {
    open_panel();
    tree_map* m = map();
    ASSERT_NE(m, nullptr);
    // The texture number and its reference count are read now, since the map node is gone after
    // the deletion.
    const int32_t t = m->texture;
    const int refs = tex_record(t)->refs;
    click_widget(map_panel_state.delete_button, panel_window());
    ASSERT_EQ(box_state.open, 1);
    EXPECT_EQ(box_state.message, 96);
    // Item 24 confirms the question. The deletion needs the pump and a few polls to go through.
    click_item(box_two_window, 24);
    ASSERT_TRUE(test_pump_all());
    user_polls(3);
    EXPECT_EQ(box_state.open, 0);
    EXPECT_EQ(map_list_state.list.get(), nullptr);
    EXPECT_TRUE(rows().empty());
    EXPECT_EQ(map(), nullptr);
    EXPECT_EQ(root_map(), nullptr);
    EXPECT_EQ(material_table[wall].map_list_sel, 0);
    EXPECT_FALSE(wid_is_enabled(map_panel_state.delete_button.get()));
    EXPECT_FALSE(wid_is_enabled(map_panel_state.size->slider));
    for (int r = 0; r < 3; ++r) {
        const rgb_triple* c = plist_row_colour(r);
        ASSERT_NE(c, nullptr);
        // With no map the swatches fall back to grey, 127 in each channel, so the sum is 381.
        EXPECT_EQ(c->red + c->green + c->blue, 3 * 127) << "grey swatch " << r;
    }
    EXPECT_EQ(map_panel_state.pad.get(), nullptr);
    const texture* rec = tex_record(t);
    // If the map held the last reference, the record may be gone or kept with a count of 0;
    // otherwise the count drops by one.
    EXPECT_TRUE(refs == 1 ? rec == nullptr || rec->refs == 0 : rec->refs == refs - 1);
    // The undo has nothing to put back.
    tree_node* tree = material_table[wall].tree;
    // Undo must neither bring the map back nor swap the tree for another.
    cmd_dispatch(command_undo);
    EXPECT_EQ(material_table[wall].tree, tree);
    EXPECT_EQ(map(), nullptr);
}

TEST_F(map_list_test, the_close_box_of_the_question_deletes_nothing) {
    open_panel();
    click_widget(map_panel_state.delete_button, panel_window());
    ASSERT_EQ(box_state.open, 1);
    // Closing the question counts as a no: the row and the tree's root must both survive.
    test_click_close_box(itf_window_of(box_state.window));
    ASSERT_TRUE(test_pump_all());
    user_polls(3);
    EXPECT_EQ(box_state.open, 0);
    EXPECT_EQ(rows(), std::vector<std::string>{"ramp.tga"});
    EXPECT_NE(root_map(), nullptr);
}

TEST_F(map_list_test, new_and_delete_do_nothing_while_the_dialog_is_open) {
    open_panel();
    map_list_on_double_click(nullptr, 0, 0, 0);
    ASSERT_TRUE(map_place.open);
    answer_dialogs_with("other.tga");
    // The handlers are called directly, so it is their own check for the open dialog that must
    // stop them. Neither a file dialog nor the delete question may appear.
    map_new_on_release();
    map_delete_on_release();
    EXPECT_EQ(dialogs, 0);
    EXPECT_EQ(box_state.open, 0);
}

} // namespace
