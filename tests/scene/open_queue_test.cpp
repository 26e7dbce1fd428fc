// Loading what the command files queued: databases in order, import files after them (a DXF import
// waiting in its options window holds the others back), the scene's box, the unset smoothing thresholds,
// the fog and the background pictures.
#include "scene/open_queue.h"

#include <string>
#include <vector>

#include "app/atmosphere.h"
#include "core/memory.h"
#include "core/strings.h"
#include "dxf_fixture.h"
#include "load_fixture.h"
#include "render/background.h"
#include "scene/command_file.h"
#include "scene/dxf_convert.h"
#include "scene/import.h"

namespace {

// Tests put names into the queue, load it, and then play the user's part at the options window:
// dxf_convert_file is its OK and opt_continue_queued_imports its closing. The window's import is
// the one named by import_source_path; those behind it are counted as waiting.
class open_queue_test : public load_fixture {
protected:
    // The queue, the import's names and the picture names are global and outlive a test. The
    // pictures' names are freed and set to null, so that no later test meets a freed pointer.
    void TearDown() override {
        // Every options window still open closes, and what waited for it with it.
        do opt_continue_queued_imports();
        while (opt_waiting_import_count() > 0);
        opt_continue_queued_imports(); // the last one's window too
        import_type = 0;
        import_source_path[0] = 0;
        mem_free(bgmap_name);
        mem_free(refmap_name);
        bgmap_name = refmap_name = nullptr;
        load_fixture::TearDown();
    }

    static std::vector<std::string> scene_file_names() {
        std::vector<std::string> names;
        for (int32_t i = 0; i < scene_file_count; ++i) names.emplace_back(scene_file_table[i].name);
        return names;
    }
    void queue(const std::vector<std::string>& names) {
        for (const std::string& n : names) opt_queue_scene_file(n.c_str());
    }
    // The triangle reaches from `at` to `at` + 1 on every axis, so a different shift gives each
    // database a box of its own.
    void database(const std::string& name, double at = 0) {
        write_file(path("doc/" + name), one_object_db(name, "", leaf_line(), at));
    }
    void drawing(const std::string& name) { write_file(path("doc/" + name), read_file(dxf_file("house.dxf"))); }
};

} // namespace

// Names are compared without regard to case and the first spelling is kept. Loading empties the
// queue.
TEST_F(open_queue_test, a_name_queued_twice_in_any_case_loads_once) {
    database("Plan.db");
    queue({"Plan.db", "plan.db", "PLAN.DB"});
    EXPECT_EQ(scene_queue.count, 1);
    EXPECT_EQ(opt_load_queued_scenes(), 0);
    EXPECT_EQ(scene_file_names(), std::vector<std::string>{"Plan.db"});
    EXPECT_EQ(scene_queue.count, 0);
}

TEST_F(open_queue_test, databases_load_in_order_before_the_dxf_options_window_opens) {
    for (const char* n : {"a.db", "b.db", "c.db"}) database(n);
    drawing("house.dxf");
    drawing("later.dxf");
    // The drawing stands second, yet the two databases behind it must load before its window
    // opens.
    queue({"a.db", "house.dxf", "b.db", "c.db"});
    EXPECT_EQ(opt_load_queued_scenes(), 0);
    EXPECT_EQ(scene_file_names(), (std::vector<std::string>{"a.db", "b.db", "c.db"}));
    EXPECT_STREQ(import_source_path.data(), "house.dxf");
    EXPECT_EQ(import_type, import_type_dxf);
    // The import in the window has left the waiting list, so it is not counted.
    EXPECT_EQ(opt_waiting_import_count(), 0);
    // Another command file's import while the window is open waits; it does not take the window's names.
    queue({"later.dxf"});
    opt_load_queued_scenes();
    EXPECT_STREQ(import_source_path.data(), "house.dxf");
    ASSERT_EQ(opt_waiting_import_count(), 1);
    EXPECT_STREQ(opt_waiting_import(0), "later.dxf");
    // The window closes without converting: the next import gets its window.
    opt_continue_queued_imports();
    EXPECT_STREQ(import_source_path.data(), "later.dxf");
    EXPECT_EQ(opt_waiting_import_count(), 0);
    // Neither drawing was converted, so only the three databases are loaded.
    EXPECT_EQ(scene_file_count, 3);
}

// A file that cannot be opened must not block the queue: it gives its alert and the next drawing
// gets the window.
TEST_F(open_queue_test, two_imports_of_one_queue_are_both_converted_each_under_its_own_name) {
    drawing("one.dxf");
    drawing("two.dxf");
    queue({"gone.dxf", "one.dxf", "two.dxf"});
    opt_load_queued_scenes();
    // The missing file opened no window; the first drawing has it.
    EXPECT_EQ(alerts(), std::vector<int>{10});
    EXPECT_STREQ(import_source_path.data(), "one.dxf");
    ASSERT_EQ(opt_waiting_import_count(), 1);
    ASSERT_EQ(dxf_convert_file(), 1); // the window's OK
    opt_continue_queued_imports();
    EXPECT_STREQ(import_source_path.data(), "two.dxf");
    ASSERT_EQ(dxf_convert_file(), 1);
    opt_continue_queued_imports();
    EXPECT_EQ(scene_file_names(), (std::vector<std::string>{"one.qvl", "two.qvl"}));
    // The end of a material range is exclusive: the second drawing's materials begin at the index
    // where the first one's end.
    EXPECT_EQ(scene_file_table[0].end_material, scene_file_table[1].first_material);
    EXPECT_EQ(opt_waiting_import_count(), 0);
}

// With nothing loaded the box stays inside out. The two databases reach from -5 to -4 and from 7
// to 8, so together they span -5 to 8 on every axis.
TEST_F(open_queue_test, the_scene_box_spans_every_object_and_stays_reset_without_one) {
    opt_load_queued_scenes();
    EXPECT_EQ(scene_bbox, (std::array<double, 6>{1e30, 1e30, 1e30, -1e30, -1e30, -1e30}));
    database("low.db", -5);
    database("high.db", 7);
    queue({"low.db", "high.db"});
    opt_load_queued_scenes();
    EXPECT_EQ(scene_bbox, (std::array<double, 6>{-5, -5, -5, 8, 8, 8}));
}

// Only the value -1 means unset and becomes 1. The -0.5 stays, so a test for "below 0" would be
// wrong here.
TEST_F(open_queue_test, an_unset_smoothing_threshold_becomes_one) {
    const std::string objects = "3\n##-P 0 -1 1\n#\"unset\"\ne 1 1 1 0 0 0 0 0 0 0 0 0 6 1\n"
                                "##-P 0 0.5 1\n#\"set\"\ne 1 1 1 0 0 0 0 0 0 0 0 0 6 1\n"
                                "##-P 0 -0.5 1\n#\"negative\"\ne 1 1 1 0 0 0 0 0 0 0 0 0 6 1\n";
    write_file(path("doc/t.db"), objects + "3\n0 0 0\n1 0 0\n0 1 0\n0\n3\np 0 3 0 1 2\np 1 3 0 1 2\np 2 3 0 1 2\n0\n");
    queue({"t.db"});
    opt_load_queued_scenes();
    ASSERT_EQ(material_count, 3);
    EXPECT_EQ(material_table[0].smooth_threshold, 1.0);
    EXPECT_EQ(material_table[1].smooth_threshold, 0.5);
    EXPECT_EQ(material_table[2].smooth_threshold, -0.5);
}

TEST_F(open_queue_test, the_fog_is_off_after_an_option_file_turned_it_on) {
    database("a.db");
    write_file(path("doc/a.opt"), "-atm_on 1\n-dbfile \"a.db\"\n");
    opt_push_file("a.opt");
    opt_read_files(2);
    // Shows that the option was read and took effect, without which the 0 after the load would
    // prove nothing.
    EXPECT_EQ(atm_enabled, 1);
    opt_load_queued_scenes();
    EXPECT_EQ(atm_enabled, 0);
    EXPECT_EQ(scene_file_count, 1);
}

TEST_F(open_queue_test, missing_background_pictures_give_their_alert_once) {
    refmap_name = text_dup("ref.tga");
    bgmap_name = text_dup("bg.tga");
    opt_reload_background_images();
    // The reflection picture is tried first, so its alert 8 comes before alert 7 of the
    // background. Both names are dropped, which is why the second call is silent.
    EXPECT_EQ(alerts(), (std::vector<int>{8, 7}));
    EXPECT_EQ(refmap_name, nullptr);
    EXPECT_EQ(bgmap_name, nullptr);
    opt_reload_background_images();
    EXPECT_EQ(alerts(), (std::vector<int>{8, 7}));

    if (!targa(path("doc/sky.tga"), 16, 8)) GTEST_SKIP() << "netpbm is not installed";
    write_file(path("doc/bad.tga"), "not a picture");
    refmap_name = text_dup("sky.tga");
    bgmap_name = text_dup("bad.tga");
    // Drops the alerts of the missing pictures, so that the 9 can only come from the file that
    // exists but is no picture.
    alerts().clear();
    opt_reload_background_images();
    EXPECT_EQ(alerts(), std::vector<int>{9});
    EXPECT_STREQ(refmap_name, "sky.tga");
    EXPECT_STREQ(bgmap_name, "bad.tga") << "the file is there: the name stays";
}

// The installer leaves the box reset although a.db has a triangle from 3 to 4, and it keeps the
// unset threshold of -1. The drawing is dropped, neither opened nor left waiting.
TEST_F(open_queue_test, the_installer_resets_the_box_only_and_drops_imports) {
    use_installer();
    database("a.db", 3);
    drawing("house.dxf");
    // Emptied first, so that the check below shows that the dropped drawing never set the path.
    import_source_path[0] = 0;
    queue({"house.dxf", "a.db"});
    EXPECT_EQ(opt_load_queued_scenes(), 0);
    EXPECT_EQ(scene_file_names(), std::vector<std::string>{"a.db"});
    EXPECT_EQ(scene_bbox, (std::array<double, 6>{1e30, 1e30, 1e30, -1e30, -1e30, -1e30}));
    EXPECT_EQ(material_table[0].smooth_threshold, -1);
    EXPECT_STREQ(import_source_path.data(), "");
    EXPECT_EQ(opt_waiting_import_count(), 0);
    // The program mode is global as well; the tests that follow expect the renderer.
    use_renderer();
}
