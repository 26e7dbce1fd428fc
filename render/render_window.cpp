#include "render/render_window.h"

#include "core/strings.h"
#include "ui/platform/window.h"

window_rec* render_window = nullptr;
widget* render_view_widget = nullptr;
int view_zoom = 1;
char render_win_title[render_win_title_size] = "";

int render_win_set_title(const char* name) {
    text_copy(render_win_title, name ? name : "", render_win_title_size);
    if (!render_window) return 0;
    win_set_title(render_window, render_win_title);
    return 1;
}

void render_win_open() {
    if (render_window) win_destroy(render_window);
    render_window = win_create(30, 70, view_shown_width, view_shown_height, 0, render_win_title, 0, 1, nullptr,
                               nullptr, nullptr, nullptr, nullptr);
}
