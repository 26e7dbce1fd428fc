#include <sys/stat.h>

#include <cstdio>
#include <string>

#include "app/slide_show.h"
#include "core/file_io.h"
#include "core/folders.h"
#include "images/catalog.h"
#include "images/catalog_window.h"
#include "images/image_file.h"
#include "render/render_keys.h"
#include "ui/platform/pump.h"

img_batch_state img_batch;

namespace {

constexpr int label_batch_title = 339;
constexpr int label_batch_second = 338;

// The picture's path with the extension of its file name replaced by ".tga" (added when it has none).
std::string targa_name(const std::string& path) {
    const size_t slash = path.rfind('/');
    const size_t dot = path.rfind('.');
    const bool has_ext = dot != std::string::npos && (slash == std::string::npos || dot > slash + 1);
    return (has_ext ? path.substr(0, dot) : path) + ".tga";
}

bool same_file(const std::string& a, const std::string& b) {
    struct stat sa, sb;
    return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

bool exists(const std::string& path) {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0;
}

// Writes the rows as the handle asks for them into a numbered temporary file beside the target, and renames
// it over the target only once every write, the close and the sync went through. False leaves no
// temporary file and the target as it was.
bool write_targa(const std::string& target, const pixel32* pixels, int width, int height) {
    fio_stream out;
    std::string tmp;
    if (!fio_save_begin(out, target, "-out%d.tga", tmp)) return false;
    image_file* f = img_open_write(nullptr, tmp.c_str(), &out, width, height, 0, nullptr);
    bool good = f != nullptr;
    for (int row = 0; good && row < height; ++row) {
        const int y = f->bottom_up ? height - 1 - row : row;
        good = img_write_rows(f, pixels + int64_t(y) * width, width) == width;
    }
    if (f) good = img_close(f) && good;
    if (out.is_open()) good = out.close() && good;
    if (good) {
        // The image layer closed the stream; the data is made durable before the rename.
        const int fd = fio_open(tmp.c_str(), fio_read_only);
        good = fd >= 0 && fio_sync(fd) == 0;
        if (fd >= 0) good = fio_close(fd) == 0 && good;
    }
    if (good && fio_rename(tmp.c_str(), target.c_str()) == 0) return true;
    fio_remove(tmp.c_str());
    return false;
}

void convert(const std::string& path) {
    win_pump();
    int width = 0, height = 0;
    const pixel32* pixels = slide_read_image(path.c_str(), &width, &height);
    if (!pixels) return;
    win_pump();
    char text[600];
    std::snprintf(text, sizeof text, "%s : %d x %d", path.c_str(), width, height);
    catalog_window_text(img_batch.window, text);
    const std::string target = targa_name(path);
    // The Targa name may belong to another file (x.bmp beside a different x.tga): both stay as they are.
    const bool in_place = target == path || same_file(target, path);
    if (!in_place && exists(target)) {
        ++img_batch.kept;
        return;
    }
    if (!write_targa(target, pixels, width, height)) return;
    ++img_batch.converted;
    if (!in_place) fio_remove(path.c_str());
}

} // namespace

int img_write_targa(const char* target, const pixel32* pixels, int width, int height) {
    return target && pixels && write_targa(target, pixels, width, height) ? 1 : 0;
}

int img_batch_to_tga(int mode) {
    if (img_batch.running) return 1;
    folder_enter_resource();
    int number = -1;
    std::string folder;
    if (!folder_dialog_open(&number, folder, label_batch_title, label_batch_second)) return 0;
    slide_folder = folder_rec{folder, number, true};
    if (!slide_collect_folder()) return 0;
    if (mode != 1) return mode;
    if (!slide_prepare_list()) {
        slide_free_list();
        return 0;
    }
    img_batch.running = 1;
    img_batch.stop = 0;
    img_batch.converted = img_batch.kept = 0;
    img_batch.window = catalog_window_open(img_batch_keys);
    if (!img_batch.window) {
        img_batch.running = 0;
        slide_free_list();
        return 0;
    }
    const std::vector<std::string> pictures = slide_list;
    for (const std::string& path : pictures) {
        if (img_batch.stop) break;
        convert(path);
    }
    win_destroy(img_batch.window);
    img_batch.window = nullptr;
    img_batch.running = 0;
    return slide_free_list();
}

void img_batch_keys(window_rec*, int key) {
    if (render_default_key(key)) return;
    if (key == 27) img_batch.stop = 1;
}
