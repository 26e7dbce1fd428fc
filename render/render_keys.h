// The render window's default keys: the menu shortcuts and its own key commands, which every window that has
// nothing better passes its keys to. (So far only the focused text field's keys: the typed commands, the
// smoothed preview and the reloads are not built yet.)
#pragma once

struct window_rec;

// 1 when the key was used; Escape (27) is never one of its keys.
int render_default_key(int key);
// The render window's key callback.
void render_win_key_cb(window_rec* window, int key);
