// The whole program's tests on a copy of the sample: the build's resources (without a preferences file,
// so that each run starts from the defaults) and the room under "sample", with no display named.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/entry.h"
#include "tests/support/quilvar_test.h"
#include "ui/platform/platform.h"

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
