// Toggle groups: check boxes and radio buttons that panels know by a group number and a value, each a
// button with an optional label made on interface items, all reporting to the callback of their slot. The
// table is fixed: the panels make a known number of toggles, so a full table is an internal error.
#pragma once

#include <array>
#include <cstdint>

struct widget;

constexpr int MAX_TOGGLES = 15;

// (the toggle's value, whether its button is now pressed)
using tog_callback = void (*)(int value, int pressed);

struct toggle {
    int32_t group = -1;  // -1: a free slot
    int32_t value = 0;
    tog_callback callback = nullptr;
    widget* label = nullptr;   // a WID_LABEL
    widget* button = nullptr;  // a WID_TOGGLE
    // The widgets' generations when they were made: a widget destroyed behind the table's back is not taken
    // for the one that may reuse its record.
    uint32_t label_generation = 0;
    uint32_t button_generation = 0;
};

struct tog_state {
    std::array<toggle, MAX_TOGGLES> slots;
    int notify_mode = 1;  // 0 silences the toggle callbacks (inside tog_select)
};
extern tog_state toggles;

// Every slot free; no widget is touched.
void tog_clear_all();
// The first free slot takes the toggle: a label on label_item with the text of message (-1: the item's own),
// a button on button_item with the item's message (items below 0 left out), both shown with transparent
// text. A full table ends the program with "MAX_TOGGLES too small".
void tog_add(int group, int value, int window_no, int label_item, int button_item, int message,
             tog_callback callback);
// Radio behaviour: every button of the group latches and releases the others when pressed.
void tog_link_group(int group);
// The action callback of every toggle button.
void tog_on_button(widget* w, int x, int y, int line);
// For the toggles of the group whose value matches (-1 = all).
void tog_remove(int group, int value);
void tog_select(int group, int value, int on, int notify);
void tog_enable(int group, int value, int on);
