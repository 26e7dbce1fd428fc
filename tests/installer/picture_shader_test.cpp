// The picture-map shader import in the installer's profile: a material on "wood.qsd" whose shader map
// shows "wood0.tga", the picture chosen through the dialog's responder; the new shader, its pictures and
// preview read back by our readers and by netpbm, the browser's new entry, and the failures that leave
// no file behind.
#include "installer/picture_shader.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "installer_glue_fixture.h"
#include "test_targa.h"
#include "tests/ui_itf/window_shots.h"
#include "tests/materials/library_steps.h"
#include "app/thumb_cache.h"
#include "core/file_io.h"
#include "core/folders.h"
#include "core/program.h"
#include "images/image_file.h"
#include "installer/prw_vxr.h"
#include "materials/lib_browser.h"
#include "materials/panels.h"
#include "materials/shader_library.h"
#include "shading/graph.h"
#include "shading/qsd_file.h"
#include "shading/texture.h"
#include "ui/interface_glue.h"
#include "ui/platform/win_dialogs.h"

namespace {

uint32_t gradient(int x, int y) { return uint32_t(x * 6) << 16 | uint32_t(y * 10) << 8 | 0x40; }
// Even at half the size no two neighbours come within the coder's tolerance of each other.
uint32_t blocks(int bx, int by) { return uint32_t(bx * 11 % 256) << 16 | uint32_t(by * 7 % 256) << 8 | 0x40; }

class picture_shader_test : public installer_glue_test {
protected:
    void SetUp() override {
        installer_glue_test::SetUp();
        make_folder(path("pics"));
        write_test_targa(path("shaders/wood0.tga"), 4, 4, false, [](int, int) { return 0x806040u; });
        write_test_targa(path("shaders/wood1.tga"), 3, 2, false, [](int x, int) { return x ? 0x102030u : 0xA0B0C0u; });
        write_file(path("shaders/wood.qsd"), "a shader");
        material& m = material_table[0];
        std::strcpy(m.shader_file, "wood.qsd");
        auto* map = static_cast<tree_map*>(tree_new_node('m'));
        map->child = m.tree;
        map->map_flags |= MAP_SHADER;
        map->texture = tex_add("wood0.tga", folder_shaders.number, folder_shaders.path.c_str());
        m.tree = map;
        the_map = map;
        ui_classic_panels = 1; // the installer's map list shows the shader's maps
        sel_set_material(0);
        sel_derive_node_pointers();
        cur_panel = panel_mapping;
        answer("pic.tga");
    }
    void TearDown() override {
        file_dialog_responder = nullptr;
        fio_clear_faults();
        release_test_library();
        installer_glue_test::TearDown();
        tex_free_all();
    }
    // The dialog answers with a picture of the "pics" folder, or cancels with "".
    void answer(const std::string& file) {
        const std::string folder = path("pics");
        file_dialog_responder = [file, folder](const file_dialog_request&, std::string& f, std::string& d) {
            if (file.empty()) return false;
            f = file;
            d = folder;
            return true;
        };
    }
    std::vector<std::string> made_files() const {
        std::vector<std::string> out;
        for (const auto& e : std::filesystem::directory_iterator(path("shaders")))
            if (e.path().filename().string().rfind("ZZ", 0) == 0 || e.path().extension() == ".tmp")
                out.push_back(e.path().filename().string());
        return out;
    }
    // What netpbm reads of a Targa: its size and pixels.
    static std::optional<std::vector<uint32_t>> netpbm(const std::string& file) {
        const std::optional<resource_picture> p = netpbm_reading(file, tool("tgatoppm"));
        if (!p) return std::nullopt;
        std::vector<uint32_t> out{uint32_t(p->width), uint32_t(p->height)};
        out.insert(out.end(), p->pixels.begin(), p->pixels.end());
        return out;
    }
    static const char* texture_of(const tree_map* m) {
        const texture* t = tex_record(m->texture);
        return t ? t->name : "(none)";
    }

    static inline tree_map* the_map = nullptr;
};

} // namespace

// How the chosen picture was made: by hand with its rows from the top or the bottom, or by netpbm.
enum class made_by { rows_from_top, rows_from_bottom, pamtotga };

class picture_import : public picture_shader_test, public ::testing::WithParamInterface<made_by> {};

TEST_P(picture_import, the_chosen_picture_replaces_the_shaders_map_in_a_new_shader) {
    const auto colour = [](int x, int y) { return blocks(x / 2, y / 2); };
    if (GetParam() == made_by::pamtotga) {
        if (!have("pamtotga")) GTEST_SKIP() << "netpbm is not installed";
        std::string ppm = "P6 160 100 255\n";
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 160; ++x)
                for (int shift : {16, 8, 0}) ppm += char(colour(x, y) >> shift & 0xFF);
        write_file(path("pics/pic.ppm"), ppm);
        ASSERT_EQ(std::system(("pamtotga -norle '" + path("pics/pic.ppm") + "' > '" + path("pics/pic.tga") + "' 2>/dev/null").c_str()), 0);
    } else {
        write_test_targa(path("pics/pic.tga"), 160, 100, GetParam() == made_by::rows_from_top, colour);
    }
    write_file(path("shaders/ZZ01m.qsd"), "not in the way");
    ASSERT_EQ(inst_import_picture_shader(), 1);
    EXPECT_TRUE(alerts().empty());
    material& m = material_table[0];
    EXPECT_STREQ(m.shader_file, "ZZ00m.qsd");
    // The new shader names the new pictures.
    tree_node* tree = nullptr;
    folder_enter_shaders();
    graph_free(qsd_read_file("ZZ00m.qsd", &tree, &m));
    ASSERT_NE(tree, nullptr);
    ASSERT_EQ(tree->kind, 'm');
    EXPECT_STREQ(texture_of(static_cast<tree_map*>(tree)), "ZZ00m0.tga");
    tree_free(tree);
    const std::string written = read_file(path("shaders/ZZ00m.qsd"));
    EXPECT_NE(written.find("ZZ00m0.tga"), std::string::npos);
    EXPECT_EQ(written.find("wood0.tga"), std::string::npos);
    // The imported picture upright with the source's pixels, the other a copy.
    EXPECT_EQ(read_file(path("shaders/ZZ00m1.tga")), read_file(path("shaders/wood1.tga")));
    if (have("tgatoppm")) {
        const auto made = netpbm(path("shaders/ZZ00m0.tga"));
        EXPECT_TRUE(made.has_value()) << "netpbm reads the imported picture";
        EXPECT_EQ(made, netpbm(path("pics/pic.tga")));
    }
    // The map shows it, and the material's pixels are shaded again.
    EXPECT_STREQ(texture_of(the_map), "ZZ00m0.tga");
    EXPECT_TRUE(same_bits(view_redo_mask, material_masks[0]));
    // The preview: the count high byte first, then the picture fitted to 80 x 50 on black.
    const std::vector<uint32_t> px = read_test_preview(path("shaders/ZZ00m.prw"));
    ASSERT_EQ(px.size(), 6400u);
    // Each within the coder's tolerance of the 2 x 2 averages around it (the filter's windows may
    // straddle a block).
    const auto expected = [](int x, int y) { return y >= 15 && y < 65 && x >= 0 && x < 80 ? blocks(x, y - 15) : 0u; };
    int far = 0;
    for (int y = 0; y < 80; ++y)
        for (int x = 0; x < 80; ++x) {
            const uint32_t p = px[size_t(y) * 80 + size_t(x)];
            const int got[3] = {int(p >> 16 & 0xFF), int(p >> 8 & 0xFF), int(p & 0xFF)};
            for (int ch = 0; ch < 3; ++ch) {
                int lo = 255, hi = 0;
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) {
                        if (y + dy < 0 || y + dy >= 80 || x + dx < 0 || x + dx >= 80) continue;
                        const int v = int(expected(x + dx, y + dy) >> (16 - 8 * ch) & 0xFF);
                        lo = std::min(lo, v);
                        hi = std::max(hi, v);
                    }
                far += got[ch] < lo - 8 || got[ch] > hi + 8;
            }
        }
    EXPECT_EQ(far, 0);
}

INSTANTIATE_TEST_SUITE_P(pictures, picture_import,
                         ::testing::Values(made_by::rows_from_top, made_by::rows_from_bottom, made_by::pamtotga));

TEST_F(picture_shader_test, with_the_browser_open_the_entry_stands_at_its_position) {
    for (const auto& f : std::filesystem::directory_iterator(std::string(QUILVAR_SOURCE_DIR) + "/resources"))
        if (f.path().extension() == ".tga") write_file(f.path().filename().string(), read_file(f.path().string()));
    lib_language = 0;
    lib_category* c = show_test_category({"a.qsd", "b.qsd", "c.qsd"}, 1);
    ASSERT_NE(c, nullptr);
    lib_changed = 0;
    write_test_targa(path("pics/pic.tga"), 8, 8, false, gradient);
    ASSERT_EQ(inst_import_picture_shader(), 1);
    ASSERT_EQ(c->entry_count, 4);
    EXPECT_STREQ(c->entries[1].file_name, "ZZ00m.qsd");
    EXPECT_STREQ(c->entries[1].labels[0], "m0");
    EXPECT_STREQ(c->entries[2].file_name, "b.qsd");
    EXPECT_EQ(lib_changed, 1);
    // Without a current category nothing is added.
    lib_current_category = -1;
    ASSERT_EQ(inst_import_picture_shader(), 1);
    EXPECT_EQ(c->entry_count, 4);
    EXPECT_TRUE(exists(path("shaders/ZZ01m.qsd")));
}

TEST_F(picture_shader_test, failures_leave_no_file_of_the_import) {
    write_test_targa(path("pics/pic.tga"), 8, 8, false, gradient);
    write_file(path("pics/junk.tga"), "no picture at all");
    struct failure {
        const char* name;
        std::function<void()> arrange;
        std::vector<int> alerts;
    };
    const std::vector<failure> cases = {
        {"no_material", [] { sel_set_material(-1); }, {}},
        {"cancelled", [this] { answer(""); }, {}},
        {"a_missing_picture", [this] { answer("gone.tga"); }, {14}},
        {"no_picture_format_reads_it", [this] { answer("junk.tga"); }, {}},
        {"the_name_cannot_be_reserved", [] { fio_fail(fio_op::open, 1); }, {21}},
        {"nothing_can_be_written_after_it", [] { fio_fail(fio_op::rename, 0, 20); }, {}},
    };
    for (const failure& c : cases) {
        SCOPED_TRACE(c.name);
        alerts().clear();
        answer("pic.tga");
        sel_set_material(0);
        sel_derive_node_pointers();
        cur_panel = panel_mapping;
        c.arrange();
        EXPECT_EQ(inst_import_picture_shader(), 0);
        fio_clear_faults();
        EXPECT_EQ(alerts(), c.alerts);
        EXPECT_EQ(made_files(), std::vector<std::string>{});
        EXPECT_STREQ(material_table[0].shader_file, "wood.qsd");
        EXPECT_STREQ(texture_of(the_map), "wood0.tga");
    }
}
