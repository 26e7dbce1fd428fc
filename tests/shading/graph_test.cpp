// Shader-graph records: the pools, resolving links by id, and unlinking and removal keeping every list
// consistent.
#include "shading/graph.h"

#include "graph_fixture.h"

namespace {

using graph_test = graph_fixture;

// The counts are exact, so no node may be out when the test starts. A request that finds no free
// record adds a whole block, so the node after the first 50 raises block_count to 2.
TEST_F(graph_test, pools_grow_by_blocks_and_reuse_the_last_record_freed_first) {
    std::vector<graph_node*> nodes;
    for (int i = 0; i < graph_node_block; ++i) nodes.push_back(graph_new_node());
    EXPECT_EQ(graph_node_pool.block_count, 1);
    nodes.push_back(graph_new_node());
    EXPECT_EQ(graph_node_pool.block_count, 2) << "the 51st node comes from a second block";
    EXPECT_EQ(graph_node_pool.taken, graph_node_block + 1);

    std::vector<graph_link*> links;
    // The bound is inclusive, so one link more than a block holds is taken, which forces a second
    // block.
    for (int i = 0; i <= graph_link_block; ++i) links.push_back(graph_new_link());
    EXPECT_EQ(graph_link_pool.block_count, 2);

    graph_node* a = nodes[3];
    graph_node* b = nodes[graph_node_block];
    a->id = 12;
    a->value = 2.5;
    a->rect = {1, 2, 3, 4};
    // Record a lies in the first block and b is the only node taken from the second. Freed as a,
    // b, they come back as b, a: the free records form a stack that spans the blocks.
    graph_free_node(nullptr, a);
    graph_free_node(nullptr, b);
    graph_node* again = graph_new_node();
    EXPECT_EQ(again, b);
    EXPECT_EQ(graph_new_node(), a);
    // A reused record is new again.
    EXPECT_EQ(a->id, 0);
    EXPECT_EQ(a->value, 0.0);
    EXPECT_EQ(a->rect, (std::array<int32_t, 4>{0, 0, 0, 0}));
    EXPECT_EQ(a->stamp, -1);
    EXPECT_EQ(a->pictures, (std::array<int32_t, 2>{-1, -1}));
    EXPECT_EQ(a->next, nullptr);

    graph_link* l = links[7];
    l->source_id = 9;
    graph_node* owner = graph_new_node();
    // The link has a source id but no source pointer, so it is on no outputs list and can be freed
    // through its owner alone.
    owner->inputs = l;
    graph_free_node(nullptr, owner); // its input goes back to the pool with it
    EXPECT_EQ(graph_new_link(), l);
    EXPECT_EQ(l->source_id, 0);
    EXPECT_EQ(l->stamp, -1);
    EXPECT_EQ(graph_node_pool.block_count, 2) << "blocks are kept";
}

TEST_F(graph_test, resolving_reports_each_link_to_a_missing_id_and_builds_outputs_in_reverse) {
    // Node 3 takes 1 twice and 7, which no node has; node 4 takes 1 after it.
    g = build({{1, GRAPH_PRINTER, {}}, {3, GRAPH_FUNCTION, {1, 7, 1, 7}}, {4, GRAPH_QM4_LEAF, {1}}});
    // The result is a flag, not a count: two links fail and it is still 1. Resolving goes on after
    // a failure, since slot 2 follows the first missing id and is resolved.
    EXPECT_EQ(graph_resolve_links(g), 1);
    EXPECT_EQ(said(), (std::vector<std::string>{"50 7", "50 7"}));
    EXPECT_EQ(input_sources(node(3)), (std::vector<int32_t>{1, -1, 1, -1}));
    // Newest resolved first: node 4's link, then node 3's second and first.
    std::vector<int32_t> slots;
    // Each number is the owner's id times ten plus the slot, so 32 is node 3's slot 2. A resolved
    // link goes to the head of its source's outputs.
    for (const graph_link* l = node(1)->outputs; l; l = l->next_out) slots.push_back(l->owner->id * 10 + l->slot);
    EXPECT_EQ(slots, (std::vector<int32_t>{40, 32, 30}));
    EXPECT_EQ(list_faults(g), "");

    EXPECT_EQ(graph_resolve_links(nullptr), 0);
    graph* empty = graph_new();
    EXPECT_EQ(graph_resolve_links(empty), 0);
    graph_free(empty);
}

TEST_F(graph_test, unlinking_and_removal_keep_every_list_consistent) {
    // Two printers feed a function and a leaf; the function feeds the leaf; a table feeds the function.
    g = build({{1, GRAPH_PRINTER, {}},
               {2, GRAPH_PRINTER, {}},
               {5, GRAPH_TABLE, {}},
               {3, GRAPH_FUNCTION, {1, 2, 5}},
               {4, GRAPH_QM4_LEAF, {3, 1, 2}}});
    node(5)->table = static_cast<double*>(mem_alloc(sizeof(double) * 2));
    graph_resolve_links(g);
    ASSERT_EQ(list_faults(g), "");

    EXPECT_EQ(graph_unlink_link(node(3)->inputs->next_in), 0); // 3's input from 2
    EXPECT_EQ(list_faults(g), "");
    EXPECT_EQ(input_sources(node(3)), (std::vector<int32_t>{1, 5}));
    EXPECT_EQ(output_owners(node(2)), (std::vector<int32_t>{4}));

    graph_node* function = node(3);
    // The node's links go with it on both sides: those from 1 and 5 leave these nodes' outputs,
    // and the one into slot 0 of node 4 leaves its inputs, turning {3, 1, 2} into {1, 2}.
    EXPECT_EQ(graph_remove_node(g, function), 1);
    EXPECT_EQ(list_faults(g), "");
    EXPECT_EQ(ids_of(g), (std::vector<int32_t>{1, 2, 5, 4}));
    EXPECT_EQ(input_sources(node(4)), (std::vector<int32_t>{1, 2}));
    EXPECT_EQ(output_owners(node(1)), (std::vector<int32_t>{4}));
    EXPECT_EQ(node(5)->outputs, nullptr);
    EXPECT_EQ(graph_ids[3].node, nullptr);
    EXPECT_EQ(graph_ids[3].uses, 0);

    // The first node and a table with its values.
    EXPECT_EQ(graph_remove_node(g, node(1)), 1);
    EXPECT_EQ(graph_remove_node(g, node(5)), 1);
    EXPECT_EQ(list_faults(g), "");
    EXPECT_EQ(ids_of(g), (std::vector<int32_t>{2, 4}));
    EXPECT_EQ(input_sources(node(4)), (std::vector<int32_t>{2}));
    EXPECT_EQ(graph_remove_node(g, nullptr), 0);

    graph_free(g);
    g = nullptr;
    // Zero also accounts for the links dropped earlier, so unlinking and removal must give their
    // records back to the pool and not merely detach them.
    EXPECT_EQ(graph_node_pool.taken, 0);
    EXPECT_EQ(graph_link_pool.taken, 0);
}

TEST_F(graph_test, a_node_whose_input_was_never_resolved_is_removed_without_fault) {
    // No node has id 8, so node 1's link keeps a null source. Removal has to free it without
    // searching a source's outputs.
    g = build({{1, GRAPH_ARGUMENT, {8}}, {2, GRAPH_QM4_LEAF, {1}}});
    graph_resolve_links(g);
    EXPECT_EQ(run_to_end([&] { EXPECT_EQ(graph_remove_node(g, node(1)), 1); }), std::nullopt);
    EXPECT_EQ(list_faults(g), "");
    EXPECT_EQ(node(2)->inputs, nullptr);
}

TEST_F(graph_test, a_link_missing_from_its_lists_is_a_connect_error) {
    g = build({{1, GRAPH_PRINTER, {}}, {2, GRAPH_QM4_LEAF, {1, 1}}});
    graph_resolve_links(g);
    graph_link* first = node(2)->inputs;
    // Taken off its owner's inputs behind the graph's back.
    node(2)->inputs = first->next_in;
    // The link is still on node 1's outputs, but node 2's inputs now hold only the second link, so
    // the search there fails and ends the program.
    EXPECT_PROGRAM_END(-1, graph_unlink_link(first));
    EXPECT_NE(read_file(folder() + "/-ERRORS.QVL").find("connect error"), std::string::npos);
}

TEST_F(graph_test, removing_a_node_whose_output_its_owner_lost_is_a_connect_error) {
    g = build({{1, GRAPH_PRINTER, {}}, {2, GRAPH_QM4_LEAF, {1}}});
    graph_resolve_links(g);
    node(2)->inputs = nullptr;
    EXPECT_PROGRAM_END(-1, graph_remove_node(g, node(1)));
}

TEST_F(graph_test, a_graph_is_freed_whole_and_a_linked_node_alone_only_by_removal) {
    g = build({{1, GRAPH_PRINTER, {}}, {2, GRAPH_QM4_LEAF, {1}}, {3, GRAPH_QM4_LEAF, {1}}});
    graph_resolve_links(g);
    // In a debug build the statement runs in a child process, so the graph here still has its
    // three nodes for graph_free.
    EXPECT_DEBUG_DEATH(graph_free_node(g, node(2)), "linked_to_nothing");
    // Freeing the whole graph in list order leaves no record taken.
    graph_free(g);
    g = nullptr;
    EXPECT_EQ(graph_node_pool.taken, 0);
    EXPECT_EQ(graph_link_pool.taken, 0);
    EXPECT_EQ(graph_ids[1].node, nullptr);
}

TEST_F(graph_test, keyword_tables_hold_the_editor_bytes) {
    EXPECT_EQ(keyword_lookup("qm4 MagicMap", graph_type_names), GRAPH_QM4_MAP);
    EXPECT_EQ(keyword_lookup("special function", graph_type_names), GRAPH_AUX_FUNCTION);
    EXPECT_EQ(keyword_lookup("special picture", graph_type_names), GRAPH_PICTURE);
    EXPECT_EQ(keyword_lookup("fonction cos", graph_type_names), GRAPH_FUNCTION);
    EXPECT_EQ(keyword_lookup("fonction cos", graph_function_names), GRAPH_FN_COS);
    EXPECT_EQ(keyword_lookup("fonction ==", graph_function_names), GRAPH_FN_EQ);
    // Names are matched by their single bytes: \x8e is the accented e of Mac Roman, while \xe9,
    // the same letter in Latin-1, finds nothing and gives -1.
    EXPECT_EQ(keyword_lookup("D\x8etourage", graph_param_names), 9);
    EXPECT_EQ(keyword_lookup("Rugosit\x8e", graph_param_names), 4);
    EXPECT_EQ(keyword_lookup("d\xe9tourage", graph_param_names), -1) << "never transcoded";
}

} // namespace
