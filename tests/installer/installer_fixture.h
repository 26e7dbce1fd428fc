// The installer's profile with its own picture formats in the registry, as its start-up leaves them.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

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

// Files under the folder whose name matches the installer's swap files.
inline std::vector<std::string> inst_swap_files(const std::string& folder) {
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::recursive_directory_iterator(folder)) {
        const std::string name = e.path().filename().string();
        if (name.rfind("swap", 0) == 0 && name.size() > 4 && name.substr(name.size() - 4) == ".tmp") out.push_back(name);
    }
    return out;
}
