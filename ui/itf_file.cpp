/*
 * Parses a text interface file into the tables and window definitions held in the shared state
 * itf, and answers lookups on them. A load notes the open windows and their reopen callbacks,
 * unloads them, empties the old state, reads the new statements and then reopens the windows from
 * the new definitions. Styles and items refer to colours, fonts and styles by name, resolved while
 * reading, so a name must be declared before its use. Definitions and items come from free lists
 * and return there at the next load, so pointers to them must not be kept across one.
 */
#include "ui/itf_file.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "core/folders.h"
#include "core/memory.h"
#include "core/messages.h"
#include "core/program.h"
#include "core/strings.h"
#include "core/text_scanner.h"
#include "images/named_images.h"
#include "ui/itf_windows.h"
#include "ui/keyword_lookup.h"
#include "ui/platform/text.h"

int itf_number = 0;
itf_state itf;

namespace {

// The codes returned by the lookup in interface_keywords. One word can mean two things: kw_cadre
// declares a frame style at the top level of the file, but places a frame inside a window
// definition.
enum keyword : int {
    kw_name = 0,
    kw_begin = 1,
    kw_type = 2,
    kw_window = 4,
    kw_image = 5,
    kw_background = 7,
    kw_position = 8,
    kw_size = 9,
    kw_resizeable = 10,
    kw_closeable = 11,
    kw_zoomable = 12,
    kw_modale = 13,
    kw_font = 14,
    kw_item = 16,
    kw_end = 17,
    kw_widget = 18,
    kw_color = 19,
    kw_style = 20,
    kw_pict = 21,
    kw_cadre = 22,
    kw_message = 23,
    kw_title = 24,
};

// The row with -1 and a null word closes the table; -1 is also the code that read_window_def
// treats as an unknown word.
const keyword_row interface_keywords[] = {
    {kw_name, "name"},         {kw_begin, "begin"},       {kw_type, "type"},       {kw_window, "window"},
    {kw_image, "image"},       {kw_background, "background"}, {kw_position, "position"}, {kw_size, "size"},
    {kw_resizeable, "resizeable"}, {kw_closeable, "closeable"}, {kw_zoomable, "zoomable"}, {kw_modale, "modale"},
    {kw_font, "font"},         {kw_item, "item"},         {kw_end, "end"},         {kw_widget, "widget"},
    {kw_color, "color"},       {kw_style, "style"},       {kw_cadre, "cadre"},     {kw_pict, "pict"},
    {kw_message, "message"},   {kw_title, "title"},       {-1, nullptr},
};

constexpr int alert_file_missing = 10;
constexpr int alert_unknown_word = 42;
constexpr int alert_misplaced_word = 44;
constexpr int alert_undeclared_colour = 56;
constexpr int alert_undeclared_text_style = 58;
constexpr int alert_undeclared_widget_style = 59;
constexpr int alert_bad_alignment = 62;
constexpr int alert_undeclared_frame_style = 63;
constexpr int alert_input_ended = 5;

// Every word of the file is read into a bounded buffer; names are then cut to their field.
using word_buf = std::array<char, 256>;

struct word_read {
    word_buf text;
    int line;  // where the word began
};

void alert_word(int n, const word_read& w) {
    err_format(n, w.text.data(), w.line);
    err_alert(0);
}

// Blanks are passed before the line is noted, so an alert names the line of the word itself and
// not that of the value before it.
void read_word(word_read& w) {
    scan_peek_nonblank();
    w.line = scan_line;
    scan_word(w.text);
}

// Taking the field as an array reference lets the compiler refuse a buffer of any other size than
// itf_name_size.
void copy_name(char (&name)[itf_name_size], const char* text) { text_copy(name, text, itf_name_size); }

// Colours are written as three integers and packed without a range check, so that -1 -1 -1 gives -1.
int pack_colour(int32_t r, int32_t g, int32_t b) {
    // The shifts are done unsigned so that negative parts are well defined. 255 128 0 gives
    // 0xFF8000; a part above 255 spills into its neighbour, as a green of 300 sets the lowest bit
    // of red.
    return static_cast<int>(static_cast<uint32_t>(r) << 16 | static_cast<uint32_t>(g) << 8 | static_cast<uint32_t>(b));
}

// Names are kept cut to their field, so a longer one is looked for as it would be kept.
template <class T>
int find_named(const std::vector<T>& table, const char* name) {
    if (keyword_is_empty(name)) return -1;
    char kept[itf_name_size];
    text_copy(kept, name, itf_name_size);
    // The first entry of a name wins: a later one with the same name is stored but can be reached
    // only by its index.
    for (size_t i = 0; i < table.size(); ++i)
        if (text_compare_nocase(table[i].name, kept) == 0) return static_cast<int>(i);
    return -1;
}

// The sign is tested before the cast, so the index -1 used for "none" gives null. The pointer goes
// into the vector's storage and is stale once the table grows or is cleared.
template <class T>
T* entry_at(std::vector<T>& table, int index) {
    if (index < 0 || static_cast<size_t>(index) >= table.size()) return nullptr;
    return &table[static_cast<size_t>(index)];
}

// ---- Pools

template <class T, class Init>
T* pool_take(T*& free_list, int block, Init init) {
    // An empty free list is refilled with a whole block, linked from its last record to its first
    // so that records are handed out in address order. A block is never freed as such; its records
    // only move between lists.
    if (!free_list) {
        auto* records = static_cast<T*>(mem_alloc(sizeof(T) * static_cast<size_t>(block)));
        for (int i = block - 1; i >= 0; --i) {
            records[i].next = free_list;
            free_list = &records[i];
        }
    }
    T* r = free_list;
    // The link must be read before the record is cleared, as clearing wipes next.
    free_list = r->next;
    *r = T{};
    init(*r);
    return r;
}

// A fresh definition is all zero apart from the title, since 0 could be a real message number and
// -1 stands for none.
window_def* take_def() {
    return pool_take(itf.free_defs, g_profile.installer ? 50 : 30, [](window_def& d) { d.title = -1; });
}

// Styles are table indices, where 0 is the first entry, so a cleared item needs -1 to mean no
// style.
item_def* take_item() {
    return pool_take(itf.free_items, g_profile.installer ? 300 : 100, [](item_def& i) {
        i.message = -1;
        i.widget_style = i.text_style = i.frame_style = -1;
    });
}

// Returns the items first, then the definition. This overwrites d->next, so the caller must
// already have taken the definition out of itf.defs and itf.index.
void give_back_def(window_def* d) {
    while (item_def* i = d->items) {
        d->items = i->next;
        i->next = itf.free_items;
        itf.free_items = i;
    }
    d->next = itf.free_defs;
    itf.free_defs = d;
}

// ---- Value readers

// Coordinates and sizes keep to the 16-bit range of the saved placements, so that no window or item
// rectangle built from them overflows.
int scan_coordinate() { return std::clamp<int32_t>(scan_int(), INT16_MIN, INT16_MAX); }

// A colour has no "none" here: an empty word also gets the alert. The value is then 0, and reading
// goes on.
int read_colour() {
    word_read w;
    read_word(w);
    const int i = find_named(itf.colours, w.text.data());
    if (i < 0) {
        alert_word(alert_undeclared_colour, w);
        return 0;
    }
    return itf.colours[static_cast<size_t>(i)].colour;
}

// The word is cut like the stored names before comparing, so a name longer than 31 characters
// still finds its font. An unknown name gives an alert and null, which the text style then keeps.
font_metrics* read_font() {
    word_read w;
    read_word(w);
    char kept[itf_name_size];
    text_copy(kept, w.text.data(), itf_name_size);
    for (const itf_font& f : itf.fonts)
        if (text_compare_nocase(f.name, kept) == 0) return f.metrics;
    alert_word(alert_undeclared_colour, w);
    return nullptr;
}

// Only the first letter counts, in either case: "Right" and "d" both give 3.
int read_alignment() {
    word_read w;
    read_word(w);
    switch (w.text[0] >= 'A' && w.text[0] <= 'Z' ? w.text[0] - 'A' + 'a' : w.text[0]) {
    case 'm': return 1;
    case 'l':
    case 'g': return 2;
    case 'd':
    case 'r': return 3;
    default: alert_word(alert_bad_alignment, w); return 0;
    }
}

// A style name: -1 for none; an undeclared name gives its alert and -1.
template <class T>
int read_style(const std::vector<T>& table, int undeclared_alert) {
    word_read w;
    read_word(w);
    if (keyword_is_empty(w.text.data())) return -1;
    // The result is a position in the table. It stays right while the file is read because the
    // tables are only appended to until the next clear_definitions.
    const int i = find_named(table, w.text.data());
    if (i < 0) alert_word(undeclared_alert, w);
    return i;
}

// ---- Statements

struct statement {
    word_read word;
    int code = -1;
};

// Statement words end at ':' or at the end of their line. False at the end of the input.
bool read_statement(statement& s) {
    if (scan_peek_nonblank() == -1) return false;
    s.word.line = scan_line;
    scan_word_until(s.word.text, ':');
    s.code = keyword_lookup(s.word.text.data(), interface_keywords);
    return true;
}

[[noreturn]] void input_ended() {
    err_format(alert_input_ended, g_scanner.source);
    read_fail(alert_input_ended);
}

// Inside a window definition the input must not end before "end"; an "end" that is the file's last
// word completes the definition even without a line end behind it.
void read_def_statement(statement& s) {
    // The end of the input is allowed only while the statement word is read; the values after it
    // are read with the flag back at 0. If the last word is anything but "end", the definition
    // counts as cut short.
    scan_end_ok = 1;
    const bool got = read_statement(s);
    scan_end_ok = 0;
    if (!got || (scan_at_end && s.code != kw_end)) input_ended();
}

void read_font_statement() {
    word_read name;
    read_word(name);
    const int choice = scan_int();
    const int size = scan_int();
    itf_font f{};
    copy_name(f.name, name.text.data());
    f.metrics = win_font_metrics(choice, size);
    itf.fonts.push_back(f);
}

void read_colour_statement() {
    word_read name;
    read_word(name);
    // Each part is read in a statement of its own because C++ does not fix the order in which the
    // arguments of a call are evaluated, and the file gives red, green, blue.
    const int32_t r = scan_int();
    const int32_t g = scan_int();
    const int32_t b = scan_int();
    itf_colour c{};
    copy_name(c.name, name.text.data());
    c.colour = pack_colour(r, g, b);
    itf.colours.push_back(c);
}

// The line holds the name, the font, the alignment and six colours in the order of the text_normal
// constants. Font and colours are looked up at once, so they must stand earlier in the file.
void read_text_style() {
    word_read name;
    read_word(name);
    text_style t{};
    copy_name(t.name, name.text.data());
    t.font = read_font();
    t.alignment = read_alignment();
    for (int& c : t.colours) c = read_colour();
    itf.text_styles.push_back(t);
}

void read_frame_style() {
    word_read name;
    read_word(name);
    frame_style f{};
    copy_name(f.name, name.text.data());
    // The fill comes before the six bevel colours in the file, although it is the last field of
    // the struct.
    f.fill = read_colour();
    for (int& c : f.colours) c = read_colour();
    itf.frame_styles.push_back(f);
}

// The line holds the name, three pictures, the inset and a second name. An empty picture word
// leaves its slot null but must still be written, or the words after it would move up one place.
void read_widget_style() {
    widget_style s{};
    s.width = s.height = -1;
    word_read w;
    read_word(w);
    copy_name(s.name, w.text.data());
    for (simage*& p : s.pictures) {
        read_word(w);
        if (!keyword_is_empty(w.text.data())) p = imgreg_get(w.text.data());
    }
    s.inset = scan_int();
    read_word(w);
    if (!keyword_is_empty(w.text.data())) copy_name(s.second_name, w.text.data());
    itf.widget_styles.push_back(s);
}

void read_picture() {
    word_read name, file;
    read_word(name);
    read_word(file);
    // Both are colour names, not numbers: a colour declared as -1 -1 -1 passes the same -1 that
    // read_image uses. All five values are read before the duplicate test, so after its alert the
    // scanner stands behind the statement.
    const int replace = read_colour();
    const int transparent = read_colour();
    const int keep = scan_int();
    // Registering a name twice would end the program: the first picture of the name stays.
    if (imgreg_find(name.text.data())) {
        alert_word(alert_misplaced_word, name);
        return;
    }
    if (simage* p = imgreg_add(name.text.data(), file.text.data(), replace, transparent, keep))
        p->owner = imgreg_owner_interface;
}

// A window statement that holds a name: read to the end of its line after an alert.
void skip_after(const statement& s, int alert) {
    alert_word(alert, s.word);
    scan_skip_line();
}

// The item belongs to its definition before anything is read: an input that ends inside the line gives
// it back with the definition.
void read_item(window_def* d) {
    // The fields are read strictly in file order. Each coordinate goes both into the current
    // placement and into the file_ copy, which keeps what the file said when the current one
    // changes.
    item_def* i = itf_new_item(d);
    i->number = scan_int();
    i->widget_style = read_style(itf.widget_styles, alert_undeclared_widget_style);
    i->x = i->file_x = scan_coordinate();
    i->y = i->file_y = scan_coordinate();
    i->width = i->file_width = scan_coordinate();
    i->height = i->file_height = scan_coordinate();
    i->message = scan_int();
    i->text_style = read_style(itf.text_styles, alert_undeclared_text_style);
    i->frame_style = read_style(itf.frame_styles, alert_undeclared_frame_style);
    word_read w;
    read_word(w);
    if (!keyword_is_empty(w.text.data())) copy_name(i->name, w.text.data());
}

void read_image(window_def* d) {
    word_read w;
    read_word(w);
    if (keyword_is_empty(w.text.data())) return;
    simage* p = imgreg_find(w.text.data());
    if (!p) {
        // An unregistered name serves as its own file name. The owner mark is what lets
        // clear_definitions release the picture at the next load.
        p = imgreg_add(w.text.data(), w.text.data(), -1, -1, 0);
        if (p) p->owner = imgreg_owner_interface;
    }
    const int x = scan_coordinate();
    const int y = scan_coordinate();
    itf_add_picture(d, p, x, y);
}

// Every slot is checked because a definition with several window statements can be entered under
// more than one number.
void clear_index_of(const window_def* d) {
    for (window_def*& e : itf.index)
        if (e == d) e = nullptr;
}

// Builds one definition from its statements up to "end". It joins itf.defs only when complete, so
// the list never holds a half-read one.
void read_window_def() {
    window_def* d = take_def();
    // A definition cut short by the end of the input goes back to the pool.
    struct pending {
        // Runs when reading is abandoned in mid-definition. The index may already point at the
        // record, so it is cleared before the record goes back to the pool.
        window_def* def;
        ~pending() {
            if (!def) return;
            clear_index_of(def);
            give_back_def(def);
        }
    } hold{d};
    scan_end_ok = 0;
    word_read w;
    read_word(w);
    if (!keyword_is_empty(w.text.data())) copy_name(d->name, w.text.data());
    statement s;
    for (;;) {
        read_def_statement(s);
        if (s.code == kw_end) break;
        switch (s.code) {
        case kw_type: d->kind = scan_int(); break;
        case kw_window:
            d->number = scan_int();
            // Entered as soon as the number is known; a later definition of the same number takes
            // the slot over. Numbers outside 0 to 254 get no slot and are found through the list.
            if (d->number >= 0 && d->number < itf_index_size) itf.index[static_cast<size_t>(d->number)] = d;
            break;
        case kw_image: read_image(d); break;
        case kw_background: d->background = read_colour(); break;
        case kw_position:
            d->x = d->file_x = scan_coordinate();
            d->y = d->file_y = scan_coordinate();
            break;
        case kw_size:
            d->width = d->file_width = scan_coordinate();
            d->height = d->file_height = scan_coordinate();
            break;
        case kw_resizeable: d->resizeable = scan_int(); break;
        case kw_closeable: d->closeable = scan_int(); break;
        case kw_zoomable: d->zoomable = scan_int(); break;
        case kw_modale: d->modal = scan_int(); break;
        case kw_item: read_item(d); break;
        case kw_cadre: {
            const int style = read_style(itf.frame_styles, alert_undeclared_frame_style);
            const int x = scan_coordinate();
            const int y = scan_coordinate();
            const int width = scan_coordinate();
            const int height = scan_coordinate();
            itf_add_frame(d, style, x, y, width, height);
            break;
        }
        case kw_message: {
            const int message = scan_int();
            const int x = scan_coordinate();
            const int y = scan_coordinate();
            const int width = scan_coordinate();
            const int height = scan_coordinate();
            // The style can be read inside the call because the other values are already in
            // locals, so it is sure to be the last one scanned.
            itf_add_text(d, message, x, y, width, height, read_style(itf.text_styles, alert_undeclared_text_style));
            break;
        }
        case kw_title: d->title = scan_int(); break;
        // Inside a definition a bad word costs only its own line and reading goes on, unlike at
        // the top level. A known word that does not belong here, such as "font", gets the
        // misplaced alert instead.
        case -1: skip_after(s, alert_unknown_word); break;
        default: skip_after(s, alert_misplaced_word); break;
        }
    }
    // The guard is disarmed before linking: from here the list owns the definition. Linking at the
    // head leaves the list in reverse file order.
    hold.def = nullptr;
    d->next = itf.defs;
    itf.defs = d;
    scan_end_ok = 1;
}

// The statements of the file; an unknown or misplaced word stops the reading.
void read_statements() {
    statement s;
    while (read_statement(s)) {
        switch (s.code) {
        case kw_name: {
            word_read w;
            read_word(w);
            if (!keyword_is_empty(w.text.data())) copy_name(itf.name, w.text.data());
            break;
        }
        case kw_begin: read_window_def(); break;
        case kw_font: read_font_statement(); break;
        case kw_color: read_colour_statement(); break;
        case kw_style: read_text_style(); break;
        case kw_cadre: read_frame_style(); break;
        case kw_widget: read_widget_style(); break;
        case kw_pict: read_picture(); break;
        // Known words that only make sense inside a window, such as "item" or a stray "end", land
        // here too. What was read up to this point stays in use.
        default: alert_word(alert_unknown_word, s.word); return;
        }
    }
}

// Every definition back to the pools and every table emptied, keeping their storage.
void clear_definitions() {
    // The index goes first because it points into the definitions about to be recycled.
    itf.index.fill(nullptr);
    itf.name[0] = 0;
    while (window_def* d = itf.defs) {
        // The head moves on before give_back_def, which reuses next for the free list.
        itf.defs = d->next;
        give_back_def(d);
    }
    itf.colours.clear();
    itf.fonts.clear();
    itf.text_styles.clear();
    itf.frame_styles.clear();
    itf.widget_styles.clear();
    // The font table is emptied before this reset, since its entries hold pointers obtained from
    // win_font_metrics.
    win_font_metrics_reset();
    // Pictures that other modules registered are theirs to release.
    imgreg_release_owned(imgreg_owner_interface);
}

// Holds number and callback by value, because the definition they come from is recycled before the
// window is reopened.
struct remembered_window {
    int number;
    itf_reopen_callback reopen;
};
constexpr int max_remembered = 50;

} // namespace

std::string itf_file_name(int number) {
    // With no prefix in the profile, number 3 gives "quilva3.itf".
    return std::string(g_profile.resource_prefix ? g_profile.resource_prefix : "quilva") + std::to_string(number) +
           ".itf";
}

void itf_load(int number) {
    folder_enter_resource();
    const std::string name = itf_file_name(number);
    std::array<remembered_window, max_remembered> remembered{};
    int count = 0;
    bool opened = false;
    scan_end_ok = 1;
    scan_guarded([&] {
        // Nothing has been changed up to here, so a file that does not open leaves the definitions
        // and the open windows as they were.
        if (!scan_open(name.c_str())) return;
        opened = true;
        // Open windows are collected in one pass and unloaded in a second, so the list is not
        // walked while windows are being unloaded.
        for (window_def* d = itf.defs; d; d = d->next) {
            if (!itf_open_of(d)) continue;
            remembered[static_cast<size_t>(count < max_remembered ? count : max_remembered - 1)] = {
                d->number, d->callbacks.reopen};
            if (count < max_remembered) ++count;
        }
        for (int i = 0; i < count; ++i) itf_unload_window(remembered[static_cast<size_t>(i)].number);
        // Set before parsing, so itf_reload reads this same file again even if its statements were
        // cut short.
        itf.loaded_number = number;
        clear_definitions();
        read_statements();
    });
    // Needed because itf_load and read_window_def both leave the flag at 1 for the top-level
    // statements.
    scan_end_ok = 0;
    if (!opened) {
        err_format(alert_file_missing, name);
        err_alert(0);
        return;
    }
    // The scanner is closed before the owners reopen their windows: they may read files of their own.
    for (int i = count - 1; i >= 0; --i) {
        const remembered_window& r = remembered[static_cast<size_t>(i)];
        // The new definition started out cleared, so it must get the callback before the window is
        // reopened. A number for which this fails is passed over.
        if (!itf_set_reopen_callback(r.number, r.reopen)) continue;
        itf_reopen_window(r.number);
    }
    itf_apply_placements();
}

void itf_load_number(int number) { itf_load(number); }
// Reads again the last file that opened, which need not be the one itf_number names.
void itf_reload() { itf_load(itf.loaded_number); }
void itf_load_configured() { itf_load(itf_number); }

font_metrics* itf_font_at(int index) {
    itf_font* f = entry_at(itf.fonts, index);
    return f ? f->metrics : nullptr;
}

text_style* itf_text_style_at(int index) { return entry_at(itf.text_styles, index); }
frame_style* itf_frame_style_at(int index) { return entry_at(itf.frame_styles, index); }
widget_style* itf_widget_style_at(int index) { return entry_at(itf.widget_styles, index); }

int itf_find_text_style(const char* name) { return find_named(itf.text_styles, name); }
int itf_find_frame_style(const char* name) { return find_named(itf.frame_styles, name); }
int itf_find_widget_style(const char* name) { return find_named(itf.widget_styles, name); }

namespace {

// The slot a new entry takes: the next one, or the last once the capacity is reached.
int counting_slot(int& count, int capacity) {
    // With a capacity of 10, counts 0 to 9 give slots 0 to 9. After that the count stays at 10 and
    // each further entry overwrites slot 9, so the count never exceeds the array.
    if (count < capacity) return count++;
    return capacity - 1;
}

} // namespace

void itf_add_frame(window_def* def, int style, int x, int y, int width, int height) {
    if (!def) return;
    // The style is stored as given, -1 included, and moves from second parameter to last field.
    def->frames[static_cast<size_t>(counting_slot(def->frame_count, itf_max_frames))] = {x, y, width, height, style};
}

void itf_add_text(window_def* def, int message, int x, int y, int width, int height, int style) {
    if (!def) return;
    // An index outside the table becomes -1, so a stored text style was valid when it was added.
    if (!itf_text_style_at(style)) style = -1;
    def->texts[static_cast<size_t>(counting_slot(def->text_count, itf_max_texts))] = {message, x, y, width, height,
                                                                                       style};
}

void itf_add_picture(window_def* def, simage* picture, int x, int y) {
    if (!def) return;
    // A null picture is stored too and takes up a slot, so whoever draws the pictures has to allow
    // for it.
    def->pictures[static_cast<size_t>(counting_slot(def->picture_count, itf_max_pictures))] = {x, y, picture};
}

window_def* itf_find_def(int number) {
    if (number >= 0 && number < itf_index_size)
        if (window_def* d = itf.index[static_cast<size_t>(number)]) return d;
    // Reached for numbers without an index slot and for empty slots. If several definitions share
    // the number, the one nearest the head is returned.
    for (window_def* d = itf.defs; d; d = d->next)
        if (d->number == number) return d;
    return nullptr;
}

// The definition owns the item, and give_back_def returns both to their pools. Adding at the head
// keeps the items in reverse file order.
item_def* itf_new_item(window_def* def) {
    if (!def) return nullptr;
    item_def* i = take_item();
    i->next = def->items;
    def->items = i;
    return i;
}
