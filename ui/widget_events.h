// Widget events and timers (only what the long loops need so far).
#pragma once

// Runs every due widget timer.
void wid_run_timers();
