// The zoom tool (commands 40 to 42). Stand-ins until the tool is built: the calls are only recorded, and
// the view is zoomed only when a test says so.
#pragma once

extern int zoom_zoomed;

void zoom_start();
void zoom_rezoom();
void zoom_unzoom();
// 1 while a zoom is in force.
int zoom_is_zoomed();
