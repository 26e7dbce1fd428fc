#include "ui/menus.h"

// The menu bar comes with the main window; until then there is nothing to read the menus into.
void menu_load(int) {}
