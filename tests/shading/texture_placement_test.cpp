#include <cmath>
#include <string>
#include <vector>

#include "materials/panels.h"
#include "materials/selection.h"
#include "picture_fixture.h"
#include "render/camera.h"
#include "render/visibility.h"
#include "scene/scene_model.h"
#include "shading/texture.h"
#include "shading/texture_tree.h"
#include "tree_fixture.h"

namespace {

class placement_test : public picture_fixture {
protected:
    void SetUp() override {
        picture_fixture::SetUp();
        view_reset();
        view_build_matrix();
        db_new_materials(2);
        material_count = 2;
        material_table[1].tree = leaf({10, 20, 30});
        material_boxes[1] = {{0, 0, 0}, {4, 2, 0}};
        // Placing maps is the mapping panel's: there the current node is the selected map.
        cur_panel = panel_mapping;
    }

    // Face 0 with that normal, of material 1.
    static hit_record hit_on(vec3 normal, uint8_t flags = 0) {
        scene_face f{};
        f.material = 1;
        f.normal = {float(normal.x), float(normal.y), float(normal.z)};
        vm_set_last(scene_face_array, -1);
        vm_append_copy(scene_face_array, &f);
        hit_record h{};
        h.flags = flags;
        h.material = 1;
        h.face = 0;
        h.hit = {1, 2, 3};
        return h;
    }

    static double dot(const vec3& a, const vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
    static void expect_vec(const vec3& got, const vec3& want, const char* what) {
        EXPECT_NEAR(got.x, want.x, 1e-7) << what;
        EXPECT_NEAR(got.y, want.y, 1e-7) << what;
        EXPECT_NEAR(got.z, want.z, 1e-7) << what;
    }

    // A current map on material 1 with a texture of that size.
    tree_map* current_map(int w, int h) {
        auto* m = static_cast<tree_map*>(tree_new_node('m'));
        m->texture = tex_add("square.tga", 0, "");
        tex_record(m->texture)->width = w;
        tex_record(m->texture)->height = h;
        m->normal = {0, 0, -1};
        m->child = material_table[1].tree;
        material_table[1].tree = m;
        sel_set_material(1);
        sel_derive_node_pointers();
        return m;
    }
};

// ---- Axes from a face

struct axes_case {
    const char* name;
    vec3 face;
    int32_t projection;
    vec3 normal, u, v;
};

class axes_from_face : public placement_test, public ::testing::WithParamInterface<axes_case> {};

TEST_P(axes_from_face, give_orthonormal_axes_facing_the_camera) {
    const axes_case& c = GetParam();
    const hit_record hit = hit_on(c.face);
    auto* m = static_cast<tree_map*>(tree_new_node('m'));
    m->projection = c.projection;
    tex_map_axes_from_face(&hit, m);
    expect_vec(m->normal, c.normal, "normal");
    expect_vec(m->u_axis, c.u, "u");
    expect_vec(m->v_axis, c.v, "v");
    EXPECT_NEAR(dot(m->u_axis, m->u_axis), 1, 1e-7);
    EXPECT_NEAR(dot(m->v_axis, m->v_axis), 1, 1e-7);
    EXPECT_NEAR(dot(m->u_axis, m->v_axis), 0, 1e-12);
    EXPECT_NEAR(dot(m->u_axis, m->normal), 0, 1e-7);
    // Seen from the camera's side; the snap to an axis comes after the turn and may point away.
    if (c.projection != 16) {
        EXPECT_LE(dot(m->normal, cam_dir), 0);
    }
    expect_vec(m->rot_u, c.u, "not turned at angle 0");

    // A face whose normal the map holds already changes nothing, not even axes set by hand since.
    m->normal = {float(c.face.x), float(c.face.y), float(c.face.z)};
    m->u_axis = {5, 5, 5};
    tex_map_axes_from_face(&hit, m);
    EXPECT_EQ(m->u_axis.x, 5);
    tree_free(m);
}

INSTANTIATE_TEST_SUITE_P(
    cases, axes_from_face,
    ::testing::Values(
        axes_case{"facing", {0, 0, -1}, 8, {0, 0, -1}, {-1, 0, 0}, {0, -1, 0}},
        axes_case{"seen_from_behind", {0, 0, 1}, 8, {0, 0, -1}, {-1, 0, 0}, {0, -1, 0}},
        axes_case{"along_the_up_vector", {0, 1, 0}, 8, {0, 1, 0}, {1, 0, 0}, {0, 0, 1}},
        axes_case{"main_axis_snap", {-0.8, 0.6, 0}, 16, {-1, 0, 0}, {0, 0, 1}, {0, -1, 0}},
        // No component dominates: the z axis, with the sign of a negative zero.
        axes_case{"main_axis_negative_zero", {0.6, 0.6, -0.0}, 16, {0, 0, -1}, {-1, 0, 0}, {0, -1, 0}},
        axes_case{"main_axis_positive_zero", {0.6, -0.6, 0.0}, 16, {0, 0, 1}, {1, 0, 0}, {0, -1, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Centring and fitting on the material's box

TEST_F(placement_test, centring_moves_the_origin_within_the_map_plane_only) {
    tree_map* m = current_map(8, 8);
    const double s = std::sqrt(0.5);
    m->u_axis = {s, s, 0}; // any two axes of the plane
    m->v_axis = {-s, s, 0};
    m->origin = {10, 10, 5};
    tex_map_center();
    EXPECT_NEAR(m->origin.x, 2, 1e-12);
    EXPECT_NEAR(m->origin.y, 1, 1e-12);
    EXPECT_EQ(m->origin.z, 5);
}

TEST_F(placement_test, fitting_keeps_the_image_aspect_unless_the_map_is_free) {
    struct fit_case {
        int image_w, image_h;
        int32_t flags;
        double du, dv;
    };
    // The box is 4 wide and 2 high.
    for (const fit_case c : {fit_case{8, 8, 0, 2, 2}, fit_case{8, 8, MAP_FREE_ASPECT, 4, 2},
                             fit_case{8, 2, 0, 4, 1}, fit_case{2, 8, 0, 0.5, 2}}) {
        tree_map* m = current_map(c.image_w, c.image_h);
        m->u_axis = {1, 0, 0};
        m->v_axis = {0, 1, 0};
        m->map_flags = c.flags;
        tex_map_fit();
        EXPECT_DOUBLE_EQ(m->size_u, c.du) << c.image_w << "x" << c.image_h << " " << c.flags;
        EXPECT_DOUBLE_EQ(m->size_v, c.dv) << c.image_w << "x" << c.image_h << " " << c.flags;
        EXPECT_EQ(m->ref_size_u, m->size_u);
        EXPECT_EQ(m->ref_size_v, m->size_v);
    }
    // A box seen edge on has no height: both sides come out 0 rather than from a division by it.
    material_boxes[1] = {{0, 5, 0}, {4, 5, 0}};
    tree_map* m = current_map(8, 8);
    m->u_axis = {1, 0, 0};
    m->v_axis = {0, 1, 0};
    tex_map_fit();
    EXPECT_EQ(m->size_u, 0);
    EXPECT_EQ(m->size_v, 0);
}

// ---- A new map from a saved mapping

class saved_mapping_test : public placement_test {
protected:
    void SetUp() override {
        placement_test::SetUp();
        if (!have("pamtotga")) GTEST_SKIP() << "netpbm is not installed";
        write_ppm("src.ppm", 16, 8, [](int x, int y) { return uint32_t(x * 16) << 8 | uint32_t(y); });
        ASSERT_EQ(run("/usr/bin/pamtotga -rgb src.ppm > brick.tga"), 0);
    }
    saved_mapping mapping(const hit_record* hit) const {
        return saved_mapping{"brick.tga", 0, folder(), hit, 3, 4, 0, 2, 0, 0};
    }
};

TEST_F(saved_mapping_test, puts_a_new_root_map_over_the_tree) {
    for (uint8_t flags : {uint8_t(HIT_SMOOTH), uint8_t(0)}) {
        tree_node* old_root = material_table[1].tree;
        const hit_record hit = hit_on({0, 0, -1}, flags);
        material_table[1].map_list_sel = 3;
        ASSERT_EQ(tex_apply_saved_mapping(mapping(&hit)), 1);
        ASSERT_EQ(material_table[1].tree->kind, 'm');
        auto* m = static_cast<tree_map*>(material_table[1].tree);
        EXPECT_EQ(m->child, old_root);
        EXPECT_STREQ(tex_record(m->texture)->name, "brick.tga");
        EXPECT_EQ(tex_record(m->texture)->flags, TEX_LOADED);
        EXPECT_EQ(material_table[1].map_list_sel, 0);
        EXPECT_EQ(cur_material_index, 1);
        EXPECT_EQ(cur_map_node, m);
        EXPECT_EQ(cur_texture, tex_record(m->texture));
        EXPECT_EQ(m->projection, flags ? 1 : 8) << "'C' on a smooth face, else 'P'";
        expect_vec(m->origin, {1, 2, 3}, "the hit point");
        expect_vec(m->normal, {0, 0, -1}, "normal");
        EXPECT_TRUE(m->map_flags & MAP_FREE_ASPECT);
        EXPECT_EQ(m->size_u, 3);
        EXPECT_EQ(m->size_v, 4);
        EXPECT_EQ(m->ref_size_u, 3);
        EXPECT_EQ(m->gap_u, 0);
        EXPECT_EQ(m->gap_v, 2);
        EXPECT_EQ(m->ref_gap_u, 3) << "no gap: the size on that axis";
        EXPECT_EQ(m->ref_gap_v, 2);
    }
    EXPECT_EQ(texture_table.used, 1);
    EXPECT_EQ(tex_find("brick.tga")->refs, 2);
    EXPECT_TRUE(alerts().empty());
}

TEST_F(saved_mapping_test, a_fitted_map_lies_centred_on_the_box_with_the_image_aspect) {
    const hit_record hit = hit_on({0, 0, -1});
    saved_mapping s = mapping(&hit);
    s.keep_aspect = 1;
    s.fit = 1;
    s.gap_v = 0;
    ASSERT_EQ(tex_apply_saved_mapping(s), 1);
    auto* m = static_cast<tree_map*>(material_table[1].tree);
    EXPECT_FALSE(m->map_flags & MAP_FREE_ASPECT);
    // A 16 x 8 picture on the 4 x 2 box: the box itself.
    // The axes from the face are unit within the inverse square root's error.
    EXPECT_NEAR(m->size_u, 4, 1e-8);
    EXPECT_NEAR(m->size_v, 2, 1e-8);
    EXPECT_EQ(m->ref_gap_v, m->size_v);
    EXPECT_NEAR(m->origin.x, 2, 1e-8);
    EXPECT_NEAR(m->origin.y, 1, 1e-8);
    EXPECT_EQ(m->origin.z, 3);
}

TEST_F(saved_mapping_test, one_whose_picture_cannot_be_loaded_changes_nothing_and_keeps_nothing) {
    const hit_record hit = hit_on({0, 0, -1});
    const std::string before = describe(material_table[1].tree);
    tree_node* root = material_table[1].tree;
    saved_mapping s = mapping(&hit);
    s.name = "missing.tga";
    EXPECT_EQ(tex_apply_saved_mapping(s), 0);
    EXPECT_EQ(alerts(), (std::vector<int>{14, 14})) << "on the status line, then as a modal alert";
    EXPECT_EQ(material_table[1].tree, root);
    EXPECT_EQ(describe(material_table[1].tree), before);
    EXPECT_EQ(tex_find("missing.tga"), nullptr);
    EXPECT_EQ(texture_table.used, 0);

    // Once the file is there, the same mapping works: no failed record was left behind.
    ASSERT_EQ(run("cp brick.tga missing.tga"), 0);
    EXPECT_EQ(tex_apply_saved_mapping(s), 1);

    EXPECT_EQ(tex_apply_saved_mapping(mapping(nullptr)), 0) << "no target";

    // A name longer than a record holds is not cut to another file's name.
    const std::string cut(31, 'b');
    ASSERT_EQ(run("cp brick.tga " + cut), 0);
    alerts().clear();
    s.name = cut + ".tga";
    EXPECT_EQ(tex_apply_saved_mapping(s), 0);
    EXPECT_EQ(alerts(), std::vector<int>{14});
    EXPECT_EQ(tex_find(cut.c_str()), nullptr);
}

} // namespace
