/*
 * Gives a test a temporary folder of its own as the current folder and resets the fault and
 * profile settings around it. Ending the program is turned into an exception, which run_to_end
 * catches and reports as a code. The remaining functions help tests to write, read and find files.
 */
#include "quilvar_test.h"

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/folders.h"
#include "core/messages.h"
#include "core/program.h"

namespace {

void throwing_end(int code) { throw program_exit_event{code}; }

} // namespace

std::optional<int> run_to_end(const std::function<void()>& f) {
    try {
        f();
    } catch (const program_exit_event& e) {
        return e.code;
    }
    return std::nullopt;
}

void quilvar_test::SetUp() {
    char cwd[PATH_MAX];
    saved_cwd_ = getcwd(cwd, sizeof cwd) ? cwd : "/";
    char tmpl[] = "/tmp/quilvar-test-XXXXXX";
    // mkdtemp writes the final name into its argument, so the template must be a writable array.
    char* made = mkdtemp(tmpl);
    ASSERT_NE(made, nullptr);
    folder_ = made;
    ASSERT_EQ(chdir(folder_.c_str()), 0);
    program_set_end_hook(throwing_end);
    use_renderer();
    fio_clear_faults();
    mem_refuse_next(0);
    folder_init();
}

void quilvar_test::TearDown() {
    fio_clear_faults();
    mem_refuse_next(0);
    // The process leaves the folder before it is deleted.
    if (chdir(saved_cwd_.c_str()) != 0) ADD_FAILURE() << "cannot return to " << saved_cwd_;
    std::error_code ec;
    std::filesystem::remove_all(folder_, ec);
}

void quilvar_test::use_renderer() { profile_fill_renderer(); }
void quilvar_test::use_installer() { profile_fill_installer(); }

void write_file(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) ADD_FAILURE() << "cannot write " << path;
}

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

bool exists(const std::string& path) {
    struct stat st;
    // lstat does not follow links, so a dangling symbolic link counts as existing.
    return ::lstat(path.c_str(), &st) == 0;
}

void make_folder(const std::string& path) { std::filesystem::create_directories(path); }
