// Propagation along the graph, function nodes, and the stores of tree-type nodes into their tree nodes.
#include <algorithm>
#include <cmath>

#include "core/colour_models.h"
#include "core/convert.h"
#include "core/math.h"
#include "core/messages.h"
#include "materials/control_paint.h"
#include "materials/selection.h"
#include "materials/shader_controls.h"
#include "render/reshade.h"
#include "scene/scene_model.h"
#include "shading/graph.h"
#include "shading/graph_compile.h"
#include "shading/texture_tree.h"
#include "ui/interface_glue.h"
#include "ui/widget.h"
#include "ui/widget_draw.h"

namespace {

constexpr double inv255 = 0.00392156862745098;
constexpr double to_degrees = 57.29577951499999955;
constexpr double to_radians = 0.017453293;
constexpr int alert_no_effect = 61;

// The common answer for a node type or function subtype that has no case here; the node's value
// stays as it was.
void say_no_effect(const graph_node* n) {
    err_format(alert_no_effect, n->type, n->id);
    err_alert(0);
}

// Gives the tree node behind a graph node as T. The cast is unchecked, so T and the kind letter
// must belong together, as tree_leaf and 'e' do. A missing node, a missing tree or another kind
// raises the alert and gives null, on which the callers stop.
template <class T>
T* bound(graph_node* n, char kind) {
    if (n && n->tree && n->tree->kind == kind) return static_cast<T*>(n->tree);
    ctl_alert_mismatch();
    return nullptr;
}

// Whatever is neither 0 nor 1 selects blue, so callers bring k into 0 to 2 first.
int32_t& channel_of(rgb_triple& c, int32_t k) { return k == 0 ? c.red : k == 1 ? c.green : c.blue; }
int32_t channel_of(const rgb_triple& c, int32_t k) { return k == 0 ? c.red : k == 1 ? c.green : c.blue; }

// Scales 0 to 1 onto 0 to 255 and clamps after the conversion: 1.2 gives 255 and -0.1 gives 0.
int32_t to_channel(double v) { return std::clamp(double_to_i32(v * 255), 0, 255); }

void set_flag(int32_t& flags, int32_t bit, bool on) {
    if (on)
        flags |= bit;
    else
        flags &= ~bit;
}

// Null for an index outside 0 to 2, which ctl_store_vec_component turns into no change.
double* component_of(vec3& v, int32_t k) {
    switch (k) {
    case 0: return &v.x;
    case 1: return &v.y;
    case 2: return &v.z;
    default: return nullptr;
    }
}

void normalise(vec3& v) {
    const double sq = v.x * v.x + v.y * v.y + v.z * v.z;
    // The root is taken in float. A squared length beyond the float range gets the factor 0
    // instead, which makes the vector zero.
    const double r = sq <= 3.4028234663852886e38 ? math_rsqrt(static_cast<float>(sq)) : 0.0;
    v.x *= r;
    v.y *= r;
    v.z *= r;
}

void recast_when_bumped(const tree_map* m) {
    if (m->bump != 0) render_recast_current_material();
}

// The value a node passes on its k-th output link.
double passed_value(const graph_node* n, int32_t k) {
    // A picker alone sends different values along its links: the first three carry its three
    // components, and the fourth starts again with the first.
    if (n->type != GRAPH_PICKER) return n->value;
    const rgb_triple rgb{n->data.channels[0], n->data.channels[1], n->data.channels[2]};
    const int32_t c = k % 3;
    // Format 1 sends channels as 0 to 1, so 51 leaves as 0.2. Other formats send hue, lightness
    // and saturation in that order.
    if (n->out_format == 1) return channel_of(rgb, c) * inv255;
    double hls[3];
    colour_rgb_to_hls(&rgb, &hls[0], &hls[1], &hls[2]);
    return hls[c];
}

// A table node's values into a tree table of floats, which must have the same length; 1 when one differed.
bool copy_table(const graph_node* source, float* into, int32_t into_count) {
    // Nothing is copied unless the lengths agree, so neither table is overrun and the tree's table
    // keeps its size.
    if (!into || !source || source->type != GRAPH_TABLE || !source->table || into_count != source->data.count) {
        ctl_alert_mismatch();
        return false;
    }
    bool differed = false;
    for (int32_t i = 0; i < into_count; ++i) {
        // Narrowed before the comparison. A double such as 0.1 differs from its own float, so
        // comparing unnarrowed would report a change on every pass.
        const auto f = static_cast<float>(source->table[i]);
        if (into[i] != f) {
            into[i] = f;
            differed = true;
        }
    }
    if (differed) ui_mark_selection_dirty();
    return differed;
}

void into_colour(graph_node* o, const graph_link* l, double v) {
    // Adding 3 before the second remainder keeps negative slots in range: -1 gives 2, and 4 gives
    // 1.
    const int32_t k = ((l->slot % 3) + 3) % 3;
    rgb_triple rgb{o->data.channels[0], o->data.channels[1], o->data.channels[2]};
    // With in_format set the value replaces one RGB channel. Otherwise it replaces one component
    // of the colour's HLS form, and all three channels are computed anew.
    if (o->in_format) {
        channel_of(rgb, k) = to_channel(v);
    } else {
        double hls[3];
        colour_rgb_to_hls(&rgb, &hls[0], &hls[1], &hls[2]);
        hls[k] = v;
        colour_hls_to_rgb(hls[0], hls[1], hls[2], &rgb);
    }
    // The channels are what passed_value reads for a picker, so they must be stored before the
    // walk goes on to its outputs.
    o->data.channels = {rgb.red, rgb.green, rgb.blue};
    ctl_paint_swatch(o);
}

void into_compass(graph_node* o, double v) {
    // Radians become degrees before the conversion to a whole number; the other way round, 1.5708
    // would lose its fraction instead of becoming 90.
    if (o->in_format == 1) v *= to_degrees;
    const int32_t angle = double_to_i32(v);
    o->data.angle = {angle, angle};
    // Computed from the whole angle and not from v, so what is passed on agrees with the dial. At
    // 90, out_format 1 gives about 1.5708.
    o->value = o->out_format == 1 ? angle * to_radians : angle;
    if (wid_live(o->control[0])) wid_paint(o->control[0]);
}

void into_table(graph_node* o, const graph_link* l, double v) {
    const int32_t count = o->data.count;
    if (count <= 0 || !o->table) return;
    if (!o->in_format) {
        // Look-up, wrapped into the table whatever the value.
        const int64_t i = double_to_i64(v) % count;
        // The remainder keeps the sign of the value, hence the correction: in a table of 8, 10
        // reads entry 2 and -1 reads entry 7.
        o->value = o->table[i < 0 ? i + count : i];
        return;
    }
    const graph_node* s = l->source;
    if (s && s->type == GRAPH_TABLE) {
        // The shorter length decides: 5 values arriving at a table of 8 replace the first 5 and
        // leave the rest. The node's value is not touched.
        if (s->table) std::copy(s->table, s->table + std::min(count, std::max(s->data.count, 0)), o->table);
    } else {
        // Single values fill the table in turn, as a ring: with 4 entries and the position at 3, v
        // goes into entry 3 and the next one into entry 0.
        const int32_t entry = ((o->data.entry % count) + count) % count;
        o->table[entry] = v;
        o->value = v;
        o->data.entry = (entry + 1) % count;
    }
    ctl_plot_table(o->control[0], o, 0, count, 1);
}

void into_scale(graph_node* o, double v) {
    o->value = v;
    // Through 0 the tree could no longer be scaled back to the control's value.
    if (v <= 0 || !cur_material) return;
    // The tree already carries the stored scale, so it is multiplied by the ratio: from 2 to 6 the
    // factor is 3. A stored scale of 0 or less counts as none, and v is used whole.
    const double s = cur_material->tex_scale;
    tree_scale_current(s <= 0 || s == 1 ? v : v / s, 0);
    // Stored after the ratio is taken, as the base for the next change.
    cur_material->tex_scale = v;
}

void show_pressed(widget* w, bool on) {
    if (on && !wid_is_pressed(w)) wid_press(w);
    if (!on && wid_is_pressed(w)) wid_release(w);
}

// Delivers a value to the node at the end of a link, by that node's type. Control nodes put the
// result into their own value, from which ctl_propagate carries on; the leaf, turbulence, checker
// and map nodes write into their tree node instead.
void into_owner(graph_node* o, graph_link* l, double v) {
    switch (o->type) {
    case GRAPH_PICKER: into_colour(o, l, v); break;
    case GRAPH_PRINTER:
    case GRAPH_ARGUMENT: o->value = v; break;
    // v is not used: the function reads its inputs again from their sources.
    case GRAPH_FUNCTION: ctl_eval_function(l); break;
    case GRAPH_SCROLLBAR: {
        // The two limits may stand in either order, while std::clamp needs the lower one first:
        // with minimum 10 and maximum 0, 12 becomes 10.
        o->value = std::clamp(v, std::min(o->data.minimum, o->data.maximum), std::max(o->data.minimum, o->data.maximum));
        ctl_show_slider(o);
        break;
    }
    case GRAPH_DIODE:
        o->value = v;
        ctl_paint_diode(o);
        break;
    // A constant keeps its own value, yet the walk continues along its outputs.
    case GRAPH_CONSTANT: break;
    case GRAPH_COMPASS: into_compass(o, v); break;
    case GRAPH_TABLE: into_table(o, l, v); break;
    case GRAPH_RADIO:
        o->value = v;
        show_pressed(o->control[0], v != 0);
        break;
    case GRAPH_QM4_ROTATE:
        o->value = v;
        tree_exchange_axes_current(0);
        break;
    case GRAPH_QM4_SCALE: into_scale(o, v); break;
    case GRAPH_QM4_LEAF: ctl_set_leaf_input(l, v); break;
    case GRAPH_QM4_TURBULENCE: ctl_set_turbulence_input(l, v); break;
    case GRAPH_QM4_CHECKER: ctl_set_checker_input(l, v); break;
    case GRAPH_QM4_MAP: ctl_set_map_input(l, v); break;
    default: say_no_effect(o); break;
    }
}

} // namespace

void ctl_show_slider(graph_node* node) {
    widget* w = node ? node->control[0] : nullptr;
    if (!wid_live(w)) return;
    const int enabled = wid_callbacks_enabled;
    // Callbacks are off while the values go in, so that a slider moved by the graph does not act
    // like one moved by the user. The earlier state is put back rather than 1, so a caller that
    // had them off keeps them off.
    wid_callbacks_enabled = 0;
    wid_set_values(w, node->value, node->value, 1, 3);
    wid_callbacks_enabled = enabled;
}

// Walks the outputs depth first, handing on the value and then continuing from the node that
// received it. ctl_change_stamp is not advanced here: it must differ from that of the previous
// walk, or the links passed then would be skipped.
int32_t ctl_propagate(graph_node* node) {
    if (!node) return ctl_change_stamp;
    int32_t k = 0;
    // k also counts the links skipped below, so a picker's component depends on the link's place
    // in the list and not on what was visited.
    for (graph_link* l = node->outputs; l; l = l->next_out, ++k) {
        graph_node* o = l->owner;
        if (!o || l->stamp == ctl_change_stamp || o->stamp == ctl_change_stamp) continue;
        // Stamped before the value goes on, which ends a loop in the graph when the walk returns
        // to a link already passed.
        l->stamp = ctl_change_stamp;
        const double v = passed_value(node, k);
        // A value without meaning (a function of infinities) reaches no control and no tree.
        if (std::isnan(v)) continue;
        // Must come before the recursion, which reads the value this call stores.
        into_owner(o, l, v);
        ctl_propagate(o);
    }
    return ctl_change_stamp;
}

// Computes the value of the function node that the link leads to. Sine, cosine and absolute value
// use the arriving link alone; the others go through the inputs in list order. An input without a
// source counts as 0.
int ctl_eval_function(graph_link* link) {
    graph_node* f = link ? link->owner : nullptr;
    if (!f) return 0;
    const double arriving = link->source ? link->source->value : 0.0;
    auto value = [](const graph_link* in) { return in->source ? in->source->value : 0.0; };
    const graph_link* first = f->inputs;
    const graph_link* second = first ? first->next_in : nullptr;
    switch (f->subtype) {
    case GRAPH_FN_ADD: {
        double t = 0.0;
        for (const graph_link* in = first; in; in = in->next_in) t += value(in);
        f->value = t;
        break;
    }
    case GRAPH_FN_SUB:
    case GRAPH_FN_DIV: {
        if (!first) break;
        // The first input is the start and the rest are applied from the left: 10, 4 and 3 give 3
        // by subtraction and about 0.83 by division. 0 divided by 0 is not a number, and
        // ctl_propagate does not pass it on.
        double t = value(first);
        for (const graph_link* in = second; in; in = in->next_in)
            t = f->subtype == GRAPH_FN_SUB ? t - value(in) : t / value(in);
        f->value = t;
        break;
    }
    case GRAPH_FN_MUL: {
        // Starts at 1 so that the first factor counts unchanged. An input without a source makes
        // the product 0.
        double t = 1.0;
        for (const graph_link* in = first; in; in = in->next_in) t *= value(in);
        f->value = t;
        break;
    }
    case GRAPH_FN_SIN: f->value = std::sin(arriving); break;
    case GRAPH_FN_COS: f->value = std::cos(arriving); break;
    case GRAPH_FN_POW:
    case GRAPH_FN_MOD:
        if (!first) break;
        // A lone input passes through unchanged. With two, std::fmod keeps the sign of the first:
        // -7 and 3 give -1.
        if (!second) f->value = value(first);
        else if (f->subtype == GRAPH_FN_POW) f->value = std::pow(value(first), value(second));
        else f->value = std::fmod(value(first), value(second));
        break;
    // Exact comparison of the first two inputs: a computed 0.1 + 0.2 is not equal to 0.3. Further
    // inputs are ignored.
    case GRAPH_FN_EQ: f->value = first && second && value(first) == value(second) ? 1.0 : 0.0; break;
    case GRAPH_FN_ABS: f->value = std::fabs(arriving); break;
    default: say_no_effect(f); return 0;
    }
    return 1;
}

void ctl_set_leaf_input(graph_link* link, double value) {
    auto* leaf = bound<tree_leaf>(link->owner, 'e');
    if (!leaf) return;
    shading& sh = leaf->shade;
    const int32_t slot = link->slot;
    // Slots 0 to 14 are five colours of three channels. Slot 7 is group 2, channel 1: the green of
    // the reflection.
    if (slot >= 0 && slot < 15) {
        struct group {
            rgb_triple shading::*colour;
            int32_t flag;
        };
        // The order is part of the slot numbering, so moving an entry would send existing links to
        // another colour.
        static constexpr group groups[] = {{&shading::diffuse, SHADE_DIFFUSE},
                                           {&shading::specular, SHADE_SPECULAR},
                                           {&shading::reflection, SHADE_REFLECT},
                                           {&shading::transmission, SHADE_TRANSMIT},
                                           {&shading::glow, SHADE_GLOW}};
        const group& g = groups[slot / 3];
        // ctl_store_channel tells whether the colour is present, not whether it changed, so the
        // flag follows the colour even when nothing was stored.
        set_flag(sh.flags, g.flag, ctl_store_channel(&(sh.*g.colour), value, slot % 3));
        return;
    }
    switch (slot) {
    case 15: ctl_store_double(&sh.spec_exponent, value, 1, 0, 100); break;
    case 16:
        // The lower limit keeps the inverse finite: 0 is stored as 0.001, with the inverse 1000.
        // Without a change the inverse and the flag already fit, and the masks and rays are left
        // alone.
        if (!ctl_store_double(&sh.refr_index, value, 1, 0.001, 1.999)) break;
        sh.refr_inverse = 1 / sh.refr_index;
        set_flag(sh.flags, SHADE_REFRACT, sh.refr_index != 1);
        render_remask_current_material();
        render_recast_current_material();
        break;
    case 17: ctl_store_double(&sh.glow_exponent, value, 1, 0, 100); break;
    default: break;
    }
}

void ctl_set_turbulence_input(graph_link* link, double value) {
    auto* t = bound<tree_turbulent>(link->owner, 't');
    if (!t) return;
    // Slot 0 is a scalar, and three vectors follow it: slot 5 is the y of offset. Slot 10 ignores
    // the value and takes the whole table of the link's source.
    const int32_t slot = link->slot;
    if (slot == 0) ctl_store_double(&t->amplitude, value, 0, 0, 0);
    else if (slot >= 1 && slot <= 3) ctl_store_vec_component(&t->scale, value, slot - 1, 0, 0, 0);
    else if (slot >= 4 && slot <= 6) ctl_store_vec_component(&t->offset, value, slot - 4, 0, 0, 0);
    else if (slot >= 7 && slot <= 9) ctl_store_vec_component(&t->displace, value, slot - 7, 0, 0, 0);
    else if (slot == 10) copy_table(link->source, t->table, t->table_count);
}

void ctl_set_checker_input(graph_link* link, double value) {
    auto* c = bound<tree_checker>(link->owner, 'c');
    if (!c) return;
    const int32_t slot = link->slot;
    // Keeps the remainder from going negative and the table index below within 0 to 2.
    if (slot < 0 || slot > 20) return;
    const int32_t k = slot % 3;
    switch (slot / 3) {
    case 0:
    case 1:
    case 2: {
        vec3& axis = slot < 3 ? c->axis_u : slot < 6 ? c->axis_v : c->axis_w;
        // A single new component changes the axis's length, so it is normalised again, which can
        // move the other two components as well.
        if (ctl_store_vec_component(&axis, value, k, 0, 0, 0)) normalise(axis);
        break;
    }
    case 3:
        if (!ctl_store_vec_component(&c->cell, value, k, 0, 0, 0)) break;
        // The reciprocal is taken in place on a copy. Both cell_inv and half_span are derived from
        // cell and must follow each change of it, whereas origin enters half_span alone.
        c->cell_inv = c->cell;
        ui_vec3_reciprocal(&c->cell_inv);
        sel_node_half_extents(c);
        break;
    case 4: ctl_store_vec_component(&c->threshold, value, k, 1, 0, 1); break;
    case 5:
        if (ctl_store_vec_component(&c->origin, value, k, 0, 0, 0)) sel_node_half_extents(c);
        break;
    default: {
        // Slots 18 to 20 each replace one of the three region tables; the value on the link is not
        // used.
        region_table& r = c->table[slot - 18];
        copy_table(link->source, r.values, r.count);
        break;
    }
    }
}

void ctl_set_map_input(graph_link* link, double value) {
    auto* m = bound<tree_map>(link->owner, 'm');
    if (!m) return;
    const int32_t slot = link->slot;
    // A value above 0 switches the bit on, any other switches it off. Marking waits for a real
    // change, so a steady input does not cause re-shading.
    auto flag_slot = [&](int32_t bit) {
        const int32_t before = m->map_flags;
        set_flag(m->map_flags, bit, value > 0);
        if (m->map_flags == before) return;
        ui_mark_selection_dirty();
        recast_when_bumped(m);
    };
    // base is the colour's first slot, so slot 34 with base 33 is the green of the reflection.
    auto colour_slot = [&](rgb_triple& colour, int32_t base, int32_t flag) {
        set_flag(m->shade.flags, flag, ctl_store_channel(&colour, value, slot - base));
    };
    // Tested before the switch, since the flag slots would take such a value for off and the angle
    // and kind slots would convert it to a whole number.
    if (std::isnan(value)) return;
    switch (slot) {
    case 0: case 1: case 2:
        if (ctl_store_vec_component(&m->origin, value, slot, 0, 0, 0)) recast_when_bumped(m);
        break;
    case 3: case 4: case 5: ctl_store_vec_component(&m->normal, value, slot - 3, 0, 0, 0); break;
    case 6: case 7: case 8: ctl_store_vec_component(&m->u_axis, value, slot - 6, 0, 0, 0); break;
    case 9: case 10: case 11: ctl_store_vec_component(&m->v_axis, value, slot - 9, 0, 0, 0); break;
    case 12: {
        // Clamped, not wrapped: 400 becomes 360 and -5 becomes 0.
        const int32_t angle = double_to_i32(std::clamp(value, 0.0, 360.0));
        if (angle == m->angle) break;
        m->angle = angle;
        // rot_u and rot_v depend on the angle and have to be turned before the recast is asked
        // for.
        sel_map_rotate_axes(m);
        ui_mark_selection_dirty();
        recast_when_bumped(m);
        break;
    }
    case 13:
        if (ctl_store_double(&m->size_u, value, 0, 0, 0)) recast_when_bumped(m);
        break;
    case 14:
        if (ctl_store_double(&m->size_v, value, 0, 0, 0)) recast_when_bumped(m);
        break;
    case 15:
        // The input is scaled down: 1 is stored as a bump of 0.2. The recast does not look at the
        // new bump, because a bump falling to 0 changes the surface too.
        ctl_store_double(&m->bump, value * 0.2, 0, 0, 0);
        render_recast_current_material();
        break;
    case 16:
        if (ctl_store_double(&m->gap_u, value, 0, 0, 0)) recast_when_bumped(m);
        break;
    case 17:
        if (ctl_store_double(&m->gap_v, value, 0, 0, 0)) recast_when_bumped(m);
        break;
    case 18: case 19: case 20:
        if (ctl_store_channel(&m->key1, value, slot - 18)) m->key2 = m->key1;
        break;
    case 21: flag_slot(MAP_KEEP_U); break;
    case 22: flag_slot(MAP_MIRROR_V); break;
    case 23: {
        // The number on the link is translated first, and the comparison is between stored codes.
        const int32_t code = graph_map_kind_code(double_to_i32(value));
        if (code == m->projection) break;
        m->projection = code;
        ui_mark_selection_dirty();
        break;
    }
    case 24: flag_slot(MAP_FRONT_ONLY); break;
    case 25: flag_slot(MAP_REPEAT_U); break;
    case 26: flag_slot(MAP_REPEAT_V); break;
    case 27: case 28: case 29:
        colour_slot(m->shade.diffuse, 27, SHADE_DIFFUSE);
        // user_colour is kept equal to the diffuse colour on this path, so both have to be written
        // together.
        m->user_colour = m->shade.diffuse;
        break;
    case 30: case 31: case 32: colour_slot(m->shade.specular, 30, SHADE_SPECULAR); break;
    case 33: case 34: case 35: colour_slot(m->shade.reflection, 33, SHADE_REFLECT); break;
    case 36: case 37: case 38: colour_slot(m->shade.transmission, 36, SHADE_TRANSMIT); break;
    case 39: ctl_store_double(&m->shade.spec_exponent, value, 1, 0, 100); break;
    case 40: flag_slot(MAP_KEY1); break;
    default: break;
    }
}

// Stores a number when it differs, marks, and gives 1 for a change alone, which is what callers
// hang their recasts and derived values on. low and high are ignored unless clamp is set.
int ctl_store_double(double* field, double value, int clamp, double low, double high) {
    if (!field || std::isnan(value)) return 0;
    if (clamp) {
        // Limited before the comparison, so 120 sent to a field already at its limit of 100 is no
        // change.
        if (value < low) value = low;
        if (value > high) value = high;
    }
    if (*field == value) return 0;
    *field = value;
    ui_mark_selection_dirty();
    return 1;
}

int ctl_store_channel(rgb_triple* colour, double value, int channel) {
    if (!colour) return 0;
    if (channel >= 0 && channel <= 2 && !std::isnan(value)) {
        int32_t& c = channel_of(*colour, channel);
        const int32_t v = to_channel(value);
        if (c != v) {
            c = v;
            ui_mark_selection_dirty();
        }
    }
    // The answer describes the colour as it now stands, even after a bad channel or a value that
    // is not a number stored nothing. Channels of 0 and 1 count as black, so (1, 1, 1) gives 0 and
    // (2, 0, 0) gives 1.
    return colour->red > 1 || colour->green > 1 || colour->blue > 1;
}

// Leaves the limits, the comparison and the marking to ctl_store_double; a component outside 0 to
// 2 stores nothing and gives 0.
int ctl_store_vec_component(vec3* v, double value, int component, int clamp, double low, double high) {
    if (!v) return 0;
    double* c = component_of(*v, component);
    return c ? ctl_store_double(c, value, clamp, low, high) : 0;
}
