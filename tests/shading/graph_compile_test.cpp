// The graph-to-tree compiler: arguments from printers, children and association slots, the projection
// choice, and the faults of a graph with their alerts.
#include "shading/graph_compile.h"

#include <cmath>
#include <functional>

#include "graph_fixture.h"
#include "render/ray.h"
#include "shading/qsd_file.h"
#include "shading/texture_tree.h"
#include "shading/tree_eval.h"
#include "tree_fixture.h"

namespace {

// Tests pick ids below 100 by hand, and printers made by the fixture number from 100, so the two
// ranges do not meet.
constexpr int32_t root_id = 1;

// A test first gathers node_spec entries in specs, then builds the graph from them, resolves the
// links, names the root and compiles. The fixture holds the resulting tree; the graph itself lies
// in g of the base fixture.
class graph_compile_test : public graph_fixture {
protected:
    // The root button goes in first, so that specs.resize(1) can later drop a test's nodes and
    // still keep it.
    void SetUp() override {
        graph_fixture::SetUp();
        specs.push_back({root_id, GRAPH_BUTTON, {}});
    }
    void TearDown() override {
        // The tree may still be null here, as in the tests whose graph gives none. A test that
        // frees the tree itself must set it back to null, or it would be freed twice.
        tree_free(tree);
        graph_fixture::TearDown();
    }

    // Printers of these values, each serving one link; their ids.
    std::vector<int32_t> printers(std::initializer_list<double> values) {
        // The ids come back in the order of the values, so the result can serve directly as
        // consecutive argument slots: printers({8, -1, 0.5}) as the first call gives 100, 101,
        // 102.
        std::vector<int32_t> ids;
        for (double v : values) {
            specs.push_back({next_id, GRAPH_PRINTER, {}, v});
            ids.push_back(next_id++);
        }
        return ids;
    }

    // A shared printer of 0 for arguments that do not matter.
    std::vector<int32_t> zeros(int n) {
        // An id of 0 means that the shared printer has not been made yet. It is added on first
        // use, so a test that asks for no zeros has no extra node in its graph.
        if (!zero_id) {
            zero_id = next_id++;
            specs.push_back({zero_id, GRAPH_PRINTER, {}, 0});
        }
        // The same id n times: one printer then feeds n slots through n links.
        return std::vector<int32_t>(static_cast<size_t>(n), zero_id);
    }

    // Strings the parts together in order. The position in the result is the slot of the link, so
    // the parts must be given in slot order.
    static std::vector<int32_t> join(std::initializer_list<std::vector<int32_t>> parts) {
        std::vector<int32_t> all;
        for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
        return all;
    }

    // A leaf of that diffuse colour under the parent, the rest of its arguments 0.
    void leaf(int32_t id, int32_t parent, double red = 1) {
        // One red value and 17 zeros fill the argument slots 0 to 17, which puts the parent's link
        // in slot 18, where a leaf has it.
        specs.push_back({id, GRAPH_QM4_LEAF, join({printers({red}), zeros(17), {parent}})});
    }

    // The steps depend on each other: node() finds the root only in a built graph, and the
    // compiler starts from qsd_old_root, so that must be set before the call. Tests that fill in
    // tables or rectangles repeat these steps by hand, because those go in between the build and
    // the compilation.
    tree_node* compile() {
        g = build(specs);
        graph_resolve_links(g);
        qsd_old_root = node(root_id);
        tree = graph_compile_tree(g);
        return tree;
    }

    std::vector<node_spec> specs;
    int32_t next_id = 100;
    int32_t zero_id = 0;
    tree_node* tree = nullptr;
};

TEST_F(graph_compile_test, colour_channels_beyond_0_to_1_are_held_to_0_to_255) {
    // Three values and 15 zeros make the 18 arguments of a leaf. Times 255 the channels would be
    // 2040, -255 and 127.5; the first two are held to the ends of the range and the third is cut
    // to 127.
    specs.push_back({2, GRAPH_QM4_LEAF, join({printers({8, -1, 0.5}), zeros(15), {root_id}})});
    ASSERT_NE(compile(), nullptr);
    const rgb_triple& c = static_cast<tree_leaf*>(tree)->shade.diffuse;
    EXPECT_EQ(c.red, 255);
    EXPECT_EQ(c.green, 0);
    EXPECT_EQ(c.blue, 127);
}

// Compares the whole shading with the arguments and then looks at what the compilation leaves of
// the graph.
TEST_F(graph_compile_test, a_leaf_takes_its_arguments_from_printers_and_the_printers_used_only_by_it_go) {
    // Slots 0 to 13: three each for diffuse, specular, reflection and transmission, then the first
    // two of glow. Printer 20 follows as the third glow channel in slot 14, and 12, 1.5 and 2 go
    // to slots 15 to 17.
    std::vector<int32_t> args = printers({1.0, 0.5, 0.25, 0.125, 0.75, 0.996, 0.5, 0, 0, 0, 0, 1, 0.25, 0.25});
    specs.push_back({20, GRAPH_PRINTER, {}, 0.25}); // also feeds a function
    // This second output of printer 20 is what keeps it in the graph after the leaf has taken its
    // value.
    specs.push_back({21, GRAPH_FUNCTION, {20}});
    args.push_back(20);
    for (int32_t id : printers({12, 1.5, 2})) args.push_back(id);
    args.push_back(root_id);
    specs.push_back({2, GRAPH_QM4_LEAF, args});
    ASSERT_NE(compile(), nullptr);
    // The streamed message is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(said().empty()) << said().front();
    ASSERT_EQ(tree->kind, 'e');
    const shading& s = static_cast<tree_leaf*>(tree)->shade;
    auto rgb = [](const rgb_triple& c) { return std::array<int32_t, 3>{c.red, c.green, c.blue}; };
    EXPECT_EQ(rgb(s.diffuse), (std::array<int32_t, 3>{255, 127, 63}));
    // 0.125, 0.75 and 0.996 times 255 are 31.875, 191.25 and 253.98. Rounding would give 32 and
    // 254 for the first and last.
    EXPECT_EQ(rgb(s.specular), (std::array<int32_t, 3>{31, 191, 253})) << "x 255, truncated";
    EXPECT_EQ(rgb(s.reflection), (std::array<int32_t, 3>{127, 0, 0}));
    EXPECT_EQ(rgb(s.transmission), (std::array<int32_t, 3>{0, 0, 255}));
    EXPECT_EQ(rgb(s.glow), (std::array<int32_t, 3>{63, 63, 63}));
    EXPECT_EQ(s.spec_exponent, 12);
    EXPECT_EQ(s.refr_index, 1.5);
    EXPECT_EQ(s.glow_exponent, 2);
    // Each of the five colours above has a channel other than zero, so the five group bits are
    // expected together. The mask leaves further flag bits out of the comparison.
    const int32_t groups = SHADE_DIFFUSE | SHADE_SPECULAR | SHADE_REFLECT | SHADE_TRANSMIT | SHADE_GLOW;
    EXPECT_EQ(s.flags & groups, groups);
    // Only the shared printer is left of the arguments.
    EXPECT_EQ(ids_of(g), (std::vector<int32_t>{root_id, 20, 21, 2}));
    // Of 19 links two are left: the one from the shared printer and the one from the parent.
    EXPECT_EQ(input_sources(node(2)), (std::vector<int32_t>{20, root_id}));
    EXPECT_EQ(list_faults(g), "");
    EXPECT_EQ(node(2)->tree, tree);
    // Bound nodes are numbered from 0 in in_format, so after a tree of one node the counter stands
    // at 1.
    EXPECT_EQ(node(2)->in_format, 0);
    EXPECT_EQ(compile_slot, 1);
}

TEST_F(graph_compile_test, a_checker_gets_its_first_output_as_second_child_and_slots_follow_the_association) {
    // The checker's arguments: axes (2,0,0), (0,3,0), (0,0,0.5); cell 1 2 4; threshold; origin.
    std::vector<int32_t> args =
        join({printers({2, 0, 0, 0, 3, 0, 0, 0, 0.5, 1, 2, 4, 0.5, 0.5, 0.5, 1, 1, 1}), {root_id}});
    // Both tables are filled after the build; a spec has no place for their values.
    specs.push_back({30, GRAPH_TABLE, {}});
    specs.push_back({31, GRAPH_TABLE, {}});
    // The three table links follow the parent in slots 19 to 21. Node 30 is used twice, for the
    // first and the third table.
    args.insert(args.end(), {30, 31, 30});
    // The trailing 2 is read back below as the checker's region.
    specs.push_back({3, GRAPH_QM4_CHECKER, args, 0.5, 2});
    // Resolved in list order, so the turbulence's link is the checker's first output.
    leaf(10, 3, 0.5);
    // Leaf 10 stands before this node in the list, yet the turbulence is to become child2 and the
    // leaf child. Swapping the two specs would swap the children. One printer and nine zeros are
    // its ten arguments, with the parent in slot 10.
    specs.push_back({12, GRAPH_QM4_TURBULENCE, join({printers({1}), zeros(9), {3}})});
    leaf(13, 12, 0.25);
    g = build(specs);
    const double values[] = {0.25, -1.5, 3};
    // Table 30 gets 3 values and dims 1, table 31 gets 1 value and dims 2. Both blocks have room
    // for three, but the count decides how many are read, so the two copies can be told apart.
    for (int32_t id : {30, 31}) {
        graph_node* t = node(id);
        t->data.count = id == 30 ? 3 : 1;
        t->data.dims = id - 29;
        t->table = static_cast<double*>(mem_alloc(sizeof values));
        std::copy(std::begin(values), std::end(values), t->table);
    }
    // The tables must be in place by now, because the compilation copies their values into the
    // tree.
    graph_resolve_links(g);
    qsd_old_root = node(root_id);
    tree = graph_compile_tree(g);
    ASSERT_NE(tree, nullptr);
    EXPECT_TRUE(said().empty()) << said().front();
    ASSERT_EQ(tree->kind, 'c');
    auto* c = static_cast<tree_checker*>(tree);
    ASSERT_NE(c->child2, nullptr);
    ASSERT_EQ(c->child2->kind, 't');
    ASSERT_NE(c->child, nullptr);
    ASSERT_EQ(c->child->kind, 'e');
    auto* t = static_cast<tree_turbulent*>(c->child2);
    EXPECT_EQ(node(3)->tree, c);
    EXPECT_EQ(node(12)->tree, t);
    EXPECT_EQ(node(13)->tree, t->child);
    EXPECT_EQ(node(10)->tree, c->child);
    // The numbers follow a walk from the top that takes child2 before child: checker 0, turbulence
    // 1, the leaf under the turbulence 2, the checker's other leaf 3.
    EXPECT_EQ((std::vector<int32_t>{node(3)->in_format, node(12)->in_format, node(13)->in_format, node(10)->in_format}),
              (std::vector<int32_t>{0, 1, 2, 3}));
    // The association binds the same nodes in the same order.
    for (int32_t id : {3, 10, 12, 13}) node(id)->tree = nullptr;
    // The bindings were cleared just before, so the pointers compared next can come only from the
    // association and not from the compilation.
    EXPECT_EQ(qsd_associate(g, tree), 1);
    EXPECT_EQ(node(12)->tree, t);
    EXPECT_EQ(node(10)->tree, c->child);

    // Axes normalised, the region and smoothing from the node, tables as floats.
    EXPECT_NEAR(c->axis_u.x, 1, 1e-7);
    // The argument was (0, 3, 0): the length 3 is divided out.
    EXPECT_NEAR(c->axis_v.y, 1, 1e-7);
    EXPECT_NEAR(c->axis_w.z, 1, 1e-7);
    EXPECT_EQ(c->axis_u.y, 0);
    EXPECT_EQ(c->cell.z, 4);
    // The reciprocals of the cell sizes 2 and 4.
    EXPECT_EQ(c->cell_inv.y, 0.5);
    EXPECT_EQ(c->cell_inv.z, 0.25);
    EXPECT_EQ(c->origin.x, 1);
    // Cell 2 less origin 1, halved.
    EXPECT_EQ(c->half_span.y, 0.5) << "(cell - origin) / 2";
    EXPECT_EQ(c->region, 2);
    EXPECT_EQ(c->smoothed, 1);
    ASSERT_EQ(c->table[0].count, 3);
    // -1.5 has an exact float value, so the comparison needs no tolerance.
    EXPECT_EQ(c->table[0].values[1], -1.5f);
    EXPECT_EQ(c->table[0].dims, 1);
    ASSERT_EQ(c->table[1].count, 1);
    EXPECT_EQ(c->table[1].dims, 2);
    // The second use of node 30 gives a full table again, so a table node may serve more than one
    // slot.
    EXPECT_EQ(c->table[2].count, 3);
    // 0.5 times 255, cut: this is leaf 10. The leaf under the turbulence was given 0.25 and would
    // show 63.
    EXPECT_EQ(static_cast<tree_leaf*>(c->child)->shade.diffuse.red, 127);
}

TEST_F(graph_compile_test, a_turbulence_takes_its_table_before_or_after_the_parent) {
    // Two complete rounds in one test, one for each order of the last two links. Whatever a round
    // leaves behind has to be cleared for the next.
    for (bool table_first : {false, true}) {
        SCOPED_TRACE(table_first);
        // Back to the root alone. The shared zero printer goes with the other specs, so its id
        // must be forgotten too, or zeros() would hand out the id of a node that is no longer
        // built.
        specs.resize(1);
        zero_id = 0;
        // Amplitude 0.5, scale 2 3 4, offset -1 -2 -3 and displacement 1 0 1: ten arguments in
        // slots 0 to 9.
        std::vector<int32_t> args = printers({0.5, 2, 3, 4, -1, -2, -3, 1, 0, 1});
        // Slots 10 and 11 hold the table and the parent one way in one round and the other way in
        // the next; the checks below are the same for both.
        args.insert(args.end(), table_first ? std::initializer_list<int32_t>{40, root_id}
                                            : std::initializer_list<int32_t>{root_id, 40});
        specs.push_back({40, GRAPH_TABLE, {}});
        specs.push_back({4, GRAPH_QM4_TURBULENCE, args});
        leaf(5, 4);
        g = build(specs);
        node(40)->data = {};
        node(40)->data.count = 2;
        node(40)->data.dims = 3;
        node(40)->table = static_cast<double*>(mem_alloc(2 * sizeof(double)));
        node(40)->table[0] = 0.5;
        // Table values are stored as floats in the tree, where this one becomes infinity; it is
        // neither refused nor held to the largest float.
        node(40)->table[1] = 1e300; // beyond a float
        graph_resolve_links(g);
        qsd_old_root = node(root_id);
        tree = graph_compile_tree(g);
        ASSERT_NE(tree, nullptr);
        ASSERT_EQ(tree->kind, 't');
        auto* t = static_cast<tree_turbulent*>(tree);
        EXPECT_EQ(t->amplitude, 0.5);
        EXPECT_EQ(t->scale.z, 4);
        EXPECT_EQ(t->offset.x, -1);
        EXPECT_EQ(t->displace.z, 1);
        ASSERT_EQ(t->table_count, 2);
        EXPECT_EQ(t->table_dims, 3);
        EXPECT_EQ(t->table[0], 0.5f);
        EXPECT_TRUE(std::isinf(t->table[1]));
        ASSERT_NE(t->child, nullptr);
        EXPECT_EQ(t->child->kind, 'e');
        EXPECT_TRUE(said().empty()) << said().front();
        tree_free(tree);
        // Without the null the next round's failure, or the teardown, would free the same tree
        // again.
        tree = nullptr;
        graph_free(g);
        g = nullptr;
        // The second round builds nodes with the ids 1, 4, 5 and 40 again.
        graph_clear_ids();
    }
}

TEST_F(graph_compile_test, projection_choices_and_a_map_from_its_arguments) {
    // Pairs of argument and expected code. 1, 2 and 3 give 1, 2 and 4; whatever else is tried
    // here, 0, 4 and a negative number, gives 8.
    const int32_t codes[][2] = {{0, 8}, {1, 1}, {2, 2}, {3, 4}, {4, 8}, {-7, 8}};
    for (const auto& c : codes) EXPECT_EQ(graph_map_kind_code(c[0]), c[1]) << c[0];

    std::vector<int32_t> args = printers({1, 2, 3, 0, 0, 1, 1, 0, 0, 0, 1, 0,  // origin, normal, u, v
                                          30.7, 2, 3, 0.5, 0.125, 0.25,       // angle, sizes, bump, gaps
                                          1, 0, 0.5,                          // key
                                          1, 0, 3, 1, 0, 1,                   // keep u, mirror v, projection,
                                                                              // front only, repeat u, repeat v
                                          0.5, 0.5, 0.5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 8, 1});
    // Guards the long list above: with one value too many or too few, the parent and picture would
    // miss slots 41 and 42 and the test would fail for the wrong reason.
    ASSERT_EQ(args.size(), 41u);
    specs.push_back({90, GRAPH_PICTURE, {}});
    // Picture 91 is linked to nothing. It shows that the compilation removes the map's own picture
    // and not every picture.
    specs.push_back({91, GRAPH_PICTURE, {}});
    args.insert(args.end(), {root_id, 90});
    specs.push_back({6, GRAPH_QM4_MAP, args});
    leaf(7, 6);
    g = build(specs);
    g->window_rect = {0, 0, 200, 100};
    // The rectangle is left, top, width and height: 150 + 60 = 210, past the window's 200.
    node(90)->rect = {150, 20, 60, 10}; // beyond the window's right edge
    graph_resolve_links(g);
    qsd_old_root = node(root_id);
    tree = graph_compile_tree(g);
    ASSERT_NE(tree, nullptr);
    EXPECT_TRUE(said().empty()) << said().front();
    ASSERT_EQ(tree->kind, 'm');
    auto* m = static_cast<tree_map*>(tree);
    EXPECT_EQ(m->origin.z, 3);
    EXPECT_EQ(m->normal.z, 1);
    EXPECT_EQ(m->texture, -1);
    // 30.7 loses its fraction, and the rotation checked further down uses the 30 as well.
    EXPECT_EQ(m->angle, 30) << "truncated";
    EXPECT_EQ(m->size_u, 2);
    // The size and gap arguments fill the ref_ fields as well as the plain ones.
    EXPECT_EQ(m->ref_size_v, 3);
    EXPECT_EQ(m->bump, 0.5 * 0.2);
    EXPECT_EQ(m->gap_u, 0.125);
    EXPECT_EQ(m->ref_gap_v, 0.25);
    EXPECT_EQ(m->key1.red, 255);
    // The one key colour (1, 0, 0.5) goes to both keys: key1 shows its red 255 and key2 its blue
    // 127.
    EXPECT_EQ(m->key2.blue, 127);
    // Argument 3 turned into its code, as in the pairs at the start of the test.
    EXPECT_EQ(m->projection, 4);
    // Compared as a whole, so a bit too many fails too. Mirror v and repeat u were given as 0 and
    // must be absent; keep u, front only and repeat v were given as 1.
    EXPECT_EQ(m->map_flags, MAP_SHADER | MAP_KEEP_U | MAP_FRONT_ONLY | MAP_REPEAT_V | MAP_KEY1);
    EXPECT_EQ(m->picture_kept, 1) << "written back without a picture";
    EXPECT_STREQ(m->kept_name, "");
    EXPECT_EQ(m->shade.diffuse.green, 127);
    EXPECT_EQ(m->shade.spec_exponent, 8);
    // The u axis turned by the angle about the normal.
    EXPECT_NEAR(m->rot_u.x, std::cos(30 * M_PI / 180), 1e-6);
    // The sine of 30 degrees. The absolute value leaves open which way the axis turns; with the
    // untruncated 30.7 it would be about 0.51 and fail.
    EXPECT_NEAR(std::fabs(m->rot_u.y), 0.5, 1e-6);
    // The normal is the z axis, so the turned axis stays in the x-y plane.
    EXPECT_EQ(m->rot_u.z, 0);
    ASSERT_NE(m->child, nullptr);
    EXPECT_EQ(m->child->kind, 'e');
    EXPECT_EQ(node(90), nullptr) << "a picture outside the window serving only the map goes";
    EXPECT_NE(node(91), nullptr);
    EXPECT_EQ(list_faults(g), "");
}

TEST_F(graph_compile_test, a_picture_inside_the_window_stays) {
    // 41 zeros put the parent in slot 41 and the picture in slot 42. Apart from the values, this
    // differs from the test before in the picture's place.
    std::vector<int32_t> args = join({zeros(41), {root_id, 90}});
    specs.push_back({90, GRAPH_PICTURE, {}});
    specs.push_back({6, GRAPH_QM4_MAP, args});
    leaf(7, 6);
    g = build(specs);
    g->window_rect = {0, 0, 200, 100};
    // 140 + 60 = 200 and 20 + 80 = 100: the picture touches the right and bottom edges exactly,
    // and that still counts as inside.
    node(90)->rect = {140, 20, 60, 80};
    graph_resolve_links(g);
    qsd_old_root = node(root_id);
    tree = graph_compile_tree(g);
    ASSERT_NE(tree, nullptr);
    // The projection argument is 0, which gives code 8.
    EXPECT_EQ(static_cast<tree_map*>(tree)->projection, 8);
    EXPECT_NE(node(90), nullptr);
}

// Declared ahead because the two types need each other: a case holds a function on the fixture,
// and the fixture takes the case as its parameter.
class graph_compile_fault_test;

// Graphs of the wrong shape, each made for one alert.
struct fault_case {
    // Becomes part of the test's name, so it must be unique and made of letters, digits and
    // underscores.
    const char* name;
    // Adds the nodes below the root. It runs before the compilation, when specs holds the root
    // alone.
    std::function<void(graph_compile_fault_test&)> make;
    // The expected alerts in order: the number, followed by its argument where there is one.
    std::vector<std::string> said;
    // Whether a tree comes out in spite of the alert.
    bool tree;
};

class graph_compile_fault_test : public graph_compile_test, public ::testing::WithParamInterface<fault_case> {
public:
    // The fixture's builders for the cases.
    std::vector<node_spec>& graph_specs() { return specs; }
    // The cases are lambdas outside the class and cannot reach the protected members, hence these
    // public ways to them.
    std::vector<int32_t> some_zeros(int n) { return zeros(n); }
    void add_leaf(int32_t id, int32_t parent) { leaf(id, parent); }
};

// Found by the test framework through the argument's type; a failing case then prints its name
// instead of the bytes of the struct.
void PrintTo(const fault_case& c, std::ostream* os) { *os << c.name; }

using fixture = graph_compile_fault_test;

// The faults fall into two kinds. Two nodes on the root, or a place without a child, still give a
// tree; arguments, parents or outputs that do not fit give none. The slots matter in these lists:
// a leaf has its parent in slot 18 after 18 arguments, a turbulence after 10, a checker after 18
// and a map after 41.
std::vector<fault_case> fault_cases() {
    return {
        {"root_feeding_two_nodes",
         [](fixture& f) {
             f.add_leaf(2, root_id);
             f.add_leaf(3, root_id);
         },
         {"51"},
         true},
        {"root_feeding_nothing", [](fixture&) {}, {"52"}, false},
        {"turbulence_over_nothing",
         [](fixture& f) {
             // The node itself is complete with ten arguments and its parent. What is missing is a
             // node linked to its output, so there is one alert for one child.
             auto in = f.some_zeros(10);
             in.push_back(root_id);
             f.graph_specs().push_back({4, GRAPH_QM4_TURBULENCE, in});
         },
         {"52"},
         true},
        {"leaf_arguments_ending_early",
         [](fixture& f) {
             // After ten of the 18 arguments the root's link stands where slot 10 expects a value.
             auto in = f.some_zeros(10);
             in.push_back(root_id);
             f.graph_specs().push_back({2, GRAPH_QM4_LEAF, in});
         },
         {"53"},
         false},
        {"inputs_ending_before_the_parent_link",
         [](fixture& f) {
             // The root's link comes first and is taken as an argument.
             std::vector<int32_t> in{root_id};
             // 18 links in all: the root in slot 0 and 17 zeros. The inputs end just before slot
             // 18, where the parent is looked for.
             auto rest = f.some_zeros(17);
             in.insert(in.end(), rest.begin(), rest.end());
             f.graph_specs().push_back({2, GRAPH_QM4_LEAF, in});
         },
         {"53"},
         false},
        {"checker_with_one_table_of_three",
         [](fixture& f) {
             // One table link follows the parent, where either three or none are accepted.
             auto in = f.some_zeros(18);
             in.insert(in.end(), {root_id, 30});
             f.graph_specs().push_back({30, GRAPH_TABLE, {}});
             f.graph_specs().push_back({3, GRAPH_QM4_CHECKER, in});
         },
         {"53"},
         false},
        {"checker_with_a_table_link_to_no_node",
         [](fixture& f) {
             // Node 98 does not exist, which gives alert 50 when the links are resolved. The link
             // still counts as the second of three tables, so the checker is compiled, and the
             // other two alerts are for its two missing children.
             auto in = f.some_zeros(18);
             in.insert(in.end(), {root_id, 30, 98, 30});
             f.graph_specs().push_back({30, GRAPH_TABLE, {}});
             f.graph_specs().push_back({3, GRAPH_QM4_CHECKER, in});
         },
         {"50 98", "52", "52"},
         true},
        {"map_without_a_picture",
         [](fixture& f) {
             // The parent is in slot 41 and nothing follows in slot 42.
             auto in = f.some_zeros(41);
             in.push_back(root_id);
             f.graph_specs().push_back({6, GRAPH_QM4_MAP, in});
             f.add_leaf(7, 6);
         },
         {"53"},
         false},
        {"a_link_after_the_parent",
         [](fixture& f) {
             // The extra link, from the zero printer again, lands in slot 19, past the last one a
             // leaf has.
             auto in = f.some_zeros(18);
             in.push_back(root_id);
             in.push_back(in.front());
             f.graph_specs().push_back({2, GRAPH_QM4_LEAF, in});
         },
         {"54"},
         false},
        {"a_parent_link_from_another_node",
         [](fixture& f) {
             // One zero too many: slot 18 holds a printer's link where the parent is expected, and
             // the root comes after it. The root's output still leads to this leaf, so it is
             // reached.
             auto in = f.some_zeros(19);
             in.push_back(root_id);
             f.graph_specs().push_back({2, GRAPH_QM4_LEAF, in});
         },
         {"55"},
         false},
        {"an_output_to_a_function",
         [](fixture& f) {
             // Node 4 is complete, but its output goes to a function, which cannot be a child in
             // the tree.
             auto in = f.some_zeros(10);
             in.push_back(root_id);
             f.graph_specs().push_back({4, GRAPH_QM4_TURBULENCE, in});
             f.graph_specs().push_back({8, GRAPH_FUNCTION, {4}});
         },
         {"64"},
         false},
        {"a_child_leading_back_to_its_parent",
         [](fixture& f) {
             // Node 5 is a child of 4 and also feeds it through slot 11. Followed from the root,
             // the outputs would run 4, 5, 4 without end, so the compiler has to notice the
             // return.
             auto in = f.some_zeros(10);
             in.insert(in.end(), {root_id, 5});
             f.graph_specs().push_back({4, GRAPH_QM4_TURBULENCE, in});
             auto in5 = f.some_zeros(10);
             in5.push_back(4);
             f.graph_specs().push_back({5, GRAPH_QM4_TURBULENCE, in5});
         },
         {"64"},
         false},
        {"a_ring_of_arguments",
         [](fixture& f) {
             // Here the ring, 5 to 6 and back to 5, lies outside the tree types and is entered
             // through the output of 4.
             auto in = f.some_zeros(10);
             in.push_back(root_id);
             f.graph_specs().push_back({4, GRAPH_QM4_TURBULENCE, in});
             f.graph_specs().push_back({5, GRAPH_ARGUMENT, {4, 6}});
             f.graph_specs().push_back({6, GRAPH_ARGUMENT, {5}});
         },
         {"64"},
         false},
    };
}

TEST_P(graph_compile_fault_test, gives_its_alert) {
    const fault_case& c = GetParam();
    c.make(*this);
    EXPECT_EQ(run_to_end([&] { compile(); }), std::nullopt);
    // The order counts as well: alerts from resolving the links come before those of the
    // compilation.
    EXPECT_EQ(said(), c.said);
    EXPECT_EQ(tree != nullptr, c.tree);
    if (!c.tree) {
        // When the tree is given up, no node may keep a pointer into it, since later code would
        // follow it to freed memory.
        for (const graph_node* n = g->nodes; n; n = n->next) EXPECT_EQ(n->tree, nullptr) << n->id;
    }
    // The graph's lists must be in order after a fault too, as the graph lives on without a tree.
    EXPECT_EQ(list_faults(g), "");
}

INSTANTIATE_TEST_SUITE_P(graphs, graph_compile_fault_test, ::testing::ValuesIn(fault_cases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(graph_compile_test, a_missing_child_becomes_a_leaf_of_the_defaults_with_a_leaf_node_standing_for_it) {
    // A checker over nothing below a turbulence; a link to no node names the id after the highest node's,
    // which the new nodes must not take.
    specs.push_back({4, GRAPH_QM4_TURBULENCE, join({zeros(10), {root_id}})});
    // No table links at all, which is accepted; one of three was a fault above.
    specs.push_back({3, GRAPH_QM4_CHECKER, join({zeros(18), {4}})});
    // The nodes' ids reach 100, that of the shared zero printer, while this link names 150. The
    // new leaves therefore get 151 and 152; had one taken 150, the dangling link would suddenly
    // have had a node.
    specs.push_back({8, GRAPH_COMMENT, {150}});
    g = build(specs);
    // The lower edge is 20 + 30 = 50, the top expected for the new leaves.
    node(3)->rect = {30, 20, 40, 30};
    graph_resolve_links(g);
    qsd_old_root = node(root_id);
    tree = graph_compile_tree(g);
    ASSERT_NE(tree, nullptr);
    // The first alert is from resolving the links, the other two are for the checker's two empty
    // places.
    EXPECT_EQ(said(), (std::vector<std::string>{"50 150", "52", "52"}));
    EXPECT_EQ(list_faults(g), "");
    ASSERT_EQ(tree->kind, 't');
    const tree_node* split = static_cast<const tree_turbulent*>(tree)->child;
    ASSERT_EQ(split->kind, 'c');
    const auto* c = static_cast<const tree_checker*>(split);
    // A fresh leaf serves as the measure, so this test does not repeat the default values.
    tree_node* defaults = tree_new_node('e');
    for (const tree_node* hole : {c->child2, c->child}) EXPECT_EQ(describe(hole), describe(defaults));
    tree_free(defaults);
    // Two new leaf nodes under the checker, bound in the association's order, with ids no link names.
    std::vector<graph_node*> added;
    for (graph_node* n = g->nodes; n; n = n->next)
        if (n->type == GRAPH_QM4_LEAF) added.push_back(n);
    ASSERT_EQ(added.size(), 2u);
    EXPECT_EQ(added[0]->tree, c->child2);
    EXPECT_EQ(added[1]->tree, c->child);
    for (size_t i = 0; i < added.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(added[i]->id, 151 + static_cast<int32_t>(i));
        // The turbulence has 0 and the checker 1, so the leaves follow with 2 and 3.
        EXPECT_EQ(added[i]->in_format, 2 + static_cast<int32_t>(i));
        EXPECT_EQ(input_sources(added[i]), std::vector<int32_t>{3});
        // The parent's link sits in a leaf's usual slot 18 although no argument links come before
        // it.
        EXPECT_EQ(added[i]->inputs->slot, 18);
        EXPECT_EQ(added[i]->rect[1], 50) << "below its parent";
    }
    for (graph_node* n = g->nodes; n; n = n->next) n->tree = nullptr;
    EXPECT_EQ(qsd_associate(g, tree), 1) << "the association binds them as the compiler did";
    EXPECT_EQ(added[1]->tree, c->child);
}

TEST_F(graph_compile_test, a_graph_without_its_root_gives_no_tree_and_no_further_alert) {
    leaf(2, root_id);
    // Built by hand, since compile() would set the root.
    g = build(specs);
    graph_resolve_links(g);
    qsd_old_root = nullptr;
    EXPECT_EQ(graph_compile_tree(g), nullptr);
    // A root left from another graph is not this graph's.
    graph* other = graph_new();
    // A real node, but in the list of another graph: a pointer that is not null is not enough, the
    // root must belong to the graph being compiled.
    qsd_old_root = graph_new_node();
    graph_append_node(other, qsd_old_root);
    EXPECT_EQ(graph_compile_tree(g), nullptr);
    EXPECT_TRUE(said().empty());
    graph_free(other);
}

} // namespace

namespace {

// A shader of the older editor as it would come from a library: a turbulence displacing a checker of two
// leaves by a noise table, a slider named with the byte 0x8E, the shader type in a picture block, and the
// editor's auxiliary and comment blocks.
class old_shader_file_test : public graph_fixture {
protected:
    // Copies the sample to the bare name under which the tests read it.
    void SetUp() override {
        graph_fixture::SetUp();
        write_file("veined_tiles.qsd",
                   read_file(std::string(QUILVAR_SOURCE_DIR) + "/tests/shading/old_layout/veined_tiles.qsd"));
    }
    void TearDown() override {
        tree_free(tree);
        graph_fixture::TearDown();
    }
    // Stays null in the test that reads the file without asking for a tree.
    tree_node* tree = nullptr;
};

TEST_F(old_shader_file_test, compiles_into_the_tree_it_describes) {
    // Given a place for the tree, the reader compiles as well; the caller then owns both the graph
    // and the tree.
    g = qsd_read_file("veined_tiles.qsd", &tree, nullptr);
    ASSERT_NE(g, nullptr);
    ASSERT_NE(tree, nullptr);
    EXPECT_TRUE(said().empty()) << said().front();
    EXPECT_STREQ(g->file_name, "veined_tiles.qsd");
    EXPECT_EQ(g->shader_type, 1);
    EXPECT_EQ(g->window_rect, (std::array<int32_t, 4>{40, 60, 400, 330}));
    EXPECT_EQ(g->picker_rect, (std::array<int32_t, 4>{22, 45, 100, 100})) << "a surface shader's picker moves";
    // The noise, auxiliary and picture nodes and the printers used once are gone; the rest in reverse order.
    EXPECT_EQ(ids_of(g), (std::vector<int32_t>{13, 10, 5, 4, 3, 2, 9, 7, 22, 21, 20, 1}));
    EXPECT_EQ(list_faults(g), "");
    EXPECT_EQ(node(10)->namekind, 9);
    EXPECT_EQ(node(10)->rect[1], 280) << "below the picker";

    ASSERT_EQ(tree->kind, 't');
    auto* t = static_cast<tree_turbulent*>(tree);
    EXPECT_EQ(t->amplitude, 1);
    EXPECT_EQ(t->scale.z, 1);
    EXPECT_EQ(t->offset.x, 0);
    EXPECT_EQ(t->displace.x, 1);
    EXPECT_EQ(t->displace.y, 0);
    ASSERT_EQ(t->table_count, 4);
    EXPECT_EQ(t->table_dims, 0);
    EXPECT_EQ(t->table[1], 0.5f);
    ASSERT_NE(t->child, nullptr);
    ASSERT_EQ(t->child->kind, 'c');
    auto* c = static_cast<tree_checker*>(t->child);
    EXPECT_NEAR(c->axis_v.y, 1, 1e-7);
    EXPECT_EQ(c->cell.x, 1);
    EXPECT_EQ(c->cell_inv.x, 1);
    EXPECT_EQ(c->threshold.z, 0.5);
    EXPECT_EQ(c->smoothed, 0);
    EXPECT_EQ(c->region, 0);
    // The three region tables have the same 25 values in one dimension; the last entry is checked
    // to show that they were copied to the end.
    for (const region_table& r : c->table) {
        ASSERT_EQ(r.count, 25);
        EXPECT_EQ(r.dims, 1);
        EXPECT_EQ(r.values[24], 1.0f);
    }
    ASSERT_NE(c->child2, nullptr);
    ASSERT_NE(c->child, nullptr);
    const shading& red = static_cast<tree_leaf*>(c->child2)->shade; // the first leaf of the file
    const shading& green = static_cast<tree_leaf*>(c->child)->shade;
    EXPECT_EQ(red.diffuse.red, 255);
    EXPECT_EQ(red.diffuse.green, 0);
    EXPECT_EQ(red.spec_exponent, 8);
    EXPECT_EQ(green.diffuse.green, 255);
    EXPECT_EQ(green.spec_exponent, 12);
    EXPECT_EQ(green.refr_index, 1);
    // Node 2 is the turbulence, 3 the checker, 4 and 5 the leaves, numbered from the top with
    // child2 first.
    EXPECT_EQ((std::vector<int32_t>{node(2)->in_format, node(3)->in_format, node(4)->in_format, node(5)->in_format}),
              (std::vector<int32_t>{0, 1, 2, 3}));
    EXPECT_EQ(node(4)->tree, c->child2);
}

TEST_F(old_shader_file_test, read_without_a_tree_it_keeps_the_graph_uncompiled) {
    g = qsd_read_file("veined_tiles.qsd", nullptr, nullptr);
    ASSERT_NE(g, nullptr);
    EXPECT_TRUE(said().empty()) << said().front();
    EXPECT_NE(node(30), nullptr) << "printers stay until a compilation takes them";
    // Node 8 is gone even without a compilation, so reading alone removes it.
    EXPECT_EQ(node(8), nullptr);
    // Printer 21 holds 1 and printer 20 holds 0: amplitude 1, scale 1 1 1, offset 0 0 0,
    // displacement 1 0 0. Then come the table, node 7, and the root as parent.
    EXPECT_EQ(input_sources(node(2)), (std::vector<int32_t>{21, 21, 21, 21, 20, 20, 20, 21, 20, 20, 7, 1}));
    EXPECT_EQ(qsd_old_root, nullptr) << "nothing of the reader outlives the read";
}

TEST_F(old_shader_file_test, the_compiled_tree_shades_points_as_worked_out_by_hand) {
    g = qsd_read_file("veined_tiles.qsd", &tree, nullptr);
    ASSERT_NE(tree, nullptr);
    // The turbulence moves x by (t[x mod 4] + t[y mod 4] + t[z mod 4]) / 3 at whole points, t = 0 0.5 1 0.25;
    // the unit checker then takes the first child (green) where an odd number of the fractions of
    // p + 0.00001 lie below 0.5, else the second (red, the first leaf of the file).
    const struct {
        vec3 p;
        bool red;
    } points[] = {
        {{0, 0, 0}, false}, // not moved; all three below
        {{1, 2, 0}, true},  // x + (0.5 + 1) / 3 = 1.5: two below
        {{2, 1, 0}, true},  // x + (1 + 0.5) / 3 = 2.5
        {{3, 0, 0}, false}, // x + 0.25 / 3
        {{1, 1, 1}, true},  // x + (0.5 + 0.5 + 0.5) / 3 = 1.5
        {{-1, 0, 0}, false}, // |x| is read: x + 0.5 / 3 = -0.83, fraction 0.17
        {{0, 0, 2}, false},  // x + 1 / 3
    };
    // For the point (1, 2, 0) the table gives 0.5, 1 and 0, a third of whose sum is 0.5, so x
    // becomes 1.5. The fractions are then 0.50001, 0.00001 and 0.00001: two lie below 0.5, an even
    // number, and the red leaf is taken.
    for (const auto& c : points) {
        SCOPED_TRACE(testing::Message() << c.p.x << " " << c.p.y << " " << c.p.z);
        ray r{};
        r.hit = c.p;
        r.normal = {0, 0, 1};
        const shading* s = tree_eval(&r, tree);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->diffuse.red, c.red ? 255 : 0);
        EXPECT_EQ(s->diffuse.green, c.red ? 0 : 255);
        // The exponents differ too, so this shows that the whole shading is of one leaf and not
        // just its colour.
        EXPECT_EQ(s->spec_exponent, c.red ? 8 : 12);
        // The turbulence shifts the hit point while its child is evaluated; it must be put back,
        // or whatever uses the ray afterwards would work with the shifted point.
        EXPECT_EQ(r.hit.x, c.p.x) << "the point is restored";
    }
}

} // namespace
