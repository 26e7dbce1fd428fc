/*
 * Keeps a list of named pictures, opens their files on first use and draws them to the current
 * port. imgreg_add stores only names and settings; imgreg_load later finds the file, takes its
 * size and, if asked, keeps the decoded pixels, and the size, pixel and draw calls go through it
 * first. A picture without kept pixels is decoded from its file again at each draw. Released
 * records return to a free list for reuse, so a pointer kept after release may later denote
 * another picture.
 */
#include "images/named_images.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/file_io.h"
#include "core/folders.h"
#include "core/memory.h"
#include "core/messages.h"
#include "core/strings.h"
#include "core/text_scanner.h"
#include "images/image_file.h"
#include "ui/platform/draw_port.h"

imgreg_state imgreg;

namespace {

constexpr int alert_not_a_picture = 9;
constexpr int alert_picture_missing = 14;
constexpr int alert_not_registered = 57;
constexpr int pool_block = 50;

void alert(int n, const char* name) {
    err_format(n, name);
    err_alert(0);
}

// Blocks of records are never returned to the heap; released records wait on the free list.
simage* take_record() {
    if (!imgreg.free_list) {
        auto* block = static_cast<simage*>(mem_alloc(sizeof(simage) * pool_block));
        // Linking from the last record down leaves block[0] at the head, so a fresh block is
        // handed out in address order.
        for (int i = pool_block - 1; i >= 0; --i) {
            block[i].next = imgreg.free_list;
            imgreg.free_list = &block[i];
        }
    }
    simage* r = imgreg.free_list;
    // The link must be read before the record is reset, which wipes next along with whatever a
    // previous use left behind.
    imgreg.free_list = r->next;
    *r = simage{};
    return r;
}

struct picture_file {
    std::unique_ptr<fio_stream> stream = std::make_unique<fio_stream>();
    image_file* handle = nullptr;
    // The stream member is destroyed after this body has run, so it still exists while img_close
    // finishes the handle that uses it.
    ~picture_file() {
        if (handle)
            img_close(handle);  // closes the stream too
        else
            stream->close();
    }
};

enum class open_result { opened, missing, unreadable, refused };

// Finds the file (staying in the folder where it was found) and opens an image handle on it. Names come
// from interface and list files: only plain file names are looked for.
open_result open_picture(const char* file, picture_file& p) {
    if (!file_is_plain_name(file) || !file_find(file)) return open_result::missing;
    const std::string actual = file_actual_name(file);
    // May point into the local string above, which is gone on return; img_open_read copies the
    // name and extension it keeps.
    const char* path = actual.empty() ? file : actual.c_str();
    if (!p.stream->open(path, fio_read_only)) return open_result::unreadable;
    p.handle = img_open_read(nullptr, path, p.stream.get(), -1, file);
    return p.handle ? open_result::opened : open_result::refused;
}

// Reads every row, top row first in the result.
void read_top_down(image_file* f, pixel32* pixels) {
    const int w = f->width, h = f->height;
    // The product fits an int because formats refuse sides above 32767, and 32767 * 32767 is
    // 1073676289. Pixels the file does not hold arrive as zeros, so the buffer is always filled.
    img_read_rows(f, pixels, w * h);
    if (!f->bottom_up) return;
    std::vector<pixel32> row(static_cast<size_t>(w));
    // Swaps rows from the outside in: with 5 rows, 0 and 4 change places, then 1 and 3, and row 2
    // stays.
    for (int i = 0; i < h / 2; ++i) {
        pixel32* a = pixels + static_cast<size_t>(i) * w;
        pixel32* b = pixels + static_cast<size_t>(h - 1 - i) * w;
        std::memcpy(row.data(), a, sizeof(pixel32) * w);
        std::memcpy(a, b, sizeof(pixel32) * w);
        std::memcpy(b, row.data(), sizeof(pixel32) * w);
    }
}

void blit(const pixel32* pixels, int width, int height, int x, int y) {
    std::vector<uint32_t> row(static_cast<size_t>(width));
    for (int r = 0; r < height; ++r) {
        // Copying into an integer row gives gfx_blit the uint32_t values it takes without reading
        // pixel32 objects through another pointer type.
        std::memcpy(row.data(), pixels + static_cast<size_t>(r) * width, sizeof(uint32_t) * width);
        gfx_move_to(x, y + r);
        gfx_blit(width, 1, row.data());
    }
}

void free_record_data(simage* r) {
    mem_free(r->file);
    mem_free(r->pixels);
    r->file = nullptr;
    r->pixels = nullptr;
}

} // namespace

simage* imgreg_add(const char* name, const char* file, int user_a, int user_b, int keep_pixels) {
    // The search cuts the name just as storing does, so two long names that agree within the
    // 32-byte field count as the same one.
    if (imgreg_find(name)) {
        err_fatal("simage ecrasement");
        return nullptr;
    }
    // The record comes zeroed: not loaded, no failure, no pixels, and owner equal to
    // imgreg_owner_none until someone sets it.
    simage* r = take_record();
    text_copy(r->name, name ? name : "", sizeof r->name);
    r->width = r->height = -1;
    r->keep_pixels = keep_pixels;
    r->file = text_dup(file);
    r->user_a = user_a;
    r->user_b = user_b;
    r->next = imgreg.head;
    imgreg.head = r;
    return r;
}

simage* imgreg_find(const char* name) {
    if (!name) return nullptr;
    // Names are kept cut to their field, so a longer one is looked for as it would be kept.
    char kept[sizeof simage::name];
    text_copy(kept, name, sizeof kept);
    for (simage* r = imgreg.head; r; r = r->next)
        if (text_compare_nocase(r->name, kept) == 0) return r;
    return nullptr;
}

// Several records may name the same file; the list runs newest first, so the latest registration
// is returned.
simage* imgreg_find_file(const char* file) {
    if (!file) return nullptr;
    for (simage* r = imgreg.head; r; r = r->next)
        if (r->file && text_compare_nocase(r->file, file) == 0) return r;
    return nullptr;
}

simage* imgreg_get(const char* name) {
    simage* r = imgreg_find(name);
    if (!r) {
        err_format(alert_not_registered, name ? name : "", scan_line);
        err_alert(0);
    }
    return r;
}

int imgreg_load(simage* image) {
    if (!image) return 0;
    if (image->loaded) return 1;
    // A remembered failure returns silently, so the alert for a missing or refused file appears
    // once per record.
    if (image->failure) return 0;
    picture_file p;
    switch (open_picture(image->file, p)) {
    case open_result::missing:
        image->failure = 1;
        alert(alert_picture_missing, image->file);
        return 0;
    // Leaves failure at 0, so a file that was found but could not be opened is tried again at the
    // next call.
    case open_result::unreadable: return 0;
    case open_result::refused:
        image->failure = 2;
        alert(alert_not_a_picture, image->file);
        return 0;
    case open_result::opened: break;
    }
    image->width = p.handle->width;
    image->height = p.handle->height;
    // Without keep_pixels the header's size is all that is taken, and the record still counts as
    // loaded. With it, a 100 x 50 picture takes 100 * 50 * 4 = 20000 bytes.
    if (image->keep_pixels && !image->pixels) {
        const size_t bytes = sizeof(pixel32) * static_cast<size_t>(image->width) * static_cast<size_t>(image->height);
        image->pixels = static_cast<pixel32*>(mem_alloc(bytes));
        imgreg.bytes_loaded += static_cast<int64_t>(bytes);
        read_top_down(p.handle, image->pixels);
    }
    image->loaded = 1;
    return 1;
}

int imgreg_size(simage* image, int* width, int* height) {
    if (!imgreg_load(image)) return 0;
    if (width) *width = image->width;
    if (height) *height = image->height;
    return 1;
}

pixel32* imgreg_pixels(simage* image, int* width, int* height) {
    if (!imgreg_size(image, width, height)) return nullptr;
    // Null here for a loaded record without kept pixels, although width and height have then been
    // filled in.
    return image->pixels;
}

int imgreg_draw(simage* image, int x, int y) {
    if (!imgreg_load(image)) return 0;
    if (!image->pixels) return imgreg_draw_file(image->file, x, y);
    blit(image->pixels, image->width, image->height, x, y);
    return 1;
}

// Works without a record, so nothing remembers a failure and each call on a bad file raises its
// alert again.
int imgreg_draw_file(const char* file, int x, int y) {
    picture_file p;
    switch (open_picture(file, p)) {
    case open_result::missing: alert(alert_picture_missing, file ? file : ""); return 0;
    case open_result::unreadable: return 0;
    case open_result::refused: alert(alert_not_a_picture, file); return 0;
    case open_result::opened: break;
    }
    const int w = p.handle->width, h = p.handle->height;
    // The buffer comes from mem_alloc and must go back through mem_free, not the default delete of
    // unique_ptr.
    struct buffer_free {
        void operator()(pixel32* q) const { mem_free(q); }
    };
    std::unique_ptr<pixel32, buffer_free> pixels(
        static_cast<pixel32*>(mem_alloc(sizeof(pixel32) * static_cast<size_t>(w) * static_cast<size_t>(h))));
    read_top_down(p.handle, pixels.get());
    blit(pixels.get(), w, h, x, y);
    return 1;
}

int imgreg_release(simage* image) {
    if (!image) return 0;
    // link holds the address of the pointer leading to the current record, so the head is unlinked
    // in the same way as a record further down.
    for (simage** link = &imgreg.head; *link; link = &(*link)->next) {
        if (*link != image) continue;
        *link = image->next;
        free_record_data(image);
        image->next = imgreg.free_list;
        imgreg.free_list = image;
        return 1;
    }
    // Already released: putting it on the free list twice would hand it out twice.
    return 0;
}

// Each release takes the current head off the list, so the loop ends when the list is empty.
void imgreg_release_all() {
    while (imgreg.head) imgreg_release(imgreg.head);
}

void imgreg_release_owned(int owner) {
    for (simage** link = &imgreg.head; *link;) {
        simage* r = *link;
        if (r->owner != owner) {
            // link moves on only past a record that stays. After a removal it already leads to the
            // following record, so neighbours with the same owner are both caught.
            link = &r->next;
            continue;
        }
        *link = r->next;
        free_record_data(r);
        r->next = imgreg.free_list;
        imgreg.free_list = r;
    }
}
