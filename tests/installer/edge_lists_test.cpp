// The installer's edge lists: hand-made faces as a table with the exact order of the list, loaded
// databases, generated meshes against a plain std::set per material, the scene reset, and the block arena
// as a table of requests.
#include "installer/edge_lists.h"

#include <cstdint>
#include <map>
#include <random>
#include <set>
#include <tuple>
#include <vector>

#include "../scene/load_fixture.h"
#include "app/scene_reset.h"
#include "installer/edge_arena.h"
#include "scene_builder.h"

namespace {

// Checks the installer's edge list against expectations worked out apart from it, then the block
// arena against a table of requests. Faces reach scene_face_array through add_face, a load or the
// shape builders; build, or the load itself, turns them into inst_edge_array, and listed copies
// that out as plain values. Hand-made scenes are compared in exact order, larger ones through
// expect_as_reference, which recomputes the edges with standard containers. The face array, the
// list and the current arena are global state, so the order of filling, building and reading
// matters within a test.
struct edge {
    int32_t lower, higher, face;
    bool operator==(const edge&) const = default;
    // Compares lower, then higher, then face, which is the order std::set<edge> needs. The face
    // counts too: one pair listed with two different faces makes two distinct edges.
    auto operator<=>(const edge&) const = default;
};

std::ostream& operator<<(std::ostream& os, const edge& e) {
    return os << "(" << e.lower << ", " << e.higher << ", face " << e.face << ")";
}

// The material is an int here and is narrowed to 16 bits by add_face, which still lets a case name
// one beyond the properties, such as 300.
struct face_spec {
    int material;
    int32_t a, b, c;
};

class edge_lists_test : public load_fixture {
protected:
    void SetUp() override {
        load_fixture::SetUp();
        use_installer();
    }
    void TearDown() override {
        // The paged memory goes with the fixture, and the list with it.
        inst_edge_array = nullptr;
        load_fixture::TearDown();
    }

    // A face as the build sees it: its material and vertices (the geometry plays no part).
    static void add_face(const face_spec& s) {
        scene_face f{};
        f.material = uint16_t(s.material);
        f.v = {s.a, s.b, s.c};
        vm_append_copy(scene_face_array, &f);
        // The count is derived from the array's last index, so it is right again after
        // vm_set_last(-1): the first face added then gives 0 + 1 = 1.
        scene_face_count = vm_last(scene_face_array) + 1;
    }

    // An empty result means the build returned normally; a value would be the code it tried to end
    // the program with.
    static void build() { EXPECT_EQ(run_to_end([] { inst_edge_list_build(); }), std::nullopt) << "the build ended the program"; }

    static std::vector<edge> listed() {
        std::vector<edge> out;
        // A missing array reads as an empty list, so a caller that cares about the difference has
        // to test the pointer itself.
        if (!inst_edge_array) return out;
        // The last index is inclusive and is -1 for an empty array, which makes the loop run zero
        // times.
        for (int32_t i = 0; i <= vm_last(inst_edge_array); ++i) {
            const inst_edge_record r = *vm_elem<inst_edge_record>(inst_edge_array, i);
            out.push_back({r.lower, r.higher, r.face});
        }
        return out;
    }

    // Edges carry no material of their own. It is looked up through the face, so the face array
    // must still be the one the list was built from.
    static int material_of(int32_t face) { return vm_elem<scene_face>(scene_face_array, face)->material; }

    // What the list must hold, from every face of the scene: per material the distinct pairs of different
    // vertices, each with the first face that has it.
    static std::map<int, std::set<edge>> reference() {
        // Keyed by material first, so the same vertex pair in two materials is kept as two edges.
        std::map<int, std::map<std::pair<int32_t, int32_t>, int32_t>> first;
        for (int32_t i = 0; i <= vm_last(scene_face_array); ++i) {
            const scene_face f = *vm_elem<scene_face>(scene_face_array, i);
            if (f.material >= inst_property_count) continue;
            for (int k = 0; k < 3; ++k) {
                // The modulus closes the triangle: for k = 2 the pair is the third vertex and the
                // first.
                const int32_t a = f.v[size_t(k)], b = f.v[size_t((k + 1) % 3)];
                // Ordering the pair makes direction irrelevant: 2-0 and 0-2 are both (0, 2).
                // try_emplace leaves an existing entry alone, and since faces are visited in
                // ascending order the first one stays.
                if (a != b) first[f.material].try_emplace({std::min(a, b), std::max(a, b)}, i);
            }
        }
        std::map<int, std::set<edge>> out;
        for (const auto& [m, pairs] : first)
            for (const auto& [p, face] : pairs) out[m].insert({p.first, p.second, face});
        return out;
    }

    // The list equals the reference, property by property in order, each property's edges by lower vertex.
    static void expect_as_reference() {
        // Checks order while walking the list and content afterwards. The order of edges that
        // share a lower vertex is not checked here; the hand-made cases cover that.
        const std::vector<edge> got = listed();
        std::map<int, std::set<edge>> grouped;
        int last_material = -1;
        int32_t last_lower = -1;
        for (const edge& e : got) {
            const int m = material_of(e.face);
            ASSERT_GE(m, last_material) << "properties out of order at " << e;
            // Each property starts its own run of lower vertices, so a smaller one is allowed
            // again here.
            if (m != last_material) last_lower = -1;
            ASSERT_GE(e.lower, last_lower) << "slots out of order at " << e;
            last_material = m;
            last_lower = e.lower;
            // This catches an exact repeat. The same pair with another face would get in, and
            // fails in the comparison with the reference below.
            EXPECT_TRUE(grouped[m].insert(e).second) << "listed twice: " << e;
        }
        EXPECT_EQ(grouped, reference());
        EXPECT_EQ(inst_edge_total, int32_t(got.size()));
    }
};

struct edge_case {
    const char* name;
    std::vector<face_spec> faces;
    std::vector<edge> edges;  // in the list's order
};

// The first edge to reach a lower vertex stays in front, and later ones are put right behind it.
// With faces 0-1-2, 0-2-3 and 0-3-4, vertex 0 meets 1, 2, 3 and 4 in that time order and is listed
// as 1, 4, 3, 2.
const edge_case edge_cases[] = {
    {"two triangles sharing an edge give five, the shared one with the first face",
     {{0, 0, 1, 2}, {0, 2, 1, 3}},
     {{0, 1, 0}, {0, 2, 0}, {1, 2, 0}, {1, 3, 1}, {2, 3, 1}}},
    {"two materials over the same vertices keep their edges apart",
     {{0, 0, 1, 2}, {1, 1, 2, 0}},
     {{0, 1, 0}, {0, 2, 0}, {1, 2, 0}, {0, 2, 1}, {0, 1, 1}, {1, 2, 1}}},
    {"a slot's later edges follow it newest first", {{0, 0, 1, 2}, {0, 0, 2, 3}, {0, 0, 3, 4}},
     {{0, 1, 0}, {0, 4, 2}, {0, 3, 1}, {0, 2, 0}, {1, 2, 0}, {2, 3, 1}, {3, 4, 2}}},
    {"no faces give none", {}, {}},
    {"a face over two equal vertices gives its one edge", {{0, 0, 0, 1}}, {{0, 1, 0}}},
    {"a face over one vertex gives none", {{3, 7, 7, 7}}, {}},
    {"tables start at the smallest vertex; the last property is listed",
     {{254, 1000, 1002, 1001}, {2, 500, 501, 502}},
     {{500, 501, 1}, {500, 502, 1}, {501, 502, 1}, {1000, 1002, 0}, {1000, 1001, 0}, {1001, 1002, 0}}},
    {"a face beyond the properties is left out", {{300, 0, 1, 2}, {0, 4, 5, 6}}, {{4, 5, 1}, {4, 6, 1}, {5, 6, 1}}},
};

} // namespace

TEST_F(edge_lists_test, hand_made_faces_give_their_edges_in_the_lists_order) {
    for (const edge_case& c : edge_cases) {
        SCOPED_TRACE(c.name);
        // Moving the last index back to -1 drops the previous case's faces, so face numbers in the
        // expected edges start at 0 again.
        vm_set_last(scene_face_array, -1);
        for (const face_spec& f : c.faces) add_face(f);
        build();
        EXPECT_EQ(listed(), c.edges);
        EXPECT_EQ(inst_edge_total, int32_t(c.edges.size()));
        EXPECT_EQ(inst_arena_current(), nullptr) << "the build's arena is gone";
        // No property may keep a pointer to its table once the build has returned.
        for (const inst_edge_property& p : inst_edge_props) EXPECT_EQ(p.table, nullptr);
    }
}

TEST_F(edge_lists_test, every_load_lists_the_edges_of_all_faces_once) {
    const std::string vertices = "4\n0 0 0\n1 0 0\n1 1 0\n0 1 0\n0\n";
    const std::string head = "1\n#\"Box\"\ne 100 100 100 0 0 0 0 0 0 0 0 0 6 1\n";
    load("a.db", head + vertices + "2\np 0 3 0 1 2\np 0 3 0 2 3\n0\n");
    ASSERT_EQ(scene_face_count, 2);
    // Two triangles have six sides, and the diagonal 0-2 is shared, which leaves 5.
    EXPECT_EQ(inst_edge_total, 5);
    expect_as_reference();
    load("b.db", head + vertices + "1\np 0 3 0 1 3\n0\n");
    ASSERT_EQ(scene_face_count, 3);
    // The second load keeps the first one's faces, and its single triangle adds three edges of its
    // own: 5 + 3 = 8.
    EXPECT_EQ(inst_edge_total, 8);
    expect_as_reference();
}

TEST_F(edge_lists_test, generated_meshes_give_the_pairs_of_a_plain_set) {
    // Random faces over few vertices, with repeated and equal corners, across several arena blocks and
    // many pages of the face array.
    std::mt19937 rng(62);
    std::uniform_int_distribution<int32_t> vertex(0, 400), material(0, 4);
    for (int i = 0; i < 20000; ++i) {
        // About one face in twenty gets two equal corners on purpose, because over 401 vertices
        // chance alone would rarely produce them.
        const int32_t a = vertex(rng), b = rng() % 20 == 0 ? a : vertex(rng), c = vertex(rng);
        add_face({material(rng), a, b, c});
    }
    build();
    expect_as_reference();
    // Closed shapes built as a load would build them, in materials of their own.
    vm_set_last(scene_face_array, -1);
    build_sphere(build_material("ball", rgb_triple{200, 40, 40}), {0, 0, 0}, 10, 16, 24);
    build_box(build_material("box", rgb_triple{40, 200, 40}), {20, 0, 0}, {30, 10, 10});
    build_sphere(build_material("small", rgb_triple{40, 40, 200}), {0, 30, 0}, 2, 4, 6, false);
    build();
    expect_as_reference();
    EXPECT_EQ(inst_arena_current(), nullptr);
}

TEST_F(edge_lists_test, the_scene_reset_destroys_the_list) {
    add_face({0, 0, 1, 2});
    build();
    ASSERT_NE(inst_edge_array, nullptr);
    app_scene_reset();
    EXPECT_EQ(inst_edge_array, nullptr);
    EXPECT_EQ(inst_edge_total, 0);
    // A load afterwards makes it again.
    build();
    // With no faces left the array is still made, just empty, so a null pointer means that no
    // build has run since the reset.
    EXPECT_NE(inst_edge_array, nullptr);
    EXPECT_EQ(inst_edge_total, 0);
}

TEST_F(edge_lists_test, the_build_keeps_the_arena_that_was_current) {
    inst_arena* outer = inst_arena_push();
    EXPECT_EQ(outer, nullptr);
    // The push returned the previous arena, here none, so the new one has to be asked for
    // separately.
    inst_arena* mine = inst_arena_current();
    add_face({0, 0, 1, 2});
    build();
    EXPECT_EQ(inst_arena_current(), mine);
    // Frees the arena pushed above. This relies on the build having put it back as the current
    // one.
    inst_arena_free();
}

namespace {

enum class arena_op { alloc, reset };

// One request and where it must land. Steps depend on the ones before them, so inserting or
// reordering one shifts the expected blocks and offsets that follow.
struct arena_step {
    const char* what;
    arena_op op;
    size_t n;
    int block;      // of the result, counted from the first; -1: no result
    size_t offset;  // in that block
};

constexpr size_t block = inst_arena_block_size;

// A request fits the current block if it ends below the block's end. The first three take 4 + 4 +
// 8 = 16 bytes, so block - 16 more would end exactly there and moves on. A request at the start of
// the next block may fill it whole.
const arena_step arena_steps[] = {
    {"the first request at the start", arena_op::alloc, 1, 0, 0},
    {"sizes rounded up to 4", arena_op::alloc, 3, 0, 4},
    {"5 takes 8", arena_op::alloc, 5, 0, 8},
    {"a request that would fill the block exactly goes to a new one", arena_op::alloc, block - 16, 1, 0},
    {"what stays below the end is served", arena_op::alloc, 12, 1, block - 16},
    {"the last 4 bytes are never served", arena_op::alloc, 4, 2, 0},
    {"a reset starts at the first block again", arena_op::reset, 0, -1, 0},
    {"after a reset", arena_op::alloc, 8, 0, 0},
    {"a later block is reused from its start", arena_op::alloc, block - 4, 1, 0},
    {"more than a block is refused", arena_op::alloc, block + 1, -1, 0},
    {"a whole block from the start of the next", arena_op::alloc, block, 2, 0},
    {"then a new block", arena_op::alloc, 4, 3, 0},
};

// Counts blocks along the chain from the first. Addresses are compared as integers, since ordering
// pointers into separate allocations is unspecified. On -1 the offset is left as it was.
int block_of(const inst_arena* a, const void* p, size_t* offset) {
    int k = 0;
    for (const inst_arena_block* b = a->first; b; b = b->next, ++k) {
        const auto at = reinterpret_cast<uintptr_t>(p), base = reinterpret_cast<uintptr_t>(b->base);
        if (at >= base && at < base + block) {
            *offset = at - base;
            return k;
        }
    }
    return -1;
}

} // namespace

TEST_F(edge_lists_test, the_arena_serves_requests_by_its_block_rule) {
    // Taken before the first arena exists, so the comparison at the end covers every allocation
    // made in between.
    const int64_t live = mem_live_bytes();
    EXPECT_EQ(inst_arena_alloc(4), nullptr) << "no arena is current";
    EXPECT_EQ(inst_arena_push(), nullptr);
    inst_arena* a = inst_arena_current();
    ASSERT_NE(a, nullptr);
    for (size_t i = 0; i < block; ++i) ASSERT_EQ(a->first->base[i], 0) << "a new block is cleared";
    for (const arena_step& s : arena_steps) {
        SCOPED_TRACE(s.what);
        if (s.op == arena_op::reset) {
            inst_arena_reset();
            EXPECT_EQ(a->current, a->first);
            continue;
        }
        void* p = inst_arena_alloc(s.n);
        if (s.block < 0) {
            EXPECT_EQ(p, nullptr);
            continue;
        }
        size_t offset = 0;
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(block_of(a, p, &offset), s.block);
        EXPECT_EQ(offset, s.offset);
    }
    int blocks = 0;
    for (const inst_arena_block* b = a->first; b; b = b->next) ++blocks;
    // The table reaches block 3 at most: blocks made before the reset are used again, and the
    // refused request adds none.
    EXPECT_EQ(blocks, 4);

    // Arenas nest: a second one keeps the first, which is current again once swapped back.
    inst_arena* inner_before = inst_arena_push();
    EXPECT_EQ(inner_before, a);
    EXPECT_NE(inst_arena_current(), a);
    // Freeing the inner arena leaves none current rather than returning to the outer one. The
    // caller has to swap the saved pointer back in, or the outer arena could not be freed through
    // inst_arena_free.
    inst_arena_free();
    EXPECT_EQ(inst_arena_current(), nullptr);
    EXPECT_EQ(inst_arena_alloc(4), nullptr);
    EXPECT_EQ(inst_arena_swap(a), nullptr);
    inst_arena_free();
    EXPECT_EQ(inst_arena_current(), nullptr);
    EXPECT_EQ(mem_live_bytes(), live) << "every block and record went back";
}
