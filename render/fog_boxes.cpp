#include "render/fog_boxes.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>

#include "core/memory.h"

fog_box* fog_boxes = nullptr;

namespace {

// The thickness of fog that hides what lies behind a box of density 0.5.
double base_falloff(const fog_box& b) {
    const double ex = b.max.x - b.min.x, ey = b.max.y - b.min.y, ez = b.max.z - b.min.z;
    const double smallest = std::min({ex, ey, ez}), largest = std::max({ex, ey, ez});
    return std::max(smallest, 0.05 * largest);
}

} // namespace

fog_box* shade_fog_box_new(const vec3* a, const vec3* b) {
    void* block = mem_alloc(sizeof(fog_box));
    fog_box* box = new (block) fog_box{};
    box->min = a ? *a : vec3{0, 0, 0};
    box->max = b ? *b : vec3{0, 0, 0};
    box->density = 0.5;
    box->falloff = base_falloff(*box);
    box->entry = -1.0;
    box->next = fog_boxes;
    fog_boxes = box;
    return box;
}

void shade_fog_box_set_density(fog_box* box, double d) {
    if (!box) return;
    box->density = d;
    // A density of 0 never becomes opaque.
    box->falloff = d == 0 ? std::numeric_limits<double>::infinity() : (1 / d - 1) * base_falloff(*box);
}

void shade_fog_box_set_colour(fog_box* box, const int32_t colour[3]) {
    if (!box || !colour) return;
    box->colour = {colour[0], colour[1], colour[2]};
}

void shade_fog_boxes_free() {
    while (fog_boxes) {
        fog_box* next = fog_boxes->next;
        mem_free(fog_boxes);
        fog_boxes = next;
    }
}
