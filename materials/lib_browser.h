// The library browser (window 6): a grid of cells, each an 80 x 80 preview of a shader with its label,
// showing one category's entries a page at a time. It knows entries only as records; what concerns
// materials and categories its client does through the callbacks the library installs. Pointer positions
// handed to the client are in main-window coordinates, since a drag ends over any window.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

struct lib_entry;
struct widget;
struct window_rec;

constexpr int lib_browser_window = 6;
constexpr int command_library_browser = 51;
constexpr int lib_cells_max = 100;
constexpr int lib_preview_side = 80;
constexpr uint32_t lib_page_delay_ms = 250;
constexpr const char* lib_placeholder_name = "rien.tga";

// Items of window 6.
enum lib_browser_item : int {
    lib_item_cell = 0,
    lib_item_label = 1,
    lib_item_selected_label = 2,
    lib_item_previous = 10,
    lib_item_next = 20,
    lib_item_title = 30,
    lib_item_trash = 40,
    lib_item_categories = 50,
    lib_item_grid = 100,
    lib_item_title_popup = 1000, // the style of the categories' pop-up list
};

struct lib_browser_client {
    void (*on_close)() = nullptr;
    void (*on_drag_over)(int entry, widget* w, int x, int y, int z) = nullptr;
    void (*on_drop)(int entry, const int* selected, widget* w, int x, int y, int row) = nullptr;
    void (*on_drag_to_window)(int entry, widget* w, int x, int y, int z) = nullptr;
    int (*find_folder)() = nullptr;
};

// The grid of a window size: cells, labels, origin, margins, and the snapped size.
struct lib_browser_layout_rec {
    int cell_w = 80, cell_h = 80;
    int label_w = 80, label_h = 14;
    int origin_x = 10, origin_y = 10;
    int margin_right = 10, margin_bottom = 10;
    int columns = 4, rows = 1, cells = 4;
    int width = 0, height = 0;
};

struct lib_browser_state {
    lib_entry* entries = nullptr; // the shown entries (the client's array)
    int count = 0;
    int first_visible = 0;
    int* selected = nullptr;      // one per shown entry; owned
    int selected_capacity = 0;
    int shown = 0;                // window 6 is open
    int suspend_count = 0;
    int reopen = 0;               // open when the outermost suspension began
    int categories_were_open = 0; // the category window was open when the browser last closed
    int draw_held = 0;            // the title's pop-up is up
    // The drag.
    int pressed_cell = -1, pressed_entry = -1;
    int square_x = -1, square_y = -1; // main-window coordinates of the XOR square's centre
    int square_drawn = 0;
    int overlays_pushed = 0;
    uint32_t last_page_ms = 0;
    int paged = 0;                // a page change has happened (its time counts)
    lib_browser_layout_rec layout{};
    std::array<widget*, lib_cells_max> pictures{};
    std::array<widget*, lib_cells_max> labels{};
    widget* previous = nullptr;
    widget* next = nullptr;
    widget* title = nullptr;
    widget* trash = nullptr;
    widget* toggle = nullptr;
    int rename_cell = -1;         // the cell whose label the text box renames
    int zoomed = 0;
    int saved_x = 0, saved_y = 0, saved_w = 0, saved_h = 0;
    lib_browser_client client{};
};
extern lib_browser_state lib_browser;
// The suspension depth, as the long operations see it.
extern int& lib_browser_suspend_count;

void lib_browser_set_on_close(void (*f)());
void lib_browser_set_on_drag_over(void (*f)(int, widget*, int, int, int));
void lib_browser_set_on_drop(void (*f)(int, const int*, widget*, int, int, int));
void lib_browser_set_on_drag_to_window(void (*f)(int, widget*, int, int, int));
void lib_browser_set_find_folder(int (*f)());
int lib_browser_first_visible();

// Command 51: the suspension depth while suspended, else what opening the library gives.
int lib_browser_open();
// 1 when window 6 was opened, 0 when it was open already or could not be opened.
int lib_browser_open_window();
// Closes the window when it is shown and tells the client; the argument is ignored.
void lib_browser_close(int keep_selection);
int lib_browser_shown();
void lib_browser_suspend();
void lib_browser_resume();
void lib_browser_show(int count, lib_entry* entries, int first);
void lib_browser_draw_cells();
void lib_browser_raise();
void lib_browser_sync_cat_toggle();

// The grid for a window size (the items of window 6 give the cell, label, origin and margins).
lib_browser_layout_rec lib_browser_layout(int width, int height);
// The cell index under a point of window 6, -1 none.
int lib_browser_cell_at(int x, int y);
// Pages back (-1) or forward (1) under the paging rules; 1 when the page changed.
int lib_browser_page(int direction);
// Moves one entry (indices limited to the entries); sets lib_changed.
void lib_browser_move_entry(int to, int from);
// Moves the selected entries so that `dragged` lands on index `to`, keeping their order.
void lib_browser_move_selection(int dragged, int to);
// Question 115's answer: 1 deletes the selected entries' shaders and pictures.
void lib_browser_delete_answer(int answer);
// A press on a cell's label: selects it alone, or with Shift adds or removes it.
void lib_browser_select(int cell, int shift);
// Renames the entry of the cell to the text (a pool copy in the current language's column).
void lib_browser_rename_to(int cell, const char* text);
void lib_browser_key(window_rec* window, int key);

// The drag from a cell picture; positions are window 6's, as the widget events give them.
void lib_browser_cell_press(widget* w, int x, int y, int line);
void lib_browser_cell_drag(widget* w, int x, int y, int line);
// The release, installed as the pointer callback while a drag is under way.
void lib_browser_drop(widget* w, int x, int y, int line);
// The grow corner: an outline snapped by the layout follows the pointer; the release builds the new size.
void lib_browser_grow(window_rec* window);
// The zoom box: a large placement and the one before it change places.
void lib_browser_zoom(window_rec* window);
// Double-click on a label: the text box with the entry's label.
void lib_browser_rename(widget* w, int x, int y, int line);

// The 80 x 80 pixels (0xRRGGBB, rows from the top) of the ".prw" preview at that path, the packed bytes read
// through `work`; empty when the file cannot be opened or holds fewer bytes than it says. How many pixels
// the data described goes to `described` when it is not null (the others are black).
std::vector<uint32_t> lib_read_preview_file(const std::string& path, std::vector<uint8_t>& work,
                                            int* described = nullptr);
