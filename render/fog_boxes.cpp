/*
 * Keeps a linked list of axis-aligned fog boxes and mixes their colours into a ray's colour. A
 * trace measures how far the ray runs inside each box and leaves the entry distance and a blend
 * factor in the box itself. The blend then uses up those marks from the farthest box to the
 * nearest, so it must follow the trace of the same ray. Because the marks are shared by all rays,
 * fog_box_marks can save them and put them back around the tracing of another ray.
 */
#include "render/fog_boxes.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>

#include "core/convert.h"
#include "core/memory.h"
#include "render/ray.h"

fog_box* fog_boxes = nullptr;

namespace {

// The thickness of fog that hides what lies behind a box of density 0.5.
double base_falloff(const fog_box& b) {
    // A very flat box would hide everything at once, so the thickness is at least a twentieth of
    // the longest side: 10 x 10 x 0.1 gives 0.5, not 0.1.
    const double ex = b.max.x - b.min.x, ey = b.max.y - b.min.y, ez = b.max.z - b.min.z;
    const double smallest = std::min({ex, ey, ez}), largest = std::max({ex, ey, ez});
    return std::max(smallest, 0.05 * largest);
}

} // namespace

fog_box* shade_fog_box_new(const vec3* a, const vec3* b) {
    void* block = mem_alloc(sizeof(fog_box));
    fog_box* box = new (block) fog_box{};
    // A null corner counts as the origin.
    const vec3 p = a ? *a : vec3{0, 0, 0}, q = b ? *b : vec3{0, 0, 0};
    // A box given from its upper corner would have no inside on that axis and never show.
    box->min = {std::min(p.x, q.x), std::min(p.y, q.y), std::min(p.z, q.z)};
    box->max = {std::max(p.x, q.x), std::max(p.y, q.y), std::max(p.z, q.z)};
    box->density = 0.5;
    box->falloff = base_falloff(*box);
    // A negative entry marks a box as not crossed, so the blend passes over it until a trace marks
    // it.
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

// Narrows the stretch from the origin to the hit point by the box's two planes on each axis. The
// plane parameters are compared with a length, so the direction must have unit length. For a box
// from x = 2 to 5 and a hit at 4 along x, entry is 2 and exit 4. Both outputs are written only on
// a hit.
bool shade_fog_box_hit(const ray* r, const fog_box* box, double* entry, double* exit) {
    const double o[3] = {r->origin.x, r->origin.y, r->origin.z}, d[3] = {r->dir.x, r->dir.y, r->dir.z};
    const double lo[3] = {box->min.x, box->min.y, box->min.z}, hi[3] = {box->max.x, box->max.y, box->max.z};
    const double hx = r->hit.x - o[0], hy = r->hit.y - o[1], hz = r->hit.z - o[2];
    double near = 0, far = std::sqrt(hx * hx + hy * hy + hz * hz);
    for (int k = 0; k < 3; ++k) {
        // A ray almost parallel to these planes never crosses them usefully, so the origin must
        // already lie between them; this also avoids dividing by nearly 0.
        if (std::fabs(d[k]) < 0.00001) {
            if (!(lo[k] <= o[k] && o[k] <= hi[k])) return false;
            continue;
        }
        double t1 = (lo[k] - o[k]) / d[k], t2 = (hi[k] - o[k]) / d[k];
        if (t1 > t2) std::swap(t1, t2);
        near = std::max(near, t1);
        far = std::min(far, t2);
        // An exit closer than 0.001 also rejects boxes behind the origin.
        if (near > far || far < 0.001) return false;
    }
    *entry = near;
    *exit = far;
    return true;
}

int32_t shade_fog_boxes_trace(const ray* r, double* nearest_entry) {
    int32_t bits = 0;
    double nearest = fog_no_entry;
    for (fog_box* b = fog_boxes; b; b = b->next) {
        double entry, exit;
        // A box this ray does not cross must not blend in what an earlier ray left in it.
        b->entry = -1.0;
        if (!shade_fog_box_hit(r, b, &entry, &exit)) continue;
        b->entry = entry;
        const double thickness = exit - entry;
        // A falloff of 0 always ends here, so the division below never sees it.
        if (thickness >= b->falloff) {
            b->factor = 1;
            bits |= FOG_FULL;
        } else {
            const double t = thickness / b->falloff;
            // The square makes thin fog fainter: half the falloff gives a factor of 0.25.
            b->factor = t * t;
            bits |= FOG_PARTIAL;
        }
        nearest = std::min(nearest, entry);
    }
    *nearest_entry = nearest;
    return bits ? bits : FOG_NONE;
}

void shade_fog_boxes_blend(int32_t* red, int32_t* green, int32_t* blue) {
    for (;;) {
        fog_box* far = nullptr;
        for (fog_box* b = fog_boxes; b; b = b->next)
            if (b->entry >= 0 && (!far || b->entry > far->entry)) far = b;
        if (!far) return;
        const double f = far->factor;
        int32_t* v[3] = {red, green, blue};
        // A channel of 200 with factor 0.25 and fog colour 100 becomes 150 + 25 = 175.
        for (size_t k = 0; k < 3; ++k)
            *v[k] = double_to_i32((1 - f) * *v[k] + double_to_i32(f * far->colour[k]));
        // Clearing the mark takes the box out of the search, which is what ends the loop.
        far->entry = -1.0;
    }
}

// Marks are stored by position in the list, the first inline_boxes of them in place and the rest
// in more_. No box may be added or removed before restore, or marks would reach the wrong boxes.
void fog_box_marks::save() {
    more_.clear();
    size_t i = 0;
    for (const fog_box* b = fog_boxes; b; b = b->next, ++i) {
        const mark m{b->entry, b->factor};
        if (i < inline_boxes)
            first_[i] = m;
        else
            more_.push_back(m);
    }
}

void fog_box_marks::restore() const {
    size_t i = 0;
    for (fog_box* b = fog_boxes; b; b = b->next, ++i) {
        const mark& m = i < inline_boxes ? first_[i] : more_[i - inline_boxes];
        b->entry = m.entry;
        b->factor = m.factor;
    }
}
