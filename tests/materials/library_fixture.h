// The shader library on the headless screen with the program's own interface file and English messages:
// a screen large enough for the browser and the category list side by side, the interface pictures in
// the resource folder, and an empty shaders folder.
#pragma once

#include <filesystem>
#include <string>

#include "app/window_procs.h"
#include "core/folders.h"
#include "core/memory.h"
#include "materials/lib_browser.h"
#include "materials/shader_library.h"
#include "tests/materials/library_steps.h"
#include "tests/ui_itf/itf_fixture.h"
#include "ui/question_box.h"
#include "ui/widget.h"

class library_test : public itf_test {
protected:
    library_test() {
        start_w = 1024;
        start_h = 768;
    }
    void SetUp() override {
        itf_test::SetUp();
        load_program_messages();
        wid_init();
        ASSERT_EQ(app_register_window_classes(), 1);
        for (const auto& f : std::filesystem::directory_iterator(std::string(QUILVAR_SOURCE_DIR) + "/resources"))
            if (f.path().extension() == ".tga") write_file(f.path().filename().string(), read_file(f.path().string()));
        load(read_file(std::string(QUILVAR_SOURCE_DIR) + "/resources/quilva0.itf"));
        make_folder(path("shaders"));
        folder_shaders = folder_rec{path("shaders"), 0, true};
        folder_resource = folder_rec{folder(), 0, true};
        lib_free();
        lib_browser = lib_browser_state{};
    }
    void TearDown() override {
        if (box_state.open) box_close(itf_window_of(box_state.window));
        release_test_library();
        itf_test::TearDown();
    }
    std::string shaders(const std::string& name) const { return path("shaders/" + name); }
};
