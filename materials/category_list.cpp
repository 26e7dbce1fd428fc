#include "materials/category_list.h"

#include <cstddef>

#include "materials/lib_browser.h"
#include "materials/shader_library.h"

void lib_cat_select(int index) {
    lib_current_category = index;
    if (index < 0 || index >= lib_category_count) return;
    const lib_category& c = lib_categories[std::size_t(index)];
    lib_browser_show(c.entry_count, c.entries, 0);
}

void lib_cat_next() {
    if (lib_category_count <= 0) return;
    lib_cat_select(lib_current_category + 1 >= lib_category_count ? 0 : lib_current_category + 1);
}

void lib_cat_prev() {
    if (lib_category_count <= 0) return;
    lib_cat_select(lib_current_category <= 0 ? lib_category_count - 1 : lib_current_category - 1);
}

int lib_cat_open() { return 0; }
void lib_cat_close() {}
int lib_cat_is_open() { return 0; }
void lib_cat_draw_row(int, int) {}
void lib_cat_autoscroll(int) {}
widget* lib_cat_list_widget() { return nullptr; }
