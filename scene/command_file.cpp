#include "scene/command_file.h"

#include <cstring>
#include <memory>
#include <vector>

#include "core/folders.h"
#include "core/memory.h"
#include "core/messages.h"
#include "core/program.h"
#include "core/strings.h"
#include "core/text_scanner.h"
#include "render/render_settings.h"
#include "scene/import.h"
#include "scene/open_queue.h"

option_file_stack_rec option_file_stack;
std::array<char, 256> scene_opt_name{};

namespace {

constexpr int alert_file_missing = 10;

struct heap_text_free {
    void operator()(char* p) const { mem_free(p); }
};
using heap_text = std::unique_ptr<char, heap_text_free>;

void alert_missing(const char* name) {
    err_format(alert_file_missing, name);
    err_alert(0);
}

bool abbreviates(const char* lowered, const char* keyword) {
    return std::strncmp(keyword, lowered, std::strlen(lowered)) == 0;
}

// The rows of "itf" and "mpov" may take effect again, and so does any row reached by a word that also
// abbreviates one of them.
bool repeatable(const char* word) {
    const char* lowered = text_lower(word + 1);
    return abbreviates(lowered, "itf") || abbreviates(lowered, "mpov");
}

struct word_read {
    std::array<char, 256> text;
    bool ended_line; // the word's own line end was read with it
};

// False at the end of the text.
bool next_word(word_read& w) {
    scan_peek_nonblank();
    const int32_t line = scan_line;
    scan_word(w.text);
    w.ended_line = scan_line != line;
    return w.text[0] != 0 || !scan_at_end;
}

// The word reader takes the line end that ends a word: skipping a line then would lose the next one.
void skip_rest_of_line(const word_read& w) {
    if (!w.ended_line) scan_skip_line();
}

bool is_import_file(const char* name) {
    const int type = import_file_type(name);
    return type == 2 || type == 3 || type == 5;
}

// One pending command file; `used` holds the flags of the whole reading run.
void read_command_file(const char* name, int mode, const option_keyword* table, std::vector<char>& used,
                       bool& option_seen) {
    scan_end_ok = 1;
    folder_enter_kind(mode);
    bool opened = false;
    scan_guarded([&] {
        if (!scan_open(name)) return;
        opened = true;
        word_read w;
        for (int index = 0; next_word(w); ++index) {
            const char* word = w.text.data();
            if (opt_is_keyword(word)) {
                option_seen = true;
                const int row = opt_match_keyword(table, word);
                if (row < 0 || used[static_cast<size_t>(row)]) {
                    skip_rest_of_line(w);
                    continue;
                }
                const bool again = repeatable(word);
                table[row].handler();
                if (!again) used[static_cast<size_t>(row)] = 1;
            } else if (index == 0) {
                return; // not a command file
            } else if (file_exists(word)) {
                opt_queue_scene_file(word);
            } else {
                alert_missing(word);
            }
        }
    });
    if (!opened) alert_missing(name);
    scan_end_ok = 0;
}

// A file of settings keywords only: no once-only rule (a later keyword overrides an earlier one) and no
// file names (other words are passed over). False when it could not be opened or read to its end.
bool read_settings_file(const char* path, const option_keyword* table) {
    scan_end_ok = 1;
    bool opened = false;
    const bool completed = scan_guarded([&] {
        if (!scan_open(path)) return;
        opened = true;
        word_read w;
        while (next_word(w)) {
            if (!opt_is_keyword(w.text.data())) continue;
            const int row = opt_match_keyword(table, w.text.data());
            if (row < 0)
                skip_rest_of_line(w);
            else
                table[row].handler();
        }
    });
    scan_end_ok = 0;
    if (!opened) {
        alert_missing(path);
        return false;
    }
    return completed;
}

} // namespace

const option_keyword* opt_keyword_table() { return g_profile.installer ? installer_option_keywords : option_keywords; }

int opt_keyword_count(const option_keyword* table) {
    int n = 0;
    while (table && table[n].keyword) ++n;
    return n;
}

int opt_match_keyword(const option_keyword* table, const char* word) {
    if (!table || !word || !*word) return -1;
    const char* lowered = text_lower(word + 1);
    for (int i = 0; table[i].keyword; ++i)
        if (abbreviates(lowered, table[i].keyword)) return i;
    return -1;
}

bool opt_is_keyword(const char* word) {
    if (!word) return false;
    if (word[0] == '-') return true;
    return word[0] == '/' && !std::strpbrk(word + 1, "/.");
}

void opt_push_file(const char* name) {
    if (!name || option_file_stack.count >= option_file_stack_max) return;
    option_file_stack.names[static_cast<size_t>(option_file_stack.count++)] = text_dup(name);
}

void opt_read_files(int mode) {
    const option_keyword* table = opt_keyword_table();
    std::vector<char> used(static_cast<size_t>(opt_keyword_count(table)), 0);
    while (option_file_stack.count > 0) {
        const size_t top = static_cast<size_t>(--option_file_stack.count);
        heap_text name(option_file_stack.names[top]);
        option_file_stack.names[top] = nullptr;
        folder_enter_kind(mode);
        // Import files are converted when the queue is loaded, not read here.
        if (!g_profile.installer && is_import_file(name.get())) {
            opt_queue_scene_file(name.get());
            continue;
        }
        bool option_seen = false;
        read_command_file(name.get(), mode, table, used, option_seen);
        // A name cut to fit would name another file, which a save would then write.
        if (option_seen && scene_opt_name[0] == 0 && file_is_option_file(name.get()) &&
            std::strlen(name.get()) < scene_opt_name.size())
            text_copy(scene_opt_name.data(), name.get(), static_cast<int>(scene_opt_name.size()));
    }
}

int opt_read_render_settings(const char* path, render_settings* settings) {
    if (!path || !settings) return 0;
    // The handlers write the settings in force; the caller's record stands in for them meanwhile.
    const render_settings saved = cur_render_settings;
    cur_render_settings = *settings;
    const bool read = read_settings_file(path, render_keywords);
    const render_settings result = cur_render_settings;
    cur_render_settings = saved;
    if (!read) return 0;
    *settings = result;
    return 1;
}

int opt_read_slide_file(const char* path) {
    if (!path) return 0;
    return read_settings_file(path, slide_keywords) ? 1 : 0;
}
