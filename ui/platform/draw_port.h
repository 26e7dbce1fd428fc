// The layer's drawing state and the drawing primitives. Drawing goes to the current device, which is the
// current port's window once `win_set_port` selected it; the pen position is in the device's client
// coordinates. Colours are 0xRRGGBB.
#pragma once

#include <array>
#include <cstdint>

struct window_rec;

struct draw_port_state {
    window_rec* port = nullptr;    // the current port
    int port_in_name = 0;          // a new window is the port, but the pen state is still the old port's
    int device = 0;                // native window drawn into
    int x = 0, y = 0;              // the pen
    int pen_mode = -1;             // 0..5, -1 none
    int fore_colour = -1;          // -1 never set
    int back_colour = -1;
    int overlay = 0;               // drawing on the main window across every window
    window_rec* active = nullptr;  // the active window
    int beep_counter = 1;
    int wide_text = 1;             // texts go through the wide-character call
    int initialised = 0;
    int main_window = 0;           // native handle of the main window
    int app_instance = 0;
    int screen_width = 0;
    int screen_height = 0;
    // The input state of the event pumps.
    std::array<uint8_t, 256> key_state{};  // the keyboard as the last step read it
    int ctrl = 0, shift = 0, alt = 0;      // down at the last step that read the keyboard
    uint32_t last_poll_time = 0;           // tick of the last held-key poll
    int idle_on = 1;                       // off while an idle callback runs
};
extern draw_port_state draw_port;

void win_set_port(window_rec* window);
// A new window becomes the port in name only: the old port keeps its pen state, the new one is selected later.
void win_port_in_name(window_rec* window);

void gfx_move_to(int x, int y);
void gfx_move(int dx, int dy);
void gfx_line_to(int x, int y);
void gfx_line(int dx, int dy);
void gfx_frame_rect(int width, int height);
void gfx_paint_rect(int width, int height);
void gfx_erase(int colour);
void gfx_set_colour(int colour);
void gfx_set_back_colour(int colour);
void gfx_set_pen_mode(int mode);
// A top-down buffer of 32-bit pixels (bytes B, G, R, x), rows of `width` pixels without padding.
void gfx_blit(int width, int rows, const uint32_t* pixels);
void gfx_blit_zoomed(int width, int rows, const uint32_t* pixels, int factor);

// Selects `device` with a pen and brush of `colour` (the platform's own step of port changes).
void gfx_select_device(int device, int colour);
