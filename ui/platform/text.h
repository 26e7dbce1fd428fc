// The two interface fonts, the font-metric slots and text drawing at the pen.
#pragma once

#include <array>

struct font_metrics {
    int font_choice = -1;  // 0 big, other small; -1 a free slot
    int size_key = 0;      // the caller's key
    int avg_width = 0;
    int line_height = 0;
};

constexpr int font_metrics_count = 10;

struct interface_font {
    char face[32] = "";
    int height = 0;
    int width = 0;
    int font = 0;          // the engine's font
};

struct text_state {
    interface_font big;
    interface_font small;
    std::array<font_metrics, font_metrics_count> metrics;
};
extern text_state text_fonts;

// Set by the font options of the command files: the interface fonts are chosen.
extern int fonts_set;

void win_set_big_font(const char* face, int height, int width);
void win_set_small_font(const char* face, int height, int width);
void win_font_metrics_reset();
font_metrics* win_font_metrics(int font_choice, int size_key);
int win_text_width(const char* text, const font_metrics* metrics);
// The cell height and the ascent of the font that the metrics stand for; 0 for null metrics.
void win_font_cell(const font_metrics* metrics, int* height, int* ascent);
int win_draw_text(const char* text, const font_metrics* metrics, int width, int height, int alignment, int fill);

// The layer's start: the default fonts once, the colours and pen mode reset, the metric slots emptied.
int win_init();

// The sample whose extent gives the metrics (17 characters).
constexpr const char* font_metrics_sample = "Average Font Text";
