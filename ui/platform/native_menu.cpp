/*
 * Keeps the menus, draws the bar and its pop-ups, and runs the tracking of the one menu that may
 * be open. native_menu_route sees each raw event first: with nothing open, route_closed decides
 * whether it opens a menu; otherwise hover, press, key and choose act on the tracking record.
 * Opening tells the owner first, then show creates a window and paint_popup fills it. Choosing
 * closes the menu and posts a command to the owner. System menus are temporary copies of a
 * window's items and are destroyed on closing.
 */
#include "ui/platform/native_menu.h"

#include <algorithm>

#include "ui/platform/compositor.h"
#include "ui/platform/draw_port.h"
#include "ui/platform/fonts.h"
#include "ui/platform/keyboard.h"
#include "ui/platform/message_box.h"
#include "ui/platform/native_msg.h"
#include "ui/platform/raster.h"

native_menu_state native_menus;

namespace {

constexpr uint32_t face = 0xC0C0C0;
constexpr uint32_t shadow = 0x808080;
constexpr uint32_t light = 0xFFFFFF;
constexpr uint32_t ink = 0x000000;
constexpr uint32_t highlight = 0x000080;
constexpr uint32_t highlight_ink = 0xFFFFFF;
constexpr uint32_t grey_ink = 0x808080;

constexpr int bar_start = 2;          // the first title's left edge, after the system box
constexpr int title_pad = 7;          // on each side of a title
constexpr int system_box_width = 20;
constexpr int check_column = 18;      // the check mark's column, left of every item's text
constexpr int tab_gap = 16;           // between an item's text and its right-aligned part
constexpr int right_pad = 12;
constexpr int separator_height = 8;
constexpr int min_popup_width = 48;

// The tracking record of the open menu; its kind alone says whether one is open.
menu_tracking& track() { return native_menus.track; }

// ---- Texts as shown

// '&' taken out; the letter after the first one underlined.
struct label {
    std::string text;
    int underline = -1;
};

// "Save &As" becomes "Save As" with underline 5, and "A && B" becomes "A & B" with none. Only the
// first marked letter counts, and a lone '&' at the end is kept as text.
label label_of(const std::string& s) {
    label l;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '&' && i + 1 < s.size()) {
            ++i;
            if (s[i] != '&' && l.underline < 0) l.underline = static_cast<int>(l.text.size());
        }
        l.text += s[i];
    }
    return l;
}

// The part before the first tab and the part after it.
std::pair<label, label> item_labels(const std::string& s) {
    const size_t tab = s.find('\t');
    if (tab == std::string::npos) return {label_of(s), label{}};
    return {label_of(s.substr(0, tab)), label_of(s.substr(tab + 1))};
}

int lower(int c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c; }

// The underlined letter in lower case, or -1.
int mnemonic_of(const std::string& s) {
    const label l = item_labels(s).first;
    return l.underline < 0 ? -1 : lower(static_cast<unsigned char>(l.text[static_cast<size_t>(l.underline)]));
}

int width_of(int font, const std::string& t) { return font_text_width(font, t.data(), t.size()); }

void draw_label(const plat_surface& s, int font, int x, int y, const label& l, uint32_t colour) {
    font_draw(font, s, x, y, l.text.data(), l.text.size(), colour);
    if (l.underline < 0) return;
    const size_t u = static_cast<size_t>(l.underline);
    const int ux = x + font_text_width(font, l.text.data(), u);
    const int uw = font_char_width(font, static_cast<unsigned char>(l.text[u]));
    // Two pixels under the baseline where the font has room, else its last row: ascent 10 and
    // height 12 give offset 11.
    const int uy = y + std::min(font_ascent(font) + 2, font_height(font) - 1);
    raster_line(s, ux, uy, ux + uw, uy, colour, raster_op::copy);
}

// Right and bottom edges are excluded, so neighbouring titles that share an edge do not both
// match, and an all-zero rectangle contains nothing.
bool inside(const plat_rect& r, int x, int y) { return x >= r.x0 && x < r.x1 && y >= r.y0 && y < r.y1; }

// ---- Menus

native_menu* find(int menu) {
    if (menu <= 0) return nullptr;
    for (native_menu& m : native_menus.menus)
        if (m.handle == menu) return &m;
    return nullptr;
}

int create(bool bar) {
    native_menu m;
    m.handle = native_menus.next_handle++;
    m.bar = bar;
    native_menus.menus.push_back(std::move(m));
    return native_menus.menus.back().handle;
}

// Null once the bar's window or the bar itself is gone. Title geometry, hit tests and drawing go
// through here, so they need no check of their own.
native_menu* shown_bar() {
    if (!native_find(native_menus.bar_window)) return nullptr;
    return find(native_menus.bar);
}

void touch_if_shown(int menu) {
    if (menu == native_menus.bar || menu == track().menu) native_touch();
}

// Equal texts share one stored copy, and a null text is kept as an empty one.
const char* kept_text(const char* text) { return native_menus.texts.emplace(text ? text : "").first->c_str(); }

// ---- The bar's geometry

bool has_system_box() {
    const native_window* w = native_find(draw_port.main_window);
    return w && !w->system_menu_items.empty();
}

int titles_left() { return (has_system_box() ? system_box_width : 0) + bar_start; }

// Titles follow one another from titles_left. With a system box and text widths 30 and 40, the
// first spans 22 to 66 and the second 66 to 120, padding included.
plat_rect title_rect(int position) {
    const native_menu* bar = shown_bar();
    if (!bar || position < 0 || position >= static_cast<int>(bar->entries.size())) return {0, 0, 0, 0};
    const int font = font_frame();
    int x = titles_left();
    // Needs no end test, because the position was checked against the entry count above.
    for (int i = 0;; ++i) {
        const int w = width_of(font, label_of(bar->entries[static_cast<size_t>(i)].text).text) + 2 * title_pad;
        if (i == position) return {x, 1, x + w, main_menu_bar_height - 1};
        x += w;
    }
}

int title_at(int x, int y) {
    const native_menu* bar = shown_bar();
    if (!bar) return -1;
    for (int i = 0; i < static_cast<int>(bar->entries.size()); ++i)
        if (inside(title_rect(i), x, y)) return i;
    return -1;
}

// Expects a lower-case letter. Entries without a pop-up are passed over, and an entry with no
// underlined letter gives -1, which matches no letter.
int title_with_letter(int letter) {
    const native_menu* bar = shown_bar();
    if (!bar) return -1;
    for (size_t i = 0; i < bar->entries.size(); ++i)
        if (bar->entries[i].popup && mnemonic_of(bar->entries[i].text) == letter) return static_cast<int>(i);
    return -1;
}

// ---- The pop-up's geometry

int item_height(const native_menu_entry& e, int font) { return e.separator ? separator_height : font_height(font) + 4; }

struct popup_layout {
    int width = 0, height = 0;
    std::vector<int> tops;  // each item's top, client coordinates
};

// Stacks the rows from the top border down. With a font height of 12, an item, a separator and an
// item start 0, 16 and 24 pixels below the border. The text columns are as wide as their widest
// entries, so the right-hand parts line up.
popup_layout layout_of(const native_menu& m) {
    const int font = font_frame();
    popup_layout l;
    int left = 0, right = 0, y = border_width;
    for (const native_menu_entry& e : m.entries) {
        l.tops.push_back(y);
        y += item_height(e, font);
        if (e.separator) continue;
        const auto [a, b] = item_labels(e.text);
        left = std::max(left, width_of(font, a.text));
        right = std::max(right, width_of(font, b.text));
    }
    l.width = std::max(min_popup_width, 2 * border_width + check_column + left + (right ? tab_gap + right : 0) + right_pad);
    l.height = y + border_width;
    return l;
}

// Takes screen coordinates. Separators and greyed items are reported like others, so callers must
// filter them; the borders and any point outside give -1.
int item_at(int x, int y) {
    const native_menu* m = find(track().menu);
    const native_window* w = native_find(track().window);
    if (!m || !w || !inside({w->x, w->y, w->x + w->width, w->y + w->height}, x, y)) return -1;
    const popup_layout l = layout_of(*m);
    const int cy = y - w->y, font = font_frame();
    for (size_t i = 0; i < m->entries.size(); ++i)
        if (cy >= l.tops[i] && cy < l.tops[i] + item_height(m->entries[i], font)) return static_cast<int>(i);
    return -1;
}

bool in_popup(int x, int y) {
    const native_window* w = native_find(track().window);
    return w && inside({w->x, w->y, w->x + w->width, w->y + w->height}, x, y);
}

// ---- Drawing

void draw_check(const plat_surface& s, int top, int h, uint32_t colour) {
    const int x = border_width + 4, y = top + h / 2;
    // The same stroke is drawn twice, one pixel apart, to make the mark two pixels thick.
    for (int d = 0; d < 2; ++d) {
        raster_line(s, x, y - 1 + d, x + 3, y + 2 + d, colour, raster_op::copy);
        raster_line(s, x + 3, y + 2 + d, x + 10, y - 5 + d, colour, raster_op::copy);
    }
}

// Redraws the whole pop-up from the tracking record, so menu, window and selection must be set
// before the call. Without a menu or a surface it does nothing.
void paint_popup() {
    const native_menu* m = find(track().menu);
    const plat_surface s = native_client(track().window);
    if (!m || !s.pixels) return;
    const popup_layout l = layout_of(*m);
    const int font = font_frame();
    raster_fill(s, 0, 0, s.width, s.height, face);
    raster_frame(s, 0, 0, s.width, s.height, ink, raster_op::copy);
    for (size_t i = 0; i < m->entries.size(); ++i) {
        const native_menu_entry& e = m->entries[i];
        const int top = l.tops[i], h = item_height(e, font);
        if (e.separator) {
            raster_line(s, border_width + 2, top + 3, s.width - border_width - 2, top + 3, shadow, raster_op::copy);
            raster_line(s, border_width + 2, top + 4, s.width - border_width - 2, top + 4, light, raster_op::copy);
            continue;
        }
        const bool selected = static_cast<int>(i) == track().selected;
        if (selected) raster_fill(s, border_width, top, s.width - 2 * border_width, h, highlight);
        // Grey wins over the selection: a greyed item can be highlighted but keeps its grey text.
        const uint32_t colour = e.grayed ? grey_ink : selected ? highlight_ink : ink;
        const auto [left, right] = item_labels(e.text);
        const int ty = top + 2;
        draw_label(s, font, border_width + check_column, ty, left, colour);
        if (!right.text.empty())
            draw_label(s, font, s.width - border_width - right_pad - width_of(font, right.text), ty, right, colour);
        if (e.checked) draw_check(s, top, h, colour);
    }
    native_touch();
}

void draw_system_box(const plat_surface& f, bool open) {
    const int x = 2, y = 3, w = system_box_width - 4, h = main_menu_bar_height - 7;
    if (open) raster_fill(f, x, y, w, h, highlight);
    raster_frame(f, x, y, w, h, ink, raster_op::copy);
    raster_fill(f, x + 3, y + h / 2 - 1, w - 6, 2, open ? highlight_ink : ink);
}

// ---- Tracking

bool open_blocked() { return message_boxes.open != 0; }

void tell_owner(int owner) {
    native_msg m;
    m.hwnd = owner;
    m.type = msg_type::init_menu;
    native_send(m);
}

// A greyed item counts, so the keyboard can rest on it although choose refuses it. A menu with
// only separators gives -1.
int first_selectable(const native_menu& m) {
    for (size_t i = 0; i < m.entries.size(); ++i)
        if (!m.entries[i].separator) return static_cast<int>(i);
    return -1;
}

// Shows the menu in a window of its own above every other, kept inside the frame.
void show(int menu, int x, int y, bool select_first) {
    const native_menu* m = find(menu);
    if (!m) return;
    const popup_layout l = layout_of(*m);
    const int sw = draw_port.screen_width, sh = draw_port.screen_height;
    native_create_args a;
    a.class_name = menu_window_class;
    a.layer = native_layer::dialog;
    // Shifted left to fit, but not past 0: on a 640-wide screen, a 100-wide menu asked for at 600
    // opens at 540. The next line does the same for the bottom edge.
    a.x = std::max(0, std::min(x, sw - l.width));
    a.y = y + l.height > sh ? std::max(0, sh - l.height) : y;
    a.width = l.width;
    a.height = l.height;
    a.background = face;
    // The record is filled in before paint_popup, which reads everything from it.
    track().menu = menu;
    track().selected = select_first ? first_selectable(*m) : -1;
    track().window = native_create(a);
    paint_popup();
}

// Removes only the window. Kind and owner stay, so switch_title can show another pop-up within the
// same tracking.
void hide_window() {
    if (track().window) native_destroy(track().window);
    track().window = 0;
}

// Moves an open bar menu to another title without sending init_menu again; the owner hears of it
// once per opening.
void switch_title(int position, bool select_first) {
    const native_menu* bar = shown_bar();
    if (!bar || position < 0 || position >= static_cast<int>(bar->entries.size())) return;
    const int popup = bar->entries[static_cast<size_t>(position)].popup;
    // Tested before the old window is hidden, so a title whose pop-up is gone leaves the current
    // menu on screen.
    if (!find(popup)) return;
    hide_window();
    track().title = position;
    show(popup, title_rect(position).x0, main_menu_bar_height, select_first);
    native_touch();
}

void select(int position) {
    if (position == track().selected) return;
    track().selected = position;
    paint_popup();
}

void move_selection(int step) {
    const native_menu* m = find(track().menu);
    if (!m || m->entries.empty()) return;
    const int n = static_cast<int>(m->entries.size());
    // With nothing selected, the start lies just outside the list: among three items, down goes
    // from -1 to 0 and up from 3 to 2.
    int p = track().selected < 0 ? (step > 0 ? -1 : n) : track().selected;
    for (int i = 0; i < n; ++i) {
        // The second remainder is needed because C++ gives -1 % 3 as -1; adding 3 wraps it to 2.
        // The loop makes at most n steps, so a menu of separators ends without a change.
        p = ((p + step) % n + n) % n;
        if (!m->entries[static_cast<size_t>(p)].separator) return select(p);
    }
}

// A greyed item or a separator is never chosen; the menu stays open.
bool choose(int position) {
    const native_menu_entry* e = native_menu_entry_at(track().menu, position);
    if (!e || e->separator || e->grayed) return false;
    native_msg m;
    m.hwnd = track().owner;
    // The two kinds differ only in the message type; the command number travels in the same field.
    m.type = track().kind == menu_track_kind::bar ? msg_type::command : msg_type::system_command;
    m.a = e->command;
    // The message must be complete by now: closing clears the tracking record and destroys a
    // system menu's copy, which the entry pointer refers to.
    native_menu_close();
    native_post(std::move(m));
    return true;
}

// The corner where a window's system menu opens from the keyboard: below its caption, at its left.
void system_corner(int hwnd, int& x, int& y) {
    const native_window* w = native_find(hwnd);
    // The main window, or a handle that names nothing, uses the left end of the screen just under
    // the menu bar.
    if (!w || w->layer == native_layer::main) {
        x = 0;
        y = main_menu_bar_height;
        return;
    }
    x = native_outer_rect(*w).x0;
    y = w->y;
}

bool is_letter_or_digit(uint8_t key) { return (key >= key_a && key <= key_z) || (key >= key_0 && key <= key_9); }

// Inside the pop-up the selection follows the pointer, and separators and borders clear it. Over
// another title of an open bar the menu switches; over the open title the selection stays, and
// elsewhere it is cleared.
void hover(int x, int y) {
    if (in_popup(x, y)) {
        const int p = item_at(x, y);
        const native_menu_entry* e = native_menu_entry_at(track().menu, p);
        return select(e && !e->separator ? p : -1);
    }
    if (track().kind == menu_track_kind::bar) {
        const int t = title_at(x, y);
        if (t >= 0 && t != track().title) return switch_title(t, false);
        if (t >= 0) return;
    }
    select(-1);
}

void press(int x, int y) {
    // A press inside the pop-up does nothing yet; the release chooses, so the user can press,
    // slide to another item and let go there.
    if (in_popup(x, y)) return;
    const int t = title_at(x, y);
    const bool on_box = has_system_box() && inside(native_menu_system_box(), x, y);
    const bool bar_open = track().kind == menu_track_kind::bar;
    // Read before the menu closes, because closing wipes the record. It makes a second press on
    // the system box close the menu instead of opening it again.
    const bool main_system_open = track().kind == menu_track_kind::system && track().owner == draw_port.main_window;
    if (t >= 0 && bar_open) {
        if (t == track().title) return native_menu_close();
        return switch_title(t, false);
    }
    native_menu_close();
    // A press on another opener starts a new menu, which is told to its owner again.
    if (t >= 0) native_menu_open_title(t, false);
    if (on_box && !main_system_open) native_menu_open_system(draw_port.main_window, 0, main_menu_bar_height, false);
}

void key(uint8_t k) {
    const native_menu* m = find(track().menu);
    switch (k) {
    case key_escape: return native_menu_close();
    case key_up: return move_selection(-1);
    case key_down: return move_selection(1);
    case key_left:
    case key_right:
        if (track().kind == menu_track_kind::bar) {
            const native_menu* bar = shown_bar();
            const int n = bar ? static_cast<int>(bar->entries.size()) : 0;
            // Wraps at both ends: with three titles, left from title 0 gives (-1 % 3 + 3) % 3 = 2.
            if (n > 0) switch_title(((track().title + (k == key_right ? 1 : -1)) % n + n) % n, true);
        }
        return;
    case key_return:
        if (track().selected >= 0) choose(track().selected);
        return;
    default: break;
    }
    if (!m || !is_letter_or_digit(k)) return;
    const int letter = lower(k);
    for (size_t i = 0; i < m->entries.size(); ++i)
        if (!m->entries[i].separator && mnemonic_of(m->entries[i].text) == letter) {
            // When choose succeeds, m may point to a destroyed copy, so the loop must not go on.
            // When it refuses a greyed item, the menu is unchanged and the item is just selected.
            if (!choose(static_cast<int>(i))) select(static_cast<int>(i));
            return;
        }
    // A letter that no item of the open pop-up uses may still name another title of the bar.
    if (track().kind == menu_track_kind::bar) {
        const int t = title_with_letter(letter);
        if (t >= 0 && t != track().title) switch_title(t, true);
    }
}

void note_modifiers(const raw_event& e) {
    const bool down = e.kind == raw_kind::key_down;
    if (e.key == key_alt || e.key == key_left_alt || e.key == key_right_alt) native_menus.alt = down;
    if (e.key == key_ctrl || e.key == key_left_ctrl || e.key == key_right_ctrl) native_menus.ctrl = down;
}

// Returns true only when the event is used up. A press on an empty stretch of the bar, or Alt with
// a letter that no title has, gives false and goes on as ordinary input.
bool route_closed(const raw_event& e, int x, int y) {
    if (open_blocked()) return false;
    if (e.kind == raw_kind::button_down && e.button == 1) {
        if (native_hit_test(x, y).area != hit_area::menu_bar) return false;
        if (has_system_box() && inside(native_menu_system_box(), x, y))
            return native_menu_open_system(draw_port.main_window, 0, main_menu_bar_height, false);
        const int t = title_at(x, y);
        return t >= 0 && native_menu_open_title(t, false);
    }
    // A caption's system menu opens at the pointer when the right button goes up, so that the release does
    // not choose the item under it.
    if ((e.kind == raw_kind::button_down || e.kind == raw_kind::button_up) && e.button == 3) {
        const native_hit hit = native_hit_test(x, y);
        if (hit.area != hit_area::caption) return false;
        // The press is swallowed even though nothing opens until the release, so the window below
        // gets no message for it.
        return e.kind == raw_kind::button_down || native_menu_open_system(hit.handle, x, y, false);
    }
    if (e.kind == raw_kind::button_down || e.kind == raw_kind::button_up) return false;
    // Alt must be held without Ctrl, since both together are used for typing a key's third
    // character.
    if (e.kind != raw_kind::key_down || !native_menus.alt || native_menus.ctrl) return false;
    if (e.key == key_space) {
        const int hwnd = native_find(compositor.focus) ? compositor.focus : draw_port.main_window;
        int cx = 0, cy = 0;
        system_corner(hwnd, cx, cy);
        return native_menu_open_system(hwnd, cx, cy, true);
    }
    if (!is_letter_or_digit(e.key)) return false;
    const int t = title_with_letter(lower(e.key));
    return t >= 0 && native_menu_open_title(t, true);
}

} // namespace

// ---- Menus

int native_menu_create_bar() { return create(true); }
int native_menu_create_popup() { return create(false); }

native_menu* native_menu_find(int menu) { return find(menu); }

// Destroying a bar also destroys the pop-ups its titles refer to. An open menu that depends on the
// handle is closed first.
void native_menu_destroy(int menu) {
    native_menu* m = find(menu);
    if (!m) return;
    if (native_menu_is_open() && (track().menu == menu || (m->bar && track().kind == menu_track_kind::bar &&
                                                           native_menus.bar == menu)))
        native_menu_close();
    // Looked up again because closing destroys the copy behind a system menu, which can be this
    // very menu.
    m = find(menu);
    if (!m) return;
    // The handles are copied out first: erasing frees the entries and shifts later menus, which
    // leaves m unusable.
    std::vector<int> popups;
    if (m->bar)
        for (const native_menu_entry& e : m->entries)
            if (e.popup) popups.push_back(e.popup);
    native_menus.menus.erase(native_menus.menus.begin() + (m - native_menus.menus.data()));
    if (native_menus.bar == menu) {
        native_menus.bar = 0;
        native_touch();
    }
    for (const int p : popups) native_menu_destroy(p);
}

bool native_menu_append(int menu, int command, const char* text) {
    native_menu* m = find(menu);
    // Bars are refused here; their titles come only from native_menu_insert_popup.
    if (!m || m->bar) return false;
    native_menu_entry e;
    e.text = text ? text : "";
    e.command = command;
    m->entries.push_back(std::move(e));
    touch_if_shown(menu);
    return true;
}

bool native_menu_append_separator(int menu) {
    native_menu* m = find(menu);
    if (!m || m->bar) return false;
    native_menu_entry e;
    e.separator = true;
    m->entries.push_back(std::move(e));
    touch_if_shown(menu);
    return true;
}

bool native_menu_insert_popup(int bar, int position, int popup, const char* title) {
    native_menu* b = find(bar);
    const native_menu* p = find(popup);
    if (!b || !b->bar || !p || p->bar) return false;
    native_menu_entry e;
    e.text = title ? title : "";
    e.popup = popup;
    // Positions outside the range are pulled in: with three titles, -5 inserts at the front and 10
    // at the end.
    const size_t at = position < 0 ? 0 : std::min(static_cast<size_t>(position), b->entries.size());
    b->entries.insert(b->entries.begin() + static_cast<ptrdiff_t>(at), std::move(e));
    touch_if_shown(bar);
    return true;
}

int native_menu_count(int menu) {
    const native_menu* m = find(menu);
    return m ? static_cast<int>(m->entries.size()) : -1;
}

const native_menu_entry* native_menu_entry_at(int menu, int position) {
    const native_menu* m = find(menu);
    if (!m || position < 0 || position >= static_cast<int>(m->entries.size())) return nullptr;
    return &m->entries[static_cast<size_t>(position)];
}

bool native_menu_enable_at(int menu, int position, bool on) {
    native_menu* m = find(menu);
    if (!m || position < 0 || position >= static_cast<int>(m->entries.size())) return false;
    m->entries[static_cast<size_t>(position)].grayed = !on;
    // An open pop-up has its own surface, so it must be repainted for the new state to show.
    if (menu == track().menu) paint_popup();
    touch_if_shown(menu);
    return true;
}

bool native_menu_check(int menu, int command, bool on) {
    native_menu* m = find(menu);
    if (!m) return false;
    for (native_menu_entry& e : m->entries)
        if (!e.separator && !e.popup && e.command == command) {
            e.checked = on;
            if (menu == track().menu) paint_popup();
            return true;
        }
    return false;
}

int native_menu_bar_of(int hwnd) {
    // The first test keeps a zero handle from matching a bar window that is zero as well.
    return hwnd && hwnd == native_menus.bar_window && find(native_menus.bar) ? native_menus.bar : 0;
}

void native_menu_set_bar(int hwnd, int bar) {
    // The open title belongs to the bar being replaced. An open system menu does not depend on it
    // and stays.
    if (track().kind == menu_track_kind::bar) native_menu_close();
    native_menus.bar_window = hwnd;
    // A handle that is missing or names a pop-up stores 0, which leaves the window without a bar.
    native_menus.bar = find(bar) && find(bar)->bar ? bar : 0;
    native_touch();
}

void native_menu_draw_bar(int hwnd) {
    if (hwnd == native_menus.bar_window || hwnd == draw_port.main_window) native_touch();
}

// ---- System menus

bool native_system_menu_delete(int hwnd, int command) {
    native_window* w = native_find(hwnd);
    // Command 0 marks a separator in these lists, so separators can be removed only by position.
    if (!w || command == 0) return false;
    auto it = std::find_if(w->system_menu_items.begin(), w->system_menu_items.end(),
                           [&](const native_menu_item& i) { return i.command == command; });
    if (it == w->system_menu_items.end()) return false;
    w->system_menu_items.erase(it);
    native_touch();
    return true;
}

bool native_system_menu_delete_at(int hwnd, int position) {
    native_window* w = native_find(hwnd);
    if (!w || position < 0 || position >= static_cast<int>(w->system_menu_items.size())) return false;
    w->system_menu_items.erase(w->system_menu_items.begin() + position);
    native_touch();
    return true;
}

bool native_system_menu_append(int hwnd, int command, const char* text) {
    native_window* w = native_find(hwnd);
    if (!w) return false;
    // The item holds a pointer rather than a string, so the text is put into the shared store and
    // the caller's buffer need not outlive the call.
    w->system_menu_items.push_back({command, command == 0 ? "" : kept_text(text)});
    native_touch();
    return true;
}

// ---- Drawing the bar

void native_menu_compose_bar(const plat_surface& f) {
    raster_fill(f, 0, 0, f.width, main_menu_bar_height, face);
    raster_line(f, 0, main_menu_bar_height - 1, f.width, main_menu_bar_height - 1, shadow, raster_op::copy);
    if (has_system_box())
        draw_system_box(f, track().kind == menu_track_kind::system && track().owner == draw_port.main_window &&
                               track().window);
    const native_menu* bar = shown_bar();
    if (!bar) return;
    const int font = font_frame();
    const int ty = (main_menu_bar_height - font_height(font)) / 2;
    for (size_t i = 0; i < bar->entries.size(); ++i) {
        const plat_rect r = title_rect(static_cast<int>(i));
        const bool open = track().kind == menu_track_kind::bar && track().title == static_cast<int>(i);
        if (open) raster_fill(f, r.x0, r.y0, r.x1 - r.x0, r.y1 - r.y0, highlight);
        draw_label(f, font, r.x0 + title_pad, ty, label_of(bar->entries[i].text), open ? highlight_ink : ink);
    }
}

// ---- Input and tracking

bool native_menu_route(const raw_event& e, int x, int y) {
    // Noted before anything else, so Alt and Ctrl stay current even when their keys are pressed or
    // released while a menu is open.
    if (e.kind == raw_kind::key_down || e.kind == raw_kind::key_up) note_modifiers(e);
    if (!native_menu_is_open()) return route_closed(e, x, y);
    // The owner or the menu may have gone meanwhile.
    if (!native_find(track().owner) || !find(track().menu) || !native_find(track().window)) {
        native_menu_close();
        return false;
    }
    switch (e.kind) {
    case raw_kind::pointer_move: hover(x, y); return true;
    case raw_kind::button_down: press(x, y); return true;
    case raw_kind::button_up:
        // Only a release inside the pop-up chooses. The release of the click that opened a title
        // falls outside it and leaves the menu open.
        if (in_popup(x, y)) choose(item_at(x, y));
        return true;
    case raw_kind::key_down: key(e.key); return true;
    case raw_kind::text: return true;
    // Key releases pass through, so a key that was already down when the menu opened still gets
    // its key_up message.
    case raw_kind::key_up:
    case raw_kind::drop: return false;
    case raw_kind::frame_close:
    case raw_kind::activation:
    // These concern the whole program: the menu closes, and the event still goes on to become a
    // message.
    case raw_kind::session_end: native_menu_close(); return false;
    }
    return false;
}

bool native_menu_open_title(int position, bool select_first) {
    if (open_blocked()) return false;
    if (native_menu_is_open()) native_menu_close();
    const int owner = native_menus.bar_window;
    // Checked before the owner is told, so a position without a title causes no init_menu.
    if (!shown_bar() || !native_menu_entry_at(native_menus.bar, position)) return false;
    tell_owner(owner);
    // The owner may have changed the bar while it was told.
    const native_menu_entry* e = native_menu_entry_at(native_menus.bar, position);
    // The last test covers an owner that opened a menu itself while handling init_menu; that menu
    // is kept.
    if (!shown_bar() || !e || !find(e->popup) || native_menu_is_open()) return false;
    track().kind = menu_track_kind::bar;
    track().owner = owner;
    switch_title(position, select_first);
    return true;
}

bool native_menu_open_system(int hwnd, int x, int y, bool select_first) {
    if (open_blocked()) return false;
    if (native_menu_is_open()) native_menu_close();
    const native_window* w = native_find(hwnd);
    if (!w || w->system_menu_items.empty()) return false;
    tell_owner(hwnd);
    // The window is looked up again, because the handler of init_menu may have destroyed it or
    // emptied its menu.
    w = native_find(hwnd);
    if (!w || w->system_menu_items.empty() || native_menu_is_open()) return false;
    // A copy of the items as they are now, shown as any other menu.
    const int copy = create(false);
    for (const native_menu_item& i : w->system_menu_items) {
        if (i.command == 0)
            native_menu_append_separator(copy);
        else
            native_menu_append(copy, i.command, i.text);
    }
    track().kind = menu_track_kind::system;
    track().owner = hwnd;
    // No bar title belongs to a system menu, and -1 matches none.
    track().title = -1;
    show(copy, x, y, select_first);
    native_touch();
    return true;
}

void native_menu_close() {
    if (!native_menu_is_open()) return;
    const menu_tracking closing = track();
    // The record is cleared before anything is destroyed. native_menu_destroy then finds no open
    // menu and does not call back into this function.
    track() = menu_tracking{};
    if (closing.window) native_destroy(closing.window);
    if (closing.kind == menu_track_kind::system) native_menu_destroy(closing.menu);
    native_touch();
}

bool native_menu_is_open() { return track().kind != menu_track_kind::none; }

plat_rect native_menu_title_rect(int position) { return title_rect(position); }

// Starts at the screen corner and is larger than the drawn box, so clicks at the very edge count
// too.
plat_rect native_menu_system_box() {
    if (!has_system_box()) return {0, 0, 0, 0};
    return {0, 0, system_box_width, main_menu_bar_height - 1};
}

// The full row between the side borders, in screen coordinates, separators included. With no
// pop-up open or a position out of range, all edges are zero.
plat_rect native_menu_item_rect(int position) {
    const native_menu* m = find(track().menu);
    const native_window* w = native_find(track().window);
    if (!m || !w || position < 0 || position >= static_cast<int>(m->entries.size())) return {0, 0, 0, 0};
    const popup_layout l = layout_of(*m);
    const int top = w->y + l.tops[static_cast<size_t>(position)];
    return {w->x + border_width, top, w->x + w->width - border_width,
            top + item_height(m->entries[static_cast<size_t>(position)], font_frame())};
}

// Handles are never given twice, so that a handle kept from before the reset names nothing.
void native_menu_reset() {
    const int next = native_menus.next_handle;
    native_menus = native_menu_state{};
    native_menus.next_handle = next;
}
