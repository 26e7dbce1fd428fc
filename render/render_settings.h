// The settings of a final render, the instance in force, the name the last render actually wrote and the
// image format each output type is written in.
#pragma once

#include <array>

struct render_settings {
    std::array<char, 256> name; // the output file; empty gives the default name
    int type;                   // 0 "PICT", 1 Targa, 2 uncompressed Targa, 3 BMP
    int antialias;              // 0..3
    int width;                  // 1..32000
    int height;
    int raytracing;
    int transparency;
    int shadows;
    int alpha;
    int refraction_depth;
    int reflection_depth;
};

constexpr int render_type_pict = 0;
constexpr int render_type_targa = 1;
constexpr int render_type_plain_targa = 2;
constexpr int render_type_bmp = 3;

void render_settings_init(render_settings* settings);
// Start-up and scene reset: the defaults in force and no name written.
void render_settings_reset();

// The settings of the next final render; its two depths also bound the interactive renderer.
extern render_settings cur_render_settings;
// The final render waits for the user at its end.
extern int render_wait;
// The name the last render wrote (for type 0 the bare name the settings keep).
extern std::array<char, 256> render_out_name;

// The type as the output is written: above 3 it is 3, and "PICT" and below take the Targa row.
int render_type_in_force(int type);
// The image format of an output type, with or without an alpha channel.
const char* render_output_format(int type, int alpha);
