// Shaders dragged out of the library browser and dropped on the render view: on the background the drop
// beeps with help 20 and changes nothing; on a material it applies the dragged entry, with warning 11 when
// more entries were selected, and names the shader even when its file cannot be read.
#include <string>

#include "core/folders.h"
#include "glue_fixture.h"
#include "materials/materials_list.h"
#include "materials/shader_library.h"
#include "shader_builder.h"
#include "ui/status_line.h"

namespace {

constexpr uint32_t blue = 0x204060; // material 0, columns 0 to 9
constexpr uint32_t grey = 0x808080; // material 1, columns 10 to 19

class library_drops : public glue_test {
protected:
    void SetUp() override {
        glue_test::SetUp();
        make_materials(2);
        paint_background(0);
        paint(0, 9, 0, 7, 0, blue);
        paint(10, 19, 0, 7, 1, grey);
        open_view_window();
        if (HasFatalFailure()) return;
        mat_list_open();
        status_open();
        ASSERT_EQ(status_is_open(), 1);
        sel_set_material(0);
        sel_derive_node_pointers();
        make_folder(path("shaders"));
        folder_shaders = folder_rec{path("shaders"), 0, true};
        lib_free();
        const char* cat[] = {"C"};
        lib_category* c = lib_add_category(cat, 1);
        const char* a[] = {"A"};
        const char* b[] = {"B"};
        lib_add_entry(c, "a.qsd", a, 1);
        lib_add_entry(c, "b.qsd", b, 1);
        lib_current_category = 0;
    }
    void TearDown() override {
        status_close();
        lib_free();
        glue_test::TearDown();
    }
    // View pixel (x, row) in main-window coordinates, as a drop gives it.
    static int main_x(int x) { return render_window->x + x; }
    static int main_y(int row) { return render_window->y + view_h - 1 - row; }
    static std::string shown_line() { return status_line.shown_text.data(); }
    // "a.qsd": a one-node graph over a leaf of diffuse (200, 10, 10).
    void write_red_shader() {
        shader_builder b;
        b.constant(1, 0.5);
        tree_leaf* leaf = shader_leaf({200, 10, 10});
        ASSERT_EQ(b.write(path("shaders/a.qsd"), leaf), 1);
        tree_free(leaf);
    }
};

TEST_F(library_drops, a_drop_on_the_background_beeps_with_help_20_and_changes_nothing) {
    const int selected[] = {1, 0};
    const int before = beeps();
    lib_on_drop(0, selected, render_view_widget, main_x(25), main_y(2), -1);
    EXPECT_EQ(beeps(), before + 1);
    EXPECT_EQ(shown_line(), std::string(msg_format_help(20)));
    EXPECT_STREQ(material_table[0].shader_file, "");
    EXPECT_STREQ(material_table[1].shader_file, "");
    EXPECT_EQ(lib_highlight_kind, lib_target_none);
}

TEST_F(library_drops, two_selected_apply_the_dragged_one_with_warning_11_and_an_unreadable_file_still_names_it) {
    const int selected[] = {1, 1};
    lib_on_drop(1, selected, render_view_widget, main_x(15), main_y(3), -1);
    EXPECT_EQ(cur_material_index, 1);
    EXPECT_STREQ(material_table[1].shader_file, "b.qsd");
    EXPECT_STREQ(material_table[1].shader_label, "B");
    EXPECT_STREQ(material_table[0].shader_file, "");
    EXPECT_EQ(material_table[1].pick_pixel, pixel_first_hit[3 * view_w + 15]);
    EXPECT_EQ(shown_line(), std::string(msg_format_warning(11)));
}

TEST_F(library_drops, a_shader_dropped_on_a_material_takes_the_place_of_its_tree_and_names_it) {
    ASSERT_NO_FATAL_FAILURE(write_red_shader());
    const int selected[] = {1, 0};
    lib_on_drop(0, selected, render_view_widget, main_x(15), main_y(3), -1);
    EXPECT_EQ(cur_material_index, 1);
    const tree_node* t = material_table[1].tree;
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(t->kind, 'e');
    const rgb_triple d = static_cast<const tree_leaf*>(t)->shade.diffuse;
    EXPECT_EQ(d.red, 200);
    EXPECT_EQ(d.green, 10);
    EXPECT_STREQ(material_table[1].shader_file, "a.qsd");
    EXPECT_STREQ(material_table[1].shader_label, "A");
    EXPECT_STREQ(material_table[0].shader_file, "");
    EXPECT_EQ(shown_line().find(msg_format_warning(11)), std::string::npos);
}

TEST_F(library_drops, a_dropped_shader_goes_below_the_materials_own_maps_in_place_of_the_old_shaders_tree) {
    ASSERT_NO_FATAL_FAILURE(write_red_shader());
    // Material 1: an own map over the old shader's map over its leaf.
    material& m = material_table[1];
    tree_free(m.tree);
    tree_map* own = shader_map(shader_map(shader_leaf({1, 2, 3})));
    own->map_flags &= ~MAP_SHADER;
    m.tree = own;
    const int selected[] = {1, 0};
    lib_on_drop(0, selected, render_view_widget, main_x(15), main_y(3), -1);
    ASSERT_EQ(m.tree, own) << "the own map stays on top";
    const tree_node* below = own->child;
    ASSERT_NE(below, nullptr);
    ASSERT_EQ(below->kind, 'e') << "the old shader's map went with its tree";
    EXPECT_EQ(static_cast<const tree_leaf*>(below)->shade.diffuse.red, 200);
    EXPECT_STREQ(m.shader_file, "a.qsd");
}

} // namespace
