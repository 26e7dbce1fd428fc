// The shader control panel over a rendered scene on the program's own interface: two walls, A shaded by
// a graph without type and B plain, in the render window with the menus built. A click on A in the view
// opens A's panel; its sliders dragged through the test-input API snap and re-shade A as a fresh render
// does; its check boxes, diodes, compass and picture nodes paint what their nodes hold.
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "app/commands.h"
#include "app/thumb_cache.h"
#include "core/folders.h"
#include "images/named_images.h"
#include "materials/control_paint.h"
#include "materials/map_button.h"
#include "materials/panels.h"
#include "materials/selection.h"
#include "materials/shader_controls.h"
#include "materials/shader_panel.h"
#include "render/render_window.h"
#include "reshade_check_fixture.h"
#include "shader_builder.h"
#include "shading/graph.h"
#include "shading/texture.h"
#include "tests/installer/test_targa.h"
#include "tests/ui/user_steps.h"
#include "ui/colour_picker.h"
#include "ui/compass.h"
#include "ui/interface_glue.h"
#include "ui/itf_windows.h"
#include "ui/menus.h"
#include "ui/status_line.h"
#include "ui/widget_draw.h"

namespace {

// Place and size of the typeless panel in the tests below, without the strip that the mapping
// button adds to the height.
constexpr int panel_x = 600, panel_y = 300, panel_w = 300, panel_h = 200;

class shader_panel_view_test : public reshade_check_test {
protected:
    // The order matters: the view gets its size and the walls their materials before the window
    // opens, and the scene is rendered before a test clicks in it, because the click helper looks
    // up its point in the material masks.
    void SetUp() override {
        reshade_check_test::SetUp();
        size_view(64, 48);
        folder_shaders = folder_rec{folder(), 0, true};
        folder_resource = folder_rec{folder(), 0, true};
        leaf = shader_leaf({20, 20, 20});
        a = two_walls(leaf);
        // The second wall's material follows the first's directly; the check on material_count
        // confirms that it is the last.
        b = a + 1;
        ASSERT_EQ(material_count, b + 1);
        status_open();
        render_win_place();
        render_win_open();
        win_activate(render_window);
        menu_build_and_draw();
        ASSERT_TRUE(test_pump_all());
        render();
        render_win_paint(render_window);
        cmd_menus_update();
        ASSERT_TRUE(test_pump_all());

        graph* g = sb.get();
        g->shader_type = 9999;
        g->window_rect = {panel_x, panel_y, panel_w, panel_h};
        g->picker_rect = {-1, -1, 0, 0};
        // The check box pictures take their file names from this one: "wood" followed by the
        // picture's number and ".tga".
        std::snprintf(g->file_name, graph_name_size, "wood.qsd");
    }
    // The panels close first, as they still refer to the graph and its nodes. Then the graphs are
    // freed through the material table, which owns a graph once attach() has handed it over.
    void TearDown() override {
        if (cur_panel != panel_none) panel_close();
        ctl_panel_close(nullptr);
        for (int32_t m : {a, b}) {
            // Both indices are still -1 when SetUp stopped before the walls were made, and -1 as a
            // size_t would index far outside the table.
            if (m < 0) continue;
            graph_free(material_table[size_t(m)].graph);
            // Clears the pointer so that the table does not keep the address of a freed graph.
            material_table[size_t(m)].graph = nullptr;
        }
        map_button_remove();
        render_window = nullptr;
        render_view_widget = nullptr;
        app_thumb_cache_clear();
        tex_free_all();
        reshade_check_test::TearDown();
    }

    // Material A takes the graph built so far.
    graph* attach() {
        // take() moves the graph out of the builder, and from here the material table holds it.
        // Pointers to its nodes stay valid until TearDown frees the graph.
        graph* g = sb.take();
        material_table[size_t(a)].graph = g;
        return g;
    }
    // A slider in the panel whose value runs through "+ 0.2" into every channel of A's diffuse.
    graph_node* slider_into_leaf(double lo, double hi, double value) {
        // Wires slider and constant into the add node, and that node into slots 0 to 2 of the leaf
        // node. A slider at 0.75 thus gives 0.95 in red, green and blue.
        graph_node* s = sb.slider(1, lo, hi, value);
        s->rect = {10, 10, 200, 20};
        graph_node* plus = sb.function(3, GRAPH_FN_ADD);
        sb.link(s, plus, 0);
        sb.link(sb.constant(2, 0.2), plus, 1);
        graph_node* q = sb.qm4(4, GRAPH_QM4_LEAF, leaf, 0);
        for (int slot = 0; slot < 3; ++slot) sb.link(plus, q, slot);
        return s;
    }

    // The window point of the middle row's pixel, in the given half of the view.
    static std::pair<int, int> view_point_of(const uint32_t* mask) {
        // Takes the leftmost pixel of the material on that row and converts it from image to
        // window coordinates. The result is -1, -1 when the material does not appear there.
        const int y = view_height / 2;
        for (int x = 0; x < view_width; ++x)
            if (mask_test(mask, x, y)) {
                int wx = x, wy = y;
                ui_image_to_window(&wx, &wy);
                return {wx, wy};
            }
        return {-1, -1};
    }
    // The user picks the material in the view.
    void click_material(int32_t m) {
        ASSERT_EQ(ui_set_mode(30), 1);
        const auto [wx, wy] = view_point_of(material_masks[size_t(m)]);
        // Stops before clicking at -1, -1 when the material is not in view. A fatal check leaves
        // this helper but not the test that called it.
        ASSERT_GE(wx, 0);
        win_activate(render_window);
        user_click(render_window, wx, wy);
        ASSERT_TRUE(test_pump_all());
    }

    // Press on the slider at the value's pixel of the plain (not stepped) drag, moves there in steps,
    // release.
    static void drag_slider(widget* w, double from, double to) {
        const value_range& r = *w->x_range;
        // The middle of the thumb travels from f to f + usable. With a width of 200, a thumb of 10
        // and a margin of 2, f is 7 and usable is 186, so the value 0.5 of a range 0 to 1 lies at
        // w->x + 100.
        const int f = r.margin + r.thumb / 2, usable = w->w - r.thumb - 2 * r.margin;
        auto x_of = [&](double v) { return w->x + f + int(std::lround((v - r.min) / (r.max - r.min) * usable)); };
        const int y = w->y + w->h / 2;
        window_rec* win = ctl_panel_wrec;
        user_move(win, x_of(from), y);
        user_press();
        // The widget follows the mouse when it is polled, so the press and each move get a poll of
        // their own before the next step.
        user_polls(1);
        // Four equal steps, the last exactly at the target: a drag from 0 to 0.75 passes 0.1875,
        // 0.375 and 0.5625.
        for (int k = 1; k <= 4; ++k) {
            user_move(win, x_of(from + (to - from) * k / 4), y);
            user_polls(1);
        }
        user_release();
        user_polls(1);
    }
    // The value one pixel of the drag beside v, towards the top of the range.
    static double pixel_beside(const widget* w, double v) {
        // Rounds the value to its pixel, goes one further and turns that back into a value. With
        // 186 usable pixels and a range of -1 to 1, the value 0 is pixel 93, and pixel 94 gives
        // about 0.011.
        const value_range& r = *w->x_range;
        const int usable = w->w - r.thumb - 2 * r.margin;
        const double g = std::lround((v - r.min) / (r.max - r.min) * usable) + 1;
        return r.min + (r.max - r.min) * g / usable;
    }

    static uint32_t at(int x, int y) { return pixel(ctl_panel_wrec, x, y); }
    // The pixel of a template item's picture, as a window shows it.
    static uint32_t item_picture_pixel(int item, int slot, int x, int y) {
        int style = -1, w = 0, h = 0;
        pixel32* px = nullptr;
        // The result for a missing picture has its top byte set. A real pixel is masked to 24
        // bits, so the two cannot be equal.
        if (!itf_item_widget_style(199, item, &style) || !itf_widget_style_pixels(style, slot, &px, &w, &h) || !px)
            return 0xFF000000u;
        return pixel_value(px[size_t(y) * size_t(w) + size_t(x)]) & 0xFFFFFFu;
    }
    void write_shader_picture(const char* name, int w, int h, uint32_t colour) {
        write_test_targa(folder() + "/" + name, w, h, colour);
    }

    shader_builder sb;
    tree_leaf* leaf = nullptr;
    int32_t a = -1, b = -1;
};

// Follows the panel through a whole round: opened by a click in the view, closed by its close box,
// opened again, and replaced when the user picks a material without a graph.
TEST_F(shader_panel_view_test, a_click_on_the_material_opens_its_panel_with_the_shader_picture_as_background) {
    // As the shader's reader leaves it: registered under its plain name and read.
    write_shader_picture("woodbg.tga", panel_w, panel_h, 0x3366CC);
    graph* g = sb.get();
    g->picture = imgreg_add("woodbg.tga", "woodbg.tga", 0, 0, 1);
    // The picture has to be loaded before the panel opens, as the panel takes the graph's picture
    // for its background.
    ASSERT_EQ(imgreg_load(g->picture), 1);
    slider_into_leaf(0, 1, 0);
    attach();

    click_material(a);
    EXPECT_EQ(cur_material_index, a);
    EXPECT_EQ(cur_panel, panel_shader_controls);
    EXPECT_EQ(ctl_panel_graph, g);
    EXPECT_EQ(ctl_panel_window, 199);
    ASSERT_NE(ctl_panel_wrec, nullptr);
    int x = 0, y = 0, w = 0, h = 0;
    itf_window_position(199, &x, &y);
    itf_window_size(199, &w, &h);
    // The height is that of the graph's rectangle plus the strip for the mapping button.
    EXPECT_EQ(std::make_tuple(x, y, w, h), std::make_tuple(panel_x, panel_y, panel_w, panel_h + map_button_strip_height()));
    ASSERT_TRUE(test_pump_all());
    // The slider covers rows 10 to 29 of the panel, so this point shows the background.
    EXPECT_EQ(at(150, 150), 0x3366CCu) << "the shader's picture where no control stands";

    // The close box closes it.
    test_click_close_box(ctl_panel_wrec);
    ASSERT_TRUE(test_pump_all());
    EXPECT_EQ(cur_panel, panel_none);
    EXPECT_EQ(ctl_panel_graph, nullptr);
    EXPECT_EQ(itf_window_of(199), nullptr);

    // A again, then the plain material B: its own panel takes the place of A's.
    click_material(a);
    ASSERT_EQ(cur_panel, panel_shader_controls);
    click_material(b);
    EXPECT_EQ(cur_material_index, b);
    // B has no graph, so picking it must both switch the panel and take window 199 away.
    EXPECT_NE(cur_panel, panel_shader_controls);
    EXPECT_EQ(ctl_panel_graph, nullptr);
    EXPECT_EQ(itf_window_of(199), nullptr);
}

// Opens window 199 three times for one graph, with a large picture, a small one and none. The
// point 150, 150 lies outside the small picture of 120 by 80 and would betray a leftover of the
// first; the point 60, 40 lies inside it.
TEST_F(shader_panel_view_test, the_next_graphs_panel_shows_its_own_picture_or_none) {
    write_shader_picture("woodbg.tga", panel_w, panel_h, 0x3366CC);
    write_shader_picture("stonebg.tga", 120, 80, 0x808020);
    simage* wood = imgreg_add("woodbg.tga", "woodbg.tga", 0, 0, 1);
    simage* stone = imgreg_add("stonebg.tga", "stonebg.tga", 0, 0, 1);
    // Each load returns 1 on success, so the sum 2 means that both pictures were read.
    ASSERT_EQ(imgreg_load(wood) + imgreg_load(stone), 2);
    sb.get()->picture = wood;
    graph* g = sb.get();
    ASSERT_EQ(ctl_panel_open(g), 1);
    ctl_panel_close(nullptr);

    // A smaller picture: the window keeps the rectangle, and the first picture is gone.
    g->picture = stone;
    ASSERT_EQ(ctl_panel_open(g), 1);
    ASSERT_TRUE(test_pump_all());
    int w = 0, h = 0;
    itf_window_size(199, &w, &h);
    EXPECT_EQ(std::make_pair(w, h), std::make_pair(panel_w, panel_h + map_button_strip_height()));
    EXPECT_EQ(at(60, 40), 0x808020u);
    EXPECT_NE(at(150, 150), 0x3366CCu);
    ctl_panel_close(nullptr);

    // None: the rectangle and the plain background.
    g->picture = nullptr;
    ASSERT_EQ(ctl_panel_open(g), 1);
    ASSERT_TRUE(test_pump_all());
    itf_window_size(199, &w, &h);
    EXPECT_EQ(std::make_pair(w, h), std::make_pair(panel_w, panel_h + map_button_strip_height()));
    EXPECT_NE(at(150, 150), 0x3366CCu);
    EXPECT_NE(at(60, 40), 0x808020u);
}

TEST_F(shader_panel_view_test, a_slider_dragged_in_the_panel_reshades_its_material_as_a_fresh_render_does) {
    graph_node* s = slider_into_leaf(0, 1, 0);
    attach();
    // Taken before the drag, as the state that the comparison at the end starts from.
    const std::vector<rgb_triple> before = image();
    click_material(a);
    ASSERT_EQ(ctl_panel_graph, material_table[size_t(a)].graph);
    widget* w = s->control[0];
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(w->kind, WID_HSLIDER);
    // Clears the marks left by the first render, so that what is marked afterwards comes from the
    // steps that follow.
    for (int wd = 0; wd < view_dirty_words; ++wd) view_redo_mask[wd] = 0;

    drag_slider(w, 0, 0.75);
    // The drag moves in whole pixels, so the slider can stop a little beside 0.75. The expected
    // colour below is therefore worked out from the value it really has.
    EXPECT_NEAR(s->value, 0.75, 0.02);
    EXPECT_EQ(s->value, wid_value(w));
    // The same sum the graph makes, cut to a whole number and kept within 0 to 255: 0.75 gives
    // 0.95 * 255 = 242.25 and so 242, and values above 0.8 end at 255.
    const int32_t channel = std::clamp(static_cast<int32_t>((s->value + 0.2) * 255), 0, 255);
    ASSERT_EQ(leaf->shade.diffuse.green, channel);
    // The add node feeds all three slots, so the expected diffuse colour has the same number in
    // each channel.
    expect_reshaded_as_rendered(a, before, [&] { leaf->shade.diffuse = {channel, channel, channel}; });
}

// Drops the slider one pixel past a value. In the first two ranges that value is the snap value
// and the node takes it; in 0 to 1 the node keeps what the slider shows.
TEST_F(shader_panel_view_test, a_drag_released_beside_the_snap_value_takes_it_and_a_range_without_one_never_snaps) {
    struct snap_case {
        double lo, hi, start, near, want; // want: the snap value, or NAN for the slider's own
    };
    const snap_case cases[] = {
        {-1, 1, 0.8, 0.0, 0.0},
        {0.5, 1.5, 0.6, 1.0, 1.0},
        {0, 1, 0.8, 0.0, NAN},
    };
    for (const snap_case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.lo << " .. " << c.hi);
        // A fresh builder for each case owns its graph until the end of the loop's body, which is
        // why the panel is closed before that.
        shader_builder one;
        graph* g = one.get();
        g->shader_type = 9999;
        g->window_rect = {panel_x, panel_y, panel_w, panel_h};
        g->picker_rect = {-1, -1, 0, 0};
        graph_node* s = one.slider(1, c.lo, c.hi, c.start);
        s->rect = {10, 10, 200, 20};
        ASSERT_EQ(ctl_panel_open(g), 1);
        widget* w = s->control[0];
        ASSERT_NE(w, nullptr);
        const double beside = pixel_beside(w, c.near);
        // The snap distance is 1/90 of the range. If one pixel of the drag were wider than that,
        // the release could not snap and the case would prove nothing.
        ASSERT_LT(std::fabs(beside - c.near), (c.hi - c.lo) / 90) << "a pixel lies within the snap distance";
        drag_slider(w, c.start, beside);
        // The snap changes the node's value; the widget keeps the place where the mouse left it.
        EXPECT_NE(wid_value(w), c.near) << "the slider itself stands beside it";
        // NAN is unequal to everything, itself included, so it has to be recognised with isnan and
        // not by comparing.
        if (std::isnan(c.want)) {
            EXPECT_EQ(s->value, wid_value(w));
        } else {
            EXPECT_EQ(s->value, c.want);
        }
        ctl_panel_close(nullptr);
    }
}

// The two numbers of a node pick its pictures: the first shows while the box is pressed, the
// second while it is released. With wood.qsd the numbers 0 and 1 stand for wood0.tga and
// wood1.tga.
TEST_F(shader_panel_view_test, a_check_box_shows_the_shaders_pictures_and_falls_back_to_the_templates) {
    write_shader_picture("wood0.tga", 16, 16, 0xC08040);
    write_shader_picture("wood1.tga", 16, 16, 0x40A0E0);
    write_file(folder() + "/wood7.tga", "not a picture at all");
    graph_node* own = sb.node(1, GRAPH_CHECKBOX);
    own->rect = {10, 40, 16, 16};
    own->pictures = {0, 1};
    write_shader_picture("Wood2.TGA", 16, 16, 0x10F010);
    graph_node* blind = sb.node(3, GRAPH_CHECKBOX);
    blind->rect = {10, 120, 16, 16};
    blind->pictures = {2, 2}; // found case-blind
    graph_node* fallback = sb.node(2, GRAPH_RADIO);
    fallback->rect = {10, 80, 16, 16};
    fallback->pictures = {5, 7}; // wood5 is missing, wood7 no format reads
    graph* g = attach();
    ASSERT_EQ(ctl_panel_open(g), 1);
    ASSERT_TRUE(test_pump_all());
    ASSERT_NE(own->control[0], nullptr);
    EXPECT_EQ(at(18, 48), 0x40A0E0u) << "wood1 while released";
    // The point 18, 48 is the middle of the 16 by 16 box at 10, 40. A click sets the node's value
    // to 1, a second one sets it back to 0.
    user_click(ctl_panel_wrec, 18, 48);
    EXPECT_TRUE(wid_is_pressed(own->control[0]));
    EXPECT_EQ(own->value, 1.0);
    EXPECT_EQ(at(18, 48), 0xC08040u) << "wood0 while pressed";
    user_click(ctl_panel_wrec, 18, 48);
    EXPECT_EQ(own->value, 0.0);
    EXPECT_EQ(at(18, 48), 0x40A0E0u);

    EXPECT_EQ(at(18, 128), 0x10F010u) << "Wood2.TGA for wood2.tga";
    ASSERT_NE(fallback->control[0], nullptr);
    // Neither of this node's pictures can be used, so the widget shows the template's. Both sides
    // read the same point, 4, 4 inside the picture.
    EXPECT_EQ(at(10 + 4, 80 + 4), item_picture_pixel(9, 2, 4, 4)) << "item 9's normal picture";
    // The two failures are reported apart, with alert 14 for a file that is not there and alert 9
    // for one that cannot be read.
    EXPECT_NE(std::find(alerts().begin(), alerts().end(), 14), alerts().end()) << "the missing picture";
    EXPECT_NE(std::find(alerts().begin(), alerts().end(), 9), alerts().end()) << "the unreadable one";

    // Opened again, the pictures registered the first time serve: no second registration.
    ctl_panel_close(nullptr);
    ASSERT_EQ(ctl_panel_open(g), 1);
    ASSERT_TRUE(test_pump_all());
    EXPECT_EQ(at(18, 48), 0x40A0E0u);
}

// The picker is item 9000 of the panel's window and stands at the graph's picker rectangle. The
// swatches work as a group: pressing one releases the other and loads its colour into the picker.
TEST_F(shader_panel_view_test, the_picker_stands_where_the_graph_puts_it_and_shows_the_pressed_swatch) {
    graph* g = sb.get();
    g->picker_rect = {100, 10, 180, 160};
    graph_node* first = sb.colour(1, {10, 200, 30});
    first->rect = {10, 70, 20, 20};
    graph_node* second = sb.colour(2, {1, 2, 3});
    second->rect = {40, 70, 20, 20};
    attach();
    ASSERT_EQ(ctl_panel_open(g), 1);
    ASSERT_TRUE(test_pump_all());
    int x = 0, y = 0;
    ASSERT_TRUE(itf_item_position(199, 9000, &x, &y));
    EXPECT_EQ(std::make_pair(x, y), std::make_pair(100, 10));
    rgb_triple shown{};
    picker_get_colour(&shown);
    EXPECT_EQ(shown, (rgb_triple{10, 200, 30})) << "the first swatch, pressed";

    // Four pixels inside the second swatch, whose corner is at 40, 70.
    user_click(ctl_panel_wrec, 40 + 4, 70 + 4);
    EXPECT_TRUE(wid_is_pressed(second->control[0]));
    EXPECT_FALSE(wid_is_pressed(first->control[0]));
    picker_get_colour(&shown);
    EXPECT_EQ(shown, (rgb_triple{1, 2, 3}));
}

TEST_F(shader_panel_view_test, each_control_node_gets_its_widget_kind_at_its_place) {
    write_test_targa(folder() + "/grey.tga", 8, 8, 0x808080);
    // A picture node gets a widget only when its texture is loaded, so this comes before the panel
    // opens.
    ASSERT_EQ(tex_load(tex_add("grey.tga", 0, folder().c_str())), 1);
    struct kind_case {
        int32_t type, namekind, kind;
        std::array<int32_t, 4> rect;
    };
    // The button carries name kind 8, without which it would get no widget. The rectangles do not
    // overlap and lie within the 300 by 200 panel, so no node is left out for want of room.
    const kind_case cases[] = {
        {GRAPH_PICKER, 0, WID_TOGGLE, {10, 10, 16, 16}},   {GRAPH_DIODE, 0, WID_BUTTON, {40, 10, 16, 16}},
        {GRAPH_BUTTON, 8, WID_BUTTON, {70, 10, 16, 16}},   {GRAPH_PICTURE, 0, WID_PAD, {100, 10, 20, 20}},
        {GRAPH_COMPASS, 0, WID_DISC, {10, 40, 60, 60}},    {GRAPH_TABLE, 0, WID_PAD, {80, 40, 91, 101}},
        {GRAPH_CHECKBOX, 0, WID_TOGGLE, {180, 40, 16, 16}}, {GRAPH_RADIO, 0, WID_TOGGLE, {180, 70, 16, 16}},
        {GRAPH_COMMENT, 0, WID_LABEL, {10, 150, 120, 16}},
    };
    std::vector<graph_node*> nodes;
    int32_t id = 1;
    for (const kind_case& c : cases) {
        // The table node is built by its own helper, which gives it a range and entries to plot.
        graph_node* n = c.type == GRAPH_TABLE ? sb.table(id, 0, 1, {0, 1}) : sb.node(id, c.type);
        ++id;
        n->namekind = c.namekind;
        n->rect = c.rect;
        if (c.type == GRAPH_PICTURE) std::snprintf(n->data.picture, graph_name_size, "grey.tga");
        nodes.push_back(n);
    }
    graph* g = attach();
    ASSERT_EQ(ctl_panel_open(g), 1);
    for (size_t i = 0; i < nodes.size(); ++i) {
        SCOPED_TRACE(cases[i].type);
        const widget* w = nodes[i]->control[0];
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->kind, cases[i].kind);
        EXPECT_EQ(w->client_data, nodes[i]);
        EXPECT_EQ(std::make_pair(w->x, w->y), std::make_pair(cases[i].rect[0], cases[i].rect[1]));
    }
}

// The limit itself counts as on: with a limit of 0.5 the diode is lit at 0.5 and dark at 0.49. The
// values go from off to on and back, so both changes are painted.
TEST_F(shader_panel_view_test, a_diode_shows_on_at_its_limit_and_off_below_it) {
    graph_node* d = sb.node(1, GRAPH_DIODE, 0.2);
    d->rect = {10, 40, 16, 16};
    d->data.limit = 0.5;
    graph* g = attach();
    ASSERT_EQ(ctl_panel_open(g), 1);
    ASSERT_TRUE(test_pump_all());
    widget* w = d->control[0];
    ASSERT_NE(w, nullptr);
    const int cx = 3, cy = 3; // on the pictures' rims, which differ
    const uint32_t on = item_picture_pixel(5, 1, cx, cy), off = item_picture_pixel(5, 2, cx, cy);
    // If the two pictures agreed at this point, the comparisons below would pass whatever the
    // diode showed. The check also fails when both pictures are missing, as both then give the
    // same stand-by colour.
    ASSERT_NE(on, off) << "the two pictures differ where the test looks";
    struct diode_case {
        double value;
        uint32_t shown;
    };
    for (const diode_case& c : {diode_case{0.2, off}, diode_case{0.5, on}, diode_case{0.9, on}, diode_case{0.49, off}}) {
        // The value is set directly on the node, so the diode must be painted explicitly before
        // its pixel is read.
        d->value = c.value;
        ctl_paint_diode(d);
        ASSERT_TRUE(test_pump_all());
        EXPECT_EQ(at(w->x + cx, w->y + cy), c.shown) << c.value;
    }
}

// Angle 0 points up and growing angles turn the needle anticlockwise on the screen, so 90 points
// left, 180 down and 270 right. An angle of 450 is one full turn more than 90 and points left as
// well.
TEST_F(shader_panel_view_test, the_compass_needle_points_a_quarter_turn_past_the_angle) {
    graph_node* c = sb.compass(1, 0);
    c->rect = {20, 20, 100, 100};
    graph* g = attach();
    ASSERT_EQ(ctl_panel_open(g), 1);
    widget* pad = c->control[0];
    ASSERT_NE(pad, nullptr);
    // The needle's centre has its own colour, and the test recognises the needle by it; with equal
    // colours the edge would pass for the centre.
    ASSERT_NE(compass.needle_colour, compass.needle_centre_colour);
    // For the square of 100 the centre lies 50 pixels in and the point looked at 33 pixels from
    // it. The width serves for both directions because the rectangle is square.
    const int cx = pad->x + pad->w / 2, cy = pad->y + pad->w / 2, r = pad->w / 3;
    struct needle_case {
        int angle, dx, dy; // where the needle points, one screen step
    };
    const needle_case cases[] = {{0, 0, -1}, {90, -1, 0}, {180, 0, 1}, {270, 1, 0}, {450, -1, 0}};
    for (const needle_case& n : cases) {
        c->data.angle = {n.angle, n.angle};
        wid_paint(pad);
        ASSERT_TRUE(test_pump_all());
        EXPECT_EQ(at(cx + n.dx * r, cy + n.dy * r), uint32_t(compass.needle_centre_colour)) << n.angle;
        // The same distance on the opposite side must not show the centre colour, which tells the
        // needle's tip from a line drawn right through the compass.
        EXPECT_NE(at(cx - n.dx * r, cy - n.dy * r), uint32_t(compass.needle_centre_colour)) << n.angle << ", behind";
    }
}

TEST_F(shader_panel_view_test, a_picture_node_shows_its_texture_from_the_cache) {
    // Left half one colour, right half another. Scaled from 64 by 32 to 32 by 16, the border
    // between them moves from x 32 to x 16.
    write_test_targa(folder() + "/halves.tga", 64, 32, true, [](int x, int) { return x < 32 ? 0xE02020u : 0x2040E0u; });
    const int32_t t = tex_add("halves.tga", 0, folder().c_str());
    ASSERT_EQ(tex_load(t), 1);
    graph_node* p = sb.node(1, GRAPH_PICTURE);
    p->rect = {40, 40, 32, 16};
    std::snprintf(p->data.picture, graph_name_size, "halves.tga");
    graph_node* unknown = sb.node(2, GRAPH_PICTURE);
    unknown->rect = {40, 80, 32, 16};
    std::snprintf(unknown->data.picture, graph_name_size, "absent.tga");
    graph* g = attach();
    ASSERT_EQ(ctl_panel_open(g), 1);
    ASSERT_TRUE(test_pump_all());
    ASSERT_NE(p->control[0], nullptr);
    EXPECT_EQ(unknown->control[0], nullptr) << "a texture not loaded gets no widget";
    // The cache is asked for the same texture at the widget's size, so the entry it returns can be
    // compared with the panel pixel by pixel.
    const int e = app_thumb_cache_get(tex_find("halves.tga"), 32, 16);
    ASSERT_GE(e, 0);
    EXPECT_EQ(thumb_cache[size_t(e)].width, 32);
    EXPECT_EQ(thumb_cache[size_t(e)].height, 16);
    // Two points in each half, away from the border at 16, where scaling could mix the two
    // colours.
    for (const auto& [x, y] : {std::pair{1, 1}, std::pair{8, 8}, std::pair{24, 8}, std::pair{30, 14}}) {
        // The thumbnail is stored row by row, 32 pixels to a row, so the point 8, 8 is element
        // 264.
        EXPECT_EQ(at(40 + x, 40 + y), thumb_cache[size_t(e)].pixels[size_t(y) * 32 + size_t(x)]) << x << ", " << y;
        EXPECT_EQ(at(40 + x, 40 + y), x < 16 ? 0xE02020u : 0x2040E0u) << x << ", " << y;
    }
}

} // namespace
