#include "render/render_progress.h"

#include "ui/platform/platform.h"

uint32_t render_progress_last = 0;

void render_progress_tick() { render_progress_last = plat_run_ms(); }
