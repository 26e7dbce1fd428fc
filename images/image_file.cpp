/*
 * Serves image files from a fixed table of handles and passes row calls to the format that
 * accepted each file. Opening takes a free slot, fills in its name and stream, walks the registry
 * for a format and sets the slot's format pointer, which is what marks it as taken; a failure
 * clears the slot again. Reading is counted against width times height and padded with zeros,
 * while writing goes straight to the format. img_init rebuilds the whole registry, so formats are
 * added after it.
 */
#include "images/image_file.h"

#include <cstring>

#include "core/messages.h"
#include "core/program.h"
#include "core/strings.h"
#include "images/bmp.h"
#include "images/dat.h"
#include "images/sgi.h"
#include "images/targa.h"

image_file image_files[MAX_MIFS];

// The renderer's registry until img_init puts the running program's in force.
const image_format* image_formats[img_registry_capacity + 1] = {
    &dat_format,   &rgb_format,   &tgu_format,    &tga8_format,   &tga16_format,  &tga24_format, &tga32_format,
    &utga8_format, &utga16_format, &utga24_format, &utga32_format, &tga_format,    &bmp_format,   nullptr,
};

namespace {

// Needs size of at least 1. Longer text is cut to size - 1 characters, so the 10-byte extension
// field keeps at most 9, and null text gives an empty string.
void copy_cut(char* out, size_t size, const char* text) {
    size_t n = text ? strnlen(text, size - 1) : 0;
    if (n) std::memcpy(out, text, n);
    out[n] = 0;
}

void slot_clear(image_file& f) {
    // Closes only the stream the slot opened itself; a caller's stream is just forgotten below.
    f.own_stream.close();
    f.format = nullptr;
    f.width = f.height = 0;
    f.name[0] = f.description[0] = f.extension[0] = 0;
    f.stream = nullptr;
    f.state = nullptr;
    f.bottom_up = f.want_indices = 0;
    f.palette = nullptr;
    f.caller_value = 0;
    f.mode = 0;
    f.pixels_read = 0;
}

// The slot still counts as free until the caller sets its format, so no other open may start in
// between.
image_file* slot_take(int mode) {
    for (image_file& f : image_files) {
        if (f.format) continue;
        slot_clear(f);
        f.mode = mode;
        return &f;
    }
    err_fatal("MAX_MIFS too small");
    return nullptr;
}

void slot_fill(image_file& f, const char* path, int caller_value, const char* description) {
    copy_cut(f.name, sizeof f.name, path ? path : "anonymous");
    f.caller_value = caller_value;
    copy_cut(f.description, sizeof f.description, description);
    // Only what follows the last dot counts: "pic.old.tga" gives "tga". Without a path the
    // extension stays empty, which img_open_read_start refuses when probing, so such a file needs
    // a format name.
    const char* dot = path ? std::strrchr(path, '.') : nullptr;
    copy_cut(f.extension, sizeof f.extension, dot ? dot + 1 : "");
}

// The first descriptor of the registry that accepts the handle, or null.
const image_format* registry_walk(image_file& f, const char* format_name) {
    for (const image_format* const* d = image_formats; *d; ++d) {
        if (format_name && text_compare_nocase((*d)->name, format_name) != 0) continue;
        if ((*d)->open_read(&f, format_name ? 0 : 1)) return *d;
        // A format that refused may already have consumed header bytes, and the next one must
        // start reading at the first byte.
        if ((f.mode & img_mode_read) && f.stream) f.stream->seek(0);
    }
    return nullptr;
}

// A failed open: the slot stays free, a caller's stream stays open for the caller, at its start when it
// was being read.
image_file* open_failed(image_file& f) {
    if (f.stream && f.stream != &f.own_stream && (f.mode & img_mode_read)) f.stream->seek(0);
    slot_clear(f);
    return nullptr;
}

} // namespace

void img_init() {
    // Slots are cleared without calling their format's close, so this belongs before any image is
    // opened.
    for (image_file& f : image_files) slot_clear(f);
    int n = 0;
    for (const image_format* d : {&dat_format, &rgb_format, &tgu_format, &tga8_format, &tga16_format,
                                  &tga24_format, &tga32_format, &utga8_format, &utga16_format, &utga24_format,
                                  &utga32_format, &tga_format})
        image_formats[n++] = d;
    if (!g_profile.installer) image_formats[n++] = &bmp_format;
    while (n <= img_registry_capacity) image_formats[n++] = nullptr;
}

int img_add_format(const image_format* format) {
    int n = 0;
    while (image_formats[n]) ++n;
    // The array has one entry more than the capacity: the last format to fit goes to index 15, and
    // index 16 stays null to end each walk.
    if (!format || n >= img_registry_capacity) return 0;
    image_formats[n] = format;
    return 1;
}

bool img_size_ok(int64_t width, int64_t height) {
    return width >= 1 && height >= 1 && width <= img_max_side && height <= img_max_side;
}

int img_open_read_start(const image_file* file, int probe, const char* tag) {
    // The extension matters only when probing; a format asked for by name is tried whatever the
    // file is called.
    if (probe && (!file->extension[0] || text_compare_nocase(file->extension, tag) != 0)) return 0;
    if (!(file->mode & img_mode_read)) return 1;
    return -1;
}

image_file* img_open_read(const char* format_name, const char* path, fio_stream* stream, int caller_value,
                          const char* description) {
    image_file* f = slot_take(img_mode_read);
    if (!f) return nullptr;
    f->width = f->height = -1;
    if (!stream) {
        if (!path || !f->own_stream.open(path, fio_read_only)) return open_failed(*f);
        stream = &f->own_stream;
    }
    f->stream = stream;
    slot_fill(*f, path, caller_value, description);
    const image_format* d = registry_walk(*f, format_name);
    // A null state counts as a refusal even if the format returned success, so a format without
    // data of its own must still store some non-null address.
    if (!d || !f->state) return open_failed(*f);
    f->format = d;
    return f;
}

image_file* img_open_write(const char* format_name, const char* path, fio_stream* stream, int width, int height,
                           int caller_value, const char* description) {
    image_file* f = slot_take(img_mode_write);
    if (!f) return nullptr;
    f->width = width;
    f->height = height;
    f->stream = stream;
    slot_fill(*f, path, caller_value, description);
    // The format and the size are settled before the file is created, so that a name no format takes
    // never empties an existing file.
    const image_format* d = registry_walk(*f, format_name);
    // In write mode the walk has only matched the name or extension; the size is checked here,
    // before any file is created.
    if (!d || !d->open_write || !img_size_ok(width, height)) return open_failed(*f);
    if (!stream) {
        if (!path || !f->own_stream.open(path, fio_write_truncate)) return open_failed(*f);
        f->stream = &f->own_stream;
    }
    f->format = d;
    // Flushing now makes a header that cannot reach the file fail the open instead of a later row.
    if (!d->open_write(f) || !f->stream->flush() || !f->state) {
        // The format may have set up its state before the failure, and slot_clear would only drop
        // the pointer, so its close runs first.
        if (f->state) d->close(f);
        return open_failed(*f);
    }
    return f;
}

int img_probe_size(const char* format_name, const char* path, fio_stream* stream, int caller_value,
                   const char* description, int* width, int* height) {
    if (width) *width = 0;
    if (height) *height = 0;
    image_file* f = img_open_read(format_name, path, stream, caller_value, description);
    if (!f) return 0;
    if (width) *width = f->width;
    if (height) *height = f->height;
    // On success this also closes a stream passed in by the caller, whereas a failed open leaves
    // it open.
    img_close(f);
    return 1;
}

int img_read_rows(image_file* file, pixel32* pixels, int count) {
    if (!file || !file->format || !(file->mode & img_mode_read) || !pixels || count <= 0) return 0;
    // A 10 x 10 picture with 95 pixels delivered and a request for 8 has 5 left: at most 5 are
    // read, the other 3 are zeroed, the end bit is set and the result is still 8.
    int64_t left = int64_t(file->width) * file->height - file->pixels_read;
    int ask = left < count ? int(left < 0 ? 0 : left) : count;
    int got = 0;
    if (!(file->mode & img_mode_end) && ask > 0) {
        got = file->format->read_rows(file, pixels, ask);
        if (got < 0) got = 0;
        if (got > ask) got = ask;
    }
    file->pixels_read += got;
    if (got != count) {
        // Once set, this bit stops further calls from reaching the format; they only deliver
        // zeros.
        file->mode |= img_mode_end;
        std::memset(static_cast<void*>(pixels + got), 0, size_t(count - got) * sizeof(pixel32));
    }
    return count;
}

int img_write_rows(image_file* file, const pixel32* pixels, int count) {
    if (!file || !file->format || !(file->mode & img_mode_write) || !pixels || count <= 0) return 0;
    // Nothing here counts pixels against width times height, so the caller must keep to the size
    // given at opening.
    return file->format->write_rows(file, pixels, count);
}

int img_close(image_file* file) {
    if (!file || !file->format) return 0;
    // The format closes first because it may still have to write through the stream, which is
    // closed right after, whoever opened it.
    int good = file->format->close(file);
    if (file->stream && !file->stream->close()) good = 0;
    slot_clear(*file);
    return good ? 1 : 0;
}
