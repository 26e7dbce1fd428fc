// Menus drawn by our layer: the main window's menu bar in the strip above its client area, pop-up menus of
// items, and the windows' system menus shown as menus of the same kind. An item's text marks its underlined
// letter with '&' ("&&" is a plain '&') and puts the part shown right-aligned after a tab.
//
// Tracking never blocks. A press on a title of the bar, Alt with a title's underlined letter, Alt+Space, a
// press on the system box at the left of the bar or a right click on a caption opens a menu; the window that
// owns the menu gets the menu-initialisation message before it opens. While a menu is open it takes the
// system's pointer and key input (key releases still reach the keyboard state) and the pump steps go on.
// A choice closes the menu and posts a command (a system command for a system menu) to the owner; Escape
// and a press outside close it without one.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "ui/platform/backend.h"
#include "ui/platform/surface.h"

struct native_menu_entry {
    std::string text;
    int command = 0;
    int popup = 0;           // in a bar: the pop-up menu under this title
    bool separator = false;
    bool grayed = false;
    bool checked = false;
};

struct native_menu {
    int handle = 0;
    bool bar = false;
    std::vector<native_menu_entry> entries;
};

enum class menu_track_kind : uint8_t { none, bar, system };

// The menu being shown.
struct menu_tracking {
    menu_track_kind kind = menu_track_kind::none;
    int owner = 0;           // the window told before opening and given the choice
    int title = -1;          // the bar's open title, by position
    int menu = 0;            // the menu shown (a copy of the system menu while one is open)
    int window = 0;          // the native window that shows it
    int selected = -1;       // the highlighted item, by position
};

struct native_menu_state {
    std::vector<native_menu> menus;
    int next_handle = 1;
    int bar = 0;             // the bar shown in the strip, and the window it belongs to
    int bar_window = 0;
    std::set<std::string, std::less<>> texts;  // system-menu texts, kept for as long as the layer runs
    menu_tracking track;
    bool alt = false, ctrl = false;  // as the system's key events left them
};
extern native_menu_state native_menus;

constexpr const char* menu_window_class = "Quilvaris::Menu";

// Creating and filling menus; handles are never 0. Destroying a bar destroys its pop-ups.
int native_menu_create_bar();
int native_menu_create_popup();
void native_menu_destroy(int menu);
native_menu* native_menu_find(int menu);
bool native_menu_append(int menu, int command, const char* text);  // Western code page
bool native_menu_append_separator(int menu);
// Puts a pop-up under a title of the bar at a position from 0; a position past the end appends.
bool native_menu_insert_popup(int bar, int position, int popup, const char* title);
int native_menu_count(int menu);
const native_menu_entry* native_menu_entry_at(int menu, int position);
// Enabled, or disabled and greyed, by position from 0; false when there is no such item.
bool native_menu_enable_at(int menu, int position, bool on);
// Checks or unchecks the first item of that command; false when none carries it.
bool native_menu_check(int menu, int command, bool on);

// The window's menu bar (only the main window has one); setting one forgets the old without destroying it.
int native_menu_bar_of(int hwnd);
void native_menu_set_bar(int hwnd, int bar);
// The bar is drawn anew at the next composition.
void native_menu_draw_bar(int hwnd);

// The system menu of a window (the compositor's system_menu_items); command 0 appends a separator.
bool native_system_menu_delete(int hwnd, int command);
bool native_system_menu_delete_at(int hwnd, int position);
bool native_system_menu_append(int hwnd, int command, const char* text);

// Draws the bar's strip into the frame, under every window.
void native_menu_compose_bar(const plat_surface& frame);
// The system's input goes here first; true when a menu took it. (x, y) is the event's place in the frame.
bool native_menu_route(const raw_event& e, int x, int y);

// Opening as the user does: a title of the bar by position, or a window's system menu with its top-left
// corner at (x, y). False when there is nothing to open.
bool native_menu_open_title(int position, bool select_first);
bool native_menu_open_system(int hwnd, int x, int y, bool select_first);
void native_menu_close();
bool native_menu_is_open();

// Where things are, screen coordinates: a title of the bar, the system box, an item of the open menu.
// Empty rectangles when absent.
plat_rect native_menu_title_rect(int position);
plat_rect native_menu_system_box();
plat_rect native_menu_item_rect(int position);

// Forgets every menu (the layer stops); their handles stay unused.
void native_menu_reset();
