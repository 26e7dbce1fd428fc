// The interactive renderer on the program's own interface: a headless screen with the interface file and
// the English messages (so that the progress window and its Escape are real), the paged memory with empty
// scene arrays, the reset camera (eye at z = -200 looking along +z, 50 degrees), a black background and
// every render switch off. Scenes come from the scene builder; a visible-surface pass and the test
// re-shader make the images that the tests read back from render_image.
#pragma once

#include <optional>
#include <vector>

#include "app/run.h"
#include "app/scene_reset.h"
#include "core/paged_array.h"
#include "render/bsp_build.h"
#include "render/pixel_reshade.h"
#include "render/render_display.h"
#include "render/render_window.h"
#include "render/reshade.h"
#include "render/visibility.h"
#include "shading_fixture.h"
#include "test_reshader.h"
#include "tests/ui/program_windows_fixture.h"

class visibility_test : public program_windows_test {
protected:
    visibility_test() {
        start_w = 1024;
        start_h = 768;
    }
    void SetUp() override {
        program_windows_test::SetUp();
        vm_init([](int) {});
        app_alloc_scene_arrays();
        material_count = 0;
        material_face_counts.fill(0);
        scene_file_count = 0;
        scene_face_count = -1;
        light_count = 0;
        db_angle_table_init();
        rt_clear_normal_cache();
        view_reset();
        render_settings_init(&cur_render_settings);
        view_raytracing = view_shadows = view_transparency = 0;
        reshade_state = {};
        ambient = {0, 0, 0};
        atm_enabled = 0;
        atm_near = atm_far = 0;
        atm_colour = {0, 0, 0};
        bg_top = bg_bottom = {0, 0, 0};
        bg_pow = 1;
        bg_up = {0, 1, 0};
        view_zoom = 1;
        size_view(192, 144);
    }
    void TearDown() override {
        app_discard_hit_records();
        mem_free(pixel_first_hit);
        mem_free(background_mask);
        pixel_first_hit = nullptr;
        background_mask = nullptr;
        render_free_dirty_sets();
        app_free_preview_buffers();
        bsp_free();
        shade_fog_boxes_free();
        bg_free_maps();
        for (int32_t i = 0; i < material_count; ++i) tree_free(material_table[static_cast<size_t>(i)].tree);
        material_count = 0;
        db_angle_table_free();
        run_to_end([] { vm_shutdown(); });
        scene_vertex_array = scene_face_array = vertex_block_array = nullptr;
        pixel_hits = nullptr;
        main_swap = image_swap = hit_swap = nullptr;
        program_windows_test::TearDown();
    }

    static void size_view(int w, int h) {
        view_width = w;
        view_height = h;
        app_size_preview_buffers();
    }

    // The pass and the shading of every pixel it marks.
    static void render() {
        rt_visibility_pass();
        test_reshade_marked();
    }

    static std::optional<hit_record> root(int x, int y) {
        const int32_t i = pixel_first_hit[y * view_width + x];
        if (i < 0) return std::nullopt;
        return *vm_elem<hit_record>(pixel_hits, i);
    }
    static int32_t root_face(int x, int y) {
        const auto h = root(x, y);
        return h ? h->face : -1;
    }

    // Every cast takes a stamp of the octree's mailbox.
    static uint32_t casts() { return bsp_mailbox.stamp; }

    static std::vector<rgb_triple> image() {
        std::vector<rgb_triple> out;
        for (int y = 0; y < view_height; ++y)
            for (int x = 0; x < view_width; ++x) out.push_back(test_image_colour(x, y));
        return out;
    }

    // The pixels (y x width + x) whose bit the mask holds.
    static std::vector<int> pixels_of(const uint32_t* mask) {
        std::vector<int> out;
        for (int y = 0; y < view_height; ++y)
            for (int x = 0; x < view_width; ++x)
                if (mask_test(mask, x, y)) out.push_back(y * view_width + x);
        return out;
    }
};
