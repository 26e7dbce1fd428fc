// The zoom tool over the render window (commands 40 to 42). Stand-ins until the tool is built with its own
// window: its flag, the repaint from its snapshot (counted), the commands (recorded), and a zoom in force
// only when a test says so.
#pragma once

#include <string>

// The tool owns the render window, which repaints itself from the snapshot.
extern int zoom_tool_active;
// Draws the snapshot into the render window; 1 when it could.
int zoom_restore_preview();
extern int zoom_restore_preview_calls;
// The snapshot file the tool wrote, so that the shutdown deletes exactly that file and never a user's
// picture of the same name; empty until the tool records one.
extern std::string zoom_snapshot_path;

extern int zoom_zoomed;

void zoom_start();
void zoom_rezoom();
void zoom_unzoom();
// 1 while a zoom is in force.
int zoom_is_zoomed();
// Forgets the zoom: the next render is of the whole view.
void zoom_reset();
