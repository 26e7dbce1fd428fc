#include "core/messages.h"

#include <cstdio>
#include <cstring>

#include "core/convert.h"
#include "core/file_io.h"
#include "core/folders.h"
#include "core/memory.h"
#include "core/program.h"
#include "core/strings.h"
#include "core/text_scanner.h"
#include "ui/itf_windows.h"
#include "ui/menus.h"
#include "ui/platform/window.h"
#include "ui/status_line.h"

message_table msg_table;
char msg_buffer[msg_buffer_size];
int gui_ready = 0;
int alert_open = 0;
int alert_allowed = 1;
int fatal_pending = 1;

namespace {

constexpr const char* error_file_name = "-ERRORS.QVL";
constexpr int alert_file_missing = 10;

err_format_observer g_format_observer = nullptr;

// ---- The formatter

// Widths and precisions beyond this are taken as this: no message needs more, and a huge one would only
// spend time padding what the buffer cuts anyway.
constexpr int max_field = 255;

int read_field(const char*& p) {
    int v = 0;
    while (*p >= '0' && *p <= '9') {
        v = v * 10 + (*p - '0');
        if (v > max_field) v = max_field;
        ++p;
    }
    return v;
}

void format_one(std::string& acc, const char* flags, size_t flag_count, int width, int precision, char conv,
                const msg_arg& a) {
    char conversion[32];
    size_t sl = 0;
    conversion[sl++] = '%';
    for (size_t k = 0; k < flag_count && sl < 8; ++k) conversion[sl++] = flags[k];
    if (width >= 0) sl += static_cast<size_t>(std::snprintf(conversion + sl, sizeof conversion - sl, "%d", width));
    if (precision >= 0) sl += static_cast<size_t>(std::snprintf(conversion + sl, sizeof conversion - sl, ".%d", precision));
    char buf[640];
    buf[0] = 0;
    if (conv == 's') {
        char num[64];
        const char* text = a.s;
        if (a.type == msg_arg::kind::integer) {
            std::snprintf(num, sizeof num, "%lld", static_cast<long long>(a.i));
            text = num;
        } else if (a.type == msg_arg::kind::real) {
            std::snprintf(num, sizeof num, "%g", a.d);
            text = num;
        }
        conversion[sl++] = 's';
        conversion[sl] = 0;
        std::snprintf(buf, sizeof buf, conversion, text);
    } else if (std::strchr("fFeEgGaA", conv)) {
        conversion[sl++] = conv;
        conversion[sl] = 0;
        double v = a.type == msg_arg::kind::real      ? a.d
                   : a.type == msg_arg::kind::integer ? static_cast<double>(a.i)
                                                      : 0.0;
        std::snprintf(buf, sizeof buf, conversion, v);
    } else if (conv == 'c') {
        conversion[sl++] = 'c';
        conversion[sl] = 0;
        int v = a.type == msg_arg::kind::integer ? static_cast<int>(a.i & 0xFF)
                : a.type == msg_arg::kind::text  ? static_cast<unsigned char>(a.s[0])
                                                 : '?';
        std::snprintf(buf, sizeof buf, conversion, v);
    } else {
        conversion[sl++] = 'l';
        conversion[sl++] = 'l';
        conversion[sl++] = conv;
        conversion[sl] = 0;
        long long v = a.type == msg_arg::kind::integer ? static_cast<long long>(a.i)
                      : a.type == msg_arg::kind::real  ? double_to_i64(a.d)
                                                       : 0;
        std::snprintf(buf, sizeof buf, conversion, v);
    }
    acc.append(buf, strnlen(buf, sizeof buf));
}

// ---- The table

const char* section_text(int s, int n) {
    if (n < 0 || n > msg_table.last[static_cast<size_t>(s)] || !msg_table.section[static_cast<size_t>(s)])
        return nullptr;
    return msg_table.section[static_cast<size_t>(s)][n];
}

const char* format_section(int s, int n, std::span<const msg_arg> args) {
    const char* text = section_text(s, n);
    msg_format_into(msg_buffer, sizeof msg_buffer, text ? text : "", args);
    return msg_buffer;
}

bool is_null_entry(const char* text) { return text && text_compare_nocase(text, "NULL") == 0; }

// Blocks of the table being built; freed unless they are handed over to the table.
struct table_blocks {
    char* texts = nullptr;
    const char** entries = nullptr;
    ~table_blocks() {
        mem_free(texts);
        mem_free(entries);
    }
};

enum class load_result { done, missing, bad_number };

// The two passes over the open file: the first sizes the texts, the second stores them. Both end a text at
// its closing quote or at the end of its line, as the word reader does, so that they pair quotes alike.
load_result read_messages(table_blocks& blocks, int32_t& count, int32_t& bad_number, int32_t& bad_line) {
    scan_end_ok = 1;
    int64_t chars = 0;
    count = 0;
    while (scan_skip_to_char('"')) {
        ++count;
        int c;
        while ((c = scan_getc()) != -1 && c != '"' && c != '\r' && c != '\n') ++chars;
        ++chars; // the terminator, in place of the closing quote
        if (c == -1) break;
    }
    scan_end_ok = 0;

    size_t size = static_cast<size_t>(chars) + 1;
    blocks.texts = static_cast<char*>(mem_alloc(size));
    blocks.entries = static_cast<const char**>(mem_alloc(sizeof(const char*) * (static_cast<size_t>(count) + 1)));
    blocks.texts[0] = 0;

    scan_rewind();
    char language_name[256];
    scan_word(language_name); // the language's name, read by the preferences
    size_t used = 0;
    int32_t expected = 0;
    for (int32_t i = 0; i < count; ++i) {
        int c = scan_peek_nonblank();
        if (c >= '0' && c <= '9') {
            int32_t number = scan_int();
            if (number != expected) {
                bad_number = number;
                bad_line = scan_line;
                return load_result::bad_number;
            }
        }
        scan_skip_to_char('"');
        scan_ungetc('"');
        char* text = blocks.texts + used;
        scan_word(std::span<char>(text, size - used));
        blocks.entries[i] = text;
        used += std::strlen(text) + 1;
        if (used > size - 1) used = size - 1; // a text cut to the room left: the rest share the last byte
        expected = is_null_entry(text) ? 0 : expected + 1;
    }
    blocks.entries[count] = nullptr;
    return load_result::done;
}

// Sections 0 to 7 end at the first eight "NULL" entries; a file with fewer leaves the later sections empty.
void cut_sections(message_table& t) {
    int32_t e = 0;
    for (size_t s = 0; s < 8; ++s) {
        t.section[s] = t.entries + e;
        int32_t k = e;
        while (k < t.count && !is_null_entry(t.entries[k])) ++k;
        if (s < 4) t.last[s] = k - e - 1;
        if (k < t.count) {
            t.entries[k] = nullptr;
            e = k + 1;
        } else {
            e = t.count;
        }
    }
    t.section[8] = t.entries + e;
}

} // namespace

// ---- Formatting

void msg_format_into(char* out, size_t out_size, const char* format, std::span<const msg_arg> args) {
    if (!out || out_size == 0) return;
    std::string acc; // apart from out, which may be an argument
    size_t next = 0;
    for (const char* p = format ? format : ""; *p && acc.size() < out_size;) {
        if (*p != '%') {
            const char* q = std::strchr(p, '%');
            size_t n = q ? static_cast<size_t>(q - p) : std::strlen(p);
            acc.append(p, n);
            p += n;
            continue;
        }
        ++p;
        const char* flags = p;
        while (*p && std::strchr("-+ #0", *p)) ++p;
        size_t flag_count = static_cast<size_t>(p - flags);
        int width = *p >= '0' && *p <= '9' ? read_field(p) : -1;
        int precision = -1;
        if (*p == '.') {
            ++p;
            precision = read_field(p);
        }
        while (*p && std::strchr("hlLqjzt", *p)) ++p;
        char conv = *p;
        if (!conv) break;
        ++p;
        if (conv == '%') {
            acc.push_back('%');
            continue;
        }
        if (!std::strchr("diouxXcsfFeEgGaA", conv)) continue; // an unknown conversion prints nothing
        const msg_arg* a = next < args.size() ? &args[next] : nullptr;
        ++next;
        if (!a) continue; // a conversion without an argument prints nothing
        format_one(acc, flags, flag_count, width, precision, conv, *a);
    }
    size_t n = acc.size() < out_size ? acc.size() : out_size - 1;
    std::memcpy(out, acc.data(), n);
    out[n] = 0;
}

const char* msg_text(int n) {
    const char* text = section_text(0, n);
    return text ? text : "";
}

const char* msg_format_args(int n, std::span<const msg_arg> args) { return format_section(0, n, args); }
const char* msg_format_help_args(int n, std::span<const msg_arg> args) { return format_section(1, n, args); }
const char* msg_format_warning_args(int n, std::span<const msg_arg> args) { return format_section(2, n, args); }

void err_observe_format(err_format_observer observer) { g_format_observer = observer; }

const char* err_format_args(int n, std::span<const msg_arg> args) {
    if (g_format_observer) g_format_observer(n, args);
    // Without a message file the missing file can still be named.
    if (n == alert_file_missing && msg_table.last[3] <= 0) {
        msg_format_into(msg_buffer, sizeof msg_buffer, "Cannot find '%s' file!", args);
        return msg_buffer;
    }
    return format_section(3, n, args);
}

// ---- Loading

void msg_load(int language) {
    const bool loaded_before = msg_table.texts != nullptr;
    const std::string pattern = std::string(g_profile.resource_prefix) + "%d.mes";
    const std::string name = g_profile.resource_prefix + std::to_string(language) + ".mes";

    table_blocks blocks;
    int32_t count = 0, bad_number = 0, bad_line = 0;
    load_result result = load_result::missing;
    bool read = scan_guarded([&] {
        if (!scan_open(name.c_str())) return;
        result = read_messages(blocks, count, bad_number, bad_line);
    });
    // The old table stays whole until the new one is complete: the alerts of a failed read still use it.
    if (!read) {
        err_fatal(nullptr); // the scanner's alert has gone to the error file
        return;
    }
    if (result == load_result::missing) {
        const std::array<msg_arg, 1> args{msg_arg(name)};
        char text[msg_buffer_size];
        msg_format_into(text, sizeof text, "\nSORRY, cannot find or use '%s'!\n", args);
        err_fatal(text);
        return;
    }
    if (result == load_result::bad_number) {
        const std::array<msg_arg, 2> args{msg_arg(bad_number), msg_arg(bad_line)};
        char text[msg_buffer_size];
        msg_format_into(text, sizeof text, "Bad error message %d,line %d", args);
        err_fatal(text);
        return;
    }

    mem_free(msg_table.texts);
    mem_free(msg_table.entries);
    msg_table.name_pattern = pattern;
    msg_table.language = language;
    msg_table.texts = blocks.texts;
    msg_table.entries = blocks.entries;
    msg_table.count = count;
    blocks.texts = nullptr;
    blocks.entries = nullptr;
    cut_sections(msg_table);

    // The installer's messages are a table only.
    if (g_profile.installer) return;
    menu_load(language);
    status_clear();
    if (loaded_before) itf_reopen_all();
}

// ---- Alerts, the error file and fatal ends

void err_end_program(int code) {
    if (g_profile.exit_sequence) g_profile.exit_sequence(code);
    program_end(code);
}

// Written by its full path: an alert in the middle of a caller's work must not move it to another folder.
void err_write_file(const char* text) {
    for (int i = 0; i < 3; ++i) win_beep();
    const std::string file =
        folder_startup.path.empty() ? std::string(error_file_name) : folder_startup.path + "/" + error_file_name;
    int fd = fio_open(file.c_str(), fio_write_truncate);
    if (fd < 0) return;
    fio_write_all(fd, text, std::strlen(text));
    fio_close(fd);
}

int err_alert(int fatal) {
    if (msg_buffer[0] == 0) std::snprintf(msg_buffer, sizeof msg_buffer, "Unknown error !");
    if (!gui_ready) {
        err_write_file(msg_buffer);
        if (fatal) err_end_program(-1);
        return 0;
    }
    if (alert_open || !alert_allowed) {
        // A fatal alert that cannot be shown still ends the program.
        if (fatal) {
            err_write_file(msg_buffer);
            err_end_program(-1);
        }
        return alert_open ? 1 : 0;
    }
    return err_alert_show(fatal);
}

int err_fatal(const char* text) {
    if (!fatal_pending) return 0;
    fatal_pending = 0;
    if (text) err_write_file(text);
    err_end_program(-1);
}
