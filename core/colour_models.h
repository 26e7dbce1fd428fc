// Conversions between the program's 8-bit RGB colours and the HSV, HLS and CMY models shown to the user,
// and writers of the blue, green, red bytes of a 32-bit picture pixel. Hue is in degrees, the other model
// values in 0..1. Every double-to-int conversion truncates toward zero (saturating out of range).
#pragma once

#include <cstdint>

struct rgb_triple {
    int32_t red, green, blue;
};

// A hue of 360 or more, or a negative one, is taken modulo 360; a hue that is not finite counts as 0.
void colour_hsv_to_rgb(double h, double s, double v, rgb_triple* out);
void colour_rgb_to_hsv(const rgb_triple* rgb, double* h, double* s, double* v);
void colour_hls_to_rgb_real(double h, double l, double s, double* r, double* g, double* b);
void colour_hls_to_rgb(double h, double l, double s, rgb_triple* out);
void colour_rgb_to_hls(const rgb_triple* rgb, double* h, double* l, double* s);
void colour_cmy_to_rgb(double c, double m, double y, rgb_triple* out);
void colour_rgb_to_cmy(const rgb_triple* rgb, double* c, double* m, double* y);

// One signature for all four, so that the colour picker can pass any of them as a gradient's model.
using colour_pixel_writer = void (*)(double, double, double, uint8_t* px);
void colour_hls_to_pixel(double h, double l, double s, uint8_t* px);
void colour_hsv_to_pixel(double h, double s, double v, uint8_t* px);
void colour_rgb_to_pixel(double r, double g, double b, uint8_t* px);
void colour_cmy_to_pixel(double c, double m, double y, uint8_t* px);
