// The colour picker (only its mode so far).
#pragma once

// The mode the next picker is built in, 0..5.
extern int picker_mode;

// 1 when m is a mode (it is then taken), 0 otherwise (nothing changes).
int picker_set_mode(int m);
