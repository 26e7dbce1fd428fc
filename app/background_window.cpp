#include "app/background_window.h"

#include "app/standin_calls.h"
#include "materials/panels.h"
#include "render/background.h"
#include "ui/interface_glue.h"

bg_settings bg_snapshot{1.0, 0.0, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}};

void bgwin_snapshot() { bg_snapshot = {bg_pow, bg_level, bg_up, bg_top, bg_bottom}; }

void bgwin_revert() {
    bg_pow = bg_snapshot.pow;
    bg_level = bg_snapshot.level;
    bg_up = bg_snapshot.up;
    bg_top = bg_snapshot.top;
    bg_bottom = bg_snapshot.bottom;
    ui_refresh_suspended = 0;
    ui_mark_selection_dirty();
}

void bgwin_open() { panel_claim(panel_background); }

void bgwin_close(window_rec*) {}

void bgwin_refresh() { standin_note("bgwin_refresh"); }
