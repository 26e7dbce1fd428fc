// Small pieces of the installer that nothing in it calls yet: a folder's pictures played as an animation,
// the emptying of a folder's "-tsr liste", a path shortened for a narrow field, the counted texts of the
// older files, and a byte fill.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

struct window_rec;

constexpr const char* inst_tsr_list_name = "-tsr liste";
// The buffer that the two counted-text conversions share: 255 characters and the NUL, or a length byte and
// 254 characters.
constexpr size_t inst_counted_buffer_size = 256;
constexpr int inst_counted_max = 254;

struct inst_anim_state {
    window_rec* window = nullptr;
    uint32_t generation = 0;
    int playing = 0;
};
extern inst_anim_state inst_anim;

// Unless a playback runs: asks for a folder, lists its pictures (alert 75 when it has none) and plays them.
void inst_anim_start();
// Plays the slide list's pictures in turn, each 1:1 at the top-left of a window as large as the largest
// (within the main window), until Escape; then frees the list.
void inst_anim_play();
// The animation window's keys: the render window's first; Escape ends the playback.
void inst_anim_key(window_rec* window, int key);

// Asks for a folder and creates its "-tsr liste" empty (an existing one is emptied): 1 when the file was
// made and closed cleanly, 0 on cancel or failure.
int inst_empty_list_file();

// Forgets the cell that the colour picker's grid page handled last, so that the next pointer event on the
// pad is handled in full.
void inst_grid_page_forget();

// A path longer than `max_length` that holds a separator ('/' when it has one, else '\') becomes "..." and
// the longest tail starting at a separator that is at most `max_length` long (without one, the tail from the
// last separator); any other path is copied as it is. The result may thus pass `max_length` by the three
// dots; it is cut to what `out` holds.
void inst_shorten_path(const char* path, int max_length, std::span<char> out);

// A length-prefixed text (first byte the length) as an ordinary text in the shared buffer; null gives "".
char* text_from_counted(const unsigned char* counted);
// An ordinary text as a length-prefixed text in the shared buffer, cut to 254 characters; null gives
// length 0. Either may be given the other's result.
unsigned char* text_to_counted(const char* text);

void inst_fill_bytes(void* block, int value, size_t count);
