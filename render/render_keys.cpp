#include "render/render_keys.h"

#include <array>
#include <span>

#include "app/slide_show.h"
#include "app/viewers.h"
#include "app/viewpoints.h"
#include "core/messages.h"
#include "core/program.h"
#include "core/paged_array.h"
#include "images/catalog.h"
#include "render/render_display.h"
#include "render/render_window.h"
#include "render/visibility.h"
#include "scene/import.h"
#include "ui/interface_glue.h"
#include "ui/itf_file.h"
#include "ui/platform/draw_port.h"
#include "ui/platform/platform.h"
#include "ui/platform/window.h"
#include "ui/widget_text.h"

typed_cmd_state typed_cmd;

namespace {

constexpr int key_escape_code = 27;
constexpr int key_smooth = 1;
constexpr int key_reload_messages = 12;
constexpr int key_reload_interface = 21;
constexpr uint32_t installer_pair_ms = 1000;
constexpr uint32_t installer_word_ms = 4000;

// The word is kept and compared scrambled, so that the table gives nothing away to a look at the program:
// each character by its position.
constexpr uint8_t scramble(int c, int position) {
    return static_cast<uint8_t>((static_cast<unsigned>(c) ^ 0xA5u) + 37u * static_cast<unsigned>(position + 1));
}

struct typed_word {
    std::array<uint8_t, typed_cmd_max_length> code{};
    int length = 0;
    void (*run)() = nullptr;
};

template <size_t N>
consteval typed_word word(const char (&plain)[N], void (*run)()) {
    static_assert(N - 1 <= typed_cmd_max_length);
    typed_word w;
    for (size_t i = 0; i + 1 < N; ++i) w.code[i] = scramble(plain[i], static_cast<int>(i));
    w.length = static_cast<int>(N - 1);
    w.run = run;
    return w;
}

// The hidden commands. Only their scrambled form is kept in the program.
constexpr std::array<typed_word, 11> typed_words{{
    word("classic", [] { ui_toggle_classic_panels(); }),
    word("layout", [] { vp_editor_toggle_layout(); }),
    word("rebuildcat", [] { catalog_rebuild(); }),
    word("showcat", [] { catalog_show(); }),
    word("importgs", [] { import_command(2); }),
    word("importdxf", [] { import_command(3); }),
    word("importsyn", [] { import_command(5); }),
    word("slides", [] { slide_show_start(); }),
    word("totga", [] { img_batch_to_tga(1); }),
    word("piclist", [] { img_batch_to_tga(2); }),
    word("viewer", [] { viewer_open(); }),
}};

// The installer's own words: each only sounds the rotating beep.
constexpr std::array<typed_word, 2> installer_words{{
    word("credits", [] { win_beep(); }),
    word("shaders", [] { win_beep(); }),
}};

void run_typed_word() {
    // The installer takes no word of two characters or less.
    if (g_profile.installer && typed_cmd.length <= 2) return;
    const auto table = g_profile.installer ? std::span<const typed_word>(installer_words)
                                           : std::span<const typed_word>(typed_words);
    for (const typed_word& w : table) {
        if (w.length != typed_cmd.length) continue;
        bool same = true;
        for (int i = 0; i < w.length && same; ++i) same = w.code[static_cast<size_t>(i)] == typed_cmd.text[i];
        if (same) {
            w.run();
            return;
        }
    }
}

// The sequence's share of a key: 1 when it took the key (held or used).
bool typed_command_key(int key) {
    const uint32_t now = plat_run_ms();
    switch (typed_cmd.state) {
    case 0:
        if (key != '(') return false;
        typed_cmd.state = 1;
        typed_cmd.start_ms = now;
        return true;
    case 1:
        if (key == '(' && now - typed_cmd.start_ms < (g_profile.installer ? installer_pair_ms : typed_cmd_pair_ms)) {
            typed_cmd.state = 2;
            typed_cmd.start_ms = now;
            typed_cmd.length = 0;
            return true;
        }
        // Not a sequence after all: the held "(" goes first, as the key it was.
        typed_cmd.state = 3;
        render_default_key('(');
        typed_cmd.state = 0;
        return false;
    case 2: {
        if (now - typed_cmd.start_ms > (g_profile.installer ? installer_word_ms : typed_cmd_word_ms)) {
            typed_cmd.state = 0;
            return false;
        }
        if (key >= 'A' && key <= 'Z') key += 'a' - 'A';
        if (key == '(') {
            typed_cmd.start_ms = now;
            typed_cmd.length = 0;
        } else if (key == ')') {
            typed_cmd.state = 0;
            run_typed_word();
        } else if (typed_cmd.length >= typed_cmd_max_length) {
            typed_cmd.state = 0;
        } else {
            typed_cmd.text[typed_cmd.length] = scramble(key, typed_cmd.length);
            ++typed_cmd.length;
        }
        return true;
    }
    default: return false;
    }
}

uint32_t smoothed(uint32_t centre, uint32_t left, uint32_t right, uint32_t up, uint32_t down) {
    uint32_t out = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        const auto ch = [shift](uint32_t p) { return p >> shift & 0xFF; };
        const uint32_t v = (4 * ch(centre) + ch(left) + ch(right) + ch(up) + ch(down)) >> 3;
        out |= v << shift;
    }
    return out;
}

// A softened look at the view, drawn over it: the image itself stays as it is.
void show_smoothed() {
    // The paged-memory handler frees the scratch row before its fatal alert, whose keys still come here.
    if (!render_image || !render_row || !render_window) return;
    render_erase_overlays();
    win_set_port(render_window);
    const int w = view_last_col + 1;
    for (int row = 1; row <= view_last_row - 1 && row + 1 <= vm_last(render_image); ++row) {
        // Three rows of the paged image at once: each stays in its page while the others are read.
        int32_t pd = -1, pm = -1, pu = -1;
        const auto* down = reinterpret_cast<const uint32_t*>(vm_at_locked(render_image, row - 1, &pd));
        const auto* mid = reinterpret_cast<const uint32_t*>(vm_at_locked(render_image, row, &pm));
        const auto* up = reinterpret_cast<const uint32_t*>(vm_at_locked(render_image, row + 1, &pu));
        render_row[0] = mid[0];
        render_row[w - 1] = mid[w - 1];
        for (int x = 1; x < w - 1; ++x) render_row[x] = smoothed(mid[x], mid[x - 1], mid[x + 1], up[x], down[x]);
        vm_unlock(render_image, pu);
        vm_unlock(render_image, pm);
        vm_unlock(render_image, pd);
        render_win_draw_row(row, render_row);
    }
    render_draw_overlays();
}

} // namespace

int render_default_key(int key) {
    if (typed_cmd.state != 3 && typed_command_key(key)) return 1;
    if (key != key_escape_code && wid_text_key(key)) return 1;
    switch (key) {
    case key_smooth:
        if (!g_profile.installer) show_smoothed();
        return 0;
    case key_reload_messages:
        if (msg_table.language >= 0) msg_load(msg_table.language);
        return 1;
    case key_reload_interface: itf_reload(); return 1;
    default: return 0;
    }
}

void render_win_key_cb(window_rec*, int key) { render_default_key(key); }

void render_panel_key_cb(window_rec*, int key) {
    if (!render_default_key(key) && key == key_escape_code) ui_default_mode();
}
