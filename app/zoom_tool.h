// The zoom tool over the render window. (Only its flag and the repaint from its snapshot so far, which
// count their calls; the tool comes with its own window.)
#pragma once

// The tool owns the render window, which repaints itself from the snapshot.
extern int zoom_tool_active;
// Draws the snapshot into the render window; 1 when it could.
int zoom_restore_preview();
extern int zoom_restore_preview_calls;
