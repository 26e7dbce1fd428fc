// Reading and writing "-shaders.lst": language numbers, then categories introduced by ">", each with one
// label word per column and its entries (a file name and one label per column). The scanner has no
// escapes, so what is written is made readable first.
#include <string>
#include <unistd.h>

#include "core/file_io.h"
#include "core/folders.h"
#include "core/memory.h"
#include "core/messages.h"
#include "core/strings.h"
#include "core/text_scanner.h"
#include "materials/shader_library.h"
#include "ui/platform/pump.h"

namespace {

constexpr size_t word_size = 256;

// The column count of the file itself: columns beyond the tenth are read and dropped, so that the words
// after them stay where they belong.
int32_t file_columns = 1;

void read_labels(const char** labels) {
    char word[word_size];
    for (int32_t i = 0; i < file_columns; ++i) {
        scan_word(word);
        if (i < lib_columns_max) labels[i] = lib_strdup(word);
    }
}

void free_category(lib_category& c) {
    mem_free(c.entries);
    c = lib_category{};
}

// One category after its ">": its labels, then entries until the next ">" or the end.
void read_category(lib_category& c, int& bad_line) {
    read_labels(c.labels);
    char word[word_size];
    for (int next = scan_peek_nonblank(); next != '>' && next != -1; next = scan_peek_nonblank()) {
        const int32_t line = scan_line;
        scan_word(word);
        word[lib_file_name_size - 1] = 0;
        lib_entry e{};
        read_labels(e.labels);
        if (!lib_entry_name_ok(word)) {
            if (bad_line < 0) bad_line = line;
            continue;
        }
        if (c.entry_count == c.capacity) {
            const int32_t cap = c.entry_count + lib_entry_step;
            auto* grown = static_cast<lib_entry*>(mem_alloc(sizeof(lib_entry) * size_t(cap)));
            for (int32_t i = 0; i < cap; ++i) grown[i] = i < c.entry_count ? c.entries[i] : lib_entry{};
            mem_free(c.entries);
            c.entries = grown;
            c.capacity = cap;
        }
        text_copy(e.file_name, word, lib_file_name_size);
        c.entries[c.entry_count++] = e;
    }
}

void read_all(int& bad_line) {
    file_columns = 0;
    lib_column_count = 1;
    while (scan_peek_nonblank() >= '0' && scan_peek_nonblank() <= '9') {
        const int32_t language = scan_int();
        if (file_columns < lib_columns_max) {
            lib_column_languages[size_t(file_columns)] = language;
            if (language == msg_table.language) lib_language = file_columns;
        }
        ++file_columns;
    }
    if (file_columns == 0) file_columns = 1;
    lib_column_count = file_columns < lib_columns_max ? file_columns : lib_columns_max;
    while (scan_skip_to_char('>')) {
        lib_category c{};
        read_category(c, bad_line);
        if (lib_category_count < lib_categories_kept) {
            lib_categories[size_t(lib_category_count++)] = c;
        } else {
            free_category(c);
        }
    }
}

// The text as the scanner will read it back inside quotes.
std::string list_text(const char* text) {
    std::string s = text ? text : "";
    for (char& ch : s) {
        const unsigned char u = static_cast<unsigned char>(ch);
        if (ch == '"') ch = '\'';
        else if (u < 32 || u == 127) ch = ' ';
    }
    return s;
}

void put_blanks(fio_stream& out, int n) {
    static constexpr char blanks[] = "                              ";
    while (n > 0) {
        const int k = n < 30 ? n : 30;
        out.write(blanks, size_t(k));
        n -= k;
    }
}

// A quoted text padded to 25 columns (none when it is 25 long or longer) unless it ends the line.
void put_quoted(fio_stream& out, const char* text, bool pad) {
    const std::string s = list_text(text);
    out.puts("\"");
    out.puts(s.c_str());
    out.puts("\"");
    if (pad && s.size() < 25) put_blanks(out, 25 - int(s.size()));
}

void put_labels(fio_stream& out, const char* const* labels) {
    for (int32_t i = 0; i < lib_column_count; ++i) put_quoted(out, labels[i], i + 1 < lib_column_count);
    out.puts("\n");
}

void write_all(fio_stream& out) {
    put_blanks(out, 28);
    for (int32_t i = 0; i < lib_column_count; ++i) {
        if (i > 0) put_blanks(out, 25);
        out.printf("%d", lib_column_languages[size_t(i)]);
    }
    out.puts("\n");
    for (int32_t c = 0; c < lib_category_count; ++c) {
        const lib_category& cat = lib_categories[size_t(c)];
        out.puts(">");
        put_blanks(out, 24);
        put_labels(out, cat.labels);
        for (int32_t i = 0; i < cat.entry_count; ++i) {
            out.puts("   ");
            put_quoted(out, cat.entries[i].file_name, true);
            put_labels(out, cat.entries[i].labels);
        }
        out.puts("#\n");
    }
}

// The list as it was, kept beside the new one: a hard link, or a copy where linking fails.
void keep_old_list() {
    if (!file_exists(lib_list_name)) return;
    fio_remove(lib_old_list_name);
    if (::link(lib_list_name, lib_old_list_name) == 0) return;
    fio_stream in, out;
    if (!in.open(lib_list_name, fio_read_only) || !out.open(lib_old_list_name, fio_write_truncate)) return;
    char buf[4096];
    for (size_t n; (n = in.read(buf, sizeof buf)) > 0;) out.write(buf, n);
    if (!out.close()) fio_remove(lib_old_list_name);
}

} // namespace

int lib_read_list() {
    if (lib_category_count > 0) return 1;
    lib_free();
    lib_changed = 0;
    if (!folder_enter_shaders()) return 0;
    lib_column_count = 1;
    int bad_line = -1;
    bool opened = false;
    const bool read = scan_guarded([&] {
        scan_end_ok = 1;
        if (!scan_open_file(lib_list_name)) return;
        opened = true;
        read_all(bad_line);
    });
    if (bad_line >= 0) {
        // One alert for the whole list: a hostile list could otherwise hold thousands of them.
        err_format(24, lib_list_name, bad_line);
        err_alert(0);
    }
    return read && opened ? 1 : 0;
}

int lib_write_list() {
    if (win_ctrl_down() || lib_category_count <= 0) return 0;
    if (!folder_enter_shaders()) return 0; // which says why
    fio_stream out;
    std::string tmp;
    if (!fio_save_begin(out, lib_list_name, lib_temp_pattern, tmp)) {
        err_format(21, tmp);
        err_alert(0);
        return 0;
    }
    write_all(out);
    if (!out.ok() || !out.flush()) {
        out.close();
        fio_remove(tmp.c_str());
        err_format(2);
        err_alert(0);
        return 0;
    }
    keep_old_list();
    if (!fio_save_commit(out, tmp, lib_list_name)) {
        err_format(2);
        err_alert(0);
        return 0;
    }
    lib_changed = 0;
    return 1;
}
