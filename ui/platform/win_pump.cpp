/*
 * Holds the busy flag as 0 or 1, whatever non-zero value is passed.
 */
#include "ui/platform/win_pump.h"

int busy_cursor = 0;

void cursor_busy(int on) { busy_cursor = on ? 1 : 0; }
