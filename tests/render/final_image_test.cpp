// Final renders of built scenes through the scan-line renderer and the ray shading: the alpha channel, a
// resumed render against an uninterrupted one, and a switch changed in the middle of a render.
#include <cstdlib>
#include <string>
#include <vector>

#include "decoded_picture.h"
#include "final_run_fixture.h"
#include "render/background.h"
#include "render/bsp_build.h"
#include "render/pixel_reshade.h"
#include "render/ray.h"
#include "render/final_render.h"
#include "render/ray_shading.h"
#include "scene/tree_lines.h"

namespace {

// Runs complete renders through render_run with the real ray shading and checks the pixels in the
// written file or those handed to the row observer. The fixture's SetUp fixes a uniform sky and a
// camera, each test adds its scene and calls settings, and render_run does the rest. The observer
// sees each row as it is finished, so a test can use it to stop a render or change an option at an
// exact row.
constexpr rgb_triple sky{20, 30, 40};

// Leaves only the plain surface colour, so no highlight, reflection or glow disturbs the expected
// values. The flags are computed after the channels are cleared and before the material is built
// from them.
int32_t lambert(const char* name, rgb_triple c) {
    shading s = build_shade(c);
    s.specular = s.reflection = s.transmission = s.glow = {0, 0, 0};
    db_shading_flags(s);
    return build_material(name, s);
}

class final_image_test : public final_run_test {
protected:
    // The base class resets the render state, so the changes here come after it. The gradient is
    // prepared once both ends are set; equal ends make the sky one colour in every row.
    void SetUp() override {
        final_run_test::SetUp();
        rt_clear_normal_cache();
        bg_top = bg_bottom = sky;
        bg_prepare_gradient();
        cam_eye = {0, 6, -20};
        cam_target = {0, 2, 0};
        cam_up = {0, 1, 0};
        cam_focal_angle = 50;
    }
    void TearDown() override {
        // The tree goes first, because the base class shuts the paged memory down.
        bsp_free();
        final_run_test::TearDown();
    }
    // A floor, a cube on it and a parallel light with full shadows: flat faces of even colour.
    void cube_scene() {
        build_quad(lambert("floor", {200, 200, 200}), {-30, 0, -30}, {-30, 0, 30}, {30, 0, 30}, {30, 0, -30});
        build_box(lambert("cube", {60, 160, 220}), {-3, 0, -3}, {3, 6, 3});
        build_finish();
        built_light l;
        l.kind = LIGHT_DIRECTIONAL;
        l.pos = {-10, 20, -12};
        l.colour = {230, 230, 230};
        l.shadow_density = 1;
        // Shadows need both this and the render setting below.
        l.shadows = true;
        build_light(l);
        cur_render_settings.shadows = 1;
    }
};

} // namespace

TEST_F(final_image_test, alpha_is_255_where_the_background_shows_and_0_on_objects) {
    if (!tool_installed("/usr/bin/convert")) GTEST_SKIP() << "ImageMagick is not installed";
    build_box(lambert("cube", {60, 160, 220}), {-3, 0, -3}, {3, 6, 3});
    build_finish();
    settings(80, 60, render_type_targa, 1);
    render_run(nullptr, 0);
    ASSERT_TRUE(alerts().empty());
    auto p = magick_decode("image.tga", false, 80, 60);
    ASSERT_TRUE(p);
    // The top left corner shows sky, and (40, 40), a little below the centre, lies on the cube.
    EXPECT_EQ(p->at(0, 0).a, 255);
    EXPECT_EQ(p->at(0, 0).r, sky.red);
    EXPECT_EQ(p->at(40, 40).a, 0);
    EXPECT_NE(p->at(40, 40).r, sky.red);
}

TEST_F(final_image_test, a_resumed_render_equals_an_uninterrupted_one_but_in_its_first_row) {
    cube_scene();
    settings(80, 400, render_type_plain_targa, 0, "whole.tga");
    render_run(nullptr, 0);
    ASSERT_TRUE(alerts().empty());
    const auto whole = complete_rows_of("whole.tga");
    ASSERT_EQ(whole.size(), 400u);

    // Stopped after 120 rows, then resumed.
    rows.clear();
    render_row_observer = [this](const pixel32* row, int count) {
        rows.emplace_back(row, row + count);
        // The stop is asked for while row 120 is handed over; that row is still written, so the
        // file holds exactly 120 complete rows.
        if (rows.size() == 120) render_abort = 1;
        return 1;
    };
    settings(80, 400, render_type_plain_targa, 0, "part.tga");
    render_run(nullptr, 0);
    ASSERT_EQ(complete_rows_of("part.tga").size(), 120u);
    render_row_observer = nullptr;
    render_resume = 1;
    // The same size and file name again, so that the second run continues the partial file.
    settings(80, 400, render_type_plain_targa, 0, "part.tga");
    render_run(nullptr, 0);
    ASSERT_TRUE(alerts().empty());
    const auto resumed = complete_rows_of("part.tga");
    ASSERT_EQ(resumed.size(), 400u);
    for (size_t j = 0; j < 400; ++j)
        for (size_t x = 0; x < 80; ++x) {
            const pixel32 a = resumed[j][x], b = whole[j][x];
            // Index 120 is the first row the resumed run makes. It may differ by up to 4 in each
            // colour channel, while all other rows must match exactly, alpha included.
            if (j == 120) {
                // The top row of its own render is shaded exactly where the other interpolated.
                EXPECT_LE(std::abs(a.r - b.r), 4) << x;
                EXPECT_LE(std::abs(a.g - b.g), 4) << x;
                EXPECT_LE(std::abs(a.b - b.b), 4) << x;
            } else {
                ASSERT_EQ(a, b) << x << "," << j;
            }
        }
}

TEST_F(final_image_test, ray_tracing_switched_on_during_a_render_shows_in_the_mirror_from_the_next_row) {
    // A mirror filling the view reflects a red wall behind the camera only when rays are traced.
    shading s = build_shade({0, 0, 0});
    s.specular = s.transmission = s.glow = {0, 0, 0};
    s.reflection = {255, 255, 255};
    db_shading_flags(s);
    // The mirror is 25 from the eye, where the view is about 12 wide to each side, so 40 fills it.
    // A reflected ray travels 70 to the wall, where the view is about 33 wide to each side, well
    // inside the wall's 80.
    build_quad(build_material("mirror", s), {-40, -40, 5}, {40, -40, 5}, {40, 40, 5}, {-40, 40, 5});
    build_quad(lambert("wall", {220, 40, 40}), {-80, -80, -40}, {80, -80, -40}, {80, 80, -40}, {-80, 80, -40});
    build_finish();
    built_light l;
    l.kind = LIGHT_DIRECTIONAL;
    // The light shines towards -z, onto the side of the wall that the mirror sees.
    l.pos = {0, 0, 0};
    l.target = {0, 0, -40};
    build_light(l);
    cam_eye = {0, 0, -20};
    cam_target = {0, 0, 0};
    settings(40, 30, render_type_plain_targa);
    // Replaces the fixture's observer, so it has to collect the rows itself.
    render_row_observer = [this](const pixel32* row, int count) {
        rows.emplace_back(row, row + count);
        // Asked for after the tenth row, so rows 0 to 9 stay black and row 10 is the first to show
        // the wall.
        if (rows.size() == 10) render_set_option(0, 1);
        return 1;
    };
    render_run(nullptr, 0);
    ASSERT_EQ(rows.size(), 30u);
    for (size_t j = 0; j < 30; ++j) {
        const pixel32 centre = rows[j][20];
        if (j < 10)
            EXPECT_LT(centre.r, 20) << j;
        else
            EXPECT_GT(centre.r, 150) << j;
    }
    // The switch reaches the settings of the running render but leaves the view's own ray tracing
    // off.
    EXPECT_EQ(cur_render_settings.raytracing, 1);
    EXPECT_EQ(view_raytracing, 0);
}
