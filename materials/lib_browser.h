// The shader-library browser window (only what the import needs so far).
#pragma once

// Closes the browser when it is open; `keep_selection` as the caller asks.
void lib_browser_close(int keep_selection);
