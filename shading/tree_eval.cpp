/*
 * Finds the shading record for a ray hit by descending a texture tree. Region nodes turn the hit
 * into cell coordinates, then either pick one child or read a weight from three tables and blend
 * both; map nodes project the hit onto an image and either build a record or pass to their child.
 * tree_eval loops along single children, and the helpers call back into it for subtrees, so one
 * ray is shared by the whole walk: a displaced hit point is put back, a tilted normal is not.
 * Results point into the nodes or at one static black record, so a later evaluation can overwrite
 * them.
 */
#include "shading/tree_eval.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/convert.h"
#include "core/math.h"
#include "render/ray.h"
#include "scene/tree_lines.h"
#include "shading/noise.h"
#include "shading/texture.h"

int in_shadow_test = 0;

namespace {

double dot(const vec3& a, const vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

vec3 minus(const vec3& a, const vec3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }

// x minus its cell: frac of an exact negative integer is 1. Taken in double, so a huge value still
// gives its fraction instead of an out-of-range conversion.
double frac(double x) {
    // trunc rounds toward zero, so a negative x needs one more step down: -0.25 has the cell -1
    // and the fraction 0.75, and -2 has the cell -3 and the fraction 1.
    const double t = std::trunc(x);
    return x - (x < 0 ? t - 1 : t);
}

int32_t saturate(int64_t v) {
    return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

// What a child that yields nothing counts as under a blend or a transmitting map: a new leaf's record.
shading* black_record() {
    // One record serves all callers and is reset on each call. Two missing children of a blend
    // share the pointer, which works because a blend only reads its inputs.
    static shading s;
    s = shading{};
    s.spec_exponent = 6.0;
    s.refr_index = 1.0;
    s.refr_inverse = 1.0;
    return &s;
}

shading* or_black(shading* s) { return s ? s : black_record(); }

// A region table read at x >= 0 with linear steps between its values, widened to double. Indices beyond
// the table are confined to it; an empty table reads 0.
double lookup(const region_table& t, double x) {
    // Must come before the clamp below: with a count of 0 its upper bound would be -1, under the
    // lower bound 0, which std::clamp does not allow.
    if (t.count <= 0 || !t.values) return 0;
    const double lo = std::floor(x);
    auto at = [&](double i) { return static_cast<double>(t.values[std::clamp(double_to_i32(i), 0, t.count - 1)]); };
    const double a = at(lo);
    if (x == lo) return a;
    // With 10 and 20 at indices 2 and 3, x = 2.25 gives 10 + 10 * 0.25 = 12.5. Past the last entry
    // both reads give that entry, so the result stays level.
    return a + (at(lo + 1) - a) * frac(x);
}

// The point in the cell frame without the shift, each coordinate brought into [0, cell).
vec3 in_cell(const ray* r, const tree_checker* c) {
    const vec3 d = minus(r->hit, c->origin);
    double l[3] = {dot(c->axis_u, d), dot(c->axis_v, d), dot(c->axis_w, d)};
    const double cell[3] = {c->cell.x, c->cell.y, c->cell.z};
    for (int i = 0; i < 3; ++i) {
        // A cell size of 0 means the axis does not repeat: its coordinate stays unreduced, and
        // fmod by 0, which gives NaN, is not reached.
        if (cell[i] == 0) continue;
        l[i] = std::fmod(l[i], cell[i]);
        // fmod keeps the sign of its first argument: with a cell of 10, -3 stays -3 and becomes 7
        // here.
        if (l[i] < 0) l[i] += cell[i];
    }
    return {l[0], l[1], l[2]};
}

tree_node* cell_rule_child(const ray* r, const tree_checker* c) {
    const vec3 p = r->hit;
    // A flat face lying exactly on a cell boundary would flip between the children with the
    // rounding error of the hit. The small shift moves such points off the boundary unless its
    // parts cancel along the axis.
    const vec3 d{p.x - c->origin.x + 0.00001, p.y - c->origin.y + 0.00001, p.z - c->origin.z + 0.00001};
    const double a = frac(dot(c->axis_u, d) * c->cell_inv.x);
    const double b = frac(dot(c->axis_v, d) * c->cell_inv.y);
    const double w = frac(dot(c->axis_w, d) * c->cell_inv.z);
    const vec3& t = c->threshold;
    // The second child needs all three fractions above their thresholds. Equality counts as inside
    // here, but as outside in the parity rule below.
    if (c->rule & SPLIT_BOX) return a <= t.x || b <= t.y || w <= t.z ? c->child : c->child2;
    // Parity gives a checkerboard: with thresholds of 0.5, the fractions 0.2, 0.7, 0.9 count one
    // and take the first child, while 0.2, 0.3, 0.9 count two and take the second.
    const int odd = (a < t.x) + (b < t.y) + (w < t.z);
    return odd & 1 ? c->child : c->child2;
}

// Displaces the hit by noise, evaluates the child there and puts the hit back. Without a table one
// noise value of the whole point moves all axes; with table_dims set each axis reads its own third
// of the table; otherwise the three coordinates read the same table and the mean of the results
// moves the point.
shading* eval_turbulent(ray* r, tree_turbulent* t) {
    if (t->amplitude == 0) return tree_eval(r, t->child);
    const vec3 saved = r->hit;
    vec3& P = r->hit;
    // Computed before any write to P, which refers to the ray's own hit point: the noise has to be
    // sampled at the undisplaced position.
    const vec3 q{(P.x - t->offset.x) * t->scale.x, (P.y - t->offset.y) * t->scale.y, (P.z - t->offset.z) * t->scale.z};
    const int32_t n = t->table ? t->table_count : 0;
    if (n <= 0) {
        const double h = noise_turbulence(q.x, q.y, q.z) * t->amplitude;
        P = {P.x + t->displace.x * h, P.y + t->displace.y * h, P.z + t->displace.z * h};
    } else if (t->table_dims) {
        const int32_t third = n / 3;
        // Set on each evaluation, since a nested turbulent node writes its own table's size into
        // the same shared variable.
        turb_table_period = third;
        const double hx = tree_turbulence_noise(q.x, t->table) * t->amplitude;
        const double hy = tree_turbulence_noise(q.y, t->table + third) * t->amplitude;
        const double hz = tree_turbulence_noise(q.z, t->table + 2 * third) * t->amplitude;
        P = {P.x + t->displace.x * hx, P.y + t->displace.y * hy, P.z + t->displace.z * hz};
    } else {
        turb_table_period = n;
        const double hx = tree_turbulence_noise(q.x, t->table) * t->amplitude;
        const double hy = tree_turbulence_noise(q.y, t->table) * t->amplitude;
        const double hz = tree_turbulence_noise(q.z, t->table) * t->amplitude;
        const double h = (hx + hy + hz) * 0.3333333333333333;
        P = {P.x + t->displace.x * h, P.y + t->displace.y * h, P.z + t->displace.z * h};
    }
    shading* s = tree_eval(r, t->child);
    // Only the point goes back. A normal bent by a bump map in the subtree stays bent.
    r->hit = saved;
    return s;
}

} // namespace

shading* tree_eval(ray* r, tree_node* node) {
    while (node) {
        switch (node->kind) {
        case 'e': return &static_cast<tree_leaf*>(node)->shade;
        case 'm': {
            auto* m = static_cast<tree_map*>(node);
            // Null is no failure: the point missed the image, met a key colour, or the map merely
            // bends the normal. The child then shades the point, with the normal as the map left
            // it.
            if (shading* s = tree_eval_map(r, m)) return s;
            node = m->child;
            break;
        }
        case 'c': {
            auto* c = static_cast<tree_checker*>(node);
            // The region shape is tested before the smoothing flag because sphere and tube regions
            // do their own smoothing.
            if (c->region == 1) return tree_eval_sphere(r, c);
            if (c->region == 2) return tree_eval_tube(r, c);
            if (c->smoothed) return tree_eval_smoothed(r, c);
            node = cell_rule_child(r, c);
            break;
        }
        case 't': return eval_turbulent(r, static_cast<tree_turbulent*>(node));
        default: return nullptr;
        }
    }
    return nullptr;
}

shading* tree_eval_sphere(ray* r, tree_checker* c) {
    const vec3 l = in_cell(r, c);
    const vec3& H = c->half_span;
    // Half the smallest cell side, so the ball around half_span is no wider than the cell. For
    // sides 10, 20, 30 it is 5; a smallest threshold of 0.8 makes the hard radius 4, and a point
    // at distance 3 takes the first child.
    const double R = std::min({c->cell.x, c->cell.y, c->cell.z}) * 0.5;
    const double dx = H.x - l.x, dy = H.y - l.y, dz = H.z - l.z;
    const double D2 = dx * dx + dy * dy + dz * dz;
    const vec3& th = c->threshold;
    if (!c->smoothed) {
        const double rr = std::min({th.x, th.y, th.z}) * R;
        return tree_eval(r, D2 < rr * rr ? c->child : c->child2);
    }
    // Covers R = 0 too: every distance then passes the first test and the division is not reached.
    const double t = D2 >= R * R ? 1.0 : std::sqrt(D2) / R;
    // Table positions run from 0 at the centre to 24 times the threshold at the rim: t = 0.5 with
    // a threshold of 1 reads position 12.
    const double w1 = lookup(c->table[0], th.x * t * 24);
    const double w2 = lookup(c->table[1], th.y * t * 24);
    const double w3 = lookup(c->table[2], th.z * t * 24);
    return tree_blend_children((w1 + w2 + w3) * 0.3333333, r, c);
}

shading* tree_eval_tube(ray* r, tree_checker* c) {
    const vec3 l = in_cell(r, c);
    const vec3& H = c->half_span;
    const vec3& th = c->threshold;
    const double Ru = c->cell.x * 0.5 * th.x, Rv = c->cell.y * 0.5 * th.y, Rw = c->cell.z * 0.5 * th.z;
    // Along v when the third threshold is set, else along w.
    const bool along_v = th.z != 0;
    const double du = H.x - l.x;
    const double dn = along_v ? H.z - l.z : H.y - l.y;
    const double D = std::sqrt(du * du + dn * dn);
    const double other = along_v ? Rw : Rv;
    if (!c->smoothed) return tree_eval(r, D < Ru && D < other ? c->child : c->child2);
    // Inside, the distance itself sets the table position; outside, it is held at the larger
    // radius, so the weight is constant there. With Ru = 3, Rw = 4, Rv = 2 along v, a distance of
    // 1.5 gives t = 0.375 and a distance of 5 gives t = 1.
    const double X = D < Ru && D <= other ? D : std::max(Ru, other);
    const double widest = std::max({Ru, Rv, Rw});
    // Without any radius the point lies outside, as a sphere of radius 0 has it.
    const double t = widest == 0 ? 1.0 : X / widest;
    const double w1 = lookup(c->table[0], th.x * t * 24);
    const double w2 = lookup(c->table[1], th.y * t * 24);
    const double w3 = lookup(c->table[2], th.z * t * 24);
    // The mean takes the two axes across the tube; the weight of the axis it runs along is left
    // out.
    return tree_blend_children(along_v ? (w1 + w3) * 0.5 : (w1 + w2) * 0.5, r, c);
}

shading* tree_eval_smoothed(ray* r, tree_checker* c) {
    const vec3 d = minus(r->hit, c->origin);
    const vec3* axis[3] = {&c->axis_u, &c->axis_v, &c->axis_w};
    const double inv[3] = {c->cell_inv.x, c->cell_inv.y, c->cell_inv.z};
    const double th[3] = {c->threshold.x, c->threshold.y, c->threshold.z};
    double sum = 0;
    int count = 0;
    for (int i = 0; i < 3; ++i) {
        // An axis without a reciprocal cell size stays out of the mean instead of pulling it down.
        // If all three are out, the weight is 0 and the first child is taken.
        if (inv[i] == 0) continue;
        // The absolute value mirrors the pattern about the origin: -0.25 reads the table like
        // 0.25, unlike frac, which would give 0.75.
        const double s = std::fabs(dot(*axis[i], d) * inv[i]);
        sum += lookup(c->table[i], th[i] * 24 * (s - std::floor(s)));
        ++count;
    }
    return tree_blend_children(count ? sum / count : 0, r, c);
}

namespace {

// The difference is taken in double and the sum in 64 bits, since two channels at opposite ends of
// the 32-bit range would overflow. From 100 to 200 at f = 0.25 gives 125.
int32_t blend_channel(int32_t a, int32_t b, double f) {
    return saturate(int64_t{a} + double_to_i64(f * (static_cast<double>(b) - static_cast<double>(a))));
}

void blend_rgb(rgb_triple& out, const rgb_triple& a, const rgb_triple& b, double f) {
    out = {blend_channel(a.red, b.red, f), blend_channel(a.green, b.green, f), blend_channel(a.blue, b.blue, f)};
}

double blend_real(double a, double b, double f) { return a + f * (b - a); }

} // namespace

shading* tree_blend_children(double f, ray* r, tree_checker* node) {
    // A child that is not mixed in is not evaluated either: a bump map in it would bend the normal.
    if (f == 0) return or_black(tree_eval(r, node->child));
    if (f == 1) return or_black(tree_eval(r, node->child2));
    // The children run in this order on the same ray, so a bump map in the first also changes the
    // normal that maps in the second project with.
    const shading* a = or_black(tree_eval(r, node->child));
    const shading* b = or_black(tree_eval(r, node->child2));
    shading& out = node->blend;
    out = shading{};
    // A channel is mixed when either child has it, so one that a single child has fades with f
    // instead of switching off.
    const int32_t F = a->flags | b->flags;
    if (F & SHADE_DIFFUSE) blend_rgb(out.diffuse, a->diffuse, b->diffuse, f);
    if (F & SHADE_SPECULAR) {
        blend_rgb(out.specular, a->specular, b->specular, f);
        out.spec_exponent = blend_real(a->spec_exponent, b->spec_exponent, f);
    }
    if (F & SHADE_TRANSMIT) blend_rgb(out.transmission, a->transmission, b->transmission, f);
    if (F & SHADE_GLOW) {
        blend_rgb(out.glow, a->glow, b->glow, f);
        out.glow_exponent = blend_real(a->glow_exponent, b->glow_exponent, f);
    }
    if (F & SHADE_REFLECT) blend_rgb(out.reflection, a->reflection, b->reflection, f);
    // Transmission refracts by the index too: left at 0 it would send every ray along -N.
    out.refr_index = 1.0;
    out.refr_inverse = 1.0;
    if (F & (SHADE_TRANSMIT | SHADE_REFLECT)) {
        // The reciprocal is derived from the mixed index so that the two stay consistent: 1 and
        // 1.5 at f = 0.5 give 1.25 and 0.8. A mixed index of 0 keeps the neutral 1.
        const double index = blend_real(a->refr_index, b->refr_index, f);
        if (index != 0) {
            out.refr_index = index;
            out.refr_inverse = 1 / index;
        }
    }
    out.flags = F;
    return &out;
}

// Applies a rotation matrix built from the axis and the angle. Positive degrees turn clockwise
// seen from the tip of k: about (0, 0, 1), 90 degrees take (1, 0, 0) to (0, -1, 0).
void tree_tilt_normal(vec3& n, const vec3& k, int32_t degrees) {
    const int32_t a = std::clamp(degrees, -90, 90);
    double s, c;
    math_sincos_deg(a < 0 ? -a : a, &s, &c);
    if (a < 0) s = -s;
    const double t = 1 - c;
    const double kx = k.x, ky = k.y, kz = k.z;
    const vec3 m = n;
    n.x = (c + t * kx * kx) * m.x + (t * kx * ky + s * kz) * m.y + (t * kx * kz - s * ky) * m.z;
    n.y = (t * kx * ky - s * kz) * m.x + (c + t * ky * ky) * m.y + (t * ky * kz + s * kx) * m.z;
    n.z = (t * kx * kz + s * ky) * m.x + (t * ky * kz - s * kx) * m.y + (c + t * kz * kz) * m.z;
}

int shade_mix(rgb_triple* dst, const rgb_triple* add, const rgb_triple& base, const rgb_triple& factor) {
    auto mix = [](int32_t a, int32_t b, int32_t f) {
        // A base of 200 with factor 128 leaves 100, and an add of 30 makes 130. The cap of 255
        // applies to the upper end only; negative sums pass through.
        return saturate(std::min<int64_t>(255, int64_t{a} + ((int64_t{b} * f) >> 8)));
    };
    const rgb_triple zero{0, 0, 0};
    const rgb_triple& p = add ? *add : zero;
    *dst = {mix(p.red, base.red, factor.red), mix(p.green, base.green, factor.green), mix(p.blue, base.blue, factor.blue)};
    return dst->red > 1 || dst->green > 1 || dst->blue > 1;
}

// Image maps: the point projected to image coordinates, sizes, repeats and gaps, mirroring, the texel, key
// colours, the bump tilt of the normal and the colour laid over the map's shading or its child.

namespace {

// Bits of a map's projection field. tree_eval_map tests S, then C, D and M, so the first of these
// wins when several are set; with none set the point goes to map_project_spread.
constexpr int32_t PROJ_C = 1, PROJ_D = 2, PROJ_S = 4, PROJ_M = 16;

// A plane coordinate unrolled onto a cylinder, for a normal at acos(k) to the map's normal and a point at
// `across` above the map's plane; the plain coordinate where the angle is 0.
double unrolled(double plain, double across, double k) {
    const double alpha = k >= 1 || k <= -1 ? 0 : std::acos(k);
    if (alpha == 0) return plain;
    // The straight distance is taken as the chord of an arc of angle alpha and replaced by the
    // arc's length: plain = 1, across = 1 and a quarter turn give a chord of 1.414 and an arc of
    // 1.571.
    const double u = std::sqrt(plain * plain + across * across) * alpha / (2 * std::sin(alpha / 2));
    return plain < 0 ? -u : u;
}

// N with its part along `axis` removed, made unit.
vec3 across_axis(const vec3& N, const vec3& axis) {
    const double c = dot(N, axis);
    vec3 n{N.x - axis.x * c, N.y - axis.y * c, N.z - axis.z * c};
    vec3_normalize(n);
    return n;
}

vec3 from_origin(const ray* r, const tree_map* m) {
    return {r->hit.x - m->origin.x, r->hit.y - m->origin.y, r->hit.z - m->origin.z};
}

// 'C': about rot_v, u unrolled.
void project_cyl_v(const ray* r, const tree_map* m, map_uv* out) {
    const vec3 d = from_origin(r, m);
    const double v = dot(m->rot_v, d), pu = dot(m->rot_u, d);
    const vec3 n = across_axis(r->normal, m->rot_v);
    *out = {unrolled(pu, dot(m->normal, d), dot(n, m->normal)), v};
}

// One image axis: the raw coordinate to 0..1, false where it lies beyond the image and its repeats, or
// in a gap between repeats.
bool image_coordinate(double& c, double size, double offset, double gap, bool repeat) {
    // Written as a negation so that a NaN size is refused along with zero and negative ones.
    if (!(size > 0)) return false;
    // The offset is a fraction of the image, which covers -e to size - e: size 10 and offset 0.5
    // cover -5 to 5, and c = 2 becomes 0.7.
    const double e = size * offset;
    double g = c;
    if (!(-e <= c && c <= size - e)) {
        if (!repeat) return false;
        // One period is the image and its gap. With size 10, offset 0.5 and gap 5, c = 12 folds
        // back to -3 and gives 0.2, while c = 8 stays 8, gives 1.3 and is refused below as lying
        // in the gap.
        const double p = size + gap;
        if (p == 0) return false;
        const double l = (e + c) / p;
        g = p * frac(l) - e;
    }
    const double t = g / size + offset;
    if (!(0 <= t && t <= 1)) return false;
    c = t;
    return true;
}

bool same(const rgb_triple& a, const rgb_triple& b) { return a.red == b.red && a.green == b.green && a.blue == b.blue; }

bool between(int32_t v, int32_t a, int32_t b) { return std::min(a, b) <= v && v <= std::max(a, b); }

// Tells whether a texel counts as a hole in the image. The range test works per channel and takes
// the two keys in either order: reds of 200 and 50 admit 120.
bool keyed(const tree_map* m, const rgb_triple& c) {
    const bool k1 = m->map_flags & MAP_KEY1, k2 = m->map_flags & MAP_KEY2;
    if (k1 && same(c, m->key1)) return true;
    if (k2 && same(c, m->key2)) return true;
    return k1 && k2 && (m->map_flags & MAP_KEY_RANGE) && between(c.red, m->key1.red, m->key2.red) &&
           between(c.green, m->key1.green, m->key2.green) && between(c.blue, m->key1.blue, m->key2.blue);
}

// The tilt of one gradient component about one image axis.
void bump_tilt(vec3& N, const vec3& axis, int32_t g, double depth) {
    if (!(g > 2 || g < -2)) return;
    // Scales the gradient by 1/255 and the depth; a full 1 means 90 degrees. A gradient of 128 at
    // depth 1 gives about 0.502 and a tilt of 45 whole degrees.
    const double f = g * depth * 0.00392156862745098;
    if (!(std::fabs(f) > 0.02)) return;
    tree_tilt_normal(N, axis, double_to_i32(std::clamp(f, -1.0, 1.0) * 90));
}

// texel x colour x 2 >> 8, in 64 bits.
int64_t tinted(int32_t texel, int32_t colour) { return (int64_t{texel} * colour * 2) >> 8; }

} // namespace

bool map_project_sphere(const ray* r, const tree_map* m, map_uv* out) {
    const vec3 d = from_origin(r, m);
    const double k = std::fabs(dot(r->normal, m->normal));
    const double rad = std::sqrt(dot(d, d));
    const double su = dot(m->rot_u, d), sv = dot(m->rot_v, d);
    const double theta = k < 0.0001 ? std::numbers::pi / 2 : k <= 0.999 ? std::acos(k) : 0;
    const double half = std::sin(theta / 2);
    // The same chord-to-arc step as in unrolled, here on the full distance from the origin; an
    // angle of 0 keeps the plain distance and avoids 0 / 0.
    const double s = theta == 0 || half == 0 ? rad : std::fabs(theta / (2 * half)) * rad;
    if (su == 0) {
        *out = {0, s};
    } else if (sv == 0) {
        *out = {s, 0};
    } else {
        // Splits the arc length by the point's direction in the image plane: su = 3, sv = 4 and s
        // = 10 give 6 and 8, with the signs put back afterwards.
        const double phi = std::atan2(std::fabs(sv), std::fabs(su));
        const double u = s * std::cos(phi), v = s * std::sin(phi);
        *out = {su < 0 ? -u : u, sv < 0 ? -v : v};
    }
    return true;
}

bool map_project_cyl_u(const ray* r, const tree_map* m, map_uv* out) {
    const vec3 d = from_origin(r, m);
    const double u = dot(m->rot_u, d), pv = dot(m->rot_v, d);
    const vec3 n = across_axis(r->normal, m->rot_u);
    *out = {u, unrolled(pv, dot(m->normal, d), dot(n, m->normal))};
    return true;
}

bool map_project_spread(const ray* r, const tree_map* m, map_uv* out) {
    const vec3 d = from_origin(r, m);
    const vec3& N = r->normal;
    // The absolute value makes a surface turned directly away count as facing the map, so
    // MAP_FRONT_ONLY accepts it too.
    double k = std::fabs(dot(N, m->normal));
    enum { side, face, general } mode = general;
    if (k < 0.0001) {
        mode = side;
        k = 0;
    } else if (k >= 0.99) {
        mode = face;
        k = 1;
    }
    if ((m->map_flags & MAP_FRONT_ONLY) && mode != face) return false;
    const double h = dot(m->normal, d), pu = dot(m->rot_u, d), pv = dot(m->rot_v, d);
    double s;
    if (mode == face) {
        if (std::fabs(h) > 0.001 && !(m->map_flags & (MAP_REPEAT_U | MAP_REPEAT_V))) return false;
        *out = {pu, pv};
        return true;
    }
    if (mode == side) {
        if (std::fabs(h) <= 0.001) {
            *out = {pu, pv};
            return true;
        }
        s = std::fabs(h);
    } else {
        const vec3 e{d.x - m->normal.x * h, d.y - m->normal.y * h, d.z - m->normal.z * h};
        // Weighs the height above the map's plane against how much longer the full distance is
        // than its in-plane part. For h = 3, an in-plane distance of 4 and k = 0.5 it is 1.5 + 0.5
        // = 2.
        s = (1 - k) * std::fabs(h) + (std::sqrt(dot(d, d)) - std::sqrt(dot(e, e))) * k;
    }
    // Pushed away from zero along each axis by the slant.
    const double du = dot(N, m->rot_u) * s, dv = dot(N, m->rot_v) * s;
    *out = {pu * du > 0 ? pu + du : pu - du, pv * dv > 0 ? pv + dv : pv - dv};
    return true;
}

// Projects the hit, rejects what lies off the image, reads the texel, tilts the normal and builds
// the record in the node's result. The order matters: the null returns before the tilt leave the
// ray untouched, while the one after it hands the child a bent normal.
shading* tree_eval_map(ray* r, tree_map* m) {
    const texture* tex = tex_record(m->texture);
    if (m->texture < 0 || !tex || !(tex->flags & TEX_LOADED) || tex->width < 1 || tex->height < 1) return nullptr;
    if ((m->map_flags & MAP_BUMP_ONLY) && m->bump == 0) return nullptr;

    map_uv uv;
    const int32_t p = m->projection;
    if (p & PROJ_S) {
        map_project_sphere(r, m, &uv);
    } else if (p & PROJ_C) {
        project_cyl_v(r, m, &uv);
    } else if (p & PROJ_D) {
        map_project_cyl_u(r, m, &uv);
    } else if (p & PROJ_M) {
        const vec3 d = from_origin(r, m);
        uv = {dot(m->rot_u, d), dot(m->rot_v, d)};
    } else if (!map_project_spread(r, m, &uv)) {
        return nullptr;
    }
    if (!image_coordinate(uv.u, m->size_u, m->offset_u, m->gap_u, m->map_flags & MAP_REPEAT_U)) return nullptr;
    if (!image_coordinate(uv.v, m->size_v, m->offset_v, m->gap_v, m->map_flags & MAP_REPEAT_V)) return nullptr;
    // The two axes have opposite defaults: u is reversed unless its flag is set, v only when its
    // flag is set.
    if (!(m->map_flags & MAP_KEEP_U)) uv.u = 1 - uv.u;
    if (m->map_flags & MAP_MIRROR_V) uv.v = 1 - uv.v;

    // Scaled by size minus one so that a coordinate of 1 reaches the last texel and not one past
    // it: a width of 256 gives columns 0 to 255.
    const int32_t column = double_to_i32((tex->width - 1) * uv.u), row = double_to_i32((tex->height - 1) * uv.v);
    const rgb_triple texel = tex_texel(*tex, column, row);
    if (keyed(m, texel)) return nullptr;
    if (m->bump != 0) {
        int32_t gx = 0, gy = 0;
        tex_bump_gradient(m->texture, column, row, &gx, &gy);
        // The gradient along columns tilts about rot_v and the one along rows about rot_u; the
        // second tilt acts on the normal the first has already turned.
        bump_tilt(r->normal, m->rot_v, gx, m->bump);
        bump_tilt(r->normal, m->rot_u, gy, m->bump);
    }
    if (m->map_flags & MAP_BUMP_ONLY) return nullptr;

    shading& out = m->result;
    const shading& own = m->shade;
    if (own.flags & SHADE_TRANSMIT) {
        const shading q = *or_black(tree_eval(r, m->child));
        out = q;
        const rgb_triple through{saturate(tinted(texel.red, own.diffuse.red)), saturate(tinted(texel.green, own.diffuse.green)),
                                 saturate(tinted(texel.blue, own.diffuse.blue))};
        const rgb_triple& f = own.transmission;
        // The child shows through the map's transmission: a tinted texel of 100 over a child's 200
        // with factor 128 gives 100 + 100 = 200.
        shade_mix(&out.diffuse, &through, q.diffuse, f);
        shade_mix(&out.transmission, in_shadow_test ? &through : nullptr, q.transmission, f);
        shade_mix(&out.specular, &own.specular, q.specular, f);
        shade_mix(&out.reflection, &own.reflection, q.reflection, f);
        shade_mix(&out.glow, &own.glow, q.glow, f);
        db_shading_flags(out);
    } else {
        out = own;
        // Grey 127 passes the texel on unchanged; through tinted, a texel of 200 would come out as
        // 198.
        if (same(own.diffuse, rgb_triple{127, 127, 127})) {
            out.diffuse = texel;
        } else {
            auto lay = [](int32_t c, int32_t t) { return saturate(std::min<int64_t>(255, tinted(t, c))); };
            out.diffuse = {lay(own.diffuse.red, texel.red), lay(own.diffuse.green, texel.green),
                           lay(own.diffuse.blue, texel.blue)};
        }
    }
    // The diffuse flag follows the final colour in both branches, so a texel of 1 or less in all
    // channels drops it even if the map's own record has it.
    const bool lit = out.diffuse.red > 1 || out.diffuse.green > 1 || out.diffuse.blue > 1;
    out.flags = (out.flags & ~SHADE_DIFFUSE) | (lit ? SHADE_DIFFUSE : 0);
    return &out;
}
