/*
 * Casts transmitted, reflected and shadow rays against the small face lists and cluster octrees
 * that bsp_build makes. A cast stamps its origin face, tries the face and leaf its cache entry
 * remembers, then goes through both lists, testing each box before its faces or cells. Hits in the
 * closest search lower the ray's max_dist, so later boxes and cells are held to a shorter range; a
 * shadow ray stops at the first blocker and multiplies what transparent faces let through into
 * shadow_filter. The running cast lives in globals (cur_entry, bsp_closest_face, the mailbox
 * stamp, bsp_walk_state), so casts must run one after another.
 */
#include "render/bsp_search.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "core/convert.h"
#include "core/paged_array.h"
#include "render/pixel_reshade.h"
#include "render/ray.h"
#include "shading/tree_eval.h"

// Nearest face found so far by the running cast, -1 for none; cast reads its result from here
// because a hit may come from the cache entry as well as from the search.
int32_t bsp_closest_face = -1;
std::array<bsp_hit_cache, bsp_cache_depths> bsp_trans_cache{};
std::array<bsp_hit_cache, bsp_cache_depths> bsp_refl_cache{};
std::array<std::array<bsp_hit_cache, bsp_cache_depths>, light_table_size> bsp_shadow_cache{};
shadow_filter_rec shadow_filter{};

namespace {

// The entry of the running cast; an index beyond the caches gets this one, emptied at every cast.
bsp_hit_cache no_entry{{}, -1, -1, nullptr};
bsp_hit_cache* cur_entry = &no_entry;

// Leaf and face must be -1, not 0: 0 is a valid index for both and would be tried as a remembered
// hit.
constexpr bsp_hit_cache empty_entry() {
    bsp_hit_cache e{};
    e.leaf = -1;
    e.last_face = -1;
    return e;
}

bsp_hit_cache* none_entry() {
    no_entry = empty_entry();
    return &no_entry;
}

bsp_hit_cache* select_entry(std::array<bsp_hit_cache, bsp_cache_depths>& set, int32_t i) {
    return i >= 0 && i < bsp_cache_depths ? &set[size_t(i)] : none_entry();
}

// ---- the mailbox

void new_stamp() {
    bsp_mailbox_rec& m = bsp_mailbox;
    // The array is cleared at the wrap because a stamp from long ago could equal a reused value.
    // Counting resumes at 1, since 0 is what a cleared face holds and would read as already
    // tested.
    if (m.stamp == std::numeric_limits<uint32_t>::max()) {
        std::memset(m.faces, 0, sizeof(uint32_t) * size_t(std::max(m.count, 1)));
        m.stamp = 1;
    } else {
        ++m.stamp;
    }
}

bool valid_face(int32_t f) { return f >= 0 && f < bsp_mailbox.count; }
bool stamped(int32_t f) { return bsp_mailbox.faces[f] == bsp_mailbox.stamp; }
void stamp(int32_t f) { bsp_mailbox.faces[f] = bsp_mailbox.stamp; }

// Takes the face unless this cast has tested it already.
bool first_visit(int32_t f) {
    if (stamped(f)) return false;
    stamp(f);
    return true;
}

// ---- one face

struct face_hit {
    double t, e1, e2, denom;
    vec3 P;
};

// The scene model's ray-triangle test on the face's flat record: the same operations in the same order,
// so the same answers to the bit; nothing is changed until the caller commits.
bool hits(const bsp_face_rec& f, const ray& r, face_hit& h) {
    const double denom = r.dir.x * f.n[0] + r.dir.y * f.n[1] + r.dir.z * f.n[2];
    if (denom == 0) return false;
    const double t = (f.d - (f.n[0] * r.origin.x + f.n[1] * r.origin.y + f.n[2] * r.origin.z)) / denom;
    // Hits nearer than 0.00001 are refused so that a ray does not meet the surface it starts on. A
    // hit exactly at max_dist is still accepted.
    if (t < 0.00001 || t > r.max_dist) return false;
    const vec3 P{r.origin.x + t * r.dir.x, r.origin.y + t * r.dir.y, r.origin.z + t * r.dir.z};
    // The two coordinates left are taken in cyclic order (y,z), (z,x) or (x,y); the record's a and
    // b must follow the same order or the signs below would flip.
    const double pa = f.axis == 0 ? P.y : f.axis == 1 ? P.z : P.x;
    const double pb = f.axis == 0 ? P.z : f.axis == 1 ? P.x : P.y;
    const double e1 = (f.a[1] - f.a[2]) * (pb - f.b[1]) - (f.b[1] - f.b[2]) * (pa - f.a[1]);
    const bool S_neg = std::signbit(f.S);
    // The point is inside when e1, e2 and the remainder S - e1 - e2 all share the sign of S. With
    // S = 8, e1 = 3 and e2 = 4 pass (7 <= 8), while e1 = 3 and e2 = 6 fail (9 > 8). The negated
    // comparisons also turn a NaN into a miss, and for a positive S a negative zero is refused.
    if (!S_neg ? (std::signbit(e1) || !(e1 <= f.S)) : !(e1 <= 0 && e1 >= f.S)) return false;
    const double e2 = (f.a[2] - f.a[0]) * (pb - f.b[2]) - (f.b[2] - f.b[0]) * (pa - f.a[2]);
    if (!S_neg ? (std::signbit(e2) || !(e1 + e2 <= f.S)) : !(e2 <= 0 && e1 + e2 >= f.S)) return false;
    h = {t, e1, e2, denom, P};
    return true;
}

void commit(ray* r, const face_hit& h) {
    rt_hit_scratch = {h.e1, h.e2, h.denom, h.P, h.t};
    r->max_dist = h.t;
    r->hit = h.P;
}

int32_t material_of(int32_t f) { return vm_elem<scene_face>(scene_face_array, f)->material; }

// Read now: the materials list changes them without a rebuild. A face of no material counts as hidden.
uint32_t material_flags(int32_t m) { return m < material_count ? material_table[size_t(m)].flags : MAT_HIDDEN; }

// A face of the closest-hit search: hidden materials are never hit.
bool test_face(ray* r, int32_t f) {
    face_hit h;
    if (!hits(bsp_faces[f], *r, h)) return false;
    // Checked before the commit, so a hidden face never shortens the ray. Coming after the
    // geometry, the material is looked up only for faces that are really met.
    if (material_flags(material_of(f)) & MAT_HIDDEN) return false;
    commit(r, h);
    return true;
}

// The faces of a block are fetched together rather than one miss after another.
void prefetch_faces(const bsp_leaf_block& b) {
    for (int32_t f : b.faces) {
        if (f < 0) break;
        const char* rec = reinterpret_cast<const char*>(&bsp_faces[f]);
        // A record is 72 bytes, more than a 64-byte cache line, so its first and last bytes are
        // both fetched; the stamp is fetched too because first_visit reads it first.
        __builtin_prefetch(rec);
        __builtin_prefetch(rec + sizeof(bsp_face_rec) - 1);
        __builtin_prefetch(&bsp_mailbox.faces[f]);
    }
}

bool take_hit(ray* r, int32_t f) {
    // The face is stamped even when it is missed, so other cells that list it skip it. As each
    // commit lowers max_dist, the last face accepted is the nearest.
    if (!first_visit(f) || !test_face(r, f)) return false;
    cur_entry->last_face = f;
    bsp_closest_face = f;
    return true;
}

// A shadow ray's faces of a chain, each once; whether one blocks.
int shadow_chain(ray* r, const bsp_leaf_block& block, paged_array* blocks) {
    // Testing each face once matters for the result here, not only for speed: a transparent face
    // listed in several cells would otherwise filter the light several times.
    for (bsp_leaf_block b = block;;) {
        prefetch_faces(b);
        for (int32_t f : b.faces) {
            if (f == -1) break;
            if (f >= 0 && first_visit(f) && rt_shadow_polygon(r, f)) return 1;
        }
        if (b.next == -1) return 0;
        b = *vm_elem<bsp_leaf_block>(blocks, b.next);
    }
}

// ---- the octree walk

// Climbs and descends to the leaf that holds finest cell `code`, refining open leaves on the way; null
// when that cell holds no face (the walk then passes over the empty cell's finest cells).
const bsp_leaf_block* locate_leaf(int32_t code) {
    bsp_walk_state_rec& w = bsp_walk_state;
    // Climbs until the cell at the current level contains the code. With depth 3, going from x = 5
    // to x = 6 leaves level 3 (prefix 5) and level 2 (prefix 4, the code now giving 6) and stops
    // at level 1, where both give 4.
    const int32_t D = w.depth;
    while (w.level >= 0 && (code & bsp_level_mask[size_t(D - w.level)]) != w.prefix[size_t(w.level)]) --w.level;
    if (w.level < 0) {
        w.level = 0;
        w.prefix[0] = code & bsp_level_mask[size_t(D)];
    }
    const bsp_leaf_block* leaf = &w.path[size_t(w.level)];
    while (bsp_kind(*leaf) == LEAF_INNER) {
        const int32_t L = w.level;
        const auto& bit = bsp_axis_bit[size_t(D - L)];
        // Each level reads one bit per axis, highest first: at depth 3, x = 5 (binary 101) takes
        // the upper, lower, then upper half.
        const int octant = (code & bit[0] ? 1 : 0) | (code & bit[1] ? 2 : 0) | (code & bit[2] ? 4 : 0);
        const int32_t child = bsp_child(w.path[size_t(L)], octant);
        w.level = L + 1;
        w.prefix[size_t(L + 1)] = code & bsp_level_mask[size_t(D - L - 1)];
        // The level and prefix already name the empty cell, but its path block is left stale. That
        // holds because the walk calls again only for a code outside this prefix, which climbs off
        // this level before the block is read.
        if (child == -1) {
            leaf = nullptr;
            break;
        }
        bsp_leaf_block& b = w.path[size_t(L + 1)];
        b = *vm_elem<bsp_leaf_block>(w.cluster->blocks, child);
        w.index[size_t(L + 1)] = child;
        // The split works at the walk state's current level, so level, prefix and index are set
        // before it. It may turn b into an inner cell, in which case the loop goes on down.
        if (bsp_kind(b) == LEAF_OPEN) split_the_node(b, child);
        leaf = &b;
    }
    // walk_cells compares against these two to pass over finest cells in the same leaf: at depth 3
    // a level 1 leaf covers 4 x 4 x 4 of them.
    w.mask = bsp_level_mask[size_t(D - w.level)];
    w.cur_prefix = w.prefix[size_t(w.level)];
    return leaf;
}

// The leaf just found serves the next cast of this kind first, unless it is the root copy.
void cache_leaf() {
    const bsp_walk_state_rec& w = bsp_walk_state;
    if (w.level == 0) return;
    // Block and array are kept together so that a later cast can follow the chain without a walk
    // state. The leaf has already been made final, so no later split takes its chain apart.
    cur_entry->block = w.path[size_t(w.level)];
    cur_entry->leaf = w.index[size_t(w.level)];
    cur_entry->blocks = w.cluster->blocks;
}

// The digital differential analyser over the finest cells of cluster c from the box entry on: each cell
// outside the current one is looked up, until the range (lowered by every hit) is passed.
template <bool Shadow> int walk_cells(ray* r, bsp_node* c, double entry, int32_t octant) {
    bsp_walk_begin(c);
    bsp_walk_state_rec& w = bsp_walk_state;
    // Starts slightly past the entry plane, so that rounding does not put the first point outside
    // the box.
    const double t0 = entry + 0.00001;
    const double o[3] = {r->origin.x, r->origin.y, r->origin.z}, d[3] = {r->dir.x, r->dir.y, r->dir.z};
    const double P[3] = {o[0] + t0 * d[0], o[1] + t0 * d[1], o[2] + t0 * d[2]};
    const double mn[3] = {c->min.x, c->min.y, c->min.z}, mx[3] = {c->max.x, c->max.y, c->max.z};
    const double cell[3] = {c->cell.x, c->cell.y, c->cell.z};
    const int32_t N = 1 << c->depth;
    constexpr int32_t unit[3] = {bsp_code_x, bsp_code_y, bsp_code_z};
    double next[3], inc[3];
    int32_t step[3], index[3];
    for (int k = 0; k < 3; ++k) {
        const int32_t sign = (octant >> (3 * k)) & 7;
        if (sign == 4) {
            index[k] = double_to_i32(N - std::ceil((mx[k] - P[k]) / cell[k]));
        } else {
            index[k] = double_to_i32((P[k] - mn[k]) / cell[k]);
        }
        // An origin on the far plane would name cell N or -1, which borrows across the packed fields.
        index[k] = std::clamp(index[k], 0, N - 1);
        if (sign == 2) {
            step[k] = unit[k];
            // The ray parameter, counted from the ray's origin, at which the upper plane of this
            // cell is crossed. With min 0, cell 2, index 1, origin 1 and direction 0.5 it is (4 -
            // 1) / 0.5 = 6, and each further plane adds 2 / 0.5 = 4.
            next[k] = (mn[k] + cell[k] * (index[k] + 1) - o[k]) / d[k];
            inc[k] = cell[k] / d[k];
        } else if (sign == 4) {
            step[k] = -unit[k];
            next[k] = (mn[k] + cell[k] * index[k] - o[k]) / d[k];
            inc[k] = -(cell[k] / d[k]);
        } else {
            step[k] = 0;
            // Far beyond the other axes' crossings, so an axis the ray runs parallel to is not
            // stepped.
            next[k] = 1e30;
            inc[k] = 0;
        }
    }
    int32_t code = index[0] << 20 | index[1] << 10 | index[2];
    double t = t0;
    int hit = 0;
    // A sound walk crosses at most 3N cells; the bound only stops crossings that rounding has frozen far
    // from the box.
    for (int32_t steps = 0; r->max_dist - 0.00001 > t && steps <= 3 * N + 3; ++steps) {
        if ((code & w.mask) != w.cur_prefix) {
            if constexpr (Shadow) {
                // Leaves by break, not return, because bsp_walk_end must still save the free chain
                // that splits may have changed.
                if (bsp_shadow_cell(code, r)) {
                    hit = 1;
                    break;
                }
            } else {
                // A hit does not end the walk: the face may reach out of this cell and be met
                // further on, behind faces of cells in between. The loop stops once t passes the
                // lowered max_dist.
                hit |= bsp_walk_cluster(code, r);
            }
        }
        // Takes the nearest crossing; on a tie the later axis goes first. With crossings 4, 4 and
        // 6 the walk steps y, then x, passing through the cell between.
        const int k = next[0] < next[1] && next[0] < next[2] ? 0 : next[1] < next[2] ? 1 : 2;
        t = next[k];
        next[k] += inc[k];
        code += step[k];
    }
    bsp_walk_end();
    return hit;
}

void move_to_front(bsp_node*& head, bsp_node* n) {
    if (n == head) return;
    // A node that is not the head has a predecessor, so prev needs no test here.
    n->prev->next = n->next;
    if (n->next) n->next->prev = n->prev;
    n->prev = nullptr;
    n->next = head;
    head->prev = n;
    head = n;
}

int cast(ray* r, int32_t origin_face, std::array<bsp_hit_cache, bsp_cache_depths>& set, int32_t depth) {
    // The build comes before the entry is chosen because resetting the caches points cur_entry
    // back at no_entry.
    if (bsp_rebuild) bsp_build();
    cur_entry = select_entry(set, depth);
    bsp_closest_face = -1;
    new_stamp();
    if (valid_face(origin_face)) stamp(origin_face);
    const int32_t f = cur_entry->last_face;
    if (f != -1) {
        // The remembered face may be the origin face, stamped just above; it is then forgotten,
        // since the ray must not hit the face it leaves.
        if (!valid_face(f) || stamped(f)) {
            cur_entry->last_face = -1;
        } else {
            stamp(f);
            if (test_face(r, f))
                bsp_closest_face = f;
            else
                cur_entry->last_face = -1;
        }
    }
    // The leaf is tried only if the remembered face missed, and dropped if it misses too. A hit
    // here is provisional: the full search still runs, but over a shorter range.
    if (bsp_closest_face == -1 && cur_entry->leaf != -1 && !bsp_test_leaf(r, cur_entry->block, cur_entry->blocks))
        cur_entry->leaf = -1;
    bsp_closest_hit(r);
    if (bsp_closest_face == -1) return 0;
    r->face = vm_elem<scene_face>(scene_face_array, bsp_closest_face);
    r->face_index = bsp_closest_face;
    const int32_t m = r->face->material;
    r->tree = m < material_count ? material_table[size_t(m)].tree : nullptr;
    rt_hit_normal(r);
    return 1;
}

} // namespace

// Entries hold face indices, block copies and array pointers of one build, so none may outlive it.
void bsp_reset_caches() {
    bsp_trans_cache.fill(empty_entry());
    bsp_refl_cache.fill(empty_entry());
    for (auto& set : bsp_shadow_cache) set.fill(empty_entry());
    no_entry = empty_entry();
    cur_entry = &no_entry;
}

int32_t bsp_ray_octant(const ray* r) {
    // Components smaller than 0.00001 count as parallel, which keeps later divisions away from
    // tiny values. Each axis has three bits, read back as 2 for rising and 4 for falling:
    // direction (0.6, 0, -0.8) reads 2, parallel, 4.
    auto sign = [](double v, int32_t par, int32_t pos, int32_t neg) {
        return v >= 0.00001 ? pos : v <= -0.00001 ? neg : par;
    };
    return sign(r->dir.x, OCT_X_PAR, OCT_X_POS, OCT_X_NEG) | sign(r->dir.y, OCT_Y_PAR, OCT_Y_POS, OCT_Y_NEG) |
           sign(r->dir.z, OCT_Z_PAR, OCT_Z_POS, OCT_Z_NEG);
}

bool bsp_ray_box(ray* r, const bsp_node& box, double* entry, double limit, int32_t octant) {
    const double o[3] = {r->origin.x, r->origin.y, r->origin.z}, d[3] = {r->dir.x, r->dir.y, r->dir.z};
    const double mn[3] = {box.min.x, box.min.y, box.min.z}, mx[3] = {box.max.x, box.max.y, box.max.z};
    int32_t sign[3];
    for (int k = 0; k < 3; ++k) {
        sign[k] = (octant >> (3 * k)) & 7;
        // Already beyond the box in the direction of travel.
        if ((sign[k] == 2 && o[k] > mx[k]) || (sign[k] == 4 && o[k] < mn[k])) return false;
    }
    // Narrows the range axis by axis. Along x alone, origin -1, direction 0.5 and a box from 1 to
    // 3 give entry 4 and exit 8; a limit of 5 would leave far at 5. An origin inside the box keeps
    // entry 0.
    double near = 0, far = limit;
    for (int k = 0; k < 3; ++k) {
        if (sign[k] != 2 && sign[k] != 4) {
            if (!(mn[k] <= o[k] && o[k] <= mx[k])) return false;
            continue;
        }
        const bool pos = sign[k] == 2;
        const double t1 = ((pos ? mn[k] : mx[k]) - o[k]) / d[k];
        const double t2 = ((pos ? mx[k] : mn[k]) - o[k]) / d[k];
        if (t1 > far || (k > 0 && t2 < near)) return false;
        near = std::max(near, t1);
        if (t2 < far) {
            far = t2;
            if (t2 < 0.001) return false;
        }
    }
    // Cutting the ray at the box's exit is what ends walk_cells before it steps outside the grid.
    // A refused box leaves both the ray and the entry unchanged.
    r->max_dist = far;
    *entry = near;
    return true;
}

int bsp_test_leaf(ray* r, const bsp_leaf_block& block, paged_array* blocks) {
    int hit = 0;
    for (bsp_leaf_block b = block;;) {
        prefetch_faces(b);
        for (int32_t f : b.faces) {
            if (f == -1) break;
            if (f >= 0 && take_hit(r, f)) hit = 1;
        }
        if (b.next == -1) return hit;
        b = *vm_elem<bsp_leaf_block>(blocks, b.next);
    }
}

int bsp_walk_cluster(int32_t code, ray* r) {
    const bsp_leaf_block* leaf = locate_leaf(code);
    if (!leaf || !bsp_test_leaf(r, *leaf, bsp_walk_state.cluster->blocks)) return 0;
    cache_leaf();
    return 1;
}

int bsp_shadow_cell(int32_t code, ray* r) {
    const bsp_leaf_block* leaf = locate_leaf(code);
    if (!leaf || !shadow_chain(r, *leaf, bsp_walk_state.cluster->blocks)) return 0;
    cache_leaf();
    return 1;
}

int bsp_closest_hit(ray* r) {
    // bsp_ray_box overwrites max_dist with each box's exit, so the real limit is kept in L, passed
    // to each box afresh and lowered only after a hit.
    double L = r->max_dist;
    const int32_t octant = bsp_ray_octant(r);
    int found = 0;
    double entry;
    for (bsp_node* n = bsp_small_list; n; n = n->next) {
        if (!bsp_ray_box(r, *n, &entry, L, octant)) continue;
        int hit = 0;
        for (int32_t i = 0; i < n->count; ++i) hit |= take_hit(r, n->faces[i]);
        if (hit) {
            L = r->max_dist;
            found = 1;
        }
    }
    for (bsp_node* c = bsp_cluster_list; c; c = c->next) {
        if (bsp_ray_box(r, *c, &entry, L, octant) && walk_cells<false>(r, c, entry, octant)) {
            L = r->max_dist;
            found = 1;
        }
    }
    return found;
}

int bsp_shadow_walk(ray* r) {
    // Stays fixed, unlike in the closest search: faces that let light through do not shorten the
    // range.
    const double L = r->max_dist;
    const int32_t octant = bsp_ray_octant(r);
    double entry;
    for (bsp_node* n = bsp_small_list; n; n = n->next) {
        if (!bsp_ray_box(r, *n, &entry, L, octant)) continue;
        for (int32_t i = 0; i < n->count; ++i) {
            const int32_t f = n->faces[i];
            if (first_visit(f) && rt_shadow_polygon(r, f)) {
                // The node that blocked is tried first by the next shadow ray. The loop must end
                // here, as the move changes n->next.
                move_to_front(bsp_small_list, n);
                return 1;
            }
        }
    }
    for (bsp_node* c = bsp_cluster_list; c; c = c->next) {
        if (!bsp_ray_box(r, *c, &entry, L, octant)) continue;
        if (walk_cells<true>(r, c, entry, octant)) {
            move_to_front(bsp_cluster_list, c);
            return 1;
        }
    }
    return 0;
}

// Returns 1 if the face stops the light and 0 if the light passes or misses. It does not look at
// the mailbox, so callers take the face with first_visit first.
int rt_shadow_polygon(ray* r, int32_t f) {
    face_hit h;
    if (!hits(bsp_faces[f], *r, h)) return 0;
    const int32_t m = material_of(f);
    const uint32_t flags = material_flags(m);
    if (flags & (MAT_HIDDEN | MAT_NO_SHADOW)) return 0;
    // The hit is committed so that the material can be evaluated at that point; max_dist is put
    // back if the light goes on, so faces behind are still tested.
    const double keep = r->max_dist;
    commit(r, h);
    if (!view_transparency || !(flags & MAT_TRANSPARENT)) {
        cur_entry->last_face = f;
        return 1;
    }
    r->face = vm_elem<scene_face>(scene_face_array, f);
    r->face_index = f;
    // No range check is needed: an index past the material count has been given MAT_HIDDEN and has
    // already returned.
    r->tree = material_table[size_t(m)].tree;
    rt_hit_normal(r);
    in_shadow_test = 1;
    const shading* s = tree_eval(r, r->tree);
    in_shadow_test = 0;
    if (!s || !(s->flags & SHADE_TRANSMIT)) return 1;
    const rgb_triple& tr = s->transmission;
    // Transmission below 3 in all channels counts as opaque, and 254 or more in all as clear,
    // leaving the filter alone.
    if (tr.red < 3 && tr.green < 3 && tr.blue < 3) return 1;
    r->max_dist = keep;
    if (tr.red >= 254 && tr.green >= 254 && tr.blue >= 254) return 0;
    shadow_filter_rec& sf = shadow_filter;
    if (!sf.in_use) {
        sf = {tr.red, tr.green, tr.blue, 1};
    } else {
        // Multiplies as fractions of 256: a filter of 200 through a transmission of 128 becomes
        // 25600 >> 8 = 100. The product carries on until in_use is cleared, which rt_shadow_ray
        // does not do, so callers clear it between rays.
        sf.r = sf.r * tr.red >> 8;
        sf.g = sf.g * tr.green >> 8;
        sf.b = sf.b * tr.blue >> 8;
    }
    return 0;
}

int rt_cast_transmitted(ray* r, int32_t origin_face) {
    return cast(r, origin_face, bsp_trans_cache, reshade_state.trans_depth);
}

int rt_cast_reflected(ray* r, int32_t origin_face) {
    return cast(r, origin_face, bsp_refl_cache, reshade_state.refl_depth);
}

int rt_shadow_ray(ray* r, int32_t light, int32_t origin_face) {
    if (bsp_rebuild) bsp_build();
    // Entries are kept per light and level, so a ray first tries what last blocked the same light
    // at the same level.
    cur_entry = light >= 0 && light < light_table_size
                    ? select_entry(bsp_shadow_cache[size_t(light)], reshade_state.level)
                    : none_entry();
    new_stamp();
    if (valid_face(origin_face)) stamp(origin_face);
    const int32_t f = cur_entry->last_face;
    if (valid_face(f) && first_visit(f) && rt_shadow_polygon(r, f)) return 1;
    // Forgotten unless it blocked; rt_shadow_polygon sets it again when an opaque face stops the
    // ray.
    cur_entry->last_face = -1;
    if (cur_entry->leaf != -1) {
        // Faces tested here stay stamped, so the full walk below does not test or filter by them
        // again.
        if (shadow_chain(r, cur_entry->block, cur_entry->blocks)) return 1;
        cur_entry->leaf = -1;
    }
    return bsp_shadow_walk(r);
}
