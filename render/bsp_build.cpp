/*
 * Sorts the scene's faces so that a search need look only at those near a ray. Materials with few
 * faces keep a plain list; the others are merged by overlap and similar size into clusters, whose
 * boxes are divided into eight cells at each level, with the faces in chains of blocks in paged
 * memory. bsp_build makes everything in order: nodes, clusters, depths, code tables, face records
 * and at last the chains, with the first split of each cluster. split_the_node divides one cell a
 * call, the one bsp_walk_state stands on, so it belongs between bsp_walk_begin and bsp_walk_end.
 */
#include "render/bsp_build.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <new>

#include "app/run.h"
#include "core/memory.h"
#include "core/messages.h"
#include "core/paged_array.h"
#include "render/bsp_search.h"
#include "ui/status_line.h"

int bsp_depth_limit = 7;
int bsp_split_limit = 2;

bsp_node* bsp_small_list = nullptr;
int32_t bsp_small_ids = 0;
bsp_node* bsp_cluster_list = nullptr;
int32_t bsp_cluster_ids = 0;
std::array<bsp_node*, material_table_size> bsp_object_node{};
int32_t* bsp_free_blocks = nullptr;
bsp_mailbox_rec bsp_mailbox{nullptr, 0, 0};
int bsp_rebuild = 1;
std::array<int32_t, bsp_max_depth + 1> bsp_level_mask{};
std::array<std::array<int32_t, 3>, bsp_max_depth + 1> bsp_axis_bit{};
bsp_walk_state_rec bsp_walk_state{};
bsp_face_rec* bsp_faces = nullptr;

int bsp_set_depth(int n) {
    // set_depth fixes the limit into each cluster during a build, so a change reaches only the
    // clusters of the next build.
    bsp_depth_limit = std::clamp(n, 2, 7);
    return n;
}

int bsp_set_split(int n) {
    // split_the_node reads this limit on every call, so a change acts on the next cell split,
    // without a new build. bsp_free puts it back to 2.
    bsp_split_limit = std::clamp(n, 1, 100);
    return n;
}

namespace {

// A cell's code packs ten bits for each axis into one number: x from bit 20, y from bit 10, z from
// bit 0.
constexpr int32_t field_bits = 0x3FF;

// Every node of a build in one block, so that the searches' walks over the lists stay in the cache: a
// material gives at most a candidate and a node.
struct node_store_rec {
    bsp_node* nodes;
    int32_t used, capacity;
};
node_store_rec node_store{nullptr, 0, 0};

bsp_node* new_node() {
    node_store_rec& s = node_store;
    if (s.used == s.capacity) err_fatal("Erreur bsp_build\n");
    // The block comes raw from mem_alloc, so the node is constructed in place. The block is never
    // moved during a build, which is why lists and tables may keep plain pointers to its nodes.
    return new (&s.nodes[s.used++]) bsp_node{};
}

// Frees what the nodes own but not the nodes, which live in node_store; that is why next can still
// be read after a node's parts are gone.
void free_list(bsp_node*& head) {
    for (bsp_node* n = head; n; n = n->next) {
        if (n->blocks) vm_destroy(n->blocks);
        mem_free(n->faces);
    }
    head = nullptr;
}

void push_front(bsp_node*& head, bsp_node* n) {
    n->prev = nullptr;
    n->next = head;
    if (head) head->prev = n;
    head = n;
}

// Everything the build makes, without touching the rebuild flag or the settings.
void release_structure() {
    // The lists are walked through their nodes, so both have to be emptied before the node block
    // is freed.
    free_list(bsp_small_list);
    free_list(bsp_cluster_list);
    mem_free(node_store.nodes);
    node_store = {nullptr, 0, 0};
    bsp_small_ids = bsp_cluster_ids = 0;
    bsp_object_node.fill(nullptr);
    mem_free(bsp_free_blocks);
    bsp_free_blocks = nullptr;
    mem_free(bsp_mailbox.faces);
    mem_free(bsp_faces);
    bsp_faces = nullptr;
    bsp_mailbox = {nullptr, 0, 0};
    bsp_walk_state = {};
    bsp_reset_caches();
}

vec3 vertex_pos(int32_t v) { return vm_elem<scene_vertex>(scene_vertex_array, v)->pos; }

struct box3 {
    double lo[3], hi[3];
};

box3 face_box(int32_t f) {
    // Copied out, because vertex_pos reads paged memory as well and the face's address may not
    // outlast that.
    const std::array<int32_t, 3> v = vm_elem<scene_face>(scene_face_array, f)->v;
    box3 b{};
    for (int k = 0; k < 3; ++k) {
        const vec3 p = vertex_pos(v[size_t(k)]);
        const double c[3] = {p.x, p.y, p.z};
        for (int a = 0; a < 3; ++a) {
            if (k == 0 || c[a] < b.lo[a]) b.lo[a] = c[a];
            if (k == 0 || c[a] > b.hi[a]) b.hi[a] = c[a];
        }
    }
    return b;
}

// Boxes that merely touch count as overlapping.
bool overlaps(const box3& a, const box3& b) {
    for (int k = 0; k < 3; ++k)
        if (a.lo[k] > b.hi[k] || b.lo[k] > a.hi[k]) return false;
    return true;
}

double axis_of(const vec3& v, int k) { return k == 0 ? v.x : k == 1 ? v.y : v.z; }

// Half extents x 0.5005 about the centre, a tiny one raised to H x 0.00001 (H the largest).
void set_object_box(bsp_node* n, const material_box& mb) {
    const double lo[3] = {mb.min.x, mb.min.y, mb.min.z}, hi[3] = {mb.max.x, mb.max.y, mb.max.z};
    double h[3], c[3];
    for (int k = 0; k < 3; ++k) {
        // An extent from 0 to 10 gives a half extent of 5.005, so the box runs from -0.005 to
        // 10.005 and faces on the border lie inside it.
        h[k] = (hi[k] - lo[k]) * 0.5005;
        c[k] = (lo[k] + hi[k]) * 0.5;
    }
    const double H = std::max({h[0], h[1], h[2]});
    // Gives a flat object some thickness: extents 10, 10 and 0 have H = 5.005, and the third half
    // extent becomes 0.00005005. Left at 0, it would make similar_size refuse every merge. An
    // object that is a single point stays one, as H is 0 too.
    for (double& e : h)
        if (e < 0.00001) e = H * 0.00001;
    n->min = {c[0] - h[0], c[1] - h[1], c[2] - h[2]};
    n->max = {c[0] + h[0], c[1] + h[1], c[2] + h[2]};
}

bool boxes_overlap(const bsp_node& a, const bsp_node& b) {
    for (int k = 0; k < 3; ++k)
        if (axis_of(a.min, k) > axis_of(b.max, k) || axis_of(b.min, k) > axis_of(a.max, k)) return false;
    return true;
}

// The mean over the axes of the larger extent over the smaller; an empty extent is never similar.
bool similar_size(const bsp_node& cluster, const bsp_node& cand, double threshold) {
    double sum = 0;
    for (int k = 0; k < 3; ++k) {
        const double e1 = axis_of(cluster.max, k) - axis_of(cluster.min, k);
        const double e2 = axis_of(cand.max, k) - axis_of(cand.min, k);
        const double lo = std::min(e1, e2);
        // Written as a negation so that NaN is refused as well as zero.
        if (!(lo > 0)) return false;
        sum += std::max(e1, e2) / lo;
    }
    // Extents of 10, 10, 10 against 5, 2, 10 give ratios 2, 5 and 1, a mean of about 2.67.
    return sum / 3 < threshold;
}

void grow_box(bsp_node* c, const bsp_node& o) {
    c->min = {std::min(c->min.x, o.min.x), std::min(c->min.y, o.min.y), std::min(c->min.z, o.min.z)};
    c->max = {std::max(c->max.x, o.max.x), std::max(c->max.y, o.max.y), std::max(c->max.z, o.max.z)};
}

// Takes the first candidate not yet merged as the seed of a cluster, lets it absorb whatever
// overlaps it and is of similar size, and starts again. Each round flags at least its seed, so the
// loop ends, and each candidate lands in exactly one cluster.
void make_clusters(bsp_node* candidates, int32_t scene_faces) {
    const double base = scene_faces <= 9999 ? 30 : scene_faces < 30000 ? 20 : 10;
    for (;;) {
        bsp_node* seed = candidates;
        while (seed && (seed->flags & BSP_MERGED)) seed = seed->next;
        if (!seed) return;
        bsp_node* c = new_node();
        *c = *seed;
        // The copy was taken before the seed is flagged and still has the seed's links, which
        // belong to the candidate list and are cut here.
        c->next = c->prev = nullptr;
        seed->flags |= BSP_MERGED;
        // distribute_faces finds the cluster of a face through this table, so the seed and every
        // object absorbed must be entered.
        bsp_object_node[size_t(seed->object)] = c;
        for (bsp_node* o = candidates; o;) {
            if (o->flags & BSP_MERGED || !boxes_overlap(*c, *o)) {
                o = o->next;
                continue;
            }
            // Objects with few faces are merged more readily, and large scenes are stricter: with
            // 20000 faces in the scene, a candidate of 300 faces gets 20 x 2 = 40.
            const double threshold = base * (o->count < 100 ? 6 : o->count < 500 ? 2 : 1);
            if (!similar_size(*c, *o, threshold)) {
                o = o->next;
                continue;
            }
            grow_box(c, *o);
            c->count += o->count;
            o->flags |= BSP_MERGED;
            bsp_object_node[size_t(o->object)] = c;
            o = candidates; // a grown box may now meet an object passed over
        }
        // The ids run from 0 without gaps, because they index both the root chains and
        // bsp_free_blocks.
        c->id = bsp_cluster_ids++;
        push_front(bsp_cluster_list, c);
    }
}

void set_depth(bsp_node* c) {
    int n = 0;
    while (n < 31 && (int64_t(1) << n) < c->count) ++n;
    // n is the power of two that reaches the face count. For 1000 faces n is 10, which gives 9 / 2
    // + 1 = 5 levels and 32 cells along each axis, unless the limit is lower. A count of 1 gives
    // depth 1.
    c->depth = std::min(bsp_depth_limit, (n - 1) / 2 + 1);
    const double cells = double(1 << c->depth);
    c->cell = {(c->max.x - c->min.x) / cells, (c->max.y - c->min.y) / cells, (c->max.z - c->min.z) / cells};
    c->blocks = vm_create(c->count + 1, int32_t(sizeof(bsp_leaf_block)), main_swap);
}

void fill_code_tables() {
    for (int k = 0; k <= bsp_max_depth; ++k) {
        // Clears the lowest k bits of a field: for k = 3 it is 0x3F8. The axis bits for the same k
        // are bit 2 of each field, that is bits 22, 12 and 2 of the code.
        const int32_t f = field_bits & ~((1 << k) - 1);
        bsp_level_mask[size_t(k)] = f << 20 | f << 10 | f;
        if (k >= 1) bsp_axis_bit[size_t(k)] = {1 << (k + 19), 1 << (k + 9), 1 << (k - 1)};
    }
}

bsp_leaf_block empty_leaf(int32_t kind) {
    bsp_leaf_block b{kind, -1, {}};
    // The value -1 ends the faces of a block, as it ends a chain in next.
    b.faces.fill(-1);
    return b;
}

// The root chains, in face order: block i's next is i + 1, the first block also the root copy.
struct root_chain {
    bsp_leaf_block work;
    int32_t used;
    int32_t written;
};

void write_root_block(bsp_node* c, root_chain& rc) {
    // The links set in distribute_faces count on the appended block getting the number rc.written,
    // so nothing else may enter the array before the root chain is complete.
    vm_append_copy(c->blocks, &rc.work);
    if (rc.written == 0) c->root = rc.work;
    ++rc.written;
}

void distribute_faces(int32_t face_count) {
    const auto chains = static_cast<root_chain*>(mem_alloc(sizeof(root_chain) * size_t(std::max(bsp_cluster_ids, 1))));
    for (bsp_node* c = bsp_cluster_list; c; c = c->next) chains[c->id] = {empty_leaf(LEAF_OPEN), 0, 0};
    for (int32_t f = 0; f < face_count; ++f) {
        const uint16_t m = vm_elem<scene_face>(scene_face_array, f)->material;
        // A face whose material is outside the table or has no node is left out of the structure.
        bsp_node* n = m < material_table_size ? bsp_object_node[m] : nullptr;
        if (!n) continue;
        if (n->flags & BSP_SMALL) {
            // The list has a slot for each face the model counted.
            if (n->count < material_face_counts[m]) n->faces[n->count++] = f;
            continue;
        }
        root_chain& rc = chains[n->id];
        // A full block is written only when another face arrives, so no chain ends in an empty
        // block. With 3 faces to a block, 7 faces would make blocks 0, 1 and 2 with 3, 3 and 1
        // faces and the links 1, 2 and -1.
        if (rc.used == bsp_block_faces) {
            rc.work.next = rc.written + 1;
            write_root_block(n, rc);
            rc.work = empty_leaf(LEAF_OPEN);
            rc.used = 0;
        }
        rc.work.faces[size_t(rc.used++)] = f;
    }
    for (bsp_node* c = bsp_cluster_list; c; c = c->next) {
        root_chain& rc = chains[c->id];
        rc.work.next = -1;
        write_root_block(c, rc);
        bsp_walk_begin(c);
        // The split works on c->root itself, from which later walks start, and brings block 0 of
        // the array to the same state.
        split_the_node(c->root, 0);
        bsp_walk_end();
    }
    mem_free(chains);
}

void build_face_records(int32_t face_count) {
    bsp_faces = static_cast<bsp_face_rec*>(mem_alloc(sizeof(bsp_face_rec) * size_t(std::max(face_count, 1))));
    for (int32_t f = 0; f < face_count; ++f) {
        // A copy, since the vertices are read from paged memory while its fields are still needed.
        const scene_face face = *vm_elem<scene_face>(scene_face_array, f);
        bsp_face_rec& r = bsp_faces[f];
        r = {};
        for (int k = 0; k < 3; ++k) r.n[k] = face.normal[size_t(k)];
        r.d = face.offset;
        r.S = face.proj_area;
        r.axis = face.flags & FACE_AXIS_MASK;
        // The coordinates the edge values take: (y, z), (z, x) or (x, y).
        const int ka = r.axis == 0 ? 1 : r.axis == 1 ? 2 : 0, kb = r.axis == 0 ? 2 : r.axis == 1 ? 0 : 1;
        for (int k = 0; k < 3; ++k) {
            const vec3 p = vertex_pos(face.v[size_t(k)]);
            r.a[k] = axis_of(p, ka);
            r.b[k] = axis_of(p, kb);
        }
    }
}

// A block index for a new chain block: a released one first, else one past the array's end, reserved at
// once so that the next child cannot take it too.
int32_t take_block_index(paged_array* arr) {
    bsp_walk_state_rec& w = bsp_walk_state;
    if (w.free_head != -1) {
        const int32_t i = w.free_head;
        // A released block keeps the link of the free list in its next field, so the new head is
        // read from there.
        w.free_head = vm_elem<bsp_leaf_block>(arr, i)->next;
        return i;
    }
    const int32_t i = vm_last(arr) + 1;
    vm_set_last(arr, i);
    return i;
}

void put_block(paged_array* arr, int32_t i, const bsp_leaf_block& b) {
    *reinterpret_cast<bsp_leaf_block*>(vm_at_grow(arr, i)) = b;
}

bsp_leaf_block get_block(paged_array* arr, int32_t i) { return *vm_elem<bsp_leaf_block>(arr, i); }

} // namespace

// Puts the walk on the cluster's root cell, level 0 with code 0. The level masks must be filled by
// then. The head of the free list is taken over here and handed back by bsp_walk_end; without that
// call the next walk would start from an outdated list.
void bsp_walk_begin(bsp_node* c) {
    bsp_walk_state_rec& w = bsp_walk_state;
    w.cluster = c;
    w.depth = c->depth;
    w.level = 0;
    w.path[0] = c->root;
    w.index[0] = 0;
    w.prefix[0] = 0;
    w.mask = bsp_level_mask[size_t(c->depth)];
    w.cur_prefix = -1;
    w.free_head = bsp_free_blocks ? bsp_free_blocks[c->id] : -1;
}

void bsp_walk_end() {
    if (bsp_free_blocks) bsp_free_blocks[bsp_walk_state.cluster->id] = bsp_walk_state.free_head;
}

void bsp_free() {
    // The flag is 0 only after a complete build, so a second call does not release again.
    if (!bsp_rebuild) {
        bsp_rebuild = 1;
        release_structure();
    }
    bsp_split_limit = 2;
}

void bsp_build() {
    release_structure();
    const int32_t face_count = scene_face_array ? vm_last(scene_face_array) + 1 : 0;
    bsp_mailbox.faces = static_cast<uint32_t*>(mem_alloc(sizeof(uint32_t) * size_t(std::max(face_count, 1))));
    // All marks are 0 while the stamp starts at 1, so no face carries the current stamp.
    std::memset(bsp_mailbox.faces, 0, sizeof(uint32_t) * size_t(std::max(face_count, 1)));
    bsp_mailbox.count = face_count;
    bsp_mailbox.stamp = 1;

    // Three materials give room for 7 nodes; the extra one keeps the block from being empty when
    // there are no materials.
    node_store.capacity = 2 * material_count + 1;
    node_store.nodes = static_cast<bsp_node*>(mem_alloc(sizeof(bsp_node) * size_t(node_store.capacity)));
    bsp_node* candidates = nullptr;
    bsp_node* last_candidate = nullptr;
    for (int32_t i = 0; i < material_count; ++i) {
        const int32_t k = material_face_counts[size_t(i)];
        if (k <= 0) continue;
        bsp_node* n = new_node();
        n->object = i;
        set_object_box(n, material_boxes[size_t(i)]);
        // The count of a small node stays 0 here, because distribute_faces uses it as the next
        // free place in the list. A candidate gets its full count at once, since merging and
        // set_depth need it.
        if (k < bsp_small_faces) {
            n->id = bsp_small_ids++;
            n->flags = BSP_SMALL;
            n->faces = static_cast<int32_t*>(mem_alloc(sizeof(int32_t) * size_t(k)));
            push_front(bsp_small_list, n);
            bsp_object_node[size_t(i)] = n;
        } else {
            n->count = k;
            (last_candidate ? last_candidate->next : candidates) = n;
            n->prev = last_candidate;
            last_candidate = n;
        }
    }
    make_clusters(candidates, face_count);
    // Candidates own neither blocks nor faces, so this only drops the list; their nodes stay in
    // the block until the structure is released.
    free_list(candidates);

    for (bsp_node* c = bsp_cluster_list; c; c = c->next) set_depth(c);
    // Has to come before distribute_faces, whose walks read the level masks.
    fill_code_tables();
    bsp_free_blocks = static_cast<int32_t*>(mem_alloc(sizeof(int32_t) * size_t(std::max(bsp_cluster_ids, 1))));
    // Every cluster starts with an empty free list.
    std::fill_n(bsp_free_blocks, std::max(bsp_cluster_ids, 1), -1);
    build_face_records(face_count);
    distribute_faces(face_count);

    bsp_reset_caches();
    status_show_default();
    bsp_rebuild = 0;
}

// Either closes the cell as a leaf or hands its faces to eight children. B is the caller's copy of
// block p, and both are changed alike. The level and the code of the cell come from
// bsp_walk_state, which must already stand on it.
void split_the_node(bsp_leaf_block& B, int32_t p) {
    bsp_walk_state_rec& w = bsp_walk_state;
    const bsp_node& c = *w.cluster;
    paged_array* arr = c.blocks;
    const int32_t L = w.level, D = c.depth;

    int32_t length = 1;
    // Counting stops as soon as the answer is known. With a limit of 2, a chain of 3 blocks stays
    // a leaf and one of 4 is split if the depth allows.
    for (int32_t i = B.next; i != -1 && length <= bsp_split_limit + 1; i = get_block(arr, i).next) ++length;
    if (L >= D || B.next == -1 || length <= bsp_split_limit + 1) {
        B.kind = LEAF_FINAL;
        vm_elem<bsp_leaf_block>(arr, p)->kind = LEAF_FINAL;
        for (int32_t i = B.next; i != -1;) {
            bsp_leaf_block* b = vm_elem<bsp_leaf_block>(arr, i);
            b->kind = LEAF_FINAL;
            i = b->next;
        }
        return;
    }

    // The cell spans lo .. lo + 2 x half per axis; the children are its halves widened by 0.00001.
    const int e = D - L - 1;
    const int32_t prefix = w.prefix[size_t(L)];
    const int32_t field[3] = {(prefix >> 20) & field_bits, (prefix >> 10) & field_bits, prefix & field_bits};
    box3 cell{}, child[8];
    double mid[3];
    for (int k = 0; k < 3; ++k) {
        // Measured in cells of the finest level. At depth 3 and level 1, e is 1 and half is 2
        // cells; a field of 4 gives 4 >> 1 = 2 halves, so the cell spans cells 4 to 8.
        const double half = double(1 << e) * axis_of(c.cell, k);
        const double lo = double(field[k] >> e) * half + axis_of(c.min, k);
        cell.lo[k] = lo;
        cell.hi[k] = lo + 2 * half;
        mid[k] = lo + half;
    }
    for (int o = 0; o < 8; ++o)
        for (int k = 0; k < 3; ++k) {
            // Bit k of the child number selects the upper half on axis k: child 5 is upper in x
            // and z and lower in y.
            const bool upper = (o >> k) & 1;
            child[o].lo[k] = (upper ? mid[k] : cell.lo[k]) - 0.00001;
            child[o].hi[k] = (upper ? cell.hi[k] : mid[k]) + 0.00001;
        }

    // The faces are set aside first, because B is turned into an inner node before they are handed
    // out.
    const bsp_leaf_block old = B;
    B = empty_leaf(LEAF_INNER);
    std::array<bsp_leaf_block, 8> work;
    std::array<int32_t, 8> work_index, used;
    // A child takes a block only when its first face arrives; -1 marks one that has none.
    work_index.fill(-1);
    used.fill(0);

    auto add = [&](int o, int32_t f) {
        if (work_index[size_t(o)] == -1) {
            work_index[size_t(o)] = take_block_index(arr);
            work[size_t(o)] = empty_leaf(LEAF_OPEN);
        } else if (used[size_t(o)] == bsp_block_faces) {
            // Chains grow at the head.
            put_block(arr, work_index[size_t(o)], work[size_t(o)]);
            const int32_t full = work_index[size_t(o)];
            work_index[size_t(o)] = take_block_index(arr);
            work[size_t(o)] = empty_leaf(LEAF_OPEN);
            // The new block points to the full one, so the newest block leads the chain. With 3
            // faces to a block, 7 faces end up as the 7th, then the 4th to 6th, then the 1st to
            // 3rd.
            work[size_t(o)].next = full;
            used[size_t(o)] = 0;
        }
        work[size_t(o)].faces[size_t(used[size_t(o)]++)] = f;
    };
    auto distribute = [&](const bsp_leaf_block& blk) {
        for (int32_t f : blk.faces) {
            // The first -1 ends the block's faces; other negative numbers are passed over.
            if (f == -1) break;
            if (f < 0) continue;
            // The test uses the face's bounding box, so a face can go to several children, even to
            // one that its triangle does not touch.
            const box3 fb = face_box(f);
            bool kept = false;
            for (int o = 0; o < 8; ++o)
                if (overlaps(fb, child[o])) {
                    add(o, f);
                    kept = true;
                }
            // The widening leaves no face of the cell without a child.
            assert(kept || !overlaps(fb, cell));
            (void)kept;
        }
    };

    distribute(old);
    for (int32_t i = old.next; i != -1;) {
        bsp_leaf_block* stored = vm_elem<bsp_leaf_block>(arr, i);
        // The block is copied and then released before its faces are handed out, so add may take
        // the same slot and overwrite it at once. From here on the way along the old chain is
        // blk.next, as stored->next now links the free list.
        const bsp_leaf_block blk = *stored;
        stored->next = w.free_head;
        w.free_head = i;
        distribute(blk);
        i = blk.next;
    }
    for (int o = 0; o < 8; ++o) {
        if (work_index[size_t(o)] == -1) continue;
        // The last block of each child exists only in memory until now; add writes out just the
        // full ones.
        put_block(arr, work_index[size_t(o)], work[size_t(o)]);
        bsp_child(B, o) = work_index[size_t(o)];
    }
    // Block p was never put on the free list, so no child can have taken it, and the inner node
    // goes back to its old place.
    put_block(arr, p, B);
}
