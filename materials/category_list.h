// The category list (window 5) beside the library browser. Stand-ins until the window is built: choosing
// and stepping categories show them in the browser; there is no list, so nothing else happens.
#pragma once

struct widget;

// Makes the category current and shows its entries from the first.
void lib_cat_select(int index);
// The category after (before) the current one, round the ends.
void lib_cat_next();
void lib_cat_prev();
// 1 when window 5 opened.
int lib_cat_open();
void lib_cat_close();
int lib_cat_is_open();
void lib_cat_draw_row(int index, int highlighted);
void lib_cat_autoscroll(int y);
// The list widget, null while window 5 is closed.
widget* lib_cat_list_widget();
