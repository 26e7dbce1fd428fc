// The final render's progress display (only its clock and percent so far): the run-time clock of the last
// refresh, which the shading steps compare against to refresh at most once a second, and the share of
// rows done. The refresh itself (timers, the progress text of the final-render window) and the remaining
// time come with the final render run.
#pragma once

#include <cstdint>

extern uint32_t render_progress_last; // plat_run_ms of the last refresh

// Records the refresh time (only that so far).
void render_progress_tick();

struct render_progress_rec {
    int percent;
};
extern render_progress_rec render_progress;

// percent := done x 100 / total (nothing for an empty total).
void render_progress_percent(int done, int total);
