// Cut, copy and paste over a rendered scene, through the menu commands: two walls side by side in the
// render window, the left one ("tiled") under a shader read from its file (a map of the shader's own
// picture over a leaf) with an own map of the user's above it, the right one ("plain") a leaf under an own
// map of its own. The material editing mode is on.
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/commands.h"
#include "materials/clipboard.h"
#include "materials/panels.h"
#include "materials/selection.h"
#include "materials/shader_panel.h"
#include "render/render_window.h"
#include "scene/shader_attach.h"
#include "shading/graph.h"
#include "shading/qsd_file.h"
#include "shading/texture.h"
#include "shading/tree_undo.h"
#include "tests/materials/map_panel_fixture.h"
#include "tests/shading/tree_fixture.h"
#include "tests/ui/platform/run_tool.h"
#include "tests/ui/platform/window_pictures.h"
#include "tests/ui/platform/x_server.h"
#include "ui/interface_glue.h"
#include "ui/menus.h"
#include "ui/platform/clipboard.h"
#include "ui/platform/test_input.h"
#include "ui/platform/text.h"
#include "ui/status_line.h"
#include "ui/widget.h"
#include "ui/widget_lines.h"
#include "ui/widget_text.h"

namespace {

// Runs Cut, Copy, Paste, Undo and Copy Image over a scene that is really rendered, then compares
// trees, graphs, texture reference counts and pixels. SetUp leaves the left wall current and the
// re-shade marks cleared. A test issues commands through choose, which pumps events until they
// have run, and reads the globals they changed. A command marks pixels without shading them, so
// image() shows its effect after test_reshade_marked. The material table, the stored material and
// the undo snapshot are global, so TearDown empties them.
class clipboard_render_test : public visibility_test {
protected:
    void SetUp() override {
        visibility_test::SetUp();
        size_view(64, 48);
        mat_clipboard_reset();
        tiled = build_material("tiled", rgb_triple{200, 200, 200});
        build_quad(tiled, {-400, -400, 0}, {-400, 400, 0}, {0, 400, 0}, {0, -400, 0});
        plain = build_material("plain", rgb_triple{40, 160, 90});
        build_quad(plain, {0, -400, 0}, {0, 400, 0}, {400, 400, 0}, {400, -400, 0});
        built_light l;
        l.kind = LIGHT_DIRECTIONAL;
        l.pos = {30, 50, -100};
        build_light(l);
        build_finish();

        make_folder(path("shaders"));
        ASSERT_TRUE(folder_set_shaders(0, path("shaders").c_str()));
        // A checkerboard of single texels: (0, 0) has an even sum and takes the second colour, (1,
        // 0) an odd sum and takes the first.
        write_file(path("shaders/tile.tga"), test_targa_bytes(8, 8, true, [](int x, int y) { return (x + y) % 2 ? 0xF02010u : 0x1030E0u; }));
        // The two records that start with > give the graph its map node and leaf node. After the
        // second !# comes the tree, an m entry for tile.tga with an e entry below it, to which
        // those nodes get bound.
        write_file(path("shaders/tiles.qsd"),
                   "!# a shader\n\"tiles.qsd\" \"Tiles\"\n0 0 100 100\n0 0 10 10\n0 1 0\n9999\n"
                   "> 1 53 0 0\n   0 0 10 10\n    0\n   0 0\n   -1 -1\n   0\n"
                   "> 2 50 0 0\n   0 0 10 10\n    0\n   1 0\n   -1 -1\n   0\n"
                   "!#\nm \"tile.tga\" K  0 0 0  0 1 0  1 0 0  0 0 1  0  60 60  0  0 0  N  N  C 0 0 0 N 0 0 0 N N  "
                   "Y  N  P  N  90 90 90  V 0.25   0 0 0  0 0 0  0 0 0  6\n"
                   "     e 100 100 100  0 0 0  0 0 0  0 0 0  6 1\n");
        // The left two columns have one colour and the right two the other, so this map cannot be
        // mistaken for the shader's checkerboard.
        write_file(path("own.tga"), test_targa_bytes(4, 4, true, [](int x, int) { return x < 2 ? 0x30C030u : 0xC0C030u; }));

        open_render_view();
        ASSERT_TRUE(test_pump_all());
        // This first render fills the pixel hits that add_own_map looks up, so it has to come
        // before the own maps are placed.
        render();
        // The shader goes on before the own map. The tests rely on the resulting order: own.tga at
        // the root, tile.tga as its child and the leaf below that.
        ASSERT_TRUE(read_shader_onto(tiled));
        // In a view 64 wide this is column 16, on the left wall; the next call uses column 48, on
        // the right one. The walls meet at x = 0 in the scene.
        ASSERT_TRUE(add_own_map(tiled, view_width / 4));
        ASSERT_TRUE(add_own_map(plain, view_width * 3 / 4));
        // Rendered again with the maps in place; this is the picture the tests take as their
        // starting point.
        render();
        render_win_paint(render_window);
        ASSERT_EQ(ui_set_mode(30), 1);
        sel_set_material(tiled);
        cmd_menus_update();
        ASSERT_TRUE(test_pump_all());
        // The preparation may have marked pixels for re-shading. They are cleared here so that a
        // later count from test_reshade_marked belongs to the command under test alone.
        std::memset(view_redo_mask, 0, sizeof(uint32_t) * size_t(view_dirty_words));
    }
    void TearDown() override {
        // The stored copy holds texture references, so it is released while the texture table
        // still exists, well before tex_free_all.
        mat_clipboard_reset();
        clipboard_stop();
        clipboard = clipboard_record{};
        // The shader panel keeps a pointer to the graph it shows (ctl_panel_graph), so it closes
        // before the loop below frees the graphs.
        panel_close();
        for (int32_t i = 0; i < material_count; ++i) {
            graph_free(material_table[i].graph);
            material_table[i].graph = nullptr;
        }
        tree_undo_drop();
        render_window = nullptr;
        render_view_widget = nullptr;
        tex_free_all();
        visibility_test::TearDown();
    }

    // As a shader dropped from the library: the file's tree replaces the material's, its graph bound to it.
    static bool read_shader_onto(int32_t m) {
        // tree_replace_current works on the current material, so m has to be current first. It
        // stays current on return, which one test uses to choose its paste target.
        sel_set_material(m);
        material& mat = material_table[size_t(m)];
        if (!folder_enter_shaders()) return false;
        tree_node* tree = nullptr;
        // The file is named without a folder, so the shaders folder must have been entered.
        // Passing the material and the tree's address gives back a graph already bound to the
        // nodes of that tree.
        graph* g = qsd_read_file("tiles.qsd", &tree, &mat);
        if (!g || !tree) return false;
        tree_replace_current(tree, 0);
        // The old pointer is overwritten without being freed, so the material must come here
        // without a graph.
        mat.graph = g;
        std::strcpy(mat.shader_label, "Tiles");
        // Paste and Undo read the shader again from the file of this name; the name has to match
        // the one written in SetUp.
        std::strcpy(mat.shader_file, "tiles.qsd");
        return true;
    }
    // An own map of the user's on the material, placed at the view's column x as the placement dialog does.
    bool add_own_map(int32_t m, int x) {
        // The middle row of the view. With 64 x 48 pixels and x = 16 the index is 24 * 64 + 16 =
        // 1552. A negative entry means that the pixel has no hit.
        const int32_t i = pixel_first_hit[(view_height / 2) * view_width + x];
        if (i < 0) return false;
        const hit_record hit = *vm_elem<hit_record>(pixel_hits, i);
        // Guards against a column that falls on the other wall, where the map would be placed with
        // the wrong hit.
        if (hit.material != m) return false;
        const int panel = cur_panel;
        // The mapping call is made as if its panel were open. The real panel is put back before
        // the result is looked at, so a failure restores it too.
        cur_panel = panel_mapping;
        const int done = tex_apply_saved_mapping({"own.tga", 0, folder(), &hit, 100, 100, 0, 0, 1, 0});
        cur_panel = panel;
        return done == 1;
    }
    static void choose(int command) {
        test_command(command);
        // The command has run once the queue is empty. A failed ASSERT here returns from choose
        // alone, and the calling test goes on.
        ASSERT_TRUE(test_pump_all());
    }
    // Null and nodes of another kind give null. Chained calls such as as_map(as_map(tree)->child)
    // still need the inner node to be a map, since its result is dereferenced at once.
    static tree_map* as_map(tree_node* n) { return n && n->kind == 'm' ? static_cast<tree_map*>(n) : nullptr; }
    // A node that is no map, or a map without a texture, gives an empty name, so a wrong tree
    // shows up as a failed comparison and not as a crash.
    static const char* picture(tree_node* n) {
        const tree_map* m = as_map(n);
        const texture* t = m && m->texture >= 0 ? tex_record(m->texture) : nullptr;
        return t ? t->name : "";
    }
    // The graph's node of the kind.
    static graph_node* node_of(graph* g, int32_t type) {
        for (graph_node* n = g ? g->nodes : nullptr; n; n = n->next)
            if (n->type == type) return n;
        return nullptr;
    }
    // Describes the tree of each material as text. Comparing two such lists finds a change in any
    // material, including one that was not current.
    static std::vector<std::string> trees() {
        std::vector<std::string> out;
        for (int32_t i = 0; i < material_count; ++i) out.push_back(describe(material_table[size_t(i)].tree));
        return out;
    }

    int32_t tiled = -1, plain = -1;
};

TEST_F(clipboard_render_test, a_pasted_shader_is_bound_to_the_targets_copy_and_shades_as_a_fresh_render) {
    material& source = material_table[size_t(tiled)];
    tree_map* shader_map = as_map(as_map(source.tree)->child);
    ASSERT_NE(shader_map, nullptr);
    ASSERT_STREQ(picture(shader_map), "tile.tga");
    // Bound means that the graph's node points at the very node in the material's tree, so the
    // comparison is by address and not by content.
    ASSERT_EQ(node_of(source.graph, GRAPH_QM4_MAP)->tree, shader_map);
    const int32_t tile = shader_map->texture;
    // The tests compare against this count and not a fixed number: if it is 1 here, it must be 3
    // after Copy and Paste, and 2 once Undo has dropped the target's tree.
    const int32_t tile_refs = tex_record(tile)->refs;
    const std::vector<rgb_triple> before = image();
    const std::string source_tree = describe(source.tree);

    choose(command_copy);
    ASSERT_EQ(mat_clipboard.kind, mat_clip_material);
    EXPECT_STREQ(picture(mat_clipboard.tree), "tile.tga") << "the own map stays behind";
    sel_set_material(plain);
    choose(command_paste);

    material& target = material_table[size_t(plain)];
    EXPECT_STREQ(picture(target.tree), "own.tga") << "the target keeps its own map";
    tree_map* pasted = as_map(as_map(target.tree)->child);
    ASSERT_NE(pasted, nullptr);
    ASSERT_NE(pasted, shader_map);
    // The nodes are copied but the picture is shared: a new map node with the same texture index.
    EXPECT_EQ(pasted->texture, tile);
    EXPECT_NE(pasted->map_flags & MAP_SHADER, 0);
    EXPECT_EQ(tex_record(tile)->refs, tile_refs + 2) << "the clipboard's copy and the target's";
    EXPECT_GT(tex_record(tile)->width, 0) << "the picture stays loaded";
    EXPECT_STREQ(target.shader_file, "tiles.qsd");
    EXPECT_STREQ(target.shader_label, "Tiles");
    // The shader is read again for the target and bound to its own copy; the source keeps its own.
    ASSERT_NE(target.graph, nullptr);
    ASSERT_NE(target.graph, source.graph);
    EXPECT_EQ(node_of(target.graph, GRAPH_QM4_MAP)->tree, pasted);
    EXPECT_EQ(node_of(target.graph, GRAPH_QM4_LEAF)->tree, pasted->child);
    EXPECT_EQ(node_of(source.graph, GRAPH_QM4_MAP)->tree, shader_map);
    EXPECT_EQ(describe(source.tree), source_tree);

    // Only the target's pixels are re-shaded, to what a fresh render of the changed scene gives.
    EXPECT_EQ(test_reshade_marked(), int(pixels_of(material_masks[size_t(plain)]).size()));
    const std::vector<rgb_triple> pasted_image = image();
    int changed = 0;
    for (int p = 0; p < view_width * view_height; ++p) {
        // The index is split back into column and row: with 64 columns, p = 100 is column 36 of
        // row 1.
        const bool of_target = mask_test(material_masks[size_t(plain)], p % view_width, p / view_width);
        if (!of_target) {
            EXPECT_EQ(pasted_image[size_t(p)], before[size_t(p)]) << "pixel " << p;
        }
        changed += of_target && !(pasted_image[size_t(p)] == before[size_t(p)]);
    }
    // Without this the comparisons would also pass if the paste had changed nothing on screen.
    EXPECT_GT(changed, 0);
    render();
    EXPECT_EQ(image(), pasted_image);

    // Undo gives the target back its tree, without the shader, and its pixels as they were.
    choose(command_undo);
    EXPECT_EQ(target.graph, nullptr);
    EXPECT_STREQ(target.shader_file, "");
    EXPECT_EQ(tex_record(tile)->refs, tile_refs + 1) << "the clipboard's copy alone";
    test_reshade_marked();
    EXPECT_EQ(image(), before);
}

// A target under a shader of its own, shown in the control panel: the panel closes before its graph goes.
TEST_F(clipboard_render_test, a_paste_over_a_shown_shader_closes_its_panel_and_frees_its_graph) {
    // Copied while the left wall is still current. read_shader_onto then makes the right one
    // current, so the paste lands there.
    choose(command_copy);
    ASSERT_TRUE(read_shader_onto(plain));
    material& target = material_table[size_t(plain)];
    // Kept for comparing addresses; the paste frees this graph, so it must not be dereferenced
    // afterwards.
    const graph* own = target.graph;
    panel_open(panel_shader_controls);
    ASSERT_EQ(cur_panel, panel_shader_controls);
    ASSERT_EQ(ctl_panel_graph, own);
    choose(command_paste);
    ASSERT_NE(target.graph, nullptr);
    EXPECT_NE(ctl_panel_graph, own) << "the panel let the old graph go";
    tree_map* pasted = as_map(as_map(target.tree)->child);
    ASSERT_NE(pasted, nullptr);
    EXPECT_EQ(node_of(target.graph, GRAPH_QM4_MAP)->tree, pasted);
    test_reshade_marked();
    const std::vector<rgb_triple> shaded = image();
    render();
    EXPECT_EQ(image(), shaded);
}

// After a Cut, Undo and a Paste each bring the shader back: read from its file, bound to the tree the
// material then has, and shading as before the Cut.
TEST_F(clipboard_render_test, a_cut_shader_comes_back_bound_by_undo_and_by_paste) {
    const std::vector<rgb_triple> before = image();
    material& m = material_table[size_t(tiled)];
    // Opens the shader panel anew for each Cut, so that both times the graph is on show at the
    // moment it is freed.
    const auto cut = [&] {
        panel_open(panel_shader_controls);
        ASSERT_EQ(cur_panel, panel_shader_controls);
        choose(command_cut);
        EXPECT_EQ(m.graph, nullptr);
        EXPECT_NE(cur_panel, panel_shader_controls) << "the freed graph's panel went with it";
        EXPECT_STREQ(picture(m.tree), "own.tga");
        test_reshade_marked();
        EXPECT_NE(image(), before);
    };
    // Checks binding by address and shading by picture. The trace names the way back, as the same
    // checks run after Undo and after Paste.
    const auto bound_as_before = [&](const char* how) {
        SCOPED_TRACE(how);
        ASSERT_NE(m.graph, nullptr);
        tree_map* shader_map = as_map(as_map(m.tree)->child);
        ASSERT_NE(shader_map, nullptr);
        EXPECT_STREQ(picture(shader_map), "tile.tga");
        EXPECT_EQ(node_of(m.graph, GRAPH_QM4_MAP)->tree, shader_map);
        EXPECT_EQ(node_of(m.graph, GRAPH_QM4_LEAF)->tree, shader_map->child);
        EXPECT_STREQ(m.shader_file, "tiles.qsd");
        test_reshade_marked();
        EXPECT_EQ(image(), before);
    };
    cut();
    choose(command_undo);
    bound_as_before("undo");
    // Starts from the state Undo restored, so this also shows that a shader read back can itself
    // be cut.
    cut();
    choose(command_paste);
    bound_as_before("paste");
}

TEST_F(clipboard_render_test, a_focused_field_takes_cut_copy_and_paste_and_the_stored_material_stays) {
    choose(command_copy);
    ASSERT_EQ(mat_clipboard.kind, mat_clip_material);
    const tree_node* stored = mat_clipboard.tree;
    const std::string stored_tree = describe(mat_clipboard.tree);
    const std::vector<std::string> scene = trees();
    // undo_tree counts only while undo_valid is set. Preparing the scene may already have left a
    // snapshot, so the test asks for the same one and not for none.
    const tree_node* snapshot = undo_valid ? undo_tree : nullptr;

    window_rec* win = win_create(20, 40, 300, 80, 0, "field", 0, 1, nullptr, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(win, nullptr);
    widget* list = wid_create(WID_TEXT, win, 10, 10, 200, 20);
    ASSERT_NE(list, nullptr);
    wid_add_line(list, "abcdef", 0, 0, 200, 16, win_font_metrics(0, 0), 32, 2, 1, 0, 1, 0x000000, 0xFFFFFF, 0xFFFFFF, 0x000080,
                 0x808080, 0xC0C0C0);
    wid_show(list, 1);
    win_activate(win);
    ASSERT_EQ(wid_list_select(list, 0), 0);
    // The field takes the commands only when its window is active, its line is selected and
    // editing is on; the next check confirms that it has the focus.
    wid_text_editing_on();
    ASSERT_EQ(wid_focus_line(), wid_line(list, 0));
    // The end is exclusive: 1 to 3 of "abcdef" is "bc", and cutting it leaves "adef".
    wid_text_set_selection(1, 3, 0);

    choose(command_cut);
    EXPECT_STREQ(wid_line_text(list, 0), "adef");
    EXPECT_STREQ(wid_clipboard.data(), "bc");
    // The kind tells Paste what was stored last. Text changes the kind but leaves the stored
    // material's tree in place.
    EXPECT_EQ(mat_clipboard.kind, mat_clip_text);
    EXPECT_EQ(mat_clipboard.tree, stored);
    EXPECT_EQ(describe(mat_clipboard.tree), stored_tree);
    EXPECT_EQ(trees(), scene) << "no material was cut";
    EXPECT_NE(material_table[size_t(tiled)].graph, nullptr);
    EXPECT_EQ(undo_valid ? undo_tree : nullptr, snapshot) << "no undo snapshot taken";

    // Position 4 is the end of "adef", so the pasted "bc" gives "adefbc".
    wid_text_set_caret(4, 0);
    choose(command_paste);
    EXPECT_STREQ(wid_line_text(list, 0), "adefbc");
    EXPECT_EQ(trees(), scene) << "no material was pasted";
    wid_text_set_selection(0, 2, 0);
    choose(command_copy);
    EXPECT_STREQ(wid_clipboard.data(), "ad");
    EXPECT_STREQ(wid_line_text(list, 0), "adefbc");
    EXPECT_EQ(mat_clipboard.tree, stored);

    // With nothing selected the field still takes Cut and Copy: no material is cut or copied.
    wid_text_set_caret(2, 0);
    choose(command_cut);
    choose(command_copy);
    EXPECT_STREQ(wid_line_text(list, 0), "adefbc");
    EXPECT_EQ(mat_clipboard.kind, mat_clip_text);
    EXPECT_EQ(mat_clipboard.tree, stored);
    EXPECT_EQ(trees(), scene) << "no material was cut";
    EXPECT_EQ(undo_valid ? undo_tree : nullptr, snapshot) << "no undo snapshot taken";

    // Without the field, Paste finds text to paste and nowhere to put it: the materials stay as they were.
    wid_destroy(&list);
    win_destroy(win);
    // With the render window active again no field stands in the way, so Paste is decided by the
    // kind alone, which is still text.
    win_activate(render_window);
    sel_set_material(plain);
    choose(command_paste);
    EXPECT_EQ(trees(), scene);
    EXPECT_EQ(material_table[size_t(plain)].graph, nullptr);
}

TEST_F(clipboard_render_test, the_copied_view_is_what_another_program_pastes) {
    const std::string xvfb = find_program("Xvfb"), xclip = find_program("xclip"), bmptopnm = find_program("bmptopnm");
    if (xvfb.empty() || xclip.empty() || bmptopnm.empty()) GTEST_SKIP() << "needs Xvfb, xclip and netpbm";
    x_server server(64, 64);
    ASSERT_TRUE(server.start(xvfb));
    const char* d = std::getenv("DISPLAY");
    // Copied at once, as the pointer from getenv may no longer hold the old value after setenv.
    const std::string saved = d ? d : "";
    ::setenv("DISPLAY", server.display().c_str(), 1);
    choose(command_copy_image);
    // Noted before clipboard_stop ends the offer. xclip has to ask in between, while this program
    // can still answer.
    const bool offered = clipboard.on_display;
    const tool_result pasted = run_tool({xclip, "-o", "-selection", "clipboard", "-t", "image/bmp"});
    clipboard_stop();
    // DISPLAY is put back before the first ASSERT, so a failed check cannot leave later tests
    // pointed at a server that is gone.
    if (saved.empty()) ::unsetenv("DISPLAY");
    else ::setenv("DISPLAY", saved.c_str(), 1);
    ASSERT_TRUE(offered);
    ASSERT_TRUE(pasted.ran && pasted.status == 0);
    write_file(path("pasted.bmp"), pasted.output);
    const tool_result pnm = run_tool({bmptopnm, path("pasted.bmp")});
    ASSERT_TRUE(pnm.ran && pnm.status == 0);
    write_file(path("pasted.ppm"), pnm.output);
    const auto seen = read_ppm(path("pasted.ppm"));
    ASSERT_TRUE(seen);
    EXPECT_EQ(seen->width, render_window->width);
    EXPECT_EQ(seen->height, render_window->height);
    EXPECT_EQ(seen->pixels, client(render_window));
    // Every pixel of the view, where the window shows it, is the rendered one.
    int differ = 0;
    for (int y = 0; y < view_height; ++y)
        for (int x = 0; x < view_width; ++x) {
            // The conversion changes both coordinates in place, so it works on copies of the
            // loop's counters.
            int wx = x, wy = y;
            ui_image_to_window(&wx, &wy);
            ASSERT_TRUE(wx >= 0 && wy >= 0 && wx < seen->width && wy < seen->height) << x << ", " << y;
            const rgb_triple c = test_image_colour(x, y);
            // Packed with red highest: 40, 160, 90 becomes 0x28A05A.
            const uint32_t want = uint32_t(c.red) << 16 | uint32_t(c.green) << 8 | uint32_t(c.blue);
            differ += seen->pixels[size_t(wy) * size_t(seen->width) + size_t(wx)] != want;
        }
    EXPECT_EQ(differ, 0);
}

} // namespace

namespace {

// The clipboard's copy holds references to the scene's textures: a reset lets them go with the scene, so
// that a Copy in the next scene releases nothing of that scene's textures.
TEST_F(clipboard_render_test, a_copy_across_a_scene_reset_keeps_every_textures_references) {
    choose(command_copy);
    ASSERT_NE(mat_clipboard.tree, nullptr);
    const int32_t old_tile = as_map(mat_clipboard.tree)->texture;
    app_scene_reset();
    EXPECT_EQ(mat_clipboard.tree, nullptr);
    // No record is left under the old index, so the stored copy's reference did not keep the
    // texture alive.
    EXPECT_EQ(tex_record(old_tile), nullptr);

    plain = build_material("next", rgb_triple{90, 90, 90});
    // One wall now spans the whole range from -400 to 400, so the middle column used for the own
    // map falls on it.
    build_quad(plain, {-400, -400, 0}, {-400, 400, 0}, {400, 400, 0}, {400, -400, 0});
    build_finish();
    render();
    ASSERT_TRUE(read_shader_onto(plain));
    ASSERT_TRUE(add_own_map(plain, view_width / 2));
    ASSERT_EQ(ui_set_mode(30), 1);
    sel_set_material(plain);
    const int32_t own = as_map(material_table[size_t(plain)].tree)->texture;
    const int32_t tile = as_map(as_map(material_table[size_t(plain)].tree)->child)->texture;
    ASSERT_NE(own, tile);
    const int32_t own_refs = tex_record(own)->refs, tile_refs = tex_record(tile)->refs;
    choose(command_copy);
    // The second Copy replaces the first one's tree and releases its reference, so the count ends
    // one higher and not two. The own map is not part of the copy and its count stays.
    choose(command_copy);
    EXPECT_EQ(tex_record(own)->refs, own_refs);
    EXPECT_EQ(tex_record(tile)->refs, tile_refs + 1) << "the clipboard's one copy";
    mat_clipboard_reset();
    EXPECT_EQ(tex_record(tile)->refs, tile_refs);
}

} // namespace
