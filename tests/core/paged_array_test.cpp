/*
 * Exercises arrays cut into pages that move between heap frames and a swap file, with the heap
 * kept small by a budget or made to refuse single requests. The calls go in order: vm_init with a
 * handler, vm_swap_open, vm_create, element access, vm_shutdown. Asking for an element makes its
 * page current and reads it back if it had left. The current page has a lock of its own,
 * vm_at_locked adds one for the caller, and locked pages stay in memory. Two tests run long random
 * sequences, one beside a model of the page order, one beside a plain copy of the data.
 */
#include "core/paged_array.h"

#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <filesystem>
#include <random>
#include <vector>

#include "core/folders.h"
#include "core/messages.h"
#include "quilvar_test.h"

namespace {

// A global, because vm_init takes a plain function that cannot carry state of its own. SetUp
// empties it before each test.
std::vector<int> g_codes;
void recording_handler(int code) { g_codes.push_back(code); }

class paged_array_test : public quilvar_test {
protected:
    void SetUp() override {
        quilvar_test::SetUp();
        g_codes.clear();
        vm_init(recording_handler);
    }
    void TearDown() override {
        // Lifts the budget a test may have set, so that neither the shutdown nor the next test
        // runs under it.
        mem_set_budget(INT64_MAX / 4);
        // Runs for tests that have already shut down as well, so a second shutdown must do no
        // harm. An end of the program inside it is caught, and the base class still tears down.
        run_to_end([] { vm_shutdown(); });
        quilvar_test::TearDown();
    }
    static int count(int code) { return static_cast<int>(std::count(g_codes.begin(), g_codes.end(), code)); }
};

uint8_t pattern(int32_t i, int k) { return static_cast<uint8_t>(i * 7 + k); }

std::string cwd() {
    char buf[PATH_MAX];
    return getcwd(buf, sizeof buf) ? buf : "";
}

} // namespace

TEST_F(paged_array_test, an_array_far_larger_than_the_heap_goes_through_the_swap_file_intact) {
    make_folder("elsewhere");
    ASSERT_EQ(chdir("elsewhere"), 0);
    const std::string here = cwd();
    mem_set_budget(40 * vm_page_size);
    swap_file* sf = vm_swap_open();
    ASSERT_NE(sf, nullptr);
    constexpr int32_t elem = 64, n = 400 * (vm_page_size / elem); // ten times the budget
    // Created for 100 elements, less than one page; vm_at_grow extends it to 400 pages as the loop
    // goes on.
    paged_array* arr = vm_create(100, elem, sf);
    ASSERT_NE(arr, nullptr);
    for (int32_t i = 0; i < n; ++i) {
        uint8_t* e = vm_at_grow(arr, i);
        for (int k = 0; k < elem; ++k) e[k] = pattern(i, k); // every byte value, 0x0A, 0x0D and 0x1A among them
    }
    EXPECT_EQ(vm_last(arr), n - 1);
    EXPECT_TRUE(exists(path("swapom0.tmp"))); // in the document folder, not the current one
    EXPECT_EQ(cwd(), here);                    // and paging never moved the current folder
    int bad = 0;
    // Backwards, so reading begins with the pages written last and moves on to those that have
    // been in the swap file longest.
    for (int32_t i = n - 1; i >= 0; --i) {
        const uint8_t* e = vm_at(arr, i);
        // Mismatches are counted and checked once, since an expectation for each of the 6.5
        // million bytes would swamp the run.
        for (int k = 0; k < elem; ++k) bad += e[k] != pattern(i, k);
    }
    EXPECT_EQ(bad, 0);
    // Code 5 reaches the handler a single time although hundreds of pages go out, and the next
    // line shows that no other code came with it.
    EXPECT_EQ(count(5), 1);
    EXPECT_EQ(g_codes.size(), 1u);
    EXPECT_LE(mem_live_bytes(), mem_budget());
    int64_t figure = 0;
    vm_memory_figure(&figure);
    EXPECT_LT(figure, -100 * vm_page_size);
    vm_shutdown();
    EXPECT_FALSE(exists(path("swapom0.tmp")));
    EXPECT_EQ(vm_swap_bytes, 0);
}

TEST_F(paged_array_test, a_locked_page_survives_other_allocations) {
    mem_set_budget(40 * vm_page_size);
    swap_file* sf = vm_swap_open();
    paged_array* arr = vm_create(30 * 256, 64, sf);
    int32_t page = -1;
    uint8_t* kept = vm_at_locked(arr, 5, &page);
    std::memset(kept, 0x5A, 64);
    // Starts at element 256, the first of page 1, so page 0 loses the lock it had as current page
    // and is held by the caller's lock alone. The 199 pages visited far exceed the budget of 40.
    for (int32_t i = 256; i < 200 * 256; ++i) *vm_at_grow(arr, i) = 1; // pages 0 is not current meanwhile
    EXPECT_EQ(kept[0], 0x5A);                                               // still resident and in place
    // Element 5 lies 5 * 64 = 320 bytes into its page, so stepping back by that gives the start of
    // the frame.
    EXPECT_EQ(arr->pages[page]->frame, kept - 5 * 64);
    vm_unlock(arr, page);
    vm_unlock(arr, page); // a second unlock stays at 0
    EXPECT_EQ(arr->pages[page]->locks, 0);
    // A page number of -1, the value before a lock was taken, must be accepted and ignored.
    vm_unlock(arr, -1);
}

TEST_F(paged_array_test, disk_and_heap_failures_reach_the_handler_with_their_codes) {
    struct failure_case {
        const char* what;
        int code;
        // A plain function pointer, so the lambdas below capture nothing and get the array as
        // their argument.
        void (*provoke)(paged_array*);
    };
    const failure_case cases[] = {
        {"every resident page locked", 2,
         [](paged_array* arr) {
             int32_t page;
             for (int32_t p = 0; p < arr->page_count; ++p) vm_at_locked(arr, p * arr->per_page, &page);
             // The refused request makes the heap ask for a page to be sent out. With a lock on
             // each page there is none to give, which is code 2.
             mem_refuse_next(1);
             mem_alloc(100);
         }},
        {"short write", 6,
         [](paged_array*) {
             fio_fail(fio_op::write);
             mem_refuse_next(1);
             mem_alloc(vm_page_size);
         }},
        {"failed read", 4,
         [](paged_array* arr) {
             mem_refuse_next(1);
             mem_alloc(vm_page_size); // page 0, the oldest, goes out
             EXPECT_EQ(arr->pages[0]->frame, nullptr);
             // Armed after the page has gone out, so the failure strikes the reading back and not
             // the step before it.
             fio_fail(fio_op::read);
             vm_at(arr, 0);
         }},
        {"swap file not created", 1,
         [](paged_array*) {
             // The swap file is already open as an object, yet a failing open still matters here:
             // the file on disk is created when the first page goes out.
             fio_fail(fio_op::open);
             mem_refuse_next(1);
             mem_alloc(vm_page_size);
         }},
        {"no end to seek to", 3,
         [](paged_array*) {
             fio_fail(fio_op::seek);
             mem_refuse_next(1);
             mem_alloc(vm_page_size);
         }},
    };
    for (const failure_case& c : cases) {
        SCOPED_TRACE(c.what);
        // Runs in a child process, so an armed failure or a damaged state ends with its case. The
        // child exits with 0 if the program ended with -1 and the last code recorded is the
        // expected one; other codes may come before it.
        EXPECT_EXIT(
            {
                g_codes.clear();
                paged_array* arr = vm_create(3 * 256, 64, vm_swap_open());
                auto end = run_to_end([&] { c.provoke(arr); });
                bool ok = end == std::optional<int>(-1) && !g_codes.empty() && g_codes.back() == c.code;
                std::_Exit(ok ? 0 : 1);
            },
            ::testing::ExitedWithCode(0), "");
    }
}

TEST_F(paged_array_test, creation_rules_and_swap_slots) {
    swap_file* sf = vm_swap_open();
    paged_array* arr = vm_create(0, 60, sf);
    ASSERT_NE(arr, nullptr);
    EXPECT_EQ(vm_last(arr), -1);
    // 273 elements of 60 bytes fill 16380 bytes; one more would not fit in a page, and elements do
    // not cross from one page to the next.
    EXPECT_EQ(arr->per_page, 273);
    // Two pages are added to what the count needs, so even an empty array has two, both with
    // frames from the start.
    EXPECT_EQ(arr->page_count, 2);
    EXPECT_NE(arr->pages[0]->frame, nullptr);
    EXPECT_NE(arr->pages[1]->frame, nullptr);
    EXPECT_EQ(vm_create(1, 16383, sf)->per_page, 1);
    EXPECT_EQ(vm_create(1, 16384, sf), nullptr);
    EXPECT_EQ(vm_create(1, 8, nullptr), nullptr);

    vm_at(arr, 273 * 10); // beyond the table: page 10 + 21 entries
    EXPECT_EQ(arr->page_count, 31);

    // An array still lies on this file, so closing is refused with 0. A swap file without arrays
    // closes with 1, and its slot and name are then handed out again.
    EXPECT_EQ(vm_swap_close(sf), 0); // still used
    std::vector<swap_file*> slots{sf};
    for (int k = 1; k < vm_swap_slots; ++k) slots.push_back(vm_swap_open());
    EXPECT_EQ(std::count(slots.begin(), slots.end(), nullptr), 0);
    EXPECT_EQ(vm_swap_open(), nullptr);
    EXPECT_EQ(vm_swap_close(slots[7]), 1);
    swap_file* again = vm_swap_open();
    EXPECT_EQ(again, slots[7]);
    EXPECT_EQ(again->name, "swapom7.tmp");

    make_folder("user");
    ASSERT_EQ(chdir("user"), 0);
    // Same name as the next swap file, but in the current folder. It must survive both the closing
    // and the reopening of slot 8.
    write_file("swapom8.tmp", "the user's own");
    EXPECT_EQ(vm_swap_close(slots[8]), 1);
    swap_file* next = vm_swap_open();
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->name, "swapom8.tmp");
    EXPECT_EQ(read_file("swapom8.tmp"), "the user's own"); // only the swap file's own folder is touched

    vm_shutdown();
    EXPECT_EQ(vm_create(1, 8, again), nullptr);
    // The heap calls go on working after the paging has been shut down.
    void* block = mem_realloc(nullptr, 10);
    EXPECT_NE(block, nullptr);
    mem_free(block);
}

TEST_F(paged_array_test, lock_counts_do_not_wrap) {
    paged_array* arr = vm_create(1, 8, vm_swap_open());
    int32_t page = -1;
    auto end = run_to_end([&] {
        // More locks than 16 bits can count, which is 65535. The program must end somewhere in
        // this loop, because a count that came round to 0 would let a page in use be sent out.
        for (int k = 0; k < 70000; ++k) vm_at_locked(arr, 0, &page);
    });
    EXPECT_EQ(end, std::optional<int>(-1));
}

TEST_F(paged_array_test, a_negative_index_is_an_internal_error) {
    paged_array* arr = vm_create(1, 8, vm_swap_open());
    // Nothing has been stored yet, so vm_last gives -1, and passing that on unchecked is the
    // mistake being caught.
    EXPECT_PROGRAM_END(-1, vm_at(arr, vm_last(arr)));
}

TEST_F(paged_array_test, the_installer_takes_frames_one_at_a_time_and_pools_pages_by_500) {
    // SetUp has started the paging as the renderer. It is stopped and started again so that the
    // installer's way of taking frames is in force from vm_init on.
    vm_shutdown();
    use_installer();
    vm_init(recording_handler);
    swap_file* sf = vm_swap_open();
    EXPECT_EQ(sf->name, "swap0.tmp");
    // Taken after the swap file is opened, so the difference holds just what vm_create asks for:
    // frames, a block of page records, a block of array records and the table of page pointers.
    // The leading pointer in the two block sizes is counted once per block.
    int64_t before = mem_live_bytes();
    paged_array* arr = vm_create(0, 60, sf);
    const int64_t expected = 2 * vm_page_size                                  // two frames, no spares
                             + int64_t(sizeof(void*) + 500 * sizeof(vm_page))  // one page-record block
                             + int64_t(sizeof(void*) + 15 * sizeof(paged_array)) + 2 * int64_t(sizeof(vm_page*));
    EXPECT_EQ(mem_live_bytes() - before, expected);

    int32_t page = -1;
    // Leaves two locks on the page, its own as current page and the caller's. Two unlocks bring it
    // to 0 and the third ends the installer, where the renderer would stay at 0.
    vm_at_locked(arr, 0, &page);
    vm_unlock(arr, page);
    vm_unlock(arr, page); // the current page's own lock
    EXPECT_PROGRAM_END(0, vm_unlock(arr, page));
    EXPECT_EQ(read_file(path("-ERRORS.QVL")), "Erreur vm_unlock!\n");
}

TEST_F(paged_array_test, the_installer_refuses_a_zero_size_request) {
    use_installer();
    EXPECT_PROGRAM_END(0, mem_alloc(0));
    EXPECT_EQ(read_file(path("-ERRORS.QVL")), "Invalid allocation (0)\n");
}

TEST_F(paged_array_test, the_renderer_takes_frames_twenty_at_a_time) {
    int64_t before = mem_live_bytes();
    vm_create(0, 60, vm_swap_open());
    // The array itself needs two frames; the others of the twenty are spares for later pages.
    EXPECT_GE(mem_live_bytes() - before, 20 * vm_page_size);
}

namespace {

// The rules of the least-recently-used list as moved at every change of page: a change brings the page to
// the newest end, the array's own lock moves with it, and a page-out takes the oldest page without locks.
struct lru_model {
    struct page_ref {
        int array, page;
        bool operator==(const page_ref&) const = default;
    };
    // Holds the pages in memory and no others: a page that goes out is taken off and comes back at
    // the newest end when it is used.
    std::vector<page_ref> order; // oldest first
    std::vector<std::vector<int>> locks;
    // The current page of each array, or -1 when it has none.
    std::vector<int> current;

    void add_array(int pages) {
        locks.emplace_back(pages, 0);
        current.push_back(-1);
        for (int p = 0; p < pages; ++p) order.push_back({static_cast<int>(current.size()) - 1, p});
    }
    void use(int a, int p) {
        // Repeated use of the current page changes neither the order nor the locks. Pages age by
        // changes of page, not by single accesses.
        if (p == current[a]) return;
        std::erase(order, page_ref{a, p});
        order.push_back({a, p});
        // The count can already be 0, because vm_unlock may have given back the page's own lock.
        if (current[a] != -1 && locks[a][current[a]] > 0) --locks[a][current[a]];
        current[a] = p;
        ++locks[a][p];
    }
    // Needs at least one page in memory without locks, since the search result is used unchecked.
    page_ref page_out() {
        auto it = std::find_if(order.begin(), order.end(), [&](const page_ref& r) { return locks[r.array][r.page] == 0; });
        page_ref r = *it;
        order.erase(it);
        // A page can leave while still current if its own lock was given back. Forgetting it makes
        // the next use count as a change and puts the page back in the order.
        if (current[r.array] == r.page) current[r.array] = -1;
        return r;
    }
};

// Every element of a plain copy, read back through changes of page in a random order.
struct mirrored_array {
    paged_array* arr;
    int32_t elem;
    std::vector<uint8_t> copy;

    mirrored_array(int32_t elem_size, int32_t count, swap_file* sf, std::mt19937& rng)
        : arr(vm_create(10, elem_size, sf)), elem(elem_size), copy(static_cast<size_t>(elem_size) * count) {
        for (uint8_t& b : copy) b = static_cast<uint8_t>(rng());
        for (int32_t i = 0; i < count; ++i) std::memcpy(vm_at_grow(arr, i), &copy[static_cast<size_t>(i) * elem], static_cast<size_t>(elem));
    }
    int32_t count() const { return static_cast<int32_t>(copy.size() / static_cast<size_t>(elem)); }
    bool same(int32_t i) { return std::memcmp(vm_at(arr, i), &copy[static_cast<size_t>(i) * elem], static_cast<size_t>(elem)) == 0; }
    void write(int32_t i, uint8_t v) {
        // Written to the array and to the copy alike, so the copy stays the reference for same().
        std::memset(vm_at(arr, i), v, static_cast<size_t>(elem));
        std::memset(&copy[static_cast<size_t>(i) * elem], v, static_cast<size_t>(elem));
    }
};

} // namespace

TEST_F(paged_array_test, page_outs_follow_the_least_recently_used_order_with_locks_kept) {
    swap_file* sf = vm_swap_open();
    constexpr int pages_a = 12, pages_b = 9;
    // 64-byte and 60-byte elements: 256 and 273 to a page.
    paged_array* arrays[2] = {vm_create((pages_a - 2) * 256, 64, sf), vm_create((pages_b - 2) * 273, 60, sf)};
    // The two pages that vm_create adds are why the counts above subtract 2: 10 * 256 elements
    // give 12 pages.
    ASSERT_EQ(arrays[0]->page_count, pages_a);
    ASSERT_EQ(arrays[1]->page_count, pages_b);
    lru_model model;
    model.add_array(pages_a);
    model.add_array(pages_b);
    // A fixed seed, so a failing step can be reached again by running the test once more.
    std::mt19937 rng(7);
    std::vector<std::pair<int, int32_t>> held; // (array, page) locked by vm_at_locked
    int outs = 0;
    for (int step = 0; step < 4000; ++step) {
        const int a = static_cast<int>(rng() % 2);
        paged_array* arr = arrays[a];
        const int32_t i = static_cast<int32_t>(rng() % static_cast<uint32_t>(arr->page_count * arr->per_page));
        const int32_t page = i / arr->per_page;
        // Of 100 draws about 4 lock, 4 unlock, 12 force a page out and 80 just use a page. A lock
        // that is not allowed, or an unlock with nothing held, falls through to the next branch.
        const uint32_t what = rng() % 100;
        if (what < 4 && model.locks[a][page] < 3) {
            int32_t got = -1;
            vm_at_locked(arr, i, &got);
            ASSERT_EQ(got, page);
            model.use(a, page);
            ++model.locks[a][page];
            held.emplace_back(a, got);
        } else if (what < 8 && !held.empty()) {
            const size_t k = rng() % held.size();
            // Goes by the held list, so the caller's locks are released in random order, often
            // when the page is no longer current.
            vm_unlock(arrays[held[k].first], held[k].second);
            if (model.locks[held[k].first][held[k].second] > 0) --model.locks[held[k].first][held[k].second];
            held.erase(held.begin() + static_cast<ptrdiff_t>(k));
        } else if (what < 20) {
            // One page goes out: the heap refuses a page-sized block once.
            const lru_model::page_ref expected = model.page_out();
            mem_refuse_next(1);
            mem_free(mem_alloc(vm_page_size));
            ++outs;
            for (int b = 0; b < 2; ++b)
                for (int32_t p = 0; p < arrays[b]->page_count; ++p) {
                    SCOPED_TRACE(testing::Message() << "step " << step << " array " << b << " page " << p);
                    // Both arrays are compared in full after each page-out, so a wrong choice of
                    // page shows at the step where it happens.
                    const bool out = std::find(model.order.begin(), model.order.end(), lru_model::page_ref{b, p}) ==
                                     model.order.end();
                    ASSERT_EQ(arrays[b]->pages[p]->frame == nullptr, out);
                    ASSERT_EQ(arrays[b]->pages[p]->locks, model.locks[b][p]);
                }
            ASSERT_EQ(arrays[expected.array]->pages[expected.page]->frame, nullptr);
        } else {
            vm_at(arr, i);
            model.use(a, page);
        }
    }
    // Makes sure the run has really tested page-outs: about 480 are expected from 4000 steps.
    EXPECT_GT(outs, 400);
}

TEST_F(paged_array_test, every_element_reads_back_through_random_page_changes_under_a_small_budget) {
    mem_set_budget(48 * vm_page_size);
    swap_file* sf = vm_swap_open();
    std::mt19937 rng(11);
    // A power of two to a page and not: both ways of finding the page.
    mirrored_array a(32, 400 * 512, sf, rng), b(60, 150 * 273, sf, rng);
    int32_t held_page = -1;
    // Element 1000 is on page 3, which begins at 819, so it is element 181 there and lies 10860
    // bytes into the frame. The same sum is used at the end to show that the frame has not moved.
    const uint8_t* held = vm_at_locked(b.arr, 1000, &held_page);
    std::vector<uint8_t> held_bytes(held, held + 60);
    int bad = 0;
    for (int step = 0; step < 200000; ++step) {
        mirrored_array& m = rng() % 3 ? a : b;
        const auto i = static_cast<int32_t>(rng() % static_cast<uint32_t>(m.count()));
        if (rng() % 8 == 0) m.write(i, static_cast<uint8_t>(rng()));
        else bad += !m.same(i);
    }
    // A full pass after the random one, since random steps may have missed elements. With 550
    // pages of data and room for 48 frames at most, this brings most pages back from the swap
    // file.
    for (mirrored_array* m : {&a, &b})
        for (int32_t i = 0; i < m->count(); ++i) bad += !m->same(i);
    EXPECT_EQ(bad, 0);
    // The locked page never left and was never moved.
    EXPECT_EQ(b.arr->pages[held_page]->frame, held - 1000 % 273 * 60);
    EXPECT_TRUE(std::equal(held_bytes.begin(), held_bytes.end(), held));
    vm_unlock(b.arr, held_page);
    EXPECT_LE(mem_live_bytes(), mem_budget());
    // Pages are rewritten in place: each has at most one copy in the swap file.
    const int64_t pages = a.arr->page_count + b.arr->page_count;
    EXPECT_GT(vm_swap_bytes, 0);
    EXPECT_LE(vm_swap_bytes, pages * vm_page_size);
    EXPECT_EQ(static_cast<int64_t>(std::filesystem::file_size(path("swapom0.tmp"))), vm_swap_bytes);
}

TEST_F(paged_array_test, the_page_of_an_index_is_exact_for_every_element_size) {
    swap_file* sf = vm_swap_open();
    int bad = 0;
    for (int32_t elem = 1; elem < vm_page_size; ++elem) {
        paged_array* arr = vm_create(1, elem, sf);
        const int64_t d = arr->per_page;
        const int64_t top = INT32_MAX;
        // The places where a rounding error would show: the first and last elements of pages, up
        // to the largest index. For 273 to a page, 2147483520 opens page 7866240 and the index
        // before it closes page 7866239. No element is touched, so such indices need no memory.
        for (int64_t i : {int64_t{0}, d - 1, d, 2 * d - 1, 7 * d, top / d * d - 1, top / d * d, top - 1, top}) {
            bad += vm_page_of(arr, static_cast<int32_t>(i)) != static_cast<uint64_t>(i / d);
        }
        // Destroyed in each round, otherwise more than 16000 arrays would be alive at the end.
        vm_destroy(arr);
    }
    EXPECT_EQ(bad, 0);
}

TEST_F(paged_array_test, a_current_page_whose_own_lock_was_given_back_is_read_again_after_it_leaves) {
    swap_file* sf = vm_swap_open();
    paged_array* arr = vm_create(3 * 256, 64, sf);
    // 251 does not divide the 256 elements of a page, so the pages differ in content and a mix-up
    // would be noticed.
    for (int32_t i = 0; i < 4 * 256; ++i) *vm_at_grow(arr, i) = static_cast<uint8_t>(i % 251);
    vm_at(arr, 0);
    // Brings the count to 0 while page 0 is still current, which makes it free to leave.
    vm_unlock(arr, 0); // the current page's own lock
    // The array has 3 + 2 = 5 pages and page 0 was used last, so it is the fifth to go out.
    for (int k = 0; k < 5; ++k) {
        mem_refuse_next(1);
        mem_free(mem_alloc(vm_page_size));
    }
    ASSERT_EQ(arr->pages[0]->frame, nullptr);
    // Pointers to the frame that left would read whatever is there now.
    EXPECT_EQ(*vm_at(arr, 5), 5);
    EXPECT_EQ(*vm_at(arr, 3 * 256 + 1), (3 * 256 + 1) % 251);
}
