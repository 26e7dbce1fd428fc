// The modifier keys as of the last pump step that read the keyboard.
#pragma once

extern int win_ctrl_flag;

int win_ctrl_down();

// One event-pump step for long loops.
void win_pump();
