// The command-file language: keyword matching, the reading run, the stack of pending files and the three
// readers.
#include "scene/command_file.h"

#include <cstring>
#include <filesystem>

#include "app/slide_show.h"
#include "app/viewpoints.h"
#include "command_file_fixture.h"
#include "core/folders.h"
#include "core/program.h"
#include "render/bsp_build.h"
#include "render/camera.h"
#include "render/pixel_reshade.h"
#include "render/ray_shading.h"
#include "render/render_settings.h"
#include "render/visibility.h"
#include "ui/itf_file.h"
#include "ui/itf_windows.h"
#include "ui/platform/text.h"

namespace {

// Exact comparison is enough here: the tests write small whole numbers, which a double holds
// without rounding.
bool same(const vec3& a, const vec3& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

// The keyword a word selects in a table, or "" for none.
std::string selected(const option_keyword* table, const char* word) {
    // The word keeps its leading dash or slash while the table's keywords have none. A negative
    // row means that nothing fits.
    const int row = opt_match_keyword(table, word);
    return row < 0 ? "" : table[row].keyword;
}

using command_file_reading = command_file_test;

TEST_F(command_file_reading, the_tables_hold_their_rows_in_order) {
    // The counts and the end rows pin the tables' order, which is part of the language: an
    // abbreviation goes to the first row it fits, so a row inserted or moved can change what
    // existing files mean.
    EXPECT_EQ(opt_keyword_count(option_keywords), 52);
    EXPECT_EQ(opt_keyword_count(installer_option_keywords), 51);
    EXPECT_EQ(opt_keyword_count(render_keywords), 9);
    EXPECT_EQ(opt_keyword_count(slide_keywords), 2);
    EXPECT_STREQ(option_keywords[0].keyword, "ambiant");
    EXPECT_STREQ(option_keywords[51].keyword, "win_small_font");
    EXPECT_EQ(option_keywords[21].handler, option_keywords[22].handler); // mac_folder, shaders_folder
    // The render table's rows share the handlers of the main table.
    for (int i = 0; render_keywords[i].keyword; ++i) {
        // Matching expects the leading dash, so it is put back before the name is looked up in the
        // main table.
        const int row = opt_match_keyword(option_keywords, ("-" + std::string(render_keywords[i].keyword)).c_str());
        ASSERT_GE(row, 0);
        EXPECT_EQ(render_keywords[i].handler, option_keywords[row].handler) << render_keywords[i].keyword;
    }
    EXPECT_EQ(opt_keyword_table(), option_keywords);
    use_installer();
    EXPECT_EQ(opt_keyword_table(), installer_option_keywords);
}

// A word fits a row when it is the beginning of its keyword, in upper or lower case, and the first
// such row wins. So -ref gives refmap in the main table but reflex in the other two, -refr passes
// on to refrac, and a lone dash fits everything and takes the first row. A word longer than the
// keyword, such as -ambiantx, fits nothing.
TEST_F(command_file_reading, abbreviations_select_the_first_row_that_fits) {
    struct {
        const option_keyword* table;
        const char* word;
        const char* keyword;
    } const cases[] = {
        {option_keywords, "-a", "ambiant"},          {option_keywords, "-at", "atm_on"},
        {option_keywords, "-b", "big"},              {option_keywords, "-d", "dbfile"},
        {option_keywords, "-e", "eye"},              {option_keywords, "-m", "mac_folder"},
        {option_keywords, "-o", "option-file"},      {option_keywords, "-p", "picker_mode"},
        {option_keywords, "-r", "raytracing"},       {option_keywords, "-re", "render_raytracing"},
        {option_keywords, "-ref", "refmap"},         {option_keywords, "-refr", "refrac"},
        {option_keywords, "-res", "resolution"},     {option_keywords, "-s", "shaders_folder"},
        {option_keywords, "-shad", "shaders_folder"}, {option_keywords, "-shado", "shadows"},
        {option_keywords, "-t", "taille"},           {option_keywords, "-w", "wait"},
        {option_keywords, "-i", "itf"},              {option_keywords, "-itfn", "itfnum"},
        {option_keywords, "-", "ambiant"},           {option_keywords, "/resol", "resolution"},
        {option_keywords, "-FOCAL-ANGLE", "focal-angle"}, {option_keywords, "-ambiantx", ""},
        {option_keywords, "-video_etr_step_value", ""},
        {render_keywords, "-r", "render_raytracing"}, {render_keywords, "-re", "render_raytracing"},
        {render_keywords, "-ref", "reflex"},         {render_keywords, "-refr", "refrac"},
        {render_keywords, "-eye", ""},               {slide_keywords, "-d", "delay"},
        {slide_keywords, "-TE", "text"},
        {installer_option_keywords, "-a", "acam"},   {installer_option_keywords, "-ref", "reflex"},
        {installer_option_keywords, "-win_s", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(selected(c.table, c.word), c.keyword) << c.word;
}

TEST_F(command_file_reading, a_slash_word_holding_a_path_is_a_file_name) {
    // A dash makes a keyword whatever follows it. A slash does so only when no second slash or
    // file name turns the word into a path.
    for (const char* word : {"-eye", "/eye", "/", "-", "-a.b"}) EXPECT_TRUE(opt_is_keyword(word)) << word;
    for (const char* word : {"/home/u/plan.db", "/plan.db", "/b/x", "plan.db", ""}) EXPECT_FALSE(opt_is_keyword(word)) << word;

    // "/b" would select "big"; as the start of a path it names a file and runs nothing.
    write_file("plan.db", "0\n");
    const std::string absolute = path("plan.db");
    // The text starts with -wait because a file that begins with a bare word is not read. The
    // options placed after each file name show that reading goes on along the same line, whether
    // or not the file was found.
    read_text("-wait\n/b/plan.db -bsp_depth 3\n" + absolute + " -shadows\n");
    EXPECT_EQ(bsp_split_limit, 2);
    EXPECT_EQ(bsp_depth_limit, 3);
    EXPECT_EQ(view_shadows, 1);
    EXPECT_EQ(queued(), std::vector<std::string>{absolute});
    // Alert 10 carries the name of a file that could not be found. The existing plan.db is queued
    // and raises none.
    EXPECT_EQ(g_alerts, (std::vector<alert_seen>{{10, "/b/plan.db"}}));
}

TEST_F(command_file_reading, a_keyword_takes_effect_once_per_run) {
    // The later occurrence's line is skipped, and only its line: several keywords may share one.
    read_text("-eye 1 1 1\n-eye 2 2 2\n-target 3 3 3\n-reflex 2\n-reflex 5 -refrac 3\n-antialias 2\n");
    EXPECT_TRUE(same(cam_eye, {1, 1, 1}));
    EXPECT_TRUE(same(cam_target, {3, 3, 3}));
    // The second -reflex drops the rest of its line, so -refrac 3 is never seen and the refraction
    // depth keeps its initial 6. The -antialias on the following line is read as usual.
    EXPECT_EQ(cur_render_settings.reflection_depth, 2);
    EXPECT_EQ(cur_render_settings.refraction_depth, 6);
    EXPECT_EQ(cur_render_settings.antialias, 2);

    // A keyword alone on its line, skipped as unknown or used, leaves the next line alone, whatever the
    // line ends.
    for (const std::string end : {"\n", "\r\n", "\r"}) {
        // Both switches are cleared for each line ending; otherwise the first round's values would
        // satisfy the later ones.
        view_shadows = view_raytracing = 0;
        // The second -wait is already used and -unknown_flag fits no row. Each stands directly
        // before a switch, so skipping one line too many would lose -shadows or -raytracing.
        read_text("-wait" + end + "-wait" + end + "-shadows" + end + "-unknown_flag" + end + "-raytracing" + end);
        EXPECT_EQ(view_shadows, 1);
        EXPECT_EQ(view_raytracing, 1);
    }

    // The next run starts afresh.
    read_text("-eye 4 4 4");
    EXPECT_TRUE(same(cam_eye, {4, 4, 4}));
}

TEST_F(command_file_reading, itf_and_mpov_and_their_abbreviations_repeat) {
    make_folder(path("sh1"));
    make_folder(path("sh2"));
    const std::string sh2 = path("sh2");
    // The exemption follows the word as written and not the row it selects. The words -m and -
    // also begin mpov or itf, so they repeat although they select mac_folder and ambiant. The word
    // -itfn begins neither, so it counts once.
    read_text("-i 1 10 0 0 0 1\n-it 2 20 0 0 0 1\n-itf 3 30 0 0 0 1\n-itfn 4\n-itfn 5\n"
              "-m 0 \"" + path("sh1") + "\"\n-m 0 \"" + sh2 + "\"\n- 1 2 3\n- 4 5 6\n");
    EXPECT_EQ(itf_placements[1].x, 10);
    EXPECT_EQ(itf_placements[2].x, 20);
    EXPECT_EQ(itf_placements[3].x, 30);
    // The first -itfn holds and the second is skipped as used.
    EXPECT_EQ(itf_number, 4);
    // Both -m lines ran, so the later folder is the one in force; in the same way the second lone
    // dash leaves 4 in the ambient colour.
    EXPECT_EQ(folder_shaders.path, sh2);
    EXPECT_EQ(ambient.red, 4);
}

TEST_F(command_file_reading, a_file_that_begins_with_a_bare_word_is_not_read) {
    // The scene file really exists, so the empty queue below comes from the refusal to read the
    // command file and not from a missing scene.
    write_file("room.db", "0\n");
    read_text("room.db -eye 1 2 3\n");
    EXPECT_TRUE(same(cam_eye, {0, 0, -200}));
    EXPECT_EQ(queued(), std::vector<std::string>{});
    // A comment line does not count as the first word. Once the file has begun with a keyword, a
    // bare name later on is queued as a scene.
    read_text("# a title line\n-eye 1 2 3 room.db\n");
    EXPECT_TRUE(same(cam_eye, {1, 2, 3}));
    EXPECT_EQ(queued(), std::vector<std::string>{"room.db"});
}

TEST_F(command_file_reading, named_option_files_are_read_after_the_file_that_names_them) {
    folder_document = folder_rec{folder(), 0, true};
    write_file("inner.opt", "-eye 9 9 9\n-vup 0 0 1\n");
    // The inner file is named first but waits until the outer one ends. Both belong to one run, so
    // -eye is used up by then and 9 9 9 is skipped, while -vup, not yet seen, still takes effect.
    write_file("outer.opt", "-option-file inner.opt\n-eye 1 1 1\n");
    opt_push_file("outer.opt");
    opt_read_files(2);
    EXPECT_TRUE(same(cam_eye, {1, 1, 1}));
    EXPECT_TRUE(same(cam_up, {0, 0, 1}));
    EXPECT_EQ(option_file_stack.count, 0);
    // The outer file was the first with options, and the nested one does not replace it.
    EXPECT_STREQ(scene_opt_name.data(), "outer.opt");
}

TEST_F(command_file_reading, the_stack_reads_the_last_pushed_first_and_holds_ten) {
    // Runs one step past the limit on purpose: f0 to f9 fill the ten places and f10 finds the
    // stack full.
    for (int i = 0; i <= option_file_stack_max; ++i) {
        const std::string name = "f" + std::to_string(i) + ".cmd";
        write_file(name, "-itf " + std::to_string(i) + " 1 1 1 1 1\n-itfnum " + std::to_string(i) + "\n");
        opt_push_file(name.c_str());
    }
    EXPECT_EQ(option_file_stack.count, option_file_stack_max);
    opt_read_files(1);
    for (int i = 0; i < option_file_stack_max; ++i) EXPECT_EQ(itf_placements[i].state, 2) << i;
    // Placement 10 is untouched because f10.cmd was dropped when it was pushed; the files already
    // waiting were not displaced.
    EXPECT_EQ(itf_placements[10].state, 0);
    // The whole stack is one run in which itfnum counts once, so the number left is that of
    // f9.cmd, the last one pushed.
    EXPECT_EQ(itf_number, 9); // read first
}

TEST_F(command_file_reading, a_missing_file_is_reported_and_the_next_one_read) {
    // No line end after the number: the end of the file has to finish the last argument too.
    write_file("good.cmd", "-itfnum 6");
    opt_push_file("good.cmd");
    // Pushed last and so tried first: the failure must not end the run before good.cmd is reached.
    opt_push_file("gone.cmd");
    opt_read_files(1);
    EXPECT_EQ(g_alerts, (std::vector<alert_seen>{{10, "gone.cmd"}}));
    EXPECT_EQ(itf_number, 6);
}

TEST_F(command_file_reading, import_files_are_queued_unread) {
    // The content would be valid as a command file, so itf_number staying 0 proves that the file
    // was queued without being read.
    write_file("plan.dxf", "-itfnum 3\n");
    opt_push_file("plan.dxf");
    opt_read_files(1);
    EXPECT_EQ(queued(), std::vector<std::string>{"plan.dxf"});
    EXPECT_EQ(itf_number, 0);
}

TEST_F(command_file_reading, the_scene_option_file_is_the_first_option_file_with_options) {
    write_file("notes.opt", "# nothing but a comment\n");
    write_file("start.cmd", "-wait\n");
    write_file("room.opt", "-wait\n");
    write_file("hall.opt", "-wait\n");
    // Pushed in reverse, so they are read as notes.opt, start.cmd, room.opt, hall.opt. The first
    // holds no option, the second is not an option file, the third is remembered and the fourth
    // comes too late.
    for (const char* name : {"hall.opt", "room.opt", "start.cmd", "notes.opt"}) opt_push_file(name);
    opt_read_files(1);
    EXPECT_STREQ(scene_opt_name.data(), "room.opt");

    // A name that does not fit the field is not remembered cut: the cut name is another file.
    scene_opt_name[0] = 0;
    // Two folder levels of 150 characters each, because common file systems limit a single name to
    // 255. Together they make a path of more than 300.
    const std::string deep = std::string(150, 'a') + "/" + std::string(150, 'b');
    make_folder(path(deep));
    write_file(deep + "/far.opt", "-wait\n");
    opt_push_file((deep + "/far.opt").c_str());
    opt_read_files(1);
    EXPECT_STREQ(scene_opt_name.data(), "");
}

TEST_F(command_file_reading, the_installer_reads_its_own_table) {
    use_installer();
    folder_document = folder_rec{folder(), 0, true};
    write_file("plan.dxf", "-itfnum 3\n");
    // The installer takes most of these keywords with all their arguments and applies nothing. The
    // checks below find the language and the nested file as the settings that did take effect.
    read_text("-acam name 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 1 2 3 1.5 2.5 3.5 4.5\n"
              "-eye 1 2 3\n-def_langue 1\n-win_big_font Face 20 9\n-render_shadows\n"
              "-mpov \"V\" 1 1 1 2 2 2 0 1 0 0 0 0 3 0 0 0 50 0\n-taille 640 480\n-option-file plan.dxf\n");
    // No alert means that the arguments of the ignored keywords were read past correctly and none
    // was left over to be taken for something else.
    EXPECT_EQ(g_alerts, std::vector<alert_seen>{});
    EXPECT_TRUE(same(cam_eye, {0, 0, -200}));
    EXPECT_EQ(viewpoint_table.count, 0);
    EXPECT_EQ(language_table.current, 1);
    EXPECT_EQ(fonts_set, 0);
    EXPECT_EQ(cur_render_settings.shadows, 0);
    EXPECT_EQ(view_width, 192);
    // No import test in the installer: the named file was read as a command file.
    EXPECT_EQ(itf_number, 3);
    EXPECT_EQ(queued(), std::vector<std::string>{});
}

// ---- Render-options files

TEST_F(command_file_reading, a_render_options_file_fills_the_given_record_only) {
    // Here a repeated keyword counts again, so 640 480 replaces 320 200. The bare plan.db and
    // -eye, which is not in the render table, are passed over without an alert, and -r is short
    // for render_raytracing.
    write_file("render.opt", "-resolution 320 200\n-resolution 640 480\nplan.db\n-eye 1 2 3\n-AntiAlias 2\n"
                             "-output \"final shot.tga\"\n-r\n");
    render_settings record;
    render_settings_init(&record);
    // A value the file does not mention, set apart from the initial one to show that the record is
    // changed field by field and not rebuilt.
    record.type = 3;
    const render_settings before = cur_render_settings;
    ASSERT_EQ(opt_read_render_settings("render.opt", &record), 1);
    EXPECT_EQ(record.width, 640);
    EXPECT_EQ(record.height, 480);
    EXPECT_EQ(record.antialias, 2);
    EXPECT_EQ(record.raytracing, 1);
    EXPECT_STREQ(record.name.data(), "final shot.tga");
    EXPECT_EQ(record.type, 3);
    EXPECT_EQ(record.refraction_depth, 6);
    // The render keywords share their handlers with the main table, where they set
    // cur_render_settings. This checks that nothing of the file is left behind there when another
    // record is filled.
    EXPECT_EQ(std::memcmp(&before, &cur_render_settings, sizeof before), 0);
    EXPECT_TRUE(same(cam_eye, {0, 0, -200}));
    EXPECT_EQ(g_alerts, std::vector<alert_seen>{});

    // The settings in force may be the record itself.
    ASSERT_EQ(opt_read_render_settings("render.opt", &cur_render_settings), 1);
    EXPECT_EQ(cur_render_settings.width, 640);
}

TEST_F(command_file_reading, a_render_options_file_that_cannot_be_read_changes_nothing) {
    render_settings record;
    render_settings_init(&record);
    const render_settings before = record;
    // A null name or a null record is refused with 0 and no alert; the single alert below belongs
    // to the absent file.
    EXPECT_EQ(opt_read_render_settings(nullptr, &record), 0);
    EXPECT_EQ(opt_read_render_settings("render.opt", nullptr), 0);
    EXPECT_EQ(opt_read_render_settings("absent.opt", &record), 0);
    EXPECT_EQ(g_alerts, (std::vector<alert_seen>{{10, "absent.opt"}}));

    use_installer();
    write_file("render.opt", "-resolution 320 200\n");
    // The installer reports success for a file it can open, yet the record stays as it was.
    EXPECT_EQ(opt_read_render_settings("render.opt", &record), 1);
    EXPECT_EQ(std::memcmp(&before, &record, sizeof before), 0);
}

// ---- Slide files

TEST_F(command_file_reading, a_slide_file_sets_the_delay_and_caption) {
    // Unlike a command file, a slide file may begin with a bare word. The line -d -1 leaves the
    // delay at 7, and the unknown -speed is passed over without an alert.
    write_file("slide.cmd", "slides\n-delay 7\n-d -1\n-TEXT 2\n-speed 9\n");
    EXPECT_EQ(opt_read_slide_file("slide.cmd"), 1);
    EXPECT_EQ(slide_delay, 7);
    EXPECT_EQ(slide_caption_mode, 2);
    EXPECT_EQ(opt_read_slide_file(nullptr), 0);
    EXPECT_EQ(opt_read_slide_file("none.cmd"), 0);
    EXPECT_EQ(g_alerts, (std::vector<alert_seen>{{10, "none.cmd"}}));
}

// ---- The defaults file

TEST_F(command_file_reading, the_defaults_file_sets_a_first_start) {
    namespace fs = std::filesystem;
    const fs::path source = fs::path(QUILVAR_SOURCE_DIR) / "resources";
    make_folder(path("res/shaders"));
    // The program's own defaults file is copied into the test folder, so the values checked below
    // are those it ships with, and a change to that file has to be matched here.
    fs::copy_file(source / "Quilvar.def", path("res/Quilvar.def"));
    fs::copy_file(source / "quilvar.res", path("res/quilvar.res"));
    // Something else in force, so that every setting is seen to be made.
    view_width = 640;
    cur_render_settings.reflection_depth = 3;
    cur_render_settings.refraction_depth = 1;
    // Values other than the 7 and 2 expected later, so that a keyword missing from the defaults
    // file would show.
    bsp_set_depth(3);
    bsp_set_split(9);
    itf_number = 4;

    opt_push_file(g_profile.defaults_file);
    opt_read_files(5);
    EXPECT_EQ(g_alerts, std::vector<alert_seen>{});
    EXPECT_EQ(cur_render_settings.reflection_depth, 1);
    EXPECT_EQ(cur_render_settings.refraction_depth, 6);
    EXPECT_STREQ(text_fonts.big.face, "Arial");
    EXPECT_EQ(text_fonts.big.height, 16);
    EXPECT_EQ(text_fonts.big.width, 6);
    EXPECT_STREQ(text_fonts.small.face, "Arial");
    EXPECT_EQ(text_fonts.small.height, 12);
    EXPECT_EQ(text_fonts.small.width, 5);
    EXPECT_EQ(fonts_set, 1);
    EXPECT_EQ(language_table.current, 0);
    EXPECT_EQ(view_width, 192);
    EXPECT_EQ(view_height, 144);
    EXPECT_EQ(folder_shaders.path, path("res/shaders"));
    EXPECT_TRUE(folder_shaders.flag);
    EXPECT_EQ(bsp_depth_limit, 7);
    EXPECT_EQ(bsp_split_limit, 2);
    EXPECT_EQ(itf_number, 0);
    EXPECT_STREQ(scene_opt_name.data(), ""); // not an option file

    // Option files are known by the installation's extension list.
    EXPECT_EQ(file_is_option_file("villa.opt"), 1);
    EXPECT_EQ(file_is_option_file("quilvars.cmd"), 0);
    make_folder(path("doc"));
    write_file(path("doc/villa.opt"), "-eye 1 2 3\n");
    folder_document = folder_rec{path("doc"), 0, true};
    // The bare name is found through folder_document, set just above, and stored as it was pushed,
    // without the folder.
    opt_push_file("villa.opt");
    opt_read_files(2);
    EXPECT_STREQ(scene_opt_name.data(), "villa.opt");
    EXPECT_TRUE(same(cam_eye, {1, 2, 3}));
}

} // namespace
