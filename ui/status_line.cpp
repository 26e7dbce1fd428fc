#include "ui/status_line.h"

// Nothing is shown before the status line exists.
void status_clear() {}
void status_show_text(int, int, int) {}
void status_show_default() {}
