#include "ui/menus.h"

std::array<menu_shortcut, menu_shortcut_count> menu_shortcut_table{};
