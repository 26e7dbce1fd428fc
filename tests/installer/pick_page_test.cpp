// The colour picker's grid page in the installer's profile: opened by the shader control panel of a
// material whose shader has a grid, drawn on the headless screen, picked with test input; a cell's picture
// given to the selected image map; cells selected from a colour given from outside; and the mosaic of the
// cells' pictures read back by netpbm.
#include "installer/pick_page.h"

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "installer_glue_fixture.h"
#include "test_targa.h"
#include "tests/ui_itf/window_shots.h"
#include "../ui/user_steps.h"
#include "app/thumb_cache.h"
#include "core/file_io.h"
#include "core/folders.h"
#include "core/program.h"
#include "images/image_file.h"
#include "images/named_images.h"
#include "installer/pick_grid.h"
#include "installer/prw_vxr.h"
#include "materials/panels.h"
#include "materials/property_tree.h"
#include "materials/shader_panel.h"
#include "scene/shader_attach.h"
#include "shading/graph.h"
#include "shader_builder.h"
#include "shading/texture.h"
#include "ui/colour_picker.h"
#include "ui/itf_windows.h"
#include "ui/platform/keyboard.h"
#include "ui/widget_lines.h"

namespace {

constexpr uint32_t red = 0xFF0000, green = 0x00FF00, blue = 0x0000FF, white = 0xFFFFFF, lines = 0x102030;

class pick_page_test : public installer_glue_test {
protected:
    void SetUp() override {
        installer_glue_test::SetUp();
        material& m = material_table[0];
        std::strcpy(m.shader_file, "stone.qsd");
        // An image map over the material's leaf, selected in the property tree.
        write_test_targa(path("shaders/old.tga"), 4, 4, white);
        auto* map = static_cast<tree_map*>(tree_new_node('m'));
        map->child = m.tree;
        map->texture = tex_add("old.tga", folder_shaders.number, folder_shaders.path.c_str());
        m.tree = map;
        the_map = map;
        sel_set_material(0);
        sel_derive_node_pointers();
        graph* g = sb.get();
        g->shader_type = 9999;
        g->window_rect = {10, 10, 300, 260};
        g->picker_rect = {20, 20, 0, 0};
        m.graph = g;
    }
    void TearDown() override {
        ctl_panel_close(nullptr);
        picker_close();
        cpk_set_current(nullptr);
        while (cpk_grid_list) cpk_free_grid(cpk_grid_list);
        material_table[0].pick_grid = nullptr;
        material_table[0].graph = nullptr;
        installer_glue_test::TearDown();
        tex_free_all();
    }

    // The grid file "stone.cpk" read as the material's grid.
    cpk_grid* grid(const std::string& text) {
        write_file(path("shaders/stone.cpk"), text);
        cpk_grid* g = cpk_read("stone.cpk");
        material_table[0].pick_grid = g;
        return g;
    }
    // The panel of the material, its picker on the page, every colour it gives recorded.
    void open_panel() {
        ASSERT_EQ(ctl_panel_open(material_table[0].graph), 1);
        ASSERT_NE(ctl_panel_wrec, nullptr);
        seen.clear();
        picker_set_callback([](rgb_triple* c) { seen.push_back(*c); });
        cur_panel = panel_mapping; // the map list's selection is the map
        ASSERT_TRUE(test_pump_all());
    }
    static widget* pad() { return cpk_page.pad.get(); }
    static widget* field() { return cpk_page.name_field.get(); }
    static std::string shown_name() {
        const char* t = field() ? wid_line_text(field(), 0) : nullptr;
        return t ? t : "(none)";
    }
    static uint32_t at(int x, int y) { return pixel(ctl_panel_wrec, x, y); }
    // A press and release at a point of the pad, from its top-left.
    void pick(int dx, int dy) {
        user_move(ctl_panel_wrec, pad()->x + dx, pad()->y + dy);
        user_press();
        user_polls(1);
        user_release();
        user_polls(2);
    }
    static int32_t packed(const rgb_triple& c) { return c.red << 16 | c.green << 8 | c.blue; }
    struct pick_case {
        int dx, dy;
        int32_t colour;
    };
    // Each press, on a page that forgets the cell before it, gives the picker the cell's colour.
    void expect_picks(std::initializer_list<pick_case> cases) {
        for (const pick_case& c : cases) {
            SCOPED_TRACE(std::to_string(c.dx) + "," + std::to_string(c.dy));
            seen.clear();
            cpk_last_cell_colour = -1;
            pick(c.dx, c.dy);
            ASSERT_FALSE(seen.empty());
            EXPECT_EQ(packed(seen.back()), c.colour);
        }
    }
    static const char* map_texture() {
        const texture* t = tex_record(the_map->texture);
        return t ? t->name : "(none)";
    }

    shader_builder sb;
    static inline tree_map* the_map = nullptr;
    static inline std::vector<rgb_triple> seen;
};

// 2 x 2 cells of 40 x 30: red "Brick" with "brick.tga", green "Moss", blue and white unnamed.
const std::string two_by_two = "80 60 2 2 \"\" nil Y 16 32 48 N \"\"\n"
                               "255 0 0 Brick brick.tga\n0 255 0 Moss \"\"\n0 0 255 \"\" \"\"\n255 255 255 \"\" \"\"\n";

} // namespace

TEST_F(pick_page_test, the_panel_shows_the_page_of_the_materials_grid) {
    cpk_grid* g = grid(two_by_two);
    ASSERT_NE(g, nullptr);
    open_panel();
    EXPECT_EQ(cpk_current, g);
    EXPECT_EQ(picker.grid_mode, 1);
    ASSERT_NE(pad(), nullptr);
    EXPECT_EQ(pad()->w, 80);
    EXPECT_EQ(pad()->h, 60);
    EXPECT_EQ(picker.main_control.get(), nullptr) << "no mode's controls";
    // Centred in the picker's area.
    int ax = 0, ay = 0, aw = 0, ah = 0;
    ASSERT_TRUE(itf_item_position(ctl_panel_window, picker_area_item, &ax, &ay));
    ASSERT_TRUE(itf_item_size(ctl_panel_window, picker_area_item, &aw, &ah));
    EXPECT_EQ(pad()->x, ax + (aw - 80) / 2);
    EXPECT_EQ(pad()->y, ay + (ah - 60) / 2);
    // The cells in their colours, the grid's lines at the inner borders only.
    const int x = pad()->x, y = pad()->y;
    EXPECT_EQ(at(x + 5, y + 5), red);
    EXPECT_EQ(at(x + 45, y + 5), green);
    EXPECT_EQ(at(x + 5, y + 35), blue);
    EXPECT_EQ(at(x + 75, y + 55), white);
    EXPECT_EQ(at(x + 40, y + 10), lines);
    EXPECT_EQ(at(x + 60, y + 30), lines);
    EXPECT_EQ(at(x + 39, y + 10), red);
    EXPECT_EQ(at(x, y + 10), red) << "no line at the outer border";
    // The name field 15 pixels below, at least 100 wide, centred under the pad.
    ASSERT_NE(field(), nullptr);
    EXPECT_EQ(field()->y, y + 60 + 15);
    EXPECT_EQ(field()->w, 100);
    EXPECT_EQ(field()->x, x + (80 - 100) / 2);
    EXPECT_EQ(shown_name(), " ");
}

TEST_F(pick_page_test, a_grid_without_names_has_no_name_field_and_a_material_without_a_grid_no_page) {
    grid("20 20 1 1 \"\" \"\" N N \"\"\n1 2 3 \"\" \"\"\n");
    open_panel();
    EXPECT_NE(pad(), nullptr);
    EXPECT_EQ(field(), nullptr);
    ctl_panel_close(nullptr);
    EXPECT_EQ(pad(), nullptr) << "the picker's close takes the page";
    cpk_free_grid(material_table[0].pick_grid);
    material_table[0].pick_grid = nullptr;
    open_panel();
    EXPECT_EQ(cpk_current, nullptr);
    EXPECT_EQ(picker.grid_mode, 0);
    EXPECT_EQ(pad(), nullptr);
}

TEST_F(pick_page_test, a_press_on_a_cell_gives_its_colour_name_and_picture) {
    write_test_targa(path("shaders/brick.tga"), 8, 6, 0x804020);
    grid(two_by_two);
    open_panel();
    pick(10, 7); // the red cell, top-left
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(packed(seen.back()), int32_t(red));
    // Snapped to the cell's centre: x 19, y 45 from the pad's bottom.
    EXPECT_EQ(wid_x_value(pad()), 19);
    EXPECT_EQ(wid_y_value(pad()), 45);
    EXPECT_EQ(shown_name(), "Brick");
    EXPECT_STREQ(map_texture(), "brick.tga");
    EXPECT_EQ(tex_find("old.tga"), nullptr) << "the old picture is released";
    EXPECT_TRUE(same_bits(view_redo_mask, material_masks[0])) << "the material's pixels are shaded again";
    EXPECT_TRUE(pad()->flags & WIDF_THUMB) << "the cross-hair is back once the button is up";
    // The pointer moving over the same cell with no button held changes nothing.
    std::memset(view_redo_mask, 0, mask_bytes());
    user_move(ctl_panel_wrec, pad()->x + 20, pad()->y + 12);
    user_polls(2);
    const size_t before = seen.size();
    cpk_page_pointer(pad(), 0, 0, -1);
    EXPECT_EQ(seen.size(), before);
    EXPECT_EQ(count_bits(view_redo_mask), 0);
    // A cell without a picture leaves the map's texture.
    pick(50, 7);
    ASSERT_GT(seen.size(), before);
    EXPECT_EQ(packed(seen.back()), int32_t(green));
    EXPECT_EQ(shown_name(), "Moss");
    EXPECT_STREQ(map_texture(), "brick.tga");
}

TEST_F(pick_page_test, presses_on_the_far_edges_select_the_last_column_and_the_bottom_row) {
    grid(two_by_two);
    open_panel();
    expect_picks({
        {80, 0, int32_t(green)}, // the right edge: one past the last column
        {0, 60, int32_t(blue)},  // the bottom edge: a whole row past the last cell
        {80, 60, int32_t(white)},
        {0, 0, int32_t(red)},
    });
}

TEST_F(pick_page_test, a_grid_of_one_pixel_cells_picks_the_cell_under_the_pointer) {
    grid("3 2 3 2 \"\" \"\" N N \"\"\n1 0 0 a \"\" 2 0 0 b \"\" 3 0 0 c \"\"\n4 0 0 d \"\" 5 0 0 e \"\" 6 0 0 f \"\"\n");
    open_panel();
    expect_picks({{0, 0, 0x010000}, {1, 0, 0x020000}, {2, 0, 0x030000}, {0, 2, 0x040000}, {1, 2, 0x050000}, {3, 2, 0x060000}});
}

TEST_F(pick_page_test, a_colour_from_outside_selects_the_cell_of_the_maps_picture_first) {
    grid("80 60 2 2 \"\" nil N N \"\"\n"
         "255 0 0 Brick brick.tga\n0 255 0 Moss OLD.TGA\n0 0 255 Sea \"\"\n255 0 0 Again \"\"\n");
    open_panel();
    // The map's picture is "old.tga": the green cell's, in another case.
    const rgb_triple blue_rgb{0, 0, 255};
    cpk_select_cell(&blue_rgb, 1);
    EXPECT_EQ(shown_name(), "Moss");
    EXPECT_EQ(wid_x_value(pad()), 59);
    EXPECT_EQ(wid_y_value(pad()), 45);
    EXPECT_TRUE(seen.empty());
    // Without a map selected, the first cell of the colour.
    cur_panel = panel_shader_controls;
    const rgb_triple red_rgb{255, 0, 0};
    cpk_select_cell(&red_rgb, 1);
    EXPECT_EQ(shown_name(), "Brick");
    EXPECT_TRUE(pad()->flags & WIDF_THUMB);
    rgb_triple read{};
    ASSERT_EQ(cpk_cell_at_pointer(&read), 1);
    EXPECT_EQ(packed(read), int32_t(red));
    // No cell: the marker is hidden and the colour goes to the picker's callback, except with mode 3.
    const rgb_triple grey{9, 9, 9};
    cpk_select_cell(&grey, 1);
    EXPECT_FALSE(pad()->flags & WIDF_THUMB);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(packed(seen[0]), 0x090909);
    cpk_select_cell(&grey, 3);
    EXPECT_EQ(seen.size(), 1u);
}

TEST_F(pick_page_test, freeing_the_shown_grid_takes_the_page_and_gives_back_the_pickers_controls) {
    grid(two_by_two);
    open_panel();
    ASSERT_NE(pad(), nullptr);
    cpk_free_grid(material_table[0].pick_grid);
    material_table[0].pick_grid = nullptr;
    EXPECT_EQ(cpk_current, nullptr);
    EXPECT_EQ(picker.grid_mode, 0);
    EXPECT_EQ(pad(), nullptr);
    EXPECT_EQ(field(), nullptr);
    EXPECT_TRUE(picker.built);
    EXPECT_NE(picker.sliders[0].get(), nullptr) << "the mode's own controls";
    // Nothing of the page answers any more.
    rgb_triple c{7, 7, 7};
    EXPECT_EQ(cpk_cell_at_pointer(&c), 0);
    user_move(ctl_panel_wrec, 100, 100);
    user_press();
    user_polls(1);
    user_release();
    user_polls(2);
}

TEST_F(pick_page_test, attaching_another_shader_frees_the_grid_while_its_page_shows_it) {
    // A shader of one leaf, with no grid of its own.
    write_file(path("shaders/slate.qsd"), "!# a shader\n\"slate.qsd\" \"A label\"\n0 0 100 100\n0 0 10 10\n0 1 0\n1\n"
                                          "> 1 50 0 0\n   0 0 10 10\n    0\n   0 0\n   -1 -1\n   0\n!#\n"
                                          "e 100 100 100  0 0 0  0 0 0  0 0 0  6 1\n");
    grid(two_by_two);
    open_panel();
    ASSERT_NE(pad(), nullptr);
    material& m = material_table[0];
    m.graph = sb.take(); // the material's own from here
    std::strcpy(m.shader_file, "slate.qsd");
    traite_block_map(&m, 1);
    EXPECT_EQ(m.pick_grid, nullptr);
    EXPECT_EQ(cpk_current, nullptr);
    EXPECT_EQ(pad(), nullptr);
    EXPECT_EQ(field(), nullptr);
    EXPECT_EQ(cpk_pools.grids_taken, 0);
    graph_free(m.graph);
    m.graph = nullptr;
}

// ---- The mosaic

class pick_mosaic_test : public pick_page_test {
protected:
    void SetUp() override {
        pick_page_test::SetUp();
        if (!have("convert") || !have("tgatoppm")) GTEST_SKIP() << "ImageMagick or netpbm is not installed";
        // Smaller than a cell, larger, and missing.
        magick("small.tga", 10, 6, "#FF0000");
        magick("large.tga", 60, 40, "#00FF00");
        grid("80 60 2 2 \"\" nil N N \"\"\n"
             "1 2 3 a small.tga\n4 5 6 b large.tga\n7 8 9 c gone.tga\n10 11 12 d \"\"\n");
        open_panel();
    }
    void magick(const char* name, int w, int h, const char* colour) {
        const std::string cmd = "convert -size " + std::to_string(w) + "x" + std::to_string(h) + " xc:'" + colour +
                                "' -type TrueColor '" + path(std::string("shaders/") + name) + "'";
        ASSERT_EQ(std::system(cmd.c_str()), 0);
    }
    // The picture as netpbm reads it, rows from the top.
    std::vector<uint32_t> netpbm(const std::string& file, int& w, int& h) {
        const std::optional<resource_picture> p = netpbm_reading(path("shaders/" + file), tool("tgatoppm"));
        if (!p) return {};
        w = p->width;
        h = p->height;
        return p->pixels;
    }
    // What each mode composes: each cell's region filled as it should be.
    static std::vector<uint32_t> expected(int mode) {
        std::vector<uint32_t> e(80 * 60, 0);
        const auto fill = [&](int x0, int y0, int w, int h, uint32_t c) {
            for (int y = y0; y < y0 + h; ++y)
                for (int x = x0; x < x0 + w; ++x) e[size_t(y) * 80 + size_t(x)] = c;
        };
        // The smaller picture, centred; its size by the mode.
        const int sw = mode == 1 ? 40 : mode == 2 ? 5 : 10, sh = mode == 1 ? 30 : mode == 2 ? 3 : 6;
        fill((40 - sw) / 2, (30 - sh) / 2, sw, sh, 0xFF0000);
        // The larger, cut from its top-left (a cell, or half of 60 x 40 = 30 x 20 centred).
        if (mode == 2) {
            fill(40 + 5, 5, 30, 20, 0x00FF00);
        } else if (mode == 1) {
            const thumb_fit f = app_thumb_fit(60, 40, 40, 30); // shrinking keeps the shape
            fill(40 + (40 - f.width) / 2, (30 - f.height) / 2, f.width, f.height, 0x00FF00);
        } else {
            fill(40, 0, 40, 30, 0x00FF00);
        }
        fill(0, 30, 40, 30, 0x070809);  // missing: the cell's colour
        fill(40, 30, 40, 30, 0x0A0B0C); // none: likewise
        return e;
    }
};

TEST_F(pick_mosaic_test, each_mode_writes_the_cells_pictures_that_netpbm_reads) {
    const struct {
        const char* name;
        bool ctrl, shift;
        int mode;
    } modes[] = {{"own size", false, false, 0}, {"cell size", true, false, 1}, {"half size", true, true, 2}};
    for (const auto& m : modes) {
        SCOPED_TRACE(m.name);
        if (m.ctrl) user_key(key_ctrl, true);
        if (m.shift) user_key(key_shift, true);
        ASSERT_EQ(cpk_build_mosaic(), 1);
        if (m.shift) user_key(key_shift, false);
        if (m.ctrl) user_key(key_ctrl, false);
        int w = 0, h = 0;
        const std::vector<uint32_t> got = netpbm("stonec.tga", w, h);
        ASSERT_EQ(w, 80);
        ASSERT_EQ(h, 60);
        const std::vector<uint32_t> want = expected(m.mode);
        ASSERT_EQ(got.size(), want.size());
        int wrong = 0;
        for (size_t i = 0; i < want.size(); ++i) wrong += got[i] != want[i];
        EXPECT_EQ(wrong, 0);
        // The grid now names the mosaic and shows it.
        EXPECT_STREQ(cpk_current->background_name, "stonec.tga");
        EXPECT_NE(read_file(path("shaders/stone.cpk")).find("#Background image\n\"stonec.tga\"\n"), std::string::npos);
        ASSERT_NE(cpk_current->background, nullptr);
        EXPECT_EQ(cpk_current->background, imgreg_find("cpk_stonec.tga"));
        ASSERT_NE(pad(), nullptr);
        EXPECT_EQ(at(pad()->x + 45, pad()->y + 10), 0x00FF00u) << "the page shows the new background";
    }
    EXPECT_EQ(imgreg_find("cpk_small.tga"), nullptr) << "cell pictures are registered only for the occasion";
    EXPECT_FALSE(exists(path("shaders/-out0.tga")));
}

TEST_F(pick_mosaic_test, a_failed_creation_keeps_the_old_background_and_rewrites_the_grid) {
    ASSERT_EQ(cpk_build_mosaic(), 1);
    const std::string old_picture = read_file(path("shaders/stonec.tga"));
    simage* old_background = cpk_current->background;
    write_file(path("shaders/stone.cpk"), "something else");
    for (fio_op op : {fio_op::rename}) {
        SCOPED_TRACE(static_cast<int>(op));
        user_key(key_ctrl, true);
        fio_fail(op);
        EXPECT_EQ(cpk_build_mosaic(), 0);
        fio_clear_faults();
        user_key(key_ctrl, false);
        EXPECT_EQ(read_file(path("shaders/stonec.tga")), old_picture);
        EXPECT_EQ(cpk_current->background, old_background);
        EXPECT_FALSE(exists(path("shaders/-out0.tga")));
    }
    EXPECT_NE(read_file(path("shaders/stone.cpk")).find("#Nb of columns\n2\n"), std::string::npos);
}

TEST_F(pick_mosaic_test, nothing_is_made_for_a_grid_the_picker_does_not_show) {
    cpk_set_current(nullptr);
    EXPECT_EQ(cpk_build_mosaic(), 0);
    EXPECT_FALSE(exists(path("shaders/stonec.tga")));
}
