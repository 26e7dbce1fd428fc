// The default keys that every window with nothing better passes its keys to: a hidden typed-command
// sequence, "((" then a word then ")", for a few commands that have no menu item; the focused text field;
// key 1, which shows a smoothed picture of the view without changing the image; and the reloads of the
// message file (key 12) and of the interface file (key 21).
#pragma once

#include <cstdint>

struct window_rec;

// The state of the typed-command sequence.
struct typed_cmd_state {
    int state = 0;          // 0 idle, 1 one "(" seen, 2 collecting the word, 3 handing on the held "("
    uint32_t start_ms = 0;  // run-time milliseconds of the "(" that started the step
    uint8_t text[32] = {};  // the word so far, scrambled as the table is
    int length = 0;
};
extern typed_cmd_state typed_cmd;

constexpr uint32_t typed_cmd_pair_ms = 500;   // between the two "("
constexpr uint32_t typed_cmd_word_ms = 3000;  // from the last "(" to the end of the word
constexpr int typed_cmd_max_length = 31;

// 1 when the key was used; Escape (27) is never one of its keys.
int render_default_key(int key);
// The render window's key callback.
void render_win_key_cb(window_rec* window, int key);
// The inspector panels' key callback: the default keys, and an Escape they did not use returns to the
// default mode.
void render_panel_key_cb(window_rec* window, int key);
