#include "installer/line_ends.h"

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <ctime>
#include <string>

#include "core/file_io.h"
#include "ui/platform/folder_walk.h"
#include "ui/platform/message_box.h"
#include "ui/platform/platform.h"
#include "ui/platform/win_dialogs.h"

namespace {

constexpr const char* dialog_title = "Please select directory to convert";
constexpr const char* box_title = "ZK's Dezuv Ivadu'zez";
constexpr const char* box_text = "La moulinette kicevoie est termin\xE9" "e!";  // é in the Western code page
constexpr const char* temp_pattern = "qvconv%d.tmp";

int64_t calendar_now() {
    plat_backend* b = plat_current();
    return b ? b->calendar_seconds() : int64_t(std::time(nullptr));
}

std::string closing_comment() {
    const std::time_t now = std::time_t(calendar_now());
    std::tm day{};
    char date[32] = "";
    if (localtime_r(&now, &day)) std::strftime(date, sizeof date, "%Y-%m-%d", &day);
    return std::string("\n\n\n\t /* Line ends converted by the line-end converter of the Tessor Shaders "
                       "Installer, ") +
           date + " */";
}

// A lone carriage return becomes a line feed; every other byte, carriage return and line feed pairs
// included, stays as it is.
std::string converted(const std::string& bytes) {
    std::string out = bytes;
    for (size_t i = 0; i < out.size(); ++i)
        if (out[i] == '\r' && (i + 1 == out.size() || out[i + 1] != '\n')) out[i] = '\n';
    return out + closing_comment();
}

// The whole regular file at `path`, when it is the one that lstat saw: a link put in its place since is
// not followed.
bool read_regular(const char* path, const struct stat& seen, std::string& bytes) {
    fio_stream in;
    if (!in.open(path, fio_read_only)) return false;
    struct stat st;
    if (::fstat(in.fd(), &st) != 0 || st.st_dev != seen.st_dev || st.st_ino != seen.st_ino) return false;
    char buf[65536];
    for (size_t got; (got = in.read(buf, sizeof buf)) > 0;) bytes.append(buf, got);
    return in.ok();
}

} // namespace

int conv_file(const char* path) {
    struct stat st;
    if (!path || ::lstat(path, &st) != 0 || !S_ISREG(st.st_mode)) return 1;
    std::string bytes;
    // A NUL byte marks a picture or another binary file, which changed line ends would corrupt.
    if (!read_regular(path, st, bytes) || bytes.find('\0') != std::string::npos) return 1;
    const std::string text = converted(bytes);
    fio_stream out;
    std::string tmp;
    if (!fio_save_begin(out, path, temp_pattern, tmp)) return 1;
    if (::fchmod(out.fd(), st.st_mode & 07777) != 0 || !out.write(text.data(), text.size())) {
        out.close();
        fio_remove(tmp.c_str());
        return 1;
    }
    fio_save_commit(out, tmp, path);
    return 1;
}

void conv_run() {
    std::string folder;
    if (!win_choose_folder(dialog_title, nullptr, folder)) return;
    char saved[PATH_MAX];
    const bool have_saved = ::getcwd(saved, sizeof saved) != nullptr;
    // The walk gives full paths: a folder that cannot be entered is walked all the same, and one that
    // cannot be read lists nothing.
    [[maybe_unused]] const bool entered = ::chdir(folder.c_str()) == 0;
    win_walk_folder(folder.c_str(), conv_file, 0);
    plat_message_box(box_title, box_text, box_icon::information);
    if (have_saved && ::chdir(saved) != 0) return;
}
