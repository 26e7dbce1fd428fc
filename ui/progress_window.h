// The progress window, window 17 (only what the long operations need so far): a title and up to five
// bars with their counts.
#pragma once

struct window_rec;

// Set when the user asks the progress window to stop; long operations clear it before they start.
extern int progress_cancel;

int progress_open(int title_message, const char* extra_text);
int progress_add_bar(int bar, int total, int label_message, int show_count);
void progress_set_total(int bar, int total);
void progress_advance(int bar, int count);
void progress_complete(int bar);
void progress_close(window_rec* window);
