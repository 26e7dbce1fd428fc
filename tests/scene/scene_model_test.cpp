/*
 * Checks the tables that hold a scene's geometry: vertices with their face lists, faces with their
 * derived plane and angles, and the material, box, file and angle tables. The fixture rebuilds the
 * paged arrays and zeroes the global counters before a test, so indices start at 0. Vertices go in
 * first, since a face is added by vertex index and gets linked back into the list of each corner.
 * The helpers copy elements out of paged memory by value, and the tests compare those copies with
 * numbers worked out by hand. Materials have to exist before faces or box points name them.
 */
#include "scene/scene_model.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <limits>
#include <set>
#include <vector>

#include "core/messages.h"
#include "quilvar_test.h"

namespace {

// Stands in where vm_init wants a callback taking an int; the number is dropped.
void ignore_code(int) {}

class scene_model_test : public quilvar_test {
protected:
    void SetUp() override {
        quilvar_test::SetUp();
        vm_init(ignore_code);
        // The swap file has to be open before the arrays, since all three are created on it.
        swap = vm_swap_open();
        scene_vertex_array = vm_create(100, sizeof(scene_vertex), swap);
        scene_face_array = vm_create(100, sizeof(scene_face), swap);
        vertex_block_array = vm_create(10, sizeof(vertex_facet_block), swap);
        // These counters are globals and outlive a test, so a leftover count would shift the
        // object and file numbers used below.
        material_count = 0;
        material_face_counts.fill(0);
        scene_file_count = 0;
        db_angle_table_init();
    }
    void TearDown() override {
        db_angle_table_free();
        // The swapping test lowers the budget. Lifting it here also covers a test that a failed
        // assertion left early.
        mem_set_budget(INT64_MAX / 4);
        run_to_end([] { vm_shutdown(); });
        quilvar_test::TearDown();
    }

    // Slots and block links start at -1, the mark for "none", because 0 is a valid face and block
    // index. The vertex goes at the end, so the last index is its own.
    static int32_t add_vertex(vec3 p) {
        scene_vertex v;
        v.pos = p;
        v.faces.fill(-1);
        v.next_block = v.last_block = -1;
        vm_append_copy(scene_vertex_array, &v);
        return vm_last(scene_vertex_array);
    }
    static vec3 pos(int32_t v) { return vm_elem<scene_vertex>(scene_vertex_array, v)->pos; }
    static void add_face(int32_t object, int32_t a, int32_t b, int32_t c, int smooth = 0) {
        db_add_facet(object, a, b, c, pos(a), pos(b), pos(c), smooth);
    }
    static scene_face face(int32_t f) { return *vm_elem<scene_face>(scene_face_array, f); }
    // vm_last gives the index of the last element and -1 for an empty array, so adding one yields
    // the count.
    static int32_t face_total() { return vm_last(scene_face_array) + 1; }
    // The new entries are cleared first and the count is raised afterwards, because
    // db_new_materials starts at the current count and leaves it unchanged.
    static void new_objects(int32_t n) {
        db_new_materials(n);
        material_count += n;
    }

    // The faces listed for a vertex: inline slots first, then the chain of blocks.
    static std::vector<int32_t> faces_of(int32_t vertex, int* blocks = nullptr) {
        std::vector<int32_t> out;
        scene_vertex v = *vm_elem<scene_vertex>(scene_vertex_array, vertex);
        for (int32_t f : v.faces)
            if (f != -1) out.push_back(f);
        // The walk follows next_block and leaves last_block alone, so it can serve as a check on
        // that shortcut.
        int n = 0;
        for (int32_t b = v.next_block; b != -1; ++n) {
            vertex_facet_block blk = *vm_elem<vertex_facet_block>(vertex_block_array, b);
            for (int32_t f : blk.faces)
                if (f != -1) out.push_back(f);
            b = blk.next_block;
        }
        if (blocks) *blocks = n;
        return out;
    }

    swap_file* swap = nullptr;
};

} // namespace

TEST_F(scene_model_test, a_small_scene_gets_the_links_and_derived_fields_of_its_faces) {
    new_objects(2);
    // Object 0: a right triangle in the plane z = 3, right angle at P; object 1: a triangle on the plane x = 1.
    int32_t P = add_vertex({0, 0, 3}), Q = add_vertex({2, 0, 3}), R = add_vertex({0, 1, 3});
    int32_t S = add_vertex({1, 0, 0}), T = add_vertex({1, 4, 0}), U = add_vertex({1, 0, 4});
    // PQ = (2, 0, 0) and PR = (0, 1, 0) give the product (0, 0, 2). Negated and scaled it is (0,
    // 0, -1), and its dot product with P is the offset -3.
    add_face(0, P, Q, R);
    add_face(1, S, T, U, 1);
    add_face(0, R, Q, P); // the same triangle turned over
    ASSERT_EQ(face_total(), 3);
    EXPECT_EQ(material_face_counts[0], 2);
    EXPECT_EQ(material_face_counts[1], 1);

    // The normal faces the side from which P, Q, R turn clockwise: against PQ x PR.
    scene_face f0 = face(0);
    EXPECT_EQ(f0.material, 0);
    EXPECT_EQ(f0.v, (std::array<int32_t, 3>{P, Q, R}));
    EXPECT_EQ(f0.normal, (std::array<float, 3>{0, 0, -1}));
    EXPECT_FLOAT_EQ(f0.offset, -3);
    EXPECT_EQ(f0.flags, 2); // dominant z, flat
    EXPECT_FLOAT_EQ(f0.proj_area, -2); // -(PQ x PR).z
    EXPECT_FLOAT_EQ(f0.angle_a, static_cast<float>(M_PI / 2));
    // The corner at Q: sine 1/sqrt(5), looked up in 0.002 steps.
    EXPECT_NEAR(f0.angle_b, std::atan(0.5), 0.003);
    // The sine 0.4472 gives (0.4472 + 1) * 500 = 723.6, cut to entry 723. The table holds doubles
    // and the face a float, hence the cast before an exact comparison.
    EXPECT_EQ(f0.angle_b, static_cast<float>(db_angle_table[static_cast<int>((1 / std::sqrt(5.0) + 1) * 500)]));

    scene_face f2 = face(2);
    EXPECT_EQ(f2.normal, (std::array<float, 3>{0, 0, 1}));
    EXPECT_FLOAT_EQ(f2.offset, 3);
    EXPECT_FLOAT_EQ(f2.proj_area, 2);

    // ST x SU = (16, 0, 0): the unit normal is its negation.
    scene_face f1 = face(1);
    EXPECT_EQ(f1.material, 1);
    EXPECT_EQ(f1.flags, 0 | FACE_SMOOTH); // dominant x, smooth
    EXPECT_NEAR(f1.normal[0], -1, 1e-7);
    EXPECT_NEAR(f1.normal[1], 0, 1e-7);
    EXPECT_NEAR(f1.normal[2], 0, 1e-7);
    EXPECT_FLOAT_EQ(f1.offset, -1);
    EXPECT_FLOAT_EQ(f1.proj_area, -16);
    // The cleared threshold is -1; adding the first smooth face sets it to 0.5.
    EXPECT_EQ(material_table[1].smooth_threshold, 0.5);

    EXPECT_EQ(faces_of(P), (std::vector<int32_t>{0, 2}));
    EXPECT_EQ(faces_of(Q), (std::vector<int32_t>{0, 2}));
    EXPECT_EQ(faces_of(R), (std::vector<int32_t>{0, 2}));
    EXPECT_EQ(faces_of(S), (std::vector<int32_t>{1}));
    // No vertex here has more than two faces, so the inline slots are enough and no block is
    // created.
    EXPECT_EQ(vm_last(vertex_block_array), -1);
}

TEST_F(scene_model_test, a_vertex_of_17_faces_keeps_8_inline_8_in_a_block_and_1_in_a_second) {
    new_objects(1);
    int32_t centre = add_vertex({0, 0, 0});
    std::vector<int32_t> rim;
    // 18 rim points bound 17 triangles. The last one lies at 5.1 radians, short of a full turn, so
    // the fan stays open.
    for (int i = 0; i <= 17; ++i) rim.push_back(add_vertex({std::cos(i * 0.3), 0, std::sin(i * 0.3)}));
    for (int i = 0; i < 17; ++i) add_face(0, centre, rim[i], rim[i + 1]);
    ASSERT_EQ(face_total(), 17);
    int blocks = 0;
    std::vector<int32_t> listed = faces_of(centre, &blocks);
    EXPECT_EQ(blocks, 2);
    EXPECT_EQ(listed.size(), 17u);
    for (int i = 0; i < 17; ++i) EXPECT_EQ(listed[i], i);
    scene_vertex v = *vm_elem<scene_vertex>(scene_vertex_array, centre);
    vertex_facet_block b1 = *vm_elem<vertex_facet_block>(vertex_block_array, v.next_block);
    vertex_facet_block b2 = *vm_elem<vertex_facet_block>(vertex_block_array, b1.next_block);
    EXPECT_EQ(b2.faces[0], 16);
    for (int k = 1; k < 8; ++k) EXPECT_EQ(b2.faces[k], -1);
    EXPECT_EQ(b2.next_block, -1);
    // Rim point 5 ends triangle 4 and begins triangle 5.
    EXPECT_EQ(faces_of(rim[5]), (std::vector<int32_t>{4, 5}));
}

// Faces are appended at the chain's end without walking it: the vertex keeps its last block. The chain
// keeps the order of the faces, and a slot freed in an earlier block stays free.
TEST_F(scene_model_test, a_vertex_of_many_faces_appends_at_its_last_block_in_order) {
    new_objects(1);
    int32_t centre = add_vertex({0, 0, 0});
    int32_t a = add_vertex({1, 0, 0}), b = add_vertex({0, 0, 1});
    constexpr int n = 8 + 8 * 40 + 3; // inline, 40 full blocks, 3 in a last one
    // Only the numbers are linked; no faces with these indices are created. The total is 8 + 320 +
    // 3 = 331.
    for (int i = 0; i < n; ++i) db_link_vertex_facet(i, centre);
    int blocks = 0;
    std::vector<int32_t> listed = faces_of(centre, &blocks);
    EXPECT_EQ(blocks, 41);
    ASSERT_EQ(listed.size(), static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) EXPECT_EQ(listed[i], i);
    scene_vertex v = *vm_elem<scene_vertex>(scene_vertex_array, centre);
    // The true end of the chain is found by walking it, then compared with the index the vertex
    // keeps.
    int32_t last = v.next_block;
    while (vm_elem<vertex_facet_block>(vertex_block_array, last)->next_block != -1)
        last = vm_elem<vertex_facet_block>(vertex_block_array, last)->next_block;
    EXPECT_EQ(v.last_block, last);

    // A free slot in the first block is passed over; the last block fills, then a new one follows it.
    vm_elem<vertex_facet_block>(vertex_block_array, v.next_block)->faces[2] = -1;
    // The last block holds 3 of its 8 faces, so five of these fill it and the sixth opens block
    // 42.
    for (int i = 0; i < 6; ++i) db_link_vertex_facet(n + i, centre);
    listed = faces_of(centre, &blocks);
    EXPECT_EQ(blocks, 42);
    // Slot 2 of the first block held face 8 + 2 = 10. It is gone, and no later face took its
    // place.
    EXPECT_EQ(std::count(listed.begin(), listed.end(), 10), 0);
    EXPECT_EQ(std::vector<int32_t>(listed.end() - 6, listed.end()),
              (std::vector<int32_t>{n, n + 1, n + 2, n + 3, n + 4, n + 5}));
    const vertex_facet_block end = *vm_elem<vertex_facet_block>(vertex_block_array, vm_last(vertex_block_array));
    EXPECT_EQ(end.faces[0], n + 5);
    EXPECT_EQ(vm_elem<scene_vertex>(scene_vertex_array, centre)->last_block, vm_last(vertex_block_array));

    // Other vertices keep chains of their own among the same blocks.
    for (int i = 0; i < 20; ++i) {
        // Linking in turns makes the blocks of both vertices alternate in the shared array, so a
        // chain cannot count on its blocks being neighbours.
        db_link_vertex_facet(1000 + i, a);
        db_link_vertex_facet(2000 + i, b);
    }
    listed = faces_of(a);
    ASSERT_EQ(listed.size(), 20u);
    for (int i = 0; i < 20; ++i) EXPECT_EQ(listed[i], 1000 + i);
    EXPECT_EQ(faces_of(b).back(), 2019);
}

TEST_F(scene_model_test, degenerate_and_non_finite_triangles_add_nothing) {
    new_objects(1);
    const double inf = std::numeric_limits<double>::infinity();
    struct row {
        vec3 p, q, r;
    } rows[] = {
        {{0, 0, 0}, {1, 1, 1}, {2, 2, 2}},          // collinear
        {{1, 2, 3}, {1, 2, 3}, {1, 2, 3}},          // one point
        {{0, 0, 0}, {inf, 0, 0}, {0, 1, 0}},        // an overflowed number
        {{0, 0, 0}, {NAN, 0, 0}, {0, 1, 0}},
        {{0, 0, 0}, {1e200, 0, 0}, {0, 1e200, 0}}, // beyond what a float holds
    };
    for (const row& t : rows) {
        int32_t a = add_vertex(t.p), b = add_vertex(t.q), c = add_vertex(t.r);
        // The smooth flag is set so that a threshold touched before the refusal would show in the
        // last check.
        add_face(0, a, b, c, 1);
        EXPECT_TRUE(faces_of(a).empty());
    }
    EXPECT_EQ(face_total(), 0);
    EXPECT_EQ(material_face_counts[0], 0);
    EXPECT_EQ(material_table[0].smooth_threshold, -1.0);
}

// A threshold of -1 means unset and becomes 0.5 with the first smooth face. At 1 or above the face
// stays flat even when smoothing is asked for, and a flat face leaves the threshold alone.
TEST_F(scene_model_test, smooth_faces_follow_the_objects_threshold) {
    struct row {
        double threshold;
        int smooth;
        bool smooth_face;
        double after;
    } rows[] = {
        {-1.0, 1, true, 0.5}, {1.0, 1, false, 1.0}, {0.3, 1, true, 0.3}, {-1.0, 0, false, -1.0}, {2.0, 1, false, 2.0},
    };
    new_objects(5);
    int32_t a = add_vertex({0, 0, 0}), b = add_vertex({1, 0, 0}), c = add_vertex({0, 0, 1});
    for (int i = 0; i < 5; ++i) {
        material_table[i].smooth_threshold = rows[i].threshold;
        // Object i gets exactly one face, so face i belongs to object i.
        add_face(i, a, b, c, rows[i].smooth);
        EXPECT_EQ((face(i).flags & FACE_SMOOTH) != 0, rows[i].smooth_face) << i;
        EXPECT_EQ(material_table[i].smooth_threshold, rows[i].after) << i;
    }
}

// In the first row the edge product is (1, 1, 0), negated to (-1, -1, 0). X and y tie, x wins, and
// the projected area is the x component, -1.
TEST_F(scene_model_test, the_dominant_axis_prefers_x_then_y_on_ties) {
    new_objects(1);
    struct row {
        vec3 p, q, r;
        uint8_t axis;
        float proj;
    } rows[] = {
        {{0, 0, 0}, {0, 0, 1}, {1, -1, 0}, 0, -1}, // |nx| = |ny| > |nz|
        {{0, 0, 0}, {1, 0, 0}, {0, -1, 1}, 1, 1},  // |ny| = |nz| > |nx|
        {{0, 0, 0}, {1, -1, 0}, {1, 0, -1}, 0, -1}, // all three equal
        {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}, 2, 1},
    };
    int i = 0;
    for (const row& t : rows) {
        int32_t a = add_vertex(t.p), b = add_vertex(t.q), c = add_vertex(t.r);
        add_face(0, a, b, c);
        EXPECT_EQ(face(i).flags & FACE_AXIS_MASK, t.axis) << i;
        EXPECT_FLOAT_EQ(face(i).proj_area, t.proj) << i;
        ++i;
    }
}

TEST_F(scene_model_test, links_survive_pages_going_to_the_swap_file) {
    // The budget is far too small for 44,000 vertices and 40,000 faces, so pages have to go out.
    mem_set_budget(48 * vm_page_size);
    new_objects(1);
    // Hubs of 20 faces each need two overflow blocks; their faces come round-robin, so that every
    // link meets pages that went out since the hub's last face.
    constexpr int hubs = 2000, spokes = 20;
    std::vector<int32_t> hub(hubs);
    for (int h = 0; h < hubs; ++h) {
        hub[h] = add_vertex({h * 10.0, 0, 0});
        // The 21 spoke points follow their hub directly, so spoke i has the index hub + 1 + i.
        for (int i = 0; i <= spokes; ++i) add_vertex({h * 10.0 + std::cos(i * 0.2), 0.01 * (i % 3), std::sin(i * 0.2)});
    }
    for (int i = 0; i < spokes; ++i)
        for (int h = 0; h < hubs; ++h) add_face(0, hub[h], hub[h] + 1 + i, hub[h] + 2 + i);
    // Without this the test could pass with everything still in memory.
    EXPECT_GT(vm_swap_bytes, 0);
    ASSERT_EQ(face_total(), hubs * spokes);
    // The expected lists are rebuilt from the corners stored in the faces, independently of the
    // links.
    std::vector<std::set<int32_t>> expected(vm_last(scene_vertex_array) + 1);
    for (int32_t f = 0; f < face_total(); ++f)
        for (int32_t v : face(f).v) expected[v].insert(f);
    int wrong = 0;
    for (int32_t v = 0; v <= vm_last(scene_vertex_array); ++v) {
        std::vector<int32_t> listed = faces_of(v);
        // The sets show missing or foreign faces; the size comparison adds duplicates, which a set
        // would hide.
        wrong += std::set<int32_t>(listed.begin(), listed.end()) != expected[v] || listed.size() != expected[v].size();
    }
    EXPECT_EQ(wrong, 0);
    // 20 faces are 8 inline, 8 in one block and 4 in a second.
    EXPECT_EQ(vm_last(vertex_block_array) + 1, 2 * hubs);
}

TEST_F(scene_model_test, a_box_widens_on_each_axis_independently) {
    new_objects(2);
    db_bbox_add_point(0, {5, 1, -2});
    db_bbox_add_point(0, {3, 7, -9});
    db_bbox_add_point(0, {1, 4, 0});
    EXPECT_EQ(material_boxes[0].min.x, 1);
    EXPECT_EQ(material_boxes[0].max.x, 5); // the first point's, though x only decreased
    EXPECT_EQ(material_boxes[0].min.y, 1);
    EXPECT_EQ(material_boxes[0].max.y, 7);
    EXPECT_EQ(material_boxes[0].min.z, -9);
    EXPECT_EQ(material_boxes[0].max.z, 0);
    // An untouched box is inside out, so the first ordinary point sets both its ends.
    EXPECT_EQ(material_boxes[1].min.x, 1e10);
    EXPECT_EQ(material_boxes[1].max.x, -1e10);
}

TEST_F(scene_model_test, new_materials_are_cleared_and_the_table_never_overflows) {
    new_objects(3);
    db_bbox_add_point(1, {1, 1, 1});
    material_table[1].smooth_threshold = 0.7;
    db_new_materials(0);
    db_new_materials(-4);
    EXPECT_EQ(material_table[1].smooth_threshold, 0.7);

    // Entry 3 lies just past the count. Old values there must not survive into the next material.
    material_table[3].file = 7;
    material_table[3].tex_scale = 9;
    std::snprintf(material_table[3].name, sizeof material_table[3].name, "stale");
    db_new_materials(2);
    EXPECT_EQ(material_count, 3); // the caller raises the count
    for (int i = 3; i < 5; ++i) {
        const material& m = material_table[i];
        EXPECT_EQ(m.file, -1);
        EXPECT_EQ(m.smooth_threshold, -1.0);
        EXPECT_EQ(m.tex_scale, 1.0);
        EXPECT_EQ(m.pick_pixel, -1);
        EXPECT_EQ(m.flags, 0u);
        EXPECT_EQ(m.name[0], 0);
        EXPECT_EQ(m.tree, nullptr);
        EXPECT_EQ(material_boxes[i].min.y, 1e10);
    }
    EXPECT_EQ(material_boxes[1].max.z, 1); // old boxes unchanged

    // 250 + 5 fills the table to exactly 255 entries, which is allowed; one more ends the program.
    material_count = 250;
    db_new_materials(5);
    material_count = 255;
    EXPECT_PROGRAM_END(-1, db_new_materials(1));
    fatal_pending = 1; // only the first fatal error ends the program
    EXPECT_PROGRAM_END(-1, db_bbox_add_point(255, {0, 0, 0}));
}

// The fatal end closes the paged memory, so only the plain tables are looked at afterwards.
TEST_F(scene_model_test, a_face_of_an_unknown_object_is_an_internal_error) {
    new_objects(1);
    int32_t a = add_vertex({0, 0, 0}), b = add_vertex({1, 0, 0}), c = add_vertex({0, 1, 0});
    vec3 p = pos(a), q = pos(b), r = pos(c);
    EXPECT_PROGRAM_END(-1, db_add_facet(255, a, b, c, p, q, r, 0));
    EXPECT_EQ(material_face_counts[0], 0);
}

TEST_F(scene_model_test, a_face_naming_a_missing_vertex_is_refused_before_anything_is_written) {
    new_objects(1);
    int32_t a = add_vertex({0, 0, 0}), b = add_vertex({1, 0, 0});
    vec3 p = pos(a), q = pos(b);
    // Only vertices 0 and 1 exist. The third position is a sound one, so the refusal comes from
    // the index and not from the shape.
    EXPECT_PROGRAM_END(-1, db_add_facet(0, a, b, 3, p, q, {0, 1, 0}, 0));
    EXPECT_EQ(material_face_counts[0], 0);
}

TEST_F(scene_model_test, the_angle_table_holds_shifted_arcsines) {
    double* first = db_angle_table;
    // SetUp has already built the table; a second call keeps it.
    db_angle_table_init();
    EXPECT_EQ(db_angle_table, first);
    EXPECT_DOUBLE_EQ(db_angle_table[0], 0);     // asin(-1) raised by pi/2
    // Entry i stands for the sine i / 500 - 1, so 250 is -0.5. Negative sines are raised by pi/2,
    // while those from 0 up are plain arcsines.
    EXPECT_NEAR(db_angle_table[250], std::asin(-0.5) + M_PI / 2, 1e-12);
    EXPECT_NEAR(db_angle_table[500], 0, 1e-12);
    EXPECT_NEAR(db_angle_table[750], std::asin(0.5), 1e-12);
    EXPECT_DOUBLE_EQ(db_angle_table[1000], M_PI / 2); // the argument capped at 1
    db_angle_table_free();
    EXPECT_EQ(db_angle_table, nullptr);
    // Freeing twice is allowed, and TearDown frees once more.
    db_angle_table_free();
}

TEST_F(scene_model_test, the_21st_scene_file_lands_in_slot_19_and_the_count_stays_19) {
    for (int i = 0; i < 21; ++i) {
        scene_file f{};
        f.first_face = i;
        // Slots 0 to 18 are taken in turn. The 20th and 21st files both land in slot 19, the later
        // one overwriting the earlier.
        EXPECT_EQ(scene_file_add(f), std::min(i, 19));
    }
    EXPECT_EQ(scene_file_count, 19);
    for (int i = 0; i < 19; ++i) EXPECT_EQ(scene_file_table[i].first_face, i);
    EXPECT_EQ(scene_file_table[19].first_face, 20);
}


TEST(scene_normals, the_reciprocal_square_root_is_near_double_precision) {
    // Zero of either sign gives 1 instead of infinity.
    EXPECT_EQ(math_rsqrt(0.0f), 1.0);
    EXPECT_EQ(math_rsqrt(-0.0f), 1.0);
    EXPECT_NEAR(math_rsqrt(4.0f), 0.5, 1e-9);
    for (float x : {1e-30f, 0.001f, 0.7f, 1.0f, 2.0f, 3.0f, 1234.5f, 6.5e7f, 3e30f}) {
        double exact = 1 / std::sqrt(static_cast<double>(x));
        // The ratio makes the tolerance relative, so it means the same at 1e-30 as at 3e30.
        EXPECT_NEAR(math_rsqrt(x) / exact, 1, 1e-9) << x;
    }
}
