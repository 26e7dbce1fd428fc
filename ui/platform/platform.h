// Starting and stopping the platform layer: the backend (headless or a real display), the font engine, the
// clocks and the main window that fills the frame.
#pragma once

#include "ui/platform/backend.h"

enum class plat_backend_choice : uint8_t {
    automatic,  // the display when there is one, else headless
    headless,
    display,
};

enum class plat_font_choice : uint8_t {
    system,     // FreeType and fontconfig, the built-in font when they fail
    builtin,    // the built-in fixed font (exact pixels)
};

struct plat_options {
    plat_backend_choice backend = plat_backend_choice::automatic;
    plat_font_choice fonts = plat_font_choice::system;
    int width = 0;   // the frame; 0 x 0: the display's size (headless: 1280 x 1024)
    int height = 0;
};

// Opens the backend and the fonts and makes the main window; records main_window and the screen size in
// the drawing port. False when no backend opens.
bool plat_start(const plat_options& options);
void plat_stop();

plat_backend* plat_current();
// The run time's millisecond clock, counted from the start of the layer.
uint32_t plat_run_ms();
// The system's millisecond tick counter (it wraps: compare by unsigned difference); 0 without a backend.
uint32_t plat_ticks_ms();
// The system's screen saver on or off (the program keeps it off while it runs); 1 when done.
int plat_set_screensaver(bool enabled);
// The process priority: an unprivileged process cannot raise it, so it is a state the layer records (as
// the screen saver's).
enum class plat_priority : uint8_t { normal, high };
void plat_set_priority(plat_priority priority);
plat_priority plat_get_priority();
// The headless backend when it is the one in use, else null.
headless_backend* plat_headless();

// Composes the windows into the frame (whether or not anything changed) and gives the frame.
plat_surface plat_compose();
// Composes when something changed since the last time, and shows the frame.
void plat_present();
