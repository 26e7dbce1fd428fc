// Paged arrays: fixed-size elements in 16384-byte pages, of which only some are resident; the others wait
// in swap files. A pointer to an element stays valid only while its page is current and no allocation
// happens; across other work take it with vm_at_locked and give it back with vm_unlock.
#pragma once

#include <cstdint>
#include <string>

constexpr int32_t vm_page_size = 16384;
constexpr int vm_swap_slots = 20;

struct paged_array;

struct vm_page {
    uint16_t locks = 0;      // a page with locks is never swapped out
    int64_t offset = -1;     // of its copy in the swap file; -1 while never written
    uint8_t* frame = nullptr; // while resident
    paged_array* owner = nullptr;
    vm_page* prev = nullptr; // LRU neighbour on the older side
    vm_page* next = nullptr; // LRU neighbour on the newer side; free-list link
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
    vm_page* cur_page;
    uint8_t* cur_data;
    int32_t cur_index;       // -1 while there is none
    int64_t cur_first;       // index of the current page's first element; far out of reach while none
    paged_array* next;       // live-array list, newest first; free-list link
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

// The hot path: on the current page a compare and a multiply; the division only on a change of page.
inline uint8_t* vm_at(paged_array* arr, int32_t i) {
    uint64_t off = static_cast<uint64_t>(static_cast<int64_t>(i) - arr->cur_first);
    if (off < static_cast<uint64_t>(arr->per_page)) return arr->cur_data + off * static_cast<uint64_t>(arr->elem_size);
    return vm_at_other_page(arr, i);
}

template <class T>
inline T* vm_elem(paged_array* arr, int32_t i) {
    return reinterpret_cast<T*>(vm_at(arr, i));
}

// The one swap-out step: gives the victim's frame when size is a page, else nullptr after freeing it.
void* vm_page_out(size_t size);

// Bytes written to swap files so far.
extern int64_t vm_swap_bytes;
