/*
 * Reduces the scene's triangles to distinct edges per material, in passes that depend on each
 * other. The first finds each property's vertex range, which sizes its table; the second files
 * every triangle side under its lower vertex, dropping repeats; the last copies the tables into
 * the paged array. Table slots come from the heap and chained entries from a temporary arena, so
 * both must be released at the end.
 */
#include "installer/edge_lists.h"

#include <algorithm>
#include <cstring>

#include "app/run.h"
#include "core/memory.h"
#include "core/messages.h"
#include "installer/edge_arena.h"
#include "scene/scene_model.h"
#include "ui/platform/pump.h"

std::array<inst_edge_property, inst_property_count> inst_edge_props{};
paged_array* inst_edge_array = nullptr;
int32_t inst_edge_total = 0;

namespace {

constexpr int32_t no_smallest = 0x7F7F7F7F;

int32_t face_total() { return scene_face_array ? vm_last(scene_face_array) + 1 : 0; }

// Each face in order with its index, one pump step at the start of every page of the face array. The face
// is a copy: what the visitor does may move the page out.
template <class F>
void for_each_face(F visit) {
    const int32_t n = face_total();
    for (int32_t i = 0; i < n; ++i) {
        if (i % scene_face_array->per_page == 0) win_pump();
        const scene_face f = *vm_elem<scene_face>(scene_face_array, i);
        // Materials of 255 and above are skipped in both passes, so visitors can index
        // inst_edge_props by material.
        if (f.material < inst_property_count) visit(i, f);
    }
}

// Worked out in 64 bits so that a wide range cannot overflow: vertices 10 to 14 give 5 slots. A
// property without faces gives a negative number, so its table is checked first.
int64_t slots_of(const inst_edge_property& p) { return int64_t(p.largest) - p.smallest + 1; }

void free_tables() {
    for (inst_edge_property& p : inst_edge_props) {
        mem_free(p.table);
        p.table = nullptr;
    }
}

} // namespace

void inst_edge_add(int32_t property, int32_t smallest, int32_t face, int32_t a, int32_t b) {
    if (property < 0 || property >= inst_property_count || a == b) return;
    inst_edge_property& p = inst_edge_props[size_t(property)];
    const int32_t lower = std::min(a, b), higher = std::max(a, b);
    // With smallest 10, the edge (12, 10) becomes lower 10, higher 12 and goes to slot 0. Ordering
    // the ends makes both directions of a shared side the same edge.
    const int64_t slot = int64_t(lower) - smallest;
    if (!p.table || slot < 0 || slot >= slots_of(p)) return;
    inst_edge_entry* head = &p.table[slot];
    for (const inst_edge_entry* e = head; e && e->higher != 0; e = e->next)
        if (e->lower == lower && e->higher == higher) return;
    ++p.count;
    if (head->higher == 0) {
        head->lower = lower;
        head->higher = higher;
        head->face = face;
        return;
    }
    auto* e = static_cast<inst_edge_entry*>(inst_arena_alloc(sizeof(inst_edge_entry)));
    *e = {lower, higher, face, head->next};
    // New entries go right after the head, which stays in the table: edges 0-1, 0-2 and 0-3 are
    // listed as 0-1, 0-3, 0-2.
    head->next = e;
}

void inst_edge_list_build() {
    if (!inst_edge_array && main_swap) inst_edge_array = vm_create(0, sizeof(inst_edge_record), main_swap);
    inst_edge_total = 0;
    // Without a main swap file no scene was ever made: there is nothing to list.
    if (!inst_edge_array) return;
    // Every load lists the edges of all faces anew.
    vm_set_last(inst_edge_array, -1);

    inst_arena* previous = inst_arena_push();
    // The smallest vertex starts very high and the largest at 0, so that the faces' own indices
    // replace them.
    inst_edge_props.fill({0, no_smallest, 0, 0, nullptr});
    for_each_face([](int32_t, const scene_face& f) {
        inst_edge_property& p = inst_edge_props[f.material];
        p.edge_ends += 3;
        for (int32_t v : f.v) {
            p.smallest = std::min(p.smallest, v);
            p.largest = std::max(p.largest, v);
        }
    });
    for (inst_edge_property& p : inst_edge_props) {
        if (p.edge_ends == 0) continue;
        const size_t bytes = size_t(slots_of(p)) * sizeof(inst_edge_entry);
        p.table = static_cast<inst_edge_entry*>(mem_alloc(bytes));
        std::memset(p.table, 0, bytes);
    }
    // Slots count from the smallest vertex, so the ranges must be final before this pass. Faces
    // (0, 1, 2) and (2, 1, 3) of one property have 6 edge ends but 5 distinct edges; 1-2 keeps the
    // first face.
    for_each_face([](int32_t i, const scene_face& f) {
        const int32_t smallest = inst_edge_props[f.material].smallest;
        inst_edge_add(f.material, smallest, i, f.v[0], f.v[1]);
        inst_edge_add(f.material, smallest, i, f.v[1], f.v[2]);
        inst_edge_add(f.material, smallest, i, f.v[2], f.v[0]);
    });

    for (const inst_edge_property& p : inst_edge_props) {
        inst_edge_total += p.count;
        if (!p.table) continue;
        int32_t listed = 0;
        const int64_t slots = slots_of(p);
        for (int64_t s = 0; s < slots; ++s)
            for (const inst_edge_entry* e = &p.table[s]; e && e->higher != 0; e = e->next) {
                const inst_edge_record r{e->lower, e->higher, e->face};
                vm_append_copy(inst_edge_array, &r);
                ++listed;
            }
        // Walking the chains must meet as many edges as inst_edge_add counted; a difference means
        // a damaged table.
        if (listed != p.count) err_fatal("line_list_properties error");
    }

    // Freeing acts on the current arena, so it comes before the previous one is put back.
    inst_arena_free();
    inst_arena_swap(previous);
    free_tables();
}

void inst_edge_list_free() {
    vm_destroy(inst_edge_array);
    inst_edge_array = nullptr;
    inst_edge_total = 0;
}
