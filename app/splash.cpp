/*
 * Keeps a single splash window open until its close box, Enter, Escape or an outside call ends it.
 * Opening attaches the key handler, lifts the window and then blocks for the wait, while each way
 * of closing ends in app_splash_close, which resets the flag.
 */
#include "app/splash.h"

#include "core/program.h"
#include "core/strings.h"
#include "render/render_keys.h"
#include "ui/itf_windows.h"
#include "ui/platform/window.h"

int splash_is_open = 0;

namespace {

constexpr int key_return = 13;
constexpr int key_escape = 27;
constexpr int splash_wait_seconds = 3;

void on_close_box(window_rec*) { app_splash_close(); }

} // namespace

void app_splash_open() {
    if (splash_is_open || itf_window_of(splash_window)) return;
    if (!itf_open_window(splash_window, 1, itf_on_paint, nullptr, on_close_box, nullptr, nullptr, itf_on_move,
                         nullptr))
        return;
    window_rec* w = itf_window_of(splash_window);
    win_set_key_callback(w, app_splash_key);
    win_bring_to_top(w);
    win_raise(w);
    // Set only once the window exists, so a failed opening leaves it at 0.
    splash_is_open = 1;
    if (!g_profile.installer) util_wait_seconds(splash_wait_seconds);
}

void app_splash_close() {
    itf_close_window(splash_window);
    splash_is_open = 0;
}

void app_splash_key(window_rec*, int key) {
    if (key == key_return || key == key_escape) {
        app_splash_close();
        return;
    }
    render_default_key(key);
}
