/*
 * Parses a language's menu file into linked menu and item records, builds native menus from them
 * and keeps the enabled and checked state by command number. Reading goes from the file level to
 * menu blocks to item blocks, and an error at any depth leaves through an exception caught in
 * menu_load. The first load only reads, so the caller must build afterwards; a reload also builds,
 * draws and applies the kept state. Records and texts live in the global menus until the next
 * load, which invalidates every pointer to them.
 */
#include "ui/menus.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "core/messages.h"
#include "core/program.h"
#include "core/text_scanner.h"
#include "ui/keyword_lookup.h"
#include "ui/platform/draw_port.h"
#include "ui/platform/native_menu.h"

std::array<menu_shortcut, menu_shortcut_count> menu_shortcut_table{};
char about_menu_text[256] = "";
menu_state menus;

namespace {

constexpr int alert_unknown_word = 66;
constexpr int alert_quoting = 67;
constexpr int alert_misplaced = 68;

constexpr int shown_text_max = 63;     // the longest text built for display
constexpr int short_cut_name_shown = 7;  // what the menus show of a short-cut name

// Each reader's switch accepts only the keywords of its own level: any other known one is reported
// as misplaced, and -1 from keyword_lookup as unknown.
enum menu_keyword : int {
    kw_close = 0,
    kw_open = 1,
    kw_menu = 2,
    kw_checkable = 3,
    kw_help = 4,
    kw_separating_line = 5,
    kw_select_key = 6,
    kw_function = 7,
    kw_sub_menu = 8,
    kw_stay_open = 9,
    kw_short_cut_name = 10,
    kw_short_cut_key = 11,
    kw_menus_type = 12,
    kw_check_mark = 13,
    kw_menu_pomme = 14,
    kw_id = 15,
};

// Looked up by prefix in this order: "menu_pomme" and "menus_type" before "menu".
constexpr keyword_row menu_keywords[] = {
    {kw_close, "}"},
    {kw_open, "{"},
    {kw_menus_type, "menus_type"},
    {kw_menu_pomme, "menu_pomme"},
    {kw_menu, "menu"},
    {kw_checkable, "checkable"},
    {kw_help, "help"},
    {kw_separating_line, "separating_line"},
    {kw_select_key, "select_key"},
    {kw_function, "function"},
    {kw_sub_menu, "sub_menu"},
    {kw_stay_open, "stay_open"},
    {kw_short_cut_name, "short_cut_name"},
    {kw_short_cut_key, "short_cut_key"},
    {kw_check_mark, "check_mark"},
    {kw_id, "id"},
    {-1, nullptr},
};

// Thrown when a fatal end was already under way and err_fatal returned: the read stops all the same.
struct menu_read_stopped {};

// The throw keeps the noreturn promise even if err_fatal comes back, so callers and switch cases
// need no return or break after an alert.
[[noreturn]] void menu_fatal(const char* text) {
    err_fatal(text);
    throw menu_read_stopped{};
}

struct menu_word {
    char text[256];
    bool quoted;
    int line;  // where the word begins
};

// Peeking first skips the blanks, so scan_line is the line of the word itself and not that of the
// blank lines before it.
menu_word read_word() {
    menu_word w;
    scan_peek_nonblank();
    w.line = scan_line;
    w.quoted = scan_word(w.text) != 0;
    return w;
}

[[noreturn]] void word_alert(int alert, const char* word, int line) {
    err_format(alert, menus.file_name, word, line);
    menu_fatal(msg_buffer);
}

[[noreturn]] void word_alert(int alert, const menu_word& w) { word_alert(alert, w.text, w.line); }

menu_word read_quoted() {
    menu_word w = read_word();
    if (!w.quoted) word_alert(alert_quoting, w);
    return w;
}

// The "{" that opens a block, after blanks and comments.
void read_open_brace() {
    const int c = scan_next_nonblank();
    if (c == '{') return;
    const char found[2] = {static_cast<char>(c), 0};
    word_alert(alert_misplaced, found, scan_line);
}

// ---- The arena

void arena_take(int32_t bytes) {
    // Comparing with what is left avoids a sum that could overflow. With a size of 5000 and 4900
    // used, 100 bytes still fit and 101 end the program.
    if (bytes > g_profile.menu_arena_size - menus.arena_used) menu_fatal("MENU_BUFFER_SIZE too small");
    menus.arena_used += bytes;
}

// The returned pointer stays valid until arena_restart, because the block gets its full size there
// and is never grown while texts are added.
const char* arena_text(const char* text) {
    const size_t n = std::strlen(text) + 1;
    arena_take(static_cast<int32_t>(n));
    // Texts never take more of the block than the bytes counted.
    char* at = menus.menu_arena.data() + menus.texts_used;
    std::memcpy(at, text, n);
    menus.texts_used += static_cast<int32_t>(n);
    return at;
}

// Destroys every record and text, so the list heads in menus must not be followed afterwards until
// they are set again; menu_load clears them just before.
void arena_restart() {
    menus.menu_records.clear();
    menus.item_records.clear();
    menus.arena_used = 0;
    menus.texts_used = 0;
    menus.menu_arena.assign(static_cast<size_t>(std::max(0, g_profile.menu_arena_size)), 0);
}

// A deque keeps its elements in place when it grows at the end, so the pointers that link the
// records stay good as more are added.
menu_rec* new_menu() {
    arena_take(menu_record_bytes);
    return &menus.menu_records.emplace_back();
}

menu_item* new_item() {
    arena_take(menu_item_bytes);
    return &menus.item_records.emplace_back();
}

// Walks to the last link so that items keep the order of the file. Separators are appended and
// counted like other items.
void append_item(menu_rec* menu, menu_item* item) {
    menu_item** at = &menu->first_item;
    while (*at) at = &(*at)->next;
    *at = item;
    ++menu->item_count;
}

int lower(int c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c; }

// select_key n underlines the n-th character when there is one; other values change nothing.
void select_key(const char* text, int& pos, int& letter) {
    // For "Open", 2 gives position 1 and letter 'p', while 5 is ignored. The number is consumed
    // either way, so reading goes on behind it.
    const int n = scan_int();
    if (n < 1 || static_cast<size_t>(n) > std::strlen(text)) return;
    pos = n - 1;
    // Without the cast, a character above 127 could come out negative where char is signed, and
    // 0xFF would equal the -1 that means no letter.
    letter = lower(static_cast<unsigned char>(text[pos]));
}

// Keeps at most size - 1 characters and always terminates. The size must be at least 1, or the
// subtraction would wrap.
void copy_cut(char* out, size_t size, const char* text) {
    const size_t n = std::min(std::strlen(text), size - 1);
    std::memcpy(out, text, n);
    out[n] = 0;
}

// ---- Reading

void read_item_block(menu_rec* menu, const menu_word& text) {
    // The item is counted and filled at once but joins the menu only at its closing brace.
    menu_item* item = new_item();
    item->text = arena_text(text.text);
    read_open_brace();
    for (;;) {
        const menu_word w = read_word();
        if (w.quoted) word_alert(alert_quoting, w);
        switch (keyword_lookup(w.text, menu_keywords)) {
        case kw_close: return append_item(menu, item);
        case kw_checkable: item->flags |= menu_flag_checkable; break;
        case kw_help: item->help = arena_text(read_quoted().text); break;
        case kw_select_key: select_key(item->text, item->underline_pos, item->underline_letter); break;
        case kw_function: item->command = scan_int(); break;
        case kw_sub_menu: {
            const menu_word name = read_word();
            // The search holds the address of the link and not the record, so the first and a
            // later sub-menu are unlinked in the same way. Titles must match exactly, and the
            // sub-menu must stand earlier in the file than the item naming it.
            menu_rec** at = &menus.named_sub_menus;
            while (*at && std::strcmp((*at)->title, name.text) != 0) at = &(*at)->next;
            if (!*at) {
                const std::array<msg_arg, 3> args{msg_arg(name.text), msg_arg(menus.file_name), msg_arg(name.line)};
                char out[msg_buffer_size];
                msg_format_into(out, sizeof out, "Sub menu '%s' not found on file '%s',line %d.\n", args);
                menu_fatal(out);
            }
            // The pointer is saved before the link is overwritten. Since the sub-menu leaves the
            // list, a second item naming it gets the not found error, unless another of that title
            // remains.
            item->sub_menu = *at;
            *at = (*at)->next;
            item->sub_menu->next = nullptr;
            break;
        }
        // The installer accepts it without effect.
        case kw_stay_open:
            if (!g_profile.installer) item->flags |= menu_flag_stay_open;
            break;
        case kw_short_cut_name: copy_cut(item->short_cut_name, sizeof item->short_cut_name, read_word().text); break;
        case kw_short_cut_key: {
            const menu_word key = read_word();
            // An empty word leaves the key as it was; of a longer one the first two characters are
            // kept.
            if (key.text[0]) copy_cut(item->short_cut_key, sizeof item->short_cut_key, key.text);
            break;
        }
        case -1: word_alert(alert_unknown_word, w);
        default: word_alert(alert_misplaced, w);
        }
    }
}

// Serves both menu and sub_menu blocks. After the title, a quoted word opens an item and an
// unquoted one is a keyword of the menu. The result is not linked anywhere yet: read_menu_file
// puts it in the bar or among the named sub-menus.
menu_rec* read_menu_block() {
    menu_rec* menu = new_menu();
    menu->title = arena_text(read_quoted().text);
    read_open_brace();
    for (;;) {
        const menu_word w = read_word();
        if (w.quoted) {
            read_item_block(menu, w);
            continue;
        }
        const int code = keyword_lookup(w.text, menu_keywords);
        if (code == kw_close) break;
        switch (code) {
        case kw_checkable: menu->flags |= menu_flag_checkable; break;
        case kw_help: menu->help = arena_text(read_quoted().text); break;
        case kw_separating_line: {
            menu_item* sep = new_item();
            sep->flags = menu_flag_separator;
            append_item(menu, sep);
            break;
        }
        case kw_select_key: select_key(menu->title, menu->underline_pos, menu->underline_letter); break;
        case kw_function: menu->command = scan_int(); break;
        case kw_id: menu->id = scan_int(); break;
        case -1: word_alert(alert_unknown_word, w);
        default: word_alert(alert_misplaced, w);
        }
    }
    // A missing id, or one of 0 or less, gets the next automatic number: 256, then 257. The
    // counter is not reset by a reload, so numbering goes on from there.
    if (menu->id <= 0) menu->id = menus.next_menu_id++;
    return menu;
}

void read_menu_file() {
    menu_rec** bar_end = &menus.menu_bar;
    for (;;) {
        // Only blanks and comments may remain at the end.
        scan_end_ok = 1;
        const int c = scan_peek_nonblank();
        // The end of the file is acceptable only here between blocks, so the permission is
        // withdrawn before the next word is read.
        scan_end_ok = 0;
        if (c == -1) return;
        const menu_word w = read_word();
        if (w.quoted) word_alert(alert_quoting, w);
        switch (keyword_lookup(w.text, menu_keywords)) {
        case kw_menu: {
            menu_rec* menu = read_menu_block();
            *bar_end = menu;
            bar_end = &menu->next;
            break;
        }
        case kw_sub_menu: {
            menu_rec* menu = read_menu_block();
            // Sub-menus go in at the front, so of two with the same title the later one is found
            // first.
            menu->next = menus.named_sub_menus;
            menus.named_sub_menus = menu;
            break;
        }
        // The values of this keyword and the next are read only to get past them.
        case kw_menus_type: scan_int(); break;
        case kw_check_mark: read_quoted(); break;
        // A file without this keyword leaves the text of the earlier load in place.
        case kw_menu_pomme: copy_cut(about_menu_text, sizeof about_menu_text, read_quoted().text); break;
        case -1: word_alert(alert_unknown_word, w);
        default: word_alert(alert_misplaced, w);
        }
    }
}

// ---- Sets

void set_put(menu_command_set& set, int command, bool on) {
    // Numbers outside 0 to 999, such as the -1 of an item without a command, are ignored. Command
    // 10 is bit 2 of byte 1, mask 4.
    if (command < 0 || command >= menu_command_count) return;
    const uint8_t bit = static_cast<uint8_t>(1u << (command % 8));
    uint8_t& byte = set[static_cast<size_t>(command / 8)];
    byte = on ? static_cast<uint8_t>(byte | bit) : static_cast<uint8_t>(byte & ~bit);
}

void set_flag(int& flags, int flag, int on) { flags = on ? flags | flag : flags & ~flag; }

// The main window's bar, made when it has none yet.
int main_bar() {
    const int main = draw_port.main_window;
    int bar = native_menu_bar_of(main);
    if (!bar) {
        bar = native_menu_create_bar();
        native_menu_set_bar(main, bar);
    }
    return bar;
}

// The window gets its new bar before the old one is destroyed, so it never refers to a destroyed
// bar.
void replace_bar() {
    const int main = draw_port.main_window;
    const int old = native_menu_bar_of(main);
    native_menu_set_bar(main, native_menu_create_bar());
    native_menu_destroy(old);
}

// The state kept for every command, shown on the menus just built.
void apply_kept_state() {
    for (int c = 0; c < menu_command_count; ++c) {
        const bool enabled = menu_set_has(menus.menu_enabled_set, c);
        // A command neither enabled nor recorded is skipped and stays as built; one recorded but
        // not enabled is marked disabled.
        if (!enabled && !menu_set_has(menus.recorded_set, c)) continue;
        for (menu_rec* m = menus.menu_bar; m; m = m->next) menu_mark(m, c, enabled ? 1 : 0);
    }
    // Only set checks need applying, because freshly read items start unchecked.
    for (int c = 0; c < menu_command_count; ++c)
        if (menu_set_has(menus.menu_checked_set, c)) menu_check(c, 1);
}

std::string shown_with_underline(const char* text, int pos) {
    std::string s(text);
    if (pos >= 0 && static_cast<size_t>(pos) <= s.size()) s.insert(static_cast<size_t>(pos), 1, '&');
    return s;
}

// Texts built for display are cut to what the menus show.
std::string cut_shown(std::string s) {
    // The cut comes after the '&', tab and short-cut name are added, so they count towards the 63
    // and the end of the name is lost first.
    if (s.size() > shown_text_max) s.resize(shown_text_max);
    return s;
}

} // namespace

bool menu_set_has(const menu_command_set& set, int command) {
    if (command < 0 || command >= menu_command_count) return false;
    return (set[static_cast<size_t>(command / 8)] >> (command % 8)) & 1;
}

void menu_load(int language) {
    // Until a first load has succeeded in opening its file, each call clears the sets, so state
    // recorded before it is lost. Later loads keep them for apply_kept_state.
    if (!menus.exists) {
        menus.menu_enabled_set.fill(0);
        menus.menu_checked_set.fill(0);
        menus.recorded_set.fill(0);
    }
    const std::string name = std::string(g_profile.resource_prefix) + std::to_string(language) + ".mnu";
    // Noted now because the read below sets exists, which would make a first load look like a
    // reload.
    const bool reload = menus.exists;
    bool opened = false;
    try {
        // There are two ways to fail: scan_guarded returns false when the scanner stopped the
        // read, while a file that does not open returns normally and leaves opened false.
        const bool read = scan_guarded([&] {
            if (!scan_open(name.c_str())) return;
            opened = true;
            // The old bar and records are given up only once the new file is open.
            if (reload) replace_bar();
            menus.menu_bar = nullptr;
            menus.named_sub_menus = nullptr;
            arena_restart();
            menus.exists = true;
            // Set before reading starts, since the alerts quote this name.
            copy_cut(menus.file_name, sizeof menus.file_name, name.c_str());
            read_menu_file();
        });
        // The scanner's own alert has gone to the error file.
        if (!read) menu_fatal(nullptr);
        if (!opened) {
            const std::array<msg_arg, 1> args{msg_arg(name)};
            char text[msg_buffer_size];
            msg_format_into(text, sizeof text, "\nSORRY, cannot find or use '%s'!\n", args);
            menu_fatal(text);
        }
    } catch (const menu_read_stopped&) {
        return;
    }
    if (!reload) return;
    // Building comes first because the kept state is applied through the native handles it
    // creates.
    menu_build();
    native_menu_draw_bar(draw_port.main_window);
    apply_kept_state();
}

void menu_build() {
    const int bar = main_bar();
    size_t shortcuts = 0;
    int bar_position = 1;
    for (menu_rec* m = menus.menu_bar; m; m = m->next, ++bar_position) {
        m->native = native_menu_create_popup();
        int position = 1;
        for (menu_item* it = m->first_item; it; it = it->next, ++position) {
            // Counts from 1 and includes separators, whereas menu_mark passes positions from 0 to
            // the native layer.
            it->position = position;
            if (it->flags & menu_flag_separator) {
                native_menu_append_separator(m->native);
                continue;
            }
            // Without a select_key the text is appended unchanged: no short-cut name is shown and
            // no table entry is written, even if the item has a key.
            if (it->underline_letter == -1) {
                native_menu_append(m->native, it->command, it->text);
                continue;
            }
            // The underline goes in first, as its position refers to the bare text. "Save" with
            // position 0 and the name "Ctrl+S" becomes "&Save", a tab and "Ctrl+S"; an
            // eight-character name loses its last character.
            std::string shown = shown_with_underline(it->text, it->underline_pos);
            shown += '\t';
            shown.append(it->short_cut_name, strnlen(it->short_cut_name, short_cut_name_shown));
            // The second character of the key text is the one stored, so "^S" gives 'S' and an
            // empty key gives 0. When all 64 entries are taken, further items still appear in the
            // menu but get no entry.
            if (shortcuts < menu_shortcut_table.size()) menu_shortcut_table[shortcuts++] = {it->short_cut_key[1], it->command};
            native_menu_append(m->native, it->command, cut_shown(std::move(shown)).c_str());
        }
        const std::string title =
            m->underline_pos >= 0 ? cut_shown(shown_with_underline(m->title, m->underline_pos)) : std::string(m->title);
        native_menu_insert_popup(bar, bar_position, m->native, title.c_str());
    }
    // Entries of an earlier build that this one did not write would still dispatch their commands.
    for (size_t i = shortcuts; i < menu_shortcut_table.size(); ++i) menu_shortcut_table[i] = {};
}

void menu_build_and_draw() {
    menu_build();
    native_menu_draw_bar(draw_port.main_window);
}

// Sets the enabled flag on the menu and its items, going into sub-menus, with -1 matching
// everything. It leaves the kept sets alone; the callers record there.
int menu_mark(menu_rec* menu, int command, int on) {
    if (!menu) return 0;
    int matched = 0;
    if (menu->command == command || command == -1) {
        set_flag(menu->flags, menu_flag_enabled, on);
        matched = 1;
    }
    int position = 0;
    // The position advances over separators too, though they are never marked, so that it stays in
    // step with the native menu.
    for (menu_item* it = menu->first_item; it; it = it->next, ++position) {
        if (it->sub_menu) menu_mark(it->sub_menu, command, on);
        if ((it->command == command || command == -1) && !(it->flags & menu_flag_separator)) {
            set_flag(it->flags, menu_flag_enabled, on);
            native_menu_enable_at(menu->native, position, on != 0);
            matched = 1;
        }
    }
    return matched;
}

// The state is recorded even when no menu carries the command, so a reload can apply it. -1 marks
// every item but lies outside the sets and records nothing; menu_enable_all does both.
int menu_enable(int command, int on) {
    set_put(menus.menu_enabled_set, command, on != 0);
    set_put(menus.recorded_set, command, true);
    int matched = 0;
    // The |= still calls menu_mark after a match, so a command found in several menus is changed
    // in all of them.
    for (menu_rec* m = menus.menu_bar; m; m = m->next) matched |= menu_mark(m, command, on);
    return matched;
}

void menu_enable_all(int on) {
    menus.menu_enabled_set.fill(on ? 0xFF : 0);
    menus.recorded_set.fill(0xFF);
    for (menu_rec* m = menus.menu_bar; m; m = m->next) menu_mark(m, -1, on);
}

// Changes only the flags of the bar's menus: items, native menus and the kept sets stay as they
// are.
void menu_set_all_menus_enabled(int on) {
    for (menu_rec* m = menus.menu_bar; m; m = m->next) set_flag(m->flags, menu_flag_enabled, on);
}

// The wanted state is kept whether or not an item is found. Only checkable items take it, and
// before the pop-up is built just the record changes.
int menu_check(int command, int on) {
    set_put(menus.menu_checked_set, command, on != 0);
    int found = 0;
    for (menu_rec* m = menus.menu_bar; m; m = m->next)
        for (menu_item* it = m->first_item; it; it = it->next) {
            if (it->command != command || !(it->flags & menu_flag_checkable)) continue;
            it->checked = on ? 1 : 0;
            if (m->native) native_menu_check(m->native, command, on != 0);
            found = 1;
        }
    return found;
}
