// The placement dialog (window 11): how a picture is to lie on a material before a new map is made, or
// how the current map is resized, either fitted to the material's box or with a typed size, its aspect
// kept or not, and the gaps between repeats. The map list fills the values and applies them.
#pragma once

#include <string>

constexpr int map_place_window = 11;
constexpr int map_place_aspect_group = 9000;
constexpr int map_place_mode_group = 8000;

struct map_place_values {
    std::string picture_name;   // chosen for a new map
    int folder_number = -1;
    std::string folder_path;
    int picture_width = 0, picture_height = 0;
    std::string shown_picture;  // the chosen file, or the current texture's name
    double size_u = 0, size_v = 0;
    double gap_u = 0, gap_v = 0; // 0 or less: the size
    int keep_aspect = 1;         // kept from one use to the next, as fit is
    int fit = 1;
    int new_map = 0;
    double ratio = 1;            // size u / size v while the aspect is kept
    int open = 0;
};
extern map_place_values map_place;

// Nothing when it is open already or window 11 cannot open; the menus are disabled while it is.
void map_place_open();
// Closes the dialog and recomputes the menus; nothing when it is not open (the unload callback).
void map_place_close();
void map_place_reopen(int number);

void map_place_on_aspect(int value, int on);
void map_place_on_mode(int value, int on);
// The four fields: size u and v keep the ratio while the aspect is kept; a size that does not parse or is
// not above 0 changes nothing; gaps take any number.
void map_place_typed(int field, const char* text);
void map_place_key(int key);
// Cancel (70) and confirm (71): both close; confirm then applies.
void map_place_confirm();
// Field 0..3 (size u, size v, gap u, gap v) while the dialog is open, else null.
struct widget;
widget* map_place_field(int i);
