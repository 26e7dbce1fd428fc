// Command numbers and the dispatcher that runs them: menu choices and Ctrl+letter shortcuts arrive here.
#pragma once

constexpr int command_quit = 999;

int cmd_dispatch(int command);

// Greys and checks the menu items for the current state (only the call so far).
void cmd_menus_update();
