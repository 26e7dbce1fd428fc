#include "render/render_keys.h"

int render_default_key(int) { return 0; }

void render_win_key_cb(window_rec*, int key) { render_default_key(key); }
