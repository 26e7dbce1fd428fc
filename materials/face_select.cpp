#include "materials/face_select.h"

#include "materials/panels.h"

facesel_state_rec facesel_state;

void facesel_reset() { facesel_state = facesel_state_rec{}; }

void facesel_open() { panel_claim(panel_faces); }

void facesel_close(window_rec*) {}
