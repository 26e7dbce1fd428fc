#include "render/render_progress.h"

#include "ui/platform/platform.h"

uint32_t render_progress_last = 0;

void render_progress_tick() { render_progress_last = plat_run_ms(); }

render_progress_rec render_progress{0};

void render_progress_percent(int done, int total) {
    if (total > 0) render_progress.percent = static_cast<int>(int64_t{done} * 100 / total);
}
