// Our final images against POV-Ray 3.7's of the same generated scene: Lambert materials, a point and a
// parallel light with full shadows and one mirror, exported by our scene writer with the same camera,
// rendered by both without antialiasing into linear 8-bit files. Away from a one-pixel band around
// silhouettes and shadow edges the two must agree to a few levels, ours no brighter on average, with the
// same coverage. Our integer light sums truncate: about one level and a half per light and one per
// reflection darker than the exact value, which the means below show.
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "decoded_picture.h"
#include "final_run_fixture.h"
#include "pov_scene.h"
#include "render/background.h"
#include "render/bsp_build.h"
#include "render/ray.h"
#include "render/final_render.h"
#include "render/ray_shading.h"
#include "scene/tree_lines.h"
#include "test_tracer.h"

namespace {

constexpr int width = 320, height = 240;
constexpr rgb_triple sky{30, 40, 50};

// A material of this diffuse colour and nothing else.
int32_t lambert(const char* name, rgb_triple c) {
    shading s = build_shade(c);
    s.specular = s.reflection = s.transmission = s.glow = {0, 0, 0};
    db_shading_flags(s);
    return build_material(name, s);
}

int32_t mirror(const char* name) {
    shading s = build_shade({0, 0, 0});
    s.specular = s.transmission = s.glow = {0, 0, 0};
    s.reflection = {255, 255, 255};
    db_shading_flags(s);
    return build_material(name, s);
}

void add_light(uint8_t kind, const vec3& pos, const vec3& target, rgb_triple colour) {
    built_light l;
    l.kind = kind;
    l.pos = pos;
    l.target = target;
    l.colour = colour;
    l.shadow_density = 1;
    l.shadows = true;
    build_light(l);
}

int channel(pixel32 p, int c) { return c == 0 ? p.r : c == 1 ? p.g : p.b; }

class pov_compare_test : public final_run_test {
protected:
    void SetUp() override {
        final_run_test::SetUp();
        rt_clear_normal_cache();
        bg_top = bg_bottom = sky;
        bg_prepare_gradient();
        cur_render_settings.raytracing = 1;
        cur_render_settings.shadows = 1;
    }
    void TearDown() override {
        bsp_free();
        final_run_test::TearDown();
    }
    // Ours, read back by ImageMagick.
    decoded_picture ours(const char* name, int w, int h) {
        settings(w, h, render_type_plain_targa, 0, name);
        render_run(nullptr, 0);
        EXPECT_TRUE(alerts().empty());
        EXPECT_EQ(render_abort, 0);
        auto p = magick_decode(name, false, w, h);
        EXPECT_TRUE(p);
        return p ? *p : decoded_picture{};
    }
    struct agreement {
        double mean[3] = {0, 0, 0}; // mean absolute difference per channel
        double bias[3] = {0, 0, 0}; // mean of ours minus POV-Ray
        double mirror_bias = 0;     // of the red channel on the mirror
        int64_t counted = 0, coverage_differs = 0;
    };
    // Both renders of the current scene away from the band around silhouettes and shadow edges: the faces
    // seen from our primary rays, the shadows from our render without them.
    agreement compare(const char* tag, int32_t first_mirror_face) {
        const std::string t = tag;
        const decoded_picture lit = ours((t + "_ours.tga").c_str(), width, height);
        cur_render_settings.shadows = 0;
        const decoded_picture unshadowed = ours((t + "_unshadowed.tga").c_str(), width, height);
        cur_render_settings.shadows = 1;
        const decoded_picture pov = theirs((t + "_pov.tga").c_str(), width, height);
        const traced_image faces = tracer_render(width, height, t + "_faces");
        auto face_at = [&](int x, int y) { return faces.at(x, height - 1 - y).face; };
        auto shadowed = [&](int x, int y) { return !(lit.at(x, y) == unshadowed.at(x, y)); };
        std::vector<uint8_t> band(size_t(width) * height, 0);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) {
                        const int u = x + dx, v = y + dy;
                        if (u < 0 || v < 0 || u >= width || v >= height) continue;
                        if (face_at(u, v) != face_at(x, y) || shadowed(u, v) != shadowed(x, y))
                            band[size_t(y) * width + x] = 1;
                    }
        agreement a;
        int64_t on_mirror = 0;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                if (band[size_t(y) * width + x]) continue;
                const int32_t f = face_at(x, y);
                const pixel32 p = pov.at(x, y);
                const bool pov_background = p.r == sky.red && p.g == sky.green && p.b == sky.blue;
                // The mirror may show the background itself.
                if (f < first_mirror_face && (f < 0) != pov_background) ++a.coverage_differs;
                ++a.counted;
                for (int c = 0; c < 3; ++c) {
                    const int d = channel(lit.at(x, y), c) - channel(p, c);
                    a.mean[c] += std::abs(d);
                    a.bias[c] += d;
                }
                if (f >= first_mirror_face) {
                    a.mirror_bias += channel(lit.at(x, y), 0) - channel(p, 0);
                    ++on_mirror;
                }
            }
        for (int c = 0; c < 3; ++c) {
            a.mean[c] /= double(std::max<int64_t>(a.counted, 1));
            a.bias[c] /= double(std::max<int64_t>(a.counted, 1));
        }
        a.mirror_bias /= double(std::max<int64_t>(on_mirror, 1));
        std::printf("%s: mean absolute difference %.2f %.2f %.2f, ours minus POV-Ray %.2f %.2f %.2f over %lld "
                    "pixels, on the mirror (red) %.2f\n",
                    tag, a.mean[0], a.mean[1], a.mean[2], a.bias[0], a.bias[1], a.bias[2],
                    static_cast<long long>(a.counted), a.mirror_bias);
        return a;
    }
    decoded_picture theirs(const char* name, int w, int h) {
        EXPECT_TRUE(pov_write_scene("scene.pov", w, h));
        const pov_result r = pov_render("scene.pov", name, w, h);
        EXPECT_EQ(r.status, 0) << read_file(std::string(name) + ".log");
        auto p = magick_decode(name, false, w, h);
        EXPECT_TRUE(p);
        return p ? *p : decoded_picture{};
    }
};

} // namespace

TEST_F(pov_compare_test, povray_writes_linear_values_on_a_flat_patch) {
    if (!pov_installed() || !tool_installed("/usr/bin/convert")) GTEST_SKIP() << "POV-Ray or ImageMagick missing";
    // A white square facing the camera, lit at 60 degrees from its normal: half the light.
    const int32_t m = lambert("patch", {255, 255, 255});
    build_quad(m, {-50, -50, 0}, {50, -50, 0}, {50, 50, 0}, {-50, 50, 0});
    build_finish();
    add_light(LIGHT_DIRECTIONAL, {0, std::sqrt(3.0) * 100, -100}, {0, 0, 0}, {255, 255, 255});
    cam_eye = {0, 0, -200};
    cam_target = {0, 0, 0};
    cam_up = {0, 1, 0};
    cam_focal_angle = 20;
    const decoded_picture p = theirs("patch.tga", 64, 48);
    const decoded_picture q = ours("ours_patch.tga", 64, 48);
    for (int c = 0; c < 3; ++c) {
        // 127.5 exactly: a gamma-encoded file would hold about 186.
        EXPECT_NEAR(channel(p.at(32, 24), c), 127.5, 0.5);
        // Ours by the integer rule, ((trunc(cos x 256) x 255) >> 8) x 255 >> 8: 126 at a cosine of 0.5, one
        // less when the unit light direction makes it a hair smaller.
        EXPECT_NEAR(channel(q.at(32, 24), c), 126, 1);
    }
}

TEST_F(pov_compare_test, our_final_image_agrees_with_povray_away_from_edges) {
    if (!pov_installed() || !tool_installed("/usr/bin/convert")) GTEST_SKIP() << "POV-Ray or ImageMagick missing";
    const int32_t floor = lambert("floor", {170, 170, 170});
    const int32_t wall = lambert("wall", {170, 120, 80});
    const int32_t cube = lambert("cube", {60, 160, 220});
    const int32_t tower = lambert("tower", {180, 170, 60});
    const int32_t glass = mirror("mirror");
    build_quad(floor, {-40, 0, -40}, {-40, 0, 40}, {40, 0, 40}, {40, 0, -40});
    build_quad(wall, {-40, 0, 16}, {40, 0, 16}, {40, 30, 16}, {-40, 30, 16});
    build_quad(wall, {-16, 0, -40}, {-16, 0, 40}, {-16, 30, 40}, {-16, 30, -40});
    build_box(cube, {-5, 0, -3}, {-1, 4, 1});
    build_box(tower, {2, 0, 3}, {5, 9, 6});
    const int32_t first_mirror_face = vm_last(scene_face_array) + 1;
    build_quad(glass, {7, 0.5, -6}, {11, 0.5, 3}, {11, 7, 3}, {7, 7, -6});
    build_finish();
    add_light(LIGHT_POINT, {3, 16, -9}, {0, 0, 0}, {170, 170, 170});
    add_light(LIGHT_DIRECTIONAL, {-12, 18, -14}, {0, 0, 0}, {90, 90, 90});
    cam_eye = {-2, 9, -24};
    cam_target = {1, 3, 2};
    cam_up = {0, 1, 0};
    cam_focal_angle = 55;

    const agreement both = compare("both_lights", first_mirror_face);
    ASSERT_GT(both.counted, int64_t(width) * height / 2);
    EXPECT_EQ(both.coverage_differs, 0);
    for (int c = 0; c < 3; ++c) {
        EXPECT_LE(both.mean[c], 3.0) << "channel " << c;
        EXPECT_LE(both.bias[c], 0.0) << "channel " << c;
    }
    // Each light alone: what one light's truncation costs.
    for (int32_t k = 0; k < 2; ++k) {
        light_table[size_t(1 - k)].flags &= uint8_t(~LIGHT_ON);
        const agreement one = compare(k == 0 ? "point_light" : "parallel_light", first_mirror_face);
        light_table[size_t(1 - k)].flags |= LIGHT_ON;
        EXPECT_EQ(one.coverage_differs, 0);
        for (int c = 0; c < 3; ++c) EXPECT_LE(one.bias[c], 0.0) << "channel " << c;
    }
}
