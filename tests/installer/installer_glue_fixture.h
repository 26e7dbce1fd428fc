// The installer's profile over the interface glue's small scene: its picture formats in the registry, a
// shaders folder, one material seen in the view's first 8 x 8 pixels with nothing marked yet, and the
// alerts recorded by number.
#pragma once

#include <cstdlib>
#include <span>
#include <string>
#include <vector>

#include "../ui/glue_fixture.h"
#include "core/folders.h"
#include "core/program.h"
#include "images/image_file.h"
#include "installer/prw_vxr.h"

class installer_glue_test : public glue_test {
protected:
    void SetUp() override {
        glue_test::SetUp();
        use_installer();
        img_init();
        ASSERT_EQ(inst_add_image_formats(), 1);
        make_folder(path("shaders"));
        ASSERT_TRUE(folder_set_shaders(0, path("shaders").c_str()));
        make_materials(1);
        paint(0, 7, 0, 7, 0, 0x204060);
        std::memset(view_redo_mask, 0, mask_bytes());
        view_dirty = 0;
        alerts().clear();
        err_observe_format([](int n, std::span<const msg_arg>) { alerts().push_back(n); });
    }
    void TearDown() override {
        err_observe_format(nullptr);
        glue_test::TearDown();
    }

    static std::vector<int>& alerts() {
        static std::vector<int> seen;
        return seen;
    }
    static bool have(const char* tool) {
        return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0;
    }
};
