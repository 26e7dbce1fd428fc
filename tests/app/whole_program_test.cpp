// The whole program in this process, on a copy of the sample and the resources, without a display: the
// entry point, the run sequence and the main loop, driven from the step hook as the sample's driver does,
// until the quit command ends it through the exit hook.
#include <sys/wait.h>

#include <cstdlib>
#include <algorithm>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/entry.h"
#include "tests/app/sample_copy_fixture.h"
#include "core/folders.h"
#include "samples/sample_steps.h"
#include "tests/render/decoded_picture.h"
#include "render/render_display.h"
#include "render/render_window.h"
#include "render/visibility.h"
#include "ui/platform/compositor.h"
#include "ui/platform/draw_port.h"
#include "ui/platform/native_menu.h"
#include "ui/platform/platform.h"
#include "ui/platform/test_input.h"

namespace {

namespace fs = std::filesystem;

class whole_program_test : public sample_copy_test {
protected:
    void SetUp() override {
        sample_copy_test::SetUp();
        // A user's picture that happens to bear the zoom tool's old snapshot name.
        write_file("sample/vignette.tga", "a user's own picture");
        // No display: the layer runs headless on the system's clocks, as the sample's driver does.
        app_platform_options = plat_options{plat_backend_choice::automatic, plat_font_choice::builtin, 1024, 768};
    }

    // Files under the test's folder whose name matches the swap files'.
    std::vector<std::string> swap_files() const {
        std::vector<std::string> out;
        for (const auto& e : fs::recursive_directory_iterator(folder())) {
            const std::string name = e.path().filename().string();
            if (name.rfind("swapom", 0) == 0 && name.size() > 4 && name.substr(name.size() - 4) == ".tmp")
                out.push_back(name);
        }
        return out;
    }
};

TEST_F(whole_program_test, the_sample_is_read_shown_rendered_and_the_program_ends_with_0) {
    if (!tool_installed("/usr/bin/tgatoppm")) GTEST_SKIP() << "netpbm is not installed";
    sample_steps steps;
    std::vector<std::string> titles;
    int idle_before_reading = 0;  // the loop was idle before it read the command file
    bool empty_first_pass = false;
    int materials_shown = -1;     // the scene's materials when the final render was asked for
    std::vector<int> system_menu; // the main window's system-menu items once the loop runs
    bool accepts_drops = false;
    std::vector<std::string> bar_titles; // the menu bar's titles once the scene is shown
    int rows_differing = -1;             // render window rows that are not the image's, then
    std::set<uint32_t> colours;          // in the shown image
    app_on_platform_started = [&] {
        test_set_step_hook([&] {
            const std::string title = plat_headless()->title.data();
            if (titles.empty() || titles.back() != title) titles.push_back(title);
            if (render_idle && commands_pending && material_count == 0) {
                idle_before_reading = 1;
                // The first pass ran over an empty scene: every pixel sees no face.
                empty_first_pass = pixel_first_hit && std::all_of(pixel_first_hit, pixel_first_hit + view_pixels,
                                                                  [](int32_t h) { return h == -1; });
                const native_window* main = native_find(draw_port.main_window);
                system_menu.clear();
                for (const native_menu_item& i : main->system_menu_items) system_menu.push_back(i.command);
                accepts_drops = main->accepts_drops;
            }
            const sample_steps::stage before = steps.now;
            steps.step();
            if (before == sample_steps::stage::scene_shown && steps.now != before) {
                materials_shown = material_count;
                const int bar = native_menu_bar_of(draw_port.main_window);
                for (int i = 0; i < native_menu_count(bar); ++i) bar_titles.push_back(native_menu_entry_at(bar, i)->text);
                // Row r of the image stands at window row view_last_row - r.
                const plat_surface shown = native_client(render_window->hwnd);
                rows_differing = 0;
                for (int r = 0; r < view_height; ++r) {
                    const auto* image_row = reinterpret_cast<const uint32_t*>(vm_at(render_image, r));
                    const uint32_t* window_row = shown.row(view_last_row - r);
                    rows_differing += !std::equal(image_row, image_row + view_width, window_row);
                    colours.insert(image_row, image_row + view_width);
                }
            }
        });
    };
    const char* argv[] = {"quilvar", "sample/room.opt"};
    EXPECT_EQ(run_to_end([&] { app_main(2, argv); }), std::optional<int>(0));

    EXPECT_EQ(app_info_box.title, "QUILVARIS Video Driver's settings");
    EXPECT_EQ(app_info_box.lines, (std::vector<std::string>{"OEM Video is #1", "32 bits per pixel",
                                                             "Resolution is 1024 by 768 pixels",
                                                             "Initializing Quilvaris, please wait..."}));
    EXPECT_EQ(app_info_box.width, 350);
    EXPECT_EQ(app_info_box.height, 5 * app_info_box.line_height + 32);
    EXPECT_EQ(app_info_box.x, (1024 - 350) / 2);
    EXPECT_EQ(app_info_box.y, (768 - 200) / 2);
    ASSERT_GE(titles.size(), 2u);
    EXPECT_EQ(titles[0], "Initializing...");
    EXPECT_EQ(titles[1], "QUILVARIS RENDER");

    EXPECT_EQ(idle_before_reading, 1);
    EXPECT_TRUE(empty_first_pass);
    ASSERT_GE(system_menu.size(), 2u);
    EXPECT_EQ(system_menu.back(), 666);
    EXPECT_EQ(system_menu[system_menu.size() - 2], 0) << "a separator before it";
    EXPECT_TRUE(accepts_drops);
    EXPECT_EQ(materials_shown, 7);
    EXPECT_EQ(rows_differing, 0);
    EXPECT_GT(colours.size(), 100u) << "the floor's checks, the walls, the table and the column shaded apart";
    // The bar is built once: each menu of the file has one title.
    EXPECT_EQ(bar_titles.size(), 8u);
    EXPECT_EQ(std::set<std::string>(bar_titles.begin(), bar_titles.end()).size(), bar_titles.size());
    EXPECT_EQ(steps.written, path("sample/room.tga"));
    auto picture = netpbm_decode(path("sample/room.tga"), false, false);
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->width, 640);
    EXPECT_EQ(picture->height, 480);

    EXPECT_TRUE(swap_files().empty());
    EXPECT_FALSE(exists(path("-ERRORS.QVL")));
    EXPECT_EQ(read_file(path("sample/vignette.tga")), "a user's own picture");
}

} // namespace

namespace {

// The sample's driver from this build, as run-sample.sh starts it, in a child process without a display.
TEST_F(whole_program_test, the_sample_driver_renders_the_room_and_ends_with_0) {
    if (!tool_installed("/usr/bin/tgatoppm")) GTEST_SKIP() << "netpbm is not installed";
    const std::string driver = std::string(QUILVAR_BUILD_DIR) + "/quilvar_sample";
    ASSERT_TRUE(tool_installed(driver.c_str())) << driver;
    const std::string line = "cd '" + folder() + "' && env -u DISPLAY -u WAYLAND_DISPLAY '" + driver +
                             "' sample/room.opt > driver.out 2> driver.err";
    const int status = std::system(line.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << read_file(path("driver.err"));
    EXPECT_EQ(read_file(path("driver.out")), "quilvar_sample: the final render wrote " + path("sample/room.tga") + "\n");
    auto picture = netpbm_decode(path("sample/room.tga"), false, false);
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->width, 640);
    EXPECT_EQ(picture->height, 480);
    EXPECT_FALSE(exists(path("-ERRORS.QVL")));
}

} // namespace
