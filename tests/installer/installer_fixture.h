// The installer's profile with its own picture formats in the registry, as its start-up leaves them.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "../images/image_support.h"
#include "core/folders.h"
#include "core/program.h"
#include "installer/prw_vxr.h"
#include "materials/shader_library.h"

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

// A folder's files by their names relative to it, with their bytes.
using file_map = std::map<std::string, std::string>;

inline file_map files_under(const std::string& folder) {
    file_map files;
    if (!std::filesystem::exists(folder)) return files;
    for (const auto& e : std::filesystem::recursive_directory_iterator(folder))
        if (e.is_regular_file())
            files[std::filesystem::relative(e.path(), folder).string()] = read_file(e.path().string());
    return files;
}

// The library list of a shaders folder as our reader takes it: per category its labels, then its entries'
// file names; empty when it cannot be read.
inline std::string library_list_read_back(const std::string& shaders) {
    const folder_rec kept = folder_shaders;
    folder_shaders = folder_rec{shaders, 0, true};
    std::string out;
    if (lib_read_list() == 1)
        for (int32_t c = 0; c < lib_category_count; ++c) {
            const lib_category& cat = lib_categories[static_cast<size_t>(c)];
            for (int32_t l = 0; l < lib_column_count; ++l) out += std::string(l ? "/" : "") + (cat.labels[l] ? cat.labels[l] : "");
            out += ":";
            for (int32_t e = 0; e < cat.entry_count; ++e) out += std::string(" ") + cat.entries[e].file_name;
            out += "\n";
        }
    lib_free();
    folder_shaders = kept;
    return out;
}
