// The keyboard: our key codes, the state of every key as the retrieved key messages left it, and the
// translation of key presses into the characters that the key callbacks receive.
#pragma once

#include <array>
#include <cstdint>

// Key codes below 256, so that the state of the whole keyboard is 256 entries. Letters and digits are
// their upper-case characters; the generic Shift, Ctrl and Alt are down while either side is.
enum plat_key : uint8_t {
    key_none = 0,
    key_backspace = 8,
    key_tab = 9,
    key_return = 13,
    key_escape = 27,
    key_space = 32,
    key_0 = '0',
    key_9 = '9',
    key_a = 'A',
    key_d = 'D',
    key_z = 'Z',
    key_shift = 128,
    key_ctrl,
    key_alt,
    key_left_shift,
    key_right_shift,
    key_left_ctrl,
    key_right_ctrl,
    key_left_alt,
    key_right_alt,
    key_left,
    key_up,
    key_right,
    key_down,
    key_insert,
    key_delete,
    key_home,
    key_end,
    key_page_up,
    key_page_down,
    key_f1,
    key_f12 = key_f1 + 11,
    key_other,  // a key the program has no use for
};

// Character codes beyond the Western code page that the translation gives.
constexpr int key_code_home = 262;
constexpr int key_code_delete_word = 448;  // Alt+d

struct keyboard_state {
    std::array<uint8_t, 256> down{};  // 1 while the key is down
    // 1 once the key went down, until the held keys are next polled: a tap that ends between two polls
    // still counts as held once.
    std::array<uint8_t, 256> pressed{};
};
extern keyboard_state keyboard;

// A key message was retrieved: the state follows it (the generic modifiers too).
void keyboard_note(uint8_t key, bool down);
bool keyboard_is_down(uint8_t key);
// The character a key press gives with the keyboard as it is, or -1: Backspace 8, Tab 9, Return 13,
// Escape 27, Ctrl+letter 1..26, Home 262, Alt+d 448. Other characters come as typed text.
int keyboard_translate(uint8_t key);
// Typed text gives characters unless Ctrl or Alt alone is held (those combinations are shortcuts and
// menu keys); Ctrl with Alt is the key that types a third character of a key.
bool keyboard_text_allowed();
void keyboard_reset();
