#include "images/catalog.h"

#include <strings.h>

#include <cstdio>
#include <cstring>
#include <span>
#include <string>

#include "app/commands.h"
#include "core/file_io.h"
#include "core/folders.h"
#include "core/messages.h"
#include "core/program.h"
#include "core/text_scanner.h"
#include "images/catalog_window.h"
#include "images/named_images.h"
#include "render/render_keys.h"
#include "ui/itf_file.h"
#include "ui/menus.h"
#include "ui/platform/cursor.h"
#include "ui/platform/draw_port.h"
#include "ui/platform/pump.h"
#include "ui/platform/text.h"

catalog_state catalog;

namespace {

constexpr int alert_cannot_write = 2;
constexpr const char* probe_image_name = "-fool";

void copy_name(catalog_entry& e, const char* name) {
    std::snprintf(e.name, sizeof e.name, "%s", name);
}

// The name as the scanner reads it back as one word: quoted when it holds a blank or a tab, begins with
// the comment sign, or is empty.
std::string list_word(const char* name) {
    const bool quote = !*name || *name == '#' || std::strpbrk(name, " \t");
    std::string word;
    if (quote) word += '"';
    word += name;
    if (quote) word += '"';
    return word;
}

bool write_list(const catalog_state& table) {
    const std::string target = folder_resource.path + "/" + catalog_file_name;
    fio_stream out;
    std::string tmp;
    if (!fio_save_begin(out, target, "-etoc%d.tmp", tmp)) return false;
    for (int i = 0; i < table.count; ++i) {
        const catalog_entry& e = table.entries[size_t(i)];
        const std::string word = list_word(e.name);
        // Padded to 32 columns; a longer word still keeps one blank before the numbers.
        out.printf("%-31s %4d %4d %4d\n", word.c_str(), e.width, e.height, e.id);
    }
    return fio_save_commit(out, tmp, target);
}

// Opens the catalogue window with the menus disabled and the busy cursor on.
window_rec* begin_display() {
    folder_enter_resource();
    window_rec* w = catalog_window_open(catalog_keys);
    menu_enable_all(0);
    cursor_busy(1);
    return w;
}

void end_display(window_rec* w) {
    win_destroy(w);
    catalog.window = nullptr;
    cmd_menus_update();
    cursor_busy(0);
}

void show_line(window_rec* w, const char* name, int number, int width, int height) {
    char text[320];
    std::snprintf(text, sizeof text, "%s (%d) : %d x %d", name, number, width, height);
    catalog_window_text(w, text);
}

// Reads the next word of the list; false at the end of the input. `line_left` tells whether the word's
// line goes on after it (a word that ends its line consumes the line end).
bool next_word(std::span<char> word, bool* line_left = nullptr) {
    if (scan_peek_nonblank() == -1) return false;
    const int32_t line = scan_line;
    scan_word(word);
    if (line_left) *line_left = scan_line == line;
    return true;
}

// The named image through which a listed picture is read for its size, released however the reading ends.
struct probe_image {
    explicit probe_image(const char* file) : record(imgreg_add(probe_image_name, file, 0, 0, 1)) {}
    ~probe_image() { imgreg_release(record); }
    probe_image(const probe_image&) = delete;
    probe_image& operator=(const probe_image&) = delete;
    simage* record;
};

} // namespace

window_rec* catalog_window_open(win_key_callback on_key) {
    window_rec* w = win_create(-1, -1, catalog_window_width, catalog_window_height, 3, nullptr, 1, 1, nullptr,
                               nullptr, nullptr, nullptr, nullptr);
    if (w) win_set_key_callback(w, on_key);
    return w;
}

void catalog_window_text(window_rec* window, const char* text) {
    if (!window || window->kind < 0) return;
    win_set_port(window);
    const font_metrics* font = itf_font_at(0);
    if (!font) font = win_font_metrics(0, 0);
    gfx_set_back_colour(catalog_window_grey);
    gfx_set_colour(0xFFFFFF);
    gfx_move_to(0, 0);
    win_draw_text(text, font, catalog_window_width, catalog_window_height, 1, 1);
}

void catalog_load() {
    catalog.count = 0;
    if (!file_find(catalog_file_name)) return;
    scan_guarded([] {
        scan_end_ok = 1;
        if (!scan_open(catalog_file_name)) return;
        while (catalog.count < catalog_capacity) {
            char word[256] = "";
            if (!next_word(word)) break;
            catalog_entry& e = catalog.entries[size_t(catalog.count)];
            copy_name(e, word);
            e.width = scan_int();
            e.height = scan_int();
            e.id = scan_int();
            ++catalog.count;
            if (scan_skip_line() == -1) break;  // the numbers leave their line end unread
        }
    });
}

pixel32* catalog_lookup(const char* name, int* width, int* height) {
    if (!name) return nullptr;
    char key[32];
    std::snprintf(key, sizeof key, "%s", name);
    const catalog_entry* found = nullptr;
    for (int i = 0; i < catalog.count; ++i) {
        const catalog_entry& e = catalog.entries[size_t(i)];
        if (strcasecmp(e.name, key) != 0) continue;
        found = &e;
        if (g_profile.installer) break;
    }
    if (found) {
        if (width) *width = found->width;
        if (height) *height = found->height;
    }
    return nullptr;
}

void catalog_show() {
    window_rec* w = begin_display();
    catalog.window = w;
    for (int i = 0; i < catalog.count; ++i) {
        const catalog_entry& e = catalog.entries[size_t(i)];
        show_line(w, e.name, catalog.count - 1 - i, e.width, e.height);
        win_pump();
    }
    end_display(w);
}

void catalog_rebuild() {
    window_rec* w = begin_display();
    catalog.window = w;
    catalog.stop = 0;
    catalog_state fresh;
    bool listed = false;
    const bool read = scan_guarded([&] {
        scan_end_ok = 1;
        if (!scan_open_file(catalog_file_name)) return;
        listed = true;
        int number = catalog_first_id;
        while (fresh.count < catalog_capacity && !catalog.stop) {
            char word[256] = "";
            bool line_left = false;
            if (!next_word(word, &line_left)) break;
            int width = 0, height = 0;
            {
                probe_image image(word);
                if (!imgreg_size(image.record, &width, &height)) width = height = 0;
            }
            show_line(w, word, number, width, height);
            catalog_entry& e = fresh.entries[size_t(fresh.count++)];
            copy_name(e, word);
            e.width = width;
            e.height = height;
            e.id = number;
            win_pump();
            ++number;
            if (line_left && scan_skip_line() == -1) break;
        }
    });
    // A stopped or failed reading keeps the old catalogue and list: writing what was reached would lose
    // the rest.
    if (listed && read && !catalog.stop) {
        catalog.entries = fresh.entries;
        catalog.count = fresh.count;
        folder_enter_resource();
        if (!write_list(catalog)) {
            err_format(alert_cannot_write);
            err_alert(0);
        }
    }
    end_display(w);
}

void catalog_keys(window_rec*, int key) {
    if (render_default_key(key)) return;
    if (key == 27) catalog.stop = 1;
}
