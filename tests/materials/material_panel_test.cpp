// The material colour panel: the gloss and shininess conversions, the compact and full layouts opened on
// the current leaf, their edits written into the shading record, and the refresh in place.
#include <cmath>
#include <vector>

#include "materials/map_button.h"
#include "materials/material_panel.h"
#include "materials/panels.h"
#include "materials/property_tree.h"
#include "ui/colour_picker.h"
#include "tests/ui/glue_fixture.h"
#include "ui/colour_value_list.h"
#include "ui/itf_windows.h"
#include "ui/widget.h"
#include "ui/widget_items.h"

namespace {

// Specular does not rise along the whole slider. In these cases it climbs from 0 to 177 at 1.5 and
// falls back to 147 at 2.0, while reflection is still 0 at 1.5 and reaches 89 at 2.0.
struct gloss_case {
    double x;
    int specular, reflection;
};

TEST(material_gloss, the_slider_gives_a_specular_and_a_reflection_grey) {
    for (const gloss_case& c : {gloss_case{1.0, 126, 0}, gloss_case{2.0, 147, 89}, gloss_case{0.0, 0, 0},
                                gloss_case{1.5, 177, 0}}) {
        EXPECT_EQ(mat_gloss_specular(c.x), c.specular) << c.x;
        EXPECT_EQ(mat_gloss_reflection(c.x), c.reflection) << c.x;
    }
}

TEST(material_gloss, the_record_places_the_slider) {
    // The first argument is the reflection grey, the second the specular one. A reflecting
    // material sits above 1.5: 50 / 178.5 = 0.2801, so the slider stands at 1.7801.
    EXPECT_NEAR(mat_gloss_value(50, 0), 50 / 178.5 + 1.5, 1e-12);
    EXPECT_NEAR(mat_gloss_value(50, 0), 1.78, 0.005);
    // Without reflection the slider goes no further than 1.5, whether the specular grey is 179 or
    // 255.
    EXPECT_EQ(mat_gloss_value(0, 179), 1.5);
    EXPECT_EQ(mat_gloss_value(0, 255), 1.5);
    // The tolerance is wide because the greys are whole numbers, so going from slider to grey and
    // back is not exact.
    EXPECT_NEAR(mat_gloss_value(0, 126), 1.0, 0.01);
    // Unbounded, this would be 255 / 178.5 + 1.5 = 2.93.
    EXPECT_EQ(mat_gloss_value(255, 0), 2.0); // the slider's upper end
}

TEST(material_shininess, log10_with_a_lower_end_for_exponents_it_cannot_take) {
    EXPECT_NEAR(mat_shininess_value(100), 2.0, 1e-12);
    EXPECT_NEAR(mat_shininess_value(10), 1.0, 1e-12);
    // None of these has a finite logarithm, so each must give exactly 0, the same place as an
    // exponent of 1.
    for (double bad : {0.0, -3.0, double(NAN), double(INFINITY)}) EXPECT_EQ(mat_shininess_value(bad), 0.0) << bad;
}

// Opens the panel on material 0 of two. The selection is made and its node pointers derived before
// any panel opens, because the tests read the edited record through cur_colour.
class material_panel : public glue_test {
protected:
    void SetUp() override {
        glue_test::SetUp();
        make_two_seen_materials();
        sel_set_material(0);
        sel_derive_node_pointers();
    }
    void open_compact() {
        panel_open(panel_material);
        ASSERT_EQ(mat_panel_state.window, mat_window_compact);
    }
    // ui_classic_panels is a global that some tests set to 1. It goes back to 0 here so that the
    // next test starts with the compact layout.
    void TearDown() override {
        panel_close();
        ui_classic_panels = 0;
        glue_test::TearDown();
    }
};

TEST_F(material_panel, compact_gloss_and_shininess_write_the_record) {
    panel_open(panel_material);
    ASSERT_EQ(mat_panel_state.window, mat_window_compact);
    ASSERT_NE(mat_panel_state.gloss, nullptr);
    ASSERT_NE(mat_panel_state.shininess, nullptr);
    ASSERT_NE(itf_window_of(mat_window_compact), nullptr);
    // The upper end gives the pair of the conversion table, 147 and 89. The checks here read
    // different channels, since a grey has to reach all three.
    wid_set_slider_group_value(mat_panel_state.gloss, 2.0, 2);
    ASSERT_NE(cur_colour, nullptr);
    EXPECT_EQ(cur_colour->specular.red, 147);
    EXPECT_EQ(cur_colour->reflection.green, 89);
    EXPECT_TRUE(wid_is_pressed(mat_panel_state.indicator));
    // At 1.0 the reflection falls to 0, and that is what releases the indicator.
    wid_set_slider_group_value(mat_panel_state.gloss, 1.0, 2);
    EXPECT_EQ(cur_colour->specular.blue, 126);
    EXPECT_EQ(cur_colour->reflection.red, 0);
    EXPECT_FALSE(wid_is_pressed(mat_panel_state.indicator));
    // The slider holds the base 10 logarithm, so 1.0 is stored as an exponent of 10.
    wid_set_slider_group_value(mat_panel_state.shininess, 1.0, 2);
    EXPECT_NEAR(cur_colour->spec_exponent, 10, 1e-9);
}

TEST_F(material_panel, refresh_places_the_sliders_from_the_record) {
    panel_open(panel_material);
    ASSERT_NE(cur_colour, nullptr);
    // The record is changed behind the panel's back, so only the refresh can move the sliders:
    // reflection 50 to 1.78, exponent 100 to 2.
    cur_colour->reflection = {50, 50, 50};
    cur_colour->spec_exponent = 100;
    mat_panel_refresh();
    EXPECT_NEAR(wid_value(mat_panel_state.gloss->slider), 1.78, 0.005);
    EXPECT_TRUE(wid_is_pressed(mat_panel_state.indicator));
    EXPECT_NEAR(wid_value(mat_panel_state.shininess->slider), 2.0, 1e-9);
    // The other branch: with no reflection a specular grey of 179 gives 1.5, and an exponent of 0,
    // which has no logarithm, gives the lower end.
    cur_colour->reflection = {0, 0, 0};
    cur_colour->specular = {179, 179, 179};
    cur_colour->spec_exponent = 0;
    mat_panel_refresh();
    EXPECT_NEAR(wid_value(mat_panel_state.gloss->slider), 1.5, 1e-9);
    EXPECT_FALSE(wid_is_pressed(mat_panel_state.indicator));
    EXPECT_EQ(wid_value(mat_panel_state.shininess->slider), 0.0);
}

TEST_F(material_panel, graph_code_in_the_compact_layout_disables_both_sliders) {
    // Argument 1 opens the graph variant, which cur_panel then names. The sliders still exist
    // there but take no input.
    mat_panel_open(1);
    EXPECT_EQ(cur_panel, panel_material_graph);
    ASSERT_NE(mat_panel_state.gloss, nullptr);
    EXPECT_FALSE(wid_is_enabled(mat_panel_state.gloss->slider));
    EXPECT_FALSE(wid_is_enabled(mat_panel_state.shininess->slider));
}

TEST_F(material_panel, full_layout_rows_write_the_record_and_keep_the_row_in_the_node) {
    // The layout is chosen when the panel opens, so the flag has to be set first.
    ui_classic_panels = 1;
    panel_open(panel_material);
    ASSERT_EQ(mat_panel_state.window, mat_window_full);
    ASSERT_NE(cur_colour, nullptr);
    // Starting from 0 shows the side effect of the next edit: giving a specular colour to a
    // material without an exponent also sets the exponent to 6.
    cur_colour->spec_exponent = 0;
    rgb_triple grey{90, 90, 90};
    mat_panel_on_colour(1, &grey);
    EXPECT_EQ(cur_colour->specular.red, 90);
    EXPECT_NEAR(cur_colour->spec_exponent, 6, 1e-6);
    // The refraction index must read 1.0 afterwards, not the 2.5 passed in.
    mat_panel_on_value(2, 2.5);
    EXPECT_EQ(cur_colour->refr_index, 1.0);
    // The selected row is kept in the node's mark, so it belongs to the leaf and not to the panel.
    plist_select_row(3);
    ASSERT_NE(cur_node, nullptr);
    EXPECT_EQ(cur_node->mark, 3);
}

TEST_F(material_panel, switching_the_classic_layout_rebuilds_and_the_same_layout_only_refreshes) {
    panel_open(panel_material);
    window_rec* first = itf_window_of(mat_window_compact);
    ASSERT_NE(first, nullptr);
    // Another material is selected between the two opens, and the window must still be the same
    // one: a change of selection alone is no reason to rebuild.
    sel_set_material(1);
    sel_derive_node_pointers();
    panel_open(panel_material);
    EXPECT_EQ(itf_window_of(mat_window_compact), first);
    ui_classic_panels = 1;
    panel_open(panel_material);
    EXPECT_EQ(mat_panel_state.window, mat_window_full);
    EXPECT_EQ(itf_window_of(mat_window_compact), nullptr);
}

TEST_F(material_panel, both_layouts_carry_the_mapping_button_below_their_own_items) {
    for (int classic : {0, 1}) {
        SCOPED_TRACE(classic);
        ui_classic_panels = classic;
        const int window = classic ? mat_window_full : mat_window_compact;
        int fw = 0, fh = 0;
        // The size the window's own items were laid out for. A button at or below fh lies outside
        // that area, so the opened window has to be taller.
        ASSERT_TRUE(itf_file_size(window, &fw, &fh));
        panel_open(panel_material);
        ASSERT_EQ(mat_panel_state.window, window);
        const widget* b = map_button_widget();
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(wid_window(b), itf_window_of(window));
        EXPECT_GE(b->y, fh) << "in the strip below the window's items";
        // The button goes with its panel, which also leaves nothing behind for the second layout
        // of the loop.
        panel_close();
        EXPECT_EQ(map_button_widget(), nullptr);
    }
}

// The window's pixels over a widget.
std::vector<uint32_t> pixels_of(const widget* w) {
    // Reads the window's surface row by row, clipped at its right and lower edge, and masks off
    // the top byte so that two readings compare by colour alone.
    std::vector<uint32_t> out;
    const plat_surface s = native_client(wid_window(w)->hwnd);
    for (int y = w->y; y < w->y + w->h && y < s.height; ++y)
        for (int x = w->x; x < w->x + w->w && x < s.width; ++x) out.push_back(s.row(y)[x] & 0xFFFFFF);
    return out;
}

TEST_F(material_panel, the_indicator_shows_pressed_while_the_material_reflects) {
    open_compact();
    ASSERT_NE(mat_panel_state.indicator, nullptr);
    const std::vector<uint32_t> dull = pixels_of(mat_panel_state.indicator);
    wid_set_slider_group_value(mat_panel_state.gloss, 2.0, 2);
    const std::vector<uint32_t> shiny = pixels_of(mat_panel_state.indicator);
    EXPECT_NE(dull, shiny);
    wid_set_slider_group_value(mat_panel_state.gloss, 1.0, 2);
    EXPECT_EQ(pixels_of(mat_panel_state.indicator), dull);
}

TEST_F(material_panel, a_picked_colour_becomes_the_diffuse_and_recolours_the_leaf_button) {
    // Material 0: a split over two leaves, the second one selected.
    panel_close();
    // Both children are leaves of type 'e' under a checker node. The table takes over the new
    // tree, so the old one is freed just before it is replaced.
    auto* c = static_cast<tree_checker*>(tree_new_node('c'));
    c->child = tree_new_node('e');
    c->child2 = tree_new_node('e');
    tree_free(material_table[0].tree);
    material_table[0].tree = c;
    material_table[0].ptree_button_sel = 1;
    // The node pointers must be derived again after the swap, or they would still lead into the
    // freed tree.
    sel_set_material(0);
    sel_derive_node_pointers();
    open_compact();
    // Two buttons for three nodes: the leaves have one each, the split has none.
    ASSERT_EQ(ptree_state.button_count, 2);
    const rgb_triple picked{10, 200, 30};
    picker_set_colour(&picked, 1);
    ASSERT_NE(cur_colour, nullptr);
    EXPECT_EQ(cur_colour->diffuse.green, 200);
    widget* b = ptree_state.buttons[1].live();
    ASSERT_NE(b, nullptr);
    bool shown = false;
    // 0x0AC81E is the picked 10, 200, 30 as red, green, blue. One matching pixel is enough, since
    // a button need not be filled by its colour alone.
    for (uint32_t p : pixels_of(b)) shown = shown || (p & 0xFFFFFF) == 0x0AC81Eu;
    EXPECT_TRUE(shown) << "the leaf's button shows the picked colour";
}

} // namespace
