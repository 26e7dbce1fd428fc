// The fixture of the final renderer's tests: a built scene seen from the reset camera (eye at z = -200
// looking along +z, 50 degrees across the wider side), a uniform background, and a shading stand-in that
// gives every material a flat colour (transparent ones also a pass colour) or a checker by hit position
// and logs every call.
#pragma once

#include <array>
#include <cmath>
#include <functional>
#include <vector>

#include "bench/support/final_picture.h"
#include "render/background.h"
#include "render/camera.h"
#include "render/final_render.h"
#include "render/ray.h"
#include "render/ray_shading.h"
#include "render/render_run.h"
#include "render/render_settings.h"
#include "built_scene_test.h"

struct shade_call {
    int32_t px, py, face;
    rgb_triple colour;
};

struct shading_stand_in {
    std::array<rgb_triple, material_table_size> colour{};
    std::array<rgb_triple, material_table_size> pass{};
    double checker_cell = 0; // above 0: white and black cells of this size in x and y
    std::vector<shade_call> calls;
    std::function<void(const ray&)> after; // runs after each call
};

inline shading_stand_in& stand_in() {
    static shading_stand_in s;
    return s;
}

inline void stand_in_shade(ray* r) {
    shading_stand_in& s = stand_in();
    const int32_t m = r->face->material;
    r->colour = s.colour[static_cast<size_t>(m)];
    r->pass_colour = s.pass[static_cast<size_t>(m)];
    if (s.checker_cell > 0) {
        const long cx = std::lround(std::floor(r->hit.x / s.checker_cell));
        const long cy = std::lround(std::floor(r->hit.y / s.checker_cell));
        const int32_t v = (cx + cy) % 2 == 0 ? 230 : 20;
        r->colour = {v, v, v};
    }
    s.calls.push_back({r->px, r->py, r->face_index, r->colour});
    if (s.after) s.after(*r);
}

class final_render_fixture : public built_scene_test {
protected:
    void SetUp() override {
        built_scene_test::SetUp();
        view_reset();
        render_settings_init(&cur_render_settings);
        stand_in() = shading_stand_in{};
        final_ray_shader = stand_in_shade;
        bg_top = bg_bottom = background;
        render_abort = 0;
        render_row_observer = nullptr;
        final_output_bottom_up = 0;
    }
    void TearDown() override {
        final_ray_shader = rt_shade_ray;
        render_row_observer = nullptr;
        final_render_running = 0;
        render_abort = 0;
        built_scene_test::TearDown();
    }

    static constexpr rgb_triple background{10, 20, 30};

    // A material the stand-in shades with this colour.
    static int32_t flat(rgb_triple c, rgb_triple pass = {0, 0, 0}) {
        const int32_t m = build_material("flat", c);
        stand_in().colour[static_cast<size_t>(m)] = c;
        stand_in().pass[static_cast<size_t>(m)] = pass;
        return m;
    }
    // A rectangle at depth z facing the camera.
    static void facing(int32_t m, double x0, double y0, double x1, double y1, double z) {
        build_quad(m, {x0, y0, z}, {x1, y0, z}, {x1, y1, z}, {x0, y1, z});
    }

    // Where a point at world depth z projects in a w x h grid of the reset camera, for a landscape picture
    // of that aspect, as a grid position (pixel centres at integers, rows from the bottom). Written from
    // the camera's geometry, not through the view's matrix.
    static double half_tangent() { return std::tan(25 * 3.14159265358979323846 / 180); }
    static double column_at(double x, double z, int w) {
        const double u = x / ((z + 200) * half_tangent());
        return (u + 1) * w * 0.5 - 0.5;
    }
    static double row_at(double y, double z, int h, double aspect) {
        const double v = y * aspect / ((z + 200) * half_tangent());
        return (v + 1) * h * 0.5 - 0.5;
    }

    // The world coordinates at depth z of a grid position, the inverse of the two above.
    static double x_at(double column, double z, int w) {
        return ((column + 0.5) * 2 / w - 1) * (z + 200) * half_tangent();
    }
    static double y_at(double row, double z, int h, double aspect) {
        return ((row + 0.5) * 2 / h - 1) * (z + 200) * half_tangent() / aspect;
    }
    // A rectangle facing the camera over these grid positions of a w x h grid of a landscape picture.
    static void facing_grid(int32_t m, double col0, double row0, double col1, double row1, double z, int w, int h,
                            double aspect) {
        facing(m, x_at(col0, z, w), y_at(row0, z, h, aspect), x_at(col1, z, w), y_at(row1, z, h, aspect), z);
    }

    // Every record of the pool is on its free list.
    template <class T>
    static bool all_returned(final_pool<T>& pool) {
        size_t n = 0;
        for (int32_t i = pool.free; i >= 0 && n <= pool.records.size(); i = pool.at(i).next) ++n;
        return n == pool.records.size();
    }

    static bool is_background(const pixel32& p) { return p.a == 255; }
    static bool same_colour(const pixel32& p, rgb_triple c) {
        return p.r == c.red && p.g == c.green && p.b == c.blue;
    }
};
