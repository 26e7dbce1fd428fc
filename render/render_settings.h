// The settings of a final render (only what the settings files need so far).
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

void render_settings_init(render_settings* settings);

// The settings of the next final render; its two depths also bound the interactive renderer.
extern render_settings cur_render_settings;
// The final render waits for the user at its end.
extern int render_wait;
