// The program windows and drawing of the platform layer (only what the core needs so far).
#pragma once

// The rotating beep; gives the counter.
int win_beep();
