/*
 * Owns the backend and brings the rest of the layer up and down around it. plat_start stops
 * whatever ran before, chooses and opens a backend, sets up the clock, the message box class and
 * the fonts, and creates the main window last, once the frame's size is known. plat_stop puts the
 * shared states back to their initial values and releases the backend. The clock, screen saver and
 * frame calls go through that one backend, and give 0 or an empty surface while there is none.
 */
#include "ui/platform/platform.h"

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "core/strings.h"
#include "ui/platform/compositor.h"
#include "ui/platform/cursor.h"
#include "ui/platform/draw_port.h"
#include "ui/platform/fonts.h"
#include "ui/platform/input.h"
#include "ui/platform/keyboard.h"
#include "ui/platform/message_box.h"
#include "ui/platform/native_menu.h"
#include "ui/platform/native_msg.h"
#include "ui/platform/pump.h"
#include "ui/platform/text.h"
#include "ui/platform/window.h"

namespace {

struct platform_state {
    std::unique_ptr<plat_backend> backend;
    uint32_t start_ticks = 0;  // the tick count when the layer started
};
platform_state platform;

// A variable that is set but empty counts as absent. A true result only means a display is named;
// opening it can still fail.
bool display_present() {
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x11 && *x11) || (wayland && *wayland);
}

// Reads the backend at each call, so the clock gives 0 when none is held.
int64_t backend_calendar() { return platform.backend ? platform.backend->calendar_seconds() : 0; }

} // namespace

bool plat_start(const plat_options& options) {
    // Makes a second start legal, and empties the class table so that the message box class can be
    // registered again below.
    plat_stop();
    const bool want_display = options.backend == plat_backend_choice::display ||
                              (options.backend == plat_backend_choice::automatic && display_present());
    if (want_display) {
        platform.backend = make_display_backend();
        // A backend that fails to open is dropped, so a null pointer is the one sign of failure
        // for the tests below: an explicit display choice gives up, an automatic one goes on to
        // headless.
        if (platform.backend && !platform.backend->open(options.width, options.height)) platform.backend.reset();
        if (!platform.backend && options.backend == plat_backend_choice::display) return false;
        if (!platform.backend) std::fputs("quilvar: no display could be opened; running without one.\n", stderr);
    }
    if (!platform.backend) {
        auto headless = std::make_unique<headless_backend>();
        // Without a display the program still runs on the system's clocks; only tests ask for virtual time.
        headless->real_time = options.backend == plat_backend_choice::automatic;
        if (!headless->open(options.width, options.height)) return false;
        platform.backend = std::move(headless);
    }
    platform.start_ticks = platform.backend->ticks_ms();
    util_set_calendar_clock(backend_calendar);
    native_register_class(message_box_class, plat_message_box_proc);
    font_engine_start(options.fonts == plat_font_choice::builtin ? font_engine_kind::builtin
                                                                  : font_engine_kind::freetype);
    // Read back from the backend, since the options may be 0 x 0.
    const int w = platform.backend->frame_width(), h = platform.backend->frame_height();
    native_create_args main{};
    main.class_name = main_window_class;
    main.frame = native_frame::none;
    main.layer = native_layer::main;
    main.x = 0;
    // The window starts below the menu bar's strip and is shorter by the same amount, so its
    // bottom edge meets the frame's.
    main.y = main_menu_bar_height;
    main.width = w;
    main.height = h - main_menu_bar_height;
    main.background = main_class_background;
    draw_port.main_window = native_create(main);
    draw_port.screen_width = w;
    draw_port.screen_height = h;
    return draw_port.main_window != 0;
}

// Everything the layer held is forgotten, so that a new start begins as the first did.
void plat_stop() {
    for (window_rec& w : window_table) w = window_rec{};
    text_fonts = text_state{};
    fonts_set = 0;
    message_boxes = message_box_state{};
    busy_cursor = win_cursor_index = 0;
    cursor_shown = -1;
    native_menu_reset();
    native_reset();
    native_messages_reset();
    input_reset();
    keyboard_reset();
    pump_reset();
    util_set_calendar_clock(nullptr);
    font_engine_stop();
    // Null on a first start, because plat_start comes through here before it has made a backend.
    if (platform.backend) platform.backend->close();
    platform.backend.reset();
    draw_port = draw_port_state{};
}

uint32_t plat_run_ms() {
    // The unsigned difference survives a wrap of the counter: from a start at 4294967290 to a tick
    // of 10 gives 16.
    return platform.backend ? static_cast<uint32_t>(platform.backend->ticks_ms() - platform.start_ticks) : 0;
}

uint32_t plat_ticks_ms() { return platform.backend ? platform.backend->ticks_ms() : 0; }

namespace {
plat_priority process_priority = plat_priority::normal;
}
void plat_set_priority(plat_priority priority) { process_priority = priority; }
plat_priority plat_get_priority() { return process_priority; }

int plat_set_screensaver(bool enabled) { return platform.backend ? platform.backend->set_screensaver(enabled) : 0; }

plat_backend* plat_current() { return platform.backend.get(); }

// The cast gives null both for another kind of backend and for none at all.
headless_backend* plat_headless() { return dynamic_cast<headless_backend*>(platform.backend.get()); }

plat_surface plat_compose() {
    if (!platform.backend) return {};
    const plat_surface f = platform.backend->frame();
    native_compose(f);
    // Lets the next plat_present skip composing until something is marked as changed again.
    compositor.changed = false;
    return f;
}

void plat_present() {
    if (!platform.backend) return;
    if (compositor.changed) plat_compose();
    // Runs even when nothing was composed, showing the frame as it stands.
    platform.backend->present();
}
