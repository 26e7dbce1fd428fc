// Paged arrays: fixed-size elements in 16384-byte pages, of which only some are resident; the others wait
// in swap files. A pointer to an element stays valid only while its page is current and no allocation
// happens; across other work take it with vm_at_locked and give it back with vm_unlock.
//
// A change to a resident page is a table load, a compare and a use stamp; the least-recently-used order
// and the current page's own lock are brought up to date from those stamps only where they count (before
// a page goes out, a lock is taken or given back), so that they are exactly what moving them at every
// change would give.
#pragma once

#include <cstdint>
#include <string>

constexpr int32_t vm_page_size = 16384;
constexpr int vm_swap_slots = 20;

struct paged_array;

struct vm_page {
    uint16_t locks = 0;      // a page with locks is never swapped out
    int32_t number = 0;      // in its array
    int64_t offset = -1;     // of its copy in the swap file; -1 while never written
    uint8_t* frame = nullptr; // while resident
    paged_array* owner = nullptr;
    uint64_t queued = 0;     // use stamp of its live entry in the page-out queue; 0 for none
    vm_page* next = nullptr; // free-list link
};

// One entry of an array's frame table: the frame while the page is resident, and the use stamp of its
// last change to it (the least-recently-used order).
struct vm_frame_slot {
    uint8_t* frame;
    uint64_t used;
};

struct swap_file {
    std::string name;        // "swapom%d.tmp" / "swap%d.tmp" with the slot number
    int32_t folder_no = 0;   // folder in which the file was created
    std::string folder;
    int32_t users = 0;       // live arrays that use this file
    int32_t in_use = 0;
    int32_t is_open = 0;
    int fd = -1;
};

struct paged_array {
    int32_t per_page;        // 16384 / elem_size
    int32_t last;            // highest index in use; -1 when empty
    int32_t page_count;
    int32_t elem_size;       // 1..16383
    swap_file* swap;
    vm_page** pages;
    vm_page* cur_page;       // the page that holds the array's own lock; catches up with cur_index lazily
    uint8_t* cur_data;
    int32_t cur_index;       // -1 while there is none
    int64_t cur_first;       // index of the current page's first element; far out of reach while none
    paged_array* next;       // live-array list, newest first; free-list link
    // page_count entries, beside the page table and outside the heap budget: bookkeeping of the paging
    // itself, so that the heap's accounting stays what its callers see.
    vm_frame_slot* frames;
    uint64_t page_magic;     // page = (i x page_magic) >> page_shift, exact for every index; 0: i >> page_shift
    int32_t page_shift;
    uint64_t cur_locked_use; // use stamp of cur_page when it took the lock
};

using vm_error_handler = void (*)(int code);

void vm_init(vm_error_handler handler);
void vm_shutdown();
void vm_delete_swap_files();

swap_file* vm_swap_open();
int vm_swap_close(swap_file* sf);

paged_array* vm_create(int32_t count, int32_t elem_size, swap_file* sf);
void vm_destroy(paged_array* arr);

uint8_t* vm_load_page(paged_array* arr, int32_t page);
uint8_t* vm_at_locked(paged_array* arr, int32_t i, int32_t* page);
void vm_unlock(paged_array* arr, int32_t page);
uint8_t* vm_at_grow(paged_array* arr, int32_t i);
uint8_t* vm_append(paged_array* arr);
void vm_append_copy(paged_array* arr, const void* src);
inline int32_t vm_last(const paged_array* arr) { return arr->last; }
inline void vm_set_last(paged_array* arr, int32_t n) { arr->last = n; }
void vm_reserve(paged_array* arr, int32_t i);
void vm_memory_figure(int64_t* out);

void vm_index_fault(paged_array* arr, int32_t i);

uint8_t* vm_at_other_page(paged_array* arr, int32_t i);

// Use stamps, counted up at every change of current page in any array.
extern uint64_t vm_use_clock;

// A power of two of elements to a page shifts; any other count multiplies (no division either way).
inline uint32_t vm_page_of(const paged_array* arr, int32_t i) {
    const auto u = static_cast<uint64_t>(i);
    if (arr->page_magic == 0) return static_cast<uint32_t>(u >> arr->page_shift);
    return static_cast<uint32_t>((u * arr->page_magic) >> arr->page_shift);
}

// A change to a page in memory: the table gives its frame, the stamp records the use.
inline uint8_t* vm_at_page_change(paged_array* arr, int32_t i) {
    if (i >= 0) {
        const auto page = vm_page_of(arr, i);
        if (page < static_cast<uint32_t>(arr->page_count)) {
            vm_frame_slot& slot = arr->frames[page];
            if (uint8_t* frame = slot.frame) {
                slot.used = ++vm_use_clock;
                const int64_t first = static_cast<int64_t>(page) * arr->per_page;
                arr->cur_first = first;
                arr->cur_data = frame;
                arr->cur_index = static_cast<int32_t>(page);
                return frame + static_cast<uint64_t>(i - first) * static_cast<uint64_t>(arr->elem_size);
            }
        }
    }
    return vm_at_other_page(arr, i);
}

// The hot path: on the current page a compare and a multiply; no division anywhere.
inline uint8_t* vm_at(paged_array* arr, int32_t i) {
    uint64_t off = static_cast<uint64_t>(static_cast<int64_t>(i) - arr->cur_first);
    if (off < static_cast<uint64_t>(arr->per_page)) [[likely]]
        return arr->cur_data + off * static_cast<uint64_t>(arr->elem_size);
    return vm_at_page_change(arr, i);
}

template <class T>
inline T* vm_elem(paged_array* arr, int32_t i) {
    return reinterpret_cast<T*>(vm_at(arr, i));
}

// The one swap-out step: gives the victim's frame when size is a page, else nullptr after freeing it.
void* vm_page_out(size_t size);

// Bytes written to swap files so far.
extern int64_t vm_swap_bytes;
