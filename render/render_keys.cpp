#include "render/render_keys.h"

#include "ui/widget_text.h"

// Of its keys only the focused text field's so far: an ordinary key goes to the field when one has it.
int render_default_key(int key) {
    if (key == 27) return 0;
    return wid_text_key(key) ? 1 : 0;
}

void render_win_key_cb(window_rec*, int key) { render_default_key(key); }
