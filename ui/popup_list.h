// The pop-up list, which shows a column of choices at the pointer while the mouse button is held and gives
// the entry under the pointer at the release, and the auto-scroll of a list while something is dragged
// near its top or bottom edge. Both take a drag image drawn in XOR off the render view before a list moves
// by a row and put it back after. The pop-up runs its own event loop and returns only after the release.
#pragma once

#include <cstdint>
#include <functional>

struct simage;
struct widget;

struct popup_state {
    widget* list = nullptr;      // null when no pop-up is open
    uint32_t list_generation = 0;
    int result = -1;
    int visible = 0;             // rows shown
    int count = 0;               // entries
    int zone = 0;                // 0 none, 1 top, 2 bottom
    int64_t zone_time = -1;      // when the pointer entered the zone
    // What the list draws over its rows: separator rules and the entries' pictures.
    int text_width = 0;
    int row_height = 0;
    const char* const* texts = nullptr;
    simage* const* pictures = nullptr;
    // Runs at every turn of the pop-up's loop (tests give their input here).
    std::function<void()> on_step;
};
extern popup_state popup;

struct autoscroll_state {
    int zone = -1;
    int64_t time = 0;
};
extern autoscroll_state autoscroll;

// Shows the entries at the pointer in the font, alignment and colours of the item (window_no, item) and
// gives the index chosen at the release, or -1: a release off the list, no entries, a missing style, no
// room for one row, or a window that cannot be made. pictures is null or holds count entries (each may be
// null); current is the entry marked as chosen. Opened from a press, it takes the press over.
int popup_choose(int window_no, int item, int count, const char* const* texts, simage* const* pictures,
                 int current);
// The list's action callback: the edge zones scroll the list, the line becomes the result.
void popup_on_hover(widget* list, int x, int y, int line);
// The hover callback of the first poll that sees the button up: closes the list.
void popup_on_release(widget* w, int x, int y, int line);

// Forgets the zone (a drag begins).
void wid_list_autoscroll_reset();
// At every step of a drag, with the pointer's y in the list's window: within 7 pixels of an edge that can
// scroll, the list moves by a row every 125 ms through the bar, whose action callback is always called.
void wid_list_autoscroll(widget* list, widget* bar, int y, int visible, int count);
