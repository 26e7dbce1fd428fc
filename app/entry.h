// The renderer's entry: the platform layer started, the display described, the information box shown
// while the program starts, the main window made ready for drops and its system menu extended, then the
// run sequence. On this platform the command line names at most one command file to start from.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "ui/platform/platform.h"

// The display as the layer reports it; ppi figures are logical pixels per inch times 10.
struct display_caps_rec {
    int driver_version = 0;
    int bits_per_pixel = 0;
    int planes = 0;
    int ppi_x10 = 0;
    int ppi_y10 = 0;
    int clip_caps = 0;
    int curve_caps = 0;
};
extern display_caps_rec display_caps;
extern int screen_width;
extern int screen_height;

// How the layer draws 32-bit pixels: blocks 32 wide, top-down (negative height), no compression.
struct pixel_header_rec {
    int32_t header_size = 40;
    int32_t width = 32;
    int32_t height = -32;
    int16_t planes = 1;
    int16_t bits = 32;
    int32_t compression = 0;
    int32_t image_size = 0;
    int32_t x_resolution = 0;
    int32_t y_resolution = 0;
    int32_t colours_used = 0;
};
extern pixel_header_rec pixel_header;

// The information box: its title, lines and geometry as it was last shown (kept for tests and for a
// person reading a log).
struct app_info_box_rec {
    std::string title;
    std::vector<std::string> lines;
    int x = 0, y = 0, width = 0, height = 0;
    int line_height = 0;
};
extern app_info_box_rec app_info_box;

// The backend and fonts app_main starts the layer with (tests and the sample driver choose their own).
extern plat_options app_platform_options;
// Called once the layer has started, before anything is shown: where a driver installs its step hook.
extern std::function<void()> app_on_platform_started;

// The command line: the arguments after the program's name. At most one command file is used, the
// first; a file that cannot be read is named on standard error and nothing is queued.
struct app_command_line_rec {
    std::string file; // the first argument, empty when none
    bool given = false;
};
extern app_command_line_rec app_command_line;
void app_take_command_line(int argc, const char* const* argv);

// Steps the installer's entry shares: the display record with the capabilities given, the current folder
// as a folder text (cut to 255 characters), and the window table and input flags cleared.
void app_fill_display_caps(int clip_caps, int curve_caps);
std::string app_current_folder_text();
void app_forget_windows();

// Result 0 always; the run sequence ends the process itself.
int app_main(int argc, const char* const* argv);
