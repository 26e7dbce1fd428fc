// Input for tests: what a user does, given to the headless backend as the system would give it, so that
// the program sees it only through its own pumps and window procedures. Positions are screen (frame)
// coordinates, or a window's client coordinates where a window is named. The plain actions only queue
// the input; click, drag, hold and the helpers named pump also run pump steps. Every function does nothing
// when the headless backend is not the one in use.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "ui/platform/keyboard.h"
#include "ui/platform/win_dialogs.h"

struct window_rec;

// Pointer.
void test_move(int x, int y);
void test_move_to(const window_rec* window, int x, int y);
void test_press(int button = 1);
void test_release(int button = 1);
// Move there, press, pump until the press was handled, release, pump until that was handled.
void test_click(const window_rec* window, int x, int y);
void test_click_at(int x, int y);
// A press at the first point, `steps` moves to the second with the messages of each handled, a release.
void test_drag(const window_rec* window, int x0, int y0, int x1, int y1, int steps);
// A press and a release on the close box of a window's caption.
void test_click_close_box(const window_rec* window);

// Keyboard.
void test_key_down(plat_key key);
void test_key_up(plat_key key);
// Down, then the virtual clock goes on by `ms` in steps of 10 ms with a pump step each, then up.
void test_hold_key(plat_key key, uint32_t ms);
// Types the text: control characters 1 to 26 as Ctrl with the letter, 8, 9, 13 and 27 as their keys,
// letters and digits as their keys with the character, other characters as typed text.
void test_type(const char* text);

// The system.
void test_command(int command);                           // a menu choice
void test_system_command(const window_rec* window, int command);  // the menu opens, then the choice
// A press on a title of the menu bar and a click on an item of the menu it opens, both by position from 0,
// through the menus' own tracking; pumps until each was handled. Nothing is chosen when either is missing.
void test_choose_menu_item(int title, int item);
// The same on a window's system menu, opened by a right click on its caption (the main window's, when
// window is null, by a press on the system box of the bar).
void test_choose_system_menu_item(const window_rec* window, int item);
void test_drop(int x, int y, const std::vector<std::string>& files);
void test_drop_on(const window_rec* window, const std::vector<std::string>& files);
void test_close_frame();
// The program becomes the active application (true) or another one does (false).
void test_activate_app(bool active);
// Two clicks on a window's caption (the main window's when null), in quick succession.
void test_double_click_caption(const window_rec* window);
void test_end_session();

// Time.
void test_advance_ms(uint32_t ms);
// Virtual time that passes whenever a loop finds nothing to do (0: time moves only when told).
void test_set_auto_advance(uint32_t ms);
uint32_t test_now_ms();
// Virtual time that passes at every read of the tick counter (0: none), so that loops that run on it for
// a while end their spans without being told.
void test_set_tick_step(uint32_t ms);
// A function called at every pump step (an empty one: none); it is not called again from inside itself.
void test_set_step_hook(std::function<void()> hook);

// Pumping.
void test_pump(int steps = 1);
// Pump steps until no message waits; false when `max_steps` did not get there.
bool test_pump_all(int max_steps = 10000);

// Runs after every frame shown, also from inside the program's own loops; null stops it.
void test_on_present(std::function<void()> watch);

// Message boxes wait for an answer; `answer` runs once a box shows and may give input (Return answers it).
void test_answer_boxes(std::function<void()> answer);
// Where the open message box's OK button is (its centre), screen coordinates; false when none is open.
bool test_box_button(int& x, int& y);

// File dialogs: `answer` runs for every dialog that opens and gives the chosen file and folder (true) or
// cancels it (false); an empty function cancels every dialog again. It needs no backend.
void test_answer_file_dialogs(file_dialog_answerer answer);
