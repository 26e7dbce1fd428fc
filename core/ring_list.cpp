/*
 * Links untyped pointers into circular lists whose nodes are recycled through one pool shared by
 * all rings. A push takes a node from the free list, which is refilled a block at a time; removing
 * and freeing put nodes back on it. Functions that change a ring take the address of the caller's
 * head pointer, because the head may move or become null.
 */
#include "core/ring_list.h"

#include <new>

#include "core/memory.h"
#include "core/program.h"

namespace {

// A pool block: this header, then its nodes.
struct ring_block {
    ring_block* next;
};

// The module's state: the free list and the chain of blocks, which is never freed.
struct ring_pool {
    ring_node* free = nullptr;
    ring_block* blocks = nullptr;
};
ring_pool g_pool;

ring_node* take_node() {
    if (!g_pool.free) {
        // At least one node, or the free list would still be empty when its head is read below.
        const int n = g_profile.ring_pool_block > 0 ? g_profile.ring_pool_block : 1;
        void* mem = mem_alloc(sizeof(ring_block) + sizeof(ring_node) * size_t(n));
        ring_block* block = new (mem) ring_block{g_pool.blocks};
        g_pool.blocks = block;
        ring_node* nodes = reinterpret_cast<ring_node*>(block + 1);
        // Built from the last node down, so the list hands them out in address order: with 70
        // nodes, nodes[69] goes in first and nodes[0] comes out first.
        for (int i = n - 1; i >= 0; --i) g_pool.free = new (&nodes[i]) ring_node{nullptr, g_pool.free, nullptr};
    }
    ring_node* node = g_pool.free;
    g_pool.free = node->next;
    *node = ring_node{nullptr, nullptr, nullptr};
    return node;
}

void give_node(ring_node* node) {
    node->data = nullptr;
    node->prev = nullptr;
    node->next = g_pool.free;
    g_pool.free = node;
}

void unlink(ring_node* node) {
    node->prev->next = node->next;
    node->next->prev = node->prev;
}

} // namespace

static_assert(alignof(ring_node) <= alignof(ring_block) && sizeof(ring_block) % alignof(ring_node) == 0);

ring_node* ring_push(ring_node** ring, void* data) {
    if (!ring) return nullptr;
    ring_node* node = take_node();
    node->data = data;
    ring_node* head = *ring;
    if (!head) {
        node->next = node->prev = node;
    } else {
        node->prev = head->prev;
        node->next = head;
        // Must come before head->prev is overwritten, as it reaches the oldest node through it.
        // Pushing A, B, C gives C, B, A along next, then C again.
        head->prev->next = node;
        head->prev = node;
    }
    *ring = node;
    return node;
}

void ring_free(ring_node** ring) {
    if (!ring || !*ring) return;
    ring_node* head = *ring;
    ring_node* node = head;
    do {
        // Read first, since give_node reuses next as the free-list link.
        ring_node* next = node->next;
        give_node(node);
        node = next;
    } while (node != head);
    *ring = nullptr;
}

void ring_remove(ring_node** ring, void* data) {
    if (!ring || !*ring) return;
    ring_node* head = *ring;
    // The head is handled apart because *ring must move on with it. With duplicates one node goes
    // per call; data not found changes nothing.
    if (head->data == data) {
        if (head->next == head) {
            *ring = nullptr;
        } else {
            *ring = head->next;
            unlink(head);
        }
        give_node(head);
        return;
    }
    for (ring_node* node = head->next; node != head; node = node->next) {
        if (node->data == data) {
            unlink(node);
            give_node(node);
            return;
        }
    }
}

ring_node* ring_find(ring_node* node, void* data) {
    if (!node) return nullptr;
    ring_node* n = node;
    do {
        if (n->data == data) return n;
        n = n->next;
    } while (n != node);
    return nullptr;
}
