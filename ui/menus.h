// Menus and shortcuts built from the menu file of a language (only what the core needs so far).
#pragma once

// Reads the menu file of that language.
void menu_load(int language);
