// The installer as a program in this process, on a temporary start-up folder (a copy of the build's
// resources with preferences that name a library of our samples), headless, driven from the step hook,
// until its exit reaches the end hook.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/about.h"
#include "app/splash.h"
#include "app/window_procs.h"
#include "core/folders.h"
#include "core/messages.h"
#include "core/program.h"
#include "images/named_images.h"
#include "installer/entry.h"
#include "installer/run.h"
#include "installer/window_procs.h"
#include "installer_fixture.h"
#include "scene/scene_model.h"
#include "ui/itf_windows.h"
#include "ui/platform/compositor.h"
#include "ui/platform/cursor.h"
#include "ui/platform/draw_port.h"
#include "ui/platform/message_box.h"
#include "ui/platform/native_menu.h"
#include "ui/platform/native_msg.h"
#include "ui/platform/platform.h"
#include "ui/platform/test_input.h"
#include "ui/platform/window.h"

namespace {

namespace fs = std::filesystem;

// Runs the installer's entry point inside the test process and observes it from callbacks until it
// ends. The fixture lays out a start-up folder, sample sources and an empty library; a test writes
// preferences, optionally arranges the answers to the installation's questions, then calls run.
// That installs the hooks once the platform layer has started, and the test's step function reads
// global state and injects input while the splash is open. Results are gathered in locals and in
// the fixture's lists and checked after run returns the end code.
class inst_main_test : public quilvar_test {
protected:
    void SetUp() override {
        quilvar_test::SetUp();
        const std::string build = QUILVAR_BUILD_DIR, source = QUILVAR_SOURCE_DIR;
        fs::copy(build + "/resource", path("resource"), fs::copy_options::recursive);
        // Generates the sample shaders that the installation will copy. This needs python3 on the
        // machine, and a script that fails stops the set-up here.
        ASSERT_EQ(std::system(("python3 " + source + "/samples/make_shaders.py " + path("source")).c_str()), 0);
        make_folder("library");
        // The library begins with an empty list, so whatever it lists afterwards came from the
        // installation.
        write_file("library/-shaders.lst", "");
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
        app_platform_options = plat_options{plat_backend_choice::headless, plat_font_choice::builtin, 800, 600};
        profile_fill_installer();
    }
    void TearDown() override {
        // The dialog, start-up and present callbacks hold a pointer to this fixture, so they are
        // taken out before it is destroyed.
        test_answer_file_dialogs(nullptr);
        message_boxes = message_box_state{};
        app_on_platform_started = nullptr;
        test_on_present(nullptr);
        plat_stop();
        quilvar_test::TearDown();
    }

    // Preferences that point the shaders folder at the temporary library. Further preference lines
    // go in extra, each with its own line end.
    void write_prefs(const std::string& name, const std::string& extra = "") {
        write_file("resource/" + name, "-shaders_folder 0 \"" + path("library") + "\"\n" + extra);
    }

    // Runs the installer with `step` called at every pump step; its end code. The frame's titles are
    // noted as they are shown.
    std::optional<int> run(std::function<void()> step) {
        // The hooks are set from the start-up callback rather than before inst_main, because the
        // platform layer they act on is started by the installer itself.
        app_on_platform_started = [this, step] {
            // The layer's start and end empty the boxes' state: their texts are noted as they show.
            if (answer_boxes)
                test_answer_boxes([this] {
                    // Runs while the box is showing, when its text is the newest entry; the Return
                    // pressed next closes it.
                    box_texts.push_back(message_boxes.shown.back().text);
                    test_key_down(key_return);
                    test_key_up(key_return);
                });
            test_set_auto_advance(50);
            test_set_step_hook(step);
            test_on_present([this] {
                const std::string title = plat_headless()->title.data();
                // Repeats in a row are dropped, so the list holds the changes: frames titled A, A,
                // B, A are noted as A, B, A.
                if (titles.empty() || titles.back() != title) titles.push_back(title);
            });
        };
        return run_to_end([] { inst_main(nullptr, nullptr, "", 0); });
    }

    // The installation's questions answered as a user does: the sample library's list in the chooser,
    // Return in every box.
    void answer_the_installation() {
        // Returning true means the user chose a file; false would stand for a cancelled dialog.
        // Call this before run, which reads answer_boxes when the platform starts.
        test_answer_file_dialogs([this](const file_dialog_request&, std::string& file, std::string& folder) {
            file = "-shaders.lst";
            folder = path("source");
            return true;
        });
        answer_boxes = true;
    }

    // The library holds the sources' files byte for byte and lists them under the samples' category.
    void expect_the_samples_installed() {
        file_map installed = files_under(path("library")), given = files_under(path("source"));
        // The list files are left out of the byte comparison, as the library's own list is written
        // by the installation; its content is checked by text below. Erasing a name that is not
        // there does nothing.
        installed.erase(lib_list_name);
        installed.erase(lib_old_list_name);
        given.erase(lib_list_name);
        EXPECT_EQ(installed, given);
        EXPECT_EQ(library_list_read_back(path("library")), "Samples/Exemples: stone.qsd wood.qsd marblem.qsd\n");
    }

    std::vector<std::string> titles;
    // Whether boxes are answered with Return and their texts noted.
    bool answer_boxes = false;
    std::vector<std::string> box_texts;

    // The platform layer's clock in whole seconds, so a measured wait can come out up to one
    // second short of the real one.
    static int64_t calendar() { return plat_current()->calendar_seconds(); }

};

TEST_F(inst_main_test, starts_titled_waits_three_seconds_with_its_splash_consumes_a_close_installs_and_ends_with_0) {
    write_prefs("Quilvar.prf");
    answer_the_installation();
    // Kept to show that a run leaves the user's preferences file unchanged.
    const std::string prefs_before = read_file("resource/Quilvar.prf");
    write_file("open.tga", read_file("source/wood0.tga"));
    int64_t start = -1, waited = -1;
    bool closed_once = false, fool_seen = false;
    // The starting values here and below differ from the expected ones, so a step that did not run
    // cannot pass for a correct result.
    plat_priority priority = plat_priority::normal;
    int cursor_18 = 0, clip_caps = -1;
    std::vector<uint32_t> icon;
    std::vector<int> system_items;
    const auto code = run([&] {
        // Looked for at every step, before the splash test, so that even a brief appearance during
        // start-up is noticed.
        if (imgreg_find("-fool")) fool_seen = true;
        if (!splash_is_open) return;
        // The first step with the splash open fixes the start time and samples the state once;
        // later steps just update the wait.
        if (start < 0) {
            start = calendar();
            priority = plat_get_priority();
            cursor_18 = cursor_table[18];
            icon = plat_headless()->icon;
            clip_caps = display_caps.clip_caps;
            for (const native_menu_item& i : native_find(draw_port.main_window)->system_menu_items)
                system_items.push_back(i.command);
        }
        waited = calendar() - start;
        // The close is sent once, in the first splash step. The wait of at least two seconds
        // checked below shows that it did not cut the splash short.
        if (!closed_once) {
            closed_once = true;
            test_close_frame();
        }
    });
    EXPECT_EQ(code, std::optional<int>(0));
    ASSERT_GE(titles.size(), 2u) << (titles.empty() ? "" : titles[0]);
    EXPECT_EQ(titles[0], "Tessor Shaders for QUILVARIS II");
    EXPECT_EQ(titles[1], "QUILVARIS II") << "at the splash, the first program window";
    // The last pump steps run while the third whole second begins.
    EXPECT_GE(waited, 2);
    EXPECT_LE(waited, 3);
    EXPECT_TRUE(closed_once);
    EXPECT_EQ(priority, plat_priority::high);
    EXPECT_EQ(cursor_18, 101);
    EXPECT_EQ(clip_caps, 0);
    ASSERT_EQ(icon.size(), 256u) << "icon 1, our picture";
    EXPECT_EQ(icon[0], 0xFFFFFFFFu) << "transparent corner";
    EXPECT_EQ(icon[5], 0x000000u) << "the ball's outline";
    // Stops the test on a short menu; otherwise size() - 2 would wrap round and index far outside
    // the vector.
    ASSERT_GE(system_items.size(), 2u);
    EXPECT_EQ(system_items.back(), 666);
    EXPECT_EQ(system_items[system_items.size() - 2], 0);
    EXPECT_FALSE(fool_seen) << "and nothing of it stayed";
    EXPECT_TRUE(inst_swap_files(folder()).empty());
    EXPECT_EQ(read_file(path("resource/Quilvar.prf")), prefs_before);
    expect_the_samples_installed();
    EXPECT_EQ(box_texts, std::vector<std::string>{"Installation finished"}) << "one box, label 340";
}

TEST_F(inst_main_test, escape_in_the_splash_ends_the_wait_at_once) {
    write_prefs("Quilvar.prf");
    int64_t start = -1, waited = -1;
    bool pressed = false;
    const auto code = run([&] {
        if (!splash_is_open) return;
        if (start < 0) start = calendar();
        // Updated at each step while the splash is open, so the final value is the time at its
        // last step.
        waited = calendar() - start;
        if (!pressed) {
            pressed = true;
            test_key_down(key_escape);
            test_key_up(key_escape);
        }
    });
    EXPECT_EQ(code, std::optional<int>(0));
    EXPECT_TRUE(pressed);
    // Escape was pressed in the very step that set the start, so 0 means the splash was not seen
    // open in any later second.
    EXPECT_EQ(waited, 0);
}

// Which preferences file the installer reads: the renderer's names in their order, else its defaults.
struct prefs_case {
    const char* name;
    std::vector<std::string> present;
    std::string read;  // the file whose shaders folder is in force
};

class inst_prefs_test : public inst_main_test, public ::testing::WithParamInterface<prefs_case> {};

TEST_P(inst_prefs_test, reads_the_first_preferences_file_it_finds) {
    for (const std::string& f : GetParam().present) {
        // Each file names a library folder called after itself, so the folder in force tells which
        // of the files was read.
        make_folder("library/" + f);
        write_file("resource/" + f, "-shaders_folder 0 \"" + path("library/" + f) + "\"\n");
    }
    std::string shaders;
    run([&] {
        // The first folder seen during the splash is kept; by then the preferences have been read.
        if (splash_is_open && shaders.empty()) shaders = folder_shaders.path;
    });
    // An empty name stands for no preferences file at all, where the default is the shaders folder
    // inside the resources.
    const std::string expected =
        GetParam().read.empty() ? path("resource/shaders") : path("library/" + GetParam().read);
    // Both sides are resolved first, since the temporary folder may be reached through a symbolic
    // link. The weak form also accepts a path that does not exist.
    EXPECT_EQ(fs::weakly_canonical(shaders), fs::weakly_canonical(expected));
}

// Each case leaves out the name that won in the one before, which moves the choice one place down
// the order: Quilvar.prf, Quilvars2.pref, Quilva.prf, then none.
INSTANTIATE_TEST_SUITE_P(
    names, inst_prefs_test,
    ::testing::Values(prefs_case{"renderer", {"Quilvar.prf", "Quilvars2.pref", "Quilva.prf"}, "Quilvar.prf"},
                      prefs_case{"second", {"Quilvars2.pref", "Quilva.prf"}, "Quilvars2.pref"},
                      prefs_case{"oldest", {"Quilva.prf"}, "Quilva.prf"},
                      prefs_case{"defaults", {}, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(inst_main_test, the_french_language_of_the_preferences_loads_its_messages) {
    // The literal is split because a hexadecimal escape takes every hex digit after it: without
    // the break the "a" of "ais" would join \xE7. The same goes for \xE9 before "e" below.
    write_prefs("Quilvar.prf", "-langue \"Fran\xE7" "ais\"\n");
    answer_the_installation();
    std::string label_340;
    const auto code = run([&] {
        if (splash_is_open && label_340.empty()) label_340 = msg_text(340);
    });
    EXPECT_EQ(code, std::optional<int>(0));
    EXPECT_EQ(label_340, "Installation termin\xE9" "e");
    EXPECT_EQ(box_texts, std::vector<std::string>{"Installation termin\xE9" "e"});
    expect_the_samples_installed();
}

// The procedures' rows, acted out while the splash waits; Escape then ends the wait.
TEST_F(inst_main_test, the_procedures_differ_from_the_renderers_where_the_installer_needs) {
    write_prefs("Quilvar.prf");
    // Resolved in advance, because the current folder it is compared with is reported without
    // symbolic links.
    make_folder("dropped");
    write_file("dropped/scene.opt", "-ambiant 1 2 3\n");
    const std::string dropped_folder = fs::weakly_canonical(path("dropped"));
    // Every result that has a definite expected value starts from a different one, for example
    // about_from_window at 1 where 0 is expected, so an action that did nothing shows up as a
    // failure.
    struct seen_rec {
        plat_priority deactivated = plat_priority::high, activated = plat_priority::normal;
        std::string about_text;
        int about_from_main = 0, about_from_window = 1;
        std::string converter_dialog;
        int double_clicks = 0;
        size_t beeps = 0;
        std::string folder_after_drop;
        int files_after_drop = -1;
    } seen;
    // Static so that the double-click handler below can count without capturing anything.
    static int double_clicks = 0;
    bool acted = false;
    const auto code = run([&] {
        if (!splash_is_open || acted) return;
        // Set before the first pump, so that a step reached from inside one of the pumps returns
        // at once instead of starting the sequence again.
        acted = true;
        test_activate_app(false);
        // Input is only queued by the call before; the pump delivers it, so each reading has to
        // come after one.
        test_pump_all();
        seen.deactivated = plat_get_priority();
        test_activate_app(true);
        test_pump_all();
        seen.activated = plat_get_priority();

        // The reveal waits for its frames on the tick counter.
        test_set_tick_step(5);
        test_system_command(nullptr, system_command_about);
        test_pump_all();
        test_set_tick_step(0);
        seen.about_from_main = about_is_open;
        // The about window must be closed here, or the later check that a program window's command
        // opens none would find this one still open.
        app_about_close(nullptr);
        test_pump_all();
        test_system_command(nullptr, 1);  // a menu initialisation with no menu file loaded
        test_pump_all();
        for (const native_menu_item& i : native_find(draw_port.main_window)->system_menu_items)
            if (i.command == system_command_about) seen.about_text = i.text;

        test_answer_file_dialogs([&](const file_dialog_request& r, std::string&, std::string&) {
            // An untitled dialog still leaves a text, so an empty string afterwards means that no
            // dialog was asked for. Returning false cancels it, and the converter gets no folder
            // to work on.
            seen.converter_dialog = r.title.empty() ? "(untitled)" : r.title;
            return false;
        });
        test_system_command(nullptr, inst_system_command_convert);
        test_pump_all();
        // The answer refers to locals of this test, so it is removed as soon as the converter has
        // asked.
        test_answer_file_dialogs(nullptr);

        window_rec* splash = itf_window_of(splash_window);
        test_system_command(splash, system_command_about);
        test_pump_all();
        seen.about_from_window = about_is_open;

        splash->on_title_double_click = [](window_rec*) { ++double_clicks; };
        test_double_click_caption(splash);
        seen.double_clicks = double_clicks;

        // Drops are switched on for the splash so that the one below has a window that takes it.
        native_set_accepts_drops(splash->hwnd, true);
        // Holds the count before the drop, then the difference, so beeps from earlier actions are
        // not counted.
        seen.beeps = plat_headless()->beeps.size();
        test_drop_on(splash, {path("dropped/scene.opt")});
        test_pump_all();
        seen.beeps = plat_headless()->beeps.size() - seen.beeps;
        seen.folder_after_drop = fs::current_path().string();
        seen.files_after_drop = scene_file_count;

        // Ends the splash's wait, and with it the run, after the last reading has been taken.
        test_key_down(key_escape);
        test_key_up(key_escape);
    });
    EXPECT_EQ(code, std::optional<int>(0));
    // Without this a run whose splash did not open would report a string of misleading failures
    // from the starting values.
    ASSERT_TRUE(acted);
    EXPECT_EQ(seen.deactivated, plat_priority::normal);
    EXPECT_EQ(seen.activated, plat_priority::high);
    EXPECT_EQ(seen.about_from_main, 1);
    EXPECT_EQ(seen.about_text, "Quilvaris...") << "kept with no menu file";
    EXPECT_FALSE(seen.converter_dialog.empty()) << "905 runs the converter, which asks for its folder";
    EXPECT_EQ(seen.about_from_window, 0) << "a program window's 666 goes to default processing";
    EXPECT_EQ(seen.double_clicks, 1);
    EXPECT_EQ(seen.beeps, 1u);
    EXPECT_EQ(seen.folder_after_drop, dropped_folder) << "the drop's folder is entered";
    EXPECT_EQ(seen.files_after_drop, 0) << "and nothing is loaded";
}

} // namespace
