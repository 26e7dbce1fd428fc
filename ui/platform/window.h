// The table of program windows and their operations: creation by kind, activation, destruction, titles,
// sizes, state bits and callbacks; the rotating beep and the driver-error box.
#pragma once

#include <array>
#include <cstdint>

struct window_rec;

using win_callback = void (*)(window_rec* window);
using win_move_callback = void (*)(window_rec* window, int x, int y);
using win_key_callback = void (*)(window_rec* window, int key);

struct window_rec {
    int hwnd = 0;                 // the native window
    int kind = -1;                // 0 captioned; 1 captioned, on top; 2 borderless pop-up; 3 bordered pop-up; -1 free
    int x = 0, y = 0;             // client position in the main window's client coordinates
    int width = 0, height = 0;    // client size
    int pen_x = 0, pen_y = 0;     // saved while another window is the port
    int pen_mode = 0;
    int fore_colour = -1;         // 0xRRGGBB, -1 never set
    int back_colour = -1;
    int modal = 0;
    int state_bits = 0;
    win_callback on_idle = nullptr;
    win_callback on_activate = nullptr;
    win_callback on_deactivate = nullptr;
    win_callback on_paint = nullptr;
    win_callback on_close = nullptr;
    win_callback on_grow = nullptr;
    win_callback on_zoom = nullptr;
    win_move_callback on_move = nullptr;
    win_key_callback on_key = nullptr;
    win_callback on_title_double_click = nullptr;  // the installer's windows
    window_rec* return_to = nullptr;
    // Grows each time the slot is taken, so that a kept pointer can tell its window from a later one.
    uint32_t generation = 0;
};

// The classes of the main window and of every program window.
constexpr const char* main_window_class = "Quilvaris_Render::MAIN";
constexpr const char* program_window_class = "Quilvaris_Render::MultiThread";

constexpr int MAX_WINDOWS = 15;
extern std::array<window_rec, MAX_WINDOWS> window_table;

// True while `window` is still the window that had `generation` when it was kept.
bool win_alive(const window_rec* window, uint32_t generation);

window_rec* win_create(int x, int y, int width, int height, int kind, const char* title, int modal, int reserved,
                       win_callback on_paint, win_callback on_close, win_callback on_grow, win_callback on_zoom,
                       win_move_callback on_move);
void win_destroy(window_rec* window);
int win_activate(window_rec* window);
// A window opened over the others (a question, an alert, a progress window) takes the activation, also
// from an active modal window, since it may be raised from inside that one's loop; when it closes, the
// window it took it from gets it back, unless another window has taken it meanwhile.
struct win_handover {
    window_rec* before = nullptr;
    uint32_t generation = 0;
};
win_handover win_take_activation(window_rec* opened);
void win_return_activation(const win_handover& handover);
window_rec* win_active();
void win_bring_to_top(window_rec* window);
void win_raise(window_rec* window);
void win_set_title(window_rec* window, const char* text);
void win_get_size(const window_rec* window, int* width, int* height);
void win_get_position(const window_rec* window, int* x, int* y);
void win_set_size(window_rec* window, int width, int height);
void win_record_position(window_rec* window, int screen_x, int screen_y);
int win_get_state(const window_rec* window);
void win_set_state(window_rec* window, int bits, int on);

void win_set_idle_callback(window_rec* window, win_callback callback);
window_rec* win_set_deactivate_callback(window_rec* window, win_callback callback);
window_rec* win_set_key_callback(window_rec* window, win_key_callback callback);
void win_set_callback_stub(window_rec* window, void (*callback)());

int win_main_right();
int win_main_bottom();

int win_beep();
const char* win_driver_error();

// Hooks without effect on this platform.
void win_flush_stub();
void win_yield_stub();

// The main window's client origin in screen coordinates.
int win_main_client_x();
int win_main_client_y();
