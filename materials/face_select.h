// The face-selection tool (window 9, panel code 7, editing mode 33): faces of one material picked on the
// render view, optionally grown over their neighbours of the same material, marked over the image, and
// given to another material of the same scene file or to a new empty slot. It also makes and deletes
// empty material slots.
#pragma once

#include <cstdint>
#include <vector>

#include "ui/widget.h"

struct window_rec;

constexpr int facesel_window = 9;
constexpr int facesel_mode_group = 4000;
// Items of window 9.
constexpr int facesel_item_assign = 30;
constexpr int facesel_item_new = 40;
constexpr int facesel_item_delete = 50;
constexpr int facesel_item_caption = 10;
constexpr int facesel_item_count = 11;

// The material table holds 255 records; the tool stops one short.
constexpr int facesel_max_materials = 254;

// Growth thresholds on |a . b| of two unit normals.
constexpr double facesel_flat_threshold = 0.99;
constexpr double facesel_bend_threshold = 0.8; // mode 2 with Alt

struct facesel_state_rec {
    std::vector<uint32_t> selected; // one bit a face, faces / 32 + 1 words
    std::vector<uint32_t> grown;    // faces whose neighbours were examined
    int count = 0;                  // faces selected
    int sub_count = 0;              // the shown count is rewritten every 32 additions
    int last_face = -1;             // so that a button held on one face adds it once
    int source = -1;                // the material of the first pick; -1 none
    std::vector<uint8_t> row_marks; // one per image row: the row shows the overlay
    int open = 0;
    wid_ref assign, add_slot, delete_slot, caption, count_label;
};
extern facesel_state_rec facesel_state;
// 0 no growth, 1 over flat neighbours, 2 over bends (any neighbour without Alt); kept between uses.
extern int facesel_growth_mode;

// Opens window 9 with its widgets and takes the render view's picks; 0 when the window cannot open.
int facesel_open();
// Nothing selected: the marked rows drawn again from the image, no source, no last face (also the undo).
void facesel_reset();
// As the reset, then the widgets and window go; the window's unload callback.
void facesel_close(window_rec* window);
// The close box: back to the default editing mode.
void facesel_on_close(window_rec* window);
void facesel_reopen(int number);

// The render view's press and action callback while the tool is open.
void facesel_pick(widget* w, int x, int y, int line);
// A picked face of the source material: selected, with the growth of the mode, unless it is the last
// face picked or selected already; how many faces were added.
int facesel_select(int32_t face, int material);
// Draws the selection over the rows of the material's pixels.
void facesel_show(int material);
// 1 when the face is selected.
bool facesel_is_selected(int32_t face);

void facesel_on_mode(int value, int pressed);
void facesel_new_slot(widget* w, int x, int y, int line);
void facesel_delete_slot(widget* w, int x, int y, int line);
void facesel_assign_ask(widget* w, int x, int y, int line);
void facesel_on_highlight_end();
void facesel_on_canvas_release(widget* w, int x, int y, int line);
void facesel_assign_answer(int button, const char* text);
// Gives the selected faces to the target material.
void facesel_assign(int target);
