// The bundled sample: its option file and database read by our own readers give the scene they describe,
// and the final render of its camera writes a picture that netpbm reads.
#include <cstring>
#include <set>
#include <string>

#include "app/atmosphere.h"
#include "render/background.h"
#include "render/bsp_build.h"
#include "render/ray.h"
#include "render/ray_shading.h"
#include "render/visibility.h"
#include "scene/command_file.h"
#include "scene/open_queue.h"
#include "tests/app/sample_copy_fixture.h"
#include "tests/render/decoded_picture.h"
#include "tests/render/final_run_fixture.h"

namespace {


// Reads the bundled room through the option-file reader and checks the global tables it fills,
// then runs the final render and decodes the picture written. Both tests start from the scene that
// SetUp loads, with the normal cache cleared before the load. Materials are looked up by name, so
// the checks do not depend on their order in the table.
class sample_room_test : public final_run_test {
protected:
    void SetUp() override {
        final_run_test::SetUp();
        rt_clear_normal_cache();
        read_sample_room(folder());
    }
    void TearDown() override {
        bsp_free();
        final_run_test::TearDown();
    }
    // Returns the first material whose name matches exactly, case included, or -1 when there is
    // none.
    static int32_t material_named(const char* name) {
        for (int32_t i = 0; i < material_count; ++i)
            if (std::strcmp(material_table[size_t(i)].name, name) == 0) return i;
        return -1;
    }
};

TEST_F(sample_room_test, the_option_file_loads_the_room_its_camera_and_its_render_settings) {
    EXPECT_TRUE(alerts().empty());
    ASSERT_EQ(material_count, 7);
    for (const char* name : {"Floor", "Walls", "Ceiling", "Table", "Column", "Mirror", "Glass"})
        EXPECT_GE(material_named(name), 0) << name;
    EXPECT_EQ(material_table[size_t(material_named("Floor"))].tree->kind, 'c');
    const material& glass = material_table[size_t(material_named("Glass"))];
    EXPECT_TRUE(glass.flags & MAT_TRANSPARENT);
    EXPECT_TRUE(glass.flags & MAT_NO_SHADOW);
    EXPECT_TRUE(material_table[size_t(material_named("Mirror"))].flags & MAT_REFLECTIVE);
    EXPECT_EQ(material_table[size_t(material_named("Column"))].smooth_threshold, 0.5);

    // Only the column's faces are smooth; the window wall's hole made more triangles than its outline.
    int smooth = 0, walls = 0;
    for (int32_t f = 0; f < scene_face_count; ++f) {
        // Faces live in paged memory, so each record is fetched by its index and its pointer is
        // used only within the same turn of the loop.
        auto* rec = vm_elem<scene_face>(scene_face_array, f);
        if (rec->flags & FACE_SMOOTH) {
            ++smooth;
            // With each smooth face tied to this material, the count of 32 below is a count of
            // column faces alone.
            EXPECT_EQ(rec->material, material_named("Column"));
        }
        if (rec->material == material_named("Walls")) ++walls;
    }
    EXPECT_EQ(smooth, 32);
    // Three plain walls of two triangles and two more for the window wall's outline would give 8,
    // so a hole that was really cut must give more.
    EXPECT_GT(walls, 3 * 2 + 2);

    // Stops the test here when the count is wrong, since the entries are indexed next.
    ASSERT_EQ(light_count, 3);
    EXPECT_EQ(light_table[0].kind, LIGHT_POINT);
    EXPECT_TRUE(light_table[0].flags & LIGHT_ATTEN);
    EXPECT_EQ(light_table[0].atten_far, 850.0);
    EXPECT_EQ(light_table[1].kind, LIGHT_SPOT);
    EXPECT_EQ(light_table[2].kind, LIGHT_DIRECTIONAL);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(light_table[size_t(i)].shadows, 1) << i;

    EXPECT_EQ(cam_eye.z, 30.0);
    EXPECT_EQ(cam_target.z, 480.0);
    EXPECT_EQ(cam_focal_angle, 60.0);
    // The option file has to reach two sets of switches: these view globals and the current render
    // settings checked further down.
    EXPECT_EQ(view_raytracing, 1);
    EXPECT_EQ(view_shadows, 1);
    EXPECT_EQ(view_transparency, 1);
    EXPECT_EQ(ambient.red, 30);
    EXPECT_FALSE(bg_uniform);
    EXPECT_EQ(atm_enabled, 0);
    // The final render's output name follows from this one: the next test expects room.tga.
    EXPECT_STREQ(cur_render_settings.name.data(), "room");
    EXPECT_EQ(cur_render_settings.width, 640);
    EXPECT_EQ(cur_render_settings.height, 480);
    EXPECT_EQ(cur_render_settings.antialias, 1);
    EXPECT_EQ(cur_render_settings.shadows, 1);
    EXPECT_EQ(cur_render_settings.transparency, 1);
    EXPECT_EQ(cur_render_settings.raytracing, 1);
}

TEST_F(sample_room_test, its_final_render_writes_room_tga_that_netpbm_reads_in_many_colours) {
    if (!tool_installed("/usr/bin/tgatoppm")) GTEST_SKIP() << "netpbm is not installed";
    render_run(nullptr, 0);
    EXPECT_TRUE(alerts().empty());
    EXPECT_EQ(out_name(), "room.tga");
    auto p = netpbm_decode("room.tga", false, false);
    // Ends the test when decoding failed, because p is dereferenced below.
    ASSERT_TRUE(p);
    EXPECT_EQ(p->width, 640);
    EXPECT_EQ(p->height, 480);
    // The checker, the walls, the table and the column are lit apart: many colours, none of them taking
    // most of the picture.
    std::set<uint32_t> colours;
    // Packs the three channels into one number so that the set keeps each colour once: 200, 60, 40
    // becomes 0xC83C28.
    for (const pixel32& c : p->pixels) colours.insert(uint32_t(c.r) << 16 | uint32_t(c.g) << 8 | c.b);
    EXPECT_GT(colours.size(), 200u);
}

} // namespace
