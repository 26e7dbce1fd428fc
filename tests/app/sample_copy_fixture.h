// The whole program's tests on a copy of the sample: the build's resources (without a preferences file,
// so that each run starts from the defaults) and the room under "sample", with no display named.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/entry.h"
#include "scene/command_file.h"
#include "scene/open_queue.h"
#include "tests/support/quilvar_test.h"
#include "ui/platform/platform.h"

// The sample room's files copied into a folder (the current one, for the tests that load scenes in
// process) and read as its command file: the scene, its settings and its background pictures.
inline void read_sample_room(const std::string& folder) {
    namespace fs = std::filesystem;
    for (const char* f : {"room.db", "room.opt"})
        fs::copy_file(std::string(QUILVAR_SOURCE_DIR) + "/samples/room/" + f, folder + "/" + f);
    opt_push_file("room.opt");
    opt_read_files(2);
    opt_load_queued_scenes();
    opt_reload_background_images();
}

class sample_copy_test : public quilvar_test {
protected:
    void SetUp() override {
        quilvar_test::SetUp();
        namespace fs = std::filesystem;
        fs::copy(std::string(QUILVAR_BUILD_DIR) + "/resource", path("resource"), fs::copy_options::recursive);
        fs::remove(path("resource/Quilvar.prf"));
        make_folder("sample");
        for (const char* f : {"room.db", "room.opt"})
            fs::copy_file(std::string(QUILVAR_SOURCE_DIR) + "/samples/room/" + f, path("sample/") + f);
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
    }
    void TearDown() override {
        app_on_platform_started = nullptr;
        plat_stop();
        quilvar_test::TearDown();
    }
};
