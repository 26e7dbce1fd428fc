#include "ui/progress_window.h"

// Nothing is shown until the window system can build window 17.
int progress_cancel = 0;

int progress_open(int, const char*) { return 1; }
int progress_add_bar(int, int, int, int) { return 1; }
void progress_set_total(int, int) {}
void progress_advance(int, int) {}
void progress_complete(int) {}
void progress_close(window_rec*) {}
