// Building the boxes and octrees: object boxes, small objects and clusters with their thresholds, the
// depths, the chains of the root and every lazily split cell.
#include "render/bsp_build.h"

#include <algorithm>
#include <cstring>
#include <set>
#include <string>

#include "app/scene_reset.h"
#include "bsp_fixture.h"

namespace {

using bsp_build_test = bsp_test;

// Follows the next links to the null that ends them, so a null head counts as 0. Serves the small
// list and the cluster list alike.
int list_length(const bsp_node* n) {
    int k = 0;
    for (; n; n = n->next) ++k;
    return k;
}

// No bsp_build is called here: the first cast builds by itself. Without faces it still has to
// clear the rebuild flag and leave both lists null, and the shadow ray after it must cope with the
// same empty lists.
TEST_F(bsp_build_test, a_scene_without_faces_is_missed_by_every_cast) {
    build_finish();
    ray r = ray_from({0, 0, 0}, {0, 0, 1});
    EXPECT_EQ(rt_cast_transmitted(&r, -1), 0);
    EXPECT_EQ(bsp_rebuild, 0);
    ray s = ray_from({0, 0, 0}, {0, 0, 1}, 5);
    EXPECT_EQ(rt_shadow_ray(&s, 0, 7), 0);
    EXPECT_EQ(bsp_small_list, nullptr);
    EXPECT_EQ(bsp_cluster_list, nullptr);
}

TEST_F(bsp_build_test, objects_of_fewer_than_16_faces_stay_face_lists_and_are_still_found) {
    const int32_t a = build_material("a", rgb_triple{200, 0, 0}), b = build_material("b", rgb_triple{0, 200, 0});
    build_box(a, {0, 0, 0}, {1, 1, 1}); // 12 faces
    build_box(b, {3, 0, 0}, {4, 1, 1});
    std::mt19937_64 gen(1);
    build_scattered(build_material("c", rgb_triple{0, 0, 200}), {0, 5, 0}, 1, 15, gen);
    build_finish();
    // Enters b at z = 0 from z = -5, hence the distance of 5 below. At x = 3.5 the ray passes
    // clear of a, which ends at x = 1, and of the scattered object, which stays within y 4 to 6.
    ray r = ray_from({3.5, 0.5, -5}, {0, 0, 1});
    EXPECT_EQ(rt_cast_reflected(&r, -1), 1); // builds at the first cast
    EXPECT_EQ(bsp_rebuild, 0);
    EXPECT_EQ(bsp_cluster_list, nullptr);
    EXPECT_EQ(list_length(bsp_small_list), 3);
    EXPECT_EQ(face_at(r.face_index).material, b);
    EXPECT_DOUBLE_EQ(r.dist, 5);
    // Pushed at the head in material order, numbered in that order, every face listed.
    EXPECT_EQ(bsp_small_list->object, 2);
    // Ids count from 0, so the third object made carries 2 and stands at the head.
    EXPECT_EQ(bsp_small_list->id, 2);
    EXPECT_EQ(bsp_small_list->count, 15);
    EXPECT_EQ(bsp_small_list->flags, BSP_SMALL);
    // The node is reached here by material index instead of through the list. The 12 faces are the
    // six sides of the box with two triangles each.
    EXPECT_EQ(bsp_object_node[size_t(a)]->count, 12);
}

// A quad in the plane y = 1 has no extent in y, so its box takes a thickness from the widest axis.
// Here the largest half extent is 2.002, which gives y from 1 - 0.00002002 to 1 + 0.00002002.
TEST_F(bsp_build_test, a_flat_object_is_as_thick_as_its_largest_half_extent_times_0_00002) {
    const int32_t m = build_material("flat", rgb_triple{200, 200, 200});
    build_quad(m, {0, 1, 0}, {0, 1, 2}, {4, 1, 2}, {4, 1, 0});
    build_finish();
    bsp_build();
    const bsp_node& n = *bsp_object_node[size_t(m)];
    // 0.5005 is half of 1.001: every half extent is taken 0.1 percent larger than the geometry.
    // The x extent of 4 gives 2.002, the z extent of 2 gives 1.001.
    const double H = 4 * 0.5005;
    EXPECT_DOUBLE_EQ(n.max.x - n.min.x, 2 * H);
    EXPECT_DOUBLE_EQ(n.max.z - n.min.z, 2 * 2 * 0.5005);
    EXPECT_DOUBLE_EQ(n.min.y, 1 - H * 0.00001);
    EXPECT_DOUBLE_EQ(n.max.y, 1 + H * 0.00001);
}

TEST_F(bsp_build_test, a_scene_reset_forgets_the_structure_and_sets_the_split_limit_back_to_2) {
    std::mt19937_64 gen(2);
    build_scattered(build_material("m", rgb_triple{200, 200, 200}), {0, 0, 0}, 1, 40, gen);
    build_finish();
    // A limit other than 2 must be in force before the reset, or the check that it goes back to 2
    // would prove nothing.
    bsp_set_split(9);
    bsp_build();
    ASSERT_NE(bsp_cluster_list, nullptr);
    app_scene_reset();
    EXPECT_EQ(bsp_split_limit, 2);
    EXPECT_EQ(bsp_rebuild, 1);
    EXPECT_EQ(bsp_cluster_list, nullptr);
    EXPECT_EQ(bsp_small_list, nullptr);
    EXPECT_EQ(bsp_cluster_ids, 0);
    // With the rebuild pending nothing is freed again, but the limit still goes back.
    bsp_set_split(1);
    bsp_free();
    EXPECT_EQ(bsp_split_limit, 2);
}

TEST_F(bsp_build_test, cell_codes_pack_ten_bits_an_axis) {
    build_finish();
    bsp_build();
    // A code holds x in bits 20 to 29, y in bits 10 to 19 and z in bits 0 to 9. Mask L clears the
    // lowest L bits of each field: 0x3FF becomes 0x3F8 for 3 and 0x380 for 7.
    EXPECT_EQ(bsp_level_mask[0], 0x3FFFFFFF);
    EXPECT_EQ(bsp_level_mask[3], 0x3F8 << 20 | 0x3F8 << 10 | 0x3F8);
    EXPECT_EQ(bsp_level_mask[7], 0x380 << 20 | 0x380 << 10 | 0x380);
    // Entry L holds, for x, y and z in turn, bit L - 1 of the field, the highest bit that mask L
    // clears: bit 0 for entry 1, bit 6 for entry 7.
    EXPECT_EQ(bsp_axis_bit[1], (std::array<int32_t, 3>{1 << 20, 1 << 10, 1}));
    EXPECT_EQ(bsp_axis_bit[7], (std::array<int32_t, 3>{1 << 26, 1 << 16, 1 << 6}));
}

// The faces go into one object, the limit goes to bsp_set_depth, and depth is what the finished
// cluster must report.
struct depth_case {
    int faces, limit, depth;
};

// GoogleTest finds this overload by the argument's type and prints the case in words; without it a
// failure would show the raw bytes of the struct.
void PrintTo(const depth_case& c, std::ostream* os) { *os << c.faces << " faces, limit " << c.limit; }

class cluster_depth : public bsp_test, public ::testing::WithParamInterface<depth_case> {};

TEST_P(cluster_depth, follows_the_face_count_up_to_the_limit) {
    std::mt19937_64 gen(3);
    build_scattered(build_material("m", rgb_triple{200, 200, 200}), {0, 0, 0}, 2, GetParam().faces, gen);
    build_finish();
    bsp_set_depth(GetParam().limit);
    bsp_build();
    ASSERT_EQ(list_length(bsp_cluster_list), 1);
    const bsp_node& c = *bsp_cluster_list;
    EXPECT_EQ(c.count, GetParam().faces);
    EXPECT_EQ(c.depth, GetParam().depth);
    // The finest level has 2^depth cells along an axis, so at depth 5 a cell is 1/32 of the box
    // side.
    EXPECT_DOUBLE_EQ(c.cell.y, (c.max.y - c.min.y) / (1 << c.depth));
}

// The expected depths are the smallest d for which 4^d reaches the face count, cut off at the
// limit: 16 = 4^2 gives 2 and 17 gives 3, 4096 = 4^6 gives 6 and 4097 gives 7. The last case would
// reach 7 but for its limit of 4.
INSTANTIATE_TEST_SUITE_P(sizes, cluster_depth,
                         ::testing::Values(depth_case{16, 7, 2}, depth_case{17, 7, 3}, depth_case{1000, 7, 5},
                                           depth_case{4096, 7, 6}, depth_case{4097, 7, 7}, depth_case{5000, 7, 7},
                                           depth_case{5000, 4, 4}),
                         [](const auto& info) {
                             // GoogleTest accepts only letters, digits and underscores in these
                             // names, and each name must be unique within the suite.
                             return std::to_string(info.param.faces) + "_faces_limit_" +
                                    std::to_string(info.param.limit);
                         });

struct chain_case {
    int limit, faces;
    bool splits;
};

void PrintTo(const chain_case& c, std::ostream* os) { *os << c.faces << " faces, limit " << c.limit; }

class root_chain : public bsp_test, public ::testing::WithParamInterface<chain_case> {};

// No ray is cast, so the kind seen here is what the build itself gave the root: it splits a chain
// that is too long at once and marks a short one final.
TEST_P(root_chain, of_split_limit_plus_1_blocks_stays_final_and_a_longer_one_splits) {
    std::mt19937_64 gen(4);
    build_scattered(build_material("m", rgb_triple{200, 200, 200}), {0, 0, 0}, 2, GetParam().faces, gen);
    build_finish();
    bsp_set_split(GetParam().limit);
    bsp_build();
    ASSERT_EQ(list_length(bsp_cluster_list), 1);
    const bsp_node& c = *bsp_cluster_list;
    // The root exists twice, as block 0 of the cluster's array and as the copy in the node. Both
    // must carry the same kind.
    const bsp_leaf_block stored = *vm_elem<bsp_leaf_block>(c.blocks, 0);
    EXPECT_EQ(bsp_kind(c.root), GetParam().splits ? LEAF_INNER : LEAF_FINAL);
    EXPECT_EQ(stored.kind, c.root.kind);
    if (!GetParam().splits) {
        int blocks = 0;
        // The chain starts at block 0 and ends at a next of -1; each block on it must be final,
        // not just the first.
        for (int32_t i = 0; i != -1; i = vm_elem<bsp_leaf_block>(c.blocks, i)->next, ++blocks)
            EXPECT_EQ(vm_elem<bsp_leaf_block>(c.blocks, i)->kind, LEAF_FINAL);
        EXPECT_EQ(blocks, GetParam().limit + 1);
    }
}

// The pairs straddle the point where one more block is needed at 7 faces a block: limit 2 allows 3
// blocks, so 21 faces stay and 22 split; limit 3 allows 28. Limit 1 has no unsplit case, since its
// 14 faces would be too few for a cluster.
INSTANTIATE_TEST_SUITE_P(limits, root_chain,
                         ::testing::Values(chain_case{2, 21, false}, chain_case{2, 22, true}, chain_case{3, 28, false},
                                           chain_case{3, 29, true}, chain_case{1, 16, true}),
                         [](const auto& info) {
                             return "limit_" + std::to_string(info.param.limit) + "_" +
                                    std::to_string(info.param.faces) + "_faces";
                         });

// Two overlapping objects, the first of half side `ratio` x 0.1 about the origin, the second of half side
// 0.1 inside it, and far away an object that brings the scene to its size.
struct merge_case {
    // Becomes the test's name, so it may hold only letters, digits and underscores.
    const char* name;
    // scene_faces is the total, the two objects included; the filler makes up the difference.
    int scene_faces, first_faces, second_faces;
    double ratio;
    bool merged;
};

// The cases bracket the largest size ratio that still merges. With a second object of 600 faces it
// lies between 29 and 31 below 10000 scene faces, between 19 and 25 from 10000, and between 9 and
// 15 from 30000. A smaller second object may differ more: one of 499 faces still merges at 50, one
// of 99 at 170 but not at 190.
const merge_case merge_cases[] = {
    {"small_scene_ratio_29", 2000, 600, 600, 29, true},      {"small_scene_ratio_31", 2000, 600, 600, 31, false},
    {"scene_of_9999_ratio_25", 9999, 600, 600, 25, true},    {"scene_of_10000_ratio_25", 10000, 600, 600, 25, false},
    {"scene_of_10000_ratio_19", 10000, 600, 600, 19, true},  {"scene_of_29999_ratio_15", 29999, 600, 600, 15, true},
    {"scene_of_30000_ratio_15", 30000, 600, 600, 15, false}, {"scene_of_30000_ratio_9", 30000, 600, 600, 9, true},
    {"second_of_499_ratio_50", 2000, 600, 499, 50, true},    {"second_of_500_ratio_50", 2000, 600, 500, 50, false},
    {"second_of_99_ratio_170", 2000, 600, 99, 170, true},    {"second_of_100_ratio_170", 2000, 600, 100, 170, false},
    {"second_of_99_ratio_190", 2000, 600, 99, 190, false},
};

void PrintTo(const merge_case& c, std::ostream* os) { *os << c.name; }

class clustering : public bsp_test, public ::testing::WithParamInterface<merge_case> {};

TEST_P(clustering, merges_overlapping_objects_of_similar_size_by_the_thresholds) {
    const merge_case& c = GetParam();
    std::mt19937_64 gen(5);
    const int32_t first = build_material("first", rgb_triple{200, 200, 200});
    const int32_t second = build_material("second", rgb_triple{200, 200, 200});
    build_scattered(first, {0, 0, 0}, 0.1 * c.ratio, c.first_faces, gen);
    build_scattered(second, {0.05, 0, 0}, 0.1, c.second_faces, gen);
    // The filler spans x 99 to 101, while the first object reaches 19 at most, so it adds to the
    // scene's face count without meeting either object. The test for more than 0 is needed because
    // build_scattered lays its spanning triangle whatever the count.
    const int filler = c.scene_faces - c.first_faces - c.second_faces;
    if (filler > 0) build_scattered(build_material("filler", rgb_triple{200, 200, 200}), {100, 0, 0}, 1, filler, gen);
    build_finish();
    // The cases sit one face either side of a threshold, so a single triangle refused by the
    // builder would make them test the wrong side.
    ASSERT_EQ(vm_last(scene_face_array) + 1, c.scene_faces);
    bsp_build();
    // Objects that were merged share one node, so comparing the pointers tells whether it
    // happened. The cluster keeps the first object's number.
    EXPECT_EQ(bsp_object_node[size_t(first)] == bsp_object_node[size_t(second)], c.merged);
    const bsp_node& cluster = *bsp_object_node[size_t(first)];
    EXPECT_EQ(cluster.object, first);
    EXPECT_EQ(cluster.count, c.first_faces + (c.merged ? c.second_faces : 0));
}

INSTANTIATE_TEST_SUITE_P(cases, clustering, ::testing::ValuesIn(merge_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// In x, a spans -1 to 1, far 3 to 5, b 0.9 to 2.9 and c 2.7 to 3.7. Taking b stretches a's box to
// 2.9, still short of far; taking c stretches it to 3.7, and only then does far meet it. A single
// pass in material order would leave far out.
TEST_F(bsp_build_test, objects_merge_only_where_their_boxes_meet_and_a_grown_box_takes_more) {
    std::mt19937_64 gen(6);
    const int32_t a = build_material("a", rgb_triple{200, 200, 200});
    const int32_t far = build_material("far", rgb_triple{200, 200, 200});
    const int32_t b = build_material("b", rgb_triple{200, 200, 200});
    const int32_t c = build_material("c", rgb_triple{200, 200, 200});
    build_scattered(a, {0, 0, 0}, 1, 50, gen);
    build_scattered(far, {4, 0, 0}, 1, 50, gen);   // meets only c
    build_scattered(b, {1.9, 0, 0}, 1, 50, gen);   // meets a
    build_scattered(c, {3.2, 0, 0}, 0.5, 50, gen); // meets far and, once a has taken b, the grown box
    build_finish();
    bsp_build();
    // far was passed over before b grew the box; the scan starts again after every merge.
    EXPECT_EQ(bsp_object_node[size_t(a)], bsp_object_node[size_t(b)]);
    EXPECT_EQ(bsp_object_node[size_t(a)], bsp_object_node[size_t(c)]);
    EXPECT_EQ(bsp_object_node[size_t(a)], bsp_object_node[size_t(far)]);
    EXPECT_EQ(list_length(bsp_cluster_list), 1);

    // The second scene needs the reset, or its objects would join those of the first. Here d ends
    // at x = 1 and e begins at 1.5, so the boxes stay apart.
    app_scene_reset();
    const int32_t d = build_material("d", rgb_triple{200, 200, 200});
    const int32_t e = build_material("e", rgb_triple{200, 200, 200});
    build_scattered(d, {0, 0, 0}, 1, 50, gen);
    build_scattered(e, {2.5, 0, 0}, 1, 50, gen);
    build_finish();
    bsp_build();
    EXPECT_NE(bsp_object_node[size_t(d)], bsp_object_node[size_t(e)]);
    // Numbered in order of creation, pushed at the head.
    EXPECT_EQ(bsp_cluster_list->object, e);
    EXPECT_EQ(bsp_cluster_list->id, 1);
    EXPECT_EQ(bsp_cluster_list->next->id, 0);
}

// ---- every block of every cluster

struct box3 {
    // Indexed by axis, 0 for x to 2 for z, so that the loops below can treat the three alike.
    double lo[3], hi[3];
};

box3 face_box(int32_t f) {
    const scene_face s = face_at(f);
    // Starts inside out, so the first vertex replaces both bounds on each axis.
    box3 b{{1e300, 1e300, 1e300}, {-1e300, -1e300, -1e300}};
    for (int32_t v : s.v) {
        const vec3 p = vertex_at(v);
        const double c[3] = {p.x, p.y, p.z};
        for (int k = 0; k < 3; ++k) {
            b.lo[k] = std::min(b.lo[k], c[k]);
            b.hi[k] = std::max(b.hi[k], c[k]);
        }
    }
    return b;
}

// Boxes that merely touch count as overlapping, since only a strict gap on some axis separates
// them.
bool overlaps(const box3& a, const box3& b) {
    for (int k = 0; k < 3; ++k)
        if (a.lo[k] > b.hi[k] || b.lo[k] > a.hi[k]) return false;
    return true;
}

// Walks a cluster's tree beside an expected face list worked out afresh from the geometry, and
// compares the two at each leaf. It holds the node by reference, so the cluster must not be
// rebuilt while a check runs.
struct tree_check {
    const bsp_node& c;
    // Begins with block 0, the root, and gathers each block reached through a next link. It is
    // kept for the whole walk, so a block shared by two leaves is noticed as well as one met twice
    // in a single chain.
    std::set<int32_t> blocks_seen;
    int leaves = 0, splits = 0;

    // The child of the cell at level L with this prefix, as the split makes it: the half of the cell
    // widened by 0.00001.
    box3 child_box(int32_t prefix, int L, int octant) const {
        // A child is 2^e finest cells wide. At depth 5 the children of the root have e = 4, that
        // is 16 of the 32 cells.
        const int e = c.depth - L - 1;
        const double mn[3] = {c.min.x, c.min.y, c.min.z}, cell[3] = {c.cell.x, c.cell.y, c.cell.z};
        const int32_t field[3] = {(prefix >> 20) & 0x3FF, (prefix >> 10) & 0x3FF, prefix & 0x3FF};
        box3 b;
        for (int k = 0; k < 3; ++k) {
            const double half = double(1 << e) * cell[k];
            // The field counts finest cells, so shifting it by e counts child widths. At depth 5
            // and level 1, e is 3 and a field of 16 gives 2 widths of 8 cells, the middle of the
            // box.
            const double lo = double(field[k] >> e) * half + mn[k];
            // Octant bit 0 stands for x, bit 1 for y and bit 2 for z, the reverse of the order of
            // the fields in the prefix.
            const bool upper = (octant >> k) & 1;
            // Because of the widening, a face lying exactly in the plane between two children
            // belongs to both.
            b.lo[k] = (upper ? lo + half : lo) - 0.00001;
            b.hi[k] = (upper ? lo + 2 * half : lo + half) + 0.00001;
        }
        return b;
    }

    // `expected`: the cluster's faces that meet every box on the way down.
    void visit(const bsp_leaf_block& b, int L, int32_t prefix, const std::vector<int32_t>& expected) {
        if (bsp_kind(b) == LEAF_INNER) {
            ++splits;
            // At the full depth e would be -1 and the shifts below undefined, so an inner node
            // there must end this visit.
            ASSERT_LT(L, c.depth);
            const int e = c.depth - L - 1;
            for (int o = 0; o < 8; ++o) {
                const box3 box = child_box(prefix, L, o);
                std::vector<int32_t> inside;
                for (int32_t f : expected)
                    if (overlaps(face_box(f), box)) inside.push_back(f);
                const int32_t child = bsp_child(const_cast<bsp_leaf_block&>(b), o);
                // A child of -1 stands for an empty octant, which is right only if no expected
                // face meets its box.
                if (child == -1) {
                    EXPECT_TRUE(inside.empty()) << inside.size() << " faces lost at level " << L + 1;
                    continue;
                }
                // Sets bit e in the field of each axis whose upper half was taken. With e = 4,
                // octant 5 is upper in x and z and adds 1 << 24 and 1 << 4.
                const int32_t sub =
                    prefix | (o & 1 ? 1 << (20 + e) : 0) | (o & 2 ? 1 << (10 + e) : 0) | (o & 4 ? 1 << e : 0);
                visit(*vm_elem<bsp_leaf_block>(c.blocks, child), L + 1, sub, inside);
            }
            return;
        }
        ++leaves;
        std::vector<int32_t> chain;
        int blocks = 1;
        for (bsp_leaf_block blk = b;; ++blocks) {
            for (int32_t f : blk.faces) {
                // A partly filled block ends at the first -1; a full one has no such mark and ends
                // with the array.
                if (f == -1) break;
                chain.push_back(f);
            }
            if (blk.next == -1) break;
            EXPECT_TRUE(blocks_seen.insert(blk.next).second) << "block " << blk.next << " in two chains";
            blk = *vm_elem<bsp_leaf_block>(c.blocks, blk.next);
            // One chain is one cell, so the kind must not change from block to block.
            EXPECT_EQ(bsp_kind(blk), bsp_kind(b));
        }
        std::vector<int32_t> sorted = chain;
        // Sorting brings duplicates side by side and makes the comparison below independent of the
        // order in the chain.
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end()) << "a face twice in one chain";
        std::vector<int32_t> want = expected;
        std::sort(want.begin(), want.end());
        EXPECT_EQ(sorted, want) << "at level " << L;
        // Longer chains are split, unless at the finest level.
        if (bsp_kind(b) == LEAF_FINAL && L < c.depth) {
            // Only final cells are held to the limit; an unsplit cell of another kind may still
            // carry a longer chain.
            EXPECT_LE(blocks, bsp_split_limit + 1);
        }
    }
};

// Every face of the cluster lies in every leaf whose box it meets, once, and in no other.
void check_clusters() {
    for (const bsp_node* c = bsp_cluster_list; c; c = c->next) {
        std::vector<int32_t> faces;
        // Goes through the object nodes and not through a single material, so the faces of all
        // merged objects are gathered.
        for (int32_t f = 0; f <= vm_last(scene_face_array); ++f)
            if (bsp_object_node[face_at(f).material] == c) faces.push_back(f);
        ASSERT_EQ(int(faces.size()), c->count);
        tree_check t{*c, {0}, 0, 0};
        const bsp_leaf_block stored = *vm_elem<bsp_leaf_block>(c->blocks, 0);
        // The walk starts from the copy in the node, so block 0 must match it byte for byte, also
        // after splits have changed the root.
        EXPECT_EQ(std::memcmp(&stored, &c->root, sizeof stored), 0);
        t.visit(c->root, 0, 0, faces);
        EXPECT_GT(t.leaves, 0);
    }
}

class lazy_splits : public bsp_test, public ::testing::WithParamInterface<int> {};

// The first check sees the tree as the build left it, the second after 800 rays have had cells
// split on their way. Splitting must neither lose a face nor list it twice.
TEST_P(lazy_splits, leave_each_face_in_every_leaf_it_meets_and_in_no_chain_twice) {
    build_soup(21);
    bsp_set_split(GetParam());
    bsp_build();
    check_clusters();
    std::mt19937_64 gen(8);
    std::uniform_real_distribution<double> u(-1, 1);
    for (int k = 0; k < 400; ++k) {
        // The 0.001 keeps a draw of three zeros from handing unit a vector of length zero.
        ray r = ray_from({10 * u(gen), 10 * u(gen), 10 * u(gen)}, unit({u(gen), u(gen), u(gen) + 0.001}));
        rt_cast_reflected(&r, -1);
        ray s = ray_from({10 * u(gen), 10 * u(gen), 10 * u(gen)}, unit({u(gen), u(gen), u(gen) + 0.001}), 8);
        rt_shadow_ray(&s, 0, -1);
    }
    check_clusters();
}

INSTANTIATE_TEST_SUITE_P(split_limits, lazy_splits, ::testing::Values(1, 2, 4),
                         [](const auto& info) { return "split_" + std::to_string(info.param); });

TEST_F(bsp_build_test, a_cell_at_the_full_depth_keeps_a_long_chain) {
    // 300 copies of one small triangle follow one path down to the finest level.
    const int32_t m = build_material("stack", rgb_triple{200, 200, 200});
    std::mt19937_64 gen(9);
    // A count of 1 lays just the triangle that spans the cube. It fixes the box at about -1 to 1,
    // so the stack fills a tiny part of it; 301 faces give depth 5 and cells about 0.0626 wide,
    // and the stack from 0.1 to 0.12 falls within cell 17 of 32 on each axis.
    build_scattered(m, {0, 0, 0}, 1, 1, gen);
    for (int k = 0; k < 300; ++k)
        build_triangle(m, build_vertex({0.1, 0.1, 0.1}), build_vertex({0.12, 0.1, 0.1}),
                       build_vertex({0.1, 0.12, 0.1}));
    build_finish();
    for (int k = 0; k < 50; ++k) {
        // At x = y = 0.105 the ray passes through the stacked triangles but beside the spanning
        // one, so its walk must get down to the stack's cell.
        ray r = ray_from({0.105, 0.105, -3 - k * 0.01}, {0, 0, 1});
        ASSERT_EQ(rt_cast_reflected(&r, -1), 1);
    }
    check_clusters();
    const bsp_walk_state_rec& w = bsp_walk_state;
    // The walk state still describes the last cast. It ended at the finest level, in a cell marked
    // final although its chain is far longer than the split limit allows elsewhere.
    EXPECT_EQ(w.level, bsp_cluster_list->depth);
    EXPECT_EQ(bsp_kind(w.path[size_t(w.level)]), LEAF_FINAL);
}

} // namespace
