// The shader capture tool (command 6): a 160 x 160 square over the render view, placed by the user; a
// click inside it turns the current material into a library shader: the shader file "ZZ0<n>.qsd" (with an
// "m" before the dot when the tree holds a map of the shader), copies of the old shader's pictures under
// the new name, an 80 x 80 ".prw" preview of the square, and a new entry in the category shown in the
// browser. The installer can instead only rewrite the preview of the material's own shader.
//
// ".prw" files: the byte count n of the packed picture, high byte first, then n bytes of the 6400 pixels
// (rows from the top) packed by the catalogue's run-length coder at tolerance 8.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct widget;
struct window_rec;

constexpr int capture_side = 160;
constexpr int capture_margin = 5;       // the border zone on either side of the square's outline
constexpr int capture_preview_side = 80;
constexpr int capture_tolerance = 8;
constexpr int capture_cursor_outside = 16;
constexpr int capture_cursor_border = 12;
constexpr int capture_cursor_inside = 14;
constexpr int capture_warning_not_written = 2;
constexpr int capture_warning_not_shown = 12;
constexpr const char* capture_pattern = "ZZ0%d.qsd";
constexpr const char* capture_map_pattern = "ZZ0%dm.qsd";

// Where a press fell.
enum capture_zone : int { capture_none = 0, capture_outside = 1, capture_border = 2, capture_inside = 3 };

struct capture_state_rec {
    int active = 0;
    int x = -1, y = -1;   // the square's corner in image pixels; -1 until first placed, kept between runs
    int drawn = 0;
    int press_zone = capture_none;
    int press_ctrl = 0;
    int offset_x = 0, offset_y = 0; // the pointer less the corner at the press
    int pressing = 0;
    int overlays_pushed = 0;
    int highlighted = 0;
    int preview_only = 0; // the installer's mode: only the material's own preview is written again
};
extern capture_state_rec capture_state;

// The zone of an image pixel for a square with that corner.
int capture_zone_of(int column, int row, int corner_x, int corner_y);

void capture_start();
// Ends the tool when it runs.
void capture_stop();
// Saves the current material as a library shader; 1 when the shader (or, in the preview-only mode, the
// preview) was written and listed.
int capture_save();
void capture_key(window_rec* window, int key);
void capture_hover(window_rec* window);
void capture_on_press(widget* w, int x, int y, int line);
void capture_on_release(widget* w, int x, int y, int line);
void capture_on_drag(widget* w, int x, int y, int line);
void capture_overlay_erase();
void capture_overlay_redraw();
// The installer's mode on or off.
void capture_set_preview_only(int on);

// The square with that corner cut from the render image (rows stored from the bottom) as 160 x 160 rows
// from the top, and that picture box-scaled to 80 x 80; empty when the square leaves the image.
std::vector<uint32_t> capture_square(int corner_x, int corner_y);
std::vector<uint32_t> capture_scale(const std::vector<uint32_t>& square);
// Writes the preview of 80 x 80 pixels at that name of the current folder through a numbered temporary
// file; 1 when written.
int capture_write_preview(const std::string& name, const std::vector<uint32_t>& pixels);

// The saving steps of a new library shader, shared with the installer's picture-map import.
// The name less its extension (everything from the last dot).
std::string capture_stem(const std::string& name);
// Reserves the first free name of that pattern ("ZZ0%d.qsd") in the shaders folder by creating the file
// empty (alert 21 when it cannot); the file name, or "" when none was reserved.
std::string capture_reserve_name(const char* pattern);
// Copies the numbered pictures "<stem><n>.tga" of that shader file (n from 0 up to the first one missing)
// to the new stem in the shaders folder, each pair in the rename table, which is cleared first. The picture
// named `keep` (no case) is not copied: its new name goes to `*kept_as`. The copies that did not exist
// before are added to `made`. Gives the number after the series; nothing is copied without a plain shader
// file name.
int capture_copy_pictures(const char* shader_file, const std::string& new_stem, std::vector<std::string>& made,
                          const char* keep = nullptr, std::string* kept_as = nullptr);
// Lists that shader file in the current category at the browser's first visible index, labelled in the
// interface language, shows the category again and marks the list changed. The installer lists it only
// while the browser is shown.
void capture_list_entry(const std::string& file_name, const char* label);
