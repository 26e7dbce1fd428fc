#include "render/render_window.h"

window_rec* render_window = nullptr;
