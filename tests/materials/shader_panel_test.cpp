// The shader control panel on the program's interface: the window from the graph's type (a typeless one
// placed from its rectangle, kept within the frame), one widget per control node that fits, slider
// orientation and snap, the first swatch pressed, the curve plotted, and the ways it closes.
#include "materials/shader_panel.h"

#include "materials/control_paint.h"
#include "materials/map_button.h"
#include "materials/panels.h"
#include "materials/selection.h"
#include "materials/shader_controls.h"
#include "shader_builder.h"
#include "shading/graph.h"
#include "tests/ui/program_windows_fixture.h"
#include "ui/itf_windows.h"

namespace {

// The open panel refers to the graph and its nodes, which the member sb builds. TearDown runs
// before the members are destroyed, so the panel is closed while they still exist.
class shader_panel_test : public program_windows_test {
protected:
    void TearDown() override {
        ctl_panel_close(nullptr);
        program_windows_test::TearDown();
    }
    // A graph of type 9999 opens in window 199, at the place and size given here. The builder
    // keeps the graph.
    graph* typeless(int x, int y, int w, int h) {
        graph* g = sb.get();
        g->shader_type = 9999;
        g->window_rect = {x, y, w, h};
        g->picker_rect = {-1, -1, 0, 0};
        return g;
    }
    // The rectangle is relative to the panel window. Returning the node lets the call wrap the
    // builder's.
    static graph_node* placed(graph_node* n, int x, int y, int w, int h) {
        n->rect = {x, y, w, h};
        return n;
    }
    static uint32_t at(int x, int y) { return pixel(ctl_panel_wrec, x, y); }
    shader_builder sb;
};

// The window number is 100 plus the type: 3 opens window 103, and 50 would need window 150. That
// open returns 0 and leaves no graph set. A typeless window is higher than its rectangle by the
// strip of the mapping button.
TEST_F(shader_panel_test, the_window_comes_from_the_type_and_a_typeless_one_from_its_rectangle) {
    ASSERT_EQ(ctl_panel_open(typeless(30, 40, 250, 150)), 1);
    EXPECT_EQ(ctl_panel_window, 199);
    ASSERT_NE(ctl_panel_wrec, nullptr);
    int x = 0, y = 0, w = 0, h = 0;
    itf_window_position(199, &x, &y);
    itf_window_size(199, &w, &h);
    EXPECT_EQ(std::make_tuple(x, y, w, h), std::make_tuple(30, 40, 250, 150 + map_button_strip_height()))
        << "the rectangle and the mapping button's strip";
    ctl_panel_close(nullptr);
    EXPECT_EQ(itf_window_of(199), nullptr);

    shader_builder typed;
    typed.get()->shader_type = 3;
    ASSERT_EQ(ctl_panel_open(typed.get()), 1);
    EXPECT_EQ(ctl_panel_window, 103);
    EXPECT_NE(itf_window_of(103), nullptr);
    ctl_panel_close(nullptr);

    typed.get()->shader_type = 50; // no window 150
    EXPECT_EQ(ctl_panel_open(typed.get()), 0);
    EXPECT_EQ(ctl_panel_graph, nullptr);
}

TEST_F(shader_panel_test, a_hostile_rectangle_gives_a_window_within_the_frame) {
    graph* g = typeless(-5, -5, 1000000, 1000000);
    // x + width is 4,000,000,000 here, beyond the 2,147,483,647 an int can hold, so a fit test
    // that simply added the two would overflow. The node must be left without a widget, as must
    // the one at a negative place, while the third still gets its own.
    graph_node* far = placed(sb.slider(1, 0, 1, 0), 2000000000, 2000000000, 2000000000, 20);
    graph_node* negative = placed(sb.slider(2, 0, 1, 0), -10, -10, 200, 20);
    graph_node* inside = placed(sb.slider(3, 0, 1, 0), 10, 10, 200, 20);
    ASSERT_EQ(ctl_panel_open(g), 1);
    int x = 0, y = 0, w = 0, h = 0;
    itf_window_position(199, &x, &y);
    itf_window_size(199, &w, &h);
    EXPECT_GE(x, 0);
    EXPECT_GE(y, 0);
    EXPECT_LE(w, start_w);
    EXPECT_LE(h, start_h);
    EXPECT_EQ(far->control[0], nullptr);
    EXPECT_EQ(negative->control[0], nullptr);
    EXPECT_NE(inside->control[0], nullptr);
}

// A slider wider than high lies across and one higher than wide stands upright. The node at 250
// with width 200 would end at 450 in a window 300 wide, so it gets no widget.
TEST_F(shader_panel_test, each_node_gets_its_widget_where_it_fits) {
    graph* g = typeless(10, 10, 300, 200);
    graph_node* across = placed(sb.slider(1, -1, 1, 0), 10, 10, 200, 20);
    graph_node* upright = placed(sb.slider(2, 0.5, 1.5, 1), 250, 10, 20, 150);
    graph_node* plain = placed(sb.slider(3, 0, 1, 0), 10, 40, 200, 20);
    graph_node* outside = placed(sb.slider(4, 0, 1, 0), 250, 190, 200, 20);
    graph_node* first = placed(sb.colour(5, {10, 200, 30}), 10, 70, 20, 20);
    graph_node* second = placed(sb.colour(6, {1, 2, 3}), 40, 70, 20, 20);
    graph_node* comment = placed(sb.node(7, 15), 80, 70, 100, 16);
    std::snprintf(comment->name, graph_name_size, "A note");
    graph_node* unnamed_button = placed(sb.node(8, 6), 10, 100, 20, 20);
    ASSERT_EQ(ctl_panel_open(g), 1);

    ASSERT_NE(across->control[0], nullptr);
    EXPECT_EQ(across->control[0]->kind, WID_HSLIDER);
    EXPECT_EQ(across->control[0]->client_data, across);
    EXPECT_EQ(upright->control[0]->kind, WID_VSLIDER);
    EXPECT_EQ(outside->control[0], nullptr);
    EXPECT_EQ(unnamed_button->control[0], nullptr) << "a button needs name kind 8";
    ASSERT_NE(comment->control[0], nullptr);
    EXPECT_EQ(comment->control[0]->kind, WID_LABEL);

    struct snap_case {
        graph_node* n;
        int snap;
        double value;
    };
    // The range -1 to 1 snaps at 0 and 0.5 to 1.5 at 1, both inside their range; 0 to 1 has these
    // values at its ends and does not snap. The distance is 1/90 of the range, about 0.022 for a
    // range of 2.
    for (const snap_case& c : {snap_case{across, 1, 0.0}, snap_case{upright, 1, 1.0}, snap_case{plain, 0, 0.0}}) {
        EXPECT_EQ(c.n->data.snap, c.snap) << c.n->id;
        if (c.snap) {
            EXPECT_EQ(c.n->data.snap_value, c.value) << c.n->id;
        }
        EXPECT_DOUBLE_EQ(c.n->data.snap_distance, (c.n->data.maximum - c.n->data.minimum) * 0.011111111111111112);
    }

    EXPECT_EQ(ctl_first_swatch, first);
    EXPECT_TRUE(wid_is_pressed(first->control[0]));
    EXPECT_FALSE(wid_is_pressed(second->control[0]));
    EXPECT_EQ(ctl_cur_swatch, first);
    ASSERT_TRUE(test_pump_all());
    // The colour 10, 200, 30 is 0A, C8, 1E in hexadecimal. The point is the middle of the 20 by 20
    // swatch at 10, 70.
    EXPECT_EQ(at(10 + 10, 70 + 10), 0x0AC81Eu) << "the replace colour shows the node's colour";
}

// Three entries over 91 pixels stand at x 0, 45 and 90. With the range 0 to 2 over 101 rows, the
// values 0, 1 and 2 fall on rows 100, 50 and 0, counted from the top.
TEST_F(shader_panel_test, a_curve_of_0_1_2_runs_from_the_bottom_to_the_top_row) {
    graph* g = typeless(10, 10, 300, 200);
    graph_node* t = placed(sb.table(1, 0, 2, {0, 1, 2}), 20, 20, 91, 101);
    graph_node* flat = placed(sb.table(2, 1, 1, {1, 1}), 150, 20, 91, 101);
    graph_node* single = placed(sb.table(3, 0, 2, {1}), 150, 130, 40, 40);
    ASSERT_EQ(ctl_panel_open(g), 1);
    ASSERT_TRUE(test_pump_all());
    widget* w = t->control[0];
    ASSERT_NE(w, nullptr);
    // The last argument picks the colour: 1 draws the curve in the item's text colour, 0 draws it
    // again in the background colour and so erases it.
    ctl_plot_table(w, t, 0, 3, 1);
    int text = 0, back = 0, s = 0, sb_ = 0, d = 0, db = 0;
    itf_item_colours(199, 8, &text, &back, &s, &sb_, &d, &db);
    EXPECT_EQ(at(w->x, w->y + w->h - 1), uint32_t(text)) << "0 on the bottom row";
    EXPECT_EQ(at(w->x + 45, w->y + 50), uint32_t(text)) << "1 on the middle row";
    EXPECT_EQ(at(w->x + w->w - 1, w->y), uint32_t(text)) << "2 on the top row";
    ctl_plot_table(w, t, 0, 3, 0);
    EXPECT_EQ(at(w->x + 45, w->y + 50), uint32_t(back)) << "erased";
    // No range, and a single entry: no division by zero.
    ctl_plot_table(flat->control[0], flat, 0, 2, 1);
    // With minimum and maximum both 1, the curve lies on the bottom row.
    EXPECT_EQ(at(flat->control[0]->x + 45, flat->control[0]->y + 100), uint32_t(text));
    // The range -4 to 9 reaches beyond the table's single entry at both ends. No pixel is
    // compared: the call has to return.
    ctl_plot_table(single->control[0], single, -4, 9, 1);
}

TEST_F(shader_panel_test, closing_for_another_graph_leaves_it_open_and_its_own_closes_it) {
    graph* g = typeless(10, 10, 300, 200);
    graph_node* s = placed(sb.slider(1, 0, 1, 0), 10, 10, 200, 20);
    ASSERT_EQ(ctl_panel_open(g), 1);
    // Set by hand, since this test opens the panel directly; closing for the right graph must put
    // it back to panel_none.
    cur_panel = panel_shader_controls;
    shader_builder other;
    ctl_panel_close_for(other.get());
    EXPECT_EQ(ctl_panel_graph, g);
    ctl_panel_close_for(g);
    EXPECT_EQ(ctl_panel_graph, nullptr);
    EXPECT_EQ(cur_panel, panel_none);
    EXPECT_EQ(s->control[0], nullptr);
    EXPECT_EQ(itf_window_of(199), nullptr);
}

} // namespace
