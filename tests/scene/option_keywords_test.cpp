// What each option keyword sets, read from command files.
#include <cstring>
#include <functional>

#include "app/atmosphere.h"
#include "app/viewpoints.h"
#include "command_file_fixture.h"
#include "core/folders.h"
#include "render/background.h"
#include "render/bsp_build.h"
#include "render/camera.h"
#include "render/fog_boxes.h"
#include "render/pixel_reshade.h"
#include "render/ray_shading.h"
#include "render/render_settings.h"
#include "render/visibility.h"
#include "ui/colour_picker.h"
#include "ui/itf_file.h"
#include "ui/itf_windows.h"
#include "ui/platform/text.h"

namespace {

// Feeds command-file text to the option reader through read_text and checks the globals it leaves
// behind. The table test carries state from one text to the next, so a later entry can show that a
// refused value left an earlier one alone. The other tests follow single keywords into lists,
// tables and folders: fog boxes, viewpoints, picture names, the scene queue and folder records.
// Alerts are compared as pairs of number and text in g_alerts.
bool same(const rgb_triple& a, const rgb_triple& b) {
    return a.red == b.red && a.green == b.green && a.blue == b.blue;
}
bool same(const vec3& a, const vec3& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

// The check runs after its text has been read, so it sees the globals as they stand then, not as
// they were when the table was built.
struct keyword_case {
    const char* text;
    std::function<bool()> holds;
};

using option_keywords_test = command_file_test;

// Each line is read in a call of its own, in order; a line may rely on what the lines before it set.
TEST_F(option_keywords_test, each_line_produces_its_settings) {
    // The order of entries is part of the test: the 1 2 3 of -AMBIANT is what shows that -ambiantx
    // sets nothing. In the first entry -300 is held at -255 and "1." gives 255; for -atm_color 300
    // becomes 255, -5 becomes 0 and .5 gives 127, the half of 127.5 being dropped.
    const keyword_case cases[] = {
        // Colours: a value with a point and at most 1 is a fraction of 255; ambient offsets may be negative.
        {"-ambiant 10 -300 1.", [] { return same(ambient, {10, -255, 255}); }},
        {"-AMBIANT 1 2 3", [] { return same(ambient, {1, 2, 3}); }},
        {"-ambiantx 7 7 7\n-bgpow 3", [] { return same(ambient, {1, 2, 3}) && bg_pow == 3; }},
        {"- 4 5 6", [] { return same(ambient, {4, 5, 6}); }},
        {"-atm_color 300 -5 .5", [] { return same(atm_colour, {255, 0, 127}); }},
        {"-atm_on 5", [] { return atm_enabled == 1; }},
        {"-atm_on 0\n-atm_density 0", [] { return atm_enabled == 0; }},
        {"-atm_density 2", [] { return atm_enabled == 1 && atm_near == 0 && atm_far == -2; }},
        {"-atm_mini -1 -atm_maxi 40", [] { return atm_near == 0 && atm_far == 40; }},
        {"-atm_mini 9 -atm_maxi 0", [] { return atm_near == 9 && atm_far == 40; }},
        // Background.
        {"-bg 1 2 3", [] { return same(bg_top, {1, 2, 3}) && same(bg_bottom, {1, 2, 3}); }},
        {"-bgtop 9 8 7 -bgbot 6 5 4 -bgup 0 1 0 -bglevel 0.25",
         [] { return same(bg_top, {9, 8, 7}) && same(bg_bottom, {6, 5, 4}) && same(bg_up, {0, 1, 0}) && bg_level == 0.25; }},
        {"-bgmap sky.tga -refmap \"env map.tga\"",
         [] { return std::strcmp(bgmap_name, "sky.tga") == 0 && std::strcmp(refmap_name, "env map.tga") == 0; }},
        {"-bgmap other.tga", [] { return std::strcmp(bgmap_name, "other.tga") == 0; }},
        // Ray acceleration: clamped by its owner.
        {"-big", [] { return bsp_split_limit == 1; }},
        {"-bsp_depth 9 -bsp_split 500", [] { return bsp_depth_limit == 7 && bsp_split_limit == 100; }},
        {"-bsp_depth 1 -bsp_split 0", [] { return bsp_depth_limit == 2 && bsp_split_limit == 1; }},
        // Camera and the viewpoint the file defines.
        {"-eye 1 2 3 -target 4 5 6 -vup 0 0 1",
         [] {
             // The three keywords write twice: into the camera and into slot 0 of the viewpoint
             // table. The focal and pitch entries below go on changing that same slot.
             const viewpoint& v = viewpoint_table.slots[0];
             return same(cam_eye, {1, 2, 3}) && same(cam_target, {4, 5, 6}) && same(cam_up, {0, 0, 1}) &&
                    viewpoint_table.count == 1 && same(v.eye, {1, 2, 3}) && same(v.target, {4, 5, 6}) &&
                    same(v.up, {0, 0, 1});
         }},
        {"-focal-angle 0.5", [] { return cam_focal_angle == 50 && viewpoint_table.slots[0].focal == 50; }},
        {"-focal-angle 35", [] { return cam_focal_angle == 35 && viewpoint_table.slots[0].focal == 35; }},
        {"-pitch 90", [] { return cam_pitch == 90 * 0.017453293 && viewpoint_table.slots[0].pitch == cam_pitch; }},
        {"-mpov \"Hall view\" 1 2 3 4 5 6 0 1 0 7 8 9 2 11 12 0.5 40 13",
         [] {
             // Eye to target is (3, 3, 3), which at unit length is about 0.577 on each axis, hence
             // the range for dir.z. The line takes slot 1 and slot 0 stays current, because flags
             // 2 does not claim it as the 3 of a later test does.
             const viewpoint& v = viewpoint_table.slots[1];
             return viewpoint_table.count == 2 && std::strcmp(v.name.data(), "Hall view") == 0 &&
                    same(v.eye, {1, 2, 3}) && same(v.target, {4, 5, 6}) && same(v.up, {0, 1, 0}) &&
                    same(v.reserved_vec, {7, 8, 9}) && v.flags == 2 && v.reserved_int1 == 11 &&
                    v.reserved_int2 == 12 && v.pitch == 0.5 && v.focal == 40 && v.reserved_real == 13 &&
                    v.dir.z > 0.57 && v.dir.z < 0.58 && vp_editor_state.current_index == 0;
         }},
        // The interface.
        {"-itf 5 10 20 300 200 1 -itf 6 -1 -2 70000 4 0 -itf 300 1 1 1 1 1",
         [] {
             // The state is stored one higher than written: 1 becomes 2 and 0 becomes 1. Negative
             // positions are kept, a width of 70000 is held at 32767, and number 300 is passed
             // over without an alert.
             const itf_placement& a = itf_placements[5];
             const itf_placement& b = itf_placements[6];
             return a.x == 10 && a.y == 20 && a.width == 300 && a.height == 200 && a.state == 2 && b.x == -1 &&
                    b.y == -2 && b.width == 32767 && b.height == 4 && b.state == 1;
         }},
        {"-itfnum 2", [] { return itf_number == 2; }},
        {"-def_langue 1", [] { return language_table.current == 1; }},
        {"-def_langue 5", [] { return language_table.current == 1; }},
        {"-langue ENGLISH", [] { return language_table.current == 0; }},
        {"-langue Klingon", [] { return language_table.current == 0; }},
        {"-picker_mode 3", [] { return picker_mode == 3; }},
        {"-picker_mode 6", [] { return picker_mode == 3; }},
        {"-win_big_font \"Liberation Sans\" 18 7",
         [] { return std::strcmp(text_fonts.big.face, "Liberation Sans") == 0 && text_fonts.big.height == 18 && fonts_set == 1; }},
        {"-win_small_font \"A face whose name runs past its field\" 11 4",
         [] { return std::strcmp(text_fonts.small.face, "A face whose name runs past its") == 0 && text_fonts.small.width == 4; }},
        {"-win_small_font Huge 5000000 4", [] { return text_fonts.small.height == 11; }},
        // The view and the interactive render.
        {"-raytracing -shadows -transparency", [] { return view_raytracing == 1 && view_shadows == 1 && view_transparency == 1; }},
        {"-taille 200 150", [] { return view_width == 192 && view_height == 144; }},
        {"-taille 640 480", [] { return view_width == 640 && view_height == 480; }},
        {"-taille 1100 1030", [] { return view_width == 192 && view_height == 1024; }},
        {"-taille 31 7", [] { return view_width == 192 && view_height == 144; }},
        {"-subwindow 10 20 30 40",
         [] {
             // Giving the four numbers also switches the subwindow on; the next entry shows that a
             // zero width is stored and does not switch it off.
             return view_subwindow.x == 10 && view_subwindow.y == 20 && view_subwindow.width == 30 &&
                    view_subwindow.height == 40 && view_subwindow_on == 1;
         }},
        {"-subwindow 1 2 0 100", [] { return view_subwindow.width == 0 && view_subwindow.height == 100 && view_subwindow_on == 1; }},
        // The final render.
        {"-antialias 7", [] { return cur_render_settings.antialias == 3; }},
        {"-antialias -2", [] { return cur_render_settings.antialias == 0; }},
        {"-resol 640 480", [] { return cur_render_settings.width == 640 && cur_render_settings.height == 480; }},
        {"-resolution 0 40000", [] { return cur_render_settings.width == 1 && cur_render_settings.height == 32000; }},
        {"-render_raytracing -render_shadows -render_transparency -render_alpha -reflex 4 -refrac 9",
         [] {
             const render_settings& s = cur_render_settings;
             return s.raytracing && s.shadows && s.transparency && s.alpha && s.reflection_depth == 4 &&
                    s.refraction_depth == 9;
         }},
        {"-output \"my picture.tga\"", [] { return std::strcmp(cur_render_settings.name.data(), "my picture.tga") == 0; }},
        {"-output NIL", [] { return std::strcmp(cur_render_settings.name.data(), "my picture.tga") == 0; }},
        {"-nowait", [] { return render_wait == 0; }},
        {"-wait", [] { return render_wait == 1; }},
        // Arguments missing at the end of the text read as zeros.
        {"-resolution 320", [] { return cur_render_settings.width == 320 && cur_render_settings.height == 1; }},
        {"-eye", [] { return same(cam_eye, {0, 0, 0}); }},
    };
    // The -taille entries come down to a multiple of 16: 200 x 150 gives 192 x 144. A side out of
    // range, such as 1100 or 31, falls back to 192 or 144 and not to the 640 x 480 read before it.
    for (const keyword_case& c : cases) {
        SCOPED_TRACE(c.text);
        read_text(c.text);
        // A failure here does not stop the loop, so one broken setting can also show up in later
        // entries that build on it.
        EXPECT_TRUE(c.holds());
    }
    // Refused values, such as language 5, picker mode 6 or a font height of 5000000, are dropped
    // without an alert.
    EXPECT_EQ(g_alerts, std::vector<alert_seen>{});
}

// Each reading run adds at most one box: the keyword is not among the repeatable ones.
TEST_F(option_keywords_test, fog_box_from_its_corners_colour_and_density) {
    // The second line has no effect, since the keyword was already used in this run; the separate
    // call below starts a new run and adds the second box.
    read_text("-brou_boite 0 0 0 10 20 40 1 2 3 0.25\n-brou_boite 0 0 0 2 2 2 0 0 0 0.5");
    read_text("-brou_boite 0 0 0 1 1 1 0 0 0 1");
    ASSERT_NE(fog_boxes, nullptr);
    const fog_box& second = *fog_boxes; // newest first
    EXPECT_EQ(second.falloff, 0);
    ASSERT_NE(second.next, nullptr);
    const fog_box& first = *second.next;
    EXPECT_TRUE(same(first.min, {0, 0, 0}) && same(first.max, {10, 20, 40}));
    EXPECT_EQ(first.density, 0.25);
    // Here 1 / 0.25 - 1 is 3 and the smallest of 10, 20 and 40 is 10.
    EXPECT_EQ(first.falloff, 30); // (1 / 0.25 - 1) x the smallest extent
    EXPECT_EQ(first.colour, (std::array<int32_t, 3>{1, 2, 3}));
    // The list ending here shows that the box of density 0.5 was not made.
    EXPECT_EQ(first.next, nullptr);
    shade_fog_boxes_free();
}

TEST_F(option_keywords_test, a_current_viewpoint_line_replaces_the_one_the_keywords_define) {
    read_text("-eye 1 1 1\n-target 2 2 2\n-mpov \"Other\" 0 0 0 0 0 9 0 1 0 0 0 0 0 0 0 0 50 0\n"
              "-mpov \"Main\" 5 5 5 6 6 6 0 1 0 0 0 0 3 0 0 0 45 0\n");
    // Three definitions end in two slots. -eye and -target fill slot 0, "Other" with flags 0 goes
    // to slot 1, and "Main" with flags 3 overwrites slot 0 instead of being added. Both -mpov
    // lines count although they share a run.
    ASSERT_EQ(viewpoint_table.count, 2);
    EXPECT_STREQ(viewpoint_table.slots[0].name.data(), "Main");
    EXPECT_TRUE(same(viewpoint_table.slots[0].eye, {5, 5, 5}));
    EXPECT_STREQ(viewpoint_table.slots[1].name.data(), "Other");
    EXPECT_EQ(vp_editor_state.current_index, 0);
}

TEST_F(option_keywords_test, picture_names_must_be_plain_file_names) {
    read_text("-bgmap sky.tga\n-refmap env.tga");
    // A name with a folder in it, relative or absolute, is refused, and the name set by the first
    // run stays.
    read_text("-bgmap ../sky.tga\n-refmap /etc/env.tga");
    EXPECT_STREQ(bgmap_name, "sky.tga");
    EXPECT_STREQ(refmap_name, "env.tga");
    // Alert 7 belongs to -bgmap and 8 to -refmap, each with the name as written.
    EXPECT_EQ(g_alerts, (std::vector<alert_seen>{{7, "../sky.tga"}, {8, "/etc/env.tga"}}));
}

TEST_F(option_keywords_test, scene_files_named_by_bare_words_and_dbfile) {
    // Both files must exist to be queued; missing.db is not written and is reported instead.
    write_file("room.db", "0\n");
    write_file("hall.db", "0\n");
    read_text("-wait room.db missing.db ROOM.DB\n-dbfile hall.db\n-dbfile room.db\n");
    // The words after -wait are read as scene files. room.db is named three times, once in
    // capitals, but queued once, and the repeats raise no alert.
    EXPECT_EQ(queued(), (std::vector<std::string>{"room.db", "hall.db"}));
    EXPECT_EQ(g_alerts, (std::vector<alert_seen>{{10, "missing.db"}}));
    read_text("-dbfile gone.db");
    EXPECT_EQ(g_alerts.back(), (alert_seen{10, "gone.db"}));
}

TEST_F(option_keywords_test, folder_keywords_set_the_shaders_and_resource_folders) {
    make_folder(path("lib/shaders"));
    make_folder(path("ext/tree/deep"));
    // The place of this file decides the resource folder: the keyword names ext, and the folder
    // found is the one two levels down that holds it.
    write_file(path("ext/tree/deep/quilvar.res"), "");
    read_text("-shaders_folder 4 lib/shaders\n-extensions_folder 0 \"ext\"");
    EXPECT_EQ(folder_shaders.path, path("lib/shaders"));
    EXPECT_EQ(folder_shaders.number, 4);
    EXPECT_TRUE(folder_shaders.flag);
    EXPECT_EQ(folder_resource.path, path("ext/tree/deep"));

    // "mac_folder" is the older name of the same keyword; a folder that cannot be entered clears the setting.
    ASSERT_EQ(folder_enter(0, folder().c_str()), 1);
    // The test folder is entered first so that the relative name is tried from there. The earlier
    // folder is not kept as a fallback.
    read_text("-mac_folder 0 nowhere");
    EXPECT_FALSE(folder_shaders.flag);
    EXPECT_EQ(g_alerts, std::vector<alert_seen>{});
}

TEST_F(option_keywords_test, a_missing_option_file_is_reported_and_ends_nothing) {
    folder_document = folder_rec{folder(), 0, true};
    // The line after the missing file must still take effect, which the eye at 3 3 3 proves.
    EXPECT_EQ(run_to_end([] { read_text("-option-file absent.opt\n-eye 3 3 3"); }), std::nullopt);
    EXPECT_EQ(g_alerts, (std::vector<alert_seen>{{10, "absent.opt"}}));
    EXPECT_TRUE(same(cam_eye, {3, 3, 3}));
}

} // namespace
