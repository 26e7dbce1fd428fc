// The installer's profile with its own picture formats in the registry, as its start-up leaves them.
#pragma once

#include "../images/image_support.h"
#include "core/folders.h"
#include "core/program.h"
#include "installer/prw_vxr.h"

class installer_test : public image_test {
protected:
    void SetUp() override {
        image_test::SetUp();
        use_installer();
        img_init();
        ASSERT_EQ(inst_add_image_formats(), 1);
        folder_init();
    }
};

inline std::string bytes_of(std::initializer_list<int> values) {
    std::string s;
    for (int v : values) s += char(v);
    return s;
}
