// Overlay mode: drawing goes to the main window, and frames also cross every program window.
#pragma once

void win_overlay_begin();
void win_overlay_end();
