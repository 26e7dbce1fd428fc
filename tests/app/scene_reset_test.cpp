// The scene reset after the bundled sample, and command 3 with its save question: closed or kept, saved
// or not, and the fatal end when an array still holds the main swap file.
#include <cstring>
#include <string>

#include "app/light_panel.h"
#include "app/scene_reset.h"
#include "app/viewpoints.h"
#include "app/zoom_tool.h"
#include "app/atmosphere.h"
#include "materials/clipboard.h"
#include "materials/materials_list.h"
#include "materials/selection.h"
#include "render/background.h"
#include "render/camera.h"
#include "render/render_settings.h"
#include "render/render_window.h"
#include "scene/command_file.h"
#include "scene/db_writer.h"
#include "scene/open_queue.h"
#include "shading/texture.h"
#include "tests/app/sample_copy_fixture.h"
#include "tests/render/visibility_fixture.h"
#include "tests/ui/box_steps.h"
#include "ui/interface_glue.h"
#include "ui/question_box.h"

namespace {


// Resets a scene that has really been used: SetUp loads the sample room, opens the render window
// and runs a visibility pass. The tests then call app_scene_reset directly, or reach it through
// cmd_close_scene, whose save question is answered by clicking a button of the box. Scene, box and
// modified flag are global, so a case that closes the scene makes the next one load it again.
class scene_reset_test : public visibility_test {
protected:
    void SetUp() override {
        visibility_test::SetUp();
        read_sample_room(folder());
        ASSERT_GT(material_count, 0);
        render_win_place();
        render_win_open();
        rt_visibility_pass();
    }
    void TearDown() override {
        // The last test leaves its question up, so the box is closed before the base fixture takes
        // the rest down.
        if (box_state.open) box_close(nullptr);
        visibility_test::TearDown();
    }
    // Looks at two separate signs, no materials and the empty face count of -1.
    static bool reset_happened() { return material_count == 0 && scene_face_count == -1; }
};

TEST_F(scene_reset_test, leaves_the_state_of_a_fresh_start) {
    ASSERT_GT(light_count, 0);
    ASSERT_GT(viewpoint_table.count, 0);
    // What a session adds to the sample: a zoom, a current light, fog, a copied material, a document folder.
    zoom_state.count = 1;
    light_panel_state.current_index = 0;
    atm_enabled = 1;
    view_raytracing = 1;
    cur_render_settings.width = 1234;
    ASSERT_EQ(ui_set_mode(30), 1);
    mat_list_select(0, 1);
    mat_edit_copy();
    // Makes sure that the copy filled the clipboard; otherwise finding it empty after the reset
    // would mean nothing.
    ASSERT_NE(mat_clipboard.tree, nullptr);
    make_folder(path("elsewhere"));
    folder_document = folder_rec{path("elsewhere"), -1, true};
    save_as_needed = 1;

    app_scene_reset();

    EXPECT_EQ(material_count, 0);
    EXPECT_EQ(scene_file_count, 0);
    EXPECT_EQ(light_count, 0);
    EXPECT_EQ(scene_face_count, -1);
    EXPECT_EQ(vm_last(scene_face_array), -1);
    EXPECT_EQ(cur_material, nullptr);
    // The untitled caption is not spelled out here. The title left by the reset is copied, because
    // setting a null title overwrites the buffer, and the two must then match.
    char untitled[render_win_title_size];
    std::strcpy(untitled, render_win_title);
    render_win_set_title(nullptr);
    EXPECT_STREQ(untitled, render_win_title);
    EXPECT_EQ(viewpoint_table.count, 0);
    // Even with a count of 0, the slots of the table keep a name that is not empty.
    for (const viewpoint& v : viewpoint_table.slots) EXPECT_NE(v.name[0], 0);
    EXPECT_EQ(light_current(), nullptr);
    EXPECT_EQ(folder_document.path, folder_startup.path);
    EXPECT_EQ(zoom_is_zoomed(), 0);
    EXPECT_EQ(atm_enabled, 0);
    EXPECT_EQ(view_raytracing, 0);
    EXPECT_EQ(save_as_needed, 0);
    EXPECT_EQ(mat_clipboard.kind, mat_clip_none);
    EXPECT_EQ(mat_clipboard.tree, nullptr);
    EXPECT_EQ(texture_table.used, 0);
    // The empty box is inverted, with its first entry above its fourth.
    EXPECT_GT(scene_bbox[0], scene_bbox[3]); // empty
    render_settings fresh{};
    // Compares with freshly initialised settings instead of a fixed number; the 1234 set above
    // would show if it survived.
    render_settings_init(&fresh);
    EXPECT_EQ(cur_render_settings.width, fresh.width);
    const vec3 eye = cam_eye;
    // Resetting the view once more must not move the eye, which shows that the scene reset already
    // put it at its default place.
    view_reset();
    EXPECT_EQ(cam_eye.x, eye.x);
    EXPECT_EQ(cam_eye.z, eye.z);
    EXPECT_NE(main_swap, nullptr);
    EXPECT_NE(scene_vertex_array, nullptr);
}

TEST_F(scene_reset_test, an_array_left_on_the_main_swap_file_ends_the_program) {
    paged_array* stray = vm_create(4, 16, main_swap);
    ASSERT_NE(stray, nullptr);
    fatal_pending = 1;
    EXPECT_PROGRAM_END(-1, app_scene_reset());
    EXPECT_NE(read_file(path("-ERRORS.QVL")).find("Liberation impossible"), std::string::npos);
    // The program's end was caught before the stray array was released, so it is still the test's
    // to destroy.
    vm_destroy(stray);
}

TEST_F(scene_reset_test, command_3_asks_before_it_throws_changes_away) {
    struct close_case {
        const char* name;
        int modified;
        int file_loaded;
        int answer; // -1: no question expected
        bool save_fails;
        bool closed;
        bool saved;
    };
    // The question is expected only when the scene is both modified and loaded from a file. With
    // answer 2 the close depends on the save: if that fails, the scene stays and room.db keeps its
    // stale text.
    const close_case cases[] = {
        {"unchanged", 0, 1, -1, false, true, false},
        {"changed_without_a_file", 1, 0, -1, false, true, false},
        {"answer_0_discards", 1, 1, 0, false, true, false},
        {"answer_1_keeps", 1, 1, 1, false, false, false},
        {"answer_2_saves_then_closes", 1, 1, 2, false, true, true},
        {"answer_2_with_a_failing_save_keeps", 1, 1, 2, true, false, false},
    };
    // Taken before the first case overwrites room.db, since later cases need the original to load
    // the room again.
    const std::string sample_db = read_file(path("room.db"));
    for (const close_case& c : cases) {
        SCOPED_TRACE(c.name);
        // Only a case that closed the scene leaves no materials; after one that kept it, the same
        // scene is used again.
        if (!material_count) {
            write_file(path("room.db"), sample_db);
            opt_push_file("room.opt");
            opt_read_files(2);
            opt_load_queued_scenes();
            rt_visibility_pass();
        }
        ASSERT_GT(material_count, 0);
        const int loaded = material_count;
        const int files = scene_file_count;
        if (!c.file_loaded) scene_file_count = 0;
        ui_scene_modified = c.modified;
        // A save rewrites the database from the scene; a failed one leaves this.
        write_file(path("room.db"), "stale\n");
        // Failing the rename is enough to make the save fail and leave the old room.db in place.
        if (c.save_fails) fio_fail(fio_op::rename, 0, 10);

        cmd_close_scene();
        EXPECT_EQ(box_state.open != 0, c.answer >= 0);
        // Clicks only if the box is really open; a question that failed to appear has already been
        // reported by the line above.
        if (c.answer >= 0 && box_state.open) click_box_button(c.answer);
        // The faults go before the files are read again below and by the next case.
        fio_clear_faults();

        EXPECT_EQ(reset_happened(), c.closed);
        if (!c.closed) {
            EXPECT_EQ(material_count, loaded);
            scene_file_count = files;
        }
        if (c.closed) {
            EXPECT_EQ(ui_current_mode(), 31);
        }
        // Any content other than the stale text counts as a save.
        EXPECT_EQ(read_file(path("room.db")) != "stale\n", c.saved);
        ui_scene_modified = 0;
    }
}

TEST_F(scene_reset_test, with_another_question_up_command_3_beeps_and_keeps_the_scene) {
    ASSERT_EQ(box_ask(nullptr, 6, 0, 1, 0, nullptr, 0, 0), 1);
    ui_scene_modified = 1;
    const int loaded = material_count;
    // Counted beforehand, so that only a beep made by the command itself satisfies the check.
    const size_t beeps = backend().beeps.size();
    cmd_close_scene();
    EXPECT_EQ(material_count, loaded);
    EXPECT_GT(backend().beeps.size(), beeps);
    ui_scene_modified = 0;
}

} // namespace
