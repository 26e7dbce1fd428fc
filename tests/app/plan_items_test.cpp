// Plan-view items: adding inside and outside the bounds, cones, range circles, the drawing order, the hit
// tests with their callbacks, the XOR drag and the refit that waits for the release.
#include "plan_fixture.h"
#include "core/math.h"

namespace {

// Puts items into a plan view, moves them by mouse or by call, and checks the item's fields, the
// calls noted by test_owner and the pixels against each other. The view's buffer holds the
// wireframe alone and items are drawn over it in the window, so a changed buffer means a refit and
// a changed window pixel means an item drawn or erased. A press on an unselected item only selects
// it; a press on the selected one starts a drag. A move past the bounds refits at once, or after
// the release while a drag is on.
constexpr uint32_t yellow = 0xFFFF00, red = 0xFF0000, cyan = 0x00FFFF, orange = 0xFFA000;
// Items keep their cone in radians, while the calls take degrees.
constexpr double radians_per_degree = 0.017453292519943295;

// How far above its centre a circle of that radius reaches: its point at 90 degrees, from the table.
int top_of(int r) {
    double s = 0;
    math_sincos_deg(90, &s, nullptr);
    // The product is cut, not rounded: if the table's sine fell just short of 1, a radius of 10
    // would reach 9 pixels up, and a test looking at 10 would miss the circle.
    return static_cast<int>(std::trunc(r * s));
}

} // namespace

class plan_items_test : public plan_test {
protected:
    static plan_item* item(plan_view* v, int id) { return plan_find_item(v, id); }
    // A point item of the square view, selected and dragged by one step.
    static plan_item* dragging(plan_view* v) {
        const int id = plan_add_item(v, PLAN_POINT, {5, 1, 5}, 1, 1);
        // Without this the press would only select the item and the step after it would drag
        // nothing. The button is still down when the helper returns, and one move has been noted.
        plan_select_item(v, id);
        plan_item* it = item(v, id);
        press_at(v, it->pos_x, it->pos_y);
        drag_to(v, it->pos_x + 10, it->pos_y);
        return it;
    }
};

TEST_F(plan_items_test, an_item_inside_the_bounds_is_drawn_over_the_buffer_and_one_outside_refits) {
    plan_view* v = square_view();
    ASSERT_NE(v, nullptr);
    // Taken before the item is added, to show below that an item within the bounds changes neither
    // the wireframe nor the fit.
    const std::vector<uint32_t> wireframe = buffer(v);
    const std::array<double, 6> bounds = v->bounds;
    const int id = plan_add_item(v, PLAN_POINT, {5, 1, 5}, 1, 1);
    EXPECT_EQ(id, 0);
    const plan_item* it = item(v, id);
    ASSERT_NE(it, nullptr);
    EXPECT_TRUE(it->flags & PLAN_DRAWN);
    EXPECT_EQ(buffer(v), wireframe);
    EXPECT_EQ(v->bounds, bounds);
    const auto [x, y] = shown_at(v, {5, 1, 5});
    EXPECT_EQ(it->pos_x, x);
    EXPECT_EQ(it->pos_y, y);
    // The star reaches 4 pixels along the axes and 3 along the diagonals.
    EXPECT_EQ(at(v, x - 4, y), yellow);
    EXPECT_EQ(at(v, x, y + 4), yellow);
    EXPECT_EQ(at(v, x + 3, y - 3), yellow);

    // The square view ends at x = 17, so a point at 40 forces a refit. The bounds hold three
    // minimums and then three maximums, which makes index 3 the largest x.
    const int far = plan_add_item(v, PLAN_POINT, {40, 1, 5}, 1, 1);
    EXPECT_EQ(far, 1);
    EXPECT_GT(v->bounds[3], 40);
    EXPECT_NE(buffer(v), wireframe);
    // The refit changed scale and offsets, so the place on the screen is worked out anew.
    const auto [fx, fy] = shown_at(v, {40, 1, 5});
    EXPECT_EQ(at(v, fx - 4, fy), yellow);
    // Ids are never given twice.
    plan_remove_item(v, far);
    EXPECT_EQ(item(v, far), nullptr);
    // The id after 0 and 1 is 2, although 1 has just been removed.
    EXPECT_EQ(plan_add_item(v, PLAN_POINT, {1, 1, 1}, 1, 1), 2);
    // Without a view the answer is -1, which is no item's id.
    EXPECT_EQ(plan_add_item(nullptr, PLAN_POINT, {1, 1, 1}, 1, 1), -1);
}

TEST_F(plan_items_test, items_added_before_the_first_projection_are_in_its_fit) {
    scene_box({0, 0, 0}, {10, 2, 10});
    itf_set_window_size(23, 200, 100);
    // test_owner::open runs this before it sets the projection. The box ends at 0 and 10, so only
    // the camera at -20 and its aim at 30 can push the bounds out that far.
    plan_view* v = test_owner::open(23, [](plan_view* view) {
        plan_add_aimed_item(view, PLAN_CAMERA, {-20, 1, 5}, {30, 1, 5}, 1, 1, 1);
    });
    ASSERT_NE(v, nullptr);
    EXPECT_LT(v->bounds[0], -20);
    EXPECT_GT(v->bounds[3], 30);
}

TEST_F(plan_items_test, a_cone_is_cut_at_89_degrees_and_the_same_angle_again_draws_nothing) {
    plan_view* v = square_view();
    ASSERT_NE(v, nullptr);
    const int id = plan_add_aimed_item(v, PLAN_AIMED, {2, 1, 5}, {8, 1, 5}, 1, 1, 0);
    plan_set_item_cone(v, id, 120);
    EXPECT_DOUBLE_EQ(item(v, id)->cone, 89 * radians_per_degree);
    const std::vector<uint32_t> shown = pixels(v->window);
    // Both requests come to 89 degrees after the cut, which is what the item already holds, so the
    // window must not change by a pixel.
    plan_set_item_cone(v, id, 120);
    plan_set_item_cone(v, id, 89);
    EXPECT_EQ(pixels(v->window), shown);
    plan_set_item_cone(v, id, 20);
    EXPECT_DOUBLE_EQ(item(v, id)->cone, 20 * radians_per_degree);
    EXPECT_NE(pixels(v->window), shown);
}

TEST_F(plan_items_test, a_cone_whose_aim_is_its_position_is_a_circle_of_ten_pixels) {
    plan_view* v = square_view();
    ASSERT_NE(v, nullptr);
    // With position and aim at one point the cone has no direction to open in.
    const int id = plan_add_aimed_item(v, PLAN_AIMED, {5, 1, 5}, {5, 1, 5}, 1, 1, 0);
    plan_set_item_cone(v, id, 30);
    const plan_item* it = item(v, id);
    EXPECT_EQ(at(v, it->pos_x + 10, it->pos_y), yellow);
    EXPECT_EQ(at(v, it->pos_x - 10, it->pos_y), yellow);
    EXPECT_EQ(at(v, it->pos_x, it->pos_y - top_of(10)), yellow);
    // Inside the circle and beyond the star's 4 pixels it is black: the circle is an outline.
    EXPECT_EQ(at(v, it->pos_x + 8, it->pos_y), 0u);
}

TEST_F(plan_items_test, equal_ranges_draw_two_circles_a_pixel_apart) {
    plan_view* v = square_view();
    ASSERT_NE(v, nullptr);
    const int id = plan_add_aimed_item(v, PLAN_AIMED, {5, 1, 5}, {-5, 1, 5}, 1, 1, 0);
    // The half pixel keeps the cut radius steady: r times the scale is about 20.5 and gives 20,
    // where an exact 20 could come out as 19.99 and give 19.
    const double r = 20.5 / v->scale;
    plan_set_item_range(v, id, r, r);
    const plan_item* it = item(v, id);
    // Two circles of 20 would fall on each other, so the outer one goes to 21 and both can be
    // seen.
    EXPECT_EQ(at(v, it->pos_x + 20, it->pos_y), orange);
    EXPECT_EQ(at(v, it->pos_x + 21, it->pos_y), orange);
    EXPECT_EQ(at(v, it->pos_x - 20, it->pos_y), orange);
    EXPECT_EQ(at(v, it->pos_x - 21, it->pos_y), orange);
    EXPECT_EQ(at(v, it->pos_x, it->pos_y - top_of(20)), orange);
    EXPECT_EQ(at(v, it->pos_x, it->pos_y - top_of(21)), orange);
    // Taken off again when both are 0.
    plan_set_item_range(v, id, 0, 0);
    EXPECT_EQ(at(v, it->pos_x + 20, it->pos_y), 0u);
}

TEST_F(plan_items_test, a_point_light_shows_its_range_circles_only_while_selected_in_the_selected_colour) {
    plan_view* v = square_view();
    ASSERT_NE(v, nullptr);
    const int id = plan_add_item(v, PLAN_POINT, {5, 1, 5}, 1, 1);
    plan_set_item_range(v, id, 0, 15.5 / v->scale);
    const plan_item* it = item(v, id);
    // Nothing is drawn at 15 pixels yet although the range is set, since the light is not
    // selected.
    EXPECT_EQ(at(v, it->pos_x + 15, it->pos_y), 0u);
    EXPECT_EQ(at(v, it->pos_x - 4, it->pos_y), yellow);
    plan_select_item(v, id);
    EXPECT_EQ(v->selected, it);
    EXPECT_EQ(at(v, it->pos_x + 15, it->pos_y), orange);
    EXPECT_EQ(at(v, it->pos_x - 4, it->pos_y), cyan);
}

TEST_F(plan_items_test, first_pass_items_are_drawn_under_the_others) {
    plan_view* v = square_view();
    ASSERT_NE(v, nullptr);
    // Camera and light share one point, so their shapes overlap and the pixel below tells which
    // was drawn last.
    const int camera = plan_add_aimed_item(v, PLAN_CAMERA, {5, 1, 5}, {5, 1, 5}, 0, 0, 0);
    const int light = plan_add_item(v, PLAN_POINT, {5, 1, 5}, 1, 1);
    const plan_item* it = item(v, light);
    // The left side of the camera's box crosses the light's star.
    const int x = it->pos_x - 5, y = it->pos_y;
    plan_redraw(v, nullptr);
    // Without the flag the camera's red lies on top, although the camera was added before the
    // light.
    EXPECT_EQ(at(v, x, y), red);
    plan_set_item_first(v, camera, 1);
    plan_redraw(v, nullptr);
    EXPECT_EQ(at(v, x, y), yellow);
    // An item left out of a redraw is not on the screen.
    plan_redraw(v, item(v, camera));
    EXPECT_FALSE(item(v, camera)->flags & PLAN_DRAWN);
    EXPECT_TRUE(it->flags & PLAN_DRAWN);
}

TEST_F(plan_items_test, a_camera_is_a_box_with_an_arrow_to_its_aim) {
    plan_view* v = square_view();
    ASSERT_NE(v, nullptr);
    // Position and aim differ in x only, so the arrow runs level to the right and the middle of
    // its shaft is at the mean of the two columns.
    const int id = plan_add_aimed_item(v, PLAN_CAMERA, {0, 1, 5}, {10, 1, 5}, 1, 1, 0);
    const plan_item* it = item(v, id);
    // These two points lie off the middle of the box's left and lower sides, 5 pixels from its
    // centre.
    EXPECT_EQ(at(v, it->pos_x - 5, it->pos_y - 2), red);
    EXPECT_EQ(at(v, it->pos_x + 2, it->pos_y + 5), red);
    // The shaft runs to the aim point; the strokes open back towards the position.
    EXPECT_EQ(at(v, (it->pos_x + it->aim_x) / 2, it->pos_y), red);
    EXPECT_EQ(at(v, it->aim_x - 5, it->aim_y - 5), red);
    EXPECT_EQ(at(v, it->aim_x - 5, it->aim_y + 5), red);
}

TEST_F(plan_items_test, a_click_selects_without_dragging_and_a_second_press_drags_with_a_move_at_each_step) {
    plan_view* v = square_view();
    ASSERT_NE(v, nullptr);
    // A bystander, which must still be at x = 12 when the drag is over.
    const int other = plan_add_item(v, PLAN_POINT, {12, 1, 5}, 1, 1);
    const int id = plan_add_item(v, PLAN_POINT, {5, 1, 5}, 1, 1);
    plan_item* it = item(v, id);
    const int x = it->pos_x, y = it->pos_y;

    // The press is a little off the centre and still hits. Part 0 is the item's position and part
    // 1 its aim.
    press_at(v, x + 2, y - 3);
    EXPECT_EQ(test_owner::selects, (std::vector<select_note>{{id, 0}}));
    EXPECT_EQ(plan_views.dragged, nullptr);
    // The button is still held from the selecting press, so this is a real drag movement, and it
    // must not move the item.
    drag_to(v, x + 30, y);
    release();
    EXPECT_TRUE(test_owner::moves.empty());
    EXPECT_EQ(v->selected, it);
    EXPECT_EQ(it->pos.x, 5);

    press_at(v, x, y);
    EXPECT_EQ(plan_views.dragged, it);
    EXPECT_EQ(plan_views.dragged_part, 0);
    // The press alone takes hold of the item; a move is noted only when the pointer goes
    // somewhere.
    EXPECT_TRUE(test_owner::moves.empty());
    drag_to(v, x + 10, y);
    drag_to(v, x + 20, y + 5);
    ASSERT_EQ(test_owner::moves.size(), 2u);
    EXPECT_EQ(test_owner::moves[1].id, id);
    EXPECT_DOUBLE_EQ(test_owner::moves[1].point.x, plan_model_h(v, x + 20));
    EXPECT_DOUBLE_EQ(test_owner::moves[1].point.z, plan_model_v(v, y + 5));
    // The top view shows x and z, so a drag leaves y as it was.
    EXPECT_DOUBLE_EQ(test_owner::moves[1].point.y, 1);
    EXPECT_EQ(it->pos.x, test_owner::moves[1].point.x);
    // The XOR erased each step: the window is what a redraw gives.
    const std::vector<uint32_t> dragged = pixels(v->window);
    plan_redraw(v, nullptr);
    EXPECT_EQ(pixels(v->window), dragged);
    release();
    EXPECT_EQ(plan_views.dragged, nullptr);
    EXPECT_EQ(at(v, it->pos_x - 4, it->pos_y), cyan);
    // The star is gone from where the drag began.
    EXPECT_EQ(at(v, x - 4, y), 0u);
    EXPECT_EQ(item(v, other)->pos.x, 12);
}

TEST_F(plan_items_test, the_newest_item_takes_a_press_on_two_and_an_unselectable_item_none) {
    plan_view* v = square_view();
    ASSERT_NE(v, nullptr);
    // The owner now only notes the clicks, so no selection changes how the later ones are taken.
    test_owner::select_on_click = false;
    const int camera = plan_add_aimed_item(v, PLAN_CAMERA, {0, 1, 1}, {0, 1, 9}, 0, 0, 0);
    plan_add_item(v, PLAN_POINT, {5, 1, 5}, 1, 1);
    // It lies exactly on the point added before it, so only their order can decide which one is
    // hit.
    const int newest = plan_add_item(v, PLAN_POINT, {5, 1, 5}, 1, 1);
    const plan_item* it = item(v, newest);
    click(v, it->pos_x, it->pos_y);
    EXPECT_EQ(test_owner::selects, (std::vector<select_note>{{newest, 0}}));
    test_owner::selects.clear();
    const plan_item* c = item(v, camera);
    // Both ends of the camera are tried, the position and the aim, and neither may be noted.
    click(v, c->pos_x, c->pos_y);
    click(v, c->aim_x, c->aim_y);
    EXPECT_TRUE(test_owner::selects.empty());
}

TEST_F(plan_items_test, the_aim_shown_only_when_selected_cannot_be_hit_before) {
    plan_view* v = square_view();
    ASSERT_NE(v, nullptr);
    // The last argument of 1 hides the aim until the item is selected; the item added further down
    // passes 0 and shows its aim from the start.
    const int id = plan_add_aimed_item(v, PLAN_AIMED, {2, 1, 5}, {12, 1, 5}, 1, 1, 1);
    plan_item* it = item(v, id);
    const int ax = it->aim_x, ay = it->aim_y;
    click(v, ax, ay);
    EXPECT_TRUE(test_owner::selects.empty());
    EXPECT_EQ(v->selected, nullptr);

    plan_select_item(v, id);
    press_at(v, ax + 1, ay + 1);
    EXPECT_EQ(plan_views.dragged, it);
    EXPECT_EQ(plan_views.dragged_part, 1);
    // The aim goes to the pointer itself: the press was 1 pixel off, and the expected z is still
    // that of ay - 20, not of ay - 21.
    drag_to(v, ax, ay - 20);
    release();
    ASSERT_EQ(test_owner::moves.size(), 1u);
    EXPECT_EQ(test_owner::moves[0].part, 1);
    EXPECT_DOUBLE_EQ(it->aim.z, plan_model_v(v, ay - 20));
    EXPECT_DOUBLE_EQ(it->pos.z, 5);

    // A click on the aim of another item that shows it selects that item, by its aim.
    const int open_aim = plan_add_aimed_item(v, PLAN_AIMED, {3, 1, 9}, {8, 1, 9}, 1, 1, 0);
    const plan_item* o = item(v, open_aim);
    click(v, o->aim_x, o->aim_y);
    // The list holds this one note only, so the press that dragged the selected item's aim was not
    // reported as a selection.
    EXPECT_EQ(test_owner::selects, (std::vector<select_note>{{open_aim, 1}}));
}

TEST_F(plan_items_test, a_drag_beyond_the_bounds_refits_once_after_the_release) {
    plan_view* v = square_view();
    ASSERT_NE(v, nullptr);
    const int id = plan_add_item(v, PLAN_POINT, {5, 1, 5}, 1, 1);
    plan_select_item(v, id);
    const plan_item* it = item(v, id);
    const double scale = v->scale;
    const std::vector<uint32_t> wireframe = buffer(v);
    // At each step the owner puts the item at x = 60, far past the bound of 17, so both steps ask
    // for a refit.
    test_owner::move_elsewhere = true;
    test_owner::elsewhere = {60, 1, 5};
    press_at(v, it->pos_x, it->pos_y);
    drag_to(v, it->pos_x + 10, it->pos_y);
    drag_to(v, it->pos_x + 20, it->pos_y);
    EXPECT_EQ(test_owner::moves.size(), 2u);
    // Scale and wireframe stay as they were while the button is down; the view is only remembered
    // for later. A refit here would change the scale under the pointer.
    EXPECT_EQ(v->scale, scale);
    EXPECT_EQ(buffer(v), wireframe);
    EXPECT_EQ(plan_views.refit_view, v);
    release();
    EXPECT_EQ(plan_views.refit_view, nullptr);
    // The refit is done and nothing is left hooked into the poll.
    EXPECT_EQ(wid_hover_callback, nullptr);
    EXPECT_LT(v->scale, scale);
    EXPECT_GT(v->bounds[3], 60);
    EXPECT_NE(buffer(v), wireframe);
    const std::vector<uint32_t> refitted = buffer(v);
    // More polls must not fit the view again.
    user_polls(3);
    EXPECT_EQ(buffer(v), refitted);
    EXPECT_EQ(it->pos.x, 60);
    EXPECT_EQ(at(v, it->pos_x - 4, it->pos_y), cyan);
}

TEST_F(plan_items_test, a_move_beyond_the_bounds_without_a_press_refits_at_once) {
    plan_view* v = square_view();
    ASSERT_NE(v, nullptr);
    const int id = plan_add_aimed_item(v, PLAN_AIMED, {5, 1, 5}, {6, 1, 5}, 1, 1, 0);
    // The view starts at x = -7, so -30 is outside it, and with no button down there is no release
    // to wait for.
    const vec3 pos{-30, 1, 5}, aim{2, 1, 5};
    plan_move_item(v, id, &pos, &aim);
    EXPECT_LT(v->bounds[0], -30);
    EXPECT_EQ(item(v, id)->aim.x, 2);
    // Without a position nothing moves.
    plan_move_item(v, id, nullptr, &pos);
    // The aim passed was at x = -30, so the 2 shows that it was ignored along with the missing
    // position.
    EXPECT_EQ(item(v, id)->aim.x, 2);
}

TEST_F(plan_items_test, a_single_point_in_the_front_view_gets_a_unit_box) {
    // The camera without a scene, its eye on the line of sight to its target.
    itf_set_window_size(4, 200, 100);
    // The top projection made by open still sees the eye and the target 5 apart in z. Seen from
    // the front both fall on one point, and a fit to a box of no size would divide by zero.
    plan_view* v = test_owner::open(4, [](plan_view* view) {
        const int camera = plan_add_aimed_item(view, PLAN_CAMERA, {0, 1, 5}, {0, 1, 0}, 0, 0, 0);
        plan_set_item_first(view, camera, 1);
    });
    ASSERT_NE(v, nullptr);
    plan_set_projection(v, PLAN_FRONT, 1);
    EXPECT_TRUE(std::isfinite(v->scale));
    // A box 1 unit high in 100 pixels gives a scale of 100, and the 200 pixels of width then show
    // 200 / 100 = 2 units, with the point in the middle at column 100.
    EXPECT_DOUBLE_EQ(v->scale, 100);
    EXPECT_DOUBLE_EQ(extent(v, 0), 2);
    const plan_item* c = v->items;
    EXPECT_EQ(c->pos_x, 100);
    EXPECT_EQ(c->pos_y, 49);
    EXPECT_EQ(at(v, c->pos_x - 5, c->pos_y), red);
}

TEST_F(plan_items_test, a_view_closed_during_a_drag_leaves_nothing_for_the_release) {
    plan_view* v = square_view();
    ASSERT_NE(v, nullptr);
    dragging(v);
    ASSERT_NE(plan_views.dragged, nullptr);
    // Called directly, as the close box would, with the button still down from dragging.
    test_owner::on_close(nullptr);
    EXPECT_EQ(plan_views.dragged, nullptr);
    EXPECT_EQ(plan_views.press_view, nullptr);
    EXPECT_EQ(wid_hover_callback, nullptr);
    // The view's window is gone, so the pointer is moved without one. The move, the poll and the
    // release must find no trace of the closed view.
    test_move(10, 10);
    ASSERT_TRUE(test_pump_all());
    user_polls(1);
    release();
    EXPECT_EQ(plan_views.list, nullptr);
}

TEST_F(plan_items_test, removing_the_dragged_item_ends_the_drag) {
    plan_view* v = square_view();
    ASSERT_NE(v, nullptr);
    // The id is read before the removal starts, so the item is not used after it is gone.
    plan_remove_item(v, dragging(v)->id);
    EXPECT_EQ(plan_views.dragged, nullptr);
    EXPECT_EQ(v->selected, nullptr);
    drag_to(v, 150, 50);
    release();
    // The one move is the step made inside dragging; the movement after the removal adds none.
    EXPECT_EQ(test_owner::moves.size(), 1u);
    EXPECT_EQ(v->items, nullptr);
}
