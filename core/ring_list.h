// Rings: circular doubly linked lists of untyped pointers, held by a pointer to their head node (null when
// empty). Walking `next` from the head gives the newest element first. Nodes come from a private pool whose
// blocks are never returned.
#pragma once

struct ring_node {
    void* data;      // the element, not owned
    ring_node* next; // next node around the ring; the link of the pool's free list
    ring_node* prev;
};

// The new node becomes the head, between the old head and the oldest node.
ring_node* ring_push(ring_node** ring, void* data);
// Every node back to the pool; *ring becomes null. The elements are not touched.
void ring_free(ring_node** ring);
// Removes the first node holding data, the head first, then in `next` order. A removed node's `next`
// belongs to the pool at once, so a walker takes it before removing.
void ring_remove(ring_node** ring, void* data);
// The first node holding data, walking `next` once around from node; null when none.
ring_node* ring_find(ring_node* node, void* data);
