// The status line, window 8 (only what the core needs so far).
#pragma once

// Empties the saved and the shown text.
void status_clear();
