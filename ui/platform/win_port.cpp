#include "ui/platform/win_port.h"

// Sound comes with the display backends; until then the beep is silent.
int win_beep() { return 0; }
