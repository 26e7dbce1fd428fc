#include "app/zoom_tool.h"

int zoom_tool_active = 0;
int zoom_restore_preview_calls = 0;

int zoom_restore_preview() {
    ++zoom_restore_preview_calls;
    return 0;
}
