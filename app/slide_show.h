// The slide show (only its settings so far).
#pragma once

extern int slide_delay;        // seconds between pictures
extern int slide_caption_mode; // 0 none, 1 at the top, 2 at the bottom

// Negative values are ignored.
void slide_set_delay(int n);
void slide_set_caption(int n);
