// The screen the inspector starts on.
#include "materials/panels.h"
#include "render/render_window.h"
#include "ui/menus.h"
#include "ui/status_line.h"
#include "ui/widget.h"
#include "ui/widget_text.h"

void panel_init_screen() {
    wid_set_pad_cursor_colour(0xFFFFFF);
    // Caret at 0, selections white on black, a black caret blinking every 500 ms.
    wid_text_style(0, 0xFFFFFF, 0x000000, 0x000000, 500);
    wid_text_editing_on();
    menu_build_and_draw();
    render_win_open();
    status_open_if_saved();
    if (status_is_open()) status_show_default();
}
