// Idle timers on the virtual clock.
#include "ui/platform/test_input.h"
#include "widget_fixture.h"

namespace {

// Timer callbacks are plain functions without arguments, so they share their counts and slot
// numbers with the tests through one global object, which a test resets before using it.
struct timer_calls {
    int first = 0, second = 0;
    int own_slot = -1;
    int successor_slot = -1;
};
timer_calls calls;

void first_timer() { ++calls.first; }
void second_timer() { ++calls.second; }

// Frees its slot before asking for a new one, so the successor gets the same slot while the runner
// is still busy with the old timer.
void replaces_itself() {
    ++calls.first;
    wid_timer_remove(calls.own_slot);
    calls.successor_slot = wid_timer_add(second_timer, 2, 1);
}

void removes_itself() {
    ++calls.first;
    wid_timer_remove(calls.own_slot);
}

class timer_start : public widget_test, public testing::WithParamInterface<uint32_t> {};

} // namespace

// The clock as the timer is added: early, just before it passes 2^31 ms, just before it wraps.
INSTANTIATE_TEST_SUITE_P(clocks, timer_start, testing::Values(1000u, (1u << 31) - 100u, 0xFFFFFFFFu - 200u));

// Later steps carry the clock past 2^31 or through its wrap to 0, so elapsed time has to be taken
// as an unsigned difference.
TEST_P(timer_start, a_one_shot_fires_once_its_period_after_it_was_added_and_frees_its_slot) {
    test_advance_ms(GetParam());
    ASSERT_EQ(plat_run_ms(), GetParam());
    calls = {};
    ASSERT_EQ(wid_timer_add(first_timer, 5, 1), 0);
    ASSERT_EQ(wid_timer_add(second_timer, 3, 0), 1);
    EXPECT_EQ(wid_timer_count, 2);
    // The repeating one of 3 tenths goes on from its last run; the one-shot of 5 tenths fires once.
    const struct {
        uint32_t advance;
        // At 300 ms the repeating timer runs, at 500 the one-shot fires and frees slot 0, at 600
        // the repeating one runs again. After 5000 ms more it runs once: missed periods are not
        // made up.
        int first, second, count;
    } steps[] = {{299, 0, 0, 2}, {1, 0, 1, 2}, {199, 0, 1, 2}, {1, 1, 1, 1}, {100, 1, 2, 1}, {5000, 1, 3, 1}};
    for (const auto& step : steps) {
        test_advance_ms(step.advance);
        wid_run_timers();
        // Unsigned subtraction gives the time since the start even after the clock has wrapped.
        SCOPED_TRACE(plat_run_ms() - GetParam());
        EXPECT_EQ(calls.first, step.first);
        EXPECT_EQ(calls.second, step.second);
        EXPECT_EQ(wid_timer_count, step.count);
        EXPECT_EQ(wid_timers[0].callback, step.count == 2 ? first_timer : nullptr);
    }
}

TEST_F(widget_test, ten_slots_the_eleventh_timer_gets_none_and_odd_slot_numbers_are_ignored) {
    EXPECT_EQ(wid_timer_add(nullptr, 1, 0), -1);
    EXPECT_EQ(wid_timer_count, 0);
    // Slots are handed out from the lowest free number up.
    for (int i = 0; i < WID_TIMER_SLOTS; ++i) EXPECT_EQ(wid_timer_add(first_timer, 1, 0), i);
    EXPECT_EQ(wid_timer_add(first_timer, 1, 0), -1);
    EXPECT_EQ(wid_timer_count, 10);
    for (const int slot : {-1, 10, 1000}) wid_timer_remove(slot);
    EXPECT_EQ(wid_timer_count, 10);
    wid_timer_remove(3);
    // Removing an empty slot must not lower the count again, or it would fall to 8 with nine
    // timers active.
    wid_timer_remove(3);
    EXPECT_EQ(wid_timer_count, 9);
    EXPECT_EQ(wid_timer_add(second_timer, 1, 0), 3);
}

TEST_F(widget_test, a_one_shot_that_replaces_itself_keeps_its_successor) {
    calls = {};
    calls.own_slot = wid_timer_add(replaces_itself, 1, 1);
    ASSERT_EQ(calls.own_slot, 0);
    test_advance_ms(100);
    wid_run_timers();
    EXPECT_EQ(calls.first, 1);
    EXPECT_EQ(calls.successor_slot, 0);
    // Clearing the slot after the callback, as for an ordinary one-shot, would wipe out the
    // successor here.
    EXPECT_EQ(wid_timers[0].callback, second_timer);
    EXPECT_EQ(wid_timer_count, 1);
    // The successor's 2 tenths are over; the second run shows that it does not fire again.
    test_advance_ms(200);
    wid_run_timers();
    wid_run_timers();
    EXPECT_EQ(calls.second, 1);
    EXPECT_EQ(wid_timer_count, 0);
}

TEST_F(widget_test, a_one_shot_that_removes_itself_counts_once) {
    calls = {};
    calls.own_slot = wid_timer_add(removes_itself, 1, 1);
    wid_timer_add(second_timer, 1, 0);
    test_advance_ms(100);
    wid_run_timers();
    EXPECT_EQ(calls.first, 1);
    // One of two timers is gone. Counting both the callback's own removal and the one-shot's end
    // would give 0.
    EXPECT_EQ(wid_timer_count, 1);
    // A call runs no more timers than are active after removals: the other one comes at the next call.
    wid_run_timers();
    EXPECT_EQ(calls.second, 1);
    EXPECT_EQ(wid_timer_add(first_timer, 1, 0), 0);
}
