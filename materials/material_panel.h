// The material colour panel: the colours, exponents and refraction index of the current shading record.
// Window 2 (a colour-and-value list of five rows) while classic panels are on, else window 1 (the diffuse
// picker, a gloss and a shininess slider). Panel code 1, or 31 for a shader graph of its own type.
#pragma once

struct window_rec;
struct widget;
struct rgb_triple;
struct slider_group;

struct mat_panel_state_rec {
    int window = 0;   // 1 or 2 while open, else 0
    int argument = 0; // 0: an 'e' leaf's panel; 1: a shader graph's colour panel
    slider_group* gloss = nullptr;
    slider_group* shininess = nullptr;
    widget* indicator = nullptr; // never enabled: only shows whether the material reflects
    bool has_list = false;
};
extern mat_panel_state_rec mat_panel_state;

constexpr int mat_window_compact = 1;
constexpr int mat_window_full = 2;

// The gloss slider's colours: a specular grey of sin(x)^2 x 178.5 and, above 1.5, a reflection grey.
int mat_gloss_specular(double x);
int mat_gloss_reflection(double x);
// The slider's place for a reflection red r and a specular red s.
double mat_gloss_value(int reflection_red, int specular_red);
// log10 of the exponent; the slider's lower end for an exponent of 0 or less, or not finite.
double mat_shininess_value(double exponent);

// Opens (or refreshes in place) the panel for argument 0 or 1.
void mat_panel_open(int argument);
void mat_panel_close(window_rec* window);
void mat_panel_reopen(int);
void mat_panel_refresh();

void mat_panel_on_gloss(widget* w, int x, int y, int line);
void mat_panel_on_shininess(widget* w, int x, int y, int line);
void mat_panel_on_picker(rgb_triple* colour);
void mat_panel_on_colour(int row, rgb_triple* colour);
void mat_panel_on_value(int row, double value);
void mat_panel_on_row(int row);
