// Text fields: an editable line of a text list (line flag LINE_EDITABLE). One line of the whole program has
// the keyboard focus (wid_focus); it takes the keys the windows' key callbacks pass on, shows a caret and
// a selection, and exchanges text with the private clipboard. Caret and selection are text indexes.
// Every operation first pulls caret and selection back into the text, since wid_set_line_text may have
// shortened it; every operation does nothing when no line has the focus.
#pragma once

// Key codes a focused field takes (the platform's key callbacks give them); other codes below 256 are
// characters, codes from 256 up not listed are two-byte characters (first byte in the high byte).
constexpr int wid_key_backspace = 8;
constexpr int wid_key_tab = 9;
constexpr int wid_key_kill_line = 11;
constexpr int wid_key_return = 13;
constexpr int wid_key_down = 258;
constexpr int wid_key_up = 259;
constexpr int wid_key_left = 260;
constexpr int wid_key_right = 261;
constexpr int wid_key_home = 262;
constexpr int wid_key_delete = 330;
constexpr int wid_key_page_down = 338;
constexpr int wid_key_page_up = 339;
constexpr int wid_key_end = 347;
constexpr int wid_key_delete_word = 448;

// The order of wid_field_nav_hooks.
constexpr int wid_hook_page_down = 0;
constexpr int wid_hook_page_up = 1;
constexpr int wid_hook_up = 2;
constexpr int wid_hook_down = 3;
constexpr int wid_hook_return = 4;
constexpr int wid_hook_tab = 5;

// A key for the focused field, when editing is on and the field's window is the active one; 1 when used.
int wid_text_key(int code);
// A key for the focused field: 1 when used, 0 when refused.
int wid_text_edit_key(int code);
// Turns editing on (it stays on) and redraws the focused line.
void wid_text_editing_on();
// The caret position and the selection and caret colours; the focused line redrawn while editing.
void wid_text_style(int caret, int selection_text, int selection_back, int caret_colour, int blink_ms);

void wid_text_set_caret(int index, int extend);
void wid_text_move_caret(int n, int extend);
void wid_text_set_selection(int a, int b, int redraw);
void wid_text_select_all();
// The caret to the character under the pointer; on later polls of a press, or with Shift, the selection
// from the caret to it.
void wid_text_caret_at_pointer();
// The index of the character under the pointer in the focused line: the first one the pointer has not yet
// crossed by two thirds; the text's length when there is none.
int wid_text_index_at_pointer();

// 1 while the keys go to the focused field: editing is on and the field's window is the active one.
int wid_text_takes_keys();
int wid_text_copy();
int wid_text_cut();
int wid_text_paste();

// Keyboard focus moves between the editable lines of a window's text lists, in creation order, wrapping.
// The line moves select the new line's whole text and call no action callback; the widget moves call it.
void wid_focus_next_line();
void wid_focus_prev_line();
void wid_focus_next_widget();
void wid_focus_prev_widget();
