// The status line, interface window 8: a text field (item 10) for help texts, warnings and results, and a
// field (item 20) with the free memory in megabytes, refreshed by a timer and coloured by the memory state
// that the paged memory's error handler sets. Every call is harmless while the window is closed: the texts
// are still formatted and remembered, and show when it opens again.
#pragma once

#include <array>
#include <cstdint>

struct widget;
struct window_rec;

constexpr int status_window = 8;
constexpr int status_text_item = 10;
constexpr int status_memory_item = 20;
constexpr int command_status_window = 71;

// A text colour and its background.
struct status_colours {
    int32_t text = 0;
    int32_t back = 0;
};

struct status_line_rec {
    widget* text_field = nullptr;
    uint32_t text_generation = 0;
    window_rec* window = nullptr; // null while closed
    uint32_t window_generation = 0;
    int restore_timer = -1;
    uint32_t restore_generation = 0;
    widget* memory_field = nullptr;
    uint32_t memory_generation = 0;
    int memory_state = 0; // 0 normal, 1 paging, 2 low
    int memory_timer = -1;
    uint32_t memory_timer_generation = 0;
    status_colours normal, highlight;           // of the text field
    std::array<status_colours, 3> memory_pairs; // by memory state
    std::array<char, 256> saved_text{};         // the line a timed message gives back
    std::array<char, 256> shown_text{};         // the text last put into the field
};
extern status_line_rec status_line;

// Shows msg_buffer (the default line when it is empty), beeping, in the highlight colours and given back
// after 4 seconds, as asked.
void status_show_text(int beep, int highlight, int timed);
// Help message n, kept.
void status_show_message(int n);
// Warning n with a beep in the highlight colours; the line before it comes back after 4 seconds.
void status_show_message_timed(int n);
// The default line in the normal colours; no line waits to come back.
void status_show_default();
// Empties the saved and the shown text (a new message file).
void status_clear();

void status_open();
// The window's reopen callback: opens it again with the texts it had.
void status_reopen(int number);
void status_close();
// The window's unload and close callback.
void status_on_close(window_rec* window);
int status_is_open();
// At start-up: open when the saved placements say so, or said nothing.
void status_open_if_saved();
void status_set_memory_state(int state);
