// Helpers of the image tests: pictures in memory, writing and reading them through the image layer, netpbm
// files, and running the independent decoders and encoders.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "images/image_file.h"
#include "quilvar_test.h"

class image_test : public quilvar_test {
protected:
    void SetUp() override;
    void TearDown() override;
};

// Top-down pictures.
struct picture {
    int width = 0;
    int height = 0;
    std::vector<pixel32> pixels;
    pixel32& at(int x, int y) { return pixels[size_t(y) * width + x]; }
    const pixel32& at(int x, int y) const { return pixels[size_t(y) * width + x]; }
};

// Runs of equal pixels (longer than a packet, and across row ends), gradients and noise; alpha varies when
// asked, else it is 0.
picture test_picture(int width, int height, bool alpha, uint32_t seed = 1);
// At most `colours` distinct colours, for colour-mapped files.
picture few_colours_picture(int width, int height, int colours);

// Through the layer, rows in the order the handle asks for. False when anything failed.
bool write_picture(const char* format, const std::string& path, const picture& p);
// Through the layer (format null: probing), as a top-down picture; nothing when the file was refused.
// `ended` tells that the file came short.
std::optional<picture> read_picture(const char* format, const std::string& path, bool* ended = nullptr,
                                    bool want_indices = false);

// netpbm files: P5, P6 and P7, any maxval.
struct pnm_file {
    int width = 0, height = 0, depth = 0, maxval = 0;
    std::vector<uint32_t> samples;  // depth per pixel, top-down
};
std::optional<pnm_file> pnm_read(const std::string& path);
// 8-bit channels of a netpbm file: grey is spread to R, G and B; alpha is the fourth sample when present.
picture pnm_picture(const pnm_file& f);
void ppm_write(const std::string& path, const picture& p, int maxval = 255);
void pam_write_rgba(const std::string& path, const picture& p);
void pgm_write(const std::string& path, const picture& p);  // the red channel as grey

// The independent tools, by absolute path; "" when not installed.
std::string tool_path(const char* name);
// Runs argv (argv[0] an absolute path) with standard input from `in` ("" for none) and standard output to
// `out` ("" to discard it); the exit status, or -1.
int run_tool(const std::vector<std::string>& argv, const std::string& out, const std::string& in = "");

#define REQUIRE_TOOL(var, name)                                                            \
    const std::string var = tool_path(name);                                               \
    if (var.empty()) GTEST_SKIP() << name << " is not installed"

std::string hex_bytes(const std::string& bytes, size_t from, size_t n);

// The twin of a Targa file that we wrote (any type and depth) stored with each row right to left, and
// with `top_first` the top row first as well; its descriptor says so. Run-length data is packed afresh
// over the turned rows, with runs that reach across row ends.
std::string tga_mirrored(const std::string& file, bool top_first);

// An SGI file in the other byte order: header fields, row tables and two-byte channel values swapped.
std::string sgi_swap_byte_order(const std::string& file);
