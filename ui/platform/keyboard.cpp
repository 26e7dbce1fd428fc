/*
 * Keeps a table of held keys that keyboard_note updates one key at a time, and derives from it
 * both the character for a key press and whether typed text is accepted.
 */
#include "ui/platform/keyboard.h"

keyboard_state keyboard;

namespace {

void set(uint8_t key, bool down) {
    // Only the change from up to down marks a press, so auto-repeat does not set the mark again.
    if (down && !keyboard.down[key]) keyboard.pressed[key] = 1;
    keyboard.down[key] = down ? 1 : 0;
}

bool either(uint8_t a, uint8_t b) { return keyboard.down[a] || keyboard.down[b]; }

} // namespace

void keyboard_note(uint8_t key, bool down) {
    switch (key) {
    case key_shift:
        set(key_left_shift, down);
        break;
    case key_ctrl:
        set(key_left_ctrl, down);
        break;
    case key_alt:
        set(key_left_alt, down);
        break;
    default:
        set(key, down);
        break;
    }
    set(key_shift, either(key_left_shift, key_right_shift));
    set(key_ctrl, either(key_left_ctrl, key_right_ctrl));
    set(key_alt, either(key_left_alt, key_right_alt));
}

bool keyboard_is_down(uint8_t key) { return keyboard.down[key] != 0; }

int keyboard_translate(uint8_t key) {
    const bool ctrl = keyboard_is_down(key_ctrl), alt = keyboard_is_down(key_alt);
    switch (key) {
    case key_backspace: return 8;
    case key_tab: return 9;
    case key_return: return 13;
    case key_escape: return 27;
    case key_home: return key_code_home;
    default: break;
    }
    if (key >= key_a && key <= key_z) {
        // Ctrl+C gives 'C' - 'A' + 1 = 3. With Alt held too, the letter yields -1 here and is left
        // to typed text.
        if (ctrl && !alt) return key - key_a + 1;
        if (alt && !ctrl && key == key_d) return key_code_delete_word;
    }
    return -1;
}

bool keyboard_text_allowed() {
    const bool ctrl = keyboard_is_down(key_ctrl), alt = keyboard_is_down(key_alt);
    return ctrl == alt;
}

void keyboard_reset() { keyboard = keyboard_state{}; }
