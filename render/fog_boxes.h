// Boxes of coloured fog that both renderers apply to every shaded ray: the segment from the ray's origin to
// its hit is traced through the boxes, and once the hit is shaded its colour is blended toward the boxes it
// crossed, farthest first. A box crossed over its whole fall-off length hides what lies behind it.
//
// The entry and factor of each box belong to the ray being shaded. Shading a hit traces its reflected and
// transmitted rays through the boxes too, so a renderer keeps its ray's marks (fog_box_marks) across them.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "core/matrix.h"

struct ray;

struct fog_box {
    vec3 min; // the lower corner on every axis, whichever order the corners were given in
    vec3 max;
    double density;
    double falloff; // the thickness at which the box becomes opaque
    std::array<int32_t, 3> colour;
    double entry;   // where the current ray enters the box; -1 when it does not
    double factor;  // 0..1 for the current ray
    fog_box* next;
};

// Newest first.
extern fog_box* fog_boxes;

// The bits of shade_fog_boxes_trace.
constexpr int32_t FOG_NONE = 1;    // no box crossed
constexpr int32_t FOG_FULL = 2;    // some box crossed over at least its fall-off length
constexpr int32_t FOG_PARTIAL = 4; // some box crossed over less
constexpr double fog_no_entry = 1000000;

// Never null; any two opposite corners. A new box has density 0.5 and colour 0.
fog_box* shade_fog_box_new(const vec3* a, const vec3* b);
// A null box is ignored in both. A density of 0 never becomes opaque and darkens nothing.
void shade_fog_box_set_density(fog_box* box, double d);
void shade_fog_box_set_colour(fog_box* box, const int32_t colour[3]);
void shade_fog_boxes_free();

// The slab test of the segment from ray.origin to ray.hit: whether it crosses the box, with the distances
// along ray.dir at which it enters and leaves. An exit closer than 0.001 misses.
bool shade_fog_box_hit(const ray* r, const fog_box* box, double* entry, double* exit);
// Sets every box's entry (-1 for the boxes not crossed) and factor for the ray; gives the FOG_ bits and the
// nearest entry, fog_no_entry when no box is crossed.
int32_t shade_fog_boxes_trace(const ray* r, double* nearest_entry);
// Blends the colour through the crossed boxes, farthest first, resetting each entry to -1.
void shade_fog_boxes_blend(int32_t* red, int32_t* green, int32_t* blue);

// The entries and factors that one trace gave, put back after the shading of the ray's children has
// traced the boxes for rays of its own.
class fog_box_marks {
public:
    void save();
    void restore() const;

private:
    struct mark {
        double entry, factor;
    };
    static constexpr size_t inline_boxes = 8;
    std::array<mark, inline_boxes> first_{};
    std::vector<mark> more_;
};
