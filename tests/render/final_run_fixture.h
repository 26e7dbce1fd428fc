// Final renders on the program's own interface: a headless screen of 1024 x 768 with the interface file,
// the English messages and the window procedures, the paged memory and empty scene arrays, the test's folder
// as the document folder, and alerts recorded by number. Time passes by itself whenever a loop waits, so
// that the run's waits end through the test-input API. Rows come from a picture the test gives, handed to
// the writer as the scan-line renderer hands them, or from the renderer itself.
#pragma once

#include <functional>
#include <span>
#include <string>
#include <vector>

#include "app/run.h"
#include "core/folders.h"
#include "core/messages.h"
#include "core/paged_array.h"
#include "core/strings.h"
#include "images/image_file.h"
#include "render/camera.h"
#include "render/render_progress.h"
#include "render/render_run.h"
#include "render/render_settings.h"
#include "scene/scene_model.h"
#include "shading/texture_tree.h"
#include "scene_builder.h"
#include "tests/ui/program_windows_fixture.h"

// A picture as a function of the column and the row from the top.
using picture_fn = std::function<pixel32(int x, int y)>;

// A picture with colour everywhere and alpha 0 or 255 by place.
inline pixel32 test_pattern(int x, int y) {
    return pixel32{uint8_t(x * 7 + y), uint8_t(x + y * 3), uint8_t(x * y + 11), uint8_t((x / 3 + y / 2) % 2 ? 255 : 0)};
}

class final_run_test : public program_windows_test {
protected:
    final_run_test() {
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
        folder_document = folder_rec{folder(), 0, true};
        render_settings_reset();
        render_wait = 0;
        alerts().clear();
        err_observe_format([](int n, std::span<const msg_arg>) { alerts().push_back(n); });
        render_row_observer = [this](const pixel32* row, int count) {
            rows.emplace_back(row, row + count);
            return 1;
        };
        test_set_auto_advance(10);
    }
    void TearDown() override {
        render_row_observer = nullptr;
        render_rows_source = nullptr;
        render_image_observer = nullptr;
        err_observe_format(nullptr);
        for (int32_t i = 0; i < material_count; ++i) tree_free(material_table[static_cast<size_t>(i)].tree);
        material_count = 0;
        db_angle_table_free();
        run_to_end([] { vm_shutdown(); });
        scene_vertex_array = scene_face_array = vertex_block_array = nullptr;
        main_swap = image_swap = hit_swap = nullptr;
        program_windows_test::TearDown();
    }

    static std::vector<int>& alerts() {
        static std::vector<int> seen;
        return seen;
    }

    // The picture's rows from the sub-window's first on, in file order, as the scan-line renderer gives
    // them: progress before each row, option changes before every row after the first, a stop after the
    // row at which one was asked. `each_row` runs before a row is made, with its place in the file.
    void rows_from(picture_fn fn, std::function<void(int file_row)> each_row = nullptr) {
        render_rows_source = [fn, each_row] {
            const int w = cur_render_settings.width, h = cur_render_settings.height;
            const int first = view_subwindow_on ? view_subwindow.y : 0;
            std::vector<pixel32> row(static_cast<size_t>(w));
            for (int j = first; j < h; ++j) {
                render_progress_percent(j - first, h - first);
                if (j > first) render_apply_option_changes();
                if (each_row) each_row(j);
                const int y = final_output_bottom_up ? h - 1 - j : j;
                for (int x = 0; x < w; ++x) row[static_cast<size_t>(x)] = fn(x, y);
                if (plat_run_ms() - render_progress_last > 1000) render_progress_tick();
                if (!render_write_row(row.data(), w) || render_abort) return 0;
            }
            return 1;
        };
    }

    void settings(int width, int height, int type = render_type_targa, int alpha = 0, const char* name = "") {
        cur_render_settings.width = width;
        cur_render_settings.height = height;
        cur_render_settings.type = type;
        cur_render_settings.alpha = alpha;
        text_copy(cur_render_settings.name.data(), name, int(cur_render_settings.name.size()));
    }

    std::string out_name() const { return render_out_name.data(); }
    std::string file_name() const { return render_file_name.data(); }

    // The complete rows of an image file as our reader counts them, and their pixels in file order.
    static std::vector<std::vector<pixel32>> complete_rows_of(const std::string& file) {
        std::vector<std::vector<pixel32>> out;
        image_file* f = img_open_read(nullptr, file.c_str(), nullptr, -1, nullptr);
        if (!f) return out;
        std::vector<pixel32> row(static_cast<size_t>(f->width));
        for (int k = 0; k < f->height; ++k) {
            img_read_rows(f, row.data(), f->width);
            if (f->mode & img_mode_end) break;
            out.push_back(row);
        }
        img_close(f);
        return out;
    }

    // The rows the writer took, in file order.
    std::vector<std::vector<pixel32>> rows;
};
