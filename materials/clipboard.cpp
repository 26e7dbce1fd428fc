#include "materials/clipboard.h"

void mat_clipboard_reset() {}
