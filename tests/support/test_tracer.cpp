/*
 * Traces a picture by brute force: each pixel's ray is tried against the scene's faces, and the
 * closest face is locked in its page, shaded and released. The steps can also be called singly:
 * tracer_first_face gives the index for tracer_take_face, which gives the page for tracer_release.
 * tracer_render sets the global camera and grid state before the first ray and writes the picture
 * to a file named after the running test.
 */
#include "test_tracer.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "core/paged_array.h"
#include "images/image_file.h"
#include "render/background.h"
#include "render/camera.h"
#include "render/final_render.h"
#include "render/ray_shading.h"
#include "render/render_run.h"
#include "render/render_settings.h"
#include "scene/scene_model.h"

namespace {

std::string test_name() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    return info ? std::string(info->test_suite_name()) + "." + info->name() : "traced";
}

uint8_t byte_of(int32_t v) { return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v); }

// Only for looking at: a picture that cannot be written fails nothing.
void write_picture(const traced_image& img, const std::string& name) {
    image_file* f = img_open_write("utga24", tracer_picture_path(name).c_str(), nullptr, img.width, img.height, 0,
                                   nullptr);
    if (!f) return;
    std::vector<pixel32> row(static_cast<size_t>(img.width));
    for (int k = 0; k < img.height; ++k) {
        // Image row 0 is the bottom one, so a file stored from the top gets row height - 1 first.
        const int r = f->bottom_up ? k : img.height - 1 - k;
        for (int i = 0; i < img.width; ++i) {
            const rgb_triple c = img.colour(i, r);
            row[size_t(i)] = pixel32{byte_of(c.blue), byte_of(c.green), byte_of(c.red), 0};
        }
        img_write_rows(f, row.data(), img.width);
    }
    img_close(f);
}

} // namespace

std::string tracer_picture_path(const std::string& name) {
    std::string file = test_name() + (name.empty() ? "" : "." + name);
    // Names of parameterised tests contain slashes, which would otherwise be read as folders.
    for (char& c : file)
        if (c == '/') c = '_';
    const std::filesystem::path folder = std::filesystem::path(QUILVAR_TEST_BINARY_DIR) / "traced";
    std::error_code ec;
    // With an error code this does not throw; a folder that could not be made shows up later as a
    // file that does not open.
    std::filesystem::create_directories(folder, ec);
    return (folder / (file + ".tga")).string();
}

int32_t tracer_first_face(const ray& r0) {
    // The search works on a copy, so the caller keeps its range. The last face accepted is the
    // closest because a hit shortens the range for the faces after it.
    ray r = r0;
    int32_t found = -1;
    for (int32_t f = 0; f <= vm_last(scene_face_array); ++f) {
        const scene_face face = *vm_elem<scene_face>(scene_face_array, f);
        // A face whose material index is out of range cannot be hidden and can still be hit;
        // tracer_take_face gives it no tree.
        if (face.material < material_count && (material_table[face.material].flags & MAT_HIDDEN)) continue;
        if (rt_intersect_triangle(&face, &r)) found = f;
    }
    return found;
}

int32_t tracer_take_face(ray& r, int32_t f) {
    int32_t page;
    // r.face points into the page, so it holds only until the page is released.
    r.face = reinterpret_cast<scene_face*>(vm_at_locked(scene_face_array, f, &page));
    r.face_index = f;
    const int32_t m = r.face->material;
    r.tree = m < material_count ? material_table[size_t(m)].tree : nullptr;
    rt_hit_on_polygon(&r);
    return page;
}

void tracer_release(int32_t page) { vm_unlock(scene_face_array, page); }

int32_t tracer_shade(ray& r) {
    rt_cast_policy p;
    return tracer_shade_with(r, p);
}

traced_image tracer_render(int w, int h, const std::string& name) {
    // Only this flag is put back at the end; the grid size and the render settings keep the values
    // given here.
    const int running = final_render_running;
    final_render_running = 1;
    final_grid_width = w;
    final_grid_height = h;
    cur_render_settings.width = w;
    cur_render_settings.height = h;
    view_set_render_aspect();
    view_build_matrix();
    bg_prepare_gradient();
    traced_image img;
    img.width = w;
    img.height = h;
    img.pixels.resize(static_cast<size_t>(w) * size_t(h));
    // From the top row down, each along its row, as the final renderer asks for directions.
    for (int y = h - 1; y >= 0; --y)
        for (int i = 0; i < w; ++i) {
            ray r{};
            view_primary_dir(i, y, r.dir);
            r.origin = cam_eye;
            r.px = i;
            r.py = y;
            r.max_dist = 1e30;
            r.face_index = -1;
            r.weight = {255, 255, 255};
            traced_pixel& p = img.pixels[static_cast<size_t>(y) * size_t(w) + size_t(i)];
            p.face = tracer_shade(r);
            // The face's page is no longer locked here, so a test should find the face by p.face,
            // not through the pointer in p.r.
            p.r = r;
        }
    final_render_running = running;
    write_picture(img, name);
    return img;
}
