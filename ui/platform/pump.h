// The event pumps: every step reads the keyboard, sends the held special keys to the active window every
// 90 ms, dispatches at most one native message and gives the active window its idle call. The variants
// differ only in what they give back. Also the pointer and button state that the window procedures keep.
#pragma once

#include <array>
#include <cstdint>

struct window_rec;

struct win_point {
    int x = 0, y = 0;
};

// Written by the window procedures, read by the pumps.
extern int win_in_procedure;           // the re-entry guard: an idle callback or a procedure runs
extern int win_mouse_down;             // 1 from a left press until its release or win_clear_button
extern win_point win_pointer_main;     // the pointer in the main window's client coordinates
extern win_point win_pointer_active;   // the pointer in the active window's client coordinates
extern window_rec* win_newest_window;  // created and not yet painted
extern win_point main_window_pos;      // the main window's last known top-left corner

constexpr uint32_t held_key_interval_ms = 90;

// The held keys and the codes they send, in the order they are looked at.
constexpr int held_code_down = 258;
constexpr int held_code_up = 259;
constexpr int held_code_left = 260;
constexpr int held_code_right = 261;
constexpr int held_code_insert = 331;
constexpr int held_code_delete = 330;
constexpr int held_code_page_down = 338;
constexpr int held_code_page_up = 339;
constexpr int held_code_end = 347;
constexpr int held_code_shift_tab = 391;

void win_pump();
void win_pump_pointer(int* x, int* y);
void win_pump_pointer_main(int* x, int* y);
int win_pump_button();
window_rec* win_pump_window_at_pointer();
void win_pump_activate();

void win_send_key(int code);
void win_clear_button();
int win_ctrl_down();
int win_shift_down();
int win_alt_down();

// Ends the layer once: 0 when it was not running, else the result of switching the screen saver on again.
int win_shutdown();

// The program window that owns a native window: the current port first, then the slots in order.
window_rec* win_record_of(int hwnd);

// Forgets the pumps' state (the layer stops).
void pump_reset();
