// The background: the reflection map and the background image read from pictures that netpbm writes,
// their lookups by direction and by picture position, the sharing of one file's rows, and the gradients.
#include "render/background.h"

#include <dirent.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "app/atmosphere.h"
#include "app/scene_reset.h"
#include "core/paged_array.h"
#include "core/strings.h"
#include "render/camera.h"
#include "render/final_render.h"
#include "render/pixel_reshade.h"
#include "render/ray.h"
#include "render/render_progress.h"
#include "render/render_run.h"
#include "render/visibility.h"
#include "tests/shading/picture_fixture.h"
#include "ui/platform/platform.h"
#include "ui/platform/test_input.h"

namespace {

constexpr double no_number = std::numeric_limits<double>::quiet_NaN();

// One colour per pixel of a 4 x 3 picture.
uint32_t colour_at(int x, int y) { return uint32_t(40 + x * 50) << 16 | uint32_t(30 + y * 90) << 8 | uint32_t(x * 16 + y); }

int open_descriptors() {
    int n = 0;
    if (DIR* d = opendir("/proc/self/fd")) {
        while (readdir(d)) ++n;
        closedir(d);
    }
    return n;
}

class background_test : public picture_fixture {
protected:
    void SetUp() override {
        picture_fixture::SetUp();
        if (!have("pamtotga") || !have("tgatoppm")) GTEST_SKIP() << "netpbm is not installed";
        write_ppm("env.ppm", 4, 3, colour_at);
        ASSERT_EQ(run("/usr/bin/pamtotga -rgb -norle env.ppm > up.tga"), 0);
        write_top_down("up.tga", "down.tga", 4, 3);
        picture = referee("up.tga");
        ASSERT_EQ(picture.width, 4);
        const rgb_picture other = referee("down.tga");
        ASSERT_EQ(other.bytes, picture.bytes) << "netpbm reads both row orders as one picture";
    }
    void TearDown() override {
        bg_free_maps();
        mem_free(refmap_name);
        mem_free(bgmap_name);
        refmap_name = bgmap_name = nullptr;
        picture_fixture::TearDown();
    }

    // netpbm writes Targa files bottom row first: the same picture top row first, with its descriptor bit.
    static void write_top_down(const std::string& from, const std::string& to, int w, int h) {
        std::string b = read_file(from);
        const size_t start = 18 + uint8_t(b[0]), row = size_t(w) * 3;
        std::string rows;
        for (int r = h - 1; r >= 0; --r) rows += b.substr(start + size_t(r) * row, row);
        b.replace(start, rows.size(), rows);
        b[17] = char(b[17] | 0x20);
        write_file(to, b);
    }

    // The picture's pixel, x from the left and y from the top.
    rgb_triple at(int x, int y) const {
        const uint8_t* p = picture.at(x, y);
        return {p[0], p[1], p[2]};
    }

    static rgb_triple looked_up(void (*lookup)(ray*), vec3 d, int px = 0, int py = 0) {
        ray r{};
        r.dir = d;
        r.px = px;
        r.py = py;
        lookup(&r);
        return r.colour;
    }

    rgb_picture picture;
};

} // namespace

// Found by argument lookup from inside the test macros.
static bool operator==(const rgb_triple& a, const rgb_triple& b) {
    return a.red == b.red && a.green == b.green && a.blue == b.blue;
}
static std::ostream& operator<<(std::ostream& o, const rgb_triple& c) {
    return o << "(" << c.red << " " << c.green << " " << c.blue << ")";
}

TEST_F(background_test, reflected_rays_read_the_picture_by_direction_in_both_row_orders) {
    for (const char* file : {"up.tga", "down.tga"}) {
        SCOPED_TRACE(file);
        bg_load_refmap(file);
        ASSERT_EQ(refmap_loaded, 1);
        EXPECT_EQ(refmap_image.bottom_up, std::string(file) == "up.tga");
        EXPECT_EQ(refmap_image.last_column, 3);
        EXPECT_EQ(refmap_image.row_figure, 2);
        // Every row of the store, bottom first.
        for (int r = 0; r < 3; ++r)
            for (int x = 0; x < 4; ++x) {
                const uint8_t* p = bg_map_row(refmap_image, r) + x * 3;
                EXPECT_EQ((rgb_triple{p[0], p[1], p[2]}), at(x, 2 - r)) << x << "," << r;
            }
        const struct {
            vec3 d;
            int x, y; // the pixel of the picture, y from the top
        } cases[] = {
            {{0, 1, 0}, 1, 0},          // straight up: the top row
            {{0, -1, 0}, 1, 2},         // straight down: the bottom row
            {{0, 0, 1}, 1, 1},          // along +z: the middle column
            {{0, 0, -1}, 3, 1},         // along -z: the last column ...
            {{-0.0, 0, -1}, 0, 1},      // ... or the first
            {{0, 2, 0}, 1, 0},          // longer than 1: still inside
            {{0, -2, 0}, 1, 2},
            {{no_number, no_number, no_number}, 0, 2},    // row 0, column 0
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << c.d.x << " " << c.d.y << " " << c.d.z);
            EXPECT_EQ(looked_up(bg_refmap_colour, c.d), at(c.x, c.y));
        }
        // The background image by direction once a ray was reflected; its rows scale by the row count.
        bg_load_bgmap(file);
        ASSERT_EQ(bgmap_loaded, 1);
        reshade_state.refl_depth = 1;
        for (const auto& c : cases) EXPECT_EQ(looked_up(bg_ray_colour, c.d), at(c.x, c.y));
        reshade_state.refl_depth = 0;
    }
    EXPECT_TRUE(alerts().empty());
}

TEST_F(background_test, one_file_as_both_maps_is_read_once_and_outlives_either) {
    bg_load_refmap("up.tga");
    ASSERT_EQ(std::remove("up.tga"), 0);
    bg_load_bgmap("up.tga"); // nothing is read: the file is gone
    ASSERT_EQ(bgmap_loaded, 1);
    EXPECT_EQ(bgmap_image.rows, refmap_image.rows);
    EXPECT_EQ(bgmap_image.rows->users, 2);
    EXPECT_EQ(bgmap_image.row_figure, 3);
    EXPECT_STREQ(bgmap_name, "up.tga");
    EXPECT_NE(bgmap_image.row_buffer, refmap_image.row_buffer);

    // A new reflection map leaves the background image its rows.
    write_ppm("other.ppm", 2, 2, [](int, int) { return 0x010203u; });
    ASSERT_EQ(run("/usr/bin/pamtotga -rgb other.ppm > other.tga"), 0);
    bg_load_refmap("other.tga");
    EXPECT_NE(bgmap_image.rows, refmap_image.rows);
    EXPECT_EQ(bgmap_image.rows->users, 1);
    reshade_state.refl_depth = 1;
    EXPECT_EQ(looked_up(bg_ray_colour, {0, 1, 0}), at(1, 0));
    reshade_state.refl_depth = 0;
    EXPECT_EQ(looked_up(bg_refmap_colour, {0, 1, 0}), (rgb_triple{1, 2, 3}));

    // Only names equal byte for byte share.
    bg_load_bgmap("OTHER.tga");
    EXPECT_NE(bgmap_image.rows, refmap_image.rows);
    bg_load_bgmap("other.tga");
    EXPECT_EQ(bgmap_image.rows, refmap_image.rows);
    // Reloading the one that shares, then freeing both: the sanitizer sees nothing freed twice or kept.
    bg_load_bgmap("down.tga");
    EXPECT_EQ(refmap_image.rows->users, 1);
    bg_free_maps();
    EXPECT_EQ(refmap_loaded + bgmap_loaded, 0);
    EXPECT_EQ(refmap_image.rows, nullptr);
    EXPECT_EQ(bgmap_image.rows, nullptr);
    EXPECT_STREQ(refmap_name, "other.tga") << "the names stay";
    EXPECT_STREQ(bgmap_name, "down.tga");
    EXPECT_TRUE(alerts().empty());
}

TEST_F(background_test, a_map_that_cannot_be_used_gives_its_alert_and_the_previous_one_stays) {
    write_file("junk.tga", "not a picture at all, but long enough to be read as a header of one");
    make_folder("sub");
    write_file("sub/up.tga", read_file("up.tga"));
    bg_load_refmap("up.tga");
    bg_load_bgmap("down.tga");
    map_rows* const rows[2] = {refmap_image.rows, bgmap_image.rows};
    const struct {
        void (*load)(const char*);
        const char* name;
        int alert;
    } cases[] = {
        {bg_load_refmap, "missing.tga", 8}, {bg_load_bgmap, "missing.tga", 7},
        {bg_load_refmap, "junk.tga", 9},    {bg_load_bgmap, "junk.tga", 9},
        {bg_load_refmap, "sub/up.tga", 8},  {bg_load_bgmap, "../up.tga", 7},
        {bg_load_refmap, "", 8},
    };
    const int descriptors = open_descriptors();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        alerts().clear();
        c.load(c.name);
        EXPECT_EQ(alerts(), std::vector<int>{c.alert});
        EXPECT_EQ(open_descriptors(), descriptors) << "the file is closed";
        EXPECT_EQ(refmap_image.rows, rows[0]);
        EXPECT_EQ(bgmap_image.rows, rows[1]);
        EXPECT_EQ(refmap_loaded + bgmap_loaded, 2);
        EXPECT_STREQ(refmap_name, "up.tga");
        EXPECT_STREQ(bgmap_name, "down.tga");
    }
    // Any letter case finds the file.
    alerts().clear();
    bg_load_refmap("UP.TGA");
    EXPECT_TRUE(alerts().empty());
    EXPECT_STREQ(refmap_name, "UP.TGA");
}

TEST_F(background_test, rows_longer_than_a_page_read_whole) {
    write_ppm("wide.ppm", 6000, 2, [](int x, int y) { return uint32_t(x * 7 + y) & 0xffffff; });
    ASSERT_EQ(run("/usr/bin/pamtotga -rgb wide.ppm > wide.tga"), 0);
    const rgb_picture want = referee("wide.tga");
    ASSERT_EQ(want.width, 6000);
    bg_load_refmap("wide.tga");
    ASSERT_EQ(refmap_loaded, 1);
    EXPECT_GT(refmap_image.rows->chunks, 1);
    for (int r = 0; r < 2; ++r)
        EXPECT_EQ(0, std::memcmp(bg_map_row(refmap_image, r), want.at(0, 1 - r), 6000 * 3)) << r;
}

// ---- The background image by picture position

struct position_case {
    const char* name;
    bool final_render;
    bool subwindow;
    int bottom_up;         // final renders: the grid mirrored for the output file
    view_rect window;      // the sub-window (final renders: already scaled)
    int px, py;            // the ray's pixel, row 0 at the bottom
    int x, y;              // the picture's pixel, y from the top; -1 for black
};

void PrintTo(const position_case& c, std::ostream* o) { *o << c.name; }

class background_position : public background_test, public ::testing::WithParamInterface<position_case> {};

TEST_P(background_position, stretches_the_picture_over_the_view) {
    const position_case& c = GetParam();
    bg_load_bgmap("down.tga");
    ASSERT_EQ(bgmap_loaded, 1);
    view_width = 8;
    view_height = 6;
    // A final render at antialias level 1 of a 4 x 3 picture: 7 x 5 samples, a grid of 3 x 3.
    final_full_width = 7;
    final_full_height = 5;
    final_grid_width = final_grid_height = 3;
    final_render_running = c.final_render;
    final_output_bottom_up = c.bottom_up;
    view_subwindow_on = c.subwindow;
    view_subwindow = c.window;
    const rgb_triple want = c.x < 0 ? rgb_triple{0, 0, 0} : at(c.x, c.y);
    EXPECT_EQ(looked_up(bg_ray_colour, {0, 1, 0}, c.px, c.py), want);
    final_render_running = 0;
}

INSTANTIATE_TEST_SUITE_P(
    cases, background_position,
    ::testing::Values(
        // column x * 3 / 8, row y * 3 / 6
        position_case{"view_corner", false, false, 0, {}, 0, 0, 0, 2},
        position_case{"view_top_right", false, false, 0, {}, 7, 5, 2, 0},
        position_case{"view_middle", false, false, 0, {}, 5, 3, 1, 1},
        // column trunc(3 (2 + 8 x / 8) / 8), row trunc(3 (6 y / 6 + 6 - 6 - 0) / 6)
        position_case{"subwindow_corner", false, true, 0, {6, 8, 2, 0}, 0, 0, 0, 2},
        position_case{"subwindow_last_column_is_black", false, true, 0, {6, 8, 2, 0}, 7, 0, -1, -1},
        // column trunc(3 (4 + 4 x / 8) / 8), row trunc(3 (3 y / 6 + 6 - 3 - 0) / 6)
        position_case{"subwindow_quarter", false, true, 0, {3, 4, 4, 0}, 7, 5, 2, 0},
        position_case{"subwindow_quarter_low", false, true, 0, {3, 4, 4, 0}, 0, 0, 1, 1},
        // column (x + 2) x 3 / 7; row p x 3 / 5 with p = y + 5 - 0 - 3, or 5 - 1 - y mirrored
        position_case{"final", true, false, 0, {3, 3, 2, 0}, 2, 2, 1, 0},
        position_case{"final_corner", true, false, 0, {3, 3, 2, 0}, 0, 0, 0, 1},
        position_case{"final_mirrored", true, false, 1, {3, 3, 2, 0}, 0, 0, 0, 0},
        position_case{"final_mirrored_top", true, false, 1, {3, 3, 2, 0}, 2, 2, 1, 1},
        position_case{"final_last_column_is_black", true, false, 0, {3, 3, 2, 0}, 5, 0, -1, -1},
        position_case{"final_above_the_picture_is_black", true, false, 0, {3, 3, 2, 0}, 0, 3, -1, -1}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Without a background image

TEST_F(background_test, gradients_and_the_uniform_colour) {
    bg_top = {200, 100, 50};
    bg_bottom = {0, 100, 255};
    bg_up = {0, 1, 0};
    cam_dir = {0, 0, -1};
    bg_prepare_gradient();
    ASSERT_EQ(bg_uniform, 0);
    const rgb_triple even{(200 * 127 >> 8) + 0, (100 * 127 >> 8) + (100 * 127 >> 8), (50 * 127 >> 8) + (255 * 127 >> 8)};
    const struct {
        double pow, level;
        vec3 d;
        rgb_triple want;
    } cases[] = {
        {1, 0, {0, 1.0 / 3, 0}, bg_top},
        {1, 0, {0, -1.0 / 3, 0}, bg_bottom},
        {1, 0, {5, 0, 9}, even},
        {1, 0, {0, 7, 0}, bg_top},
        // The power gradient: the bottom colour at the level, the top more than 1 away.
        {2, 0, {1, 0, 0}, bg_bottom},
        {2, 0.25, {0, 0.25, 0}, bg_bottom},
        {2, 0, {0, -1.5, 0}, bg_top},
        // w = 0.5: the bottom weighs 0.25 (63), the top 0.75 (191).
        {2, 0, {0, 0.5, 0}, {(200 * 191 >> 8) + 0, (100 * 191 >> 8) + (100 * 63 >> 8), (50 * 191 >> 8) + (255 * 63 >> 8)}},
        // A direction of no number mixes nothing.
        {2, 0, {no_number, 0, 0}, {0, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.pow << " " << c.d.x << " " << c.d.y << " " << c.d.z);
        bg_pow = c.pow;
        bg_level = c.level;
        EXPECT_EQ(looked_up(bg_ray_colour, c.d), c.want);
    }

    bg_bottom = bg_top;
    bg_level = 5;
    bg_prepare_gradient();
    EXPECT_EQ(bg_uniform, 1);
    EXPECT_EQ(bg_level, 0) << "every preparation puts the horizon back at 0";
    EXPECT_EQ(looked_up(bg_ray_colour, {no_number, no_number, no_number}), bg_top);

    atm_enabled = 1;
    atm_colour = {9, 8, 7};
    EXPECT_EQ(looked_up(bg_ray_colour, {0, 1, 0}), atm_colour);
    // An image is seen through the atmosphere's colour.
    bg_load_bgmap("up.tga");
    EXPECT_EQ(looked_up(bg_ray_colour, {0, 1, 0}), at(0, 2));
    atm_enabled = 0;
}

TEST_F(background_test, the_gradient_preparation_gives_the_side_and_the_horizon_angle) {
    const struct {
        vec3 dir, up;
        vec3 side;
        int angle;
    } cases[] = {
        {{0, 0, -1}, {0, 1, 0}, {-1, 0, 0}, 90},
        {{0, 0, -1}, {-1, 0, 0}, {-1, 0, 0}, 0},
        // A dot product a little above 1 is still an angle.
        {{0, 0, -1}, {-1.0000001, 0, 0}, {-1, 0, 0}, 0},
        // The side's length by the fast inverse square root is a little below 1, the angle a little below 180.
        {{0, 0, -1}, {1, 0, 0}, {-1, 0, 0}, 179},
        // Along the x axis either way the side is across the view.
        {{1, 0, 0}, {0, 1, 0}, {0, -1, 0}, 179},
        {{-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, 179},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.dir.x << " " << c.up.x);
        cam_dir = c.dir;
        bg_up = c.up;
        bg_prepare_gradient();
        EXPECT_NEAR(bg_side.x, c.side.x, 1e-7);
        EXPECT_NEAR(bg_side.y, c.side.y, 1e-7);
        EXPECT_NEAR(bg_side.z, c.side.z, 1e-7);
        EXPECT_EQ(bg_horizon_angle, c.angle);
    }
}

TEST_F(background_test, the_scene_reset_frees_the_maps_and_keeps_their_names) {
    bg_load_refmap("up.tga");
    bg_load_bgmap("up.tga");
    app_scene_reset();
    EXPECT_EQ(refmap_loaded + bgmap_loaded, 0);
    EXPECT_EQ(refmap_image.rows, nullptr);
    EXPECT_EQ(bgmap_image.rows, nullptr);
    EXPECT_STREQ(refmap_name, "up.tga");
    EXPECT_STREQ(bgmap_name, "up.tga");
}

TEST_F(background_test, a_final_render_refreshes_its_progress_at_most_once_a_second) {
    ASSERT_TRUE(plat_start({plat_backend_choice::headless, plat_font_choice::builtin, 64, 48}));
    final_render_running = 1;
    test_advance_ms(1500);
    looked_up(bg_ray_colour, {0, 1, 0});
    const uint32_t refreshed = plat_run_ms();
    EXPECT_EQ(render_progress_last, refreshed);
    test_advance_ms(1000);
    looked_up(bg_ray_colour, {0, 1, 0});
    EXPECT_EQ(render_progress_last, refreshed) << "not more than 1000 ms later";
    test_advance_ms(1);
    looked_up(bg_ray_colour, {0, 1, 0});
    EXPECT_EQ(render_progress_last, refreshed + 1001);
    final_render_running = 0;
    plat_stop();
}
