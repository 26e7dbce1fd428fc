// The question box: a message over window 15 (two buttons and an optional entry field) or window 21
// (three buttons); the answer goes to a result callback, and the caller may wait for it. Only one box
// exists at a time: a second request is refused with 0 and its callback never runs.
//
// So far the box holds its state and its answering; the windows are drawn with the dialogs. Until then a
// box opens only where something can answer it: the responder that tests install.
#pragma once

#include <array>
#include <functional>

struct window_rec;

// Button 0 is the first button, 1 the second, 2 the third; the text is the entry field's (empty without).
using box_result_callback = void (*)(int button, const char* text);

constexpr int box_text_size = 256;

struct box_state_rec {
    int open = 0;
    int variant = 0; // 0 two buttons; 1 three, the first on item 22; 2 three, the first on item 25
    int window = 15;
    int message = -1;
    int layout = 0;
    int enter_action = 0;
    int escape_action = 0;
    int field_length = 0;
    std::array<char, box_text_size> initial_text{};
    box_result_callback callback = nullptr; // as passed
    box_result_callback active = nullptr;   // copied when the box opens
};
extern box_state_rec box_state;

// layout: 0 buttons on items 23 and 24, 1 on 22 and 25, other values 23 and 25. The key actions: 0 answers
// 0, 1 answers 1, other values do nothing. A field_length above 0 adds the entry field. 0 when a box is
// open already or the box cannot open, else 1 (after the answer when wait is set).
int box_ask(const char* initial_text, int message, int layout, int enter_action, int escape_action,
            box_result_callback callback, int field_length, int wait);
int box_ask_three(const char* initial_text, int message, box_result_callback callback, int wait, int first_on_22);
// Closes the box without answering.
void box_close(window_rec* window);
// Answers the open box as a release of that button does: the box closes, then the callback runs with the
// text. Nothing when no box is open.
void box_answer(int button, const char* text = "");

// Test seam: runs once a box is open, and may answer it at once or leave it for a later box_answer. A
// waiting caller's box that it leaves open is closed unanswered.
extern std::function<void(const box_state_rec&)> box_responder;
