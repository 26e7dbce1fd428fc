// Reading DXF texts in tests: the records the reader hands over, the alerts it gives, DXF files read by
// ezdxf, and a temporary folder of the test's own for the files an import makes.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "core/messages.h"
#include "core/paged_array.h"
#include "core/text_scanner.h"
#include "quilvar_test.h"
#include "scene/dxf_entities.h"
#include "scene/import.h"
#include "scene/dxf_reader.h"
#include "scene/dxf_sink.h"

extern char** environ;

struct dxf_record {
    int kind;
    std::string name;
    int layer;
    int count71, count72;
    double angle_start, angle_end, scale_x, size_42, size_43, radius, thickness, width_start, width_end;
    vec3 extrusion;
    int flags;
    std::vector<vec3> points;
    std::vector<dxf_face> faces;
};

struct dxf_block_copy {
    std::string name;
    vec3 base;
    std::vector<int> kinds; // file order
};

inline std::vector<dxf_record> g_dxf_records;
inline std::vector<dxf_block_copy> g_dxf_blocks;
inline std::vector<int> g_dxf_alerts;

inline void dxf_record_entity(const dxf_entity& e) {
    if (g_dxf_records.empty()) {
        for (const dxf_block* b = dxf_blocks; b; b = b->next) {
            dxf_block_copy c{b->name, b->base, {}};
            for (const dxf_stored_entity* s = b->entities; s; s = s->next) c.kinds.insert(c.kinds.begin(), s->kind);
            g_dxf_blocks.insert(g_dxf_blocks.begin(), c);
        }
    }
    if (e.kind < 0 || e.kind == kw_endsec) return;
    dxf_record r{e.kind, e.name, e.layer, e.count71, e.count72, e.angle_start, e.angle_end, e.scale_x,
                 e.size_42, e.size_43, e.radius, e.thickness, e.width_start, e.width_end, e.extrusion, e.flags,
                 {}, {}};
    for (int i = 0; i <= e.point_index; ++i) r.points.push_back(e.points[i]);
    if (e.kind == kw_polyline && (e.flags & 64))
        for (int i = 0; i <= e.face_index; ++i) r.faces.push_back(e.faces[i]);
    g_dxf_records.push_back(r);
}

inline void dxf_record_alert(int n, std::span<const msg_arg>) { g_dxf_alerts.push_back(n); }

class dxf_test : public quilvar_test {
protected:
    void SetUp() override {
        quilvar_test::SetUp();
        g_dxf_records.clear();
        g_dxf_blocks.clear();
        g_dxf_alerts.clear();
        dxf_observe_entities(dxf_record_entity);
        err_observe_format(dxf_record_alert);
        dxf_log_folder.clear();
        vm_init([](int) {});
        ASSERT_EQ(import_merge_begin(), 1);
    }
    void TearDown() override {
        import_merge_end();
        dxf_observe_entities(nullptr);
        err_observe_format(nullptr);
        quilvar_test::TearDown();
    }

    // Reads the file as the converter does: the scanner open on it, the end of input allowed.
    int read_path(const std::string& name) {
        import_file_size = static_cast<int64_t>(::read_file(name).size());
        dxf_sink_reset();
        int result = -1;
        bool ok = scan_guarded([&] {
            if (!scan_open_file(name.c_str())) return;
            scan_end_ok = 1;
            result = dxf_read_file();
        });
        EXPECT_TRUE(ok);
        return result;
    }
    int read_text(const std::string& text) {
        write_file("t.dxf", text);
        return read_path("t.dxf");
    }

    static std::vector<std::string> layer_names() {
        std::vector<std::string> v;
        for (int i = 0; i < dxf_sink_layer_total; ++i) v.push_back(dxf_layer_names[i]);
        return v;
    }
};

// A test's own temporary folder for its imports, in force as TMPDIR while the test runs: whatever an
// import leaves there shows in left(), and end() removes the folder however the test went.
class import_temp_guard {
public:
    void begin() {
        const char* old = std::getenv("TMPDIR");
        had_old_ = old != nullptr;
        old_ = old ? old : "";
        char tmpl[] = "/tmp/quilvar-imports-XXXXXX";
        if (!mkdtemp(tmpl)) return;
        folder_ = tmpl;
        setenv("TMPDIR", folder_.c_str(), 1);
    }
    // The names in the folder.
    std::vector<std::string> left() const {
        std::vector<std::string> names;
        std::error_code ec;
        for (const auto& e : std::filesystem::directory_iterator(folder_, ec)) names.push_back(e.path().filename());
        return names;
    }
    void end() {
        if (had_old_)
            setenv("TMPDIR", old_.c_str(), 1);
        else
            unsetenv("TMPDIR");
        std::error_code ec;
        if (!folder_.empty()) std::filesystem::remove_all(folder_, ec);
        folder_.clear();
    }
    const std::string& folder() const { return folder_; }

private:
    std::string folder_, old_;
    bool had_old_ = false;
};

// Runs a program with its standard output going to the file out ("" for none).
inline int run_program(const std::vector<std::string>& argv, const std::string& out = "") {
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out.empty() ? "/dev/null" : out.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return -1;
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The system's Python when it has ezdxf (no other Python on the path is asked), or "".
inline std::string ezdxf_python() {
    static const std::string found =
        run_program({"/usr/bin/python3", "-c", "import ezdxf"}) == 0 ? "/usr/bin/python3" : "";
    return found;
}

// A committed drawing of tests/scene/dxf_files, by its full path.
inline std::string dxf_file(const std::string& name) {
    return std::string(QUILVAR_SOURCE_DIR) + "/tests/scene/dxf_files/" + name;
}

// What ezdxf reads from a drawing, as printed by one of the scripts beside the drawings.
inline std::string ezdxf_reads(const std::string& script, const std::string& path) {
    const std::string out = "ezdxf.txt";
    if (run_program({ezdxf_python(), dxf_file(script), path}, out) != 0) return "";
    return ::read_file(out);
}

#define SKIP_WITHOUT_EZDXF()                                                  \
    do {                                                                      \
        if (ezdxf_python().empty()) GTEST_SKIP() << "python3 with ezdxf is not available"; \
    } while (0)
