#include "app/commands.h"

// No command has a module to run it yet.
int cmd_dispatch(int) { return 0; }

void cmd_menus_update() {}
