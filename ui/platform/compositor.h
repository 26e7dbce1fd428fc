// The system's windows as the program sees them. There is one system window, the frame; the main window
// fills it below the menu bar, and every program window is a window of our own with its own client pixels
// and its own device context, stacked in layers and composed into the frame by this module. Screen
// coordinates are frame coordinates.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "ui/platform/raster.h"
#include "ui/platform/surface.h"

constexpr int main_menu_bar_height = 20;  // the main window's client area starts below it
constexpr int caption_height = 18;
constexpr int border_width = 1;

constexpr uint32_t main_class_background = 0xBEBEBE;     // grey 190
constexpr uint32_t program_class_background = 0x808080;  // the system's stock grey brush

enum class native_frame : uint8_t { none, thin_border, caption };
// The platform's own boxes stand above every program window.
enum class native_layer : uint8_t { main, normal, topmost, dialog };

// A window's own device context: what stays selected in it between drawing calls.
struct native_dc {
    uint32_t pen = 0;    // pen and brush colour, 0x00RRGGBB
    uint32_t text = 0;   // text colour
    raster_op op = raster_op::copy;
};

// System commands of the system menus.
constexpr int sc_move = 0xF010;
constexpr int sc_close = 0xF060;

struct native_menu_item {
    int command;       // 0: a separator
    const char* text;
};

struct native_window {
    int handle = 0;                      // 0: a free entry
    const char* class_name = "";
    int owner = 0;
    native_frame frame = native_frame::none;
    native_layer layer = native_layer::normal;
    int x = 0, y = 0;                    // client origin, screen coordinates
    int width = 0, height = 0;           // client size
    std::string title;
    std::vector<uint32_t> pixels;        // width x height client pixels
    uint32_t background = 0;
    native_dc dc;
    bool system_menu = false;
    std::vector<native_menu_item> system_menu_items;
    bool accepts_drops = false;
    bool invalid = false;                // a paint is due
    uint64_t order = 0;                  // stacking within the layer, higher above
};

struct native_create_args {
    const char* class_name = "";
    int owner = 0;
    native_frame frame = native_frame::none;
    native_layer layer = native_layer::normal;
    int x = 0, y = 0, width = 0, height = 0;
    const char* title = "";
    uint32_t background = 0;
    bool system_menu = false;
    bool close_item = false;
    bool zoom_item = false;              // system command 22
};

constexpr int max_native_windows = 64;

struct compositor_state {
    std::array<native_window, max_native_windows> windows;
    int next_handle = 1;
    uint64_t next_order = 1;
    int focus = 0;                       // the window with the keyboard focus
    bool changed = true;                 // something to compose since the last presentation
    int refuse_next = 0;                 // test seam: creations to refuse
};
extern compositor_state compositor;

// 0 when the window cannot be made. Sizes below 0 count as 0. The creation message reaches the class's
// procedure before this returns; the window then waits for its first paint.
int native_create(const native_create_args& args);
void native_destroy(int handle);
native_window* native_find(int handle);
// The client pixels; an empty surface when the window is gone.
plat_surface native_client(int handle);
// Moves the client area to (x, y) with the new size, keeping the pixels that overlap; a window that grows
// is due a paint.
void native_move(int handle, int x, int y, int width, int height);
void native_raise(int handle);
void native_set_title(int handle, const char* text);
void native_set_focus(int handle);
void native_set_accepts_drops(int handle, bool on);
// The window with its frame, in screen coordinates.
plat_rect native_outer_rect(const native_window& w);
// The close box on the caption of a window with a system menu; empty otherwise.
plat_rect native_close_box(const native_window& w);

// What lies under a screen point: the topmost window whose frame holds it, and which part of it.
enum class hit_area : uint8_t { none, client, caption, close_box, border, menu_bar };
struct native_hit {
    int handle = 0;
    hit_area area = hit_area::none;
};
native_hit native_hit_test(int x, int y);
// The window under a screen point (frame included), 0 for none.
int native_window_at(int x, int y);
void native_client_to_screen(int handle, int& x, int& y);
void native_screen_to_client(int handle, int& x, int& y);
// Drawing happened: the frame needs composing.
inline void native_touch() { compositor.changed = true; }

// Composes every visible window, bottom to top, into the frame, copying only what stays in sight.
void native_compose(const plat_surface& frame);
// The same frame the plain way: every window whole, bottom to top (the reference for native_compose).
void native_compose_whole(const plat_surface& frame);
void native_reset();

// The next n window creations fail (tests).
void native_refuse_next(int n);
