// The interface glue's small services: the delayed beep, cursor nesting, the reciprocal and the title, the
// render view's coordinates and picks, and the quit request.
#include <cmath>
#include <limits>

#include "core/program.h"
#include "glue_fixture.h"
#include "render/camera.h"
#include "render/render_run.h"
#include "scene/db_writer.h"
#include "ui/platform/compositor.h"
#include "ui/platform/cursor.h"
#include "box_steps.h"
#include "ui/question_box.h"
#include "ui/widget_text.h"

namespace {

using interface_glue = glue_test;

// The second request, made at 1500 ms, moves the beep instead of adding one. It is due at 1500 +
// 2000 = 3500 ms, so the timers run at 3400 ms are silent and those at 3500 ms beep. Had the first
// request kept its own time, the check at 3400 ms would already count a beep.
TEST_F(interface_glue, a_delayed_beep_sounds_once_two_seconds_after_the_last_request) {
    ui_beep_later();
    test_advance_ms(1500);
    const int slot = ui_beep_later();
    EXPECT_GE(slot, 0);
    EXPECT_EQ(ui_beep_timer, slot);
    test_advance_ms(1900);
    wid_run_timers();
    EXPECT_EQ(beeps(), 0);
    test_advance_ms(100);
    wid_run_timers();
    EXPECT_EQ(beeps(), 1);
    // -1 stands for no pending beep. The glue has to forget the slot once the beep has sounded,
    // because the slot number can be given to another timer from then on.
    EXPECT_EQ(ui_beep_timer, -1);
    test_advance_ms(5000);
    wid_run_timers();
    EXPECT_EQ(beeps(), 1);

    // A request that is cancelled before it is due leaves neither a sound nor a timer behind. The
    // beep count stays at the 1 from the first half.
    ui_beep_later();
    ui_cancel_beep();
    test_advance_ms(5000);
    wid_run_timers();
    EXPECT_EQ(beeps(), 1);
    EXPECT_EQ(wid_timer_count, 0);
}

// A slot number alone does not prove ownership. The test lets the beep run out, gives its slot to
// a foreign timer and then cancels with the old number.
TEST_F(interface_glue, a_cancelled_beep_leaves_a_timer_that_took_its_slot_since) {
    const int slot = ui_beep_later();
    test_advance_ms(2000);
    wid_run_timers();
    // The slot is free again and another timer takes it; the glue no longer owns it.
    static int ran = 0;
    // The lambda captures nothing, so the counter it raises has to be static. The assertion on the
    // slot matters: if the new timer landed elsewhere, the cancel below would prove nothing.
    ASSERT_EQ(wid_timer_add([] { ++ran; }, 1, 0), slot);
    // Puts the stale number back by hand, as if the glue had not noticed that its beep was over.
    // The cancel must see that the timer in this slot is not the beep and leave it running.
    ui_beep_timer = slot;
    ui_cancel_beep();
    test_advance_ms(100);
    wid_run_timers();
    EXPECT_EQ(ran, 1);
}

// Pushes return the new depth, and only the push from depth 0 stores the shape to come back to.
// Shape 12 is stored at depth 1, the shape 21 set while nested survives the inner pop, and the
// outer pop brings 12 back.
TEST_F(interface_glue, cursor_levels_put_back_the_shape_of_the_outermost_one) {
    cursor_set(12);
    EXPECT_EQ(cursor_push(), 1);
    EXPECT_EQ(cursor_push_busy(), 2); // nested: the shape stays
    EXPECT_EQ(win_cursor_index, 12);
    cursor_set(21);
    cursor_pop();
    EXPECT_EQ(cursor_depth, 1);
    EXPECT_EQ(win_cursor_index, 21);
    cursor_pop();
    EXPECT_EQ(cursor_depth, 0);
    EXPECT_EQ(win_cursor_index, 12);
    // The depth must not go below 0, or the next push would not count as the outermost one and
    // would store no shape. The push below returning 1 confirms this.
    cursor_pop(); // one pop too many stays at depth 0
    EXPECT_EQ(cursor_depth, 0);

    // From depth 0 the busy push both stores the current shape 12 and shows the busy one. Nested,
    // as above, it only raised the depth.
    EXPECT_EQ(cursor_push_busy(), 1);
    EXPECT_EQ(win_cursor_index, cursor_busy_shape);
    cursor_pop();
    EXPECT_EQ(win_cursor_index, 12);
}

// While a level is open, the busy and arrow calls replace the stored shape and leave the visible
// one alone, so their effect appears at the pop. At depth 0 nothing is stored and they act at
// once.
TEST_F(interface_glue, busy_and_arrow_change_the_shape_to_restore_while_nested_and_the_shape_itself_outside) {
    cursor_push();
    cursor_set_busy();
    EXPECT_EQ(win_cursor_index, 0);
    cursor_pop();
    EXPECT_EQ(win_cursor_index, cursor_busy_shape);
    cursor_push();
    cursor_set_arrow();
    EXPECT_EQ(win_cursor_index, cursor_busy_shape);
    cursor_pop();
    EXPECT_EQ(win_cursor_index, 0);
    cursor_set_busy();
    EXPECT_EQ(win_cursor_index, cursor_busy_shape);
    cursor_set_arrow();
    EXPECT_EQ(win_cursor_index, 0);
}

// Each component is inverted on its own and a zero is skipped, so no infinity arises. The inputs
// are powers of two, whose reciprocals are exact in binary, which is why plain equality is enough:
// 2 gives 0.5 and -0.5 gives -2.
TEST_F(interface_glue, the_reciprocal_leaves_zeros_alone) {
    vec3 v{2, 0, -0.5};
    ui_vec3_reciprocal(&v);
    EXPECT_EQ(v.x, 0.5);
    EXPECT_EQ(v.y, 0);
    EXPECT_EQ(v.z, -2);
    vec3 minus_zero{-0.0, 4, 1};
    ui_vec3_reciprocal(&minus_zero);
    // Negative zero compares equal to zero, so only the sign bit shows that the component was left
    // untouched and not overwritten with a plain 0.
    EXPECT_TRUE(std::signbit(minus_zero.x));
    EXPECT_EQ(minus_zero.x, 0);
    EXPECT_EQ(minus_zero.y, 0.25);
    // A null pointer is accepted; there is no result to check, the call just has to return.
    ui_vec3_reciprocal(nullptr);
}

// The title is built from the current material, not from an argument: its name alone, or name,
// colon and shader label once a label is present. Without a current material the title the window
// was opened with stays.
TEST_F(interface_glue, the_title_names_the_object_and_its_shader) {
    window_rec* w = open();
    make_materials(2);
    ui_set_material_title(w); // no current material: nothing
    EXPECT_EQ(native_find(w->hwnd)->title, "test");
    sel_set_material(1);
    ui_set_material_title(w);
    EXPECT_EQ(native_find(w->hwnd)->title, "m1");
    std::snprintf(material_table[1].shader_label, material_name_size, "Marble");
    ui_set_material_title(w);
    EXPECT_EQ(native_find(w->hwnd)->title, "m1:Marble");
    // A null window is accepted even while a material is current.
    ui_set_material_title(nullptr);
}

// ---- Coordinates

struct projection_case {
    const char* name;
    vec3 point;   // in view coordinates: the view matrix is the identity
    // The expected pixel, and the expected return value: 1 when the point had to be pulled to the
    // edge of the view, 0 when it landed inside.
    int column, row, clamped;
};

class projection : public interface_glue, public ::testing::WithParamInterface<projection_case> {};

// The view is 32 by 8 pixels, and a coordinate becomes size x (1 + x / z) / 2 - 0.5, truncated.
// The centre gives 15.5 and 3.5, hence column 15 and row 3.
TEST_P(projection, lands_on_a_pixel_of_the_view) {
    view_subwindow_on = 0;
    view_matrix = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}}};
    const projection_case& c = GetParam();
    // No case expects -7, so an output that is not written shows up as a failure.
    int column = -7, row = -7;
    EXPECT_EQ(ui_project_to_image(c.point, &column, &row), c.clamped);
    EXPECT_EQ(column, c.column);
    EXPECT_EQ(row, c.row);
}

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
// Infinity times the zeros of the identity matrix is NaN, so an infinite x spoils the other view
// coordinates as well. The infinite case therefore ends at pixel 0, 0 like the NaN case, and not
// at the right edge as the huge finite one does.
constexpr double inf = std::numeric_limits<double>::infinity();

INSTANTIATE_TEST_SUITE_P(
    cases, projection,
    ::testing::Values(projection_case{"centre", {0, 0, 1}, 15, 3, 0},
                      // z = 0 is taken as 0.01: x / z = 0.1 gives 32 x 1.1 / 2 - 0.5
                      projection_case{"on_the_camera_plane", {0.001, 0, 0}, 17, 3, 0},
                      projection_case{"far_to_the_left", {-1000, 0, 1}, 0, 3, 1},
                      // -0.25 truncates towards zero: not pulled in
                      projection_case{"just_left_of_the_first_column", {-0.984375, 0, 1}, 0, 3, 0},
                      projection_case{"above_the_top", {0, 5, 1}, 15, 7, 1},
                      projection_case{"huge", {1e300, -1e300, 1e-300}, 31, 0, 1},
                      // NaN reaches every view coordinate through the matrix
                      projection_case{"not_a_number", {nan, 0, 1}, 0, 0, 1},
                      projection_case{"infinite", {inf, 0, 1}, 0, 0, 1}),
    [](const auto& info) { return std::string(info.param.name); });

// Rows count upwards and window points downwards, so the row is mirrored first and then scaled:
// with 8 rows and zoom 2, row 1 becomes (7 - 1) x 2 = 12. Scaling before mirroring would give a
// different point.
TEST_F(interface_glue, view_pixels_map_to_window_points_with_row_0_at_the_bottom) {
    int x = 3, y = 0;
    ui_image_to_window(&x, &y);
    EXPECT_EQ(x, 3);
    EXPECT_EQ(y, 7);
    view_zoom = 2;
    x = 3, y = 1;
    ui_image_to_window(&x, &y);
    EXPECT_EQ(x, 6);
    EXPECT_EQ(y, 12);
    // The installer shows no zoom.
    quilvar_test::use_installer();
    x = 3, y = 1;
    ui_image_to_window(&x, &y);
    // The zoom is still 2 here, but the installer ignores it: row 1 gives 7 - 1 = 6.
    EXPECT_EQ(x, 3);
    EXPECT_EQ(y, 6);
}

// ---- Picks

TEST_F(interface_glue, a_pick_outside_the_view_or_on_the_background_gives_no_record) {
    make_materials(1);
    paint(4, 4, 2, 2, 0, 0x204060);
    int index = 7;
    // One pixel beyond each of the four edges. The index is reset every round so that a -1 left
    // from the round before cannot pass for a new one.
    for (auto [x, y] : {std::pair{-1, 0}, {0, -1}, {view_w, 0}, {0, view_h}}) {
        index = 7;
        EXPECT_EQ(ui_pick_pixel(x, y, &index), nullptr);
        EXPECT_EQ(index, -1) << x << "," << y;
    }
    // Inside the view but not painted. The index tells the two failures apart: -1 for no such
    // pixel, -2 for the background.
    EXPECT_EQ(ui_pick_pixel(5, 2, &index), nullptr);
    EXPECT_EQ(index, -2);
    const hit_record* h = ui_pick_pixel(4, 2, &index);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(index, pixel_first_hit[2 * view_w + 4]);
    EXPECT_EQ(h->hit[0], 4);
}

// The key held during the pick selects the chain: none takes the pixel's own first record, shift
// follows the transmitted children and alt the reflected ones.
struct follow_case {
    const char* name;
    plat_key key;
    int expect; // 0, 1, 2: the record of that step; -1, -2 as the pick gives
};

class follow : public interface_glue, public ::testing::WithParamInterface<follow_case> {};

// Two chains from one pixel: transmitted through a second record of the same material to material 1, and
// reflected to a record with the flag 8 set (it reflected onto nothing) on the way.
TEST_P(follow, goes_to_the_first_hit_of_another_material) {
    make_materials(2);
    const follow_case& c = GetParam();
    // Children are added before their parents because a parent stores the indices of its children.
    // The last two arguments are the transmitted and the reflected child.
    const int32_t to_m1 = add_hit(1, 9, 9, 9);
    const int32_t same = add_hit(0, 8, 8, 8, HIT_REFL_NONE, to_m1, -1);
    const int32_t root = add_hit(0, 7, 7, 7, 0, same, same);
    pixel_first_hit[0] = root;
    // With shift the walk goes from root to the record of the same material, passes it and stops
    // at material 1. With alt it reaches the same middle record, whose flag ends the chain in the
    // background, hence -2.
    if (c.key != key_none) hold(c.key, true);
    int index = 7;
    const hit_record* h = ui_pick_pixel(0, 0, &index);
    const int32_t records[] = {root, same, to_m1};
    if (c.expect >= 0) {
        EXPECT_EQ(index, records[c.expect]);
        // Compares addresses: the pick hands out the stored record itself, not a copy.
        EXPECT_EQ(h, &hit(records[c.expect]));
    } else {
        EXPECT_EQ(index, c.expect);
        EXPECT_EQ(h, nullptr);
    }
}

INSTANTIATE_TEST_SUITE_P(cases, follow,
                         ::testing::Values(follow_case{"plain", key_none, 0}, follow_case{"shift", key_shift, 2},
                                           follow_case{"alt_meets_flag_8", key_alt, -2}),
                         [](const auto& info) { return std::string(info.param.name); });

// The index keeps the reason for the failed walk: -2 when a record says that its ray left into
// nothing, -1 when the record names no usable child.
TEST_F(interface_glue, a_walk_ends_at_a_flag_4_or_a_missing_child) {
    make_materials(2);
    hold(key_shift, true);
    const int32_t stops = add_hit(0, 0, 0, 0, HIT_TRANS_NONE, -1, -1);
    pixel_first_hit[0] = add_hit(0, 0, 0, 0, 0, stops, -1);
    int index = 7;
    EXPECT_EQ(ui_pick_pixel(0, 0, &index), nullptr);
    EXPECT_EQ(index, -2);
    pixel_first_hit[1] = add_hit(0, 0, 0, 0, 0, -1, -1);
    EXPECT_EQ(ui_pick_pixel(1, 0, &index), nullptr);
    EXPECT_EQ(index, -1);
    // A child index past the records is a missing child, not a read past them.
    pixel_first_hit[2] = add_hit(0, 0, 0, 0, 0, 1000, -1);
    EXPECT_EQ(ui_pick_pixel(2, 0, &index), nullptr);
    EXPECT_EQ(index, -1);
}

// Zoom 2 maps the window point 7, 3 to column 3 and row 7 - 1 = 6, the one painted pixel. The last
// argument decides whether the coordinates are overwritten with that pixel: with 0 they stay 7, 3,
// with 1 they become 3, 6.
TEST_F(interface_glue, window_points_pick_through_the_zoom) {
    make_materials(1);
    view_zoom = 2;
    paint(3, 3, 6, 6, 0, 0x204060);
    int x = 7, y = 3, index = 0;
    // Column 7 / 2, row 7 - 3 / 2.
    const hit_record* h = ui_pick_window_point(&x, &y, &index, 0);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(x, 7);
    EXPECT_EQ(ui_pick_window_point(&x, &y, &index, 1), h);
    EXPECT_EQ(x, 3);
    EXPECT_EQ(y, 6);
    // Without a coordinate to read there is no pick, even though y would be valid.
    EXPECT_EQ(ui_pick_window_point(nullptr, &y, &index, 0), nullptr);
    // The distance runs from the given point to the surface hit under the window point, here 4.
    // Where nothing is hit the answer is -1, which no real distance can be.
    EXPECT_EQ(ui_pick_distance(7, 3, vec3{3, 6, 4}), 4.0);
    EXPECT_EQ(ui_pick_distance(0, 0, vec3{3, 6, 4}), -1.0);
}

// ---- Quit

// The program's own question box, answered as the user answers it.
class quit : public interface_glue {
protected:
    // Window 21 whole, its close box included.
    quit() {
        // The constructor runs before SetUp, so the size is in place when the base fixture starts.
        start_w = 640;
        start_h = 480;
    }
    void SetUp() override {
        interface_glue::SetUp();
        wid_text_editing_on();
        load_program_interface();
        make_materials(1);
    }
    // The questions asked since the last call.
    std::vector<int> asked() {
        // The request counter tells how many questions came, and the box holds only the latest
        // message, so each entry carries that number. Parentheses are needed here: braces would
        // make a list of two values in place of a count and a value.
        const std::vector<int> out(box_state.request - requests_seen, box_state.message);
        requests_seen = box_state.request;
        return out;
    }
    uint32_t requests_seen = 0;
};

// Modified alone is not enough to ask: there must also be at least one scene file that could be
// saved.
TEST_F(quit, without_changes_the_program_ends) {
    ui_request_quit();
    EXPECT_EQ(quit_requested, 1);
    EXPECT_TRUE(asked().empty());
    // Changes in no scene file are not asked about either.
    quit_requested = 0;
    ui_scene_modified = 1;
    scene_file_count = 0;
    ui_request_quit();
    EXPECT_EQ(quit_requested, 1);
    EXPECT_TRUE(asked().empty());
}

// A request during a final render is used up by stopping the render. The flag is cleared by hand
// in place of the render ending, and only the second request reaches the question.
TEST_F(quit, during_a_final_render_only_the_render_stops_and_the_next_request_asks) {
    ui_scene_modified = 1;
    final_render_running = 1;
    ui_request_quit();
    EXPECT_EQ(render_abort, 1);
    EXPECT_EQ(quit_requested, 0);
    EXPECT_TRUE(asked().empty());
    final_render_running = 0;
    ui_request_quit();
    EXPECT_EQ(asked(), std::vector<int>{8});
    EXPECT_EQ(box_state.window, 21);
    EXPECT_EQ(box_state.variant, 1); // the first button on item 22
    ASSERT_NE(box_window(), nullptr);
    EXPECT_EQ(box_state.buttons[0].live()->y, box_state.buttons[2].live()->y);
    EXPECT_EQ(beeps(), 1);
    EXPECT_EQ(ui_quit_pending, 1);
    EXPECT_EQ(quit_requested, 0);
    // A repeated request neither stacks a second question nor beeps again; the pending one keeps
    // waiting for its answer.
    ui_request_quit(); // the question is open already
    EXPECT_TRUE(asked().empty());
    EXPECT_EQ(beeps(), 1);
}

TEST_F(quit, with_another_box_open_the_program_goes_on) {
    ASSERT_EQ(box_ask("", 114, 0, 0, 0, nullptr, 0, 0), 1);
    // Uses up the question just opened, so that the last check sees only what the quit request
    // asked.
    asked();
    ui_scene_modified = 1;
    ui_request_quit();
    // The box in use cannot take the question, so the request is dropped: nothing is left pending
    // that might end the program once the other box closes.
    EXPECT_EQ(quit_requested, 0);
    EXPECT_EQ(ui_quit_pending, 0);
    EXPECT_EQ(beeps(), 1);
    EXPECT_TRUE(asked().empty());
}

// How the user answers: a click on a button, a key, or the close box.
enum class by { click, key, close_box };

// One way of answering. The button is used by clicks only and the key by typed answers only; the
// rows fill the other with -1 or an empty string.
struct answer_case {
    const char* name;
    by how;
    int button;         // the button clicked
    const char* key;    // the key typed
    bool save_fails;
    int quits;
};

class quit_answer : public quit, public ::testing::WithParamInterface<answer_case> {};

TEST_P(quit_answer, ends_the_program_only_when_the_changes_are_dropped_or_saved) {
    const answer_case& c = GetParam();
    // Gives the first scene file a name and the test's own folder, so a successful save can be
    // seen as a file on disk.
    std::snprintf(scene_file_table[0].save_name, material_name_size, "scene.db");
    std::snprintf(scene_file_table[0].save_folder, scene_path_size, "%s", folder().c_str());
    // Save needs a name it cannot ask for here.
    save_as_needed = c.save_fails ? 1 : 0;
    ui_scene_modified = 1;
    ui_request_quit();
    ASSERT_EQ(ui_quit_pending, 1);
    switch (c.how) {
    case by::click: click_box_button(c.button); break;
    case by::key: press_keys(c.key); break;
    case by::close_box:
        test_click_close_box(box_window());
        ASSERT_TRUE(test_pump_all());
        break;
    }
    // Each answer closes the box and clears the pending state, including those that go on.
    // Otherwise the next quit request would be taken for a repeated one.
    EXPECT_EQ(box_state.open, 0);
    EXPECT_EQ(quit_requested, c.quits);
    EXPECT_EQ(ui_quit_pending, 0);
    const bool saved = exists("scene.db");
    // The file must exist in exactly the two cases that save. The names are compared as strings,
    // since comparing the char pointers would compare addresses. In the failing save no file
    // appears and the program does not end, so the changes are not lost.
    EXPECT_EQ(saved, c.name == std::string("save") || c.name == std::string("return_saves"));
    // Whatever did not quit kept the scene as it was.
    if (!c.quits) {
        EXPECT_EQ(material_count, 1);
        EXPECT_EQ(ui_scene_modified, 1);
    }
}

INSTANTIATE_TEST_SUITE_P(
    cases, quit_answer,
    ::testing::Values(answer_case{"discard", by::click, 0, "", false, 1}, answer_case{"cancel", by::click, 1, "", false, 0},
                      answer_case{"save", by::click, 2, "", false, 1},
                      answer_case{"save_fails", by::click, 2, "", true, 0},
                      answer_case{"escape_goes_on", by::key, -1, "\x1b", false, 0},
                      answer_case{"return_saves", by::key, -1, "\r", false, 1},
                      answer_case{"close_box_goes_on", by::close_box, -1, "", false, 0}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
