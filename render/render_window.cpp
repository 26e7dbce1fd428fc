/*
 * Creates, places and repaints the window that shows the render image, with one button widget
 * covering its client area. Placement turns the shown size into render_win_x and render_win_y, and
 * opening reads them, so after a change of size placement has to run before opening. Opening
 * destroys the old window first; position, title and zoom live in globals and so outlast it. The
 * zoom toggle runs the whole chain: new size, place, open, paint, then the widget's callbacks put
 * back.
 */
#include "render/render_window.h"

#include <algorithm>

#include "app/navigation.h"
#include "app/zoom_tool.h"
#include "core/program.h"
#include "core/strings.h"
#include "materials/lib_browser.h"
#include "render/render_display.h"
#include "render/render_keys.h"
#include "render/visibility.h"
#include "ui/platform/compositor.h"
#include "ui/platform/draw_port.h"
#include "ui/platform/window.h"
#include "ui/widget.h"

window_rec* render_window = nullptr;
widget* render_view_widget = nullptr;
int view_zoom = 1;
int render_win_x = 0;
int render_win_y = 0;
char render_win_title[render_win_title_size] = "";

int render_win_set_title(const char* name) {
    text_copy(render_win_title, name ? name : "", render_win_title_size);
    // The title is stored before this test, so one set without a window appears at the next
    // opening.
    if (!render_window) return 0;
    win_set_title(render_window, render_win_title);
    return 1;
}

void render_win_place() {
    const int right = win_main_right(), bottom = win_main_bottom();
    const int w = view_shown_width, h = view_shown_height;
    int x, y;
    if (render_window) {
        // The client's screen position: the window record keeps it in the main window's client coordinates.
        x = render_window->x + win_main_client_x() + render_window->width - w;
        y = render_win_y;
    } else {
        x = right - w - 15;
        y = g_profile.installer ? 50 : 70;
    }
    // Kept from the first placement: a window too wide for the room at the right may stand left of 30.
    if (x + w + 20 > right)
        x = right - w - 20;
    else
        x = std::max(x, 30);
    if (y + h + 20 > bottom) y = bottom - h - 20;
    render_win_x = x;
    // The top limit comes last and wins: a window too tall for the room starts at 30 and runs past
    // the bottom limit.
    render_win_y = std::max(y, 30);
}

namespace {

void close_window() {
    if (render_view_widget) wid_destroy(&render_view_widget);
    render_view_widget = nullptr;
    if (render_window) win_destroy(render_window);
    render_window = nullptr;
}

} // namespace

void render_win_open() {
    close_window();
    render_window = win_create(render_win_x, render_win_y, view_shown_width, view_shown_height, 0, "", 0, 1,
                               render_win_paint, nullptr, nullptr, render_win_toggle_zoom, render_win_moved);
    if (!render_window) return;
    // Each opening installs the window's own keys, so a callback set through render_win_set_key
    // does not outlast a re-creation.
    win_set_key_callback(render_window, render_win_key_cb);
    native_set_accepts_drops(render_window->hwnd, true);
    win_set_port(render_window);
    if (g_profile.installer) {
        gfx_set_colour(0xCCCCCC);
        gfx_move_to(0, 0);
        gfx_paint_rect(view_shown_width, view_shown_height);
    }
    render_view_widget = wid_create(WID_BUTTON, render_window, 0, 0, view_shown_width, view_shown_height);
    if (render_view_widget) {
        wid_enable(render_view_widget, 1);
        wid_set_transparent_text(render_view_widget, 1);
        wid_show(render_view_widget, 1);
    }
    win_set_state(render_window, 1, 1);
    win_set_callback_stub(render_window, render_win_extra_cb);
    win_set_title(render_window, render_win_title);
}

void render_win_set_key(void (*callback)(window_rec* window, int key)) {
    win_set_key_callback(render_window, callback ? callback : render_win_key_cb);
}

void render_win_paint(window_rec* window) {
    if (!render_window) return;
    // Outside the installer the argument is not looked at: the render window is painted whichever
    // window is passed.
    if (g_profile.installer && window != render_window) return;
    win_set_port(render_window);
    if (preview_on)
        nav_blit_preview();
    else if (zoom_tool_active)
        zoom_restore_preview();
    else
        render_win_blit_all();
}

void render_win_toggle_zoom(window_rec*) {
    // Opening destroys the widget and these callbacks with it, so they are read out first. Without
    // a live widget they stay null.
    wid_callback press = nullptr, action = nullptr, release = nullptr;
    if (wid_live(render_view_widget)) {
        press = render_view_widget->callbacks.press;
        action = render_view_widget->callbacks.action;
        release = render_view_widget->callbacks.release;
    }
    view_zoom = view_zoom == 1 ? 2 : 1;
    view_shown_width = view_width * view_zoom;
    view_shown_height = view_height * view_zoom;
    render_win_place();
    render_win_open();
    render_win_paint(render_window);
    if (wid_live(render_view_widget)) {
        render_view_widget->callbacks.press = press;
        render_view_widget->callbacks.action = action;
        render_view_widget->callbacks.release = release;
    }
}

void render_win_moved(window_rec*, int x, int y) {
    render_win_x = x;
    render_win_y = y;
}

void render_win_extra_cb() { lib_browser_open(); }
