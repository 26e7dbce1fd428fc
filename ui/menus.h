// Menus built from the menu file of a language, and their Ctrl+letter shortcuts (only what is needed so far).
#pragma once

#include <array>

// Reads the menu file of that language.
void menu_load(int language);

struct menu_shortcut {
    char key;     // the upper-case letter, 0 for none
    int command;
};

constexpr int menu_shortcut_count = 64;
// Filled in menu order by the menu builder; zero at start.
extern std::array<menu_shortcut, menu_shortcut_count> menu_shortcut_table;
