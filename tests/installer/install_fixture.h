// The installation in the installer's profile on a headless screen: its own message and interface files
// in the resource folder under the start-up folder, a shaders folder and a source folder beside it, the
// folder dialog answered with the source, alerts recorded by number and the message boxes by text.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "app/window_procs.h"
#include "core/folders.h"
#include "core/messages.h"
#include "core/program.h"
#include "core/strings.h"
#include "core/text_scanner.h"
#include "images/run_length.h"
#include "installer/install.h"
#include "installer/prw_vxr.h"
#include "materials/shader_library.h"
#include "tests/images/image_support.h"
#include "tests/ui/platform/platform_fixture.h"
#include "tests/support/shader_builder.h"
#include "ui/itf_file.h"
#include "ui/platform/message_box.h"
#include "ui/platform/test_input.h"
#include "ui/widget.h"

// Builds the files an installation reads, as bytes in memory, and runs the installation where
// nothing waits for a user. The free functions make shaders, previews, pictures and the expected
// list text. The fixture writes them below the test's own folder, points `folder_shaders` at one
// subfolder and answers the folder dialog with another. Alerts go through an observer into one
// shared vector, which SetUp empties so that a test doesn't see those of the test before it.
inline std::vector<int>& alerts_seen() {
    static std::vector<int> seen;
    return seen;
}

// A folder's files by their names relative to it, with their bytes.
using file_map = std::map<std::string, std::string>;

// A missing folder gives an empty map, equal to that of an empty one. Folders themselves leave no
// entry, so a comparison of two maps doesn't notice an empty folder left behind.
inline file_map files_under(const std::string& folder) {
    file_map files;
    if (!std::filesystem::exists(folder)) return files;
    for (const auto& e : std::filesystem::recursive_directory_iterator(folder))
        if (e.is_regular_file())
            files[std::filesystem::relative(e.path(), folder).string()] = read_file(e.path().string());
    return files;
}

// A shader file as the editor saves it, its label and colour telling it apart.
inline std::string shader_file(const std::string& label, uint8_t shade) {
    // The shade goes into both a constant and the tree, so 200 gives 0.784 and the colour 200, 55,
    // 40: two shades give different bytes even under one label. The process number in the
    // temporary name keeps test programs running side by side apart.
    shader_builder b;
    text_copy(b.get()->name, label.c_str(), int(sizeof b.get()->name));
    text_copy(b.get()->label, label.c_str(), int(sizeof b.get()->label));
    b.constant(1, shade / 255.0);
    tree_node* tree = shader_leaf(rgb_triple{shade, uint8_t(255 - shade), 40});
    const std::string tmp = std::filesystem::temp_directory_path() / ("qv_shader_" + std::to_string(::getpid()) + ".qsd");
    b.write(tmp, tree);
    tree_free(tree);
    std::string bytes = read_file(tmp);
    std::filesystem::remove(tmp);
    return bytes;
}

// A preview file: the byte count (big-endian) and the packed pixels.
inline std::string preview_file(const std::vector<pixel32>& px, int cut = 0) {
    // The count is split into two bytes, so 300 becomes 1 and 44, and it must stay below 65536.
    // `cut` drops bytes from the end but leaves the count whole, which gives a preview shorter
    // than it claims.
    int size = 0;
    const uint8_t* packed = catalog_rle_pack(px.data(), int(px.size()), &size, 0);
    std::string prw = {char(size >> 8), char(size & 255)};
    prw.append(reinterpret_cast<const char*>(packed), size_t(size - cut));
    return prw;
}

// 80 rows of 80 pixels, each different from the others: pixel 165 lies in row 2, column 5 and gets
// 6 and 15. The largest value is 79 * 3 = 237, so no byte wraps and a shifted or turned picture
// can't compare equal.
inline std::vector<pixel32> preview_pixels(uint8_t blue) {
    std::vector<pixel32> px(6400);
    for (int i = 0; i < 6400; ++i) px[size_t(i)] = pixel32{blue, uint8_t(i / 80 * 3), uint8_t(i % 80 * 3), 0};
    return px;
}

// A small Targa picture through our writer.
inline std::string targa_file(uint8_t shade) {
    // The eight pixels fill the 4 by 2 picture exactly.
    picture p{4, 2, std::vector<pixel32>(8, pixel32{shade, shade, uint8_t(shade / 2), 0})};
    const std::string tmp = std::filesystem::temp_directory_path() / ("qv_pic_" + std::to_string(::getpid()) + ".tga");
    write_picture("tga", tmp, p);
    std::string bytes = read_file(tmp);
    std::filesystem::remove(tmp);
    return bytes;
}

// The list as the library writes it: the language numbers, then each category's labels and entries.
struct list_category {
    std::vector<std::string> labels;
    std::vector<std::pair<std::string, std::vector<std::string>>> entries;
};

// Spaces and line ends count, since tests compare this text byte for byte with the list on disk.
inline std::string written_list(const std::vector<int>& languages, const std::vector<list_category>& categories) {
    // Padding follows the closing quote and counts the characters inside: stone.qsd has 9, so 16
    // spaces follow. A text of 25 or more gets none.
    auto quoted = [](const std::string& s, bool pad) {
        std::string q = "\"" + s + "\"";
        if (pad && s.size() < 25) q += std::string(25 - s.size(), ' ');
        return q;
    };
    // One label for each language of the header. A missing one becomes an empty quoted text, so
    // later columns keep their language, and the last is not padded.
    auto labels = [&](const std::vector<std::string>& l) {
        std::string line;
        for (size_t i = 0; i < languages.size(); ++i) line += quoted(i < l.size() ? l[i] : "", i + 1 < languages.size());
        return line + "\n";
    };
    // The language numbers stand over the label columns: 28 spaces before the first and 25 before
    // each later one.
    std::string text(28, ' ');
    for (size_t i = 0; i < languages.size(); ++i) text += (i ? std::string(25, ' ') : "") + std::to_string(languages[i]);
    text += "\n";
    for (const list_category& c : categories) {
        text += ">" + std::string(24, ' ') + labels(c.labels);
        for (const auto& [name, l] : c.entries) text += "   " + quoted(name, true) + labels(l);
        // The closing mark is written for a category without entries too.
        text += "#\n";
    }
    return text;
}

class install_test : public platform_test {
protected:
    // Set in the constructor, so the size is in place before the base class's SetUp runs.
    install_test() {
        start_w = 640;
        start_h = 480;
    }
    // The order matters: the profile is chosen before its resources are read, and the files are
    // copied before the resource folder is entered and loaded from. The start-up folder is entered
    // again last.
    void SetUp() override {
        platform_test::SetUp();
        use_installer();
        img_init();
        ASSERT_EQ(inst_add_image_formats(), 1);
        make_folder(path("resource"));
        for (const char* name : {"quilvar0.mes", "quilvar1.mes", "quilvar0.itf", "quilvar1.itf"})
            write_file(path(std::string("resource/") + name),
                       read_file(std::string(QUILVAR_SOURCE_DIR) + "/resources/" + name));
        make_folder(path("shaders"));
        make_folder(path("src"));
        folder_init();
        wid_init();
        ASSERT_EQ(app_register_window_classes(), 1);
        ASSERT_EQ(folder_enter_resource(), 1);
        msg_load(0);
        itf_load(0);
        ASSERT_NE(itf_find_def(inst_progress_window), nullptr);
        folder_shaders = folder_rec{path("shaders"), 0, true};
        gui_ready = 1;
        alerts_seen().clear();
        // The observer captures nothing, so it reaches the vector through the function.
        err_observe_format([](int n, std::span<const msg_arg>) { alerts_seen().push_back(n); });
        source = path("src");
        // `source` is read when the dialog is asked for, so a test may change it after SetUp. An
        // empty one makes the answer false, and that request is counted too.
        test_answer_file_dialogs([this](const file_dialog_request&, std::string& file, std::string& folder) {
            ++dialogs;
            if (source.empty()) return false;
            folder = source;
            file = "";
            return true;
        });
        folder_enter_startup();
    }
    // The dialog's answer holds a pointer to this fixture, so it is taken away before the object
    // goes. The platform is stopped last.
    void TearDown() override {
        test_answer_file_dialogs({});
        test_set_step_hook({});
        err_observe_format(nullptr);
        fio_clear_faults();
        lib_free();
        gui_ready = 0;
        platform_test::TearDown();
    }

    std::string shaders(const std::string& name = "") const { return path("shaders") + (name.empty() ? "" : "/" + name); }
    std::string src(const std::string& name = "") const { return path("src") + (name.empty() ? "" : "/" + name); }
    void put(const file_map& files, const std::string& folder) {
        for (const auto& [name, bytes] : files) {
            std::filesystem::create_directories(std::filesystem::path(folder + "/" + name).parent_path());
            write_file(folder + "/" + name, bytes);
        }
    }
    // The shaders folder less the lists.
    file_map installed() const {
        // Lists are compared on their own, as text, so a difference in one doesn't hide among the
        // files.
        file_map f = files_under(shaders());
        f.erase(lib_list_name);
        f.erase(lib_old_list_name);
        return f;
    }
    static int count_alerts(int n) {
        int k = 0;
        for (int a : alerts_seen()) k += a == n;
        return k;
    }
    static int count_boxes(const std::string& text) {
        int k = 0;
        for (const plat_box_record& b : message_boxes.shown) k += b.text == text;
        return k;
    }
    // The text is looked up at the call, so it follows the message file loaded at that time.
    static int finished_boxes() { return count_boxes(msg_text(340)); }

    std::string source;
    int dialogs = 0;
};
