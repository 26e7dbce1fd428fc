// Cut, copy and paste of materials (commands 21 to 23), and the render view copied as a picture (25). A
// focused text field takes the commands first; otherwise, in the material editing mode, they act on the
// current material's texture tree and shader names.
#pragma once

#include "scene/scene_model.h"

struct tree_node;

constexpr int mat_clip_none = -1; // nothing to paste
constexpr int mat_clip_text = 1;  // the last Cut or Copy went to a text field
constexpr int mat_clip_material = 2;

struct mat_clipboard_rec {
    int kind = mat_clip_none;
    tree_node* tree = nullptr; // copied without the material's own maps; owned
    char first_name[256] = {};  // the material's shader label
    char second_name[256] = {}; // the material's shader file
};
extern mat_clipboard_rec mat_clipboard;

void mat_edit_cut();
void mat_edit_copy();
void mat_edit_paste();
void mat_edit_copy_image();
// Nothing to paste, and the stored tree freed: its maps hold references to textures a scene reset frees.
void mat_clipboard_reset();
