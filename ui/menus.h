// The main window's menus, read from the menu file of a language ("quilva%d.mnu", the installer's
// "quilvar%d.mnu"), built as native menus of our layer, with the Ctrl+letter shortcut table and the enabled
// and checked state of every command number, which a reload in another language applies again.
//
// The menu files are the program's own resources: every error in one ends the program with its text. The
// records are counted in the arena as the file format counts them (44 bytes a menu, 56 an item, a text its
// length plus one, out of the profile's 5000 or 6000 bytes), whatever ours take, so a file fits here exactly
// when it fits the format's arena.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <vector>

struct menu_item;

constexpr int menu_flag_enabled = 1;
constexpr int menu_flag_checkable = 2;
constexpr int menu_flag_separator = 4;
constexpr int menu_flag_stay_open = 8;

// One menu of the bar, or a named sub-menu.
struct menu_rec {
    int native = 0;               // the native pop-up, 0 until built
    int id = 0;                   // its "id", or an automatic one from 256
    const char* title = "";
    int underline_pos = -1;       // from 0; -1 none
    int underline_letter = 0;     // the character there, lower case
    int flags = 0;                // menu_flag_enabled, menu_flag_checkable
    int command = 0;              // the menu's own ("function")
    const char* help = nullptr;
    menu_item* first_item = nullptr;
    int item_count = 0;
    menu_rec* next = nullptr;
};

struct menu_item {
    const char* text = "";
    int position = 0;             // in its menu, from 1, set when built
    int underline_pos = -1;       // from 0; -1 none
    int underline_letter = -1;    // the character there, lower case; -1 none
    char short_cut_name[10] = {};
    char short_cut_key[3] = {};
    int flags = 0;                // menu_flag_*
    int checked = 0;
    int command = -1;             // -1 none
    const char* help = nullptr;
    menu_rec* sub_menu = nullptr;
    menu_item* next = nullptr;
};

constexpr int menu_record_bytes = 44;  // what a record takes of the arena
constexpr int menu_item_bytes = 56;
constexpr int menu_command_count = 1000;  // the commands whose state is kept: 0 to 999
constexpr int menu_set_bytes = menu_command_count / 8;

struct menu_shortcut {
    char key;     // the second character of the item's short-cut key text, 0 for none
    int command;
};

constexpr int menu_shortcut_count = 64;
// Written from the first entry at every build; the entries after the last one written are cleared.
extern std::array<menu_shortcut, menu_shortcut_count> menu_shortcut_table;

// The text of the about item (system command 666) of the main window's system menu.
extern char about_menu_text[256];

using menu_command_set = std::array<uint8_t, menu_set_bytes>;  // bit i of byte i / 8 for command i

struct menu_state {
    menu_rec* menu_bar = nullptr;       // the menus in file order
    menu_rec* named_sub_menus = nullptr;
    int next_menu_id = 256;
    menu_command_set menu_enabled_set{};
    menu_command_set menu_checked_set{};
    // Commands whose enabled state was ever recorded: a reload greys those recorded as disabled, and leaves
    // the others as built.
    menu_command_set recorded_set{};
    char file_name[32] = "";            // the file being read, for messages
    bool exists = false;                // menus were read
    // The arena: the bytes counted, the texts' block and our own records.
    int32_t arena_used = 0;
    std::vector<char> menu_arena;
    int32_t texts_used = 0;
    std::deque<menu_rec> menu_records;
    std::deque<menu_item> item_records;
};
extern menu_state menus;

// Reads the menu file of that language; a reload builds the native menus, redraws the bar and applies the
// enabled and checked state again. Every error ends the program.
void menu_load(int language);
// Builds the native menus of the bar into the main window's menu bar and fills the shortcut table.
void menu_build();
// The same, then the bar is drawn anew.
void menu_build_and_draw();

// Each returns whether anything carried the command (-1: every item).
int menu_enable(int command, int on);
void menu_enable_all(int on);
int menu_mark(menu_rec* menu, int command, int on);
void menu_set_all_menus_enabled(int on);
int menu_check(int command, int on);

bool menu_set_has(const menu_command_set& set, int command);
