/*
 * Finds the value a node should have by following its output links and solving the nodes it feeds
 * backwards. graph_eval_link stops cycles, graph_eval_owner picks the method for the owner's type,
 * and pass-through and function nodes recurse through best, which compares the paths. Nodes bound
 * to a tree end the recursion by reading a field chosen by the link's slot. The step count travels
 * with the value as its cost. Sliders, compasses, diodes and colours also store and repaint what
 * they find on the way, so an evaluation changes the controls it passes through.
 */
#include "shading/graph_eval.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/colour_models.h"
#include "core/convert.h"
#include "core/messages.h"
#include "materials/control_paint.h"
#include "materials/selection.h"
#include "materials/shader_controls.h"
#include "scene/scene_model.h"
#include "shading/graph.h"
#include "shading/texture_tree.h"
#include "ui/colour_picker.h"
#include "ui/widget.h"
#include "ui/widget_draw.h"

namespace {

constexpr double inv255 = 0.00392156862745098;
constexpr double to_degrees = 57.29577951499999955;
constexpr double to_radians = 0.017453293;
constexpr int alert_no_effect = 61;

// Steps only grow towards "no answer"; a long chain of failed paths must not wrap around to a small count.
void add(int32_t* steps, int32_t n) {
    // The sum is formed in 64 bits, so it cannot overflow before the cap is applied.
    if (steps) *steps = static_cast<int32_t>(std::min<int64_t>(int64_t(*steps) + n, INT32_MAX / 2));
}
void set(int32_t* steps, int32_t n) {
    // Replaces the caller's count where add accumulates; used when the inner evaluation has
    // counted from its own zero.
    if (steps) *steps = n;
}

void say_no_effect(const graph_node* n) {
    err_format(alert_no_effect, n->type, n->id);
    err_alert(0);
}

double source_value(const graph_link* l) { return l && l->source ? l->source->value : 0.0; }

// (k mod 3) for a slot that a file may make negative.
int32_t third(int32_t slot) { return ((slot % 3) + 3) % 3; }

// The tree node bound to a tree-type node, when it is of the kind the type stands for; otherwise the
// graph does not fit its tree.
template <class T>
T* bound(graph_node* n, char kind) {
    // The kind is tested before the cast because static_cast would accept a tree node of another
    // type.
    if (n->tree && n->tree->kind == kind) return static_cast<T*>(n->tree);
    ctl_alert_mismatch();
    return nullptr;
}

// The best answer over the node's outputs: the first link, then the others until one answers directly.
double best(graph_node* n, int32_t* best_steps) {
    graph_link* l = n ? n->outputs : nullptr;
    if (!l) {
        set(best_steps, 0);
        return 0.0;
    }
    int32_t s = 0;
    double v = graph_eval_link(l, &s);
    int32_t least = s;
    // The search ends at a count of 0, which no later link could beat.
    for (l = l->next_out; l && s > 0; l = l->next_out) {
        s = 0;
        const double w = graph_eval_link(l, &s);
        // The strict comparison keeps the earlier link on a tie: with counts 2, 1, 1 the second
        // link's value is returned.
        if (s < least) {
            v = w;
            least = s;
        }
    }
    set(best_steps, least);
    return v;
}

// A control whose network gives no answer keeps its value: showing 0.0 for it would be a wrong reading.
double slider_step(graph_node* n, int32_t* steps) {
    if (!n->outputs) {
        add(steps, graph_no_answer);
        return n->value;
    }
    int32_t s = 0;
    double v = graph_eval_node(n, &s);
    if (s < graph_no_answer) {
        // Being held at a limit costs two steps, so a path that fits the range wins over one that
        // was cut. For a range of 0 to 10, an implied 14 becomes 10 with two steps added; an
        // implied 10 is charged the same, since the tests include the limits.
        if (v <= n->data.minimum) {
            v = n->data.minimum;
            s += 2;
        }
        if (n->data.maximum <= v) {
            v = n->data.maximum;
            s += 2;
        }
        n->value = v;
        ctl_show_slider(n);
    }
    set(steps, s);
    return n->value;
}

double compass_step(graph_node* n, int32_t* steps) {
    if (!n->outputs) {
        add(steps, graph_no_answer);
        return n->value;
    }
    int32_t s = 0;
    double v = graph_eval_node(n, &s);
    if (s < graph_no_answer) {
        // From here v is in degrees; out_format 1 means that the network delivers radians. An
        // implied 1.0 becomes about 57.3 for the dial and, with in_format 1, is stored as about
        // 1.0 again.
        if (n->out_format == 1) v *= to_degrees;
        // The dial takes a whole number of degrees, while n->value below keeps the fraction.
        const int32_t angle = double_to_i32(v);
        n->data.angle = {angle, angle};
        n->value = n->in_format == 1 ? v * to_radians : v;
        if (wid_live(n->control[0])) wid_paint(n->control[0]);
    }
    set(steps, s);
    return n->value;
}

double diode_step(graph_node* n, int32_t* steps) {
    if (!n->outputs) {
        add(steps, 1001);
        return n->value;
    }
    int32_t s = 0;
    const double v = graph_eval_node(n, &s);
    if (s < graph_no_answer) {
        // A value equal to the limit leaves the diode at 0.0; it has to be above it.
        n->value = v > n->data.limit ? 1.0 : 0.0;
        ctl_paint_diode(n);
    }
    set(steps, s);
    return n->value;
}

double table_step(graph_node* n, int32_t* steps) {
    // Only the first output link is followed. What that owner's own outputs imply is taken as the
    // value the table has to deliver.
    graph_node* f = n->outputs ? n->outputs->owner : nullptr;
    if (!f) {
        add(steps, graph_no_answer);
        return 0.0;
    }
    int32_t s = 0;
    const double v = best(f, &s);
    set(steps, s);
    // With in_format set the implied value is passed on as it is; otherwise the table is searched
    // backwards for the index that holds it.
    if (n->in_format) return v;
    // The comparison is exact and the first match wins: for entries 2, 5, 5 and an implied 5 the
    // result is index 1. A value lying between two entries finds nothing and counts as no answer.
    for (int32_t i = 0; n->table && i < n->data.count; ++i)
        if (n->table[i] == v) return i;
    add(steps, graph_no_answer);
    return 0.0;
}

double turbulence_slot(const tree_turbulent* t, int32_t slot) {
    // Slots are positions in a node's link list, and shader files store links by that position, so
    // renumbering them here would change what saved files mean. Slot 5, for example, is component
    // 1 of offset, its y.
    switch (slot) {
    case 0: return t->amplitude;
    case 1: case 2: case 3: return graph_vector_component(t->scale, slot - 1);
    case 4: case 5: case 6: return graph_vector_component(t->offset, slot - 4);
    case 7: case 8: case 9: return graph_vector_component(t->displace, slot - 7);
    default: return 0.0;
    }
}

double channel(const rgb_triple& c, int32_t k) {
    // Scales a channel of 0 to 255 down to 0 to 1, so 51 reads as 0.2.
    switch (k) {
    case 0: return c.red * inv255;
    case 1: return c.green * inv255;
    case 2: return c.blue * inv255;
    default: return 0.0;
    }
}

double flag(int32_t flags, int32_t bit) { return (flags & bit) ? 1.0 : 0.0; }

} // namespace

double graph_vector_component(const vec3& v, int32_t k) {
    switch (k) {
    case 0: return v.x;
    case 1: return v.y;
    case 2: return v.z;
    default: return 0.0;
    }
}

double graph_eval_node(graph_node* n, int32_t* steps) {
    if (!n) {
        set(steps, graph_no_answer);
        return 0.0;
    }
    return best(n, steps);
}

double graph_eval_link(graph_link* l, int32_t* steps) {
    if (!l || !l->owner) {
        add(steps, graph_no_answer);
        return 0.0;
    }
    graph_node* o = l->owner;
    // steps is left alone, so in best, which passes a fresh 0, the stored value ranks as a direct
    // answer.
    if (l->stamp == ctl_change_stamp) return o->value;
    // The link is stamped before its owner is evaluated, because the walk can come back to it
    // while that evaluation is still running. Stamped afterwards, a cycle would recurse without
    // end.
    l->stamp = ctl_change_stamp;
    return graph_eval_owner(o, l, steps);
}

double graph_eval_owner(graph_node* o, graph_link* l, int32_t* steps) {
    if (!o) {
        add(steps, graph_no_answer);
        return 0.0;
    }
    // Only the controls' own steps can be asked without a link.
    if (!l && o->type != GRAPH_SCROLLBAR && o->type != GRAPH_COMPASS && o->type != GRAPH_DIODE) {
        // Past this test l can be null only for those three control types, so the cases below may
        // read l->slot.
        add(steps, graph_no_answer);
        return 0.0;
    }
    switch (o->type) {
    case GRAPH_PICKER: {
        int32_t s = 0;
        // The colour is derived anew from its own outputs before a component is taken. If that
        // fails, the old channels are still returned, but s marks them as no answer.
        graph_eval_colour(o, &s);
        add(steps, s);
        const auto& c = o->data.channels;
        const rgb_triple rgb{c[0], c[1], c[2]};
        // A slot of 4 gives component 1, and -1 gives component 2.
        const int32_t k = third(l->slot);
        // in_format says what the colour's inputs carry: RGB channels when set, HLS components
        // when zero. out_format does the same for its outputs in graph_eval_colour.
        if (o->in_format) return channel(rgb, k);
        double hls[3];
        colour_rgb_to_hls(&rgb, &hls[0], &hls[1], &hls[2]);
        return hls[k];
    }
    case GRAPH_PRINTER:
    // These nodes pass their input on unchanged, so the input must equal whatever their outputs
    // need.
    case GRAPH_ARGUMENT: return best(o, steps);
    case GRAPH_FUNCTION: return graph_eval_function(o, l, steps);
    case GRAPH_SCROLLBAR: return slider_step(o, steps);
    case GRAPH_DIODE: return diode_step(o, steps);
    case GRAPH_CONSTANT: return o->value;
    case GRAPH_COMPASS: return compass_step(o, steps);
    case GRAPH_TABLE: return table_step(o, steps);
    case GRAPH_QM4_ROTATE:
        if (!o->outputs) {
            add(steps, 1);
            return o->value;
        }
        if (!o->outputs->owner) {
            set(steps, graph_no_answer);
            return 0.0;
        }
        // Looks past the first output's owner: the answer is what that node's own outputs imply,
        // not what the node itself would ask for.
        return best(o->outputs->owner, steps);
    case GRAPH_QM4_SCALE:
        if (!cur_material) {
            add(steps, graph_no_answer);
            return 0.0;
        }
        // The scale belongs to the current material and not to a tree node, so no binding is
        // checked.
        return cur_material->tex_scale;
    case GRAPH_QM4_LEAF:
        // On a mismatch bound has already raised the alert, and the break leads to the shared
        // no-answer exit at the end.
        if (!bound<tree_leaf>(o, 'e')) break;
        return k_uneval_leaf(o, l);
    case GRAPH_QM4_TURBULENCE: {
        const auto* t = bound<tree_turbulent>(o, 't');
        if (!t) break;
        return turbulence_slot(t, l->slot);
    }
    case GRAPH_QM4_CHECKER:
        if (!bound<tree_checker>(o, 'c')) break;
        return graph_eval_checker(o, l, steps);
    case GRAPH_QM4_MAP:
        if (!bound<tree_map>(o, 'm')) break;
        return graph_eval_map(o, l);
    default: say_no_effect(o); break;
    }
    add(steps, graph_no_answer);
    return 0.0;
}

double graph_eval_function(graph_node* f, graph_link* l, int32_t* steps) {
    if (!f || !f->outputs) {
        add(steps, graph_no_answer);
        return 0.0;
    }
    int32_t s = 0;
    // o is the result the function has to produce. The cases below solve for the asking input from
    // o and the stored values of the other inputs, which are not evaluated again here.
    const double o = best(f, &s);
    set(steps, s);
    const graph_node* asker = l ? l->source : nullptr;
    const graph_link* first = f->inputs;
    const graph_link* second = first ? first->next_in : nullptr;
    const bool asker_first = first && first->source == asker;
    const int32_t inputs = graph_input_count(f);
    bool others = false;
    double r = 0.0;
    switch (f->subtype) {
    // The asker gets what the other inputs leave over: for o 10 and others 3 and 2 it is 5. When
    // every input comes from the asker, o is shared equally, so two links and o 10 give 5 each.
    case GRAPH_FN_ADD: {
        double t = 0.0;
        for (const graph_link* in = first; in; in = in->next_in)
            if (in->source != asker) {
                t += source_value(in);
                others = true;
            }
        if (others) r = o - t;
        else if (inputs) r = o / inputs;
        else {
            add(steps, 1);
            r = o;
        }
        break;
    }
    case GRAPH_FN_SUB:
        // The function is the first input minus the rest. The first is therefore o plus the others
        // (o 4 and second 3 give 7), and a later one is the first minus the remaining others minus
        // o (10, 1 and o 4 give 5).
        if (l == first) {
            r = o;
            for (const graph_link* in = first; in; in = in->next_in)
                if (in->source != asker) r += source_value(in);
        } else {
            r = source_value(first);
            for (const graph_link* in = second; in; in = in->next_in)
                if (in->source != asker) r -= source_value(in);
            r -= o;
        }
        break;
    case GRAPH_FN_DIV:
        // For a quotient o of first by second, the dividend is o times the second, and the divisor
        // is the first divided by o: 12 with o 4 gives 3.
        if (asker_first) r = second ? o * source_value(second) : o;
        else r = source_value(first) / o;
        break;
    // Works like the sum with division in place of subtraction: o 12 and another input of 4 give
    // 3. When every input comes from the asker the root is taken, so two links and o 9 give 3. If
    // the others multiply to 0, a nonzero o gives infinity and o 0 gives the NaN caught below.
    case GRAPH_FN_MUL: {
        double t = 1.0;
        for (const graph_link* in = first; in; in = in->next_in)
            if (in->source != asker) {
                t *= source_value(in);
                others = true;
            }
        if (others) r = o / t;
        else if (inputs) r = std::pow(o, 1.0 / inputs);
        else {
            add(steps, 1);
            r = o;
        }
        break;
    }
    case GRAPH_FN_SIN:
        // Many angles share one sine and asin returns just one of them, hence the extra step. An
        // original input of 2.5 comes back as about 0.64.
        add(steps, 1);
        r = std::asin(o);
        break;
    case GRAPH_FN_COS:
        add(steps, 1);
        r = std::acos(o);
        break;
    case GRAPH_FN_POW:
        // Either side of the power can ask. With o 8, an exponent of 3 gives the base 2, and a
        // base of 2 gives the exponent 3.
        if (asker_first) r = second ? std::pow(o, 1.0 / source_value(second)) : o;
        else r = std::log(o) / std::log(source_value(first));
        break;
    case GRAPH_FN_MOD:
    case GRAPH_FN_ABS:
        // The result does not determine the input here, so o itself is used at the cost of a step.
        add(steps, 1);
        r = o;
        break;
    default:
        say_no_effect(f);
        add(steps, graph_no_answer);
        return 0.0;
    }
    // An inverse that has no value here (asin beyond 1, a log of 0, 0 / 0) is no answer; infinities stay.
    if (std::isnan(r)) {
        add(steps, graph_no_answer);
        return 0.0;
    }
    return r;
}

void graph_eval_colour(graph_node* c, int32_t* steps) {
    if (!c) return;
    graph_link* links[3] = {};
    int32_t found = 0;
    // Components follow the order of the link list and not the slots: the first link supplies
    // component 0.
    for (graph_link* l = c->outputs; l && found < 3; l = l->next_out) links[found++] = l;
    if (found < 3) {
        add(steps, graph_no_answer);
        return;
    }
    // Each component is what its link's owner implies for this colour.
    double component[3];
    int32_t s[3] = {0, 0, 0};
    // The three links are evaluated before anything is stored, so a failure in the last one cannot
    // leave a half-changed colour.
    for (int k = 0; k < 3; ++k) component[k] = graph_eval_link(links[k], &s[k]);
    if (std::max({s[0], s[1], s[2]}) >= graph_no_answer) {
        add(steps, graph_no_answer);
        return;
    }
    rgb_triple rgb{};
    if (c->out_format) {
        // Values outside 0 to 1 are clamped after scaling: 1.2 becomes 306 and then 255, and -0.1
        // becomes 0.
        auto to_channel = [](double v) { return std::clamp(double_to_i32(v * 255), 0, 255); };
        rgb = {to_channel(component[0]), to_channel(component[1]), to_channel(component[2])};
    } else {
        colour_hls_to_rgb(component[0], component[1], component[2], &rgb);
    }
    // Stored before painting, since ctl_paint_swatch is handed only the node.
    c->data.channels = {rgb.red, rgb.green, rgb.blue};
    ctl_paint_swatch(c);
    if (c == ctl_cur_swatch) picker_set_colour(&rgb, 3);
    set(steps, s[2]);
}

// Slots 0 to 14 are five colours of three channels each, so slot 7 is the green of reflection. The
// three numbers after them are returned unscaled. There is no step count here: a missing or wrong
// tree node reads as 0.0.
double k_uneval_leaf(graph_node* n, graph_link* l) {
    if (!n || !l || !n->tree || n->tree->kind != 'e') return 0.0;
    const shading& sh = static_cast<const tree_leaf*>(n->tree)->shade;
    const int32_t slot = l->slot;
    switch (slot) {
    case 0: case 1: case 2: return channel(sh.diffuse, slot);
    case 3: case 4: case 5: return channel(sh.specular, slot - 3);
    case 6: case 7: case 8: return channel(sh.reflection, slot - 6);
    case 9: case 10: case 11: return channel(sh.transmission, slot - 9);
    case 12: case 13: case 14: return channel(sh.glow, slot - 12);
    case 15: return sh.spec_exponent;
    case 16: return sh.refr_index;
    case 17: return sh.glow_exponent;
    default: return 0.0;
    }
}

double graph_eval_checker(graph_node* n, graph_link* l, int32_t* steps) {
    if (!n || !l || !n->tree || n->tree->kind != 'c') {
        add(steps, graph_no_answer);
        return 0.0;
    }
    const auto* c = static_cast<const tree_checker*>(n->tree);
    const int32_t slot = l->slot;
    if (slot >= 0 && slot < 18) {
        const vec3* groups[] = {&c->axis_u, &c->axis_v, &c->axis_w, &c->cell, &c->threshold, &c->origin};
        // Slot 7 is in group 2, axis_w, and is its component 1, the y.
        return graph_vector_component(*groups[slot / 3], slot % 3);
    }
    if (slot >= 18 && slot <= 20) {
        // A whole region table cannot be told as one number, so its first value stands for it and
        // a step is charged. An empty table ends in no answer.
        add(steps, 1);
        const region_table& t = c->table[slot - 18];
        if (t.count > 0 && t.values) return t.values[0];
        ctl_alert_mismatch();
        add(steps, graph_no_answer);
    }
    return 0.0;
}

double graph_eval_map(graph_node* n, graph_link* l) {
    if (!n || !l || !n->tree || n->tree->kind != 'm') return 0.0;
    const auto* m = static_cast<const tree_map*>(n->tree);
    const int32_t slot = l->slot;
    if (slot >= 0 && slot < 12) {
        const vec3* groups[] = {&m->origin, &m->normal, &m->u_axis, &m->v_axis};
        return graph_vector_component(*groups[slot / 3], slot % 3);
    }
    if (slot >= 27 && slot <= 38) {
        const rgb_triple* groups[] = {&m->shade.diffuse, &m->shade.specular, &m->shade.reflection,
                                      &m->shade.transmission};
        // The colour slots begin at 27: slot 31 is 4 places in, which is group 1, channel 1, the
        // green of specular.
        return channel(*groups[(slot - 27) / 3], (slot - 27) % 3);
    }
    switch (slot) {
    case 12: return m->angle;
    case 13: return m->size_u;
    case 14: return m->size_v;
    // The network carries five times the stored bump, so a stored 0.2 reads as 1.0.
    case 15: return m->bump * 5;
    case 16: return m->gap_u;
    case 17: return m->gap_v;
    case 18: case 19: case 20: return channel(m->key1, slot - 18);
    case 21: return flag(m->map_flags, MAP_KEEP_U);
    case 22: return flag(m->map_flags, MAP_MIRROR_V);
    case 23:
        // The stored codes 1, 2 and 4 become the consecutive numbers 1, 2 and 3; other codes read
        // as 0.
        switch (m->projection) {
        case 1: return 1;
        case 2: return 2;
        case 4: return 3;
        default: return 0;
        }
    case 24: return flag(m->map_flags, MAP_FRONT_ONLY);
    case 25: return flag(m->map_flags, MAP_REPEAT_U);
    case 26: return flag(m->map_flags, MAP_REPEAT_V);
    case 39: return m->shade.spec_exponent;
    case 40: return flag(m->map_flags, MAP_KEY1);
    default: return 0.0;
    }
}

// Marks links with the same stamp as the evaluation, so the search needs a fresh stamp beforehand,
// as refresh_one takes one; links already visited in the pass are skipped. slot is written only
// when a source is found.
graph_node* graph_find_table_source(graph_node* n, int32_t* slot) {
    if (!n) return nullptr;
    for (graph_link* l = n->outputs; l; l = l->next_out) {
        // A link already searched in this pass closes a cycle.
        if (!l->owner || l->stamp == ctl_change_stamp) continue;
        l->stamp = ctl_change_stamp;
        if (l->owner->type == GRAPH_QM4_TURBULENCE || l->owner->type == GRAPH_QM4_CHECKER) {
            if (slot) *slot = l->slot;
            return l->owner;
        }
        if (graph_node* found = graph_find_table_source(l->owner, slot)) return found;
    }
    return nullptr;
}

void graph_table_from_tree(graph_node* t, int32_t* steps) {
    if (!t || t->type != GRAPH_TABLE || !t->outputs || !wid_live(t->control[0])) {
        add(steps, graph_no_answer);
        return;
    }
    graph_node* source = nullptr;
    int32_t slot = 0;
    // The table's own outputs are examined here, and the recursive search takes over behind any
    // that do not lead straight to a source.
    for (graph_link* l = t->outputs; l && !source; l = l->next_out) {
        if (!l->owner) continue;
        if (l->owner->type == GRAPH_QM4_TURBULENCE || l->owner->type == GRAPH_QM4_CHECKER) {
            source = l->owner;
            slot = l->slot;
        } else {
            source = graph_find_table_source(l->owner, &slot);
        }
    }
    if (!source) return;
    const float* values = nullptr;
    int32_t count = 0;
    if (source->type == GRAPH_QM4_TURBULENCE) {
        const auto* turbulent = bound<tree_turbulent>(source, 't');
        if (!turbulent) return;
        values = turbulent->table;
        count = turbulent->table_count;
    } else {
        const auto* checker = bound<tree_checker>(source, 'c');
        if (!checker) return;
        // Slots 18, 19 and 20 of a checker are its three tables; a slot other than 18 or 19
        // selects the last.
        const region_table& r = checker->table[slot == 18 ? 0 : slot == 19 ? 1 : 2];
        values = r.values;
        count = r.count;
    }
    // The lengths must agree exactly because the copy below writes count values into t->table,
    // which has room for data.count.
    if (!values || !t->table || count != t->data.count) {
        ctl_alert_mismatch();
        return;
    }
    widget* w = t->control[0];
    // The first plot call has to come before the copy, while t->table still holds the old values;
    // the second then works from the new ones.
    ctl_plot_table(w, t, 0, count, 0);
    std::copy(values, values + count, t->table);
    ctl_plot_table(w, t, 0, count, 1);
}
