#include "ui/menus.h"

std::array<menu_shortcut, menu_shortcut_count> menu_shortcut_table{};

// The menu bar comes with the main window; until then there is nothing to read the menus into.
void menu_load(int) {}
