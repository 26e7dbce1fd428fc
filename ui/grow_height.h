// The grow corner of a window whose width stays: the height follows the pointer.
#pragma once

struct window_rec;

// While the button is held, a white XOR outline of the window at its width and the height that the
// pointer's vertical movement gives, within min_height .. max_height; the outline goes at the release.
// The height chosen, the window's own when nothing moved, or -1 when the window went away meanwhile.
int win_grow_height(window_rec* window, int min_height, int max_height);
