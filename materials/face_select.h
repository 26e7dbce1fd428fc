// The face-selection tool (panel code 7): faces of one material picked on the render view and given to
// another. (Only its selection count and source so far; the bit sets, the marks and the window come with
// the tool.)
#pragma once

struct window_rec;

struct facesel_state_rec {
    int count = 0;   // faces selected
    int source = -1; // the material they are taken from; -1 none
    int last_face = -1;
};
extern facesel_state_rec facesel_state;

// Clears the selection: nothing selected, no source, no last face.
void facesel_reset();

// Stand-ins until the face-selection tool is built: the open takes panel code 7, closing another panel
// first; the close has nothing to free.
void facesel_open();
void facesel_close(window_rec* window);
