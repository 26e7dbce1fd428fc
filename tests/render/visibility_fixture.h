// The interactive renderer on the program's own interface: the final renders' screen with the interface
// file and the English messages (so that the progress window and its Escape are real), the paged memory
// with empty scene arrays, the reset camera (eye at z = -200 looking along +z, 50 degrees), a black background and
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
#include "final_run_fixture.h"
#include "shading_fixture.h"
#include "test_reshader.h"

class visibility_test : public final_run_test {
protected:
    void SetUp() override {
        final_run_test::SetUp();
        rt_clear_normal_cache();
        reset_shading_state();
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
        final_run_test::TearDown();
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
