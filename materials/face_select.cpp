#include "materials/face_select.h"

facesel_state_rec facesel_state;

void facesel_reset() { facesel_state = facesel_state_rec{}; }
