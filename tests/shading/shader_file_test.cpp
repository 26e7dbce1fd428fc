// Shader files in the current layout: the header, the node blocks with their links and type data, the
// tree after them, and the files that give no graph.
#include "shading/shader_file.h"

#include <vector>

#include "../scene/scene_fixture.h"
#include "core/text_scanner.h"
#include "scene/shader_attach.h"
#include "shading/graph.h"
#include "shading/texture_tree.h"

namespace {

class shader_file_test : public scene_fixture {
protected:
    void TearDown() override {
        graph_free(g);
        tree_free(tree);
        scene_fixture::TearDown();
    }
    graph* g = nullptr;
    tree_node* tree = nullptr;
};

// A colour, a table and two tree nodes (a map over a leaf); the leaf takes the colour and the table, and
// one slot of the map is empty.
const char* const layout = R"(!# a test shader
"tiles" "Tiles and joints"
10 20 300 200
22 45 80 80
0.5 1.0 2.0
1
> 3 1 0 1 "joint"
   5 5 40 20
    0
   0 1
   -1 -1
   0.5
   200 180 160
> 4 10 0 0
   5 30 40 20
    0
   0 0
   -1 -1
   0
   0 1
   1 3
   0.1 0.2 0.3
> 7 53 0 0
   60 5 40 20
    3 3 -1 4
   0 0
   -1 -1
   0
> 8 50 0 0
   60 30 40 20
    2 3 4
   1 0
   2 -1
   1
!#
m "tile.tga"  0 0 0  0 1 0  1 0 0  0 0 1  0  100 100  0  0 0  N  N  C 0 0 0 N 0 0 0 N N  Y  N  P  N  90 90 90  V 0.25   0 0 0  0 0 0  0 0 0  6
     e 100 100 100  0 0 0  0 0 0  0 0 0  6 1
)";

} // namespace

TEST_F(shader_file_test, the_current_layout_gives_the_graph_and_collects_the_tree_maps) {
    write_file("tiles.qsd", layout);
    g = qsd_read_file("tiles.qsd", nullptr, nullptr);
    ASSERT_NE(g, nullptr);
    EXPECT_STREQ(g->name, "tiles");
    EXPECT_STREQ(g->label, "Tiles and joints");
    EXPECT_STREQ(g->file_name, "tiles.qsd");
    EXPECT_EQ(g->window_rect, (std::array<int32_t, 4>{10, 20, 300, 200}));
    EXPECT_EQ(g->picker_rect, (std::array<int32_t, 4>{22, 45, 80, 80}));
    EXPECT_EQ(g->reals, (std::array<double, 3>{0.5, 1.0, 2.0}));
    EXPECT_EQ(g->shader_type, 1);

    std::vector<graph_node*> nodes;
    for (graph_node* n = g->nodes; n; n = n->next) nodes.push_back(n);
    ASSERT_EQ(nodes.size(), 4u);
    graph_node *colour = nodes[0], *table = nodes[1], *map = nodes[2], *leaf = nodes[3];
    EXPECT_STREQ(colour->name, "joint");
    EXPECT_EQ(colour->data.channels, (std::array<int32_t, 3>{200, 180, 160}));
    EXPECT_EQ(colour->value, 0.5);
    EXPECT_EQ(colour->out_format, 1);
    EXPECT_EQ(table->data.count, 3);
    EXPECT_EQ(table->table[2], 0.3);
    EXPECT_EQ(leaf->pictures, (std::array<int32_t, 2>{2, -1}));
    // Links keep their slots; an empty slot makes no link.
    ASSERT_NE(map->inputs, nullptr);
    EXPECT_EQ(map->inputs->slot, 0);
    EXPECT_EQ(map->inputs->source, colour);
    ASSERT_NE(map->inputs->next_in, nullptr);
    EXPECT_EQ(map->inputs->next_in->slot, 2);
    EXPECT_EQ(map->inputs->next_in->source, table);
    EXPECT_EQ(leaf->inputs->next_in->source, table);
    // The table's outputs, newest resolved first.
    EXPECT_EQ(table->outputs->owner, leaf);
    EXPECT_EQ(table->outputs->next_out->owner, map);
    // Without a tree asked for, the tree is skipped and its map names collected.
    EXPECT_EQ(shader_map_names.count, 1);
    EXPECT_EQ(shader_map_names.names[0], "tile.tga");
    EXPECT_EQ(map->tree, nullptr);
    EXPECT_TRUE(alerts().empty());
}

TEST_F(shader_file_test, with_a_tree_asked_for_the_tree_is_read_and_bound) {
    write_file("tiles.qsd", layout);
    g = qsd_read_file("tiles.qsd", &tree, nullptr);
    ASSERT_NE(g, nullptr);
    ASSERT_NE(tree, nullptr);
    ASSERT_EQ(tree->kind, 'm');
    const auto* m = static_cast<const tree_map*>(tree);
    EXPECT_NE(m->map_flags & MAP_SHADER, 0) << "every map of a shader file is the shader's";
    EXPECT_EQ(g->nodes->next->next->tree, tree);
    EXPECT_EQ(g->nodes->next->next->next->tree, m->child);
    EXPECT_EQ(tree_from_shader_file, 0);
}

TEST_F(shader_file_test, files_that_give_no_graph) {
    const struct {
        const char* text;
        std::vector<int> alerts;
        bool tree;
    } cases[] = {
        {"!# no nodes\n\"a\" \"b\"\n0 0 1 1\n0 0 1 1\n0 1 0\n1\n!#\ne 1 1 1 0 0 0 0 0 0 0 0 0 6 1\n", {}, false},
        {"!# the tree only\n!#\ne 1 1 1 0 0 0 0 0 0 0 0 0 6 1\n", {}, true},
        {"!# nodes without a tree\n\"a\" \"b\"\n0 0 1 1\n0 0 1 1\n0 1 0\n1\n> 1 50 0 0\n 0 0 1 1\n 0\n 0 0\n -1 -1\n 0\n",
         {},
         false},
        // A node of id 1000 is kept but cannot be found; the link to it reports its missing source.
        {"!# ids\n\"a\" \"b\"\n0 0 1 1\n0 0 1 1\n0 1 0\n1\n> 1000 8 0 0\n 0 0 1 1\n 0\n 0 0\n -1 -1\n 0\n"
         "> 1 50 0 0\n 0 0 1 1\n 1 1000\n 0 0\n -1 -1\n 0\n",
         {46, 50},
         false},
        // A node with a billion slots is no shader file: the read stops with its alert.
        {"!# slots\n\"a\" \"b\"\n0 0 1 1\n0 0 1 1\n0 1 0\n1\n> 1 50 0 0\n 0 0 1 1\n 1000000000 1 2\n", {24}, false},
        {"!# a table longer than the file\n\"a\" \"b\"\n0 0 1 1\n0 0 1 1\n0 1 0\n1\n> 1 10 0 0\n 0 0 1 1\n 0\n 0 0\n"
         " -1 -1\n 0\n 0 1\n 1 99999999\n 0.5\n",
         {24},
         false},
        {"an older layout\n", {}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        alerts().clear();
        write_file("s.qsd", c.text);
        EXPECT_EQ(qsd_read_file("s.qsd", &tree, nullptr), nullptr);
        EXPECT_EQ(alerts(), c.alerts);
        EXPECT_EQ(tree != nullptr, c.tree);
        tree_free(tree);
        tree = nullptr;
        EXPECT_EQ(tree_from_shader_file, 0);
    }
    alerts().clear();
    EXPECT_EQ(qsd_read_file("none.qsd", nullptr, nullptr), nullptr);
    EXPECT_EQ(alerts(), std::vector<int>{10});
}

TEST_F(shader_file_test, association_binds_in_walk_order_and_refuses_a_graph_that_does_not_fit) {
    write_file("t.txt", "c 0 0 0  1 0 0  0 1 0  0 0 1  1 1 1  0 0 0\n"
                        "     e 1 1 1 0 0 0 0 0 0 0 0 0 6 1\n"
                        "     t 0 0 0 1 1 1 1 1 1 0.5\n"
                        "          e 2 2 2 0 0 0 0 0 0 0 0 0 6 1\n");
    ASSERT_TRUE(scan_guarded([&] {
        ASSERT_TRUE(scan_open_file("t.txt"));
        scan_end_ok = 1;
        tree = db_read_tree();
    }));
    ASSERT_NE(tree, nullptr);
    auto* c = static_cast<tree_checker*>(tree);
    auto* t = static_cast<tree_turbulent*>(c->child2);
    g = graph_new();
    const int32_t types[] = {GRAPH_QM4_CHECKER, GRAPH_QM4_TURBULENCE, GRAPH_QM4_LEAF, GRAPH_QM4_LEAF};
    std::vector<graph_node*> nodes;
    for (int32_t i = 0; i < 4; ++i) {
        graph_node* n = graph_new_node();
        n->type = types[i];
        n->in_format = i;
        graph_append_node(g, n);
        nodes.push_back(n);
    }
    // The split, then its second subtree, then its first.
    EXPECT_EQ(qsd_associate(g, tree), 1);
    EXPECT_EQ(nodes[0]->tree, tree);
    EXPECT_EQ(nodes[1]->tree, t);
    EXPECT_EQ(nodes[2]->tree, t->child);
    EXPECT_EQ(nodes[3]->tree, c->child);
    // A slot used twice, a slot beyond the table, and a kind the tree does not have there.
    for (int32_t slot : {0, 40}) {
        nodes[3]->in_format = slot;
        EXPECT_EQ(qsd_associate(g, tree), 0) << slot;
    }
    nodes[3]->in_format = 3;
    nodes[1]->type = GRAPH_QM4_LEAF;
    EXPECT_EQ(qsd_associate(g, tree), 0);
}
