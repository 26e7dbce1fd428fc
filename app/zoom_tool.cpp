#include "app/zoom_tool.h"

#include "app/standin_calls.h"

int zoom_tool_active = 0;
int zoom_restore_preview_calls = 0;
std::string zoom_snapshot_path;
int zoom_zoomed = 0;

int zoom_restore_preview() {
    ++zoom_restore_preview_calls;
    return 0;
}

void zoom_start() { standin_note("zoom_start"); }
void zoom_rezoom() { standin_note("zoom_rezoom"); }
void zoom_unzoom() { standin_note("zoom_unzoom"); }
int zoom_is_zoomed() { return zoom_zoomed; }
void zoom_reset() { zoom_zoomed = 0; }
