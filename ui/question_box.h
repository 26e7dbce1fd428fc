// The question box: a message wrapped over window 15 with two buttons and an optional entry field, or over
// window 21 with three buttons. The answer goes to a result callback once the box has closed, so that the
// callback may open the next box; the caller may wait for it. Only one box exists at a time: a second
// request is refused with 0 and its callback never runs.
//
// Every caller reads the answers alike. Window 15: 1 (its second button, OK or Yes) is the affirmative and
// any other answer means no. Window 21: 0 discards and goes on, 2 saves first, any other answer cancels;
// Escape and the close box answer 1 there.
#pragma once

#include <array>
#include <cstdint>

#include "core/messages.h"

struct window_rec;

// Button 0 is the first button, 1 the second, 2 the third; the text is the entry field's (empty without).
using box_result_callback = void (*)(int button, const char* text);

constexpr int box_text_size = 256;
constexpr int box_two_window = 15;
constexpr int box_three_window = 21;

struct box_state_rec {
    widget_slot entry;
    std::array<widget_slot, 3> buttons{}; // first, second, third
    int has_entry = 0;
    int open = 0;
    int variant = 0; // 0 two buttons; 1 three, the first on item 22; 2 three, the first on item 25
    int window = box_two_window;
    int message = -1;
    int layout = 0;
    int enter_action = 0;
    int escape_action = 0;
    int field_length = 0;
    // The box's own copy: it opens again from it after an interface re-read.
    std::array<char, box_text_size> initial_text{};
    box_result_callback callback = nullptr; // as passed
    box_result_callback active = nullptr;   // copied when the box opens
    std::array<widget_slot, 4> lines{};     // the wrapped message
    // Grows with every request, so that a waiting caller waits for its own box and not for one that its
    // callback opened.
    uint32_t request = 0;
};
extern box_state_rec box_state;

// layout: 0 buttons on items 23 and 24, 1 on 22 and 25, other values 23 and 25. The key actions: 0 answers
// 0, 1 answers 1, other values do nothing. A field_length above 0 adds the entry field with the initial
// text. 0 when a box is open already or the window cannot open, else 1 (after the answer when wait is set).
int box_ask(const char* initial_text, int message, int layout, int enter_action, int escape_action,
            box_result_callback callback, int field_length, int wait);
// Three buttons: the first on item 22 when first_on_22 is set, else on item 25; the second on 23, the
// third on 24. Enter answers 2.
int box_ask_three(const char* initial_text, int message, box_result_callback callback, int wait, int first_on_22);
// Builds the box from the stored request; 1 also when it is open already, 0 when the window cannot open.
int box_open();
// The window's reopen callback (after an interface re-read or a language change).
void box_reopen(int number);
// The window's unload callback and the programmatic close: the box goes without answering.
void box_close(window_rec* window);
