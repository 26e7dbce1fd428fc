#include "core/ring_list.h"

#include <vector>

#include "core/memory.h"
#include "quilvar_test.h"

using ring_list_test = quilvar_test;

namespace {

int p, q, r, s;

// The data of the ring walking `next` from the head, after checking every `prev` link against it.
std::vector<void*> walk(ring_node* ring) {
    std::vector<void*> out;
    if (!ring) return out;
    ring_node* n = ring;
    do {
        EXPECT_EQ(n->next->prev, n);
        out.push_back(n->data);
        n = n->next;
    } while (n != ring && out.size() < 1000);
    return out;
}

} // namespace

TEST_F(ring_list_test, the_newest_element_heads_the_ring) {
    ring_node* ring = nullptr;
    ring_node* first = ring_push(&ring, &p);
    EXPECT_EQ(first->next, first);
    EXPECT_EQ(first->prev, first);
    ring_push(&ring, &q);
    ring_node* last = ring_push(&ring, &r);
    EXPECT_EQ(ring, last);
    EXPECT_EQ(walk(ring), (std::vector<void*>{&r, &q, &p}));
    EXPECT_EQ(ring_find(ring, &p), first);
    EXPECT_EQ(ring_find(first, &q)->data, &q);
    EXPECT_EQ(ring_find(ring, &s), nullptr);
    EXPECT_EQ(ring_find(nullptr, &p), nullptr);
    ring_free(&ring);
    EXPECT_EQ(ring, nullptr);
    ring_free(&ring);
    ring_free(nullptr);
}

TEST_F(ring_list_test, removal_takes_the_first_holder_from_the_head_on) {
    ring_node* ring = nullptr;
    ring_push(&ring, &p);
    ring_remove(&ring, &p);
    EXPECT_EQ(ring, nullptr);
    ring_remove(&ring, &p);

    ring_push(&ring, &p);
    ring_push(&ring, &q);
    ring_push(&ring, &r);
    ring_node* second = ring->next;
    ring_remove(&ring, &r);
    EXPECT_EQ(ring, second);
    EXPECT_EQ(walk(ring), (std::vector<void*>{&q, &p}));
    ring_remove(&ring, &s);
    EXPECT_EQ(walk(ring), (std::vector<void*>{&q, &p}));
    ring_free(&ring);

    // The same pointer twice: one node goes, the ring stays whole with the other.
    ring_push(&ring, &p);
    ring_push(&ring, &q);
    ring_push(&ring, &p);
    ring_push(&ring, &r);
    ring_remove(&ring, &p);
    EXPECT_EQ(walk(ring), (std::vector<void*>{&r, &q, &p}));
    ring_remove(&ring, &p);
    EXPECT_EQ(walk(ring), (std::vector<void*>{&r, &q}));
    ring_free(&ring);
}

TEST_F(ring_list_test, a_walk_may_remove_the_node_it_stands_on) {
    ring_node* ring = nullptr;
    int items[6];
    for (int& i : items) ring_push(&ring, &i);
    // Remove every other element while walking; the walker takes `next` before removing.
    ring_node* n = ring;
    for (int step = 0; step < 6; ++step) {
        ring_node* next = n->next;
        if (step % 2 == 0) ring_remove(&ring, n->data);
        n = next;
    }
    EXPECT_EQ(walk(ring), (std::vector<void*>{&items[4], &items[2], &items[0]}));
    // Emptying the ring from inside a walk.
    n = ring;
    while (ring) {
        ring_node* next = n->next;
        ring_remove(&ring, n->data);
        n = next;
    }
    EXPECT_EQ(ring, nullptr);
}

TEST_F(ring_list_test, nodes_come_back_to_the_pool_and_blocks_stay) {
    ring_node* ring = nullptr;
    ring_push(&ring, &p);
    const int64_t one_block = mem_live_bytes();
    // The 70 nodes of the first block serve, and the 71st takes a second block.
    for (int i = 1; i < 70; ++i) ring_push(&ring, &q);
    EXPECT_EQ(mem_live_bytes(), one_block);
    ring_push(&ring, &r);
    const int64_t two_blocks = mem_live_bytes();
    EXPECT_GT(two_blocks, one_block);
    EXPECT_EQ(walk(ring).size(), 71u);
    // Freed nodes are reused first and no block is returned.
    ring_node* freed_last = ring->prev;
    ring_free(&ring);
    EXPECT_EQ(mem_live_bytes(), two_blocks);
    // The free list is last in, first out: the walk returned the oldest node last.
    ring_node* again = ring_push(&ring, &s);
    EXPECT_EQ(again, freed_last);
    EXPECT_EQ(again->data, &s);
    EXPECT_EQ(again->next, again);
    for (int i = 1; i < 140; ++i) ring_push(&ring, &q);
    EXPECT_EQ(mem_live_bytes(), two_blocks);
    ring_push(&ring, &q);
    EXPECT_GT(mem_live_bytes(), two_blocks);
    ring_free(&ring);
}

TEST_F(ring_list_test, the_installer_takes_blocks_of_a_hundred) {
    use_installer();
    ring_node* ring = nullptr;
    ring_push(&ring, &p);
    const int64_t one_block = mem_live_bytes();
    for (int i = 1; i < 100; ++i) ring_push(&ring, &q);
    EXPECT_EQ(mem_live_bytes(), one_block);
    ring_push(&ring, &r);
    EXPECT_GT(mem_live_bytes(), one_block);
    ring_free(&ring);
}
