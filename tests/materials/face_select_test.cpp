// The face-selection tool on a generated scene rendered in the render window: ten materials, the fourth a
// wall of coplanar triangles bent by 40 degrees on its left and by 10 on its right, the fifth a panel beside
// it. Picks go through the test-input API onto the render view.
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "app/commands.h"
#include "materials/face_select.h"
#include "materials/materials_list.h"
#include "materials/panels.h"
#include "materials/selection.h"
#include "render/render_display.h"
#include "render/render_window.h"
#include "shading/graph.h"
#include "tests/render/visibility_fixture.h"
#include "tests/ui/box_steps.h"
#include "tests/ui/user_steps.h"
#include "ui/interface_glue.h"
#include "ui/platform/pump.h"
#include "ui/status_line.h"
#include "ui/widget_lines.h"

namespace {

// Drives the tool that picks faces of one material, grows the pick over neighbours, marks it in
// the render view and hands it to another slot, and that adds and deletes slots. The fixture
// renders a fresh scene for each test and opens the render window and material list; a test then
// opens the tool, presses scene points and reads the outcome from facesel_state, the face array,
// the hit records and the window's pixels. Image rows run opposite to window rows, so pixel
// comparisons flip them.
constexpr int wall = 3;
constexpr int panel = 4;
constexpr double pi = 3.14159265358979323846;

class face_select_test : public visibility_test {
protected:
    void SetUp() override {
        visibility_test::SetUp();
        for (int i = 0; i < 10; ++i) {
            char name[16];
            std::snprintf(name, sizeof name, "m%d", i);
            const int32_t m = build_material(name, rgb_triple{uint8_t(40 + 20 * i), 120, uint8_t(200 - 15 * i)});
            // wall and panel are slot numbers, so this relies on build_material handing out 0 to 9
            // in call order. The other eight are small squares in a row above the wall, m0 from x
            // -70 to -60.
            if (m == wall)
                build_wall(m);
            else if (m == panel)
                build_quad(m, {50, -20, 0}, {50, 20, 0}, {65, 20, 0}, {65, -20, 0});
            else
                build_quad(m, {-70.0 + 14 * i, 30, 0}, {-70.0 + 14 * i, 40, 0}, {-60.0 + 14 * i, 40, 0},
                           {-60.0 + 14 * i, 30, 0});
        }
        built_light sun;
        sun.pos = {-60, 80, -200};
        build_light(sun);
        build_finish();
        for (int i = 0; i < material_count; ++i) material_table[static_cast<size_t>(i)].file = 0;
        render();
        status_open();
        render_win_place();
        render_win_open();
        win_activate(render_window);
        ASSERT_TRUE(test_pump_all());
        ASSERT_EQ(mat_list_open(), 1);
        ASSERT_TRUE(test_pump_all());
        render_win_blit_all();
        // Tests change this global and leave it changed, so each starts again from 0, where a pick
        // takes a single face.
        facesel_growth_mode = 0;
    }
    void TearDown() override {
        if (cur_panel != panel_none) panel_close();
        mat_list_close();
        render_window = nullptr;
        render_view_widget = nullptr;
        visibility_test::TearDown();
    }

    // Vertex columns at x -40 - 20 cos 40, -40, -20, 0, 20, 20 + 20 cos 10 (the bent ones leaning away from
    // the eye), rows at y -20, 0, 20; two triangles a cell, sharing their vertices.
    static void build_wall(int32_t m) {
        // The outer columns lie 20 from the flat part along the surface, which puts the left edge
        // at x -55.3, z 12.9. Five cells by two rows by two triangles make 20 faces: 4 bent left,
        // 12 flat and 4 bent right, the numbers the growth test expects.
        const double r40 = 40 * pi / 180, r10 = 10 * pi / 180;
        const std::vector<vec3> columns{{-40 - 20 * std::cos(r40), 0, 20 * std::sin(r40)}, {-40, 0, 0}, {-20, 0, 0},
                                        {0, 0, 0},  {20, 0, 0}, {20 + 20 * std::cos(r10), 0, 20 * std::sin(r10)}};
        int32_t v[6][3];
        for (int c = 0; c < 6; ++c)
            for (int r = 0; r < 3; ++r) v[c][r] = build_vertex({columns[c].x, -20.0 + 20 * r, columns[c].z});
        for (int c = 0; c < 5; ++c)
            for (int r = 0; r < 2; ++r) {
                build_triangle(m, v[c][r], v[c][r + 1], v[c + 1][r + 1]);
                build_triangle(m, v[c][r], v[c + 1][r + 1], v[c + 1][r]);
            }
    }

    // The window point of the view pixel a scene point falls on.
    static void point_of(const vec3& p, int* x, int* y) {
        int column = 0, row = 0;
        ui_project_to_image(p, &column, &row);
        *x = column;
        *y = row;
        ui_image_to_window(x, y);
    }
    static int face_at(const vec3& p) {
        int column = 0, row = 0;
        ui_project_to_image(p, &column, &row);
        return root_face(column, row);
    }
    // The button pressed over the point, held for some polls, moved over the others, let go.
    static void drag(const std::vector<vec3>& points, int held_polls = 2) {
        // Needs at least one point; with just one it is a plain click. The polls after the press
        // and after each move let the tool see the button held there, and the last one shows it
        // the release.
        int x = 0, y = 0;
        point_of(points[0], &x, &y);
        user_move(render_window, x, y);
        user_press();
        user_polls(held_polls);
        for (size_t i = 1; i < points.size(); ++i) {
            point_of(points[i], &x, &y);
            user_move(render_window, x, y);
            user_polls(2);
        }
        user_release();
        user_polls(1);
    }
    static void open_tool() {
        ui_set_mode(33);
        ASSERT_EQ(cur_panel, panel_faces);
        ASSERT_TRUE(facesel_state.open);
    }
    static std::string count_shown() {
        const widget* w = facesel_state.count_label.get();
        return w && wid_line(w, 0) ? wid_line_text(w, 0) : "";
    }
    static window_rec* tool_window() { return itf_window_of(facesel_window); }
    static void click_item(const wid_ref& r) {
        const widget* w = r.get();
        ASSERT_NE(w, nullptr);
        user_click(tool_window(), w->x + w->w / 2, w->y + w->h / 2);
    }
    static std::vector<uint32_t> shown_rows() {
        std::vector<uint32_t> out;
        for (int y = 0; y < view_height; ++y)
            for (int x = 0; x < view_width; ++x) out.push_back(pixel(render_window, x, y));
        return out;
    }
    static std::vector<uint16_t> face_materials() {
        std::vector<uint16_t> out;
        for (int32_t i = 0; i <= vm_last(scene_face_array); ++i)
            out.push_back(vm_elem<scene_face>(scene_face_array, i)->material);
        return out;
    }
    static int faces_selected() {
        int n = 0;
        for (int32_t i = 0; i <= vm_last(scene_face_array); ++i) n += facesel_is_selected(i);
        return n;
    }
    static int status_beeps() { return static_cast<int>(plat_headless()->beeps.size()); }
};

// A flat face of the wall's middle, and one on each bent side.
const vec3 flat_point{-10, -10, 0};
// These points lie only near the surface, which has z 8.4 at x -50 and z 1.8 at x 30. That is
// enough, as they serve just to find a pixel.
const vec3 left_point{-50, -10, 8};
const vec3 right_point{30, -10, 2};

TEST_F(face_select_test, growth_follows_the_mode_and_the_bends) {
    struct growth_case {
        int mode;
        bool alt;
        int expected; // of the wall's 20 faces
    };
    // Mode 1 takes the 12 coplanar faces. Mode 2 with Alt also crosses the 10-degree bend, 12 + 4
    // = 16, and stops at the 40-degree one; without Alt it takes all 20.
    for (const growth_case c : {growth_case{0, false, 1}, growth_case{1, false, 12}, growth_case{2, true, 16},
                                growth_case{2, false, 20}}) {
        // Names the failing case: mode 2 shows as 21 with Alt and 20 without.
        SCOPED_TRACE(c.mode * 10 + c.alt);
        open_tool();
        facesel_reset();
        facesel_growth_mode = c.mode;
        if (c.alt) user_key(plat_key::key_alt, true);
        drag({flat_point});
        if (c.alt) user_key(plat_key::key_alt, false);
        EXPECT_EQ(facesel_state.source, wall);
        EXPECT_EQ(facesel_state.count, c.expected);
        EXPECT_EQ(faces_selected(), c.expected);
        EXPECT_EQ(count_shown(), std::to_string(c.expected));
        const bool right_taken = facesel_is_selected(face_at(right_point));
        const bool left_taken = facesel_is_selected(face_at(left_point));
        // The right side joins at 16 and the left at 20, so a count of the right size made of
        // wrong faces still fails.
        EXPECT_EQ(right_taken, c.expected >= 16);
        EXPECT_EQ(left_taken, c.expected == 20);
    }
}

TEST_F(face_select_test, a_held_press_adds_its_face_once_and_other_materials_add_nothing) {
    open_tool();
    // Six polls would add the face repeatedly if each one counted as a new pick. The other two
    // points lie on the panel, and the source stays the material of the first press.
    drag({flat_point, {55, 0, 0}, {60, 10, 0}}, 6);
    EXPECT_EQ(facesel_state.count, 1);
    EXPECT_EQ(count_shown(), "1");
    EXPECT_TRUE(facesel_is_selected(face_at(flat_point)));
    EXPECT_EQ(facesel_state.source, wall);
}

TEST_F(face_select_test, selected_pixels_show_a_checker_and_undo_restores_the_rows) {
    const std::vector<uint32_t> before = shown_rows();
    facesel_growth_mode = 1;
    open_tool();
    drag({flat_point});
    ASSERT_EQ(facesel_state.count, 12);
    int marked = 0;
    for (int row = 0; row < view_height; ++row)
        for (int column = 0; column < view_width; ++column) {
            // A marked pixel has a selected face in front and a bit in the wall's mask; it is
            // white where column + row is even, else black. Column 3, row 5 gives 8, so white.
            // Every other pixel must equal the picture taken before the tool opened.
            const int face = root_face(column, row);
            const uint32_t shown = pixel(render_window, column, view_last_row - row);
            if (face >= 0 && facesel_is_selected(face) && mask_test(material_masks[wall], column, row)) {
                ++marked;
                EXPECT_EQ(shown, (column + row) % 2 == 0 ? 0xFFFFFFu : 0u) << column << "," << row;
            } else {
                EXPECT_EQ(shown, before[static_cast<size_t>((view_last_row - row) * view_width + column)]);
            }
        }
    EXPECT_GT(marked, 100);
    cmd_dispatch(20);
    EXPECT_EQ(facesel_state.count, 0);
    EXPECT_EQ(facesel_state.source, -1);
    EXPECT_EQ(shown_rows(), before);
}

TEST_F(face_select_test, a_new_slot_is_named_and_selected_and_the_table_stops_at_254) {
    open_tool();
    click_item(facesel_state.add_slot);
    ASSERT_EQ(material_count, 11);
    // Slots count from 0 and names from 1, so index 10 is Object11. File -1 keeps it out of the
    // scene's file until it is given faces.
    EXPECT_STREQ(material_table[10].name, "Object11");
    EXPECT_EQ(material_table[10].file, -1);
    ASSERT_NE(material_table[10].tree, nullptr);
    EXPECT_EQ(material_table[10].tree->kind, 'e');
    EXPECT_EQ(material_face_counts[10], 0);
    EXPECT_EQ(cur_material_index, 10);
    alerts().clear();
    // Just the count is raised and the entries up to it stay unfilled, so it is put back below
    // before anything else walks the table. At the limit the call adds nothing and gives alert 15.
    material_count = facesel_max_materials;
    facesel_new_slot(nullptr, 0, 0, 0);
    EXPECT_EQ(material_count, facesel_max_materials);
    EXPECT_EQ(alerts(), std::vector<int>{15});
    material_count = 11;
}

TEST_F(face_select_test, faces_given_to_a_new_slot_move_it_next_to_their_source) {
    const vec3 box_min = material_boxes[wall].min;
    open_tool();
    click_item(facesel_state.add_slot);
    ASSERT_EQ(material_count, 11);
    facesel_growth_mode = 1;
    drag({flat_point});
    ASSERT_EQ(facesel_state.count, 12);
    // Face indexes taken here are still good after the assignment, which changes a face's material
    // and not its place in the array.
    const int flat_face = face_at(flat_point), left_face = face_at(left_point);
    const int panel_face = face_at({55, 0, 0});
    click_item(facesel_state.assign);
    ASSERT_TRUE(box_state.open);
    // The slot is current: confirming gives it the faces.
    mat_list_select(10, 1);
    click_box_button(1);
    ASSERT_FALSE(box_state.open);
    // The slot moves from 10 to 4, right behind the wall, and the old 4 to 9 go up one: the panel
    // becomes 5, m9 becomes 10. Only the 12 flat faces change owner, so the wall keeps 8.
    const std::vector<uint16_t> faces = face_materials();
    EXPECT_EQ(faces[static_cast<size_t>(flat_face)], wall + 1);
    EXPECT_EQ(faces[static_cast<size_t>(left_face)], wall);
    EXPECT_EQ(faces[static_cast<size_t>(panel_face)], panel + 1);
    EXPECT_STREQ(material_table[wall + 1].name, "Object11");
    EXPECT_STREQ(material_table[panel + 1].name, "m4");
    EXPECT_STREQ(material_table[10].name, "m9");
    EXPECT_EQ(material_table[wall + 1].file, 0);
    // One past the file's last material: the slot has joined file 0, so 10 becomes 11.
    EXPECT_EQ(scene_file_table[0].end_material, 11);
    EXPECT_EQ(material_face_counts[wall + 1], 12);
    EXPECT_EQ(material_face_counts[wall], 8);
    EXPECT_EQ(cur_material_index, wall + 1);
    EXPECT_EQ(facesel_state.count, 0);
    EXPECT_GT(material_boxes[wall].min.x, box_min.x - 1);
    // Hit records follow the faces.
    int column = 0, row = 0;
    ui_project_to_image({55, 0, 0}, &column, &row);
    EXPECT_EQ(root(column, row)->material, panel + 1);
    ui_project_to_image(flat_point, &column, &row);
    EXPECT_EQ(root(column, row)->material, wall + 1);
    // The re-shade shows what a fresh render of the changed scene shows.
    test_reshade_marked();
    const std::vector<rgb_triple> reshaded = image();
    render();
    EXPECT_EQ(image(), reshaded);
}

TEST_F(face_select_test, assigning_refuses_the_source_and_other_files) {
    open_tool();
    facesel_assign_ask(nullptr, 0, 0, 0);
    EXPECT_FALSE(box_state.open); // nothing selected yet
    drag({flat_point});
    ASSERT_EQ(facesel_state.count, 1);
    // The picked face already belongs to the wall, so giving it there changes nothing, keeps the
    // selection and says why on the status line.
    mat_list_select(wall, 1);
    click_item(facesel_state.assign);
    click_box_button(1);
    EXPECT_EQ(facesel_state.count, 1);
    EXPECT_EQ(face_materials()[static_cast<size_t>(face_at(flat_point))], wall);
    EXPECT_NE(std::string(status_line.shown_text.data()).find("source"), std::string::npos);
    // In file 1 the panel is foreign to the wall's faces. This refusal comes as alert 18, and the
    // selection stays.
    material_table[panel].file = 1;
    alerts().clear();
    mat_list_select(panel, 1);
    click_item(facesel_state.assign);
    click_box_button(1);
    EXPECT_EQ(alerts(), std::vector<int>{18});
    EXPECT_EQ(facesel_state.count, 1);
    EXPECT_EQ(face_materials()[static_cast<size_t>(face_at(flat_point))], wall);
    material_table[panel].file = 0;
}

TEST_F(face_select_test, deleting_refuses_a_material_with_faces_and_renumbers_after_an_empty_one) {
    open_tool();
    mat_list_select(wall, 1);
    alerts().clear();
    click_item(facesel_state.delete_slot);
    EXPECT_EQ(material_count, 10);
    EXPECT_EQ(alerts(), std::vector<int>{16});
    const int wall_face = face_at(flat_point);
    click_item(facesel_state.add_slot);
    ASSERT_EQ(material_count, 11);
    mat_list_select(10, 1);
    click_item(facesel_state.delete_slot);
    EXPECT_EQ(material_count, 10);
    EXPECT_EQ(cur_material_index, -1);
    EXPECT_EQ(cur_material, nullptr);
    EXPECT_EQ(material_table[10].tree, nullptr);
    // A second press with no material current does nothing.
    click_item(facesel_state.delete_slot);
    EXPECT_EQ(material_count, 10);
    // Deleting material 1 (emptied first) moves every later material and its faces down one.
    for (int32_t i = 0; i <= vm_last(scene_face_array); ++i) {
        scene_face* f = vm_elem<scene_face>(scene_face_array, i);
        if (f->material == 1) f->material = 0;
    }
    material_table[1].flags &= ~MAT_HAS_FACES;
    mat_list_select(1, 1);
    click_item(facesel_state.delete_slot);
    EXPECT_EQ(material_count, 9);
    // With index 1 gone m3 moves from 3 to 2 and file 0 ends at 9. The slot added and deleted
    // above was outside the file, so it doesn't count here. The hit records must follow without a
    // new render.
    EXPECT_STREQ(material_table[wall - 1].name, "m3");
    EXPECT_EQ(face_materials()[static_cast<size_t>(wall_face)], wall - 1);
    EXPECT_EQ(scene_file_table[0].end_material, 9);
    int column = 0, row = 0;
    ui_project_to_image(flat_point, &column, &row);
    EXPECT_EQ(root(column, row)->material, wall - 1);
}

TEST_F(face_select_test, deleting_a_slot_frees_its_graph) {
    open_tool();
    click_item(facesel_state.add_slot);
    ASSERT_EQ(material_count, 11);
    // Attached by hand so that the slot has both a tree and a graph to give up; afterwards the
    // entry must hold neither pointer.
    material_table[10].graph = graph_new();
    mat_list_select(10, 1);
    click_item(facesel_state.delete_slot);
    EXPECT_EQ(material_count, 10);
    EXPECT_EQ(material_table[10].graph, nullptr);
    EXPECT_EQ(material_table[10].tree, nullptr);
}

TEST_F(face_select_test, closing_gives_the_render_view_back) {
    open_tool();
    ASSERT_NE(render_view_widget, nullptr);
    // The tool borrows the render view's press handler while open, and closing must give it back
    // even with a face selected.
    EXPECT_EQ(render_view_widget->callbacks.press, facesel_pick);
    drag({flat_point});
    ui_default_mode();
    EXPECT_EQ(cur_panel, panel_none);
    EXPECT_FALSE(facesel_state.open);
    EXPECT_EQ(tool_window(), nullptr);
    EXPECT_NE(render_view_widget->callbacks.press, facesel_pick);
}

TEST_F(face_select_test, with_shift_faces_seen_through_a_transparent_face_are_marked) {
    open_tool();
    drag({flat_point});
    const int selected = face_at(flat_point);
    ASSERT_TRUE(facesel_is_selected(selected));
    // A pixel of the panel sees the selected face through it: the panel's root record gets a transmitted
    // child on that face, and the wall's mask holds the pixel.
    int column = 0, row = 0;
    ui_project_to_image({57, 0, 0}, &column, &row);
    // A copy, so the edits leave the panel's root record alone. Appended to pixel_hits, it gets an
    // index that can serve as the child.
    hit_record through = *root(column, row);
    through.material = wall;
    through.face = selected;
    vm_append_copy(pixel_hits, &through);
    const int32_t child = vm_last(pixel_hits);
    // Fetched after the append, so it cannot point to an old place if the array moves.
    // HIT_TRANS_NONE is cleared because it would contradict the child just set.
    hit_record* front = vm_elem<hit_record>(pixel_hits, pixel_first_hit[row * view_width + column]);
    front->trans_child = child;
    front->flags &= static_cast<uint8_t>(~HIT_TRANS_NONE);
    material_masks[wall][mask_word(column, row)] |= mask_bit(column);
    const uint32_t checker = (column + row) % 2 == 0 ? 0xFFFFFFu : 0u;
    const uint32_t plain = pixel(render_window, column, view_last_row - row);
    ASSERT_NE(plain, checker);
    facesel_show(wall);
    EXPECT_EQ(pixel(render_window, column, view_last_row - row), plain);
    // Without Shift only the front face counted; from here the transmitted child counts too. The
    // key is let go at the end so that it is not left held.
    user_key(key_shift, true);
    facesel_show(wall);
    EXPECT_EQ(pixel(render_window, column, view_last_row - row), checker);
    user_key(key_shift, false);
}

} // namespace
