// The final render's progress display (only its clock so far): the run-time clock of the last refresh,
// which the shading steps compare against to refresh at most once a second. The refresh itself (timers,
// the progress text of the final-render window) comes with the final render run.
#pragma once

#include <cstdint>

extern uint32_t render_progress_last; // plat_run_ms of the last refresh

// Records the refresh time (only that so far).
void render_progress_tick();
