#include "app/atmosphere.h"

#include "materials/panels.h"
#include "ui/interface_glue.h"

int atm_enabled = 0;
rgb_triple atm_colour{0, 0, 0};
double atm_near = 0;
double atm_far = 0;
atm_settings atm_snapshot{0, {0, 0, 0}, 0, 0};

void atm_panel_snapshot() { atm_snapshot = {atm_enabled, atm_colour, atm_near, atm_far}; }

void atm_panel_revert() {
    atm_enabled = atm_snapshot.enabled;
    atm_colour = atm_snapshot.colour;
    atm_near = atm_snapshot.near_distance;
    atm_far = atm_snapshot.far_distance;
    ui_mark_selection_dirty();
}

void atm_panel_open() { panel_claim(panel_atmosphere); }

void atm_panel_close(window_rec*) {}
