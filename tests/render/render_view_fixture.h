// The render view on the headless screen with the program's window procedures and messages: the scene
// arrays, a small view with its buffers, and the render window placed and opened as the start-up does.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "app/run.h"
#include "app/window_procs.h"
#include "core/memory.h"
#include "core/messages.h"
#include "core/paged_array.h"
#include "tests/ui/platform/platform_fixture.h"
#include "render/render_display.h"
#include "render/render_window.h"
#include "render/reshade.h"
#include "render/visibility.h"
#include "ui/platform/test_input.h"
#include "ui/widget.h"

// The overlay hooks, the view's buffers, the scene arrays and the render window given back; the next test
// starts from none of them.
inline void render_view_release() {
    indicator_erase = indicator_draw = drag_indicator_erase = drag_indicator_draw = nullptr;
    render_indiq_reset();
    render_free_dirty_sets();
    app_free_preview_buffers();
    run_to_end([] { vm_shutdown(); });
    pixel_hits = nullptr;
    scene_vertex_array = scene_face_array = vertex_block_array = nullptr;
    main_swap = image_swap = hit_swap = nullptr;
    render_window = nullptr;
    render_view_widget = nullptr;
}

class render_view_test : public platform_test {
protected:
    void SetUp() override {
        platform_test::SetUp();
        for (const char* file : {"quilva0.mes", "quilva0.mnu"})
            write_file(file, read_file(std::string(QUILVAR_SOURCE_DIR) + "/resources/" + file));
        msg_load(0);
        wid_init();
        ASSERT_EQ(app_register_window_classes(), 1);
        vm_init([](int) {});
        app_alloc_scene_arrays();
        size_view(64, 48);
    }

    void TearDown() override {
        render_view_release();
        platform_test::TearDown();
    }

    // The view's size with its buffers, at zoom 1.
    static void size_view(int w, int h) {
        view_width = w;
        view_height = h;
        view_zoom = 1;
        app_size_preview_buffers();
    }

    static void open_render_window() {
        render_win_place();
        render_win_open();
    }

    static uint32_t* image_row(int r) { return reinterpret_cast<uint32_t*>(vm_at(render_image, r)); }
    static void fill_image(uint32_t (*colour)(int x, int row)) {
        for (int r = 0; r <= view_last_row; ++r)
            for (int x = 0; x <= view_last_col; ++x) image_row(r)[x] = colour(x, r);
    }
    // The window's client pixel of a view pixel (row 0 at the bottom), at zoom 1.
    static uint32_t shown(int x, int row) { return pixel(render_window, x, view_last_row - row); }
    // Rows of the image that the window does not show as they are; -1 when it shows every row.
    static int first_row_not_shown() {
        for (int r = view_last_row; r >= 0; --r)
            for (int x = 0; x <= view_last_col; ++x)
                if (shown(x, r) != image_row(r)[x]) return r;
        return -1;
    }
};
