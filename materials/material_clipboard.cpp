/*
 * Each function hands its own name to standin_note and keeps no state, so call order does not
 * matter.
 */
#include "materials/material_clipboard.h"

#include "app/standin_calls.h"

void mat_edit_cut() { standin_note("mat_edit_cut"); }
void mat_edit_copy() { standin_note("mat_edit_copy"); }
void mat_edit_paste() { standin_note("mat_edit_paste"); }
void mat_edit_copy_image() { standin_note("mat_edit_copy_image"); }
void mat_clipboard_reset() { standin_note("mat_clipboard_reset"); }
