/*
 * Turns picture files into rows of pixels in paged memory, and works out from them, or from a
 * blend of two colours, the colour a ray is given. load_map does the reading for both maps; a
 * lookup then reduces a direction or a pixel position to a row and a column and fetches the row
 * through bg_map_row. That function keeps one row copied in the map's own buffer, so a lookup
 * writes to the map as well as reading it. bg_prepare_gradient has to run after the colours or the
 * camera direction change, because bg_ray_colour relies on the bg_uniform it derives.
 */
#include "render/background.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "app/atmosphere.h"
#include "app/run.h"
#include "core/convert.h"
#include "core/folders.h"
#include "core/math.h"
#include "core/memory.h"
#include "core/messages.h"
#include "core/paged_array.h"
#include "core/strings.h"
#include "images/image_file.h"
#include "render/camera.h"
#include "render/final_render.h"
#include "render/pixel_reshade.h"
#include "render/ray.h"
#include "render/render_progress.h"
#include "render/render_run.h"
#include "render/visibility.h"
#include "ui/platform/platform.h"
#include "ui/progress_window.h"

rgb_triple bg_top{255, 255, 255};
rgb_triple bg_bottom{0, 100, 255};
double bg_pow = 1.0;
double bg_level = 0.0;
// While this is zero the dot product in gradient is 0 for every direction, so the linear blend
// gives both colours the weight 0.5.
vec3 bg_up{0, 0, 0};
int bg_uniform = 0;
vec3 bg_side{0, 0, 0};
int bg_horizon_angle = 0;

char* bgmap_name = nullptr;
char* refmap_name = nullptr;

map_image refmap_image{nullptr, 0, 0, 0, 0, nullptr, -1};
map_image bgmap_image{nullptr, 0, 0, 0, 0, nullptr, -1};
int refmap_loaded = 0;
int bgmap_loaded = 0;

namespace {

constexpr int alert_background_unusable = 7;
constexpr int alert_refmap_unopened = 8;
constexpr int alert_not_a_picture = 9;
constexpr int alert_no_swap = 32;
constexpr int refmap_bar = 0;
constexpr int bgmap_bar = 1;
constexpr double inverse_pi = 0.3183098861837907;
constexpr double degrees_per_radian = 57.295779515;
// The largest multiple of three below the page size, so that the three bytes of a pixel never fall
// into two chunks; a page of 1000 bytes would give 999.
constexpr int32_t chunk_bytes_max = (vm_page_size - 1) / 3 * 3;

// Gives up one map's share of the rows. The pointer is cleared even when another map still reads
// them, so a second call on the same map does nothing.
void release_rows(map_rows*& rows) {
    if (rows && --rows->users == 0) {
        vm_destroy(rows->array);
        mem_free(rows);
    }
    rows = nullptr;
}

void release_map(map_image& m) {
    release_rows(m.rows);
    mem_free(m.row_buffer);
    m.row_buffer = nullptr;
    m.cached_row = -1;
}

// The name is the caller's, and may be the very text it replaces.
void set_name(char*& held, const char* name) {
    if (held == name) return;
    // The copy is made before the old text is freed, so a name pointing somewhere inside the old
    // text can still be read.
    char* copy = text_dup(name);
    mem_free(held);
    held = copy;
}

struct pixel_buffer {
    pixel32* p;
    explicit pixel_buffer(int width) : p(static_cast<pixel32*>(mem_alloc(sizeof(pixel32) * size_t(width)))) {}
    ~pixel_buffer() { mem_free(p); }
};

// Closes the picture on every way out of load_map once it has been tried, including the return
// where no format could read it and f is null.
struct image_owner {
    image_file* f;
    ~image_owner() { img_close(f); }
};

// Reads the file into a new row store; 0 (the map untouched) when it cannot be opened
// or read as a picture, or when there is no paged memory for it.
int load_map(map_image& map, const char* name, int alert_unopened, int bar, bool background) {
    // A null name, or one that is not a plain file name, becomes an empty string and takes the
    // same way out as a file that cannot be opened.
    const std::string actual = name && file_is_plain_name(name) ? file_actual_name(name) : std::string();
    fio_stream in;
    if (actual.empty() || !in.open(actual.c_str(), fio_read_only)) {
        err_format(alert_unopened, name ? name : "");
        err_alert(0);
        return 0;
    }
    image_owner image{img_open_read(nullptr, actual.c_str(), &in, 0, nullptr)};
    if (!image.f) {
        // The image layer leaves a stream it did not open to its owner.
        in.close();
        err_format(alert_not_a_picture, name);
        err_alert(0);
        return 0;
    }
    const int width = image.f->width, height = image.f->height;
    const int32_t row_bytes = width * 3;
    // Both divisions round up. With a limit of 999 bytes, a row of 700 pixels has 2100 bytes and
    // needs 3 chunks of 234 pixels, 702 bytes each; the last one is filled only to 696.
    const int32_t chunks = (row_bytes + chunk_bytes_max - 1) / chunk_bytes_max;
    // Whole pixels to a chunk.
    const int32_t chunk = (width + chunks - 1) / chunks * 3;
    const int32_t rows_made = background ? height + 1 : height;
    paged_array* array = vm_create(rows_made * chunks, chunk, main_swap);
    if (!array) {
        err_format(alert_no_swap);
        err_alert(0);
        return 0;
    }
    // The old map goes only here, after the last failure exit, so a load that returns 0 has
    // changed nothing in it.
    release_map(map);
    map.rows = static_cast<map_rows*>(mem_alloc(sizeof(map_rows)));
    *map.rows = {array, chunks, chunk, 1};
    map.bottom_up = image.f->bottom_up;
    map.row_bytes = row_bytes;
    map.row_buffer = static_cast<uint8_t*>(mem_alloc(size_t(row_bytes)));

    progress_set_total(bar, background ? height : height - 1);
    pixel_buffer buffer(width);
    for (int i = 0; i < height; ++i) {
        // Row 0 has to be the bottom one. In a picture of 10 rows stored from the top, the first
        // row read goes to row 9.
        const int32_t target = map.bottom_up ? i : height - 1 - i;
        const int got = img_read_rows(image.f, buffer.p, width);
        // A row goes into its chunks one at a time: each element's address lasts only until the next.
        int32_t x = 0;
        for (int32_t c = 0; c < chunks; ++c) {
            uint8_t* out = vm_at_grow(array, target * chunks + c);
            for (int32_t b = 0; b < chunk && x < width; b += 3, ++x) {
                // A row that did not arrive at full width is stored as pixel32{} throughout, so
                // that pixels left in the buffer from the row before do not show up.
                const pixel32 p = got == width ? buffer.p[x] : pixel32{};
                out[b] = p.r;
                out[b + 1] = p.g;
                out[b + 2] = p.b;
            }
        }
        progress_advance(bar, 1);
    }
    map.last_column = width - 1;
    map.row_figure = background ? height : height - 1;
    map.cached_row = -1;
    return 1;
}

// The pixel of the map at a row and column clamped into the picture.
rgb_triple map_pixel(map_image& m, int32_t row, int32_t column, int32_t last_row) {
    row = std::clamp(row, 0, std::max(last_row, 0));
    // The inner maximum keeps the upper bound from falling below 0, which std::clamp does not
    // allow.
    column = std::clamp(column, 0, std::max(m.last_column, 0));
    const uint8_t* p = bg_map_row(m, row) + column * 3;
    return {p[0], p[1], p[2]};
}

// The lookup of a reflected ray: rows by height, columns by the angle about the vertical.
rgb_triple map_by_direction(map_image& m, const vec3& d, int32_t row_figure, int32_t last_row) {
    const int32_t row = double_to_i32(row_figure * (d.y + 1) * 0.5);
    // The angle over pi runs from -1 to 1, so +z falls on the middle of the picture and +x at
    // three quarters: with last_column 400 these are columns 200 and 300.
    const int32_t column = double_to_i32(m.last_column * (std::atan2(d.x, d.z) * inverse_pi + 1) * 0.5);
    return map_pixel(m, row, column, last_row);
}

// A zero divisor gives -1, which the range test in map_by_position turns into black.
int64_t divided(int64_t a, int64_t b) { return b ? a / b : -1; }

// The background image stretched over the whole picture, at the ray's pixel (row 0 at the bottom).
rgb_triple map_by_position(map_image& m, const ray& r) {
    const int64_t x = r.px, y = r.py;
    const int64_t last_column = m.last_column, row_figure = m.row_figure;
    const view_rect& s = view_subwindow;
    int64_t column, row;
    if (final_render_running) {
        // The row counted from the bottom of the full picture. With a full height of 100, a grid
        // of 50 rows and s.y 10, both forms cover rows 40 to 89 for y 0 to 49: the first runs down
        // from 89, the second up from 40.
        const int64_t p = final_output_bottom_up ? final_full_height - 1 - (y + s.y)
                                                 : y + final_full_height - s.y - final_grid_height;
        column = divided((x + s.x) * last_column, final_full_width);
        row = divided(p * row_figure, final_full_height);
    } else if (view_subwindow_on) {
        // The view shows the subwindow enlarged, so the pixel is first scaled back into it. With w
        // 400, s.x 100 and s.width 200, x 200 becomes 100 + 100 = 200, the middle of the image.
        // s.y counts from the top, hence h - s.height - s.y for the part below.
        const double w = view_width, h = view_height;
        column = w ? double_to_i64(m.last_column * (s.x + s.width * x / w) / w) : -1;
        row = h ? double_to_i64(m.row_figure * (s.height * y / h + h - s.height - s.y) / h) : -1;
    } else {
        column = divided(x * last_column, view_width);
        row = divided(y * row_figure, view_height);
    }
    // Outside the picture (the last column too) the background is black.
    if (column < 0 || column > last_column - 1 || row < 0 || row > row_figure - 1) return {0, 0, 0};
    const uint8_t* p = bg_map_row(m, static_cast<int32_t>(row)) + column * 3;
    return {p[0], p[1], p[2]};
}

int32_t weight(double w) { return std::clamp(double_to_i32(w * 255), 0, 255); }

rgb_triple gradient(const vec3& d) {
    const double t = d.x * bg_up.x + d.y * bg_up.y + d.z * bg_up.z;
    double top, bottom;
    if (bg_pow == 1.0) {
        // The whole change of colour happens where t lies between -1/3 and 1/3; t = 0.1 gives s =
        // 0.3, so top is 0.65 and bottom 0.35.
        const double s = std::clamp(3 * t, -1.0, 1.0);
        top = (1 + s) * 0.5;
        bottom = 1 - top;
    } else {
        // The distance from the horizon, alike above and below it. With bg_pow 2, a distance of
        // 0.5 leaves bottom 0.25 and top 0.75. Beyond 1 the base of the power would be negative,
        // so the top colour is returned first.
        const double w = std::fabs(bg_level - t);
        if (w > 1) return bg_top;
        bottom = math_pow(1 - w, bg_pow);
        top = 1 - bottom;
    }
    const int32_t a = weight(top), b = weight(bottom);
    // Full weight returns the colour itself, because the shift loses a little: 255 x 255 >> 8 is
    // 254.
    if (a > 254) return bg_top;
    if (b > 254) return bg_bottom;
    return {((bg_top.red * a) >> 8) + ((bg_bottom.red * b) >> 8),
            ((bg_top.green * a) >> 8) + ((bg_bottom.green * b) >> 8),
            ((bg_top.blue * a) >> 8) + ((bg_bottom.blue * b) >> 8)};
}

} // namespace

void bg_load_refmap(const char* name) {
    if (!load_map(refmap_image, name, alert_refmap_unopened, refmap_bar, false)) return;
    refmap_loaded = 1;
    set_name(refmap_name, name);
}

void bg_load_bgmap(const char* name) {
    if (name && refmap_name && refmap_loaded && refmap_image.rows && std::strcmp(name, refmap_name) == 0) {
        map_rows* shared = refmap_image.rows;
        // If the background already reads these rows, the count goes from 2 to 3 here and back to
        // 2 in release_map, and the rows stay.
        ++shared->users;
        release_map(bgmap_image);
        bgmap_image.rows = shared;
        bgmap_image.last_column = refmap_image.last_column;
        bgmap_image.bottom_up = refmap_image.bottom_up;
        bgmap_image.row_bytes = refmap_image.row_bytes;
        // The reflection map holds its last row here and the background its row count: 299 becomes
        // 300.
        bgmap_image.row_figure = refmap_image.row_figure + 1;
        // The buffer is not shared, since each map may have a different row cached.
        bgmap_image.row_buffer = static_cast<uint8_t*>(mem_alloc(size_t(bgmap_image.row_bytes)));
        bgmap_image.cached_row = -1;
    } else if (!load_map(bgmap_image, name, alert_background_unusable, bgmap_bar, true)) {
        return;
    }
    bgmap_loaded = 1;
    set_name(bgmap_name, name);
}

void bg_free_maps() {
    release_map(refmap_image);
    release_map(bgmap_image);
    refmap_loaded = bgmap_loaded = 0;
}

const uint8_t* bg_map_row(map_image& map, int32_t row) {
    // Lookups that stay in one row need no paged memory. The pointer returned shows this row only
    // until another row of the same map is asked for.
    if (row != map.cached_row) {
        const map_rows& s = *map.rows;
        int32_t done = 0;
        for (int32_t c = 0; c < s.chunks; ++c) {
            const int32_t n = std::min(s.chunk_bytes, map.row_bytes - done);
            std::memcpy(map.row_buffer + done, vm_at(s.array, row * s.chunks + c), size_t(n));
            done += n;
        }
        map.cached_row = row;
    }
    return map.row_buffer;
}

void bg_refmap_colour(ray* r) {
    if (!refmap_loaded || !refmap_image.rows) return;
    // For this map row_figure is the last row, so it serves both as the scale and as the limit;
    // the background image needs row_figure - 1 as its limit.
    r->colour = map_by_direction(refmap_image, r->dir, refmap_image.row_figure, refmap_image.row_figure);
}

void bg_ray_colour(ray* r) {
    // Lets a final render report progress from here once more than 1000 ms have passed since
    // render_progress_last.
    if (final_render_running && plat_run_ms() - render_progress_last > 1000) render_progress_tick();
    if (bgmap_loaded && bgmap_image.rows) {
        const bool reflected = final_render_running ? r->refl_depth > 0 : reshade_state.refl_depth > 0;
        r->colour = reflected ? map_by_direction(bgmap_image, r->dir, bgmap_image.row_figure,
                                                 bgmap_image.row_figure - 1)
                              : map_by_position(bgmap_image, *r);
    } else if (atm_active()) {
        r->colour = atm_colour;
    } else if (bg_uniform) {
        r->colour = bg_top;
    } else {
        r->colour = gradient(r->dir);
    }
}

void bg_prepare_gradient() {
    bg_uniform = bg_top.red == bg_bottom.red && bg_top.green == bg_bottom.green && bg_top.blue == bg_bottom.blue;
    // Along the x axis either way the first choice would give no cross product.
    const vec3 k = cam_dir.x == 1.0 || cam_dir.x == -1.0 ? vec3{0, 1, 0} : vec3{1, 0, 0};
    vec3 v;
    // Two cross products give a vector at right angles to the view: for cam_dir (0, 0, 1), k is
    // the x axis, v lies along y and bg_side becomes (-1, 0, 0).
    vec3_cross(cam_dir, k, v);
    vec3_normalize(v);
    vec3_cross(cam_dir, v, bg_side);
    vec3_normalize(bg_side);
    bg_level = 0;
    // Rounding can carry the product of unit vectors just past 1, where acos would give NaN; hence
    // the clamp below.
    const double c = bg_side.x * bg_up.x + bg_side.y * bg_up.y + bg_side.z * bg_up.z;
    bg_horizon_angle = double_to_i32(std::acos(std::clamp(c, -1.0, 1.0)) * degrees_per_radian);
}
