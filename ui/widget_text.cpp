// Caret, selection, editing keys and the clipboard of the focused field.
#include "ui/widget_text.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <utility>

#include "core/strings.h"
#include "ui/platform/pump.h"
#include "ui/platform/window.h"
#include "ui/widget.h"
#include "ui/widget_draw.h"
#include "ui/widget_lines.h"

namespace {

// Edits the one line that has the keyboard focus: typed characters, editing keys, caret moves,
// selection and clipboard. Public operations reach the line through focused(), which first repairs
// caret and selection, so the helpers can take indexes as valid. The caret lives in wid_focus and
// the selection in the line itself. Typing and pasting check everything first, then delete the
// selection, insert at the caret, run the text_changed callback and move the caret only if the
// focus is still on the same line.
int text_length(const text_line* line) { return static_cast<int>(strnlen(line->text.data(), LINE_TEXT_MAX)); }

bool has_selection(const text_line* line) { return line->sel_start >= 0 && line->sel_start < line->sel_end; }

int clamp(int v, int lo, int hi) { return v < lo ? lo : v > hi ? hi : v; }

// The room of the line: its limit, never more than its buffer holds.
int room(const text_line* line) {
    // A limit of 0, a negative one or one above 256 all give 256.
    return line->max_length < 1 || line->max_length > LINE_TEXT_MAX ? LINE_TEXT_MAX : line->max_length;
}

// The focused line with caret and selection pulled into its text; null when no line has the focus.
text_line* focused() {
    text_line* line = wid_focus.line;
    if (!line || !wid_live(wid_focus.w)) return nullptr;
    // The last byte is forced to zero so that string functions stop inside the buffer.
    line->text[LINE_TEXT_MAX] = '\0';
    const int len = text_length(line);
    wid_focus.caret = clamp(wid_focus.caret, 0, len);
    if (line->sel_start >= 0) {
        int a = clamp(line->sel_start, 0, len), b = clamp(line->sel_end, 0, len);
        if (a > b) std::swap(a, b);
        // A selection that lies wholly past a shortened text collapses and is dropped: 5 to 8 in a
        // text of 3 becomes 3 to 3, then -1.
        if (a == b) a = b = -1;
        line->sel_start = a;
        line->sel_end = b;
    } else {
        line->sel_start = line->sel_end = -1;
    }
    return line;
}

// The line's saved caret follows each move, so that the line gets the same position back when it
// regains the focus.
void place_caret(text_line* line, int index) {
    wid_focus.caret = index;
    line->saved_caret = index;
}

void no_selection(text_line* line) { line->sel_start = line->sel_end = -1; }

// Takes the ends in either order and stores them ascending; equal ends mean no selection.
void store_selection(text_line* line, int a, int b) {
    if (a > b) std::swap(a, b);
    if (a == b) {
        no_selection(line);
        return;
    }
    line->sel_start = a;
    line->sel_end = b;
}

void erase(text_line* line, int at, int n) {
    char* t = line->text.data();
    const int len = text_length(line);
    if (at < 0 || n <= 0 || at >= len) return;
    if (at + n > len) n = len - at;
    // The tail moves together with its terminator: erasing 2 at index 2 of "abcdef" moves the 3
    // bytes of "ef" and the zero, which leaves "abef".
    std::memmove(t + at, t + at + n, size_t(len - at - n + 1));
}

// Deletes the selection and puts the caret at its start; false when there was none.
bool delete_selection(text_line* line) {
    if (!has_selection(line)) return false;
    const int a = line->sel_start;
    erase(line, a, line->sel_end - a);
    place_caret(line, a);
    no_selection(line);
    return true;
}

// The caller must have checked the room, since nothing is checked here. The caret stays in front
// of the inserted bytes, and the caller moves it.
void insert(text_line* line, const char* bytes, int n) {
    char* t = line->text.data();
    const int len = text_length(line);
    const int at = wid_focus.caret;
    std::memmove(t + at + n, t + at, size_t(len - at + 1));
    std::memcpy(t + at, bytes, size_t(n));
}

// The text_changed callback of the focused field; true while the same line still has the focus after it.
bool text_changed(widget* w, text_line* line) {
    // With callbacks off or none set, nothing can have moved the focus, so the answer is true.
    if (!wid_text_callbacks_enabled || !w->callbacks.text_changed) return true;
    const uint32_t generation = w->generation;
    w->callbacks.text_changed(w, wid_pointer.x, wid_pointer.y, wid_focus.index);
    return wid_alive(w, generation) && wid_focus.w == w && wid_focus.line == line;
}

// The changed line redrawn, unless its callback moved the focus (which redraws it) or ended the widget.
void changed(widget* w, text_line* line) {
    if (text_changed(w, line)) wid_redraw_focused_text();
}

bool is_word_character(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool numeric_character(int c) { return (c >= '0' && c <= '9') || c == '-' || c == '.' || c == ','; }

int typed_character(text_line* line, widget* w, int code) {
    const bool numeric = (line->line_flags & LINE_NUMERIC) != 0;
    std::array<char, 2> bytes{};
    int n = 1;
    if (code < 256) {
        // A numeric line takes digits, minus, point and comma; other lines take codes from 32 up.
        if (numeric ? !numeric_character(code) : code < 32) return 0;
        bytes[0] = static_cast<char>(code);
    } else {
        const int high = (code >> 8) & 0xFF, low = code & 0xFF;
        // A zero second byte would end the text there.
        if (numeric || code > 0xFFFF || !(high & 0xA0) || low == 0) return 0;
        // The high byte comes first in the text. Key codes without a case of their own do not get
        // this far: 300 has a high byte of 1, which the test above refuses.
        bytes = {static_cast<char>(high), static_cast<char>(low)};
        n = 2;
    }
    // Measured without the selection it replaces, so that a refusal keeps the selection.
    const int kept = text_length(line) - (has_selection(line) ? line->sel_end - line->sel_start : 0);
    if (kept + n > room(line)) {
        win_beep();
        return 0;
    }
    delete_selection(line);
    insert(line, bytes.data(), n);
    // One step here and one in wid_text_move_caret below put the caret after both bytes.
    if (n == 2) place_caret(line, wid_focus.caret + 1);
    if (numeric) {
        text_copy(line->text.data(), text_clean_number(line->text.data()), LINE_TEXT_MAX + 1);
        if (line->text[0] == '.') place_caret(line, wid_focus.caret + 1);
    }
    // If the callback moved the focus, the caret now belongs to another line and must not be
    // advanced. The key still counts as used.
    if (!text_changed(w, line)) return 1;
    wid_text_move_caret(1, 0);
    return 1;
}

// Without a hook the key is reported as unused, so the caller may handle it otherwise.
int nav_hook(int hook) {
    void (*f)() = wid_field_nav_hooks[size_t(hook)];
    if (!f) return 0;
    f();
    return 1;
}

} // namespace

int wid_text_takes_keys() {
    if (!wid_focus.line || !wid_live(wid_focus.w) || !wid_text_editing) return 0;
    const window_rec* window = wid_window(wid_focus.w);
    // The null test comes first so that a missing window cannot match a missing active window.
    return window && window == win_active() ? 1 : 0;
}

// The gate for keys from outside; wid_text_edit_key itself checks neither the editing switch nor
// the active window.
int wid_text_key(int code) {
    if (!wid_text_takes_keys() || code < 0) return 0;
    return wid_text_edit_key(code);
}

int wid_text_edit_key(int code) {
    text_line* line = focused();
    if (!line) return 0;
    widget* w = wid_focus.w;
    // Read after focused() has clamped it, so it is a valid index into the text below.
    const int caret = wid_focus.caret;
    const int shift = win_shift_down() ? 1 : 0;
    switch (code) {
    case wid_key_backspace:
        // A selection is deleted in place of the character, here and in the other deleting keys.
        // The callback and redraw follow even when nothing was erased, as with the caret at 0.
        if (!delete_selection(line) && caret > 0) {
            erase(line, caret - 1, 1);
            place_caret(line, caret - 1);
        }
        changed(w, line);
        return 1;
    case wid_key_kill_line:
        // Cuts the text at the caret: "hello" with the caret at 2 becomes "he".
        if (!delete_selection(line)) line->text[size_t(caret)] = '\0';
        changed(w, line);
        return 1;
    case wid_key_delete:
        if (!delete_selection(line)) erase(line, caret, 1);
        changed(w, line);
        return 1;
    case wid_key_delete_word:
        if (!delete_selection(line) && caret < text_length(line)) {
            // The character at the caret goes whatever it is, then the letters and digits after
            // it: with the caret at 3, "foo bar" becomes "foo". The terminator is no word
            // character and ends the loop.
            erase(line, caret, 1);
            while (is_word_character(line->text[size_t(caret)])) erase(line, caret, 1);
        }
        changed(w, line);
        return 1;
    case wid_key_page_down: return nav_hook(wid_hook_page_down);
    case wid_key_page_up: return nav_hook(wid_hook_page_up);
    case wid_key_up: return nav_hook(wid_hook_up);
    case wid_key_down: return nav_hook(wid_hook_down);
    case wid_key_return: return nav_hook(wid_hook_return);
    case wid_key_tab: return nav_hook(wid_hook_tab);
    case wid_key_left: wid_text_move_caret(-1, shift); return 1;
    case wid_key_right: wid_text_move_caret(1, shift); return 1;
    case wid_key_home:
        // With the caret already at 0 nothing happens, so a selection stays too.
        if (caret != 0) wid_text_set_caret(0, shift);
        return 1;
    case wid_key_end: wid_text_set_caret(LINE_TEXT_MAX, shift); return 1;
    default: return typed_character(line, w, code);
    }
}

void wid_text_editing_on() {
    wid_text_editing = 1;
    wid_redraw_focused_text();
}

void wid_text_style(int caret, int selection_text, int selection_back, int caret_colour, int blink_ms) {
    // Stored unchecked; the next call of focused() pulls it into the text.
    wid_focus.caret = caret;
    wid_text_colours = {selection_text, selection_back, caret_colour, blink_ms};
    if (wid_text_editing) wid_redraw_focused_text();
}

void wid_text_set_caret(int index, int extend) {
    text_line* line = focused();
    if (!line) return;
    const int old = wid_focus.caret;
    const bool selected = has_selection(line);
    int target = index;
    // A plain move with a selection goes to one of its ends instead of the index: with 2 to 5
    // selected and the caret at 5, Left gives 2 and Right gives 5.
    if (!extend && selected) target = index > old ? line->sel_end : line->sel_start;
    int c = old;
    while (c > target && c > 0) --c;
    while (c < target && line->text[size_t(c)] != '\0' && c < room(line) - 1) ++c;
    place_caret(line, c);
    // When extending, the end at the old caret moves and the other stays fixed. With 2 to 5
    // selected and the caret at 5, going to 4 gives 2 to 4, and going to 0 crosses over and gives
    // 0 to 2.
    if (!extend)
        no_selection(line);
    else if (!selected)
        store_selection(line, old, c);
    else if (line->sel_start == old)
        store_selection(line, c, line->sel_end);
    else
        store_selection(line, line->sel_start, c);
    wid_redraw_focused_text();
}

void wid_text_move_caret(int n, int extend) {
    if (!focused()) return;
    // Summed in 64 bits so that a large n cannot overflow before it is limited.
    const int64_t target = int64_t(wid_focus.caret) + n;
    wid_text_set_caret(target < 0 ? -1 : target > LINE_TEXT_MAX ? LINE_TEXT_MAX : static_cast<int>(target), extend);
}

// Leaves the caret where it is. Equal ends clear the selection and redraw whatever redraw says,
// and an unchanged selection returns without drawing.
void wid_text_set_selection(int a, int b, int redraw) {
    text_line* line = focused();
    if (!line) return;
    const int len = text_length(line);
    a = clamp(a, 0, len);
    b = clamp(b, 0, len);
    if (a == b) {
        no_selection(line);
        wid_redraw_focused_text();
        return;
    }
    if (a > b) std::swap(a, b);
    if (line->sel_start == a && line->sel_end == b) return;
    store_selection(line, a, b);
    if (redraw) wid_redraw_focused_text();
}

void wid_text_select_all() {
    text_line* line = focused();
    if (!line) return;
    const int len = text_length(line);
    if (len == 0) return;
    store_selection(line, 0, len);
    wid_redraw_focused_text();
}

int wid_text_index_at_pointer() {
    text_line* line = focused();
    if (!line) return 0;
    const widget* w = wid_focus.w;
    std::array<int32_t, LINE_TEXT_MAX + 1> edges{};
    const int len = wid_line_edges(line, edges);
    const int64_t base = int64_t(w->x) + line->x;
    for (int i = 0; i < len; ++i) {
        // For a character from 10 to 19 the limit is 19 - 3 = 16: a pointer at 15 gives this
        // index, one at 16 goes on to the next character.
        const int64_t left = edges[size_t(i)], right = edges[size_t(i) + 1];
        // Past two thirds of a character the caret goes after it.
        if (wid_pointer.x < base + right - (right - left) / 3) return i;
    }
    return len;
}

void wid_text_caret_at_pointer() {
    text_line* line = focused();
    if (!line) return;
    const int i = wid_text_index_at_pointer();
    if (wid_first_press && !win_shift_down()) {
        no_selection(line);
        place_caret(line, i);
    } else {
        // The caret stays put as the anchor, so dragging can go either way: a caret at 4 and a
        // pointer at 1 select 1 to 4.
        store_selection(line, wid_focus.caret, i);
    }
    wid_redraw_focused_text();
}

int wid_text_copy() {
    text_line* line = focused();
    if (!line || !has_selection(line)) return 0;
    int n = line->sel_end - line->sel_start;
    // A longer selection is cut short to leave room for the terminator.
    if (n > int(wid_clipboard.size()) - 1) n = int(wid_clipboard.size()) - 1;
    std::memcpy(wid_clipboard.data(), line->text.data() + line->sel_start, size_t(n));
    wid_clipboard[size_t(n)] = '\0';
    return 1;
}

int wid_text_cut() {
    // A successful copy proves that a focused line with a selection exists, so the line needs no
    // null test below.
    if (!wid_text_copy()) return 0;
    text_line* line = focused();
    delete_selection(line);
    wid_redraw_focused_text();
    return 1;
}

int wid_text_paste() {
    text_line* line = focused();
    if (!line) return 0;
    widget* w = wid_focus.w;
    window_rec* window = wid_window(w);
    if (!window || window != win_active()) return 0;
    wid_clipboard.back() = '\0';
    const int n = static_cast<int>(std::strlen(wid_clipboard.data()));
    if (n == 0) return 1;
    const bool numeric = (line->line_flags & LINE_NUMERIC) != 0;
    for (int i = 0; i < n; ++i) {
        const int c = static_cast<unsigned char>(wid_clipboard[size_t(i)]);
        // One unsuitable character refuses the whole paste before the line is touched: "12a"
        // leaves a numeric field as it was.
        if (numeric ? !numeric_character(c) : c < 32) return 0;
    }
    // Measured without the selection it replaces, so that a refusal keeps the selection.
    const int kept = text_length(line) - (has_selection(line) ? line->sel_end - line->sel_start : 0);
    if (int64_t(kept) + n > room(line)) {
        win_beep();
        return 0;
    }
    delete_selection(line);
    insert(line, wid_clipboard.data(), n);
    if (!text_changed(w, line)) return 1;
    // Moves past the pasted text. With Shift held the move extends, which selects what was pasted:
    // 4 bytes at caret 3 give 3 to 7.
    wid_text_move_caret(n, win_shift_down() ? 1 : 0);
    return 1;
}
