// Library shaders in the rendered view: a shader dropped from the library on a material re-shades that
// material's pixels as a fresh render of the scene with the shader does, with its graph bound to the new
// tree; a visible-surface pass closes the open browser and opens it again afterwards.
#include <string>

#include "../render/visibility_fixture.h"
#include "app/commands.h"
#include "core/folders.h"
#include "materials/lib_browser.h"
#include "materials/selection.h"
#include "materials/shader_library.h"
#include "shader_builder.h"
#include "shading/graph.h"
#include "ui/menus.h"
#include "ui/widget.h"

namespace {

class library_render_test : public visibility_test {
protected:
    void SetUp() override {
        visibility_test::SetUp();
        make_folder(path("shaders"));
        folder_shaders = folder_rec{path("shaders"), 0, true};
        folder_resource = folder_rec{folder(), 0, true};
        lib_free();
    }
    void TearDown() override {
        lib_browser_close(0);
        mem_free(lib_browser.selected);
        lib_browser = lib_browser_state{};
        lib_free();
        for (int32_t i = 0; i < material_count; ++i) {
            material& m = material_table[size_t(i)];
            if (m.graph) graph_free(m.graph);
            m.graph = nullptr;
        }
        if (render_window) win_destroy(render_window);
        render_window = nullptr;
        render_view_widget = nullptr;
        visibility_test::TearDown();
    }
    // Two walls side by side, A on the left, B on the right, lit from the front.
    void two_walls() {
        a = build_material("A", rgb_triple{200, 180, 160});
        build_quad(a, {-400, -400, 0}, {-400, 400, 0}, {0, 400, 0}, {0, -400, 0});
        b = build_material("B", rgb_triple{40, 160, 90});
        build_quad(b, {0, -400, 0}, {0, 400, 0}, {400, 400, 0}, {400, -400, 0});
        built_light l;
        l.kind = LIGHT_DIRECTIONAL;
        l.pos = {30, 50, -100};
        build_light(l);
        build_finish();
    }
    // The render view as the program shows it: a window of the view's size with its picking widget.
    void open_view() {
        render_window = win_create(20, 20, view_width, view_height, 0, "view", 0, 1, nullptr, nullptr, nullptr,
                                   nullptr, nullptr);
        ASSERT_NE(render_window, nullptr);
        render_view_widget = wid_create(WID_BUTTON, render_window, 0, 0, view_width, view_height);
        wid_enable(render_view_widget, 1);
        wid_show(render_view_widget, 1);
        ASSERT_TRUE(test_pump_all());
    }
    // One category "C" with entry "red.qsd".
    static void one_entry() {
        const char* cat[] = {"C"};
        lib_category* c = lib_add_category(cat, 1);
        const char* label[] = {"Red"};
        lib_add_entry(c, "red.qsd", label, 1);
        lib_current_category = 0;
    }
    int32_t a = -1, b = -1;
};

TEST_F(library_render_test, a_dropped_shader_reshades_its_material_as_a_fresh_render_and_binds_its_graph) {
    size_view(64, 48);
    two_walls();
    open_view();
    render();
    const std::vector<rgb_triple> before = image();
    sel_set_material(a);
    sel_derive_node_pointers();

    // The shader: a slider whose value drives the leaf's three diffuse channels.
    {
        shader_builder sb;
        graph_node* s = sb.slider(1, 0, 1, 0.25);
        tree_leaf* leaf = shader_leaf({64, 64, 64});
        graph_node* q = sb.qm4(4, GRAPH_QM4_LEAF, leaf, 0);
        for (int slot = 0; slot < 3; ++slot) sb.link(s, q, slot);
        ASSERT_EQ(sb.write(path("shaders/red.qsd"), leaf), 1);
        tree_free(leaf);
    }
    one_entry();
    for (int wd = 0; wd < view_dirty_words; ++wd) view_redo_mask[wd] = 0;

    // A pixel of B, in main-window coordinates (row 0 at the bottom of the view).
    const int column = view_width * 3 / 4, row = view_height / 2;
    ASSERT_EQ(root(column, row)->material, b);
    const int selected[] = {1};
    lib_on_drop(0, selected, render_view_widget, render_window->x + column, render_window->y + view_last_row - row,
                -1);
    ASSERT_EQ(cur_material_index, b);
    const material& m = material_table[size_t(b)];
    EXPECT_STREQ(m.shader_file, "red.qsd");
    EXPECT_STREQ(m.shader_label, "Red");
    ASSERT_NE(m.tree, nullptr);
    ASSERT_EQ(m.tree->kind, 'e');
    ASSERT_NE(m.graph, nullptr);
    const graph_node* slider = nullptr;
    const graph_node* bound = nullptr;
    for (const graph_node* n = m.graph->nodes; n; n = n->next) {
        if (n->id == 1) slider = n;
        if (n->id == 4) bound = n;
    }
    ASSERT_NE(slider, nullptr);
    ASSERT_NE(bound, nullptr);
    EXPECT_NEAR(slider->value, 0.25, 1.0 / 255);
    EXPECT_EQ(bound->tree, m.tree) << "the graph drives the material's own tree";
    EXPECT_EQ(material_table[size_t(a)].graph, nullptr);

    const int shaded = test_reshade_marked();
    EXPECT_EQ(shaded, int(pixels_of(material_masks[size_t(b)]).size())) << "B's pixels alone";
    const std::vector<rgb_triple> dropped = image();
    int changed = 0;
    for (int p = 0; p < view_width * view_height; ++p) {
        const bool of_b = mask_test(material_masks[size_t(b)], p % view_width, p / view_width);
        if (!of_b) {
            EXPECT_EQ(dropped[size_t(p)], before[size_t(p)]) << "pixel " << p;
        }
        changed += of_b && !(dropped[size_t(p)] == before[size_t(p)]);
    }
    EXPECT_GT(changed, view_width * view_height / 4);

    // The same scene rendered afresh.
    render();
    EXPECT_EQ(image(), dropped);
}

TEST_F(library_render_test, a_visible_surface_pass_closes_the_browser_and_opens_it_again) {
    size_view(32, 24);
    two_walls();
    write_file(path("shaders/-shaders.lst"), "0\n> \"C\"\n \"red.qsd\" \"Red\"\n");
    ASSERT_EQ(lib_read_list(), 1);
    ASSERT_EQ(lib_open(), 1);
    ASSERT_EQ(lib_browser_shown(), 1);
    EXPECT_TRUE(menu_set_has(menus.menu_enabled_set, command_library_browser));
    // The client's close, seen from inside the pass.
    static int closes, frames_in_pass;
    static bool open_in_pass;
    closes = frames_in_pass = 0;
    open_in_pass = false;
    lib_browser_set_on_close([] {
        ++closes;
        lib_on_close();
    });
    // The frames the progress window shows while the pass runs.
    test_on_present([] {
        if (!prepass_running) return;
        ++frames_in_pass;
        open_in_pass = open_in_pass || lib_browser_shown() ||
                       menu_set_has(menus.menu_enabled_set, command_library_browser);
    });
    rt_redo_visibility(0);
    test_on_present(nullptr);
    ASSERT_GT(frames_in_pass, 0);
    EXPECT_FALSE(open_in_pass) << "closed, command 51 disabled meanwhile";
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(lib_browser_shown(), 1) << "open again after the pass";
    EXPECT_EQ(lib_active, 1);
    EXPECT_EQ(lib_browser_suspend_count, 0);
    EXPECT_TRUE(menu_set_has(menus.menu_enabled_set, command_library_browser));
}

TEST_F(library_render_test, opening_without_a_list_gives_alert_6_and_leaves_the_library_closed) {
    ASSERT_FALSE(exists(path("shaders/-shaders.lst")));
    EXPECT_EQ(lib_open(), 0);
    EXPECT_EQ(alerts(), std::vector<int>{6});
    EXPECT_EQ(lib_active, 0);
    EXPECT_EQ(lib_browser_shown(), 0);
}

} // namespace
