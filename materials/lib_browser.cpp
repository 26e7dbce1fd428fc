// The library browser's state, layout, window, cells, paging, selection, reordering and deleting.
#include "materials/lib_browser.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/file_io.h"
#include "core/folders.h"
#include "core/memory.h"
#include "core/program.h"
#include "images/named_images.h"
#include "images/run_length.h"
#include "materials/category_list.h"
#include "materials/shader_library.h"
#include "render/render_display.h"
#include "ui/interface_glue.h"
#include "ui/itf_windows.h"
#include "core/messages.h"
#include "ui/menus.h"
#include "ui/popup_list.h"
#include "ui/question_box.h"
#include "ui/status_line.h"
#include "ui/widget_events.h"
#include "ui/platform/draw_port.h"
#include "ui/platform/overlay.h"
#include "ui/platform/platform.h"
#include "ui/platform/pump.h"
#include "ui/platform/window.h"
#include "ui/widget.h"
#include "ui/widget_draw.h"
#include "ui/widget_items.h"
#include "ui/widget_lines.h"

// Shows one category of a shader library as a grid of preview pictures with labels, and lets the
// user page, select, rename, reorder and delete entries or drag them onto other windows.
// Everything works on the single state record below, which holds the layout, widgets, drag
// position and selection, and which borrows the entry array handed to lib_browser_show. Opening
// the window fixes the layout and builds the widgets; drawing then fills the cells from
// first_visible on. A drag runs from cell press through cell drag to drop, and the drop reorders,
// asks about deletion or calls the client. Growing and zooming close the window and build it again
// around the same entries.
lib_browser_state lib_browser;
// An alias of the member, not a second counter, so a change through either name is seen by both.
int& lib_browser_suspend_count = lib_browser.suspend_count;

// The client's hooks are optional: they are tested for null before they are called. A find_folder
// that returns 0 stops both the drawing of the cells and the deletion of files.
void lib_browser_set_on_close(void (*f)()) { lib_browser.client.on_close = f; }
void lib_browser_set_on_drag_over(void (*f)(int, widget*, int, int, int)) { lib_browser.client.on_drag_over = f; }
void lib_browser_set_on_drop(void (*f)(int, const int*, widget*, int, int, int)) { lib_browser.client.on_drop = f; }
void lib_browser_set_on_drag_to_window(void (*f)(int, widget*, int, int, int)) {
    lib_browser.client.on_drag_to_window = f;
}
void lib_browser_set_find_folder(int (*f)()) { lib_browser.client.find_folder = f; }
int lib_browser_first_visible() { return lib_browser.first_visible; }
int lib_browser_shown() { return lib_browser.shown; }

// Turns a wanted window size into a whole number of cells and the exact size that holds them. With
// 80-pixel cells the pitch is 82, so width 500, origin 10 and right margin 20 give 470 / 82 = 5
// columns and a width of 10 + 410 + 20 = 440. Feeding the result back gives the same grid, so
// repeated rebuilds do not shrink the window.
lib_browser_layout_rec lib_browser_layout(int width, int height) {
    lib_browser_layout_rec l;
    itf_item_size(lib_browser_window, lib_item_cell, &l.cell_w, &l.cell_h);
    itf_item_size(lib_browser_window, lib_item_label, &l.label_w, &l.label_h);
    itf_item_position(lib_browser_window, lib_item_grid, &l.origin_x, &l.origin_y);
    // The grid item's size is read as the space kept free to the right of and below the cells, not
    // as the extent of the grid.
    itf_item_size(lib_browser_window, lib_item_grid, &l.margin_right, &l.margin_bottom);
    // A cell smaller than a preview would let neighbouring pictures overlap, so the preview's side
    // is the lower limit.
    if (l.cell_w < lib_preview_side) l.cell_w = lib_preview_side;
    if (l.cell_h < lib_preview_side) l.cell_h = lib_preview_side;
    const int pitch_x = l.cell_w + 2, pitch_y = l.cell_h + l.label_h + 4;
    l.columns = (width - l.margin_right - l.origin_x) / pitch_x;
    if (l.columns < 4) l.columns = 4;
    l.rows = (height - l.margin_bottom - l.origin_y) / pitch_y;
    if (l.rows < 1) l.rows = 1;
    while (l.rows > 1 && l.rows * l.columns > lib_cells_max) --l.rows;
    // Only the columns' minimum can pass the cell cap on its own; no window is that narrow and high.
    if (l.rows * l.columns > lib_cells_max) l.columns = lib_cells_max;
    l.cells = l.rows * l.columns;
    l.width = l.origin_x + pitch_x * l.columns + l.margin_right;
    l.height = pitch_y * l.rows + l.margin_bottom + l.origin_y;
    return l;
}

// Takes window coordinates and returns a cell index, or -1 outside the grid. A cell's label and
// the gap after it count as part of the cell, because the division is by the full pitch.
int lib_browser_cell_at(int x, int y) {
    const lib_browser_layout_rec& l = lib_browser.layout;
    const int dx = x - l.origin_x, dy = y - l.origin_y;
    // Tested before dividing, since integer division rounds towards zero: a dx of -5 would
    // otherwise land in column 0.
    if (dx < 0 || dy < 0) return -1;
    const int column = dx / (l.cell_w + 2), row = dy / (l.cell_h + l.label_h + 4);
    if (column >= l.columns || row >= l.rows) return -1;
    return row * l.columns + column;
}

namespace {

// Swaps the last extension for the preview's, so "a.b.xyz" becomes "a.b.prw"; a name without a dot
// just gets the extension added.
std::string preview_name(const char* file_name) {
    std::string s = file_name;
    const size_t dot = s.rfind('.');
    if (dot != std::string::npos) s.erase(dot);
    return s + ".prw";
}

// The preview's 6400 pixels, or empty when the file cannot be opened or holds fewer bytes than it says.
std::vector<uint32_t> read_preview(const char* file_name, std::vector<uint8_t>& work) {
    // The name comes from the library's data, so it must pass the name check before a path is
    // built from it. A refused name gives an empty result, which the drawing treats like a missing
    // preview.
    if (!lib_entry_name_ok(file_name)) return {};
    const std::string name = preview_name(file_name);
    const std::string actual = file_actual_name(name.c_str());
    return actual.empty() ? std::vector<uint32_t>{} : lib_read_preview_file(actual, work);
}

// The result doubles as a pixel value for the blank cells. A negative background counts as none
// set and becomes light grey.
int window_background() {
    const int b = itf_background(lib_browser_window);
    return b < 0 ? 0xC0C0C0 : b;
}

// A null or empty text becomes one space, so callers can pass a missing label straight on. The
// text is only set here; painting is left to the caller.
void label_text(widget* w, const char* text) {
    if (!wid_live(w)) return;
    wid_set_line_text(w, 0, text && *text ? text : " ", 0);
}

// Derives each label's style from the selection array and paints it, so it has to run after any
// change to the selection, the page or the label texts. Cells past the last entry take the plain
// style without reading the array.
void style_labels() {
    for (int i = 0; i < lib_browser.layout.cells; ++i) {
        widget* w = lib_browser.labels[size_t(i)];
        if (!wid_live(w)) continue;
        const int entry = lib_browser.first_visible + i;
        const bool on = entry < lib_browser.count && lib_browser.selected && lib_browser.selected[entry];
        wid_apply_text_style(lib_browser_window, on ? lib_item_selected_label : lib_item_label, w, 0);
        wid_paint(w);
    }
}

void destroy_widgets() {
    // Runs over the full arrays rather than the current layout's cells, so the result does not
    // depend on which layout is stored at that moment.
    for (int i = 0; i < lib_cells_max; ++i) {
        wid_destroy(&lib_browser.pictures[size_t(i)]);
        wid_destroy(&lib_browser.labels[size_t(i)]);
    }
    wid_destroy(&lib_browser.previous);
    wid_destroy(&lib_browser.next);
    wid_destroy(&lib_browser.title);
    wid_destroy(&lib_browser.trash);
    wid_destroy(&lib_browser.toggle);
}

void show_title() {
    if (!wid_live(lib_browser.title)) return;
    const char* label = nullptr;
    // The category index may be out of range, for instance with no categories; the title is then
    // blank.
    if (lib_current_category >= 0 && lib_current_category < lib_category_count)
        label = lib_categories[size_t(lib_current_category)].labels[lib_language];
    label_text(lib_browser.title, label);
    wid_paint(lib_browser.title);
}

// Shared by both arrows: whichever widget is not the previous arrow pages forward.
void page_cb(widget* w, int, int, int) { lib_browser_page(w == lib_browser.previous ? -1 : 1); }

// Finds a widget's cell by comparing pointers within the current layout. It gives -1 for a
// stranger, and the callers or the functions they pass it to reject negative cells.
int cell_of(widget* w, const std::array<widget*, lib_cells_max>& cells) {
    for (int i = 0; i < lib_browser.layout.cells; ++i)
        if (cells[size_t(i)] == w) return i;
    return -1;
}

void select_cb(widget* w, int, int, int) { lib_browser_select(cell_of(w, lib_browser.labels), win_shift_down()); }

void close_cb(window_rec*) { lib_browser_close(0); }

// The drag square: a white XOR frame in overlay mode, so that it crosses every window of the program and
// drawing it twice takes it off.
void square_flip() {
    win_overlay_begin();
    gfx_set_colour(0xFFFFFF);
    gfx_move_to(lib_browser.square_x - lib_preview_side / 2, lib_browser.square_y - lib_preview_side / 2);
    gfx_frame_rect(lib_preview_side, lib_preview_side);
    win_overlay_end();
}

// Must run before square_x or square_y change: the second XOR only removes the frame when it falls
// on exactly the same pixels as the first.
void square_erase() {
    if (!lib_browser.square_drawn || lib_browser.square_x < 0) return;
    square_flip();
    lib_browser.square_drawn = 0;
}

void square_draw() {
    if (lib_browser.square_drawn || lib_browser.square_x < 0) return;
    square_flip();
    lib_browser.square_drawn = 1;
}

// Installed as the drag indicator's erase and draw hooks when a press takes the overlay pair.
// Because square_drawn is checked, calling either twice in a row changes nothing.
void overlay_erase() { square_erase(); }
void overlay_redraw() { square_draw(); }

// The trash is shown pressed as the drop target without taking the press from the dragged cell.
void show_trash(bool on) {
    widget* t = lib_browser.trash;
    // Leaves when the trash already looks as wanted, so the repeated calls during a drag do not
    // repaint it each time.
    if (!wid_live(t) || ((t->flags & WIDF_PRESSED) != 0) == on) return;
    if (on) t->flags |= WIDF_PRESSED;
    else t->flags &= ~WIDF_PRESSED;
    wid_paint(t);
}

// Point and widget must be in the same window's coordinates. A disabled widget contains nothing,
// so dragging over an arrow does not page once the first or last page has disabled it. The right
// and bottom edges count as inside.
bool inside_widget(const widget* w, int x, int y) {
    return wid_live(w) && (w->flags & WIDF_ENABLED) && x >= w->x && x <= w->x + w->w && y >= w->y &&
           y <= w->y + w->h;
}

bool inside_own_window(int x, int y) {
    const window_rec* own = itf_window_of(lib_browser_window);
    return own && x >= 0 && y >= 0 && x < own->width && y < own->height;
}

// The enabled widget under a main-window point in another window than window 6, newest first, with the
// point in its window's coordinates.
widget* widget_outside_at(int x, int y, int* local_x, int* local_y) {
    const window_rec* own = itf_window_of(lib_browser_window);
    wid_ring_walk walk(widget_ring);
    while (widget* w = walk.next()) {
        window_rec* win = wid_window(w);
        // The browser's own window is skipped because drops inside it are handled by cell and
        // trash, not by the client.
        if (!win || win == own) continue;
        const int lx = x - win->x, ly = y - win->y;
        if (lx < 0 || ly < 0 || lx >= win->width || ly >= win->height || !inside_widget(w, lx, ly)) continue;
        *local_x = lx;
        *local_y = ly;
        return w;
    }
    return nullptr;
}

// The question box also hands over a text, which a yes or no answer does not need.
void delete_cb(int button, const char*) { lib_browser_delete_answer(button); }

void rename_cb(int button, const char* text) {
    status_show_default();
    // The cell was stored when the box opened. It is taken and cleared before the answer is looked
    // at, so a cancelled rename leaves nothing behind; the shown test covers a window closed while
    // the box was up.
    const int cell = lib_browser.rename_cell;
    lib_browser.rename_cell = -1;
    if (button == 1 && lib_browser.shown) lib_browser_rename_to(cell, text);
}

// The previews are blitted straight into the window and are not held by the widgets, so each paint
// has to put them back after the interface items.
void paint_cb(window_rec* window) {
    itf_on_paint(window);
    lib_browser_draw_cells();
}

void reopen_cb(int) {
    lib_browser_open_window();
    lib_browser_draw_cells();
    show_title();
}

// A new size: the window is built again around the same entries and selection.
void rebuild(int width, int height) {
    // Read before the window goes, because lib_browser_open_window uses it to decide whether the
    // new category toggle starts pressed.
    lib_browser.categories_were_open = lib_cat_is_open();
    destroy_widgets();
    // Cleared before the window is closed, so that lib_browser_close would return at once if the
    // closing led there. A rebuild must not tell the client that the browser has closed.
    lib_browser.shown = 0;
    itf_close_window(lib_browser_window);
    itf_set_window_size(lib_browser_window, width, height);
    if (!lib_browser_open_window()) return;
    lib_browser_draw_cells();
    show_title();
}

// Drawn in the same overlay mode as the drag square: a second call with the same size removes the
// frame.
void outline(const window_rec* window, int width, int height) {
    win_overlay_begin();
    gfx_set_colour(0xFFFFFF);
    gfx_move_to(window->x, window->y);
    gfx_frame_rect(width, height);
    win_overlay_end();
}

// Offers the categories in a popup at the title. A cancelled choice, or the category already
// shown, changes nothing.
void title_cb(widget* w, int, int, int) {
    wid_release(w);
    if (lib_category_count <= 0) return;
    std::vector<const char*> texts(static_cast<size_t>(lib_category_count));
    for (int i = 0; i < lib_category_count; ++i) {
        const char* label = lib_categories[size_t(i)].labels[lib_language];
        texts[size_t(i)] = label && *label ? label : " ";
    }
    // While this is set lib_browser_draw_cells leaves the cells alone, so a repaint during the
    // popup does not blit previews. It must be cleared before lib_cat_select, whose new category
    // has to be drawn.
    lib_browser.draw_held = 1;
    const int chosen = popup_choose(lib_browser_window, lib_item_title_popup, lib_category_count, texts.data(),
                                    nullptr, lib_current_category);
    lib_browser.draw_held = 0;
    if (chosen >= 0 && chosen < lib_category_count && chosen != lib_current_category) lib_cat_select(chosen);
}

// Set for both press and release, so the toggle's state, not the event, decides whether the
// category list opens or closes.
void toggle_cb(widget* w, int, int, int) {
    if (wid_is_pressed(w)) lib_cat_open();
    else lib_cat_close();
}

} // namespace

int lib_browser_open() {
    // While suspended nothing is opened, and the positive count is returned in place of lib_open's
    // result.
    if (lib_browser.suspend_count > 0) return lib_browser.suspend_count;
    return lib_open();
}

// Returns 1 once the window and its widgets exist, and 0 when the window is already open or cannot
// be opened. It neither draws previews nor sets the title, so callers follow it with those two
// steps.
int lib_browser_open_window() {
    if (itf_window_of(lib_browser_window)) return 0;
    int w = 0, h = 0;
    itf_window_size(lib_browser_window, &w, &h);
    lib_browser.layout = lib_browser_layout(w, h);
    const lib_browser_layout_rec& l = lib_browser.layout;
    // Writes the rounded size back before opening, so the window fits the whole cells exactly.
    itf_set_window_size(lib_browser_window, l.width, l.height);
    if (!itf_open_window(lib_browser_window, 1, paint_cb, nullptr, close_cb, lib_browser_grow, lib_browser_zoom,
                         itf_on_move,
                         reopen_cb))
        return 0;
    itf_set_key_callback(lib_browser_window, lib_browser_key);
    window_rec* window = itf_window_of(lib_browser_window);
    win_bring_to_top(window);
    const int pitch_x = l.cell_w + 2, pitch_y = l.cell_h + l.label_h + 4;
    for (int i = 0; i < l.cells; ++i) {
        // The index runs row by row: with 5 columns, cell 7 is column 2 of row 1. The extra pixel
        // matches the offset used when the previews are drawn.
        const int x = l.origin_x + 1 + (i % l.columns) * pitch_x, y = l.origin_y + 1 + (i / l.columns) * pitch_y;
        widget* p = wid_create_for_item_at(lib_browser_window, lib_browser_window, 1, x, y, lib_item_cell,
                                           WID_BUTTON, nullptr);
        if (p) {
            // The press starts a drag and the action callback follows it while the button is held;
            // selecting by click belongs to the label below.
            wid_set_press_callback(p, lib_browser_cell_press);
            wid_set_action_callback(p, lib_browser_cell_drag);
        }
        widget* t = wid_create_for_item_at(lib_browser_window, lib_browser_window, 1, x, y + l.cell_h + 2,
                                           lib_item_label, WID_TEXT, " ");
        if (t) {
            wid_set_press_callback(t, select_cb);
            wid_set_double_click_callback(t, lib_browser_rename);
        }
        lib_browser.pictures[size_t(i)] = p;
        lib_browser.labels[size_t(i)] = t;
    }
    lib_browser.previous = wid_create_for_item(lib_browser_window, lib_item_previous, WID_BUTTON, nullptr);
    lib_browser.next = wid_create_for_item(lib_browser_window, lib_item_next, WID_BUTTON, nullptr);
    lib_browser.title = wid_create_for_item(lib_browser_window, lib_item_title, WID_TEXT, " ");
    lib_browser.trash = wid_create_for_item(lib_browser_window, lib_item_trash, WID_BUTTON, nullptr);
    lib_browser.toggle = wid_create_for_item(lib_browser_window, lib_item_categories, WID_TOGGLE, nullptr);
    if (lib_browser.previous) wid_set_press_callback(lib_browser.previous, page_cb);
    if (lib_browser.next) wid_set_press_callback(lib_browser.next, page_cb);
    if (lib_browser.title) wid_set_press_callback(lib_browser.title, title_cb);
    if (lib_browser.toggle) {
        wid_set_press_callback(lib_browser.toggle, toggle_cb);
        wid_set_release_callback(lib_browser.toggle, toggle_cb);
        if (lib_browser.categories_were_open) wid_press(lib_browser.toggle);
    }
    // Set only after the widgets are stored, because drawing the cells depends on it. The redraw
    // that follows can then paint a complete window.
    lib_browser.shown = 1;
    wid_redraw_window(window);
    return 1;
}

// Ends any drag, remembers whether the category list was open, and only then takes down the
// widgets and window. The entries and the selection array stay. The client is told last, when the
// browser already counts as closed.
void lib_browser_close(int) {
    if (!lib_browser.shown) return;
    // A drag cut short must still give back the overlay pair it took.
    if (lib_browser.overlays_pushed) {
        render_indiq_drag_pop();
        lib_browser.overlays_pushed = 0;
    }
    // Removed only when it is the browser's own, so a hover callback set by someone else survives.
    if (wid_hover_callback == lib_browser_drop) wid_set_hover_callback(nullptr);
    lib_browser.pressed_cell = lib_browser.pressed_entry = -1;
    lib_browser.square_x = lib_browser.square_y = -1;
    lib_browser.square_drawn = 0;
    lib_browser.categories_were_open = lib_cat_is_open();
    destroy_widgets();
    lib_browser.shown = 0;
    if (!g_profile.installer) ui_install_pick_hooks();
    itf_close_window(lib_browser_window);
    if (lib_browser.client.on_close) lib_browser.client.on_close();
}

// Calls nest, and each needs its own lib_browser_resume. Only the outermost one may clear reopen:
// with the window open, the first call closes it and sets reopen, and a second call finds it
// closed at count 2 and must leave that note alone.
void lib_browser_suspend() {
    ++lib_browser.suspend_count;
    if (lib_browser.shown) {
        lib_browser_close(0);
        // Set after the close, so it records that the suspension, not the user, took the window
        // away.
        lib_browser.reopen = 1;
    } else if (lib_browser.suspend_count == 1) {
        lib_browser.reopen = 0;
    }
    menu_enable(command_library_browser, 0);
}

void lib_browser_resume() {
    // A resume without a matching suspend is ignored, which keeps the count from going negative.
    if (lib_browser.suspend_count <= 0) return;
    if (--lib_browser.suspend_count > 0) return;
    menu_enable(command_library_browser, 1);
    if (lib_browser.reopen) {
        lib_browser.reopen = 0;
        lib_open();
    }
}

// Takes over a category's entries without copying them, so the array must stay valid while the
// browser uses it. The selection is always cleared, since its indexes belonged to the previous
// list.
void lib_browser_show(int count, lib_entry* entries, int first) {
    lib_browser.entries = entries;
    lib_browser.count = count < 0 ? 0 : count;
    lib_browser.first_visible = first < 0 ? 0 : first;
    // Room for at least 20 flags is kept and the array only grows: 35 entries after 12 allocate
    // 35, and going back to 12 reuses them. The old contents need no copy because everything is
    // zeroed below.
    const int need = lib_browser.count > 20 ? lib_browser.count : 20;
    if (need > lib_browser.selected_capacity) {
        mem_free(lib_browser.selected);
        lib_browser.selected = static_cast<int*>(mem_alloc(sizeof(int) * size_t(need)));
        lib_browser.selected_capacity = need;
    }
    std::memset(lib_browser.selected, 0, sizeof(int) * size_t(lib_browser.selected_capacity));
    lib_browser_draw_cells();
    show_title();
}

void lib_browser_draw_cells() {
    if (!lib_browser.shown) return;
    render_erase_overlays();
    // Its destructor puts the overlays back on every way out of the function, including the early
    // returns that follow.
    struct after {
        ~after() { render_draw_overlays(); }
    } redraw;
    if (lib_browser.draw_held) return;
    if (lib_browser.client.find_folder && !lib_browser.client.find_folder()) return;
    window_rec* window = itf_window_of(lib_browser_window);
    if (!window) return;
    const lib_browser_layout_rec& l = lib_browser.layout;
    std::vector<uint8_t> work;
    std::vector<int> placeholder_cells;
    // A preview-sized square of background, which wipes a picture left in a cell that no longer
    // has an entry.
    std::vector<uint32_t> blank(size_t(lib_preview_side) * lib_preview_side, uint32_t(window_background()));
    for (int i = 0; i < l.cells; ++i) {
        const int entry = lib_browser.first_visible + i;
        // Centres the preview in a cell that may be larger: a 100-pixel cell puts an 80-pixel
        // picture 10 pixels in, plus the one-pixel offset of the widgets.
        const int x = l.origin_x + (l.cell_w - lib_preview_side) / 2 + 1 + (i % l.columns) * (l.cell_w + 2);
        const int y = l.origin_y + (l.cell_h - lib_preview_side) / 2 + 1 + (i / l.columns) * (l.cell_h + l.label_h + 4);
        win_set_port(window);
        gfx_move_to(x, y);
        if (entry < lib_browser.count && lib_browser.entries) {
            const lib_entry& e = lib_browser.entries[entry];
            label_text(lib_browser.labels[size_t(i)], e.labels[lib_language]);
            std::vector<uint32_t> px = read_preview(e.file_name, work);
            if (!px.empty()) gfx_blit(lib_preview_side, lib_preview_side, px.data());
            else placeholder_cells.push_back(i);
        } else {
            label_text(lib_browser.labels[size_t(i)], nullptr);
            gfx_blit(lib_preview_side, lib_preview_side, blank.data());
        }
    }
    if (!placeholder_cells.empty() && folder_enter_resource() && file_exists(lib_placeholder_name)) {
        for (const int i : placeholder_cells) {
            const int x = l.origin_x + (l.cell_w - lib_preview_side) / 2 + 1 + (i % l.columns) * (l.cell_w + 2);
            const int y = l.origin_y + (l.cell_h - lib_preview_side) / 2 + 1 + (i / l.columns) * (l.cell_h + l.label_h + 4);
            win_set_port(window);
            // A damaged placeholder is reported once, not once per cell.
            if (!imgreg_draw_file(lib_placeholder_name, x, y)) break;
        }
    }
    if (lib_browser.previous) wid_enable(lib_browser.previous, lib_browser.first_visible > 0);
    // Forward paging needs an entry beyond the last cell: with 12 cells and 24 entries, a page
    // starting at 12 is the last.
    if (lib_browser.next) wid_enable(lib_browser.next, lib_browser.first_visible + l.cells < lib_browser.count);
    style_labels();
}

void lib_browser_raise() {
    if (window_rec* w = itf_window_of(lib_browser_window)) win_activate(w);
}

void lib_browser_sync_cat_toggle() {
    if (!wid_live(lib_browser.toggle)) return;
    // Pressing a pressed toggle releases it: only a state that differs changes.
    const bool pressed = wid_is_pressed(lib_browser.toggle) != 0;
    if (lib_cat_is_open() && !pressed) wid_press(lib_browser.toggle);
    else if (!lib_cat_is_open() && pressed) wid_release(lib_browser.toggle);
}

// Serves the arrows, the keys and a drag held over an arrow, and returns 1 only when the page
// changed. Going back stops at 0, so from entry 5 with 12 cells it shows 0. Going on with 30
// entries shows 12, then 24, and then stops.
int lib_browser_page(int direction) {
    const uint32_t now = plat_run_ms();
    // The delay paces a drag that rests on an arrow and calls this again and again. The paged flag
    // lets the very first page through, and the unsigned difference stays right when the
    // millisecond counter wraps.
    if (lib_browser.paged && now - lib_browser.last_page_ms <= lib_page_delay_ms) return 0;
    const int cells = lib_browser.layout.cells;
    int first = lib_browser.first_visible;
    if (direction < 0) {
        if (first <= 0) return 0;
        first = first > cells ? first - cells : 0;
    } else {
        if (first + cells >= lib_browser.count) return 0;
        first += cells;
    }
    lib_browser.first_visible = first;
    lib_browser.last_page_ms = now;
    lib_browser.paged = 1;
    lib_browser_draw_cells();
    return 1;
}

// Takes one entry out and puts it in at its new index, shifting those between by one: moving A B C
// D from 0 to 2 gives B C A D. Both indexes are clamped, and the library is marked changed only if
// something moved.
void lib_browser_move_entry(int to, int from) {
    const int n = lib_browser.count;
    if (n <= 0 || !lib_browser.entries) return;
    to = to < 0 ? 0 : to >= n ? n - 1 : to;
    from = from < 0 ? 0 : from >= n ? n - 1 : from;
    if (to == from) return;
    lib_entry moved = lib_browser.entries[from];
    if (from < to)
        for (int i = from; i < to; ++i) lib_browser.entries[i] = lib_browser.entries[i + 1];
    else
        for (int i = from; i > to; --i) lib_browser.entries[i] = lib_browser.entries[i - 1];
    lib_browser.entries[to] = moved;
    lib_changed = 1;
}

// Moves all selected entries by the distance the dragged one travelled, keeping their gaps. With
// 10 entries, 7 and 8 selected and 7 dropped on 9, the distance 2 is cut to 9 - 8 = 1, so they end
// at 8 and 9.
void lib_browser_move_selection(int dragged, int to) {
    const int n = lib_browser.count;
    if (n <= 0 || dragged < 0 || dragged >= n || !lib_browser.selected) return;
    if (to >= n) to = n - 1;
    int first = -1, last = -1;
    for (int i = 0; i < n; ++i)
        if (lib_browser.selected[i]) {
            if (first < 0) first = i;
            last = i;
        }
    if (first < 0) return;
    int distance = to - dragged;
    // The block stops where its last (first) entry reaches the end (start), which keeps the order.
    if (distance > n - 1 - last) distance = n - 1 - last;
    if (distance < -first) distance = -first;
    if (distance > 0) {
        // Starts at the end the block moves towards. Selected 3 and 5 moving by 2 go 5 to 7 first,
        // then 3 to 5: the second move touches neither the entry placed at 7 nor any flag index
        // still to be visited. The reverse order would shift entry 5 before its turn.
        for (int i = last; i >= first; --i)
            if (lib_browser.selected[i]) lib_browser_move_entry(i + distance, i);
    } else if (distance < 0) {
        for (int i = first; i <= last; ++i)
            if (lib_browser.selected[i]) lib_browser_move_entry(i + distance, i);
    }
    // The flags still describe the old positions, so they are dropped rather than moved. This also
    // happens when the distance is 0.
    std::memset(lib_browser.selected, 0, sizeof(int) * size_t(lib_browser.selected_capacity));
    lib_browser_draw_cells();
}

namespace {

// Files are found without regard to case, so they are deleted under the name found: "Wood0.TGA" for
// "wood0.tga". True when one was there and went.
bool remove_found(const char* name) {
    const std::string actual = file_actual_name(name);
    return !actual.empty() && fio_remove(actual.c_str()) == 0;
}

} // namespace

// Runs for any answer, so the trash is released first; only answer 1 deletes. Files are removed by
// bare name, which is why the right folder must be entered before the loop.
void lib_browser_delete_answer(int answer) {
    if (wid_live(lib_browser.trash)) wid_release(lib_browser.trash);
    if (answer != 1 || lib_current_category < 0 || lib_current_category >= lib_category_count) return;
    const int in_folder = lib_browser.client.find_folder ? lib_browser.client.find_folder() : folder_enter_shaders();
    if (!in_folder) return;
    lib_category& c = lib_categories[size_t(lib_current_category)];
    // Here i counts the original positions, which the selection flags use, while at follows the
    // shrinking array. With A B C and B selected, removing B at 1 moves C to 1, so at stays while
    // i goes on to 2.
    for (int i = 0, at = 0, n = c.entry_count; i < n; ++i) {
        if (!lib_browser.selected || !lib_browser.selected[i]) {
            ++at;
            continue;
        }
        const lib_entry e = c.entries[at];
        // A name that fails the check touches no file, but its entry is still taken out of the
        // category.
        if (lib_entry_name_ok(e.file_name)) {
            std::string stem = e.file_name;
            const size_t dot = stem.rfind('.');
            if (dot != std::string::npos) stem.erase(dot);
            remove_found(e.file_name);
            if (g_profile.installer) remove_found((stem + ".cpk").c_str());
            // Numbered images are removed from 0 upwards until one is not found or cannot be
            // removed, so a gap in the numbers ends the run.
            for (int k = 0;; ++k) {
                char name[64];
                std::snprintf(name, sizeof name, "%s%d.tga", stem.c_str(), k);
                if (!remove_found(name)) break;
            }
        }
        lib_remove_entry(c, at);
        lib_changed = 1;
    }
    // Passes the category's count and array again after the removals and returns to the first
    // page; this also clears the outdated flags.
    lib_browser_show(c.entry_count, c.entries, 0);
}

// A plain click on an unselected entry selects it alone, while shift keeps the others. A click on
// a selected entry only switches that one off: with 2 and 5 selected, clicking 5 leaves 2.
void lib_browser_select(int cell, int shift) {
    const int entry = lib_browser.first_visible + cell;
    if (cell < 0 || entry >= lib_browser.count || !lib_browser.selected) return;
    if (!shift && !lib_browser.selected[entry])
        for (int i = 0; i < lib_browser.count; ++i) lib_browser.selected[i] = 0;
    lib_browser.selected[entry] = !lib_browser.selected[entry];
    style_labels();
}

void lib_browser_rename_to(int cell, const char* text) {
    const int entry = lib_browser.first_visible + cell;
    if (cell < 0 || entry >= lib_browser.count || !text) return;
    // The label is a fresh copy, so the answer box's text need not outlive the call. Only the
    // current language's label changes.
    lib_browser.entries[entry].labels[lib_language] = lib_strdup(text);
    label_text(lib_browser.labels[size_t(cell)], text);
    lib_changed = 1;
}

void lib_browser_key(window_rec*, int key) {
    switch (key) {
    case 27: lib_browser_close(0); break;
    case held_code_down: lib_cat_next(); break;
    case held_code_up: lib_cat_prev(); break;
    case held_code_left: lib_browser_page(-1); break;
    case held_code_right: lib_browser_page(1); break;
    default: break;
    }
}

// Begins a drag of the entry under the pointer. Empty cells are refused, and so is a press while
// an earlier drag still holds the overlay pair, which would otherwise be pushed twice and popped
// once.
void lib_browser_cell_press(widget* w, int x, int y, int) {
    const int cell = cell_of(w, lib_browser.pictures);
    const int entry = lib_browser.first_visible + cell;
    window_rec* own = itf_window_of(lib_browser_window);
    if (cell < 0 || entry >= lib_browser.count || !lib_browser.entries || !own || lib_browser.overlays_pushed) return;
    lib_browser.pressed_cell = cell;
    lib_browser.pressed_entry = entry;
    // The end of the drag arrives as a hover callback; lib_browser_drop takes itself off again, so
    // it serves one press.
    wid_set_hover_callback(lib_browser_drop);
    wid_capture = 1;
    // An unselected entry is selected before it is dragged, since the drop moves or hands over the
    // selection, not just this entry.
    if (!lib_browser.selected[entry]) lib_browser_select(cell, win_shift_down());
    if (win_ctrl_down()) {
        msg_format(98, lib_browser.entries[entry].file_name);
        status_show_text(0, 0, 0);
    }
    if (lib_browser.client.on_drag_to_window)
        lib_browser.client.on_drag_to_window(entry, w, x + own->x, y + own->y, 0);
    // Only a successful push is recorded, so that close and drop pop exactly what was taken.
    if (render_indiq_drag_push()) {
        lib_browser.overlays_pushed = 1;
        drag_indicator_erase = overlay_erase;
        drag_indicator_draw = overlay_redraw;
    }
    lib_browser.square_x = x + own->x;
    lib_browser.square_y = y + own->y;
    square_draw();
}

// Follows the pointer while the button is held. The coordinates are the browser window's and may
// lie outside it; the square and the client get main-window ones.
void lib_browser_cell_drag(widget* w, int x, int y, int) {
    window_rec* own = itf_window_of(lib_browser_window);
    if (lib_browser.pressed_entry < 0 || !own) return;
    const int mx = x + own->x, my = y + own->y;
    if (mx != lib_browser.square_x || my != lib_browser.square_y) {
        square_erase();
        lib_browser.square_x = mx;
        lib_browser.square_y = my;
        square_draw();
    }
    if (!inside_own_window(x, y)) {
        show_trash(false);
        if (lib_browser.client.on_drag_over) lib_browser.client.on_drag_over(lib_browser.pressed_entry, w, mx, my, 0);
        return;
    }
    // The trash is lit only while the pointer is on it. Paging here lets an entry be carried to
    // another page, which works because pressed_entry is an index into the entries and not a cell.
    show_trash(inside_widget(lib_browser.trash, x, y));
    if (inside_widget(lib_browser.previous, x, y))
        lib_browser_page(-1);
    else if (inside_widget(lib_browser.next, x, y))
        lib_browser_page(1);
    else if (!inside_widget(lib_browser.trash, x, y))
        lib_drag_highlight(lib_target_none, -1);
}

void lib_browser_drop(widget*, int x, int y, int) {
    if (wid_hover_callback == lib_browser_drop) wid_set_hover_callback(nullptr);
    window_rec* own = itf_window_of(lib_browser_window);
    // The drag's state is copied and cleared before anything else runs, so the question box or the
    // client's callback finds no drag in progress.
    const int cell = lib_browser.pressed_cell, entry = lib_browser.pressed_entry;
    lib_browser.pressed_cell = lib_browser.pressed_entry = -1;
    square_erase();
    lib_browser.square_x = lib_browser.square_y = -1;
    if (lib_browser.overlays_pushed) {
        render_indiq_drag_pop();
        lib_browser.overlays_pushed = 0;
    }
    if (entry < 0 || !own) return;
    if (inside_own_window(x, y)) {
        if (inside_widget(lib_browser.trash, x, y)) {
            // Layout 0: the close box and Escape answer no, so only the Yes button deletes.
            if (!box_ask("", 115, 0, 1, 0, delete_cb, 0, 0)) show_trash(false);
        } else if (const int target = lib_browser_cell_at(x, y); target >= 0) {
            // The target is counted from the page now shown, which may not be the one the drag
            // started on. A drop on an empty cell after the last entry is clamped to the last
            // index.
            lib_browser_move_selection(entry, lib_browser.first_visible + target);
        }
    } else if (lib_browser.client.on_drop) {
        const int mx = x + own->x, my = y + own->y;
        int lx = 0, ly = 0;
        widget* under = widget_outside_at(mx, my, &lx, &ly);
        // Gives the client the line of a list under the pointer, or -1 when no widget is there.
        const int row = under ? wid_list_line_at(under, lx, ly) : -1;
        lib_browser.client.on_drop(entry, lib_browser.selected, under, mx, my, row);
    }
    // The calls above may have closed or rebuilt the window, so the cell is checked against the
    // present layout before its widgets are touched.
    if (!lib_browser.shown || cell < 0 || cell >= lib_browser.layout.cells) return;
    wid_release_if_pressed(lib_browser.pictures[size_t(cell)]);
    if (wid_live(lib_browser.labels[size_t(cell)])) wid_paint(lib_browser.labels[size_t(cell)]);
}

void lib_browser_rename(widget* w, int, int, int) {
    const int cell = cell_of(w, lib_browser.labels);
    // Shift is left to extending the selection, so a quick double click with it held does not open
    // the rename box.
    if (cell < 0 || win_shift_down() || lib_browser.first_visible + cell >= lib_browser.count) return;
    const char* label = lib_browser.entries[lib_browser.first_visible + cell].labels[lib_language];
    lib_browser.rename_cell = cell;
    msg_format_help(19);
    status_show_text(0, 0, 0);
    // The box answers later through rename_cb. If it cannot open, no answer will come, so the
    // stored cell and the help text are undone here.
    if (!box_ask(label ? label : "", 112, 1, 1, 0, rename_cb, 32, 0)) {
        lib_browser.rename_cell = -1;
        status_show_default();
    }
}

void lib_browser_grow(window_rec* window) {
    if (!window || window != itf_window_of(lib_browser_window)) return;
    // Pumping events can close the window during the drag. The generation taken here lets
    // win_alive tell this window from a later one, and the record is not read again before that
    // check.
    const uint32_t generation = window->generation;
    const int press_x = win_pointer_main.x, press_y = win_pointer_main.y;
    int width = window->width, height = window->height;
    bool shown = false;
    while (win_pump_button()) {
        if (!win_alive(window, generation)) return;
        // Rounds the wanted size to whole cells, so the outline jumps a cell at a time. With a
        // pitch of 82 and a window that fits its cells, the added 40 brings the next column after
        // 42 pixels of travel. The stored layout is untouched until the rebuild.
        const lib_browser_layout_rec l = lib_browser_layout(window->width + win_pointer_main.x - press_x + 40,
                                                            window->height + win_pointer_main.y - press_y + 40);
        if (shown && l.width == width && l.height == height) continue;
        if (shown) outline(window, width, height);
        width = l.width;
        height = l.height;
        outline(window, width, height);
        shown = true;
    }
    if (!win_alive(window, generation)) return;
    // Takes the last outline off before the rebuild, since the frame lies over the main window and
    // would otherwise stay.
    if (shown) outline(window, width, height);
    if (width != window->width || height != window->height) rebuild(width, height);
}

// Swaps the window between its present placement and the saved one. The first call has nothing
// saved and uses nearly the whole main window; zoomed stays 1 afterwards because it only says that
// the saved values are filled.
void lib_browser_zoom(window_rec* window) {
    if (!window || window != itf_window_of(lib_browser_window)) return;
    lib_browser_state& b = lib_browser;
    int x = 40, y = 40, w = win_main_right() - 50, h = win_main_bottom() - 50;
    if (b.zoomed) {
        x = b.saved_x;
        y = b.saved_y;
        w = b.saved_w;
        h = b.saved_h;
    }
    // The interface file's placement, which the window is opened at again.
    itf_window_position(lib_browser_window, &b.saved_x, &b.saved_y);
    b.saved_w = window->width;
    b.saved_h = window->height;
    b.zoomed = 1;
    // Built again at the stored placement, which also moves it when only the place changes.
    itf_set_window_position(lib_browser_window, x, y);
    // At least 1 is passed on; the layout then raises a size this small to its minimum of 4
    // columns and one row.
    rebuild(w < 1 ? 1 : w, h < 1 ? 1 : h);
}

// Reads a length-prefixed, run-length packed preview into 80 by 80 pixels. The result is empty if
// opening, reading or unpacking fails. The caller's work buffer only grows, so one buffer can
// serve a whole page of previews.
std::vector<uint32_t> lib_read_preview_file(const std::string& path, std::vector<uint8_t>& work, int* described) {
    fio_stream in;
    if (!in.open(path.c_str(), fio_read_only)) return {};
    uint8_t head[2];
    if (in.read(head, 2) != 2) return {};
    // The length is stored high byte first: 0x12 and 0x34 give 18 * 256 + 52 = 4660. Two bytes
    // limit it to 65535, so a damaged header cannot ask for a huge buffer.
    const size_t n = size_t(head[0]) * 256 + head[1];
    if (work.size() < n) work.resize(n);
    if (in.read(work.data(), n) != n) return {};
    constexpr int count = lib_preview_side * lib_preview_side;
    pixel32* px = catalog_rle_unpack(work.data(), n, count, 1, described);
    if (!px) return {};
    std::vector<uint32_t> out(count);
    // Packs each pixel as 0xRRGGBB, the form gfx_blit is given: red 255, green 128 and blue 0
    // become 0xFF8000.
    for (int i = 0; i < count; ++i) out[size_t(i)] = uint32_t(px[i].r) << 16 | uint32_t(px[i].g) << 8 | px[i].b;
    // The unpacked block belongs to this function and goes back through mem_free once its pixels
    // are copied.
    mem_free(px);
    return out;
}
