// Widgets: the controls the program draws inside its own windows. Records come from pools, live in one
// ring (newest first) until they are destroyed, and change state only through these operations, which
// redraw what changed and call the widget's callbacks. Coordinates are client pixels of the widget's window;
// colours are 0x00RRGGBB with -1 for none.
#pragma once

#include <array>
#include <cstdint>

#include "core/ring_list.h"

struct window_rec;
struct text_line;
struct widget;

// Kinds. Kind 3 is a second toggle code that behaves like 1 (the installer does not know it).
constexpr int32_t WID_TOGGLE = 1;
constexpr int32_t WID_BUTTON = 4;
constexpr int32_t WID_VSLIDER = 10;
constexpr int32_t WID_HSLIDER = 11;
constexpr int32_t WID_PAD = 20;
constexpr int32_t WID_DISC = 21;
constexpr int32_t WID_TEXT = 31;
constexpr int32_t WID_LABEL = 40;

// Class bits, derived from the kind at creation.
constexpr uint32_t WIDC_BUTTON = 1;
constexpr uint32_t WIDC_RANGES = 2;
constexpr uint32_t WIDC_SLIDER = 4;
constexpr uint32_t WIDC_PAD = 8;
constexpr uint32_t WIDC_TEXT = 16;
constexpr uint32_t WIDC_LABEL = 32;

// State bits.
constexpr uint32_t WIDF_ENABLED = 0x1;
constexpr uint32_t WIDF_VISIBLE = 0x2;
constexpr uint32_t WIDF_PRESSED = 0x4;
constexpr uint32_t WIDF_LATCHING = 0x10;
constexpr uint32_t WIDF_THUMB = 0x20;
constexpr uint32_t WIDF_FEEDBACK = 0x40;
constexpr uint32_t WIDF_TRANSPARENT_TEXT = 0x100;
constexpr uint32_t WIDF_STEPPED = 0x200;

// One axis of a slider or pad.
struct value_range {
    double min = 0.0;
    double max = 100.0;
    double value = 0.0;
    int32_t pixel = 0;       // thumb or cross-hair along the track: from the left edge (x), the bottom edge (y)
    int32_t steps = -1;      // for stepped drags, -1 none
    int32_t last_mark = -1;  // screen coordinate of the cross-hair last drawn on this axis, -1 none
    int32_t margin = 0;      // pixels kept free at both ends of the track
    int32_t thumb = 0;       // thumb size along this axis
};

// One picture slot. The pixels belong to their owner.
struct picture_ref {
    const uint32_t* pixels = nullptr;
    int32_t fade = -1;             // the picture fades 4/5 of the way to it while the widget is disabled
    int32_t tint = -1;
    int32_t protected_colour = -1; // neither faded nor tinted
    int32_t replace_from = -1;
    int32_t replace_to = -1;
    int32_t transparent = -1;      // thumb pixels of this value are not drawn
    int32_t width = 0;
    int32_t height = 0;
};

// action, text_changed, double_click and click take the pointer as of the last poll and a line index of a
// text list (else -1); press takes -1; release gets a null widget when the pointer is no longer over it.
using wid_callback = void (*)(widget* w, int x, int y, int line);
using wid_draw_callback = void (*)(widget* w);

struct widget_callbacks {
    wid_callback action = nullptr;
    wid_callback text_changed = nullptr;
    wid_callback double_click = nullptr;
    wid_callback click = nullptr;
    wid_callback press = nullptr;
    wid_callback release = nullptr;
    wid_draw_callback before_draw = nullptr;
    wid_draw_callback after_draw = nullptr;
};

struct widget {
    int32_t kind = 0;
    uint32_t cls = 0;                      // class bits
    int32_t x = 0, y = 0, w = 0, h = 0;    // both far edges count as inside
    int32_t scroll_px = 0;                 // text lists: y of the top line minus y of the first
    uint32_t flags = 0;
    void* client_data = nullptr;           // the client's; never read here
    window_rec* window = nullptr;          // may be null: then only ever hit as wid_current
    int32_t fill_colour = 0;
    std::array<int32_t, 6> frame_colours{};  // outer, middle, inner light; inner, middle, outer dark
    int32_t framed = 0;                    // three rings outside the rectangle; erasing widens by 3
    std::array<picture_ref*, 3> pictures{};  // pressed (sliders: filled), normal (track; lists: background), thumb
    value_range* x_range = nullptr;
    value_range* y_range = nullptr;
    text_line* first_line = nullptr;
    text_line* last_line = nullptr;
    text_line* selected_line = nullptr;    // last highlighted by selection
    text_line* top_line = nullptr;         // first visible line
    ring_node* exclusive = nullptr;        // widgets released when this one is pressed (not owned)
    widget_callbacks callbacks;

    int32_t selected_index = -1;           // the index of selected_line, -1 none
    // The window's generation when the widget was made in it: a closed window's slot may hold another.
    uint32_t window_generation = 0;
    // Grows each time the record is taken or given back, so that a kept pointer can tell its widget from a
    // later one in the same record.
    uint32_t generation = 0;
    bool in_use = false;
    std::array<value_range, 2> range_store{};
    std::array<picture_ref, 3> picture_store{};
    widget* next_free = nullptr;
};

// Keyboard focus: a line of a text list.
struct wid_focus_state {
    widget* w = nullptr;
    text_line* line = nullptr;
    int index = -1;
    int caret = 1;  // a text index
};

struct wid_text_colour_set {
    int32_t selection_text = 0;
    int32_t selection_back = 0;
    int32_t caret = 0;
    int32_t blink_ms = 0;
};

struct wid_caret {
    int x = 0, y = 0, height = 0;
    int shown = 0;
    uint32_t last_blink = 0;
};

struct wid_point {
    int x = 0, y = 0;
};

struct wid_click {
    int x = -1, y = -1;
    uint32_t time = 0;
};

// The toolkit's state, one instance for the whole run.
extern ring_node* widget_ring;             // every live widget, newest first
extern widget* wid_current;                // being pressed or tracked
extern wid_focus_state wid_focus;
extern int wid_text_editing;
extern wid_text_colour_set wid_text_colours;
extern wid_caret wid_caret_state;
extern std::array<char, 256> wid_clipboard;
extern int wid_callbacks_enabled;          // 0: no action callbacks
extern int wid_text_callbacks_enabled;     // 0: no text_changed callbacks
extern int wid_erase_enabled;              // 0: hiding, destroying and restyling leave the rectangle
extern int32_t wid_erase_colour;
extern int32_t wid_pad_cursor_colour;
// The event state.
extern wid_callback wid_hover_callback;
extern int wid_button_held;
extern int wid_first_press;
extern int wid_prev_button_state;
extern int wid_drag_selecting;
extern wid_click wid_last_click;
extern int wid_drag_stepped;
extern int wid_capture;
extern wid_point wid_pointer;              // the active window's client coordinates as of the last poll
extern std::array<void (*)(), 6> wid_field_nav_hooks;  // keys 338, 339, 259, 258, 13, 9 of a focused field

// The pools: blocks of records that are never given back to the heap.
struct wid_pool_state {
    widget* free = nullptr;
    void* blocks = nullptr;
    int block_count = 0;
    int live = 0;
};
extern wid_pool_state wid_pool;

// Life cycle.
void wid_init();
widget* wid_create(int32_t kind, window_rec* window, int32_t x, int32_t y, int32_t w, int32_t h);
void wid_destroy(widget** w);
void wid_redraw_window(window_rec* window);
// True while `w` is still the widget that had `generation` when it was kept.
bool wid_alive(const widget* w, uint32_t generation);
// A widget not yet destroyed (a destroyed record counts as no widget).
inline bool wid_live(const widget* w) { return w && w->in_use; }
// A widget kept across callbacks with the generation it had: null once it is destroyed, even when its
// record holds a later widget by then.
struct wid_ref {
    widget* w = nullptr;
    uint32_t generation = 0;
    widget* get() const { return wid_alive(w, generation) ? w : nullptr; }
    void set(widget* v) {
        w = v;
        generation = v ? v->generation : 0;
    }
};
// The widget's window while it is still open (null for a widget without a window or whose window closed).
window_rec* wid_window(const widget* w);

// State.
void wid_enable(widget* w, int on);
void wid_show(widget* w, int on);
int wid_is_enabled(const widget* w);
int wid_is_visible(const widget* w);
int wid_is_pressed(const widget* w);
void wid_set_current(widget* w);
void wid_set_erase_colour(int32_t colour);
void wid_set_pad_cursor_colour(int32_t colour);
void wid_set_fill_colour(widget* w, int32_t colour);
void wid_set_frame(widget* w, int32_t outer_light, int32_t middle_light, int32_t inner_light, int32_t inner_dark,
                   int32_t middle_dark, int32_t outer_dark);
void wid_set_press_feedback(widget* w, int on);
void wid_set_latching(widget* w, int on);
void wid_set_transparent_text(widget* w, int on);
void wid_set_stepped_drag(widget* w, int on);
// Fills the rectangle (widened by 3 when framed) with wid_erase_colour, a pad's cross-hair first; nothing
// while erasing is off or for a hidden widget.
void wid_erase(widget* w);

// The callbacks one by one (the installer's way; writing the record's fields does the same).
void wid_set_action_callback(widget* w, wid_callback cb);
void wid_set_text_changed_callback(widget* w, wid_callback cb);
void wid_set_double_click_callback(widget* w, wid_callback cb);
void wid_set_click_callback(widget* w, wid_callback cb);
void wid_set_press_callback(widget* w, wid_callback cb);
void wid_set_release_callback(widget* w, wid_callback cb);
void wid_set_before_draw_callback(widget* w, wid_draw_callback cb);
void wid_set_after_draw_callback(widget* w, wid_draw_callback cb);
// The action callback with the last pointer, while action callbacks are on.
void wid_call_action(widget* w);

// Pictures: slot 1, 2 or 3; any other number means 1.
void wid_set_picture(widget* w, const uint32_t* pixels, int32_t width, int32_t height, int slot);
void wid_set_picture_swap(widget* w, int32_t from, int32_t to, int slot, int redraw);
void wid_set_picture_transparent(widget* w, int32_t colour, int slot);
void wid_set_picture_protected(widget* w, int32_t colour, int slot);
void wid_set_picture_fade(widget* w, int32_t colour, int slot);
void wid_set_picture_tint(widget* w, int32_t colour, int slot);
const uint32_t* wid_picture_pixels(const widget* w, int slot);

// Value ranges (widgets with ranges only). redraw and notify modes: 3 never, 2 always, else when moved or
// changed. A result of 1 means the action callback was due (and called when set).
int wid_set_values(widget* w, double x, double y, int redraw, int notify);
int wid_set_x_range(widget* w, double min, double max, int notify);
int wid_set_y_range(widget* w, double min, double max, int notify);
int wid_set_ranges(widget* w, double xmin, double xmax, double ymin, double ymax, int notify);
int wid_set_x_range_value(widget* w, double min, double max, double value, int notify);
int wid_set_y_range_value(widget* w, double min, double max, double value, int notify);
double wid_x_value(const widget* w);
double wid_y_value(const widget* w);
double wid_value(const widget* w);
// The direction of a pad's or disc's point (x, y) from its centre, y growing downwards: degrees from
// the right, counter-clockwise, in 0..360.
double wid_point_angle(double x, double y);
void wid_slider_step(widget* w, double n);
void wid_slider_to_max(widget* w);
void wid_set_step_count(widget* w, int32_t n);
void wid_set_track_margin(widget* w, int32_t m);
int32_t wid_track_margin(const widget* w);
void wid_show_thumb(widget* w, int on);
int wid_range_to_pixel(widget* w, value_range* range);

// Press state.
void wid_press(widget* w);
void wid_release(widget* w);
void wid_release_if_pressed(widget* w);
void wid_press_if_released(widget* w);
void wid_add_exclusive(widget* w, widget* other);
void wid_release_exclusive(widget* w);

// Hit testing: only widgets of the active window count.
int wid_hit(const widget* w, int x, int y);
widget* wid_find_at(int x, int y);

// Kinds 1 and 3 (3 only in the renderer).
bool wid_is_toggle_kind(int32_t kind);
// Toggles and push buttons.
bool wid_is_button_kind(int32_t kind);

// A walk over a ring of widgets (widget_ring or an exclusive ring) that the callbacks it leads to may
// change: widgets destroyed meanwhile are passed over, widgets added meanwhile are not visited.
class wid_ring_walk {
public:
    explicit wid_ring_walk(ring_node* ring);
    ~wid_ring_walk();
    wid_ring_walk(const wid_ring_walk&) = delete;
    wid_ring_walk& operator=(const wid_ring_walk&) = delete;
    // The next widget, null at the end.
    widget* next();

private:
    ring_node* node_;
    ring_node* last_;
};
