// Shader controls: the stores of the four tree types by slot, function nodes, propagation with its change
// stamps, the control callbacks driven by test input, and graphs that do not fit their tree.
#include "materials/shader_controls.h"

#include <cmath>
#include <functional>
#include <limits>

#include "controls_fixture.h"
#include "shading/graph_controls.h"
#include "shading/qsd_file.h"

namespace {

// One tree with a node of each type: a checker over a turbulence (over a map over a leaf) and a leaf.
struct four_nodes {
    // Members are initialised in the order of their declaration, so each node must stand below the
    // ones it is built from. The leaf with 9, 9, 9 under the map is another node than this one.
    tree_leaf* leaf = shader_leaf({0, 0, 0});
    tree_map* map = shader_map(shader_leaf({9, 9, 9}));
    tree_turbulent* turbulence = shader_turbulence(map);
    tree_checker* checker = shader_checker(turbulence, leaf);
};

class shader_controls_test : public controls_fixture {
protected:
    // A value from a printer node into that slot of a node of that type, as one change.
    void store(int32_t type, int32_t slot, double value) {
        // Each call builds a fresh graph of two nodes, so links of earlier calls cannot pass this
        // value on again. What lasts is the change in the bound tree node.
        shader_builder one;
        graph_node* from = one.node(1, GRAPH_PRINTER, value);
        // A type that is none of the first three falls through to the checker.
        tree_node* bound = type == GRAPH_QM4_LEAF ? static_cast<tree_node*>(t.leaf)
                           : type == GRAPH_QM4_MAP ? static_cast<tree_node*>(t.map)
                           : type == GRAPH_QM4_TURBULENCE ? static_cast<tree_node*>(t.turbulence)
                                                          : t.checker;
        one.link(from, one.qm4(2, type, bound, 0), slot);
        // The stamp has to be new and set before the propagation, which compares stamps to tell
        // what this change has already passed.
        from->stamp = ctl_new_stamp(from);
        ctl_propagate(from);
    }
    // The checker is the root, so freeing it takes the other nodes along. Once use_tree() has
    // handed the tree to the material it must not be freed here as well.
    void TearDown() override {
        if (!given) tree_free(t.checker);
        controls_fixture::TearDown();
    }
    // The tree becomes material A's, current.
    void use_tree() {
        current_material(t.checker);
        given = true;
    }
    four_nodes t;
    bool given = false;
};

// In the cases, type 50 goes with the leaf, 51 with the turbulence, 52 with the checker and 53
// with the map.
struct slot_case {
    const char* name;
    int32_t type;
    int32_t slot;
    double value;
    std::function<double(const four_nodes&)> field;
    // What the field holds after conversion. A channel is the value times 255, cut and clamped:
    // 0.5 gives 127.5 and is stored as 127, 3.0 is stored as 255, and 0.004 gives 1, too little to
    // count as present.
    double expected;
    // The requests as letters, where "c" is the recast. An empty string means that the store found
    // nothing to change or asks for no pixels.
    const char* requests;
};

class slot_test : public shader_controls_test, public ::testing::WithParamInterface<slot_case> {};

// The check for alerts covers the slots beyond the last one too: slot 18 of a leaf and slot 41 of
// a map are ignored without a message.
TEST_P(slot_test, a_slot_stores_into_its_field) {
    const slot_case& c = GetParam();
    use_tree();
    store(c.type, c.slot, c.value);
    EXPECT_NEAR(c.field(t), c.expected, 1e-9);
    EXPECT_EQ(requests(), c.requests);
    EXPECT_TRUE(alerts().empty());
}

// Turns a flag into 1 or 0, so that flag cases fit the same double-valued field function as the
// others.
double bit(int32_t flags, int32_t b) { return (flags & b) ? 1 : 0; }

// Derived fields must follow their source. A checker cell of 4 gives an inverse of 0.25 and a half
// span of 2; an axis component of 1 beside an existing 1 is normalised to the root of 0.5. Limits
// are applied before storing: an exponent of 150 becomes 100, an angle of 400 becomes 360, a
// refraction index of 2.5 becomes 1.999. A projection is stored one higher than its value, 3 as 4.
// Flag slots set their bit for 1 and leave it clear for 0 or -1.
INSTANTIATE_TEST_SUITE_P(
    four_types, slot_test,
    ::testing::Values(
        slot_case{"leaf_diffuse", 50, 0, 0.5, [](auto& t) { return t.leaf->shade.diffuse.red; }, 127, "m"},
        slot_case{"leaf_diffuse_present", 50, 1, 0.5, [](auto& t) { return bit(t.leaf->shade.flags, SHADE_DIFFUSE); }, 1, "m"},
        slot_case{"leaf_channel_clamped", 50, 2, 3.0, [](auto& t) { return t.leaf->shade.diffuse.blue; }, 255, "m"},
        slot_case{"leaf_specular_absent", 50, 4, 0.004, [](auto& t) { return bit(t.leaf->shade.flags, SHADE_SPECULAR); }, 0, "m"},
        slot_case{"leaf_glow", 50, 14, 1, [](auto& t) { return bit(t.leaf->shade.flags, SHADE_GLOW); }, 1, "m"},
        slot_case{"leaf_exponent_clamped", 50, 15, 150, [](auto& t) { return t.leaf->shade.spec_exponent; }, 100, "m"},
        slot_case{"leaf_refraction_clamped", 50, 16, 2.5, [](auto& t) { return t.leaf->shade.refr_index; }, 1.999, "mcr"},
        slot_case{"leaf_refraction_inverse", 50, 16, 0.5, [](auto& t) { return t.leaf->shade.refr_inverse; }, 2, "mcr"},
        slot_case{"leaf_refracts", 50, 16, 0.5, [](auto& t) { return bit(t.leaf->shade.flags, SHADE_REFRACT); }, 1, "mcr"},
        slot_case{"leaf_refraction_unchanged", 50, 16, 1, [](auto& t) { return t.leaf->shade.refr_index; }, 1, ""},
        slot_case{"leaf_glow_exponent", 50, 17, -4, [](auto& t) { return t.leaf->shade.glow_exponent; }, 0, ""},
        slot_case{"leaf_beyond", 50, 18, 7, [](auto& t) { return t.leaf->shade.spec_exponent; }, 6, ""},
        slot_case{"turbulence_amplitude", 51, 0, 0.25, [](auto& t) { return t.turbulence->amplitude; }, 0.25, "m"},
        slot_case{"turbulence_scale", 51, 2, 4, [](auto& t) { return t.turbulence->scale.y; }, 4, "m"},
        slot_case{"turbulence_offset", 51, 6, -1, [](auto& t) { return t.turbulence->offset.z; }, -1, "m"},
        slot_case{"turbulence_displace", 51, 9, 3, [](auto& t) { return t.turbulence->displace.z; }, 3, "m"},
        slot_case{"checker_axis_normalised", 52, 1, 1, [](auto& t) { return t.checker->axis_u.y; }, std::sqrt(0.5), "m"},
        slot_case{"checker_axis_w", 52, 6, 1, [](auto& t) { return t.checker->axis_w.z; }, std::sqrt(0.5), "m"},
        slot_case{"checker_cell", 52, 10, 4, [](auto& t) { return t.checker->cell.y; }, 4, "m"},
        slot_case{"checker_cell_inverse", 52, 10, 4, [](auto& t) { return t.checker->cell_inv.y; }, 0.25, "m"},
        slot_case{"checker_cell_span", 52, 10, 4, [](auto& t) { return t.checker->half_span.y; }, 2, "m"},
        slot_case{"checker_threshold_clamped", 52, 13, 1.5, [](auto& t) { return t.checker->threshold.y; }, 1, "m"},
        slot_case{"checker_origin_span", 52, 16, 2, [](auto& t) { return t.checker->half_span.y; }, -0.5, "m"},
        slot_case{"map_origin", 53, 1, 5, [](auto& t) { return t.map->origin.y; }, 5, "m"},
        slot_case{"map_normal", 53, 3, 1, [](auto& t) { return t.map->normal.x; }, 1, "m"},
        slot_case{"map_angle_clamped", 53, 12, 400, [](auto& t) { return t.map->angle; }, 360, "m"},
        slot_case{"map_angle_turns_axes", 53, 12, 90, [](auto& t) { return std::fabs(t.map->rot_u.y); }, 1, "m"},
        slot_case{"map_size", 53, 13, 3, [](auto& t) { return t.map->size_u; }, 3, "m"},
        slot_case{"map_bump", 53, 15, 1, [](auto& t) { return t.map->bump; }, 0.2, "mc"},
        slot_case{"map_bump_unchanged_recasts", 53, 15, 0, [](auto& t) { return t.map->bump; }, 0, "c"},
        slot_case{"map_gap", 53, 17, 0.5, [](auto& t) { return t.map->gap_v; }, 0.5, "m"},
        slot_case{"map_key", 53, 18, 1, [](auto& t) { return t.map->key2.red; }, 255, "m"},
        slot_case{"map_keep_u_cleared", 53, 21, 0, [](auto& t) { return bit(t.map->map_flags, MAP_KEEP_U); }, 0, "m"},
        slot_case{"map_mirror", 53, 22, 1, [](auto& t) { return bit(t.map->map_flags, MAP_MIRROR_V); }, 1, "m"},
        slot_case{"map_projection", 53, 23, 3, [](auto& t) { return t.map->projection; }, 4, "m"},
        slot_case{"map_projection_plane", 53, 23, 7, [](auto& t) { return t.map->projection; }, 8, ""},
        slot_case{"map_front", 53, 24, 1, [](auto& t) { return bit(t.map->map_flags, MAP_FRONT_ONLY); }, 1, "m"},
        slot_case{"map_repeat_u", 53, 25, 1, [](auto& t) { return bit(t.map->map_flags, MAP_REPEAT_U); }, 1, "m"},
        slot_case{"map_repeat_v_unchanged", 53, 26, -1, [](auto& t) { return bit(t.map->map_flags, MAP_REPEAT_V); }, 0, ""},
        slot_case{"map_diffuse_user_colour", 53, 28, 1, [](auto& t) { return t.map->user_colour.green; }, 255, "m"},
        slot_case{"map_specular", 53, 31, 1, [](auto& t) { return bit(t.map->shade.flags, SHADE_SPECULAR); }, 1, "m"},
        slot_case{"map_reflection", 53, 35, 1, [](auto& t) { return bit(t.map->shade.flags, SHADE_REFLECT); }, 1, "m"},
        slot_case{"map_transmission", 53, 36, 1, [](auto& t) { return bit(t.map->shade.flags, SHADE_TRANSMIT); }, 1, "m"},
        slot_case{"map_exponent", 53, 39, 200, [](auto& t) { return t.map->shade.spec_exponent; }, 100, "m"},
        slot_case{"map_key_flag", 53, 40, 1, [](auto& t) { return bit(t.map->map_flags, MAP_KEY1); }, 1, "m"},
        slot_case{"map_beyond", 53, 41, 1, [](auto& t) { return t.map->size_u; }, 1, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(shader_controls_test, a_bumped_map_recasts_what_moves_it) {
    // Must be set before the stores: on a flat map the same slots ask for "m" alone.
    t.map->bump = 0.4;
    use_tree();
    // One slot from each group that moves the map over the surface: origin, angle, size, gap and
    // repeat.
    for (const auto& [slot, value] : {std::pair{0, 2.0}, {12, 30.0}, {14, 2.0}, {16, 0.1}, {25, 1.0}}) {
        // Requests pile up otherwise, and a later slot would pass on the recast of an earlier one.
        clear_requests();
        store(GRAPH_QM4_MAP, slot, value);
        EXPECT_EQ(requests(), "mc") << slot;
    }
    clear_requests();
    store(GRAPH_QM4_MAP, 4, 1);
    EXPECT_EQ(requests(), "m") << "the normal alone is not recast";
}

// One curve of three values feeds a turbulence table of three and a checker table of two. The
// first takes it, the second keeps its zeros and raises alert 83, and the refusal does not stop
// the other store.
TEST_F(shader_controls_test, tree_tables_take_a_curve_of_their_length_and_refuse_another) {
    t.turbulence->table = shader_tree_table({0, 0, 0});
    t.turbulence->table_count = 3;
    // The first number is the length of the table; it has to match the two values allocated here.
    t.checker->table[2] = {2, shader_tree_table({0, 0}), 1};
    use_tree();
    graph_node* curve = sb.table(1, 0, 1, {0.25, 0.5, 0.75});
    graph_node* q = sb.qm4(2, GRAPH_QM4_TURBULENCE, t.turbulence, 0);
    graph_node* c = sb.qm4(3, GRAPH_QM4_CHECKER, t.checker, 1);
    sb.link(curve, q, 10);
    sb.link(curve, c, 20);
    curve->stamp = ctl_new_stamp(curve);
    EXPECT_EQ(run_to_end([&] { ctl_propagate(curve); }), std::nullopt);
    EXPECT_EQ(std::vector<float>(t.turbulence->table, t.turbulence->table + 3), (std::vector<float>{0.25f, 0.5f, 0.75f}));
    EXPECT_EQ(std::vector<float>(t.checker->table[2].values, t.checker->table[2].values + 2), (std::vector<float>{0, 0}));
    EXPECT_EQ(alerts(), std::vector<int>{83});
    EXPECT_EQ(requests(), "m");
}

// Two nodes fail in one change, one without a tree node and one with a node of the wrong kind, yet
// a single alert appears.
TEST_F(shader_controls_test, an_unbound_node_stores_nothing_and_says_so_once) {
    use_tree();
    graph_node* from = sb.node(1, GRAPH_PRINTER, 0.5);
    sb.link(from, sb.qm4(2, GRAPH_QM4_LEAF, nullptr, 0), 0);
    // The type of the graph node alone must not decide the store: slot 13 is a map's size, and
    // written into a leaf it would land in memory that is no such field.
    sb.link(from, sb.qm4(3, GRAPH_QM4_MAP, t.leaf, 1), 13); // bound to a node of another kind
    const shading before = t.leaf->shade;
    from->stamp = ctl_new_stamp(from);
    EXPECT_EQ(run_to_end([&] { ctl_propagate(from); }), std::nullopt);
    EXPECT_EQ(t.leaf->shade.diffuse.red, before.diffuse.red);
    EXPECT_EQ(t.leaf->shade.flags, before.flags);
    EXPECT_EQ(alerts(), std::vector<int>{83});
    EXPECT_EQ(requests(), "");
}

// The inputs take slots 0, 1, 2 and so on in their order, which matters for difference, quotient,
// power and modulo.
struct function_case {
    const char* name;
    int32_t code;
    std::vector<double> inputs; // the first is the arriving one
    double expected;            // NaN: the value stays
};

class function_test : public shader_controls_test, public ::testing::WithParamInterface<function_case> {};

// A known code returns 1 even when it leaves the value alone, so the result tells whether the code
// has an effect and not whether the value changed.
TEST_P(function_test, a_function_node_recomputes_from_its_inputs) {
    const function_case& c = GetParam();
    graph_node* f = sb.function(100, c.code);
    // A value that no case produces, so that "stays as it was" can be told from a computed result.
    f->value = -42;
    // Evaluation starts from a link and finds the function node through its owner. Without inputs
    // there is no real link, so this one carries the owner and nothing else.
    graph_link none{};
    none.owner = f;
    graph_link* arriving = &none;
    for (size_t i = 0; i < c.inputs.size(); ++i) {
        graph_link* l = sb.link(sb.constant(static_cast<int32_t>(i + 1), c.inputs[i]), f, static_cast<int32_t>(i));
        // The link at slot 0 is the arriving one; sine and cosine take their argument from it and
        // ignore the 9 that follows.
        if (i == 0) arriving = l;
    }
    EXPECT_EQ(ctl_eval_function(arriving), 1);
    // NaN equals nothing, itself included, so it can mark the cases without a result but has to be
    // asked for with isnan.
    if (std::isnan(c.expected))
        EXPECT_EQ(f->value, -42);
    else
        EXPECT_DOUBLE_EQ(f->value, c.expected);
}

// Difference and quotient run from the first input through the rest: 10 - 2 - 3 is 5 and 12 / 2 /
// 3 is 2. Equal gives 1 for 2, 2, 5, so the third input need not match, but gives 0 for a single
// input. Without inputs a sum is 0 and a product 1, while a power has no base and keeps the old
// value. Division by zero follows floating point and gives infinity.
INSTANTIATE_TEST_SUITE_P(
    codes, function_test,
    ::testing::Values(function_case{"sum", 100, {1, 2, 3}, 6}, function_case{"difference", 101, {10, 2, 3}, 5},
                      function_case{"quotient", 102, {12, 2, 3}, 2},
                      function_case{"quotient_by_zero", 102, {1, 0}, std::numeric_limits<double>::infinity()},
                      function_case{"product", 103, {2, 3, 4}, 24}, function_case{"sine", 104, {0.5, 9}, std::sin(0.5)},
                      function_case{"cosine", 105, {0.5, 9}, std::cos(0.5)}, function_case{"power", 106, {2, 10}, 1024},
                      function_case{"power_alone", 106, {5}, 5}, function_case{"modulo", 107, {7.5, 2}, 1.5},
                      function_case{"equal", 108, {2, 2, 5}, 1}, function_case{"unequal", 108, {2, 3}, 0},
                      function_case{"equal_alone", 108, {2}, 0}, function_case{"absolute", 109, {-2.5}, 2.5},
                      function_case{"sum_of_none", 100, {}, 0}, function_case{"product_of_none", 103, {}, 1},
                      function_case{"power_of_none", 106, {}, std::numeric_limits<double>::quiet_NaN()}),
    [](const auto& info) { return std::string(info.param.name); });

// The unknown function code and the unknown node type both sit before the printer in the order of
// linking. The printer must still receive 4, so a node that cannot take the value does not end the
// propagation.
TEST_F(shader_controls_test, a_code_without_an_effect_says_so_and_the_change_goes_on) {
    graph_node* a = sb.node(1, GRAPH_PRINTER, 4);
    graph_node* f = sb.function(2, 120);
    graph_node* odd = sb.node(3, 77);
    graph_node* p = sb.node(4, GRAPH_PRINTER);
    sb.link(a, f, 0);
    sb.link(a, odd, 0);
    sb.link(a, p, 0);
    EXPECT_EQ(ctl_eval_function(f->inputs), 0);
    a->stamp = ctl_new_stamp(a);
    ctl_propagate(a);
    EXPECT_EQ(p->value, 4);
    // Each message carries the node's type and then its id, as in 77 and 3. The function node
    // appears twice because it was evaluated once directly and once by the propagation.
    EXPECT_EQ(said(), (std::vector<std::string>{"61 3 2", "61 3 2", "61 77 3"}));
}

TEST_F(shader_controls_test, a_colour_passes_its_channels_in_link_order_and_hls_otherwise) {
    graph_node* c = sb.colour(1, {51, 102, 255});
    graph_node* p[3] = {sb.node(2, GRAPH_PRINTER), sb.node(3, GRAPH_PRINTER), sb.node(4, GRAPH_PRINTER)};
    // All three links use slot 0 on their printers, so the position among the colour's outputs
    // decides which channel a printer receives.
    for (graph_node* n : p) sb.link(c, n, 0);
    c->stamp = ctl_new_stamp(c);
    ctl_propagate(c);
    // The factor is 1 / 255, so the printers show 0.2, 0.4 and 1.
    EXPECT_DOUBLE_EQ(p[0]->value, 51 * 0.00392156862745098);
    EXPECT_DOUBLE_EQ(p[1]->value, 102 * 0.00392156862745098);
    EXPECT_DOUBLE_EQ(p[2]->value, 1.0);

    // The format is read while the change is passed on, so it takes effect with the next
    // propagation.
    c->out_format = 0;
    c->stamp = ctl_new_stamp(c);
    ctl_propagate(c);
    const rgb_triple rgb{51, 102, 255};
    double h = 0, l = 0, s = 0;
    colour_rgb_to_hls(&rgb, &h, &l, &s);
    // Exact comparison holds because both sides come from the same conversion of the same colour.
    EXPECT_EQ((std::vector<double>{p[0]->value, p[1]->value, p[2]->value}), (std::vector<double>{h, l, s}));

    // Into a colour: a channel from a value, clamped; a lightness through the colour model.
    graph_node* into = sb.colour(5, {10, 20, 30});
    graph_node* v = sb.node(6, GRAPH_PRINTER, 7);
    // Slot 4 reaches the middle channel: 7 is far above the range and gives 255, and the channels
    // 10 and 30 stay. With in_format at 0 the same slot sets the lightness.
    sb.link(v, into, 4);
    v->stamp = ctl_new_stamp(v);
    ctl_propagate(v);
    EXPECT_EQ(into->data.channels, (std::array<int32_t, 3>{10, 255, 30}));
    into->in_format = 0;
    v->value = 0;
    v->stamp = ctl_new_stamp(v);
    ctl_propagate(v);
    EXPECT_EQ(into->data.channels, (std::array<int32_t, 3>{0, 0, 0})) << "lightness 0 is black";
}

// The links form a loop, so the propagation ends only because a link that carries the current
// stamp is not followed again.
TEST_F(shader_controls_test, a_cycle_passes_each_link_once_per_change) {
    // a -> b -> c -> b and c -> a: every link is passed once, each printer takes the value once.
    graph_node* a = sb.node(1, GRAPH_PRINTER, 3);
    graph_node* b = sb.function(2, GRAPH_FN_ADD);
    graph_node* c = sb.function(3, GRAPH_FN_ADD);
    sb.link(a, b, 0);
    sb.link(b, c, 0);
    sb.link(c, b, 1);
    sb.link(c, a, 0);
    a->stamp = ctl_new_stamp(a);
    EXPECT_EQ(ctl_propagate(a), a->stamp);
    // b = 3 + c's old 0; c = b; then c -> b once more: b = 3 + 3; b -> c is passed already.
    EXPECT_EQ(b->value, 6);
    EXPECT_EQ(c->value, 3);
    EXPECT_EQ(a->value, 3) << "the changed node is not reached again";
    // The links a -> b, b -> c and c -> b carry the stamp of the change. The one from c back to a
    // keeps -1, as a has that stamp itself and is not entered.
    for (graph_node* n : {a, b, c})
        for (graph_link* l = n->outputs; l; l = l->next_out)
            EXPECT_EQ(l->stamp, l->owner == a ? -1 : a->stamp) << n->id << " -> " << l->owner->id;
}

// Covers the three roles of a table node: looking up an entry, recording arriving values one after
// the other, and taking over another table.
TEST_F(shader_controls_test, tables_look_up_wrapped_and_record_what_fits) {
    graph_node* v = sb.node(1, GRAPH_PRINTER);
    graph_node* look = sb.table(2, 0, 1, {10, 20, 30});
    graph_node* none = sb.table(3, 0, 1, {});
    none->value = 5;
    graph_node* rec = sb.table(4, 0, 1, {0, 0, 0}, 1);
    // The entry has to be wrapped before it is used, or the first record would be written past the
    // three values: 7 becomes 1.
    rec->data.entry = 7; // read from a file: beyond the table
    graph_node* longer = sb.table(5, 0, 1, {1, 2, 3, 4, 5});
    graph_node* copy = sb.table(6, 0, 1, {0, 0, 0, 0}, 1);
    graph_node* shorter = sb.table(7, 0, 1, {8, 9});
    for (graph_node* n : {look, none, rec}) sb.link(v, n, 0);
    sb.link(longer, copy, 0);
    // In a table of three, 4 wraps to entry 1 and gives 20, and -1 wraps to the last entry and
    // gives 30. 1e300 fits no integer type, so the index must be wrapped without a plain
    // conversion first.
    for (const auto& [value, expected] : {std::pair{4.0, 20.0}, {-1.0, 30.0}, {1e300, 20.0}, {-4.5, 30.0}}) {
        v->value = value;
        v->stamp = ctl_new_stamp(v);
        ctl_propagate(v);
        EXPECT_EQ(look->value, expected) << value;
    }
    EXPECT_EQ(none->value, 5) << "an empty table leaves the value";
    // Traced from entry 1: 4 goes to entry 1, -1 to entry 2, 1e300 to entry 0, and -4.5 to entry 1
    // over the 4. The next record would go to entry 2, as the following check shows.
    EXPECT_EQ(std::vector<double>(rec->table, rec->table + 3), (std::vector<double>{1e300, -4.5, -1}));
    EXPECT_EQ(rec->data.entry, 2);

    longer->stamp = ctl_new_stamp(longer);
    ctl_propagate(longer);
    // The target has four entries, so the fifth value of the source is dropped.
    EXPECT_EQ(std::vector<double>(copy->table, copy->table + 4), (std::vector<double>{1, 2, 3, 4}));
    sb.link(shorter, copy, 1);
    shorter->stamp = ctl_new_stamp(shorter);
    ctl_propagate(shorter);
    // A shorter source fills the front and leaves the rest: 8 and 9 replace 1 and 2, while 3 and 4
    // stay.
    EXPECT_EQ(std::vector<double>(copy->table, copy->table + 4), (std::vector<double>{8, 9, 3, 4}));
}

TEST_F(shader_controls_test, scale_and_rotate_nodes_transform_the_current_tree) {
    use_tree();
    graph_node* v = sb.node(1, GRAPH_PRINTER);
    graph_node* scale = sb.node(2, GRAPH_QM4_SCALE);
    sb.link(v, scale, 0);
    // Taken before the first change, because each expected size is relative to the original cell
    // and not to the previous step.
    const vec3 cell = t.checker->cell;
    // Each step scales by the ratio of the new scale to the old one: from 2 to 4 the cell doubles,
    // and from 4 to 1 it returns to its first size. 0 and -1 would destroy the texture, so the
    // node shows them but tree and tex_scale keep the 4.
    for (const auto& [value, tex_scale, factor] :
         {std::tuple{2.0, 2.0, 2.0}, {4.0, 4.0, 4.0}, {0.0, 4.0, 4.0}, {-1.0, 4.0, 4.0}, {1.0, 1.0, 1.0}}) {
        v->value = value;
        v->stamp = ctl_new_stamp(v);
        ctl_propagate(v);
        EXPECT_EQ(scale->value, value);
        EXPECT_EQ(material_table[0].tex_scale, tex_scale) << value;
        EXPECT_NEAR(t.checker->cell.x, cell.x * factor, 1e-12) << "the texture keeps the control's size: " << value;
    }
    graph_node* rotate = sb.node(3, GRAPH_QM4_ROTATE);
    sb.link(v, rotate, 0);
    // Three different components, so that a turn is bound to show in at least one of them. The
    // printer still holds 1 from the last scale step, and that is the value the rotation receives.
    t.checker->axis_u = {1, 2, 3};
    const vec3 before = t.checker->axis_u;
    v->stamp = ctl_new_stamp(v);
    ctl_propagate(v);
    EXPECT_FALSE(t.checker->axis_u.x == before.x && t.checker->axis_u.y == before.y && t.checker->axis_u.z == before.z);
}

// A stamp that came round again without a clearing would match old marks. Here the link carries 1
// from long ago, and the new change with stamp 1 would take it for already passed and leave the
// second printer at 0.
TEST_F(shader_controls_test, stamps_start_again_at_one_with_the_graph_cleared) {
    graph_node* a = sb.node(1, GRAPH_PRINTER, 2);
    graph_node* b = sb.node(2, GRAPH_PRINTER);
    graph_link* l = sb.link(a, b, 0);
    ctl_change_stamp = 65535;
    l->stamp = 1; // passed 65535 changes ago
    b->stamp = 1;
    // 65536 is still handed out without clearing; the call after it resets links and nodes to -1
    // and starts at 1.
    EXPECT_EQ(ctl_new_stamp(a), 65536);
    EXPECT_EQ(l->stamp, 1);
    a->stamp = ctl_new_stamp(a);
    EXPECT_EQ(a->stamp, 1);
    EXPECT_EQ(l->stamp, -1);
    EXPECT_EQ(b->stamp, -1);
    // The proof of the clearing: the value gets through the link that had carried a 1.
    ctl_propagate(a);
    EXPECT_EQ(b->value, 2);
}

// The double store returns 1 when the field changed, while the channel store returns whether the
// colour is present afterwards. Callers must not mix up the two meanings.
TEST_F(shader_controls_test, stores_change_only_what_differs_and_refuse_nan) {
    use_tree();
    double field = 1;
    EXPECT_EQ(ctl_store_double(&field, 1, 0, 0, 0), 0);
    EXPECT_EQ(requests(), "");
    EXPECT_EQ(ctl_store_double(&field, std::nan(""), 0, 0, 0), 0);
    // The third argument turns the limits on and the last two give them, so 5 is stored as 2. The
    // call with infinity has the limits off and stores it as it is.
    EXPECT_EQ(ctl_store_double(&field, 5, 1, 0, 2), 1);
    EXPECT_EQ(field, 2);
    EXPECT_EQ(requests(), "m");
    EXPECT_EQ(ctl_store_double(&field, std::numeric_limits<double>::infinity(), 0, 0, 0), 1);
    EXPECT_TRUE(std::isinf(field));
    rgb_triple c{0, 1, 0};
    // 0.004 * 255 is 1.02 and is stored as 1. Red and green then both hold 1, which is still below
    // the 2 that presence needs.
    EXPECT_EQ(ctl_store_channel(&c, 0.004, 0), 0) << "1 is not present";
    EXPECT_EQ(ctl_store_channel(&c, -3, 2), 0);
    EXPECT_EQ(ctl_store_channel(&c, 0.01, 1), 1);
    EXPECT_EQ(c.green, 2);
    // NaN leaves the channel at 2, and the result is still 1 because the colour stays present.
    EXPECT_EQ(ctl_store_channel(&c, std::nan(""), 1), 1);
    EXPECT_EQ(c.green, 2);
    vec3 v{1, 2, 3};
    EXPECT_EQ(ctl_store_vec_component(&v, 9, 2, 1, 0, 4), 1);
    EXPECT_EQ(v.z, 4);
    // A vector has the components 0 to 2; index 3 must be refused, as it would write behind the
    // vector.
    EXPECT_EQ(ctl_store_vec_component(&v, 9, 3, 0, 0, 0), 0);
}

// ---- The callbacks, through the test-input API

TEST_F(shader_controls_test, a_slider_through_a_sum_sets_the_diffuse_of_its_material_alone) {
    // A second material with a pixel bit of its own, 2, so that a request reaching too far becomes
    // visible in the same word.
    const int32_t other = build_material("B", rgb_triple{1, 2, 3});
    material_masks[static_cast<size_t>(other)] = static_cast<uint32_t*>(mem_alloc(sizeof(uint32_t)));
    *material_masks[static_cast<size_t>(other)] = 2;
    use_tree();
    graph_node* s = sb.slider(1, 0, 1, 0);
    graph_node* k = sb.constant(2, 0.2);
    graph_node* plus = sb.function(3, GRAPH_FN_ADD);
    graph_node* q = sb.qm4(4, GRAPH_QM4_LEAF, t.leaf, 0);
    sb.link(s, plus, 0);
    sb.link(k, plus, 1);
    // The same sum feeds slots 0 to 2, the three diffuse channels, so one movement of the slider
    // must change them all.
    for (int slot = 0; slot < 3; ++slot) sb.link(plus, q, slot);
    widget* w = slider(s);
    click(w->x + w->w / 2, w->y + 8);
    const double v = s->value;
    EXPECT_NEAR(v, 0.5, 0.02);
    EXPECT_EQ(ctl_last_changed, s);
    // Computed from the value the slider really took, since a click lands on a whole pixel. At
    // exactly 0.5 the sum is 0.7 and the channel 178.
    const int32_t channel = std::clamp(static_cast<int32_t>((v + 0.2) * 255), 0, 255);
    EXPECT_EQ(t.leaf->shade.diffuse.red, channel);
    EXPECT_EQ(t.leaf->shade.diffuse.blue, channel);
    EXPECT_EQ(*view_redo_mask, 1u) << "only material A's pixels";
}

// Over a range of -1 to 1 the middle is 0 and one pixel beside it is a small value. The node then
// takes exactly 0, while the widget keeps its position; 30 pixels away both agree again.
TEST_F(shader_controls_test, a_slider_across_zero_snaps_to_it) {
    graph_node* s = sb.slider(1, -1, 1, 0.5);
    widget* w = slider(s);
    const int middle = w->x + w->w / 2;
    click(middle + 1, w->y + 8);
    EXPECT_EQ(s->value, 0.0) << wid_value(w);
    EXPECT_NE(wid_value(w), 0.0) << "the slider itself stood beside 0";
    click(middle + 30, w->y + 8);
    EXPECT_GT(s->value, 0.4);
    EXPECT_EQ(s->value, wid_value(w));
}

TEST_F(shader_controls_test, a_check_box_sets_and_clears_a_map_flag) {
    use_tree();
    // Cleared first so that the first click has something to set, whatever the builder gave the
    // map.
    t.map->map_flags &= ~MAP_REPEAT_U;
    graph_node* box = sb.node(1, GRAPH_CHECKBOX);
    sb.link(box, sb.qm4(2, GRAPH_QM4_MAP, t.map, 0), 25);
    check(box);
    // The click goes through the widget, so the box's value, the link into slot 25 and the store
    // in the map are tested as one path.
    click(15, 45);
    EXPECT_EQ(box->value, 1.0);
    EXPECT_TRUE(t.map->map_flags & MAP_REPEAT_U);
    EXPECT_EQ(requests(), "m");
    click(15, 45);
    EXPECT_EQ(box->value, 0.0);
    EXPECT_FALSE(t.map->map_flags & MAP_REPEAT_U);
}

// The picker has no target of its own: its colour goes to the swatch held in ctl_cur_swatch.
// Clicking a swatch therefore has to come first, and it releases the one pressed before.
TEST_F(shader_controls_test, a_swatch_takes_the_picker_and_its_colour_runs_into_the_leaf) {
    use_tree();
    graph_node* c = sb.colour(1, {10, 20, 30});
    graph_node* d = sb.colour(2, {0, 0, 0});
    graph_node* q = sb.qm4(3, GRAPH_QM4_LEAF, t.leaf, 0);
    for (int slot = 0; slot < 3; ++slot) sb.link(c, q, slot);
    swatch(c, 40, 40);
    swatch(d, 70, 40);
    click(45, 45);
    EXPECT_EQ(ctl_cur_swatch, c);
    EXPECT_EQ(ctl_last_changed, c);
    click(75, 45);
    EXPECT_EQ(ctl_cur_swatch, d);
    EXPECT_FALSE(wid_is_pressed(c->control[0])) << "the previous swatch is released";
    click(45, 45);
    rgb_triple picked{200, 100, 50};
    ctl_on_picker_colour(&picked);
    EXPECT_EQ(c->data.channels, (std::array<int32_t, 3>{200, 100, 50}));
    // The channels 200, 100 and 50 are C8, 64 and 32, so the swatch on the screen shows the new
    // colour without a separate redraw.
    EXPECT_EQ(at(45, 45), 0xC86432u);
    EXPECT_EQ(t.leaf->shade.diffuse.red, 200);
    EXPECT_EQ(t.leaf->shade.diffuse.blue, 50);
    // A picker may still report a colour after the swatch is gone; the call must then find no
    // target and do nothing.
    ctl_clear_swatch();
    ctl_on_picker_colour(&picked);
    EXPECT_EQ(ctl_cur_swatch, nullptr);
}

// Straight up is 0 and the right side is 270, so the angle grows against the clock. The angle in
// the node's data and the one stored in the map have to agree.
TEST_F(shader_controls_test, a_compass_turns_the_map) {
    use_tree();
    graph_node* n = sb.compass(1, 0);
    sb.link(n, sb.qm4(2, GRAPH_QM4_MAP, t.map, 0), 12);
    widget* w = compass_pad(n);
    // Right of the centre is 0 degrees from the right: shown as 270.
    click(w->x + w->w - 3, w->y + w->h / 2);
    EXPECT_EQ(n->data.angle[0], 270);
    EXPECT_EQ(n->value, 270);
    EXPECT_EQ(t.map->angle, 270);
    n->out_format = 1;
    click(w->x + w->w / 2, w->y + 3);
    EXPECT_EQ(n->data.angle[0], 0);
    EXPECT_EQ(t.map->angle, 0);
}

class curve_test : public shader_controls_test {
protected:
    void SetUp() override {
        shader_controls_test::SetUp();
        // Ten equal entries in the middle of the range from 0 to 1: any change stands out, and
        // there is room to move up and down.
        curve = sb.table(1, 0, 1, {0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5});
        pad = curve_pad(curve);
    }
    // The pad's point for an index and a value.
    std::pair<int, int> point(int index, double value) const {
        // The reverse of what the pad does with the pointer: index 0 is the left edge and 9 the
        // right one, and since y grows downwards, value 1 is the top row. Both are cut to whole
        // pixels, so tests allow for a small difference.
        return {pad->x + index * (pad->w - 1) / 9, pad->y + static_cast<int>((1 - value) * (pad->h - 1))};
    }
    // A copy, so that a test can keep it while a further drag changes the node's table.
    std::vector<double> table() const { return {curve->table, curve->table + 10}; }
    graph_node* curve = nullptr;
    widget* pad = nullptr;
};

// The neighbours follow with a weight of 1 - (d / 5)^2 at distance d: 0.96 beside the picked entry
// and 0.36 four entries away. At distance 5 the weight is 0, so entry 7 stays. Entry 0 stays too,
// although it is only two entries from the picked one.
TEST_F(curve_test, ctrl_smooths_four_entries_each_side_and_keeps_to_the_range) {
    hold(key_ctrl, true);
    const auto [x, y] = point(2, 0.9);
    drag({{x, y}, {x, y}});
    const std::vector<double> v = table();
    const double change = v[2] - 0.5;
    EXPECT_GT(change, 0.3);
    EXPECT_EQ(v[0], 0.5) << "entry 0 only when it is the one picked";
    EXPECT_NEAR(v[1] - 0.5, 0.96 * change, 1e-12);
    EXPECT_NEAR(v[6] - 0.5, 0.36 * change, 1e-12);
    EXPECT_EQ(v[7], 0.5);
    EXPECT_EQ(curve->value, v[2]);
    // To the top: the neighbours are clamped at the maximum.
    const auto [tx, ty] = point(3, 1.0);
    // The drag leaves the pad by 20 pixels at the top. Without a limit the value would exceed 1
    // and pull the neighbours along.
    drag({{tx, ty}, {tx, pad->y - 20}});
    for (double e : table()) {
        EXPECT_GE(e, 0.0);
        EXPECT_LE(e, 1.0);
    }
    EXPECT_EQ(table()[3], 1.0);
    hold(key_ctrl, false);
}

// The pointer passes the heights 0.25, 0.8 and 0.1, but entries 1 to 3 all get the level of the
// first point. Only the horizontal position still counts.
TEST_F(curve_test, shift_keeps_the_level_the_drag_began_at) {
    hold(key_shift, true);
    const auto [x0, y0] = point(1, 0.25);
    const auto [x1, y1] = point(2, 0.8);
    const auto [x2, y2] = point(3, 0.1);
    drag({{x0, y0}, {x1, y1}, {x2, y2}});
    hold(key_shift, false);
    // Set again at the end of the drag, so the next one takes its own starting level and not the
    // 0.25 of this one.
    EXPECT_EQ(ctl_drag_start.fresh, 1);
    const std::vector<double> v = table();
    EXPECT_NEAR(v[1], 0.25, 0.02);
    EXPECT_EQ(v[2], v[1]);
    EXPECT_EQ(v[3], v[1]);
    EXPECT_EQ(v[4], 0.5);
    // A plain drag sets the entry under the pointer; the next drag starts afresh.
    const auto [x3, y3] = point(3, 0.6);
    drag({{x3, y3}});
    EXPECT_NEAR(table()[3], 0.6, 0.02);
}

// A single entry leaves no distance between entries over which to spread the pad's width. The drag
// must change neither the table nor ctl_last_changed.
TEST_F(curve_test, a_curve_of_one_value_ignores_the_drag) {
    graph_node* one = sb.table(2, 0, 1, {0.5});
    widget* w = curve_pad(one, 10, 10, 40, 40);
    drag({{20, 20}, {30, 15}});
    EXPECT_EQ(one->table[0], 0.5);
    EXPECT_EQ(ctl_last_changed, nullptr);
    (void)w;
}

// The callbacks read fields that belong to one node type, so a widget wired to another type is a
// fatal error and not something to skip. The slider node serves as the wrong type for three
// callbacks and is then relabelled for the fourth.
TEST_F(shader_controls_test, callbacks_on_a_node_of_another_type_end_the_program) {
    graph_node* s = sb.slider(1, 0, 1, 0);
    widget* w = slider(s);
    for (wid_callback callback : {ctl_on_toggle, ctl_on_swatch, ctl_on_compass}) {
        fatal_pending = 1; // only the first fatal error ends the program
        EXPECT_PROGRAM_END(-1, callback(w, 0, 0, -1));
    }
    s->type = GRAPH_PRINTER;
    fatal_pending = 1;
    EXPECT_PROGRAM_END(-1, ctl_on_slider(w, 0, 0, -1));
}

// Both globals point into the graph without owning it. Freeing the graph has to clear them, or the
// next picker colour would be written into freed memory.
TEST_F(shader_controls_test, a_freed_graph_leaves_no_current_swatch) {
    // A builder of its own, since its graph is taken out and freed within the test while the
    // fixture's builder stays intact.
    shader_builder other;
    graph_node* c = other.colour(1, {1, 2, 3});
    ctl_cur_swatch = c;
    ctl_last_changed = c;
    graph_free(other.take());
    EXPECT_EQ(ctl_cur_swatch, nullptr);
    EXPECT_EQ(ctl_last_changed, nullptr);
}

} // namespace

namespace {

// Shader files that do not fit their tree in ways the reading lets through: a tree-type node beyond the
// tree's nodes stays unbound, and a curve may be of another length than the tree table it feeds.
TEST_F(shader_controls_test, a_shader_file_that_does_not_fit_its_tree_gives_the_alert_and_keeps_the_material) {
    tree_turbulent* turbulence = shader_turbulence(shader_leaf({40, 50, 60}));
    turbulence->table = shader_tree_table({0.1f, 0.2f, 0.3f});
    turbulence->table_count = 3;
    graph_node* q_turb = sb.qm4(1, GRAPH_QM4_TURBULENCE, nullptr, 0);
    graph_node* q_leaf = sb.qm4(2, GRAPH_QM4_LEAF, nullptr, 1);
    // The tree has two nodes, numbered 0 and 1, so number 5 finds none and this node is left
    // without a tree node after reading.
    graph_node* q_extra = sb.qm4(3, GRAPH_QM4_LEAF, nullptr, 5);
    sb.link(q_leaf, q_turb, 11);
    // Four values for a turbulence table of three: the second mismatch, which shows only when the
    // curve is passed on.
    graph_node* curve = sb.table(4, 0, 1, {0.5, 0.5, 0.5, 0.5});
    sb.link(curve, q_turb, 10);
    graph_node* s = sb.slider(5, 0, 1, 0.75);
    sb.link(s, q_extra, 0);
    ASSERT_EQ(sb.write("wrong.qsd", turbulence), 1);
    // Reading builds a tree of its own, so the one that was written is no longer needed.
    tree_free(turbulence);

    tree_node* tree = nullptr;
    const int32_t m = build_material_with_tree("A", nullptr);
    graph* g = qsd_read_file("wrong.qsd", &tree, &material_table[m]);
    ASSERT_NE(g, nullptr);
    ASSERT_NE(tree, nullptr);
    // Neither mismatch is reported on reading; the alert belongs to the first store that fails.
    ASSERT_TRUE(alerts().empty());
    // From here on the material holds both tree and graph, and its file name is the one the alert
    // must show.
    material_table[m].tree = tree;
    material_table[m].graph = g;
    std::strcpy(material_table[m].shader_file, "wrong.qsd");
    // The number of words in the pixel sets; it must be known before they are allocated below.
    view_dirty_words = 1;
    material_masks[static_cast<size_t>(m)] = static_cast<uint32_t*>(mem_alloc(sizeof(uint32_t)));
    *material_masks[static_cast<size_t>(m)] = 1;
    render_alloc_dirty_sets();
    sel_set_material(m);
    // Selecting may have asked for pixels, and the test ends by demanding that nothing was.
    clear_requests();
    graph_node* read_slider = nullptr;
    graph_node* read_curve = nullptr;
    // Reading creates new nodes, so the builder's pointers for slider and curve do not belong to
    // this graph; the nodes are found by their type.
    for (graph_node* n = g->nodes; n; n = n->next) {
        if (n->type == GRAPH_SCROLLBAR) read_slider = n;
        if (n->type == GRAPH_TABLE) read_curve = n;
    }
    ASSERT_NE(read_slider, nullptr);
    ASSERT_NE(read_curve, nullptr);
    slider(read_slider);
    curve_pad(read_curve);

    auto* t = static_cast<tree_turbulent*>(tree);
    // A copy and not a reference, as it has to survive the stores that follow.
    const shading leaf_before = static_cast<tree_leaf*>(t->child)->shade;
    // Also lets the next mismatch be reported again. The refresh, the click and the curve
    // afterwards all meet a mismatch, and together they may give one alert.
    ctl_clear_swatch(); // the panel opens
    EXPECT_EQ(run_to_end([&] { graph_refresh_controls(g); }), std::nullopt);
    EXPECT_EQ(said(), std::vector<std::string>{"83 wrong.qsd"});
    // The slider keeps its value from the file, although the node it feeds has nowhere to store
    // it.
    EXPECT_EQ(read_slider->value, 0.75);
    EXPECT_EQ(run_to_end([&] {
                  click(70, 18);
                  read_curve->stamp = ctl_new_stamp(read_curve);
                  ctl_propagate(read_curve);
              }),
              std::nullopt);
    EXPECT_EQ(said().size(), 1u) << "once per opening";
    // Four values are not cut down to three here, unlike between two table nodes of a graph, where
    // the part that fits is copied. A tree table takes a curve of its own length or stays as it
    // is.
    EXPECT_EQ(std::vector<float>(t->table, t->table + 3), (std::vector<float>{0.1f, 0.2f, 0.3f}));
    const shading& leaf_after = static_cast<tree_leaf*>(t->child)->shade;
    EXPECT_EQ(leaf_after.diffuse.red, leaf_before.diffuse.red);
    EXPECT_EQ(leaf_after.flags, leaf_before.flags);
    EXPECT_EQ(requests(), "");
}

} // namespace
