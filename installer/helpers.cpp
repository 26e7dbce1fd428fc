/*
 * Plays a folder of pictures in a window, creates an empty list file, and offers small path and
 * text helpers. Playback runs as a loop inside inst_anim_play and pumps events itself, so the key
 * callback ends it by clearing the playing flag in the shared inst_anim state. The two
 * counted-text converters share one static buffer, so a result lasts only until the next call of
 * either.
 */
#include "installer/helpers.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

#include "app/slide_show.h"
#include "core/file_io.h"
#include "core/folders.h"
#include "core/strings.h"
#include "installer/pick_page.h"
#include "render/render_keys.h"
#include "ui/platform/draw_port.h"
#include "ui/platform/platform.h"
#include "ui/platform/pump.h"
#include "ui/platform/window.h"

inst_anim_state inst_anim;

namespace {

constexpr int label_anim_title = 337;
constexpr int label_folder_second = 338;
constexpr int label_list_title = 339;
constexpr int key_escape = 27;
// Events are looked at about once a second while pictures are being shown.
constexpr uint32_t anim_pump_interval_ms = 999;

unsigned char counted_buffer[inst_counted_buffer_size];

bool anim_window_alive() { return win_alive(inst_anim.window, inst_anim.generation); }

} // namespace

void inst_anim_start() {
    // Playback pumps events from within its loop, so a start that arrives meanwhile is refused
    // here.
    if (inst_anim.playing) return;
    int number = -1;
    std::string folder;
    if (!folder_dialog_open(&number, folder, label_anim_title, label_folder_second)) return;
    slide_folder = folder_rec{folder, number, true};
    if (!slide_collect_folder()) return;
    inst_anim_play();
}

void inst_anim_play() {
    if (!slide_prepare_list()) {
        slide_free_list();
        return;
    }
    if (anim_window_alive()) win_destroy(inst_anim.window);
    // The window fits the largest picture but is held to the main window's right and bottom: an
    // 800 wide picture with a limit of 640 gives 640.
    const int width = std::min(slide_pixels.max_width, win_main_right());
    const int height = std::min(slide_pixels.max_height, win_main_bottom());
    window_rec* w = win_create(-1, -1, width, height, 3, nullptr, 1, 1, nullptr, nullptr, nullptr, nullptr, nullptr);
    if (!w) {
        // Without its window nothing could end the playback.
        inst_anim = inst_anim_state{};
        slide_free_list();
        return;
    }
    win_set_key_callback(w, inst_anim_key);
    // The generation is stored with the pointer because anim_window_alive needs both to recognise
    // this window.
    inst_anim = inst_anim_state{w, w->generation, 1};

    size_t at = 0;
    int pw = 0, ph = 0;
    const pixel32* pixels = slide_read_image(slide_list[0].c_str(), &pw, &ph);
    uint32_t last_pump = plat_run_ms();
    while (inst_anim.playing && anim_window_alive() && !slide_list.empty()) {
        if (pixels) {
            win_set_port(w);
            gfx_move_to(0, 0);
            gfx_blit(pw, ph, reinterpret_cast<const uint32_t*>(pixels));
            // Drawing shows only once the frame is presented; the pump does that only now and then.
            plat_present();
            // Escape is noticed only when events are pumped, so it can take about a second to act
            // while pictures are showing.
            if (plat_run_ms() - last_pump > anim_pump_interval_ms) {
                win_pump();
                last_pump = plat_run_ms();
            }
        } else {
            // A picture that cannot be read pumps at once, so a list with no readable picture
            // still answers to Escape.
            win_pump();
        }
        // The pump may have emptied the list, and the next line would then divide by zero.
        if (slide_list.empty()) break;
        at = (at + 1) % slide_list.size();
        pixels = slide_read_image(slide_list[at].c_str(), &pw, &ph);
    }
    if (anim_window_alive()) win_destroy(inst_anim.window);
    inst_anim = inst_anim_state{};
    slide_free_list();
}

void inst_anim_key(window_rec*, int key) {
    // Keys that the renderer's default handling takes never reach the Escape test.
    if (render_default_key(key)) return;
    if (key == key_escape) inst_anim.playing = 0;
}

int inst_empty_list_file() {
    int number = -1;
    std::string folder;
    if (!folder_dialog_open(&number, folder, label_list_title, label_folder_second)) return 0;
    // The folder is entered first because the list file is opened by its bare name. Truncating
    // also empties a list that is already there.
    if (!folder_enter(number, folder.c_str())) return 0;
    fio_stream out;
    if (!out.open(inst_tsr_list_name, fio_write_truncate)) return 0;
    return out.close() ? 1 : 0;
}

void inst_grid_page_forget() { cpk_last_cell_colour = -1; }

// Drops leading folders and puts "..." in their place. With max_length 15, "C:\maps\base\wall.tga"
// (21 characters) becomes "...\base\wall.tga": the tail has 14 characters, and the dots are not
// counted. If no tail fits, the last one is kept whole, so the result can exceed max_length. A
// path without a separator is not shortened.
void inst_shorten_path(const char* path, int max_length, std::span<char> out) {
    if (out.empty()) return;
    const std::string_view p = path ? path : "";
    const char separator = p.find('/') != std::string_view::npos ? '/' : '\\';
    std::string result(p);
    if (int64_t(p.size()) > max_length && p.find(separator) != std::string_view::npos) {
        // The first separator whose tail fits gives the longest such tail.
        size_t from = p.rfind(separator);
        for (size_t i = p.find(separator); i != std::string_view::npos; i = p.find(separator, i + 1))
            if (int64_t(p.size() - i) <= max_length) {
                from = i;
                break;
            }
        result = "...";
        result += p.substr(from);
    }
    text_copy(out.data(), result.c_str(), int(std::min<size_t>(out.size(), INT32_MAX)));
}

char* text_from_counted(const unsigned char* counted) {
    size_t n = 0;
    if (counted) {
        n = counted[0];
        // memmove allows the source to be the shared buffer itself, as when a result of
        // text_to_counted is turned back.
        std::memmove(counted_buffer, counted + 1, n);
    }
    counted_buffer[n] = 0;
    return reinterpret_cast<char*>(counted_buffer);
}

unsigned char* text_to_counted(const char* text) {
    size_t n = 0;
    if (text) {
        n = std::min<size_t>(std::strlen(text), inst_counted_max);
        std::memmove(counted_buffer + 1, text, n);
    }
    // The length byte is written last: if text starts at the buffer's beginning, writing it
    // earlier would destroy the first character. "abc" gives 3, 'a', 'b', 'c', with no closing
    // zero added; longer text is cut at inst_counted_max.
    counted_buffer[0] = static_cast<unsigned char>(n);
    return counted_buffer;
}

void inst_fill_bytes(void* block, int value, size_t count) {
    if (block && count) std::memset(block, value, count);
}
