// The colour picker: one for the whole program, built from widgets inside item 9000 of a host window that
// the caller chooses, in one of six modes (RGB sliders, a hue wheel with a value slider, CMY sliders, a
// picture with a saturation or lightness strip, the user palette, or value fields alone). Three value fields
// show the colour in RGB, HSV or CMY and take typed values. Every colour the user makes reaches the caller
// through one callback. Controls keep the size of their widget styles; the tracks, the strip and the
// palette are drawn into the picker's own copies of their pictures, never into the interface's.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "core/colour_models.h"

struct widget;

using picker_colour_callback = void (*)(rgb_triple* colour);

// The items of the host window.
constexpr int picker_area_item = 9000;
constexpr int picker_values_item = 9001;  // lines on 9002 to 9004
constexpr int picker_labels_item = 9005;  // lines on 9006 to 9008
constexpr int picker_mode_item = 9009;
constexpr int picker_list_item = 1000;    // the style of the mode list

// A widget the picker keeps across callbacks, with the generation it had when made.
struct picker_widget {
    widget* w = nullptr;
    uint32_t generation = 0;
    widget* get() const;
    void set(widget* v);
};

// The picture of the pad of modes 3 and 4, as the picker's own copy, rows from the top.
struct picker_picture {
    std::vector<uint32_t> pixels;
    int width = 0, height = 0;
    int inner_width = 0, inner_height = 0;  // less the margin on each side
    int margin = 0;
};

struct picker_state {
    picker_colour_callback callback = nullptr;
    picker_widget mode_button;
    picker_widget main_control;           // the wheel, the picture pad or the palette pad
    std::array<picker_widget, 3> sliders; // R, G, B or C, M, Y; slot 0 also the value slider or the strip
    widget* moving_slider = nullptr;      // its own track is left as it is while it moves
    int display = 0;                      // the value fields: 0 RGB, 1 HSV, 2 CMY
    int built = 0;
    int overridden = 0;                   // reads give last_colour rather than the controls
    int setting = 0;                      // picker_set_colour is running
    int host_window = -1;
    int area_known = 0;
    int area_x = 0, area_y = 0, area_width = 0, area_height = 0;
    rgb_triple last_colour{0, 0, 0};
    picker_widget value_fields;
    picker_widget value_labels;
    picker_picture picture;
    // What the strip was shaded for; its kind 0 saturation, 1 lightness.
    double strip_hue = 0, strip_lightness = 0, strip_saturation = 0;
    int strip_kind = 0;
    // The last wheel position read and what it gave.
    double wheel_x = 2, wheel_y = 2, wheel_hue = 0, wheel_saturation = 0;
    int restore_timer = -1;
    int suppress_fields = 0;
    // The installer shows the current colour-pick grid's page in place of the mode's controls.
    int grid_mode = 0;
    // The sliders' (and the strip's) own copies of their track pictures.
    std::array<std::vector<uint32_t>, 3> tracks;
};
extern picker_state picker;

// The mode the next picker is built in, 0..5.
extern int picker_mode;

// The host is window n (its item 9000); the area is asked again.
void picker_set_window(int n);
// 1 when m is a mode (it is then taken for the next build), 0 otherwise (nothing changes).
int picker_set_mode(int m);
void picker_set_callback(picker_colour_callback fn);
// Builds the picker in the open host window unless it is built; nothing when the window is closed or
// item 9000 cannot be placed.
void picker_open();
void picker_close();
// Moves the controls to the colour; notify as for widgets (3 never, 2 always, else when a control moved).
// 1 when a control moved (modes 0 to 2); 0 otherwise and while the picker is not built.
int picker_set_colour(const rgb_triple* rgb, int notify);
// The current colour; nothing is written in mode 5 unless a colour was set.
void picker_get_colour(rgb_triple* out);
// The next read comes from the controls.
void picker_forget_colour();
// The installer's grid page on or off for the next build.
void picker_set_grid_mode(int on);

// Parts of the picker that its widgets and timers run.
void picker_show_values(const rgb_triple* colour);
void picker_label_values();
void picker_shade_sliders(const rgb_triple* colour);
// Fills the track of one of the picker's sliders from `from` to `to` through the model's pixel writer.
void picker_fill_gradient(widget* w, const std::array<double, 3>& from, const std::array<double, 3>& to,
                          colour_pixel_writer model);
void picker_shade_strip(const rgb_triple* rgb, int notify);
void picker_draw_palette();
void picker_restore_values();
void picker_on_mode_button(widget* w, int x, int y, int line);
void picker_on_slider(widget* w, int x, int y, int line);
void picker_on_value_slider(widget* w, int x, int y, int line);
void picker_on_strip(widget* w, int x, int y, int line);
void picker_on_palette_click(widget* w, int x, int y, int line);
void picker_on_palette_release(widget* w, int x, int y, int line);
void picker_on_value_click(widget* w, int x, int y, int line);
void picker_on_value_typed(widget* w, int x, int y, int line);
