// The accessors of the current shading record, keeping its flag bits in step with its values.
#include "core/colour_models.h"
#include "materials/selection.h"
#include "render/reshade.h"
#include "scene/scene_model.h"
#include "shading/texture_tree.h"
#include "ui/interface_glue.h"

namespace {

// Channels of 0 and 1 alone count as black.
bool present(const rgb_triple& c) { return c.red > 1 || c.green > 1 || c.blue > 1; }

void put_flag(shading* s, int32_t flag, bool on) { s->flags = on ? s->flags | flag : s->flags & ~flag; }

// Stores the colour when it differs and marks; false when there was nothing to store.
bool store_colour(rgb_triple shading::*field, const rgb_triple* c) {
    shading* s = cur_colour;
    if (!s || !c) return false;
    rgb_triple& stored = s->*field;
    if (stored.red == c->red && stored.green == c->green && stored.blue == c->blue) return false;
    stored = *c;
    ui_mark_selection_dirty();
    return true;
}

int set_plain_colour(rgb_triple shading::*field, int32_t flag, const rgb_triple* c) {
    if (!store_colour(field, c)) return 0;
    put_flag(cur_colour, flag, present(*c));
    return 1;
}

// Transmission and reflection: the presence is compared with the flag after the store, and only a
// colour that switches on or off changes which pixels belong to the transparent or reflecting masks.
int set_traced_colour(rgb_triple shading::*field, int32_t flag, uint32_t material_bit, const rgb_triple* c) {
    if (!store_colour(field, c)) return 0;
    const bool now = present(*c);
    const bool before = (cur_colour->flags & flag) != 0;
    put_flag(cur_colour, flag, now);
    if (now != before) render_remask_current_material();
    if (now && cur_material) cur_material->flags |= material_bit;
    return 1;
}

int set_scalar(double shading::*field, double x) {
    shading* s = cur_colour;
    if (!s || s->*field == x) return 0;
    s->*field = x;
    ui_mark_selection_dirty();
    return 1;
}

rgb_triple* colour_of(rgb_triple shading::*field) { return cur_colour ? &(cur_colour->*field) : nullptr; }
double scalar_of(double shading::*field) { return cur_colour ? cur_colour->*field : 0.0; }

} // namespace

shading* sel_shading() { return cur_colour; }

int sel_set_diffuse(const rgb_triple* c) { return set_plain_colour(&shading::diffuse, SHADE_DIFFUSE, c); }

rgb_triple* sel_get_specular() { return colour_of(&shading::specular); }
int sel_set_specular(const rgb_triple* c) { return set_plain_colour(&shading::specular, SHADE_SPECULAR, c); }

double sel_get_shininess() { return scalar_of(&shading::spec_exponent); }
int sel_set_shininess(double x) { return set_scalar(&shading::spec_exponent, x); }

rgb_triple* sel_get_transmission() { return colour_of(&shading::transmission); }
int sel_set_transmission(const rgb_triple* c) {
    return set_traced_colour(&shading::transmission, SHADE_TRANSMIT, MAT_TRANSPARENT, c);
}

rgb_triple* sel_get_reflection() { return colour_of(&shading::reflection); }
int sel_set_reflection(const rgb_triple* c) {
    return set_traced_colour(&shading::reflection, SHADE_REFLECT, MAT_REFLECTIVE, c);
}

double sel_get_refraction() { return scalar_of(&shading::refr_index); }

int sel_set_refraction(double n) {
    shading* s = cur_colour;
    if (!s) return 0;
    // Clamped before the comparison, so an index out of range on a record holding 1 is no change.
    if (!(n > 0 && n < 2)) n = 1;
    if (s->refr_index == n) return 0;
    s->refr_index = n;
    s->refr_inverse = 1 / n;
    put_flag(s, SHADE_REFRACT, n != 1);
    render_remask_current_material();
    render_recast_current_material();
    ui_mark_selection_dirty();
    return 1;
}

rgb_triple* sel_get_glow() { return colour_of(&shading::glow); }
int sel_set_glow(const rgb_triple* c) { return set_plain_colour(&shading::glow, SHADE_GLOW, c); }

double sel_get_glow_exponent() { return scalar_of(&shading::glow_exponent); }
int sel_set_glow_exponent(double x) { return set_scalar(&shading::glow_exponent, x); }
