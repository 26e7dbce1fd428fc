// The render view's buffers and figures, its drawing into the render window, and the re-shade sets.
#include <cstring>

#include "app/run.h"
#include "core/memory.h"
#include "core/paged_array.h"
#include "materials/selection.h"
#include "render/render_display.h"
#include "render/render_window.h"
#include "render/reshade.h"
#include "render/visibility.h"
#include "tests/ui/platform/platform_fixture.h"
#include "ui/interface_glue.h"

namespace {

// Sets up a 64 x 8 view at zoom 1 and tests its pixel buffers, its drawing into a window and its
// re-shade masks. The view globals are set first and app_size_preview_buffers then derives the
// counts and buffers from them, so a test that changes the size has to call it again. The masks
// come into being with render_alloc_dirty_sets, which only the tests that need them call. TearDown
// frees masks and buffers while the paged memory still runs, shuts that down, and then clears the
// globals that would point into it.
class render_display : public platform_test {
protected:
    void SetUp() override {
        platform_test::SetUp();
        vm_init([](int) {});
        app_alloc_scene_arrays();
        view_width = 64;
        view_height = 8;
        view_zoom = 1;
        app_size_preview_buffers();
    }
    void TearDown() override {
        render_free_dirty_sets();
        app_free_preview_buffers();
        run_to_end([] { vm_shutdown(); });
        scene_vertex_array = scene_face_array = vertex_block_array = nullptr;
        main_swap = image_swap = hit_swap = nullptr;
        render_window = nullptr;
        platform_test::TearDown();
    }
    static uint32_t* row(int r) { return reinterpret_cast<uint32_t*>(vm_at(render_image, r)); }
};

// The masks hold one bit a pixel: 64 columns need 64 / 32 = 2 words a row, and 8 rows make 16
// words. Rows 0 to 8 are filled, nine for a height of 8.
TEST_F(render_display, the_buffers_follow_the_views_size_grey_with_one_row_more) {
    EXPECT_EQ(view_pixels, 64 * 8);
    EXPECT_EQ(view_row_words, 2);
    EXPECT_EQ(view_dirty_words, 16);
    EXPECT_EQ(view_last_col, 63);
    EXPECT_EQ(view_last_row, 7);
    EXPECT_EQ(view_shown_width, 64);
    EXPECT_EQ(vm_last(render_image), 8);
    for (int r = 0; r <= 8; ++r)
        for (int x = 0; x < 64; ++x) ASSERT_EQ(row(r)[x], 0xCCCCCCu) << r << "," << x;
    view_width = 32;
    view_height = 16;
    view_zoom = 2;
    // Sizing again replaces the earlier buffers. Rows are now 32 * 4 = 128 bytes, and only the
    // shown size takes the zoom: 32 * 2 = 64 by 16 * 2 = 32.
    app_size_preview_buffers();
    EXPECT_EQ(vm_last(render_image), 16);
    EXPECT_EQ(render_image->elem_size, 32 * 4);
    EXPECT_EQ(view_shown_width, 64);
    EXPECT_EQ(view_shown_height, 32);
    EXPECT_EQ(view_last_row, 15);
}

TEST_F(render_display, rows_are_drawn_bottom_up_at_the_zoom_between_the_overlay_steps) {
    view_width = 32;
    view_height = 8;
    view_zoom = 2;
    app_size_preview_buffers();
    // Each pixel holds its own row and column, so a screen pixel tells which view pixel it came
    // from.
    for (int r = 0; r < 8; ++r)
        for (int x = 0; x < 32; ++x) row(r)[x] = static_cast<uint32_t>(r << 16 | x);
    render_window = open(64, 16);
    // Static, because the overlay steps are lambdas without captures.
    static int erased = 0, drawn = 0;
    indicator_erase = [] { ++erased; };
    drag_indicator_draw = [] { ++drawn; };
    render_win_blit_all();
    EXPECT_EQ(erased, 1);
    EXPECT_EQ(drawn, 1);
    // Row 0 is at the bottom, each view pixel two screen pixels wide and high.
    EXPECT_EQ(pixel(render_window, 0, 15), 0u);
    EXPECT_EQ(pixel(render_window, 1, 14), 0u);
    // Screen column 7 is view column 7 / 2 = 3, and the top screen line belongs to row 7, the last
    // one.
    EXPECT_EQ(pixel(render_window, 7, 0), static_cast<uint32_t>(7 << 16 | 3));
    EXPECT_EQ(pixel(render_window, 63, 1), static_cast<uint32_t>(7 << 16 | 31));
    indicator_erase = nullptr;
    drag_indicator_draw = nullptr;
    render_window = nullptr;
    render_win_blit_all(); // no window: nothing
}

TEST_F(render_display, a_redo_request_raises_the_flags_only_for_new_pixels) {
    const uint32_t none[16] = {};
    uint32_t some[16] = {};
    some[3] = 0x10;
    render_redo_mask(some); // no sets before a pass
    EXPECT_EQ(view_dirty, 0);
    render_alloc_dirty_sets();
    // Allocating the sets asks for the whole view to be shaded again, but for no new rays: redo is
    // full, recast empty.
    EXPECT_EQ(view_dirty, 1);
    EXPECT_EQ(view_redo_mask[15], 0xFFFFFFFFu);
    EXPECT_EQ(view_recast_mask[15], 0u);
    // Start from an empty mask, or the requested bit would already be set and count as nothing
    // new.
    std::memset(view_redo_mask, 0, 16 * sizeof(uint32_t));
    view_dirty = 0;
    ui_scene_modified = 0;
    render_redo_mask(none);
    render_redo_mask(nullptr);
    EXPECT_EQ(view_dirty, 0);
    render_redo_mask(some);
    EXPECT_EQ(view_redo_mask[3], 0x10u);
    EXPECT_EQ(view_dirty, 1);
    EXPECT_EQ(ui_scene_modified, 1);
    view_dirty = 0;
    render_redo_mask(some); // nothing new
    EXPECT_EQ(view_dirty, 0);
    render_redo_all();
    EXPECT_EQ(view_redo_mask[0], 0xFFFFFFFFu);
    EXPECT_EQ(view_dirty, 1);
}

// Each request copies the current material's mask into its own set. Redo and remask are cleared
// first so that word 5 can hold just the two bits of 6; recast is already empty after the
// allocation.
TEST_F(render_display, the_current_materials_requests_use_its_mask) {
    render_alloc_dirty_sets();
    std::memset(view_redo_mask, 0, 16 * sizeof(uint32_t));
    std::memset(view_remask_mask, 0, 16 * sizeof(uint32_t));
    uint32_t mask[16] = {};
    mask[5] = 6;
    material_count = 1;
    material_masks[0] = mask;
    sel_set_material(0);
    render_redo_current_material();
    render_recast_current_material();
    render_remask_current_material();
    EXPECT_EQ(view_redo_mask[5], 6u);
    EXPECT_EQ(view_recast_mask[5], 6u);
    EXPECT_EQ(view_remask_mask[5], 6u);
    // The mask lives on this test's stack, so the global table must let go of it before the test
    // returns.
    material_masks[0] = nullptr;
    material_count = 0;
}

} // namespace
