// The one text scanner through which every text file is read: a buffered source with one pushed-back
// character, a line counter and small lenient readers. One source is open at a time.
//
// Running out of input while scan_end_ok is clear shows alert 5 naming the source and abandons the read
// (core/read_failure.h). A reader's entry point wraps its work in scan_guarded:
//
//     bool ok = scan_guarded([&] {
//         if (!scan_open(name)) ...;
//         ... readers ...
//     });
//
// and gets false after a failure, with the scanner closed and scan_end_ok as it was on entry.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "core/read_failure.h"

struct rgb_triple;
struct vec3;

constexpr int32_t scan_buffer_size = 30000;

struct text_scanner {
    std::string source;         // name of the open file; empty when closed
    // scan_buffer_size bytes from the first open to the close, after one spare byte
    uint8_t* buffer = nullptr;
    const uint8_t* cursor = nullptr;
    const uint8_t* end = nullptr;
    int32_t last_read = 0;      // bytes of the last read into buffer
    int64_t consumed = 0;       // bytes of the file before the buffer's contents
    // A character pushed back sits where it was read (the spare byte stands for the byte before the
    // block), so reading goes on from the buffer alone; the scanner still counts it as read.
    const uint8_t* pushed_at = nullptr;
    int fd = -1;
    // Line counting by position, so that only line ends cost anything: the last line end that counted
    // (its byte offset in the file, -2 for none, and the character), whose partner directly after it does
    // not count again, and the one before it, which pushing the last back restores.
    int64_t counted_at = -2;
    int32_t counted = 0;
    int64_t previous_counted_at = -2;
    int32_t previous_counted = 0;
};

extern text_scanner g_scanner;

extern int scan_end_ok;    // set by the caller where the input may end
extern int scan_at_end;    // the input ran out while scan_end_ok was set
extern int scan_had_point; // the last scan_real had a decimal point
extern int32_t scan_line;  // 1 after open and rewind

// Opening and closing. Both opens give 1, or 0 when the file cannot be found, opened or read.
int scan_open(const char* name);
int scan_open_file(const char* name);
void scan_close();
void scan_rewind();
int64_t scan_tell();

// Runs work and closes the scanner however it ends; false when a read failure abandoned it.
template <class F>
bool scan_guarded(F&& work, int* failed_alert = nullptr) {
    struct closer {
        int end_ok = scan_end_ok;
        ~closer() {
            scan_close();
            scan_end_ok = end_ok;
        }
    } c;
    return read_guarded(std::forward<F>(work), failed_alert);
}

// Characters: bytes 0..255, -1 at the end of input. scan_refill is scan_getc's path once the buffer is
// used up, kept out of line so that the step per character stays small.
int scan_refill();

// Counts the line end c read at byte offset at, unless it completes a pair with the one just before.
inline void scan_note_line_end(int c, int64_t at) {
    text_scanner& s = g_scanner;
    if (s.counted_at == at - 1 && s.counted == '\r' + '\n' - c) return;
    s.previous_counted_at = s.counted_at;
    s.previous_counted = s.counted;
    s.counted_at = at;
    s.counted = c;
    ++scan_line;
}

inline int scan_getc() {
    text_scanner& s = g_scanner;
    if (s.cursor < s.end) [[likely]] {
        int c = *s.cursor++;
        if (c == '\r' || c == '\n') [[unlikely]]
            scan_note_line_end(c, s.consumed + (s.cursor - 1 - s.buffer));
        return c;
    }
    return scan_refill();
}

void scan_ungetc(int ch);
// The line end that the last character read was, when it counted as one (not the partner of the one
// before); else 0. A reader that stops after a line end has then already moved to the next line.
int scan_last_line_end();
void scan_eat_line_pair(int ch);

// Skipping.
int scan_skip_line();
int scan_skip_space();
int scan_skip_space_in_line();
int scan_peek_nonblank();
int scan_next_nonblank();
int scan_next_nonblank_alt();
int scan_skip_to_char(int ch);
int scan_skip_past(const char* text);

// Words and lines. Each stores at most buf.size() - 1 characters and always terminates a non-empty
// buffer; what does not fit is read and dropped as the reader's rules say.
int scan_word(std::span<char> buf);
int scan_word_until(std::span<char> buf, int stop);
int scan_read_line(std::span<char> buf);
int scan_read_raw_line(std::span<char> buf, int n);
// The rest of the line as it stands, copied a run at a time; the line end and its partner are read and
// not stored. Gives the length, -1 when the input ended before any character, -2 when the line did not
// fit (it is read to its end all the same).
int scan_copy_line(std::span<char> buf);

// Numbers.
int32_t scan_int();
int32_t scan_long();
double scan_real();
double scan_real_clamped(double min, double max);
int scan_colour_byte();
void scan_rgb(rgb_triple& colour);
void scan_vec3(vec3& v);
