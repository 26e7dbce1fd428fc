// The shader-library browser window (only what the import and the long operations need so far).
#pragma once

// Opens the browser (window 6), shown until it is closed. (Stand-ins until the window is built: the opens
// are counted and only the shown state is kept.)
void lib_browser_open();
int lib_browser_shown();
extern int lib_browser_open_calls;
// Closes the browser when it is open; `keep_selection` as the caller asks.
void lib_browser_close(int keep_selection);

// Long operations suspend the browser while they run; suspensions nest. Only the depth is kept so far:
// the browser that closes at the first and reopens at the last comes with the browser window.
extern int lib_browser_suspend_count;
void lib_browser_suspend();
void lib_browser_resume();
