#include "ui/status_line.h"

// Nothing is shown before the status line exists.
void status_clear() {}
