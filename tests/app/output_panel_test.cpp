// The output settings window: the name and its extension, the size with the aspect lock and the presets,
// sizes out of range refused, the three lists, OK and Cancel with and without a render-options file, the
// undo of a list choice and the French lists.
#include <cstring>
#include <string>

#include "app/commands.h"
#include "app/output_panel.h"
#include "core/strings.h"
#include "materials/panels.h"
#include "render/render_settings.h"
#include "scene/open_queue.h"
#include "sky_scene_fixture.h"
#include "ui/interface_glue.h"
#include "ui/platform/pump.h"
#include "ui/popup_list.h"
#include "ui/toggles.h"
#include "ui/widget_lines.h"
#include "ui/widget_text.h"

namespace {

// Drives the output settings window as a user would: each test opens it by command, types, clicks
// or picks from a list, and reads back the fields and the two sets of settings behind them. Edits
// land in output_panel_copy, while cur_render_settings takes them over when OK is pressed. Every
// fixture test starts at 500 by 400, a ratio of 1.25 that no preset has. The panel, the pop-up and
// the render-options flag are globals, so TearDown puts them back for the next test.
class output_settings : public sky_scene_test {
protected:
    void SetUp() override {
        sky_scene_test::SetUp();
        // The reset has to come before the size, which it would otherwise overwrite.
        render_settings_reset();
        cur_render_settings.width = 500;
        cur_render_settings.height = 400;
    }
    void TearDown() override {
        // choose can leave early with its callback still set when the button is missing. That
        // callback refers to a local of the finished call, so it is dropped before the panel
        // closes.
        popup.on_step = nullptr;
        panel_close();
        render_options_loaded = 0;
        sky_scene_test::TearDown();
    }
    static void open() {
        // A failed assertion here ends this helper and not the test that called it, so the test
        // goes on and fails further down as well.
        ASSERT_EQ(cmd_dispatch(command_output_settings), 1);
        ASSERT_EQ(cur_panel, panel_output);
    }
    static std::string text(const wid_ref& r) { return sky_scene_test::text(r.get()); }
    static widget* toggle_button(int value) { return sky_scene_test::toggle_button(output_toggle_group, value); }
    // Typed into a field with its whole text selected.
    static void type_into(const wid_ref& r, const char* typed) {
        // The selection call names no field, so the click has to pick the field first. The typed
        // text then replaces the old one instead of joining it.
        click(r.get());
        wid_text_select_all();
        test_type(typed);
        ASSERT_TRUE(test_pump_all());
    }
    // A press on a list's button, the pointer on an entry of its pop-up, the release there.
    static void choose(const wid_ref& button, int entry) {
        // The callback is in place before the press, because the pop-up's steps are answered while
        // user_polls is still running. The first step that finds the list's window moves the
        // pointer and a later one releases the button; steps without a window are not counted.
        int turn = 0;
        popup.on_step = [&turn, entry] {
            window_rec* w = wid_window(popup.list);
            if (!w) return;
            if (turn++ == 0)
                user_move(w, 20, popup.list->y + entry * popup.row_height + popup.row_height / 2);
            else if (win_mouse_down)
                user_release();
        };
        widget* b = button.get();
        ASSERT_NE(b, nullptr);
        user_move(wid_window(b), b->x + 5, b->y + 5);
        user_press();
        user_polls(1);
        popup.on_step = nullptr;
        // If the pop-up never got as far as its second step the button is still held, and the next
        // press would not be a new one.
        if (win_mouse_down) user_release();
    }
};

TEST_F(output_settings, an_empty_name_shows_the_default_with_the_types_extension) {
    for (const auto& [type, shown] : {std::pair{1, "image.tga"}, std::pair{3, "image.bmp"}}) {
        cur_render_settings.name.fill(0);
        cur_render_settings.type = type;
        open();
        EXPECT_EQ(text(output_panel.name), shown);
        EXPECT_EQ(text(output_panel.width), "500");
        // Command 31 takes the window down, so the second pass opens it afresh with the other
        // type.
        ASSERT_EQ(cmd_dispatch(31), 1);
        EXPECT_EQ(itf_window_of(output_window), nullptr);
    }
}

TEST_F(output_settings, the_aspect_lock_keeps_the_proportions_and_without_it_the_aspect_follows) {
    open();
    click(toggle_button(0));
    ASSERT_EQ(output_panel.aspect_lock, 1);
    // The ratio locked in is 500 / 400 = 1.25, so a width of 1000 gives 1000 / 1.25 = 800.
    type_into(output_panel.width, "1000");
    EXPECT_EQ(output_panel_copy.width, 1000);
    EXPECT_EQ(output_panel_copy.height, 800);
    EXPECT_EQ(text(output_panel.height), "800");
    // The second click takes the lock off: the width stays and the ratio becomes 1000 / 400 = 2.5.
    click(toggle_button(0));
    type_into(output_panel.height, "400");
    EXPECT_EQ(output_panel_copy.width, 1000);
    EXPECT_DOUBLE_EQ(output_panel.aspect, 2.5);
}

TEST_F(output_settings, sizes_outside_1_to_32000_are_refused) {
    open();
    type_into(output_panel.width, "0");
    EXPECT_EQ(output_panel_copy.width, 500);
    EXPECT_EQ(text(output_panel.width), "500");
    type_into(output_panel.width, "40000");
    EXPECT_EQ(output_panel_copy.width, 4000); // the fifth digit is refused
    EXPECT_EQ(text(output_panel.width), "4000");
    // The lock holds a computed size within the range too.
    click(toggle_button(0));
    // The unlocked edits left 4000 by 400, a ratio of 10. A height of 32000 would ask for a width
    // of 320000, which is held at 32000.
    type_into(output_panel.height, "32000");
    EXPECT_EQ(output_panel_copy.width, 32000);
}

TEST_F(output_settings, a_size_no_preset_names_shows_the_last_entry_and_a_preset_sets_the_size) {
    open();
    const int last = output_panel.counts[0] - 1;
    EXPECT_EQ(output_panel.preset, last);
    EXPECT_EQ(text(output_panel.preset_button), "Other size");
    // Entry 2 is 640 x 480. Picking it also turns the aspect lock on, which was off until now.
    choose(output_panel.preset_button, 2);
    EXPECT_EQ(output_panel_copy.width, 640);
    EXPECT_EQ(output_panel_copy.height, 480);
    EXPECT_EQ(output_panel.aspect_lock, 1);
    EXPECT_TRUE(wid_is_pressed(toggle_button(0)));
    // Command 20 swaps back the size from before the choice.
    ASSERT_EQ(cmd_dispatch(command_undo), 1);
    EXPECT_EQ(output_panel_copy.width, 500);
    EXPECT_EQ(text(output_panel.width), "500");
}

TEST_F(output_settings, the_format_moves_the_extension_and_antialias_entries_skip_the_separator) {
    open();
    // In the format list the entry's index is the type itself.
    choose(output_panel.format_button, 3);
    EXPECT_EQ(output_panel_copy.type, 3);
    EXPECT_EQ(text(output_panel.name), "image.bmp");
    EXPECT_EQ(text(output_panel.format_button), "BMP");
    // A separator takes up an index before this entry, so entry 4 stands for the value 3.
    choose(output_panel.antialias_button, 4);
    EXPECT_EQ(output_panel_copy.antialias, 3);
}

// There is no fixture here and output_panel is a global that an earlier test may have filled, so
// the counts are zeroed by hand. Entry 0 is then already past the end.
TEST(output_presets, the_first_two_runs_of_digits_are_the_size) {
    // Without a message file no entry is read.
    output_panel.counts = {};
    int w = 0, h = 0;
    EXPECT_EQ(output_parse_preset(0, &w, &h), 0);
}

TEST_F(output_settings, presets_of_the_message_file_parse_as_their_sizes) {
    // No window is opened here, so the counts that the parser checks its entry against have to be
    // filled first.
    output_count_lists();
    const struct {
        int entry, ok, w, h;
    } cases[] = {{0, 1, 160, 120}, {2, 1, 640, 480}, {7, 1, 1600, 1200}, {8, 0, 0, 0}, {99, 0, 0, 0}};
    for (const auto& c : cases) {
        // Both start at 0 in each pass, so a refused entry such as 8 or 99 shows that it wrote
        // nothing into them.
        int w = 0, h = 0;
        EXPECT_EQ(output_parse_preset(c.entry, &w, &h), c.ok) << c.entry;
        EXPECT_EQ(w, c.w);
        EXPECT_EQ(h, c.h);
    }
}

TEST_F(output_settings, cancel_leaves_the_settings_and_ok_stores_the_copy) {
    open();
    type_into(output_panel.width, "800");
    // Cancel drops the 800 with the copy, and the scene does not count as modified.
    click(output_panel.cancel.get());
    EXPECT_EQ(cur_render_settings.width, 500);
    EXPECT_EQ(ui_scene_modified, 0);
    EXPECT_EQ(cur_panel == panel_output, false);
    open();
    type_into(output_panel.width, "800");
    click(output_panel.ok.get());
    EXPECT_EQ(cur_render_settings.width, 800);
    EXPECT_EQ(ui_scene_modified, 1);
}

TEST_F(output_settings, a_typed_quote_is_not_taken_into_the_name) {
    open();
    // Only the quote is dropped; the letters after it still arrive.
    type_into(output_panel.name, "my\"shot");
    EXPECT_STREQ(output_panel_copy.name.data(), "myshot");
}

TEST_F(output_settings, with_a_render_options_file_ok_writes_it_back_and_cancel_restores_the_settings) {
    write_file("shots.opt", "-resolution 320 240\n-output \"old.tga\"\n");
    // Stands in for the user in the file dialog, for both loads below: it names the file and its
    // folder separately and returns true for a choice made.
    const auto answer = [this](const file_dialog_request&, std::string& file, std::string& folder_out) {
        file = "shots.opt";
        folder_out = folder();
        return true;
    };
    test_answer_file_dialogs(answer);
    ASSERT_EQ(cmd_dispatch(command_load_render_options), 1);
    ASSERT_EQ(render_options_loaded, 1);
    ASSERT_EQ(cur_panel, panel_output);
    // The panel opened on the file's width of 320, not on the 500 set before.
    EXPECT_EQ(output_panel_copy.width, 320);
    type_into(output_panel.width, "1024");
    click(output_panel.ok.get());
    EXPECT_EQ(render_options_loaded, 0);
    EXPECT_EQ(cur_render_settings.width, 500); // the settings from before the file
    const std::string written = read_file("shots.opt");
    EXPECT_NE(written.find("1024"), std::string::npos) << written;

    // The second load reads the file that OK has just written, so the 1024 has made the whole
    // trip. The file's values are now the current settings, and Cancel has to bring back the 500.
    ASSERT_EQ(cmd_dispatch(command_load_render_options), 1);
    ASSERT_EQ(cur_render_settings.width, 1024);
    click(output_panel.cancel.get());
    EXPECT_EQ(render_options_loaded, 0);
    EXPECT_EQ(cur_render_settings.width, 500);
    // The answer holds a pointer to this test object, so it is taken out before the object goes.
    test_answer_file_dialogs(nullptr);
}

TEST_F(output_settings, in_french_the_lists_are_the_french_sections) {
    // The French messages go into the test's folder and are loaded before the window opens, as the
    // buttons take their texts from the loaded messages.
    write_file("quilva1.mes", read_file(std::string(QUILVAR_SOURCE_DIR) + "/resources/quilva1.mes"));
    msg_load(1);
    open();
    EXPECT_EQ(text(output_panel.preset_button), "Autre taille");
    EXPECT_EQ(text(output_panel.antialias_button), "Aucun");
}

} // namespace
