// Running the GS1 and "syn" converters in tests: a source beside the user's own house.db and house.opt, the
// generated database kept for reading, the loaded triangles measured, and Escape pressed in the progress
// window, the program's own or, to count exactly, a stand-in at the first event-pump step.
#pragma once

#include <cmath>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "app/scene_reset.h"
#include "core/folders.h"
#include "dxf_fixture.h"
#include "scene/import.h"
#include "scene_fixture.h"
#include "app/window_procs.h"
#include "tests/ui/box_steps.h"
#include "ui/platform/draw_port.h"
#include "ui/platform/platform.h"
#include "ui/platform/text.h"
#include "ui/platform/test_input.h"
#include "ui/platform/window.h"
#include "ui/progress_window.h"

class converter_fixture : public scene_fixture {
protected:
    void SetUp() override {
        scene_fixture::SetUp();
        temp.begin();
        folder_document = folder_rec{folder(), -1, true};
        write_file("house.db", users_db);
        write_file("house.opt", users_opt);
        import_keep_generated = true;
    }
    void TearDown() override {
        if (platform_started) plat_stop();
        draw_port.active = nullptr;
        fio_clear_faults();
        import_keep_generated = false;
        forget_generated();
        EXPECT_EQ(temp.left(), std::vector<std::string>{}) << "every import removes its private folder";
        temp.end();
        scene_fixture::TearDown();
    }

    // Writes the source and imports it through the import driver: its result.
    int import(const std::string& name, const std::string& text, int type) {
        forget_generated();
        write_file(name, text);
        const std::set<std::string> before = names_beside();
        const int result = import_convert(name.c_str(), type);
        EXPECT_EQ(read_file("house.db"), users_db);
        EXPECT_EQ(read_file("house.opt"), users_opt);
        EXPECT_EQ(names_beside(), before) << "nothing is written beside the source";
        if (exists(import_db_path.data())) generated = read_file(import_db_path.data());
        if (exists(import_opt_path.data())) generated_opt = read_file(import_opt_path.data());
        return result;
    }

    // The generated database's section that begins with `head` (a count line), up to the next separator.
    std::string section(const std::string& head) const {
        const size_t at = generated.find(head);
        if (at == std::string::npos) return "<no " + head + ">";
        const size_t end = generated.find("####", at);
        return generated.substr(at, end == std::string::npos ? std::string::npos : end - at);
    }

    // An empty scene again, the document folder kept.
    void reset_scene() {
        app_scene_reset();
        folder_document = folder_rec{folder(), -1, true};
    }

    // The loaded triangles: their summed area per object.
    static std::vector<double> area_by_object() {
        std::vector<double> out(static_cast<size_t>(material_count));
        for (int32_t f = 0; f < scene_face_count; ++f) {
            const scene_face& t = *vm_elem<scene_face>(scene_face_array, f);
            vec3 p[3];
            for (int k = 0; k < 3; ++k) p[k] = vm_elem<scene_vertex>(scene_vertex_array, t.v[k])->pos;
            const vec3 a{p[1].x - p[0].x, p[1].y - p[0].y, p[1].z - p[0].z};
            const vec3 b{p[2].x - p[0].x, p[2].y - p[0].y, p[2].z - p[0].z};
            vec3 n;
            vec3_cross(a, b, n);
            out[t.material] += std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z) / 2;
        }
        return out;
    }

    // The user presses Escape in the progress window, once: the first event-pump step finds it pressed (for
    // tests that count what was read before that step exactly).
    void escape_at_the_first_pump() {
        escape_window.on_idle = [](window_rec* w) {
            progress_cancel = 1;
            w->on_idle = nullptr;
        };
        draw_port.active = &escape_window;
        draw_port.idle_on = 1;
    }

    // The user presses Escape in the program's own progress window: the interface up on a headless screen
    // and the key typed before the import, which reads it at its first event-pump steps.
    void escape_in_the_progress_window() {
        ASSERT_TRUE(plat_start({plat_backend_choice::headless, plat_font_choice::builtin, 640, 480}));
        platform_started = true;
        win_init();
        wid_init();
        ASSERT_EQ(app_register_window_classes(), 1);
        load_program_interface();
        ASSERT_TRUE(test_pump_all());
        folder_enter_document();
        test_type("\x1b");
    }

    // The k-th write fails, for every k until an import goes through: each failure is alert 2 with nothing
    // loaded and nothing left; gives how many failed.
    int fail_every_write(const std::string& name, const std::string& text, int type) {
        import_keep_generated = false;
        int k = 0;
        for (;; ++k) {
            SCOPED_TRACE("write " + std::to_string(k));
            alerts().clear();
            fio_fail(fio_op::write, k);
            const int result = import(name, text, type);
            fio_clear_faults();
            if (result) break;
            EXPECT_EQ(alerts(), std::vector<int>{2});
            EXPECT_EQ(scene_file_count, 0);
            EXPECT_EQ(material_count, 0);
            EXPECT_EQ(temp.left(), std::vector<std::string>{});
            if (k > 50) break;
        }
        import_keep_generated = true;
        return k;
    }

    std::string generated, generated_opt;
    import_temp_guard temp;
    window_rec escape_window;
    bool platform_started = false;
    const std::string users_db = "my own database, saved as house\n";
    const std::string users_opt = "-dbfile \"house.db\"\n";

private:
    std::set<std::string> names_beside() const {
        std::set<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(folder()))
            if (e.path().filename() != "-ERRORS.QVL") names.insert(e.path().filename());
        return names;
    }
    // The private folder the last import kept.
    void forget_generated() {
        generated.clear();
        generated_opt.clear();
        if (!import_db_path[0]) return;
        std::error_code ec;
        std::filesystem::remove_all(std::filesystem::path(import_db_path.data()).parent_path(), ec);
        import_db_path[0] = 0;
    }
};
