/*
 * Keeps a table of windows, each with its own client pixels, and draws them into a single frame. A
 * slot with handle 0 is free; native_create() fills one, and the other calls look the handle up
 * and leave the windows alone if it is gone. stacking() orders windows by layer, then by order.
 * Composing walks that list upwards and hit testing downwards, so a click goes to the window seen
 * on top. A window's x and y are the origin of its client area, and the frame lies outside it.
 */
#include "ui/platform/compositor.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "ui/platform/fonts.h"
#include "ui/platform/native_menu.h"
#include "ui/platform/native_msg.h"
#include "ui/platform/platform.h"

compositor_state compositor;

namespace {

constexpr uint32_t frame_colour = 0x000000;
constexpr uint32_t caption_active = 0x000080;
constexpr uint32_t caption_inactive = 0x808080;
constexpr uint32_t caption_text_active = 0xFFFFFF;
constexpr uint32_t caption_text_inactive = 0xC0C0C0;
constexpr uint32_t button_face = 0xC0C0C0;
constexpr uint32_t button_shadow = 0x808080;
constexpr int close_box_size = 14;

plat_surface surface_of(native_window& w) {
    return {w.pixels.data(), w.width, w.height, w.width};
}

// A client larger than any screen shows nothing more, and a size read from a file must not ask for gigabytes.
constexpr int max_client_side = 8192;

// Negative sizes become 0. The largest client, 8192 by 8192 at four bytes a pixel, takes 256 MiB.
int clamp_size(int v) { return std::clamp(v, 0, max_client_side); }

void draw_caption(const plat_surface& f, const native_window& w, const plat_rect& outer) {
    // The caption follows the keyboard focus, not the stacking order.
    const bool active = compositor.focus == w.handle;
    const int cx = outer.x0 + border_width, cy = outer.y0 + border_width;
    const int cw = outer.x1 - outer.x0 - 2 * border_width;
    raster_fill(f, cx, cy, cw, caption_height, active ? caption_active : caption_inactive);
    int text_right = cx + cw - 4;
    if (w.system_menu) {
        // The close box; greyed when the system menu has no close item.
        const plat_rect box = native_close_box(w);
        const int bx = box.x0, by = box.y0;
        raster_fill(f, bx, by, close_box_size, close_box_size, button_face);
        raster_frame(f, bx, by, close_box_size, close_box_size, frame_colour, raster_op::copy);
        const bool can_close = std::any_of(w.system_menu_items.begin(), w.system_menu_items.end(),
                                           [](const native_menu_item& i) { return i.command == sc_close; });
        const uint32_t cross = can_close ? frame_colour : button_shadow;
        raster_line(f, bx + 3, by + 3, bx + close_box_size - 3, by + close_box_size - 3, cross, raster_op::copy);
        raster_line(f, bx + close_box_size - 4, by + 3, bx + 2, by + close_box_size - 3, cross, raster_op::copy);
        text_right = bx - 2;
    }
    const int font = font_frame();
    const int ty = cy + (caption_height - font_height(font)) / 2;
    // The title is cut where the close box begins.
    plat_surface clip = f;
    const int right = std::clamp(text_right, 0, f.width);
    // Only the width is narrowed; the stride stays that of the whole frame, so rows still line up.
    // The clamp covers captions partly or wholly off the frame.
    clip.width = right;
    font_draw(font, clip, cx + 4, ty, w.title.c_str(), w.title.size(),
              active ? caption_text_active : caption_text_inactive);
}

void compose_frame(const plat_surface& f, native_window& w) {
    const plat_rect outer = native_outer_rect(w);
    if (w.frame != native_frame::none)
        raster_frame(f, outer.x0, outer.y0, outer.x1 - outer.x0, outer.y1 - outer.y0, frame_colour, raster_op::copy);
    if (w.frame == native_frame::caption) draw_caption(f, w, outer);
}

void compose_window(const plat_surface& f, native_window& w) {
    compose_frame(f, w);
    raster_blit(f, w.x, w.y, w.width, w.height, w.pixels.data());
}

// ---- what higher windows leave to be seen

// The client area as the blit covers it: every pixel of it is written.
bool opaque_client(const native_window& w, plat_rect& r) {
    // The pixel count must match the size, or the blit could not be counted on to cover the area.
    // blit_visible() neither draws such a window nor lets it hide others.
    if (w.width <= 0 || w.height <= 0 || w.pixels.size() != static_cast<size_t>(w.width) * static_cast<size_t>(w.height))
        return false;
    // Added in 64 bits and capped, so a window near the end of the coordinates does not wrap round
    // to a negative edge.
    r = {w.x, w.y, static_cast<int>(std::min<int64_t>(int64_t{w.x} + w.width, INT32_MAX)),
         static_cast<int>(std::min<int64_t>(int64_t{w.y} + w.height, INT32_MAX))};
    return true;
}

bool overlaps(const plat_rect& a, const plat_rect& b) {
    return a.x0 < b.x1 && b.x0 < a.x1 && a.y0 < b.y1 && b.y0 < a.y1;
}

// The parts of r outside the hole: at most four bands.
void cut_out(std::vector<plat_rect>& out, const plat_rect& r, const plat_rect& hole) {
    if (!overlaps(r, hole)) {
        out.push_back(r);
        return;
    }
    if (r.y0 < hole.y0) out.push_back({r.x0, r.y0, r.x1, hole.y0});
    if (hole.y1 < r.y1) out.push_back({r.x0, hole.y1, r.x1, r.y1});
    const int y0 = std::max(r.y0, hole.y0), y1 = std::min(r.y1, hole.y1);
    if (r.x0 < hole.x0) out.push_back({r.x0, y0, hole.x0, y1});
    if (hole.x1 < r.x1) out.push_back({hole.x1, y0, r.x1, y1});
}

// Beyond this many pieces the window is blitted whole: slower, never different.
constexpr size_t max_pieces = 256;

// The client pixels that no higher client area hides, piece by piece. Only client areas hide: their
// blits write every pixel, whatever the frames and captions above them draw.
void blit_visible(const plat_surface& f, native_window* const* stack, size_t n, size_t i,
                  std::vector<plat_rect>& pieces, std::vector<plat_rect>& next) {
    native_window& w = *stack[i];
    plat_rect client;
    if (!opaque_client(w, client)) return;
    // Starts with the client area clipped to the frame, because the pieces are used below to
    // address frame rows directly.
    pieces.assign(1, {std::max(client.x0, 0), std::max(client.y0, 0), std::min(client.x1, f.width),
                      std::min(client.y1, f.height)});
    if (pieces[0].x0 >= pieces[0].x1 || pieces[0].y0 >= pieces[0].y1) return;
    // Windows above i in the stack cut their holes one after another. The loop ends early once
    // nothing is left to see or the pieces have become too many.
    for (size_t j = i + 1; j < n && !pieces.empty() && pieces.size() <= max_pieces; ++j) {
        plat_rect hole;
        if (!opaque_client(*stack[j], hole)) continue;
        next.clear();
        for (const plat_rect& r : pieces) cut_out(next, r, hole);
        pieces.swap(next);
    }
    if (pieces.size() > max_pieces) {
        // The whole blit is correct because windows are composed from the bottom up: higher ones
        // are drawn later and cover the excess.
        raster_blit(f, w.x, w.y, w.width, w.height, w.pixels.data());
        return;
    }
    for (const plat_rect& r : pieces) {
        // Each piece becomes a small surface inside the frame that keeps the frame's stride. The
        // blit position is shifted to match and is often negative: a window at x 10 with a piece
        // starting at x 25 is blitted at -15.
        const plat_surface part{f.row(r.y0) + r.x0, r.x1 - r.x0, r.y1 - r.y0, f.stride};
        raster_blit(part, w.x - r.x0, w.y - r.y0, w.width, w.height, w.pixels.data());
    }
}

} // namespace

// Returns the new handle, or 0 when a refusal is pending, when no slot is free, or when the window
// is gone again by the time the create message has been handled.
int native_create(const native_create_args& a) {
    if (compositor.refuse_next > 0) {
        --compositor.refuse_next;
        return 0;
    }
    auto slot = std::find_if(compositor.windows.begin(), compositor.windows.end(),
                             [](const native_window& w) { return w.handle == 0; });
    if (slot == compositor.windows.end()) return 0;
    native_window& w = *slot;
    // Clears whatever the slot's former window left. The handle comes from a counter, so an old
    // handle does not match the new window in the same slot.
    w = native_window{};
    w.handle = compositor.next_handle++;
    w.class_name = a.class_name ? a.class_name : "";
    w.owner = a.owner;
    w.frame = a.frame;
    w.layer = a.layer;
    w.x = a.x;
    w.y = a.y;
    w.width = clamp_size(a.width);
    w.height = clamp_size(a.height);
    w.title = a.title ? a.title : "";
    w.background = a.background & 0xFFFFFF;
    w.pixels.assign(static_cast<size_t>(w.width) * static_cast<size_t>(w.height), w.background);
    w.system_menu = a.system_menu;
    if (a.system_menu) {
        w.system_menu_items.push_back({sc_move, "&Move"});
        if (a.close_item) w.system_menu_items.push_back({sc_close, "&Close"});
        if (a.zoom_item) {
            w.system_menu_items.push_back({0, ""});
            w.system_menu_items.push_back({22, "Fonction &ZOOM"});
        }
    }
    w.order = compositor.next_order++;
    // Kept apart because the create message can lead to code that destroys the window; from then
    // on the slot is reached by handle and not through w.
    const int handle = w.handle;
    // The title is already stored; for the main layer this call also passes it on to the display
    // backend.
    if (w.layer == native_layer::main) native_set_title(handle, w.title.c_str());
    native_touch();
    native_msg create;
    create.hwnd = handle;
    create.type = msg_type::create;
    native_send(create);
    // Shown once created: the first paint follows when nothing else waits.
    native_invalidate(handle);
    return native_find(handle) ? handle : 0;
}

void native_destroy(int handle) {
    native_window* w = native_find(handle);
    if (!w) return;
    *w = native_window{};
    // Focus must not stay on a handle that no longer finds a window.
    if (compositor.focus == handle) compositor.focus = 0;
    native_touch();
}

native_window* native_find(int handle) {
    if (handle <= 0) return nullptr;
    for (native_window& w : compositor.windows)
        if (w.handle == handle) return &w;
    return nullptr;
}

// The surface points into the window's own pixels. Resizing or destroying the window replaces that
// buffer, so the surface has to be fetched again afterwards. An unknown handle gives an empty
// surface.
plat_surface native_client(int handle) {
    native_window* w = native_find(handle);
    return w ? surface_of(*w) : plat_surface{};
}

void native_move(int handle, int x, int y, int width, int height) {
    native_window* w = native_find(handle);
    if (!w) return;
    width = clamp_size(width);
    height = clamp_size(height);
    if (width != w->width || height != w->height) {
        // The part common to both sizes is kept and the rest shows the background. From 100 by 50
        // to 80 by 60, the first 80 pixels of 50 rows are copied and the last 10 rows are
        // background.
        std::vector<uint32_t> pixels(static_cast<size_t>(width) * static_cast<size_t>(height), w->background);
        const int cw = std::min(width, w->width), ch = std::min(height, w->height);
        for (int r = 0; r < ch; ++r)
            std::memcpy(&pixels[static_cast<size_t>(r) * width], &w->pixels[static_cast<size_t>(r) * w->width],
                        static_cast<size_t>(cw) * sizeof(uint32_t));
        w->pixels.swap(pixels);
        // Growth in either direction asks for a repaint; pure shrinking does not, since what
        // remains was already painted.
        if (width > w->width || height > w->height) w->invalid = true;
        // The old width serves as the source stride in the copy above, so it is replaced only
        // after that.
        w->width = width;
        w->height = height;
    }
    w->x = x;
    w->y = y;
    native_touch();
}

void native_raise(int handle) {
    native_window* w = native_find(handle);
    if (!w) return;
    // The highest order so far puts the window on top of its own layer; a window of a higher layer
    // still covers it.
    w->order = compositor.next_order++;
    native_touch();
}

void native_set_title(int handle, const char* text) {
    native_window* w = native_find(handle);
    if (!w) return;
    w->title = text ? text : "";
    if (w->layer == native_layer::main && plat_current()) plat_current()->set_title(w->title.c_str());
    native_touch();
}

// The window that gets the keyboard also comes to the top of its layer.
void native_set_focus(int handle) {
    native_window* w = native_find(handle);
    // An unknown handle takes the focus away from every window.
    compositor.focus = w ? handle : 0;
    if (w) native_raise(handle);
    native_touch();
}

void native_set_accepts_drops(int handle, bool on) {
    if (native_window* w = native_find(handle)) w->accepts_drops = on;
}

// Saturated: a window placed at the far end of the coordinates still has a frame inside them.
plat_rect native_outer_rect(const native_window& w) {
    int64_t left = 0, top = 0, right = 0, bottom = 0;  // the frame's widths around the client area
    switch (w.frame) {
    case native_frame::none: break;
    case native_frame::thin_border: left = top = right = bottom = border_width; break;
    case native_frame::caption:
        left = right = bottom = border_width;
        top = border_width + caption_height;
        break;
    }
    auto sat = [](int64_t v) { return static_cast<int>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); };
    return {sat(int64_t{w.x} - left), sat(int64_t{w.y} - top), sat(int64_t{w.x} + w.width + right),
            sat(int64_t{w.y} + w.height + bottom)};
}

plat_rect native_close_box(const native_window& w) {
    // An empty box for windows without one; inside() matches no point in it. A window whose system
    // menu lacks the close item still has a box, which draw_caption() greys.
    if (!w.system_menu || w.frame != native_frame::caption) return {0, 0, 0, 0};
    const plat_rect outer = native_outer_rect(w);
    const int cx = outer.x0 + border_width, cy = outer.y0 + border_width;
    const int cw = outer.x1 - outer.x0 - 2 * border_width;
    // The box sits 2 pixels in from the right end of the caption and is centred in its height.
    const int bx = cx + cw - 2 - close_box_size, by = cy + (caption_height - close_box_size) / 2;
    return {bx, by, bx + close_box_size, by + close_box_size};
}

namespace {

bool inside(const plat_rect& r, int x, int y) { return x >= r.x0 && x < r.x1 && y >= r.y0 && y < r.y1; }

// Every window, bottom to top.
size_t stacking(std::array<native_window*, max_native_windows>& stack) {
    size_t n = 0;
    for (native_window& w : compositor.windows)
        if (w.handle) stack[n++] = &w;
    std::sort(stack.begin(), stack.begin() + static_cast<ptrdiff_t>(n), [](const native_window* a, const native_window* b) {
        // Orders are handed out by a counter, so windows of one layer do not tie and the result
        // does not depend on their slots.
        return a->layer != b->layer ? a->layer < b->layer : a->order < b->order;
    });
    return n;
}

} // namespace

native_hit native_hit_test(int x, int y) {
    std::array<native_window*, max_native_windows> stack{};
    const size_t n = stacking(stack);
    // Runs from the top window down; testing before decrementing lets the unsigned index stop at
    // 0.
    for (size_t i = n; i-- > 0;) {
        const native_window& w = *stack[i];
        const plat_rect outer = native_outer_rect(w);
        if (w.layer == native_layer::main) {
            // The main window takes the whole frame: its menu bar strip is its own non-client part.
            if (inside(outer, x, y)) return {w.handle, hit_area::client};
            // The strip spans the frame's full width and is reached only after every window above
            // the main one has missed the point.
            if (x >= 0 && y >= 0 && y < main_menu_bar_height) return {w.handle, hit_area::menu_bar};
            continue;
        }
        if (!inside(outer, x, y)) continue;
        if (inside({w.x, w.y, w.x + w.width, w.y + w.height}, x, y)) return {w.handle, hit_area::client};
        // Tested before the caption, because the box lies within the caption's band.
        if (inside(native_close_box(w), x, y)) return {w.handle, hit_area::close_box};
        if (w.frame == native_frame::caption && y >= outer.y0 + border_width && y < w.y &&
            x >= outer.x0 + border_width && x < outer.x1 - border_width)
            return {w.handle, hit_area::caption};
        // Inside the outer rectangle but in none of the areas above, which leaves the border.
        return {w.handle, hit_area::border};
    }
    return {};
}

int native_window_at(int x, int y) { return native_hit_test(x, y).handle; }

void native_client_to_screen(int handle, int& x, int& y) {
    // For an unknown handle the coordinates stay as they were.
    if (const native_window* w = native_find(handle)) {
        x += w->x;
        y += w->y;
    }
}

void native_screen_to_client(int handle, int& x, int& y) {
    if (const native_window* w = native_find(handle)) {
        x -= w->x;
        y -= w->y;
    }
}

namespace {

// The menu bar strip; the menus draw into it.
} // namespace

// Bottom to top as native_compose_whole, but a client pixel is copied only where no higher client area
// covers it: the frame is the same, with about one frame's worth of copying.
void native_compose(const plat_surface& f) {
    std::array<native_window*, max_native_windows> stack{};
    const size_t n = stacking(stack);
    native_menu_compose_bar(f);
    // Scratch lists shared by all windows of this pass, so their memory is reused rather than
    // allocated for each.
    std::vector<plat_rect> pieces, next;
    for (size_t i = 0; i < n; ++i) {
        // Frame and client of one window come before the next window, so a higher frame is drawn
        // over lower clients.
        compose_frame(f, *stack[i]);
        blit_visible(f, stack.data(), n, i, pieces, next);
    }
}

void native_compose_whole(const plat_surface& f) {
    std::array<native_window*, max_native_windows> stack{};
    const size_t n = stacking(stack);
    native_menu_compose_bar(f);
    for (size_t i = 0; i < n; ++i) compose_window(f, *stack[i]);
}

void native_reset() {
    // The handle and order counters are left running, so handles from before the reset find
    // nothing afterwards.
    for (native_window& w : compositor.windows) w = native_window{};
    compositor.focus = 0;
    compositor.refuse_next = 0;
    native_touch();
}

// The next n calls of native_create() return 0; a negative n counts as none.
void native_refuse_next(int n) { compositor.refuse_next = std::max(0, n); }
