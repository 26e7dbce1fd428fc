// The property tree: the walk that lists a material's leaves and own maps, the current node it gives, and
// the leaf buttons in a test window of our own (area 8000, button style 8001), painted in the leaves'
// diffuse colours.
#include <string>

#include "materials/panels.h"
#include "materials/property_tree.h"
#include "tests/ui/box_steps.h"
#include "tests/ui/glue_fixture.h"
#include "tests/ui/user_steps.h"

namespace {

// The number of the first window in the interface text below. The second window differs in its
// button style, which has no pictures and so no size.
constexpr int host = 1;

// Buttons 16 x 128 from a picture whose key pixels take the leaf's colour; the area has room for 12.
const char* const test_interface = R"(name: test
font: small 1 12
color: none -1 -1 -1
color: key 255 0 255
color: face 212 208 200
pict: leaf_pict pktrack.tga key none 1
widget: leaf_button leaf_pict leaf_pict NULL 0 NULL
widget: no_size NULL NULL NULL 0 NULL
begin: colour
window: 1
type: 1
position: 10 10
size: 240 180
background: face
item: 8000 NULL 8 8 192 160 -1 NULL NULL tree_area
item: 8001 leaf_button 0 0 -1 -1 -1 NULL NULL leaf_button
end
begin: colour_flat
window: 2
type: 1
position: 10 10
size: 240 180
background: face
item: 8000 NULL 8 8 192 160 -1 NULL NULL tree_area
item: 8001 no_size 0 0 10 10 -1 NULL NULL leaf_button
end
)";

class property_tree : public glue_test {
protected:
    // Both files must be on disk before itf_load reads the interface and its picture. `opens` is
    // static and outlives a test, so it is set back to zero here.
    void SetUp() override {
        glue_test::SetUp();
        img_init();
        write_file("pktrack.tga", read_file(std::string(QUILVAR_SOURCE_DIR) + "/resources/pktrack.tga"));
        write_file("quilva0.itf", test_interface);
        itf_load(0);
        make_materials(1);
        opens = 0;
        panel_open_observer = [](int) { ++opens; };
    }
    // The buttons and the leaf list go first, while the window they sit in and the tree they point
    // into still exist.
    void TearDown() override {
        ptree_close();
        panel_open_observer = nullptr;
        glue_test::TearDown();
    }

    // Green and blue are fixed, so the red alone tells leaves apart: leaf(200) is painted as
    // 0xC8141E.
    static tree_node* leaf(int red) {
        auto* l = static_cast<tree_leaf*>(tree_new_node('e'));
        l->shade.diffuse = {red, 20, 30};
        return l;
    }
    // The walk visits `a` before `b`. The new node holds both, so a tree is handed over and freed
    // through its root.
    static tree_node* split(tree_node* a, tree_node* b) {
        auto* c = static_cast<tree_checker*>(tree_new_node('c'));
        c->child = a;
        c->child2 = b;
        return c;
    }
    // A texture of -1 means none, while 0 is a valid index. MAP_SHADER marks a map that the walk
    // must not list as the material's own.
    static tree_node* map_over(tree_node* child, int32_t texture, int32_t flags = 0) {
        auto* m = static_cast<tree_map*>(tree_new_node('m'));
        m->child = child;
        m->texture = texture;
        m->map_flags = flags;
        return m;
    }
    // Material 0 takes the tree, current with its colour panel's code.
    static void use_tree(tree_node* root) {
        // The old tree is freed and replaced first, then the pointers are derived again, or
        // cur_node would still lead into freed nodes. cur_panel is set directly, so the observer
        // is not called and `opens` stays as it was.
        tree_free(material_table[0].tree);
        material_table[0].tree = root;
        cur_panel = panel_material;
        sel_set_material(0);
        sel_derive_node_pointers();
    }
    static window_rec* open_host(int number = host) {
        // EXPECT, since ASSERT cannot be used in a function that returns a value. Activating the
        // window and pumping the messages lets it settle before buttons are built or clicked.
        EXPECT_EQ(itf_open_window(number, 1, itf_on_paint, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), 1);
        window_rec* w = itf_window_of(number);
        win_activate(w);
        EXPECT_TRUE(test_pump_all());
        return w;
    }
    // Gives null once the widget is gone, as after ptree_close, so check it where the panel may
    // have been rebuilt.
    static widget* button(int i) { return ptree_state.buttons[static_cast<size_t>(i)].live(); }
    // Where the button's picture holds the key colour: that pixel shows the leaf's colour.
    static uint32_t key_pixel(int i) {
        // Scans the style's picture row by row for the first pixel of the key colour 255 0 255,
        // ignoring the top byte, then reads the window at the same offset from the button's
        // corner. It takes the style from the host window, so it does not serve window 2.
        int style = -1;
        itf_item_widget_style(host, ptree_button_item, &style);
        pixel32* p = nullptr;
        int w = 0, h = 0;
        EXPECT_TRUE(itf_widget_style_pixels(style, 2, &p, &w, &h));
        const auto* values = reinterpret_cast<const uint32_t*>(p);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if ((values[y * w + x] & 0xFFFFFF) == 0xFF00FF)
                    return pixel(itf_window_of(host), button(i)->x + x, button(i)->y + y);
        ADD_FAILURE() << "the picture has no key pixel";
        return 0;
    }
    // Static, because the observer that counts here captures nothing.
    static int opens;
};
int property_tree::opens = 0;

TEST_F(property_tree, the_walk_lists_first_child_leaves_first_and_only_own_maps_with_a_texture) {
    tree_node* a = leaf(1);
    tree_node* b = leaf(2);
    tree_node* c = leaf(3);
    tree_node* own = map_over(a, 0);
    tree_node* shader_map = map_over(b, 1, MAP_SHADER);
    tree_node* untextured = map_over(c, -1);
    auto* turb = static_cast<tree_turbulent*>(tree_new_node('t'));
    turb->child = untextured;
    // The walk meets own and a, then shader_map and b, then the turbulence, untextured and c. Of
    // the three maps one is listed: own passes with texture 0, shader_map falls out by its flag
    // and untextured by its -1.
    use_tree(split(own, split(shader_map, turb)));
    int leaves = 0, maps = 0;
    tree_node* const* leaf_list = nullptr;
    tree_node* const* map_list = nullptr;
    ptree_collect(&leaves, &leaf_list, &maps, &map_list);
    ASSERT_EQ(leaves, 3);
    EXPECT_EQ(leaf_list[0], a);
    EXPECT_EQ(leaf_list[1], b);
    EXPECT_EQ(leaf_list[2], c);
    ASSERT_EQ(maps, 1);
    EXPECT_EQ(map_list[0], own);
    ptree_collect(nullptr, nullptr, nullptr, nullptr); // every out-parameter may be left out
}

TEST_F(property_tree, the_current_node_is_the_selected_map_in_the_mapping_panel_else_the_selected_leaf) {
    tree_node* a = leaf(1);
    tree_node* b = leaf(2);
    tree_node* m0 = map_over(a, 0);
    tree_node* m1 = map_over(b, 1);
    // The outer shader map is met before m1 but not listed, so the own maps are m0 and m1, and
    // index 1 gives m1.
    use_tree(split(m0, map_over(m1, 2, MAP_SHADER)));
    material_table[0].ptree_button_sel = 1;
    material_table[0].map_list_sel = 1;
    EXPECT_EQ(ptree_current_node(), b);
    cur_panel = panel_mapping;
    EXPECT_EQ(ptree_current_node(), m1);
    material_table[0].map_list_sel = 2;
    EXPECT_EQ(ptree_current_node(), nullptr) << "an index beyond the list selects nothing";
    sel_set_material(material_table_size);
    EXPECT_EQ(ptree_current_node(), nullptr);
    cur_panel = panel_none;
}

TEST_F(property_tree, one_leaf_gives_one_button_whose_click_changes_nothing) {
    use_tree(leaf(200));
    window_rec* w = open_host();
    ptree_build(host);
    ASSERT_EQ(ptree_state.button_count, 1);
    EXPECT_TRUE(wid_is_pressed(button(0))) << "the selected leaf shows latched";
    const int before = opens;
    // The point is 8 across and 60 down in a button of 16 x 128, well inside it. The click must
    // neither reopen the panel nor release the latch.
    user_click(w, button(0)->x + 8, button(0)->y + 60);
    EXPECT_EQ(material_table[0].ptree_button_sel, 0);
    EXPECT_EQ(opens, before);
    EXPECT_TRUE(wid_is_pressed(button(0)));
}

TEST_F(property_tree, two_leaves_give_two_buttons_in_their_colours_and_the_second_reopens_the_panel) {
    tree_node* a = leaf(200);
    tree_node* b = leaf(100);
    use_tree(split(a, b));
    window_rec* w = open_host();
    ptree_build(host);
    ASSERT_EQ(ptree_state.button_count, 2);
    // (192 - 2 x 16) / 5 = 32: the first at 2 gaps, the next a gap and a button further.
    EXPECT_EQ(button(0)->x, 8 + 64);
    EXPECT_EQ(button(1)->x, 8 + 64 + 32 + 16);
    EXPECT_EQ(button(0)->y, 8 + (160 - 128) / 2);
    EXPECT_EQ(key_pixel(0), 0xC8141Eu);
    EXPECT_EQ(key_pixel(1), 0x64141Eu);

    const int before = opens;
    user_click(w, button(1)->x + 8, button(1)->y + 60);
    EXPECT_EQ(material_table[0].ptree_button_sel, 1);
    EXPECT_EQ(cur_node, b);
    // Compares addresses, not colours: cur_colour has to point into the leaf in the tree, so that
    // later edits reach it.
    EXPECT_EQ(cur_colour, &static_cast<tree_leaf*>(b)->shade);
    EXPECT_GT(opens, before) << "the panel opened again";
    EXPECT_EQ(undo_material_index, 0);
    // Reopening the panel may have removed the old buttons, so the latch is checked just if the
    // first one is still alive.
    if (button(0)) {
        EXPECT_FALSE(wid_is_pressed(button(0)));
    }
}

TEST_F(property_tree, fifteen_leaves_with_room_for_twelve_give_ten_buttons) {
    tree_node* root = leaf(0);
    // Each new leaf becomes the first child over the tree so far, so the walk lists them from 14
    // down to 0.
    for (int i = 1; i < 15; ++i) root = split(leaf(i), root);
    use_tree(root);
    open_host();
    ptree_build(host);
    EXPECT_EQ(ptree_state.button_count, 10);
    // The list keeps all fifteen leaves although ten have buttons, so its size must not be taken
    // for the button count.
    EXPECT_EQ(ptree_state.leaves.size(), 15u);
}

TEST_F(property_tree, a_style_without_a_size_builds_no_buttons) {
    use_tree(split(leaf(1), leaf(2)));
    open_host(2);
    ptree_build(2);
    EXPECT_EQ(ptree_state.button_count, 0);
    // `built` records that the build ran, not that it made buttons, so test button_count before
    // using one.
    EXPECT_EQ(ptree_state.built, 1);
}

TEST_F(property_tree, a_new_colour_of_the_selected_leaf_repaints_only_its_button) {
    use_tree(split(leaf(200), leaf(100)));
    // Chosen before the build, which latches the button of the selected leaf.
    material_table[0].ptree_button_sel = 1;
    open_host();
    ptree_build(host);
    ASSERT_EQ(ptree_state.button_count, 2);
    EXPECT_TRUE(wid_is_pressed(button(1)));
    // The colour is packed with red in the high byte and goes to the selected leaf's button; the
    // first must keep its 200, 20, 30.
    ptree_recolour_leaf(0x00FF00);
    EXPECT_EQ(key_pixel(0), 0xC8141Eu);
    EXPECT_EQ(key_pixel(1), 0x00FF00u);
    // TearDown calls this again, so closing what is already closed has to do no harm.
    ptree_close();
    EXPECT_EQ(ptree_state.built, 0);
    EXPECT_EQ(button(0), nullptr);
    EXPECT_TRUE(ptree_state.leaves.empty());
}

} // namespace
