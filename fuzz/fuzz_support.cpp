/*
 * Gives the fuzz targets their common ground: a private work folder, the resources and subsystems
 * each asks for by flag, and checks that turn a broken rule into an abort libFuzzer can record.
 * fuzz_start comes first, since it makes the folder whose path the file helpers build on and
 * installs end_hook. From then on an end of the program either unwinds to fuzz_run_allowing_end or
 * becomes a finding. Failures of the set-up itself exit with code 2 instead, so they are not taken
 * for findings.
 */
#include "fuzz_support.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <span>
#include <sstream>
#include <vector>

#include "app/run.h"
#include "app/scene_reset.h"
#include "core/folders.h"
#include "core/memory.h"
#include "core/messages.h"
#include "core/paged_array.h"
#include "core/program.h"
#include "images/image_file.h"
#include "scene/db_writer.h"
#include "scene/import.h"
#include "scene/scene_model.h"
#include "scene/triangulate.h"
#include "ui/itf_file.h"
#include "ui/itf_windows.h"
#include "ui/platform/platform.h"
#include "ui/platform/text.h"

namespace {

// Empty until the folder has been made, which remove_folder reads as nothing to delete.
std::string g_folder;
// True only while fuzz_run_allowing_end runs its work; it decides which way end_hook leaves.
bool g_end_allowed = false;

struct end_event {
    int code;
};

// Runs at exit and also straight from fuzz_finding, because abort skips atexit handlers. It steps
// out of the folder before deleting it, and the error_code form reports a failure without
// throwing.
void remove_folder() {
    if (g_folder.empty()) return;
    if (chdir("/") != 0) return;
    std::error_code ec;
    std::filesystem::remove_all(g_folder, ec);
}

// Neither path returns to the caller: the throw unwinds to fuzz_run_allowing_end, and fuzz_finding
// aborts.
void end_hook(int code) {
    if (g_end_allowed) throw end_event{code};
    char what[96];
    std::snprintf(what, sizeof what, "the program ended (code %d) while reading this input", code);
    fuzz_finding(what);
}

// With QUILVAR_FUZZ_ALERTS set, every alert is printed: what a reproducer gives, at a glance.
void print_alert(int n, std::span<const msg_arg> args) {
    std::fprintf(stderr, "alert %d", n);
    for (const msg_arg& a : args) {
        if (a.type == msg_arg::kind::text)
            std::fprintf(stderr, " '%s'", a.s);
        else if (a.type == msg_arg::kind::integer)
            std::fprintf(stderr, " %lld", static_cast<long long>(a.i));
        else
            std::fprintf(stderr, " %g", a.d);
    }
    std::fprintf(stderr, "\n");
}

void refuse(const char* what) {
    std::fprintf(stderr, "fuzz set-up: %s\n", what);
    std::exit(2);
}

void copy_resource(const std::string& name) {
    std::ifstream in(std::string(QUILVAR_SOURCE_DIR) + "/resources/" + name, std::ios::binary);
    if (!in) refuse(("cannot read resources/" + name).c_str());
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::ofstream out(g_folder + "/" + name, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) refuse(("cannot write " + name).c_str());
}

// An empty path stays empty rather than turning into the folder itself; "corpus" from "/work"
// becomes "/work/corpus".
std::string absolute(const std::string& path, const std::string& from) {
    return path.empty() || path[0] == '/' ? path : from + "/" + path;
}

// libFuzzer parses the arguments after LLVMFuzzerInitialize returns, and writes its files relative to the
// current folder, which is ours by then.
void make_arguments_absolute(int* argc, char*** argv) {
    // Static because argv points into these strings after this function has returned.
    static std::vector<std::string> kept;
    static std::vector<char*> pointers;
    char cwd[4096];
    const std::string from = getcwd(cwd, sizeof cwd) ? cwd : "/";
    bool prefix_given = false;
    for (int i = 0; i < *argc; ++i) {
        std::string a = (*argv)[i];
        // Argument 0, the program's name, takes the other branch and matches no flag there, so it
        // passes unchanged.
        if (i > 0 && a[0] != '-') {
            a = absolute(a, from);
        } else {
            for (const char* flag : {"-artifact_prefix=", "-exact_artifact_path=", "-dict="}) {
                const std::string f = flag;
                if (a.compare(0, f.size(), f) != 0) continue;
                a = f + absolute(a.substr(f.size()), from);
                if (f == "-artifact_prefix=") prefix_given = true;
            }
        }
        kept.push_back(a);
    }
    // Without a prefix of the user's own, reproducers go to the starting folder; the work folder
    // is deleted before a finding aborts.
    if (!prefix_given) kept.push_back("-artifact_prefix=" + from + "/");
    // Pointers are taken only once the list is complete, since a growing vector moves its strings
    // and would leave earlier pointers dangling.
    for (std::string& a : kept) pointers.push_back(a.data());
    pointers.push_back(nullptr);
    *argc = static_cast<int>(kept.size());
    *argv = pointers.data();
}

} // namespace

void fuzz_start(int* argc, char*** argv, unsigned needs) {
    // Must precede the chdir below, because relative paths are resolved against the folder the
    // process started in.
    make_arguments_absolute(argc, argv);
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/quilvar-fuzz-XXXXXX";
    // mkdtemp replaces the X's in the string's own buffer, so afterwards pattern holds the real
    // path.
    if (!mkdtemp(pattern.data())) refuse("cannot make the work folder");
    g_folder = pattern;
    std::atexit(remove_folder);
    if (chdir(g_folder.c_str()) != 0) refuse("cannot enter the work folder");
    // The import's private folders go inside ours, so that they go with it.
    setenv("TMPDIR", g_folder.c_str(), 1);
    copy_resource("quilvar.res");
    // Loading a language loads its menus too.
    copy_resource("quilva0.mnu");
    copy_resource("quilva1.mnu");

    fuzz_use_profile(false);
    program_set_end_hook(end_hook);
    // A budget far below libFuzzer's memory limit, so that the heap's refusal takes its own course.
    mem_set_budget(int64_t{256} << 20);
    img_init();
    folder_init();
    if (std::getenv("QUILVAR_FUZZ_ALERTS")) err_observe_format(print_alert);

    if (needs & fuzz_need_messages) {
        copy_resource("quilva0.mes");
        copy_resource("quilva1.mes");
        msg_load(0);
    }
    if (needs & fuzz_need_scene) {
        vm_init(app_vm_error);
        app_alloc_scene_arrays();
        db_angle_table_init();
        fuzz_scene_reset();
    }
    if (needs & fuzz_need_screen) {
        if (!plat_start({plat_backend_choice::headless, plat_font_choice::builtin, 320, 240}))
            refuse("cannot start the headless screen");
        win_init();
    }
    if (needs & fuzz_need_interface) copy_resource("quilva0.itf");
    if (needs & (fuzz_need_pictures | fuzz_need_interface))
        for (const char* name : {"alert.tga", "barfill.tga", "bartrack.tga", "button.tga", "buttondn.tga",
                                 "chart.tga", "modebtdn.tga", "modebtn.tga", "palette.tga", "pkthumb.tga",
                                 "pktrack.tga", "strip.tga", "wheel.tga"})
            copy_resource(name);
}

const std::string& fuzz_folder() { return g_folder; }

// Targets call this before each input, so a current folder changed by the previous run does not
// carry over.
void fuzz_enter_folder() {
    if (chdir(g_folder.c_str()) != 0) refuse("cannot enter the work folder");
    folder_init();
}

void fuzz_finding(const char* what) {
    std::fprintf(stderr, "\n==quilvar fuzz== %s\n", what);
    remove_folder();
    std::abort();
}

void fuzz_use_profile(bool installer) {
    if (installer)
        profile_fill_installer();
    else
        profile_fill_renderer();
    // Cleared after the fill so that it holds for whichever profile was chosen.
    g_profile.exit_sequence = nullptr;
}

void fuzz_copy_resource(const char* name) { copy_resource(name); }

void fuzz_write_input(const char* name, const uint8_t* data, size_t size) {
    std::ofstream out(g_folder + "/" + name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    if (!out) refuse("cannot write the input");
}

void fuzz_scene_reset() {
    app_scene_reset();
    tri_free_work();
    save_as_needed = 0;
}

// Returns true when the work was cut short by an end of the program. Whatever it was loading may
// then be half done, so the caller has to restore what it needs, as the menu target does by
// loading the real menus again.
bool fuzz_run_allowing_end(const std::function<void()>& work) {
    g_end_allowed = true;
    bool ended = false;
    try {
        work();
    } catch (const end_event& e) {
        ended = true;
        if (std::getenv("QUILVAR_FUZZ_ALERTS"))
            std::fprintf(stderr, "the program ended (code %d), as it may here\n", e.code);
    }
    g_end_allowed = false;
    fatal_pending = 1;
    return ended;
}

// Opens every defined window before the single compose, so they are drawn together, then closes
// every index whether or not it was opened.
void fuzz_show_interface_windows() {
    for (int n = 0; n < itf_index_size; ++n)
        if (itf_find_def(n))
            itf_open_window(n, 1, itf_on_paint, nullptr, nullptr, nullptr, nullptr, itf_on_move, nullptr);
    plat_compose();
    for (int n = 0; n < itf_index_size; ++n) itf_close_window(n);
}

std::set<std::string> fuzz_names_in_folder() {
    std::set<std::string> names;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(g_folder, ec)) {
        if (e.is_directory()) fuzz_finding("the import left a folder behind");
        // The error file is left out, so a run that creates it still compares equal to the names
        // taken before.
        if (e.path().filename() != "-ERRORS.QVL") names.insert(e.path().filename().string());
    }
    return names;
}

bool fuzz_scene_empty() {
    return material_count == 0 && light_count == 0 && scene_face_count == -1 && vm_last(scene_vertex_array) == -1 &&
           vm_last(scene_face_array) == -1 && vm_last(vertex_block_array) == -1;
}

void fuzz_import(const char* name, int type, const uint8_t* data, size_t size) {
    fuzz_enter_folder();
    fuzz_write_input(name, data, size);
    // Taken after the input is written, so the source file is in both sets.
    const std::set<std::string> before = fuzz_names_in_folder();
    const int loaded = import_convert(name, type);
    if (!loaded && !fuzz_scene_empty()) fuzz_finding("a failed import left records in the scene");
    if (loaded && scene_file_count != 1) fuzz_finding("an import said it loaded a scene that is not there");
    if (fuzz_names_in_folder() != before) fuzz_finding("the import wrote beside the source");
    fuzz_scene_reset();
}

namespace {

// The whole word must parse: "12abc" stops at the a and is refused. An empty word would pass the
// end test, hence the last condition.
bool as_number(const std::string& word, double& v) {
    char* end = nullptr;
    v = std::strtod(word.c_str(), &end);
    return end && *end == 0 && !word.empty();
}

} // namespace

// Compares word by word, so spacing and line breaks do not count, and a text that is only the
// beginning of the other fails.
bool fuzz_texts_settled(const std::string& a, const std::string& b) {
    std::istringstream sa(a), sb(b);
    std::string wa, wb;
    for (;;) {
        const bool more_a = static_cast<bool>(sa >> wa), more_b = static_cast<bool>(sb >> wb);
        if (more_a != more_b) return false;
        if (!more_a) return true;
        double va = 0, vb = 0;
        if (as_number(wa, va) && as_number(wb, vb)) {
            // The tolerance is relative above 1 and absolute below: 1000 and 1000.05 settle, as
            // 0.05 is within 0.1, while 1 and 1.001 do not. Writing it as a negated <= makes a NaN
            // count as a difference.
            if (!(std::fabs(va - vb) <= 1e-4 * std::max({1.0, std::fabs(va), std::fabs(vb)}))) return false;
        } else if (wa != wb) {
            return false;
        }
    }
}
