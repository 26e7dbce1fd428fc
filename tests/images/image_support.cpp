/*
 * Gives the image tests their pictures, their file access and an independent check through netpbm.
 * Pictures are made by formula, so equal arguments give equal pixels, and they hold their rows top
 * first; write_picture() and read_picture() translate to and from the row order of the open file.
 * The pnm, ppm, pam and pgm functions exchange the same pictures with outside tools, which
 * run_tool() starts as child processes. The last two functions rewrite a finished SGI or TGA file
 * into another valid layout of the same image, for the readers to be tried on.
 */
#include "image_support.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

void image_test::SetUp() {
    quilvar_test::SetUp();
    img_init();
}

// Handles left open are reported first, while image_files still shows what the test left there,
// and the base class finishes last, in the reverse order of SetUp().
void image_test::TearDown() {
    for (image_file& f : image_files)
        if (f.format) ADD_FAILURE() << "an image handle was left open: " << f.name;
    img_init();
    quilvar_test::TearDown();
}

namespace {

// An xorshift generator: the state is also the result, and 1 is followed by 270369. A state of
// zero would stay zero for good.
uint32_t next_random(uint32_t& s) {
    s ^= s << 13;
    s ^= s >> 17;
    s ^= s << 5;
    return s;
}

} // namespace

// Three kinds of content alternate in bands of three rows: one flat colour for long runs, a
// gradient whose neighbours differ, and noise. A picture of three rows or fewer is therefore a
// single colour, and noise first appears in row 6.
picture test_picture(int width, int height, bool alpha, uint32_t seed) {
    picture p{width, height, std::vector<pixel32>(size_t(width) * height)};
    // The + 1 keeps seed 0 from giving the generator a zero state.
    uint32_t s = seed * 2654435761u + 1;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            pixel32 q;
            int band = (y / 3) % 3;
            if (band == 0) {
                // A long run that reaches across the row end into the next rows.
                q = pixel32{200, 40, 10, uint8_t(alpha ? 255 : 0)};
            } else if (band == 1) {
                q = pixel32{uint8_t(x * 7), uint8_t(y * 11), uint8_t((x + y) * 5), uint8_t(alpha ? x * 9 : 0)};
            } else {
                uint32_t r = next_random(s);
                q = pixel_from(r);
                // Cleared only after the draw, so the colours are the same with and without alpha.
                if (!alpha) q.a = 0;
            }
            p.at(x, y) = q;
        }
    return p;
}

picture few_colours_picture(int width, int height, int colours) {
    picture p{width, height, std::vector<pixel32>(size_t(width) * height)};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Halving x makes pairs of equal pixels. For x = 4, y = 1 and 16 colours, i is (2 * 7
            // + 3) % 16 = 1, which gives 37, 242, 91. `colours` must be above zero; up to 256,
            // different i give different colours, because 37 is odd.
            int i = ((x / 2) * 7 + y * 3) % colours;
            p.at(x, y) = pixel32{uint8_t(i * 37), uint8_t(255 - i * 13), uint8_t(i * 91), 0};
        }
    return p;
}

bool write_picture(const char* format, const std::string& path, const picture& p) {
    image_file* f = img_open_write(format, path.c_str(), nullptr, p.width, p.height, 0, nullptr);
    if (!f) return false;
    bool ok = true;
    for (int i = 0; i < p.height; ++i) {
        // The order is known only once the file is open. For a bottom-up format the last row of
        // the picture is handed over first.
        int y = f->bottom_up ? p.height - 1 - i : i;
        // The call stands before `&& ok`, so later rows are still written after one has failed.
        ok = img_write_rows(f, &p.pixels[size_t(y) * p.width], p.width) == p.width && ok;
    }
    // Closing also comes first in its condition: the handle is released even when a row failed.
    return img_close(f) == 1 && ok;
}

std::optional<picture> read_picture(const char* format, const std::string& path, bool* ended, bool want_indices) {
    image_file* f = img_open_read(format, path.c_str(), nullptr, 0, nullptr);
    if (!f) return std::nullopt;
    // Has to be set between opening and the first row.
    f->want_indices = want_indices;
    picture p{f->width, f->height, std::vector<pixel32>(size_t(f->width) * f->height)};
    for (int i = 0; i < p.height; ++i) {
        int y = f->bottom_up ? p.height - 1 - i : i;
        img_read_rows(f, &p.pixels[size_t(y) * p.width], p.width);
    }
    // Read before img_close(), as the flag belongs to the handle. A file that ends early still
    // gives a picture, so a caller who cares must pass `ended`; it is left alone when the file
    // cannot be opened.
    if (ended) *ended = (f->mode & img_mode_end) != 0;
    img_close(f);
    return p;
}

// ---- netpbm files

namespace {

// Walks through the text header. It refers to the string without copying it, so the string must
// outlive the cursor.
struct pnm_cursor {
    const std::string& s;
    size_t at = 0;
    void blanks() {
        // Repeats because a comment can be followed by more blanks and another comment.
        for (;;) {
            while (at < s.size() && std::isspace(static_cast<unsigned char>(s[at]))) ++at;
            if (at < s.size() && s[at] == '#')
                while (at < s.size() && s[at] != '\n') ++at;
            else
                return;
        }
    }
    // Stops on the blank after the word without taking it, and returns an empty string at the end
    // of the input.
    std::string word() {
        blanks();
        size_t from = at;
        while (at < s.size() && !std::isspace(static_cast<unsigned char>(s[at]))) ++at;
        return s.substr(from, at - from);
    }
    int number() { return std::atoi(word().c_str()); }
};

} // namespace

// Reads the binary kinds P5, P6 and P7; the text kinds are refused.
std::optional<pnm_file> pnm_read(const std::string& path) {
    std::string s = read_file(path);
    if (s.size() < 3 || s[0] != 'P') return std::nullopt;
    pnm_file f;
    pnm_cursor c{s, 2};
    if (s[1] == '5' || s[1] == '6') {
        f.depth = s[1] == '5' ? 1 : 3;
        f.width = c.number();
        f.height = c.number();
        f.maxval = c.number();
    } else if (s[1] == '7') {
        // An empty word means that the file ended before ENDHDR, and without that test the loop
        // would never finish.
        for (std::string w = c.word(); w != "ENDHDR" && !w.empty(); w = c.word()) {
            if (w == "WIDTH") f.width = c.number();
            else if (w == "HEIGHT") f.height = c.number();
            else if (w == "DEPTH") f.depth = c.number();
            else if (w == "MAXVAL") f.maxval = c.number();
            else if (w == "TUPLTYPE") c.word();
        }
    } else {
        return std::nullopt;
    }
    // Exactly one is skipped. Calling blanks() here would also swallow samples that happen to
    // equal a blank or '#'.
    ++c.at;  // the single blank after the header
    int bytes = f.maxval > 255 ? 2 : 1;
    size_t n = size_t(f.width) * f.height * f.depth;
    // Checked before the samples are allocated. A 2 x 1 picture of depth 3 with two-byte samples
    // needs 2 * 3 * 2 = 12 bytes.
    if (f.width <= 0 || f.height <= 0 || f.depth <= 0 || s.size() < c.at + n * bytes) return std::nullopt;
    f.samples.resize(n);
    for (size_t i = 0; i < n; ++i) {
        const auto* p = reinterpret_cast<const uint8_t*>(s.data() + c.at + i * bytes);
        f.samples[i] = bytes == 1 ? p[0] : uint32_t(p[0] << 8 | p[1]);
    }
    return f;
}

picture pnm_picture(const pnm_file& f) {
    picture p{f.width, f.height, std::vector<pixel32>(size_t(f.width) * f.height)};
    // Scales to 0..255 with rounding: 7 out of 15 gives (1785 + 7) / 15 = 119.
    auto to8 = [&](uint32_t v) { return uint8_t((v * 255 + uint32_t(f.maxval) / 2) / uint32_t(f.maxval)); };
    for (size_t i = 0; i < p.pixels.size(); ++i) {
        const uint32_t* s = &f.samples[i * f.depth];
        bool grey = f.depth < 3;
        pixel32& q = p.pixels[i];
        q.r = to8(s[0]);
        q.g = to8(grey ? s[0] : s[1]);
        q.b = to8(grey ? s[0] : s[2]);
        // Alpha is the last sample at depth 2 or 4. Otherwise it is 0, as in test pictures made
        // without alpha.
        q.a = f.depth == 4 ? to8(s[3]) : f.depth == 2 ? to8(s[1]) : 0;
    }
    return p;
}

void ppm_write(const std::string& path, const picture& p, int maxval) {
    std::string s = "P6\n" + std::to_string(p.width) + " " + std::to_string(p.height) + "\n" +
                    std::to_string(maxval) + "\n";
    for (const pixel32& q : p.pixels)
        for (uint8_t v : {q.r, q.g, q.b}) {
            if (maxval > 255) {
                // Times 257 repeats the byte, 0xAB becoming 0xABAB, so 255 maps to 65535 and to8()
                // gets the exact value back at that maxval.
                uint32_t w = uint32_t(v) * 257;
                s += char(w >> 8);
                s += char(w & 255);
            } else {
                s += char(v);
            }
        }
    write_file(path, s);
}

void pam_write_rgba(const std::string& path, const picture& p) {
    std::string s = "P7\nWIDTH " + std::to_string(p.width) + "\nHEIGHT " + std::to_string(p.height) +
                    "\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n";
    for (const pixel32& q : p.pixels)
        for (uint8_t v : {q.r, q.g, q.b, q.a}) s += char(v);
    write_file(path, s);
}

// Writes the red field alone, which for a grey picture equals the other two.
void pgm_write(const std::string& path, const picture& p) {
    std::string s = "P5\n" + std::to_string(p.width) + " " + std::to_string(p.height) + "\n255\n";
    for (const pixel32& q : p.pixels) s += char(q.r);
    write_file(path, s);
}

// ---- the tools

std::string tool_path(const char* name) {
    // PATH is not searched. An empty result tells the caller that the tool is not there.
    std::string path = std::string("/usr/bin/") + name;
    return access(path.c_str(), X_OK) == 0 ? path : std::string();
}

// Returns the tool's exit code, 127 when it could not be started, or -1 when fork or the wait
// failed or a signal ended it. argv[0] must be a path, as execv does not search for it. An
// existing output file is emptied even if the tool then fails.
int run_tool(const std::vector<std::string>& argv, const std::string& out, const std::string& in) {
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = fork();
    if (pid < 0) return -1;
    if (pid == 0) {
        int i = open(in.empty() ? "/dev/null" : in.c_str(), O_RDONLY);
        int o = open(out.empty() ? "/dev/null" : out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int e = open("/dev/null", O_WRONLY);
        // _exit leaves out the exit handlers and buffered output that the child inherited from the
        // test program.
        if (i < 0 || o < 0 || e < 0) _exit(127);
        dup2(i, 0);
        dup2(o, 1);
        dup2(e, 2);
        execv(args[0], args.data());
        _exit(127);
    }
    int status = 0;
    // A signal can interrupt the wait, which is then simply repeated.
    while (waitpid(pid, &status, 0) < 0)
        if (errno != EINTR) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string hex_bytes(const std::string& bytes, size_t from, size_t n) {
    std::string s;
    char b[4];
    for (size_t i = from; i < from + n && i < bytes.size(); ++i) {
        // Three characters and the closing zero fill the buffer exactly. The cast keeps a byte
        // such as 0xFF from printing as ffffffff.
        std::snprintf(b, sizeof b, "%02x ", static_cast<unsigned char>(bytes[i]));
        s += b;
    }
    if (!s.empty()) s.pop_back();
    return s;
}

// Turns a big-endian SGI file into a little-endian one or back. Values stay in place, so the
// offsets in the row table remain right. The file must hold at least its first 12 bytes.
std::string sgi_swap_byte_order(const std::string& file) {
    std::string s = file;
    auto swap = [&s](size_t at, int n) {
        if (at + size_t(n) <= s.size()) std::reverse(s.begin() + long(at), s.begin() + long(at) + n);
    };
    // The magic number is 0x01DA, so its low byte comes first in a little-endian file.
    bool little = uint8_t(s[0]) == 0xDA;
    auto u16 = [&](size_t at) {
        return little ? uint8_t(s[at]) | uint8_t(s[at + 1]) << 8 : uint8_t(s[at]) << 8 | uint8_t(s[at + 1]);
    };
    // Read before the swaps below, while the bytes still match `little`.
    int type = u16(2), y = u16(8), z = u16(10);
    for (size_t at : {0, 2, 4, 6, 8, 10}) swap(at, 2);
    for (size_t at : {12, 16, 20, 104}) swap(at, 4);
    size_t data = 512;
    // Run-length files have a start and a length for each row of each channel, 8 bytes together: 5
    // rows of 3 channels make 120 bytes.
    if (type >> 8 == 1) {
        for (size_t i = 0; i < size_t(y) * z * 2; ++i) swap(512 + i * 4, 4);
        data += size_t(y) * z * 8;
    }
    // With two bytes per sample the run-length packet counts are two bytes wide too, so everything
    // from here on is swapped in pairs.
    if ((type & 255) == 2)
        for (size_t at = data; at + 1 < s.size(); at += 2) swap(at, 2);
    return s;
}

// Stores the same image with its rows running right to left and, if asked, the top row first. The
// input must be a complete file with rows left to right and bottom first; a colour map is taken to
// have 3 bytes per entry.
std::string tga_mirrored(const std::string& file, bool top_first) {
    auto u8 = [&](size_t at) { return size_t(uint8_t(file[at])); };
    const size_t width = u8(12) | u8(13) << 8, height = u8(14) | u8(15) << 8, unit = u8(16) / 8;
    const int type = int(u8(2));
    const size_t start = 18 + u8(0) + (u8(1) ? (u8(5) | u8(6) << 8) * 3 : 0);
    // The pixels in file order, one unit per pixel.
    std::vector<std::string> px;
    for (size_t at = start; px.size() < width * height;) {
        if (type < 9) {
            px.push_back(file.substr(at, unit));
            at += unit;
            continue;
        }
        // The low seven bits hold the count less one. A run reads its single pixel n times and
        // then steps over it, while a raw packet moves on with each pixel.
        size_t head = u8(at++), n = (head & 0x7F) + 1;
        for (size_t i = 0; i < n; ++i) {
            px.push_back(file.substr(at, unit));
            if (!(head & 0x80)) at += unit;
        }
        if (head & 0x80) at += unit;
    }
    // The last packet may reach past the image; the excess is dropped.
    px.resize(width * height);
    std::vector<std::string> turned;
    for (size_t r = 0; r < height; ++r) {
        size_t row = top_first ? height - 1 - r : r;
        for (size_t x = width; x-- > 0;) turned.push_back(px[row * width + x]);
    }
    std::string out = file.substr(0, start);
    // 0x10 marks rows that run right to left, 0x20 the top row first.
    out[17] = char(0x10 | (top_first ? 0x20 : 0));
    if (type < 9) {
        for (const std::string& u : turned) out += u;
        return out;
    }
    for (size_t i = 0; i < turned.size();) {
        size_t run = 1;
        while (i + run < turned.size() && run < 128 && turned[i + run] == turned[i]) ++run;
        if (run >= 2) {
            out += char(0x80 | (run - 1));
            out += turned[i];
            i += run;
            continue;
        }
        // A raw packet grows until two neighbours are equal, then gives the first of them back so
        // that it can start a run: A B B becomes 00 A, 81 B. Packets hold at most 128 pixels and
        // may cross row ends.
        size_t n = 1;
        while (i + n < turned.size() && n < 128 && turned[i + n] != turned[i + n - 1]) ++n;
        if (i + n < turned.size() && n > 1 && turned[i + n] == turned[i + n - 1]) --n;
        out += char(n - 1);
        for (size_t k = 0; k < n; ++k) out += turned[i + k];
        i += n;
    }
    return out;
}
