/*
 * Checks the tree of nodes that describes a material's surface: making, copying, freeing, moving,
 * turning, scaling, searching and relinking it. Nodes are told apart by a kind character: 'c' is a
 * split with two children, 'm' a map, 't' turbulence and 'e' a leaf with the shading. Many cases
 * start from one fixture chain, a user's map, then a shader's map, turbulence, a split and its two
 * leaves, and compare trees by their description. Ownership runs down the child links, and maps
 * can also hold references in the texture table, so copies and frees are checked against both the
 * heap and those counts.
 */
#include "shading/texture_tree.h"

#include <climits>
#include <cmath>
#include <vector>

#include "core/messages.h"
#include "core/program.h"
#include "tree_fixture.h"
#include "ui/platform/draw_port.h"
#include "ui/platform/pump.h"

namespace {

using texture_tree_test = quilvar_test;

// Follows first children in a loop and recurses only for a split's second side, so a split is
// followed by its whole second subtree and then its first. Trees of one shape give the same order,
// which lets a copy be compared with its source place by place. A leaf or a node of unknown kind
// is listed and ends its branch.
std::vector<const tree_node*> nodes_of(const tree_node* n) {
    std::vector<const tree_node*> out;
    while (n) {
        out.push_back(n);
        switch (n->kind) {
        case 'c': {
            auto* c = static_cast<const tree_checker*>(n);
            for (const tree_node* k : nodes_of(c->child2)) out.push_back(k);
            n = c->child;
            break;
        }
        case 'm': n = static_cast<const tree_map*>(n)->child; break;
        case 't': n = static_cast<const tree_turbulent*>(n)->child; break;
        default: n = nullptr;
        }
    }
    return out;
}

// Gives the first split met from the root, or null. The const_cast is allowed because the root
// came in as non-const.
tree_checker* split_of(tree_node* root) {
    for (const tree_node* n : nodes_of(root))
        if (n->kind == 'c') return const_cast<tree_checker*>(static_cast<const tree_checker*>(n));
    return nullptr;
}

// The caller must pass the type that belongs to kind: the cast is not checked.
template <class T>
T* first_of(tree_node* root, char kind) {
    for (const tree_node* n : nodes_of(root))
        if (n->kind == kind) return const_cast<T*>(static_cast<const T*>(n));
    return nullptr;
}

} // namespace

TEST_F(texture_tree_test, new_nodes_have_the_defaults_of_their_kind) {
    auto* c = static_cast<tree_checker*>(tree_new_node('c'));
    EXPECT_EQ(c->axis_u.x, 1);
    EXPECT_EQ(c->axis_v.y, 1);
    EXPECT_EQ(c->axis_w.z, 1);
    EXPECT_EQ(c->axis_u.y, 0);
    EXPECT_EQ(c->threshold.x, 0.5);
    EXPECT_EQ(c->threshold.z, 0.5);
    EXPECT_EQ(c->blend.spec_exponent, 6.0);
    EXPECT_EQ(c->blend.refr_inverse, 1.0);
    EXPECT_EQ(c->child, nullptr);
    EXPECT_EQ(c->table[2].values, nullptr);
    auto* e = static_cast<tree_leaf*>(tree_new_node('e'));
    EXPECT_EQ(e->shade.spec_exponent, 6.0);
    EXPECT_EQ(e->shade.refr_index, 1.0);
    EXPECT_EQ(e->shade.diffuse.green, 0);
    EXPECT_EQ(e->mark, 0);
    auto* m = static_cast<tree_map*>(tree_new_node('m'));
    EXPECT_EQ(m->offset_u, 0.5);
    EXPECT_EQ(m->offset_v, 0.5);
    EXPECT_EQ(m->texture, -1);
    EXPECT_EQ(m->shade.diffuse.red, 127);
    EXPECT_EQ(m->shade.diffuse.blue, 127);
    EXPECT_EQ(m->shade.refr_inverse, 1.0);
    EXPECT_EQ(m->map_flags, 0);
    auto* t = static_cast<tree_turbulent*>(tree_new_node('t'));
    EXPECT_EQ(t->displace.x, 1);
    EXPECT_EQ(t->displace.z, 1);
    EXPECT_EQ(t->amplitude, 0);
    for (char k : {'x', 'E', '\0', 'C'}) EXPECT_EQ(tree_new_node(k), nullptr);
    for (tree_node* n : std::initializer_list<tree_node*>{c, e, m, t}) tree_free(n);
}

// Deep means that nodes and value tables are duplicated while textures are shared: a copied map
// adds one reference to its texture.
TEST_F(texture_tree_test, a_copy_with_all_maps_is_deep_and_independent_of_its_source) {
    tree_node* src = every_kind_tree();
    const std::string before = describe(src);
    int64_t live = mem_live_bytes();
    tree_node* copy = tree_copy(src, 1);
    EXPECT_EQ(describe(copy), before);
    EXPECT_EQ(refs_of("wood.tga"), 2);
    EXPECT_EQ(refs_of("brick.tga"), 2);

    std::vector<const tree_node*> a = nodes_of(src), b = nodes_of(copy);
    ASSERT_EQ(a.size(), 6u);
    ASSERT_EQ(b.size(), a.size());
    for (size_t i = 0; i < a.size(); ++i) {
        EXPECT_NE(a[i], b[i]);
        EXPECT_EQ(b[i]->mark, 0);
    }
    tree_checker* cs = split_of(src);
    tree_checker* cc = split_of(copy);
    for (int i = 0; i < 3; ++i) EXPECT_NE(cs->table[i].values, cc->table[i].values);
    auto* tc = first_of<tree_turbulent>(copy, 't');
    EXPECT_NE(tc->table, first_of<tree_turbulent>(src, 't')->table);

    // Editing the copy leaves the source as it was.
    cc->table[1].values[24] = 99;
    tc->table[2] = 42;
    static_cast<tree_leaf*>(cc->child2)->shade.diffuse = {1, 2, 3};
    cc->origin.x = -5;
    tree_free(cc->child);
    // The link must be cleared, or freeing the copy below would reach the leaf a second time.
    cc->child = nullptr;
    EXPECT_EQ(describe(src), before);

    tree_free(copy);
    EXPECT_EQ(mem_live_bytes(), live);
    EXPECT_EQ(refs_of("wood.tga"), 1);
    EXPECT_EQ(refs_of("brick.tga"), 1);
    EXPECT_EQ(describe(src), before);
    tree_free(src);
    EXPECT_EQ(texture_table.used, 0);
    EXPECT_EQ(tex_find("wood.tga"), nullptr);
}

// The user's map on top is passed over, so wood.tga gains no reference, while the shader's map
// below it is copied and brick.tga goes to 2.
TEST_F(texture_tree_test, a_copy_without_user_maps_starts_at_the_shader_map) {
    tree_node* src = every_kind_tree();
    tree_node* copy = tree_copy(src, 0);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(describe(copy), describe(static_cast<tree_map*>(src)->child));
    EXPECT_EQ(refs_of("wood.tga"), 1);
    EXPECT_EQ(refs_of("brick.tga"), 2);
    tree_free(copy);
    tree_free(src);
}

TEST_F(texture_tree_test, a_copied_map_takes_a_texture_reference_only_when_it_holds_one) {
    // MAP_NO_TEXREF marks a map that names a texture without owning a reference to it, so neither
    // making its copy nor freeing that copy may change the count.
    tree_map* held = map_node("stone.tga", MAP_SHADER | MAP_NO_TEXREF, leaf({5, 5, 5}));
    tree_node* copy = tree_copy(held, 1);
    EXPECT_EQ(refs_of("stone.tga"), 1);
    tree_free(copy);
    EXPECT_EQ(refs_of("stone.tga"), 1);

    // A new map names no texture: its copy holds none, and freeing it releases nothing.
    auto* bare = static_cast<tree_map*>(tree_new_node('m'));
    copy = tree_copy(bare, 1);
    EXPECT_EQ(static_cast<tree_map*>(copy)->texture, -1);
    tree_free(copy);
    tree_free(bare);
    EXPECT_EQ(refs_of("stone.tga"), 1);
    held->map_flags &= ~MAP_NO_TEXREF;
    tree_free(held);
    EXPECT_EQ(refs_of("stone.tga"), 0);
}

TEST_F(texture_tree_test, nodes_of_another_kind_copy_to_none_and_are_not_freed) {
    EXPECT_EQ(tree_copy(nullptr, 1), nullptr);
    tree_leaf* odd = leaf({1, 1, 1});
    odd->kind = 'x';
    EXPECT_EQ(tree_copy(odd, 1), nullptr);
    int64_t live = mem_live_bytes();
    tree_free(odd);
    EXPECT_EQ(mem_live_bytes(), live);
    // Below a node of ours it copies to a null link.
    auto* t = static_cast<tree_turbulent*>(tree_new_node('t'));
    t->child = odd;
    tree_node* copy = tree_copy(t, 1);
    EXPECT_EQ(static_cast<tree_turbulent*>(copy)->child, nullptr);
    tree_free(copy);
    t->child = nullptr;
    tree_free(t);
    // tree_free passes over an unknown kind, so this memory is given back directly.
    mem_free(odd);
}

TEST_F(texture_tree_test, rotation_turns_split_frames_and_passes_through_maps_and_turbulence) {
    tree_node* tree = every_kind_tree();
    tree_checker* c = split_of(tree);
    // Leaning v out of its own axis makes the turn visible: (0, 0.6, 0.8) must become (0.6, 0,
    // 0.8).
    c->axis_v = {0, 0.6, 0.8};
    std::string maps = describe(tree);
    mat4 r;
    mat4_rotation_axis(0, 0, 1, M_PI / 2, r); // (1, 0, 0) goes to (0, -1, 0)
    int changed = 0;
    tree_rotate(tree, r, &changed);
    EXPECT_EQ(changed, 1);
    // The turn takes (x, y) to (y, -x), so the origin (1, 2, 3) goes to (2, -1, 3).
    EXPECT_NEAR(c->origin.x, 2, 1e-12);
    EXPECT_NEAR(c->origin.y, -1, 1e-12);
    EXPECT_NEAR(c->origin.z, 3, 1e-12);
    EXPECT_NEAR(c->axis_u.y, -1, 1e-12);
    EXPECT_NEAR(c->axis_v.x, 0.6, 1e-12);
    EXPECT_NEAR(c->axis_v.z, 0.8, 1e-12);
    EXPECT_NEAR(c->axis_w.z, 1, 1e-12);
    // The half span is derived again: (cell - origin) / 2.
    EXPECT_NEAR(c->half_span.x, (4 - c->origin.x) / 2, 1e-12);
    EXPECT_NEAR(c->half_span.y, (0 - c->origin.y) / 2, 1e-12);
    auto* m = static_cast<tree_map*>(tree);
    EXPECT_EQ(m->origin.x, 1);
    // A turn leaves the turbulence offset alone, whereas moving and scaling do change it.
    EXPECT_EQ(first_of<tree_turbulent>(tree, 't')->offset.x, 0.5);

    // A leaf has no position or direction, so no transform may report a change.
    tree_node* plain = leaf({1, 1, 1});
    changed = 0;
    tree_rotate(plain, r, &changed);
    tree_translate(plain, 1, 1, 1, &changed);
    tree_scale(plain, 2, 1, &changed);
    tree_exchange_axes(plain, 1, 0, &changed);
    EXPECT_EQ(changed, 0);
    tree_free(plain);
    tree_free(tree);
}

// A split's half span is worked out anew after a move: with cell z = 8 and the origin now at 3.5,
// it is (8 - 3.5) / 2 = 2.25.
TEST_F(texture_tree_test, translation_moves_split_origins_and_turbulence_offsets_but_not_maps) {
    tree_node* tree = every_kind_tree();
    int changed = 0;
    tree_translate(tree, 1, -2, 0.5, &changed);
    EXPECT_EQ(changed, 1);
    tree_checker* c = split_of(tree);
    EXPECT_EQ(c->origin.x, 2);
    EXPECT_EQ(c->origin.y, 0);
    EXPECT_EQ(c->origin.z, 3.5);
    EXPECT_EQ(c->half_span.x, 1);
    EXPECT_EQ(c->half_span.z, 2.25);
    auto* t = first_of<tree_turbulent>(tree, 't');
    EXPECT_EQ(t->offset.x, 1.5);
    EXPECT_EQ(t->offset.y, -1.5);
    EXPECT_EQ(static_cast<tree_map*>(tree)->origin.y, 1);
    tree_free(tree);
}

TEST_F(texture_tree_test, scaling_touches_maps_only_when_asked) {
    for (int include_maps : {0, 1}) {
        tree_node* tree = every_kind_tree();
        int changed = 0;
        tree_scale(tree, 2, include_maps, &changed);
        EXPECT_EQ(changed, 1);
        tree_checker* c = split_of(tree);
        EXPECT_EQ(c->origin.z, 6);
        EXPECT_EQ(c->cell.x, 8);
        EXPECT_EQ(c->half_span.x, 3);
        EXPECT_EQ(c->cell_inv.x, 0.125);
        EXPECT_EQ(c->cell_inv.y, 0); // a zero component stays zero
        auto* t = first_of<tree_turbulent>(tree, 't');
        EXPECT_EQ(t->offset.x, 1);
        EXPECT_EQ(t->scale.z, 4);
        EXPECT_EQ(t->amplitude, 1.5);
        for (tree_map* m : {static_cast<tree_map*>(tree), static_cast<tree_map*>(static_cast<tree_map*>(tree)->child)}) {
            // Lengths on both maps, the user's and the shader's, double only when maps are
            // included; the split and the turbulence scale in both rounds.
            double f = include_maps ? 2 : 1;
            EXPECT_EQ(m->origin.x, f);
            EXPECT_EQ(m->size_u, 2 * f);
            EXPECT_EQ(m->ref_size_v, 3 * f);
            EXPECT_EQ(m->gap_u, 0.5 * f);
            EXPECT_EQ(m->ref_gap_v, 0.25 * f);
            EXPECT_EQ(m->offset_u, 0.5); // a fraction, not a length
        }
        tree_free(tree);
    }
}

// Each vector (x, y, z) becomes (y, z, x). For a split the three axes also change places, u taking
// the turned v, v the turned w and w the turned u, so cell sizes and thresholds stay with their
// own axis.
TEST_F(texture_tree_test, exchanging_axes_turns_components_and_moves_the_axes_round) {
    tree_node* tree = every_kind_tree();
    tree_checker* c = split_of(tree);
    c->axis_u = {1, 0, 0};
    c->axis_v = {0, 0.6, 0.8};
    c->axis_w = {0, -0.8, 0.6};
    c->threshold = {0.1, 0.2, 0.3};
    int changed = 0;
    tree_exchange_axes(tree, 0, 0, &changed);
    EXPECT_EQ(changed, 1);
    auto same = [](const vec3& a, vec3 b) { return a.x == b.x && a.y == b.y && a.z == b.z; };
    EXPECT_TRUE(same(c->origin, {2, 3, 1}));
    EXPECT_TRUE(same(c->axis_u, {0.6, 0.8, 0}));  // the old v, turned
    EXPECT_TRUE(same(c->axis_v, {-0.8, 0.6, 0})); // the old w, turned
    EXPECT_TRUE(same(c->axis_w, {0, 0, 1}));      // the old u, turned
    EXPECT_TRUE(same(c->cell, {0, 8, 4}));
    EXPECT_TRUE(same(c->cell_inv, {0, 0.125, 0.25}));
    EXPECT_TRUE(same(c->threshold, {0.2, 0.3, 0.1}));
    EXPECT_TRUE(same(c->half_span, {-1, 2.5, 1.5}));
    auto* t = first_of<tree_turbulent>(tree, 't');
    EXPECT_TRUE(same(t->scale, {4, 8, 2}));
    EXPECT_TRUE(same(t->displace, {1, 1, 1}));
    EXPECT_EQ(static_cast<tree_map*>(tree)->angle, 30); // maps not asked for
    tree_free(tree);
}

TEST_F(texture_tree_test, map_angles_turn_by_15_degrees_and_wrap_into_0_to_360) {
    struct row {
        // ctrl 0 adds 15 and ctrl 1 subtracts 15, then a single turn of 360 is taken off or added
        // when the range is left: 350 gives 365 and so 5, 0 gives -15 and so 345, while a result
        // of 360 stays. The extreme angles must not overflow on the way: INT32_MAX + 15 - 360 is
        // INT32_MAX - 345.
        int32_t angle;
        int ctrl;
        int32_t after;
    } rows[] = {{350, 0, 5}, {0, 1, 345}, {345, 0, 360}, {360, 0, 15}, {10, 1, 355}, {30, 1, 15}, {INT32_MAX, 0, INT32_MAX - 345}, {INT32_MIN, 1, INT32_MIN + 345}};
    for (const row& r : rows) {
        auto* m = static_cast<tree_map*>(tree_new_node('m'));
        m->normal = {0, 0, 1};
        m->u_axis = {1, 0, 0};
        m->v_axis = {0, 1, 0};
        m->angle = r.angle;
        int changed = 0;
        tree_exchange_axes(m, 1, r.ctrl, &changed);
        EXPECT_EQ(m->angle, r.after) << r.angle;
        EXPECT_EQ(changed, 1);
        // One turn does not bring the extreme angles into range, so only their integer result is
        // checked.
        if (r.after > 360 || r.after < 0) {
            tree_free(m);
            continue;
        }
        // The turned axes follow the angle (a turn by -angle about the normal).
        double a = r.after * 0.017453293;
        // The tolerance of 1e-12 asks for the same rounded degree factor as the code under test:
        // with a fuller pi / 180 the angle at 345 degrees would differ by about 1.7e-7.
        EXPECT_NEAR(m->rot_u.x, std::cos(a), 1e-12);
        EXPECT_NEAR(m->rot_u.y, -std::sin(a), 1e-12);
        EXPECT_NEAR(m->rot_v.x, std::sin(a), 1e-12);
        tree_free(m);
    }
}

TEST_F(texture_tree_test, transforms_of_the_current_tree_mark_pixels_only_when_something_changed) {
    material& m = current_material_with(every_kind_tree());
    cur_panel = 8; // a panel whose marks reach the whole image
    const std::string before = describe(m.tree);
    // Factors of 1 and 0 must both leave the tree alone: the one changes nothing, and the other
    // would collapse every length beyond recovery.
    tree_scale_current(1.0, 1);
    tree_scale_current(0.0, 1);
    EXPECT_EQ(describe(m.tree), before);
    EXPECT_EQ(view_dirty, 0);
    tree_scale_current(2.0, 0);
    EXPECT_EQ(view_dirty, 1);
    EXPECT_EQ(split_of(m.tree)->cell.x, 8);

    view_dirty = 0;
    // Ctrl turns the map the other way, so its angle of 30 becomes 15 and not 45.
    draw_port.ctrl = 1;
    tree_exchange_axes_current(1);
    EXPECT_EQ(static_cast<tree_map*>(m.tree)->angle, 15);
    EXPECT_EQ(view_dirty, 1);

    tree_node* plain = leaf({9, 9, 9});
    tree_free(m.tree);
    m.tree = plain;
    sel_set_material(0);
    view_dirty = 0;
    tree_translate_current(1, 2, 3);
    mat4 r;
    mat4_identity(r);
    tree_rotate_current(r);
    EXPECT_EQ(view_dirty, 0);
    tree_free(m.tree);
}

TEST_F(texture_tree_test, parents_are_found_and_nodes_unlinked_from_them) {
    tree_node* tree = every_kind_tree();
    auto* shader = static_cast<tree_map*>(static_cast<tree_map*>(tree)->child);
    auto* turb = static_cast<tree_turbulent*>(shader->child);
    tree_checker* c = split_of(tree);
    int side = 0;
    EXPECT_EQ(tree_find_parent(tree, c->child2, &side), c);
    EXPECT_EQ(side, 2);
    EXPECT_EQ(tree_find_parent(tree, c->child, &side), c);
    EXPECT_EQ(side, 1);
    EXPECT_EQ(tree_find_parent(tree, turb, &side), shader);
    EXPECT_EQ(tree_find_parent(tree, tree, &side), nullptr);
    tree_leaf* stranger = leaf({0, 0, 0});
    EXPECT_EQ(tree_find_parent(tree, stranger, &side), nullptr);
    EXPECT_EQ(tree_find_parent(tree, nullptr, &side), nullptr);
    EXPECT_TRUE(tree_contains(tree, c->child2));
    EXPECT_TRUE(tree_contains(tree, tree));
    EXPECT_FALSE(tree_contains(tree, stranger));
    EXPECT_FALSE(tree_contains(shader, tree));

    const std::string before = describe(tree);
    // Each refusal returns 0 and leaves the tree as it was: a root has no parent link to redirect,
    // and a leaf has no child to take its place.
    EXPECT_EQ(tree_unlink_node(tree, tree), 0);      // the root
    EXPECT_EQ(tree_unlink_node(tree, c->child), 0);  // a leaf
    EXPECT_EQ(tree_unlink_node(tree, stranger), 0);  // no parent
    EXPECT_EQ(describe(tree), before);

    EXPECT_EQ(tree_unlink_node(tree, turb), 1);
    EXPECT_EQ(shader->child, c);
    // turb still points at the split that the shader's map now owns; without this line tree_free
    // would take that split along.
    turb->child = nullptr;
    tree_free(turb);

    // A split under a split's second side: its first child takes its place, its second leaves with it.
    tree_checker* inner = static_cast<tree_checker*>(tree_new_node('c'));
    tree_node* kept = leaf({1, 0, 0});
    tree_node* gone = leaf({0, 1, 0});
    inner->child = kept;
    inner->child2 = gone;
    tree_free(c->child2);
    c->child2 = inner;
    EXPECT_EQ(tree_unlink_node(tree, inner), 1);
    EXPECT_EQ(c->child2, kept);
    // kept belongs to the outer split now, so only inner and gone are freed here.
    inner->child = nullptr;
    tree_free(inner);
    tree_free(stranger);
    tree_free(tree);
}

TEST_F(texture_tree_test, a_node_still_in_a_materials_tree_is_not_freed) {
    material& m = current_material_with(every_kind_tree());
    tree_checker* c = split_of(m.tree);
    // A node found in a material's tree ends the program with -1 before anything is freed; the
    // macro catches that end, so the tree can be looked at afterwards.
    EXPECT_PROGRAM_END(-1, Safe_kill_node(c));
    EXPECT_EQ(c->kind, 'c'); // still there
    EXPECT_EQ(static_cast<tree_leaf*>(c->child)->shade.diffuse.red, 200);
    tree_node* loose = tree_copy(c, 1);
    fatal_pending = 1;
    Safe_kill_node(loose); // in no tree: freed
    Safe_kill_node(nullptr);
    tree_free(m.tree);
}

TEST_F(texture_tree_test, the_installer_frees_without_looking_for_other_owners) {
    use_installer();
    material& m = current_material_with(every_kind_tree());
    // With the installer the check for owners is left out, so a tree in use is freed, its maps'
    // texture references included.
    Safe_kill_node(m.tree);
    m.tree = nullptr;
    EXPECT_EQ(texture_table.used, 0);
}

TEST_F(texture_tree_test, walks_read_leaves_maps_and_bumps) {
    tree_node* tree = every_kind_tree();
    rgb_triple kept{0, 0, 0};
    tree_leaf_colour_max(tree, &kept);
    // The second leaf's green beats the kept (200, 10, 10): the whole triple is replaced.
    EXPECT_EQ(kept.red, 10);
    EXPECT_EQ(kept.green, 200);
    kept = {255, 255, 255};
    tree_leaf_colour_max(tree, &kept);
    EXPECT_EQ(kept.blue, 255);

    shading* first = tree_first_leaf(tree);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->diffuse.red, 200);
    EXPECT_EQ(tree_first_leaf(nullptr), nullptr);
    tree_checker* c = split_of(tree);
    // Only first children are followed: with this link empty the answer is null although the
    // second leaf is still there.
    tree_node* left = c->child;
    c->child = nullptr;
    EXPECT_EQ(tree_first_leaf(tree), nullptr);
    c->child = left;

    int flag = 0;
    // The walk only goes down, so starting at the split it misses the maps above.
    tree_has_shader_map(c, &flag);
    EXPECT_EQ(flag, 0);
    tree_has_shader_map(tree, &flag);
    EXPECT_EQ(flag, 1);

    auto* user = static_cast<tree_map*>(tree);
    auto* shader = static_cast<tree_map*>(user->child);
    struct row {
        double user_bump, shader_bump;
        int all, expect;
    } rows[] = {{0, 0.5, 0, 1}, {0.5, 0, 0, 0}, {0.5, 0, 1, 1}, {0, 0, 1, 0}};
    // With all = 0 only the shader's map counts, so a bump of 0.5 on the user's map alone gives 0;
    // with all = 1 the same bump gives 1.
    for (const row& r : rows) {
        user->bump = r.user_bump;
        shader->bump = r.shader_bump;
        flag = 0;
        tree_has_bump_maps(tree, &flag, r.all);
        EXPECT_EQ(flag, r.expect);
    }
    tree_free(tree);
}

TEST_F(texture_tree_test, replacing_the_current_tree_keeps_the_users_maps_on_top) {
    material& m = current_material_with(every_kind_tree());
    // Non-zero values, so that the reset of the selections shows; the picked pixel must survive
    // the change.
    m.ptree_sel = 4;
    m.ptree_button_sel = 2;
    m.map_list_sel = 1;
    m.pick_pixel = 77;
    tree_node* user = m.tree;
    tree_node* fresh = leaf({30, 40, 50});
    // 0 keeps the user's map at the root and hangs the new tree under it; what hung below that map
    // before is freed.
    tree_replace_current(fresh, 0);
    EXPECT_EQ(m.tree, user);
    EXPECT_EQ(static_cast<tree_map*>(user)->child, fresh);
    EXPECT_EQ(refs_of("brick.tga"), 0); // the shader's map went with its tree
    EXPECT_EQ(refs_of("wood.tga"), 1);
    EXPECT_EQ(m.ptree_sel, 0);
    EXPECT_EQ(m.ptree_button_sel, 0);
    EXPECT_EQ(m.map_list_sel, 0);
    EXPECT_EQ(m.pick_pixel, 77);
    EXPECT_EQ(cur_tree, user);
    EXPECT_EQ(cur_node, user);
    EXPECT_EQ(cur_map_node, user);
    EXPECT_EQ(cur_texture, tex_find("wood.tga"));

    tree_node* other = leaf({1, 2, 3});
    // 1 puts the new tree in place of the whole old one, user's map included, so wood.tga loses
    // its last reference and the table is empty.
    tree_replace_current(other, 1);
    EXPECT_EQ(m.tree, other);
    EXPECT_EQ(texture_table.used, 0);
    // The root is a leaf, so its shading becomes the current colour and there is no current map.
    EXPECT_EQ(cur_colour, &static_cast<tree_leaf*>(other)->shade);
    EXPECT_EQ(cur_map_node, nullptr);
    tree_free(m.tree);
}
