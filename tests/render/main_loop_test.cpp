// The main loop on a 64 x 48 view through the headless backend, on the virtual clock: the order rows are
// shaded and copied in, the ticks, a blocked paint, marks made during a pass, the background, suspension,
// the end, the queued command files and the slices.
#include <functional>

#include "app/splash.h"
#include "materials/selection.h"
#include "render/background.h"
#include "render/camera.h"
#include "render/main_loop.h"
#include "render/ray.h"
#include "render/ray_shading.h"
#include "render_view_fixture.h"
#include "scene/command_file.h"
#include "scene_builder.h"
#include "test_reshader.h"
#include "shading/texture_tree.h"
#include "ui/interface_glue.h"
#include "ui/platform/compositor.h"

namespace {

constexpr uint32_t sentinel = 0x010203;

// What the overlay steps see of each row copy: the window just before it and the row it changed.
struct copy_note {
    int row;
    bool ticked; // the row showed both ticks before the copy
};
std::vector<copy_note> copies;
std::vector<uint32_t> before_copy;
std::function<void()> on_copy; // after each copy

class main_loop_test : public render_view_test {
protected:
    void SetUp() override {
        render_view_test::SetUp();
        view_reset();
        view_update_direction();
        view_set_window_aspect();
        view_build_matrix();
        bg_uniform = 0;
        bg_top = {200, 100, 0};
        bg_bottom = {0, 50, 250};
        bg_up = {0, 1, 0};
        bg_prepare_gradient();
        ambient = {40, 60, 80};
        material_count = 0;
        face_material = build_material("m0", rgb_triple{100, 100, 100});
        open_render_window();
        win_activate(render_window);
        ASSERT_TRUE(test_pump_all());
        fill_image([](int, int) { return sentinel; });
        render_win_paint(render_window);
        copies.clear();
        on_copy = nullptr;
        indicator_erase = [] { before_copy = pixels(render_window); };
        indicator_draw = note_copy;
        quit_requested = 0;
        render_suspended = 0;
        commands_pending = 0;
        view_paint_blocked = 0;
        make_pass();
    }
    void TearDown() override {
        test_set_step_hook({});
        test_set_tick_step(0);
        for (uint32_t*& m : material_masks) {
            mem_free(m);
            m = nullptr;
        }
        mem_free(background_mask);
        background_mask = nullptr;
        mem_free(pixel_first_hit);
        pixel_first_hit = nullptr;
        if (material_table[0].tree) tree_free(material_table[0].tree);
        material_table[0].tree = nullptr;
        render_view_test::TearDown();
    }

    // As a visible-surface pass leaves things: a face of the material under columns 16..47 of rows
    // 10..37, the background elsewhere, every pixel to shade.
    static void make_pass() {
        pixel_hits = vm_create(0, sizeof(hit_record), hit_swap);
        pixel_first_hit = static_cast<int32_t*>(mem_alloc(sizeof(int32_t) * static_cast<size_t>(view_pixels)));
        const size_t mask_bytes = sizeof(uint32_t) * static_cast<size_t>(view_dirty_words);
        material_masks[0] = static_cast<uint32_t*>(mem_alloc(mask_bytes));
        background_mask = static_cast<uint32_t*>(mem_alloc(mask_bytes));
        std::memset(material_masks[0], 0, mask_bytes);
        std::memset(background_mask, 0, mask_bytes);
        for (int row = 0; row < view_height; ++row)
            for (int x = 0; x < view_width; ++x) {
                const size_t word = static_cast<size_t>(row) * view_row_words + x / 32;
                const uint32_t bit = 1u << (x & 31);
                int32_t& root = pixel_first_hit[static_cast<size_t>(row) * view_width + x];
                if (x >= 16 && x <= 47 && row >= 10 && row <= 37) {
                    hit_record h{};
                    h.material = 0;
                    h.trans_child = h.refl_child = -1;
                    h.normal = {0, 0, 1};
                    h.dir = {0, 0, -1};
                    vm_append_copy(pixel_hits, &h);
                    root = vm_last(pixel_hits);
                    material_masks[0][word] |= bit;
                } else {
                    root = -1;
                    background_mask[word] |= bit;
                }
            }
        render_alloc_dirty_sets();
    }

    static void note_copy() {
        const std::vector<uint32_t> now = pixels(render_window);
        const int w = render_window->width;
        int changed = -1;
        for (int y = 0; y < render_window->height && changed < 0; ++y)
            for (int x = 0; x < w; ++x)
                if (now[static_cast<size_t>(y * w + x)] != before_copy[static_cast<size_t>(y * w + x)]) {
                    changed = y;
                    break;
                }
        if (changed < 0) return;
        const auto at = [&](int x) { return before_copy[static_cast<size_t>(changed * w + x)]; };
        const bool ticked = at(0) == 0xFFFFFF && at(2) == 0xFFFFFF && at(63) == 0 && at(61) == 0;
        copies.push_back({view_last_row - changed, ticked});
        if (on_copy) on_copy();
    }

    static bool nothing_marked() {
        for (int i = 0; i < view_dirty_words; ++i)
            if (view_redo_mask[i]) return false;
        return true;
    }
    // The loop ends once it idles with nothing marked.
    static void quit_when_done() {
        test_set_step_hook([] {
            if (render_idle && !view_dirty && nothing_marked()) quit_requested = 1;
        });
    }
    static int shaded_pixels() {
        int n = 0;
        for (int r = 0; r <= view_last_row; ++r)
            for (int x = 0; x <= view_last_col; ++x) n += image_row(r)[x] != sentinel;
        return n;
    }
    static std::vector<int> rows_down(int from, int to) {
        std::vector<int> v;
        for (int r = from; r >= to; --r) v.push_back(r);
        return v;
    }
    static std::vector<int> copied_rows() {
        std::vector<int> v;
        for (const copy_note& c : copies) v.push_back(c.row);
        return v;
    }

    int32_t face_material = -1;
};

TEST_F(main_loop_test, rows_are_shaded_from_the_top_ticked_and_copied_once_each) {
    quit_when_done();
    splash_is_open = 1;
    EXPECT_EQ(render_main_loop(), 1);
    EXPECT_EQ(splash_is_open, 0);
    EXPECT_EQ(copied_rows(), rows_down(47, 0));
    for (const copy_note& c : copies) EXPECT_TRUE(c.ticked) << c.row;
    EXPECT_EQ(first_row_not_shown(), -1);
    EXPECT_EQ(shaded_pixels(), 64 * 48);
    EXPECT_EQ(view_dirty, 0);
    EXPECT_EQ(render_idle, 1);
    EXPECT_NE(image_row(20)[30], image_row(20)[5]) << "the face shows";
    // Shading every pixel again the way the loop does gives the same picture.
    std::vector<uint32_t> by_loop;
    for (int r = 0; r <= view_last_row; ++r) by_loop.insert(by_loop.end(), image_row(r), image_row(r) + 64);
    render_redo_all();
    EXPECT_EQ(test_reshade_marked(), 64 * 48);
    std::vector<uint32_t> again;
    for (int r = 0; r <= view_last_row; ++r) again.insert(again.end(), image_row(r), image_row(r) + 64);
    EXPECT_EQ(by_loop, again);
}

TEST_F(main_loop_test, a_pixel_with_no_face_shows_the_background_of_its_direction) {
    quit_when_done();
    render_main_loop();
    // The directions in the loop's order: rows from the top, columns from the left, faces skipped.
    for (int row = view_last_row; row >= 0; --row)
        for (int x = 0; x <= view_last_col; ++x) {
            if (pixel_first_hit[static_cast<size_t>(row) * view_width + x] >= 0) continue;
            ray r{};
            r.px = x;
            r.py = row;
            r.max_dist = 1e30;
            view_primary_dir(x, row, r.dir);
            r.origin = cam_eye;
            bg_ray_colour(&r);
            const uint32_t want = static_cast<uint32_t>(r.colour.red << 16 | r.colour.green << 8 | r.colour.blue);
            ASSERT_EQ(image_row(row)[x], want) << x << "," << row;
        }
    EXPECT_NE(image_row(47)[0], image_row(0)[0]) << "the gradient shows";
}

TEST_F(main_loop_test, with_the_paint_blocked_pixels_are_shaded_but_nothing_is_ticked_or_copied) {
    view_paint_blocked = 1;
    const std::vector<uint32_t> shown_before = pixels(render_window);
    quit_when_done();
    render_main_loop();
    EXPECT_EQ(shaded_pixels(), 64 * 48);
    EXPECT_TRUE(copies.empty());
    EXPECT_EQ(pixels(render_window), shown_before);
}

TEST_F(main_loop_test, a_mark_made_halfway_shades_the_rows_above_in_the_next_pass_and_those_below_in_this_one) {
    // A first pass over everything, then an edit of the material, and halfway through its pass another
    // edit of the whole right half of the view.
    quit_when_done();
    render_main_loop();
    ASSERT_EQ(copies.size(), 48u);
    copies.clear();
    quit_requested = 0;
    fill_image([](int, int) { return sentinel; });
    uint32_t right_half[64 / 32 * 48] = {};
    for (int row = 0; row < 48; ++row) right_half[row * 2 + 1] = 0xFFFFFFFF;
    static int marked_at = -1;
    static std::vector<uint32_t> after_second;
    marked_at = -1;
    static uint32_t* half = right_half;
    test_set_tick_step(1);
    test_set_step_hook([] {
        if (marked_at < 0 && copies.size() >= 10) {
            marked_at = copies.back().row;
            render_redo_mask(half);
        }
        if (render_idle && !view_dirty && nothing_marked()) quit_requested = 1;
    });
    on_copy = [] {
        if (marked_at >= 0 && copies.back().row == 0 && after_second.empty())
            for (int r = 0; r <= view_last_row; ++r) after_second.insert(after_second.end(), image_row(r), image_row(r) + 64);
    };
    sel_set_material(face_material);
    render_redo_current_material();
    render_main_loop();
    ASSERT_GE(marked_at, 10);
    // The material's pass goes on down to row 0 for the right half's rows below the mark; the next pass
    // copies the rows above it (the row being shaded at the mark among them when its block was done).
    const std::vector<int> rows = copied_rows();
    ASSERT_GT(rows.size(), 38u);
    EXPECT_EQ(std::vector<int>(rows.begin(), rows.begin() + 38), rows_down(37, 0));
    const std::vector<int> third(rows.begin() + 38, rows.end());
    EXPECT_TRUE(third == rows_down(47, marked_at) || third == rows_down(47, marked_at - 1)) << third.back();
    // At the end of the material's pass: the right half below the mark shaded, above it not yet.
    ASSERT_EQ(after_second.size(), 64u * 48u);
    const auto was = [](int x, int row) { return after_second[static_cast<size_t>((row) * 64 + x)]; };
    for (int row = 0; row < marked_at - 1; ++row) EXPECT_NE(was(50, row), sentinel) << row;
    for (int row = marked_at + 1; row < 48; ++row) EXPECT_EQ(was(50, row), sentinel) << row;
    EXPECT_EQ(shaded_pixels(), 32 * 28 + 32 * 48 - 16 * 28);
    EXPECT_EQ(first_row_not_shown(), -1);
}

TEST_F(main_loop_test, while_suspended_the_loop_only_pumps_and_quit_ends_it_with_its_value) {
    render_suspended = 1;
    static int steps = 0;
    steps = 0;
    test_set_step_hook([] {
        if (++steps == 50) quit_requested = 7;
    });
    EXPECT_EQ(render_main_loop(), 7);
    EXPECT_GE(steps, 50);
    EXPECT_EQ(shaded_pixels(), 0);
    EXPECT_TRUE(copies.empty());
}

TEST_F(main_loop_test, queued_command_files_are_read_when_idle_and_the_mode_is_reset) {
    quit_when_done();
    render_main_loop();
    quit_requested = 0;
    write_file("queued.cmd", "-ambiant 11 22 33\n");
    opt_push_file(path("queued.cmd").c_str());
    ui_mode = 33;
    commands_pending = 1;
    static bool read_seen = false;
    read_seen = false;
    test_set_step_hook([] {
        if (!commands_pending && ambient.red == 11) read_seen = true;
        if (read_seen && render_idle && !view_dirty) quit_requested = 1;
    });
    render_main_loop();
    EXPECT_TRUE(read_seen);
    EXPECT_EQ(ambient.blue, 33);
    EXPECT_EQ(commands_pending, 0);
    EXPECT_EQ(ui_mode, 30) << "after the load, the default mode of a scene with materials";
}

TEST_F(main_loop_test, no_slice_runs_on_past_the_block_that_took_it_over_20_ms) {
    test_set_tick_step(1);
    static std::vector<int> per_step;
    per_step.clear();
    static int last = 0;
    last = 0;
    test_set_step_hook([] {
        const int n = shaded_pixels();
        if (n != last) per_step.push_back(n - last);
        last = n;
        if (render_idle && !view_dirty && nothing_marked()) quit_requested = 1;
    });
    render_main_loop();
    // Every block is marked: a slice is the 21 blocks after which the counter stood more than 20 ms on.
    ASSERT_GE(per_step.size(), 4u);
    for (size_t i = 0; i + 1 < per_step.size(); ++i) EXPECT_EQ(per_step[i], 21 * 32) << i;
    EXPECT_EQ(shaded_pixels(), 64 * 48);
}

TEST_F(main_loop_test, a_key_queued_during_a_long_re_shade_reaches_its_window_before_it_ends) {
    test_set_tick_step(1);
    static int shaded_at_key = -1;
    shaded_at_key = -1;
    render_win_set_key([](window_rec*, int key) {
        if (key == 'k') shaded_at_key = shaded_pixels();
    });
    test_type("k");
    quit_when_done();
    render_main_loop();
    EXPECT_GT(shaded_at_key, 0);
    EXPECT_LT(shaded_at_key, 64 * 48);
    render_win_set_key(nullptr);
}

} // namespace
