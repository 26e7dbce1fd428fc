// Shader-graph evaluation: the value the network implies for a control, by fewest steps, through
// function inverses and the tree nodes the tree-type nodes are bound to; the refresh of the controls; and
// graphs that do not fit their tree.
#include "shading/graph_eval.h"

#include <cmath>
#include <limits>

#include "../materials/controls_fixture.h"
#include "shading/graph_controls.h"

namespace {

// Two ways to put a question: ask() and ask_node() return the bare value with its step count,
// while graph_refresh_controls also writes the values into the nodes and their widgets.
class graph_eval_test : public controls_fixture {
protected:
    // What the link's owner implies for its source, in a pass of its own.
    static std::pair<double, int32_t> ask(graph_link* l) {
        // The stamp opens a new pass. Without it, nodes visited for an earlier question could pass
        // for nodes met again in this one.
        ctl_new_stamp(l->source);
        // Filled in by the evaluation; a count of graph_no_answer or more means that the value is
        // not an answer.
        int32_t steps = 0;
        const double v = graph_eval_link(l, &steps);
        return {v, steps};
    }
    static std::pair<double, int32_t> ask_node(graph_node* n) {
        // Like ask(), but the node weighs its outputs against each other instead of following one
        // link.
        ctl_new_stamp(n);
        int32_t steps = 0;
        const double v = graph_eval_node(n, &steps);
        return {v, steps};
    }
};

TEST_F(graph_eval_test, a_slider_into_the_leaf_shows_its_exponent_clamped_with_two_more_steps) {
    tree_leaf* leaf = shader_leaf({10, 20, 30});
    leaf->shade.spec_exponent = 40;
    current_material(leaf);
    graph_node* s = sb.slider(1, 0, 100, 5);
    // Slot 15 of a leaf is the specular exponent set above.
    sb.link(s, sb.qm4(2, GRAPH_QM4_LEAF, leaf, 0), 15);
    slider(s);
    graph_refresh_controls(sb.get());
    EXPECT_EQ(s->value, 40);
    EXPECT_EQ(wid_value(s->control[0]), 40);

    // Exponent, value shown and steps: 150 is held to the slider's 100 and -3 to its 0, each for
    // two more steps; 40 lies inside the range and costs nothing.
    for (const auto& [exponent, shown, steps] : {std::tuple{40.0, 40.0, 0}, {150.0, 100.0, 2}, {-3.0, 0.0, 2}}) {
        leaf->shade.spec_exponent = exponent;
        // A new pass for each round, as the exponent has changed since the last.
        ctl_new_stamp(s);
        int32_t got = 0;
        EXPECT_EQ(graph_eval_owner(s, nullptr, &got), shown) << exponent;
        EXPECT_EQ(got, steps) << exponent;
        // The evaluation moves the widget too, without a refresh of the whole graph.
        EXPECT_EQ(wid_value(s->control[0]), shown);
    }
    EXPECT_TRUE(alerts().empty());
}

TEST_F(graph_eval_test, function_nodes_are_solved_for_the_asking_input) {
    tree_map* map = shader_map(shader_leaf({1, 1, 1}));
    map->size_u = 10;
    current_material(map);
    graph_node* a = sb.slider(1, -100, 100, 0);
    graph_node* two = sb.constant(2, 2);
    graph_node* plus = sb.function(3, GRAPH_FN_ADD);
    graph_node* q = sb.qm4(4, GRAPH_QM4_MAP, map, 0);
    sb.link(a, plus, 0);
    sb.link(two, plus, 1);
    // Slot 13 of a map is size_u, so the sum a + 2 must be 10 and the slider must show 8.
    sb.link(plus, q, 13);
    slider(a);
    graph_refresh_controls(sb.get());
    EXPECT_EQ(a->value, 8);

    // "*" whose result must be 9: with the asker as its only input the first root, with it twice the square
    // root.
    shader_builder times;
    map->size_u = 9;
    graph_node* b = times.slider(1, 0, 100, 0);
    graph_node* f = times.function(2, GRAPH_FN_MUL);
    // For now the product has b as its single factor, so b itself must be 9.
    times.link(f, times.qm4(3, GRAPH_QM4_MAP, map, 0), 13);
    graph_link* once = times.link(b, f, 0);
    EXPECT_EQ(ask(once), std::pair(9.0, 0));
    // With a second link from the same slider the product is b times b. The question is put to the
    // same link as before, and the answer changes from 9 to 3.
    times.link(b, f, 1);
    EXPECT_EQ(ask(once), std::pair(3.0, 0));
}

struct inverse_case {
    const char* name;
    int32_t code;
    // Puts the asker in slot 0 and the constant 2 in slot 1, or the other way round; it matters
    // for the functions whose inputs cannot be swapped.
    bool asker_first;
    double result; // what the function's result must be
    double answer; // NaN: no answer
    int32_t steps;
};

// The question goes through the link and not through the slider, so the slider's range is not
// applied: the infinite answer of one case comes back as it is.
class inverse_test : public graph_eval_test, public ::testing::WithParamInterface<inverse_case> {};

// Each code with the asker and a constant 2 as its inputs, the result feeding a map's size.
TEST_P(inverse_test, the_inverse_of_each_code) {
    const inverse_case& c = GetParam();
    tree_map* map = shader_map(shader_leaf({1, 1, 1}));
    map->size_u = c.result;
    current_material(map);
    graph_node* a = sb.slider(1, -100, 100, 0);
    graph_node* two = sb.constant(2, 2);
    graph_node* f = sb.function(3, c.code);
    graph_link* asking = nullptr;
    if (c.asker_first) {
        // With result 10, the subtraction a - 2 gives 12; in the other order 2 - a gives -8.
        asking = sb.link(a, f, 0);
        sb.link(two, f, 1);
    } else {
        sb.link(two, f, 0);
        asking = sb.link(a, f, 1);
    }
    sb.link(f, sb.qm4(4, GRAPH_QM4_MAP, map, 0), 13);
    const auto [v, steps] = ask(asking);
    // A NaN is unequal even to itself, so it cannot be compared as an expected value and has to be
    // recognised first.
    if (std::isnan(c.answer)) {
        // The step count tells that there is no answer; the value is then 0.0, which by itself
        // would look like a proper one.
        EXPECT_GE(steps, graph_no_answer);
        EXPECT_EQ(v, 0.0);
        return;
    }
    EXPECT_DOUBLE_EQ(v, c.answer);
    EXPECT_EQ(steps, c.steps);
}

// Marks the cases without an answer in the table below.
constexpr double none = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

// With 2 as the other input: 2 / a = 10 gives 0.2, a ^ 2 = 9 gives 3, 2 ^ a = 8 gives 3. The
// result -1 has no answer, as no power of 2 is negative, nor has a sine or cosine of 2. Sine,
// cosine, modulo and absolute value cost one step; many inputs give the same result there, and the
// answer is just one of them.
INSTANTIATE_TEST_SUITE_P(
    codes, inverse_test,
    ::testing::Values(inverse_case{"add", 100, true, 10, 8, 0}, inverse_case{"sub_first", 101, true, 10, 12, 0},
                      inverse_case{"sub_later", 101, false, 10, -8, 0}, inverse_case{"div_first", 102, true, 10, 20, 0},
                      inverse_case{"div_later", 102, false, 10, 0.2, 0},
                      inverse_case{"div_by_a_zero_result", 102, false, 0, inf, 0},
                      inverse_case{"mul", 103, true, 10, 5, 0}, inverse_case{"sin", 104, true, 0.5, std::asin(0.5), 1},
                      inverse_case{"cos", 105, true, 0.5, std::acos(0.5), 1},
                      inverse_case{"asin_beyond_one", 104, true, 2, none, 0},
                      inverse_case{"acos_beyond_one", 105, true, 2, none, 0},
                      inverse_case{"pow_first", 106, true, 9, 3, 0},
                      inverse_case{"pow_later", 106, false, 8, std::log(8.0) / std::log(2.0), 0},
                      inverse_case{"log_of_zero", 106, false, -1, none, 0}, inverse_case{"mod", 107, true, 10, 10, 1},
                      inverse_case{"equal_has_no_inverse", 108, true, 10, none, 0},
                      inverse_case{"abs", 109, true, 10, 10, 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(graph_eval_test, an_equality_or_an_unknown_type_says_so_and_gives_no_answer) {
    current_material(shader_leaf({1, 1, 1}));
    graph_node* a = sb.slider(1, 0, 1, 0);
    graph_node* f = sb.function(7, GRAPH_FN_EQ);
    // The type 77 is one the evaluation does not know.
    graph_node* odd = sb.node(8, 77);
    graph_link* into_f = sb.link(a, f, 0);
    sb.link(f, odd, 0);
    EXPECT_GE(ask(into_f).second, graph_no_answer);
    EXPECT_EQ(said().size(), 2u);
    EXPECT_EQ(said()[0], "61 77 8") << "the node after the function has no inverse either";
    // The alerts name the type and then the node. The later node speaks first because a function
    // asks its own output for its result before it is inverted for the asker.
    EXPECT_EQ(said()[1], "61 3 7");
}

TEST_F(graph_eval_test, the_fewest_steps_win_and_a_path_through_acos_of_two_loses) {
    tree_map* map = shader_map(shader_leaf({1, 1, 1}));
    map->size_u = 2;
    map->shade.spec_exponent = 30;
    current_material(map);
    graph_node* a = sb.slider(1, 0, 100, 0);
    graph_node* cosine = sb.function(2, GRAPH_FN_COS);
    graph_node* q = sb.qm4(3, GRAPH_QM4_MAP, map, 0);
    sb.link(a, cosine, 0);
    sb.link(cosine, q, 13);
    // A second way from the slider to the map, straight into slot 39, the exponent.
    sb.link(a, q, 39);
    // Through the cosine the result would have to be 2, which has no answer, so the exponent's 30
    // is taken.
    EXPECT_EQ(ask_node(a), std::pair(30.0, 0));
    // A path of one step loses to a direct one found later.
    map->size_u = 0.5;
    // Now the path through the cosine has an answer, about 1.05, at one step, and was linked
    // first; the exponent still wins with no steps.
    EXPECT_EQ(ask_node(a), std::pair(30.0, 0));
    // ...and a node without outputs answers 0.0 in no steps.
    EXPECT_EQ(ask_node(q), std::pair(0.0, 0));
}

TEST_F(graph_eval_test, a_cycle_answers_the_stored_value_of_the_node_met_again) {
    current_material(shader_leaf({1, 1, 1}));
    graph_node* a = sb.slider(1, 0, 100, 4);
    graph_node* p = sb.node(2, GRAPH_PRINTER, 7);
    sb.link(a, p, 0);
    // Closes the ring. No tree node ends the walk, so it has to stop at a node it has met, and the
    // slider goes from its own 4 to the printer's 7.
    sb.link(p, a, 0);
    slider(a);
    graph_refresh_controls(sb.get());
    EXPECT_EQ(a->value, 7);
}

TEST_F(graph_eval_test, the_control_changed_last_is_refreshed_first) {
    // Two sliders feeding each other: the one refreshed first takes the other's value, which both then show.
    for (int last : {1, 2}) {
        // New nodes for each round, since the refresh before has overwritten the starting values
        // 10 and 20.
        shader_builder two;
        graph_node* a = two.slider(1, 0, 100, 10);
        graph_node* b = two.slider(2, 0, 100, 20);
        two.link(a, b, 0);
        two.link(b, a, 0);
        slider(a, 10, 10);
        slider(b, 10, 40);
        ctl_last_changed = last == 1 ? a : b;
        graph_refresh_controls(two.get());
        // If a goes first it takes 20 from b, and b then finds 20 in a; if b goes first both end
        // at 10.
        const double expected = last == 1 ? 20 : 10;
        EXPECT_EQ(a->value, expected) << last;
        EXPECT_EQ(b->value, expected) << last;
        // The pointer is global and must not outlast the nodes of this round.
        ctl_last_changed = nullptr;
    }
}

// One reading: type, from 50 to 53, picks the bound node at type - 50, slot is the input asked
// for, and value is what the tree should give there.
struct slot_reading {
    int32_t type;
    int32_t slot;
    double value;
};

TEST_F(graph_eval_test, the_bound_tree_nodes_read_by_slot) {
    tree_leaf* leaf = shader_leaf({51, 102, 255});
    leaf->shade.specular = {255, 0, 0};
    leaf->shade.glow = {0, 0, 51};
    leaf->shade.spec_exponent = 12;
    leaf->shade.refr_index = 1.5;
    leaf->shade.glow_exponent = 3;
    tree_map* map = shader_map(leaf);
    map->origin = {1, 2, 3};
    map->v_axis = {0, 0.5, 0};
    map->angle = 45;
    map->size_v = 7;
    map->bump = 0.2;
    map->gap_u = 0.25;
    map->key1 = {0, 255, 0};
    map->map_flags = MAP_SHADER | MAP_MIRROR_V | MAP_REPEAT_U | MAP_KEY1;
    map->projection = 4;
    map->shade.transmission = {0, 0, 255};
    map->shade.spec_exponent = 9;
    tree_turbulent* turbulence = shader_turbulence(map);
    turbulence->amplitude = 0.75;
    turbulence->scale = {1, 2, 3};
    turbulence->displace = {4, 5, 6};
    tree_checker* checker = shader_checker(turbulence, shader_leaf({0, 0, 0}));
    checker->cell = {8, 9, 10};
    checker->threshold = {0.1, 0.2, 0.3};
    // Two values with one dimension; slot 19 reads the first of them.
    checker->table[1] = {2, shader_tree_table({0.625f, 0.5f}), 1};
    current_material(checker);
    graph_node* bound[] = {sb.qm4(50, GRAPH_QM4_LEAF, leaf, 0), sb.qm4(51, GRAPH_QM4_TURBULENCE, turbulence, 1),
                           sb.qm4(52, GRAPH_QM4_CHECKER, checker, 2), sb.qm4(53, GRAPH_QM4_MAP, map, 3)};
    // Fields come back in the units of the arguments: a channel of 51 as 0.2, a bump of 0.2 as 1.0
    // (the compiler multiplies by 0.2), projection code 4 as 3, a flag as 0 or 1. Slots that hold
    // a parent or a table link instead of a number, such as 18 of a leaf and 10 of the turbulence,
    // read as 0.
    const slot_reading cases[] = {
        {50, 1, 102 * 0.00392156862745098}, {50, 2, 1.0}, {50, 3, 1.0}, {50, 14, 0.2}, {50, 15, 12}, {50, 16, 1.5},
        {50, 17, 3}, {50, 18, 0},           {51, 0, 0.75}, {51, 3, 3},   {51, 8, 5},   {51, 10, 0},   {52, 9, 8},
        {52, 14, 0.3}, {52, 19, 0.625},     {52, 21, 0},   {53, 2, 3},   {53, 10, 0.5}, {53, 12, 45}, {53, 14, 7},
        {53, 15, 1.0}, {53, 16, 0.25},      {53, 19, 1.0}, {53, 21, 0},  {53, 22, 1},   {53, 23, 3},  {53, 25, 1},
        {53, 26, 0},   {53, 38, 1.0},       {53, 39, 9},   {53, 40, 1},  {53, 41, 0},
    };
    for (const slot_reading& c : cases) {
        shader_builder one;
        graph_node* a = one.slider(1, -1000, 1000, 0);
        graph_link* l = one.link(a, bound[c.type - 50], c.slot);
        const auto [v, steps] = ask(l);
        EXPECT_DOUBLE_EQ(v, c.value) << c.type << " slot " << c.slot;
        // A checker's table slots 18 to 20 cost one step; the other readings are direct.
        EXPECT_EQ(steps, c.type == 52 && c.slot >= 18 && c.slot <= 20 ? 1 : 0) << c.type << " slot " << c.slot;
        // The bound nodes stay for the next case while this slider goes with its builder, so the
        // link must be taken off them first.
        graph_unlink_link(l);
    }
    EXPECT_TRUE(alerts().empty());
    // An index outside 0 to 2 gives 0 instead of reading past the vector.
    EXPECT_EQ(graph_vector_component({1, 2, 3}, 3), 0.0);
    EXPECT_EQ(graph_vector_component({1, 2, 3}, -1), 0.0);
}

TEST_F(graph_eval_test, swatches_and_buttons_follow_the_tree) {
    tree_map* map = shader_map(shader_leaf({51, 102, 204}));
    map->map_flags |= MAP_REPEAT_U;
    current_material(map);
    auto* leaf = static_cast<tree_leaf*>(map->child);
    graph_node* c = sb.colour(1, {0, 0, 0});
    graph_node* box = sb.node(2, GRAPH_CHECKBOX);
    graph_node* ql = sb.qm4(3, GRAPH_QM4_LEAF, leaf, 1);
    graph_node* qm = sb.qm4(4, GRAPH_QM4_MAP, map, 0);
    // The swatch needs its three links, one for each channel in slots 0 to 2.
    for (int k = 0; k < 3; ++k) sb.link(c, ql, k);
    sb.link(box, qm, 25);
    swatch(c);
    check(box);
    graph_refresh_controls(sb.get());
    EXPECT_EQ(c->data.channels, (std::array<int32_t, 3>{51, 102, 204}));
    // 51, 102 and 204 in hexadecimal are 33, 66 and CC.
    EXPECT_EQ(at(50, 50), 0x3366CCu) << "the swatch shows the colour";
    EXPECT_EQ(box->value, 1.0);
    EXPECT_TRUE(wid_is_pressed(box->control[0]));

    map->map_flags &= ~MAP_REPEAT_U;
    leaf->shade.diffuse = {255, 0, 0};
    graph_refresh_controls(sb.get());
    EXPECT_EQ(c->data.channels, (std::array<int32_t, 3>{255, 0, 0}));
    EXPECT_EQ(at(50, 50), 0xFF0000u);
    EXPECT_FALSE(wid_is_pressed(box->control[0]));

    // With fewer than three links, or a component without an answer, the colour stays.
    leaf->shade.diffuse = {0, 255, 0};
    // Takes off the third link; the tree is green by now, but the swatch must keep its red.
    graph_unlink_link(c->outputs->next_out->next_out);
    graph_refresh_controls(sb.get());
    EXPECT_EQ(c->data.channels, (std::array<int32_t, 3>{255, 0, 0}));
}

TEST_F(graph_eval_test, a_colour_of_lightness_and_saturation_and_a_compass) {
    tree_map* map = shader_map(shader_leaf({1, 1, 1}));
    map->angle = 135;
    map->gap_u = 0.5;
    map->gap_v = 1;
    map->size_u = 240;
    current_material(map);
    graph_node* q = sb.qm4(1, GRAPH_QM4_MAP, map, 0);
    graph_node* c = sb.colour(2, {0, 0, 0}, 0, 0);
    // The three links are read in the order hue, lightness, saturation, from size_u 240, gap_u 0.5
    // and gap_v 1.
    sb.link(c, q, 13); // hue
    sb.link(c, q, 16); // lightness
    sb.link(c, q, 17); // saturation
    graph_node* needle = sb.compass(3, 0);
    sb.link(needle, q, 12);
    swatch(c);
    compass_pad(needle);
    graph_refresh_controls(sb.get());
    rgb_triple blue{};
    // The expected colour comes from the conversion itself, so the test depends on the choice of
    // components and not on rounding.
    colour_hls_to_rgb(240, 0.5, 1, &blue);
    EXPECT_EQ(c->data.channels, (std::array<int32_t, 3>{blue.red, blue.green, blue.blue}));
    EXPECT_EQ(needle->data.angle, (std::array<int32_t, 2>{135, 135}));
    EXPECT_EQ(needle->value, 135);
    // A compass that passes radians reads them back as degrees.
    needle->in_format = needle->out_format = 1;
    map->angle = 90;
    graph_refresh_controls(sb.get());
    // 90 times 180 / pi is 5156.6, cut to a whole number.
    EXPECT_EQ(needle->data.angle[0], 5156) << "90 taken as radians";
}

TEST_F(graph_eval_test, a_curve_reads_the_tree_table_it_records_into) {
    tree_turbulent* turbulence = shader_turbulence(shader_leaf({1, 1, 1}));
    turbulence->table = shader_tree_table({0.25f, 0.5f, 0.75f});
    turbulence->table_count = 3;
    tree_checker* checker = shader_checker(turbulence, shader_leaf({2, 2, 2}));
    // Slot 19 leads to table[1] of the checker, so its values differ from those of the turbulence.
    checker->table[1] = {3, shader_tree_table({1, 2, 3}), 1};
    current_material(checker);
    graph_node* t = sb.table(1, 0, 1, {0, 0, 0});
    sb.link(t, sb.qm4(2, GRAPH_QM4_TURBULENCE, turbulence, 1), 10);
    graph_node* u = sb.table(3, 0, 4, {0, 0, 0});
    graph_node* p = sb.node(4, GRAPH_PRINTER);
    // This curve reaches the checker through a printer, which shows that the table is found past
    // nodes in between.
    sb.link(u, p, 0);
    sb.link(p, sb.qm4(5, GRAPH_QM4_CHECKER, checker, 0), 19);
    curve_pad(t);
    curve_pad(u, 10, 10);
    graph_refresh_controls(sb.get());
    EXPECT_EQ(std::vector<double>(t->table, t->table + 3), (std::vector<double>{0.25, 0.5, 0.75}));
    EXPECT_EQ(std::vector<double>(u->table, u->table + 3), (std::vector<double>{1, 2, 3}));
    EXPECT_TRUE(alerts().empty());

    // A tree table of another length is a graph that does not fit: the curve stays.
    turbulence->table_count = 2;
    // A value the tree does not hold: if the refresh wrote anything, the 9 would be gone.
    t->table[0] = 9;
    graph_refresh_controls(sb.get());
    EXPECT_EQ(t->table[0], 9);
    EXPECT_EQ(alerts(), std::vector<int>{83});
}

TEST_F(graph_eval_test, an_unbound_node_says_so_once_and_the_controls_keep_their_values) {
    tree_leaf* leaf = shader_leaf({1, 1, 1});
    current_material(leaf);
    // The alert names the shader file of the current material.
    std::strcpy(material_table[0].shader_file, "brick.qsd");
    graph_node* q = sb.qm4(1, GRAPH_QM4_LEAF, nullptr, 0);
    // The pointer is not null, but its node is a leaf, so the kind has to be checked before the
    // node is read as a checker.
    graph_node* qc = sb.qm4(2, GRAPH_QM4_CHECKER, leaf, 1); // bound to a node of another kind
    graph_node* a = sb.slider(3, 0, 100, 25);
    graph_node* b = sb.slider(4, 0, 100, 35);
    sb.link(a, q, 15);
    sb.link(b, qc, 3);
    slider(a, 10, 10);
    slider(b, 10, 40);
    EXPECT_EQ(run_to_end([&] { graph_refresh_controls(sb.get()); }), std::nullopt);
    EXPECT_EQ(a->value, 25);
    EXPECT_EQ(b->value, 35);
    // Two nodes do not fit, yet there is one alert: it is held back after the first, within a
    // refresh and from one refresh to the next.
    EXPECT_EQ(said(), std::vector<std::string>{"83 brick.qsd"});
    graph_refresh_controls(sb.get());
    EXPECT_EQ(said().size(), 1u) << "once until the panel opens again";
    // Clearing the swatch lets the alert be given again.
    ctl_clear_swatch();
    graph_refresh_controls(sb.get());
    EXPECT_EQ(said().size(), 2u);
}

} // namespace
