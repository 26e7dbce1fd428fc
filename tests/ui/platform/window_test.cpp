// The window table: creation by kind and position, activation with modal windows and pop-ups,
// destruction, sizes, state bits, callbacks and the rotating beep.
#include <vector>

#include "core/program.h"
#include "platform_fixture.h"
#include "render/render_window.h"

namespace {

// Log shared by the two callbacks below. Its entries name windows by table slot, so a test can
// compare the order of calls as plain text.
std::vector<std::string> events;
// The pointer difference gives the slot: a window in the first record logs "activate 0". This
// works because the records stay inside window_table.
void note_activate(window_rec* w) { events.push_back("activate " + std::to_string(w - window_table.data())); }
void note_deactivate(window_rec* w) { events.push_back("deactivate " + std::to_string(w - window_table.data())); }

// Creates an untitled window without callbacks, not modal unless asked, so a test spells out just
// the position, size and kind.
window_rec* plain(int x, int y, int w, int h, int kind, int modal = 0) {
    return win_create(x, y, w, h, kind, nullptr, modal, 1, nullptr, nullptr, nullptr, nullptr, nullptr);
}

} // namespace

class window_table_test : public platform_test {
protected:
    void SetUp() override {
        platform_test::SetUp();
        // The log is a global and outlives a test, so it is emptied here, after the base fixture
        // is ready.
        events.clear();
    }
};

TEST_F(window_table_test, positions_follow_the_rules_of_creation) {
    // The main client area starts at x 0, just below the menu bar. Kind 3 positions and
    // win_get_position are relative to this origin.
    const int mx = win_main_client_x(), my = win_main_client_y();
    ASSERT_EQ(mx, 0);
    ASSERT_EQ(my, main_menu_bar_height);
    struct position_case {
        int x, y, kind;
        int screen_x, screen_y;  // of the client area
    };
    // Every window is 50 by 30. A -1 on either axis centres both. The other negatives (-2, -5, -9)
    // give the same gap of 2 from the right or bottom edge, whatever their value. Kind 3 adds the
    // main client origin to given and edge positions, but not to centred ones.
    const std::vector<position_case> cases = {
        {-1, -1, 0, (screen_w - 50) / 2, (screen_h - 30) / 2},
        {-1, 100, 0, (screen_w - 50) / 2, (screen_h - 30) / 2},  // either -1 centres both
        {100, -1, 1, (screen_w - 50) / 2, (screen_h - 30) / 2},
        {-2, 5, 0, screen_w - 50 - 2, 5},
        {7, -9, 0, 7, screen_h - 30 - 2},
        {10, 10, 0, 10, 10},
        {10, 10, 1, 10, 10},
        {10, 10, 2, 10, 10},
        {10, 10, 3, 10 + mx, 10 + my},                          // relative to the main client area
        {-1, -1, 3, (screen_w - 50) / 2, (screen_h - 30) / 2},
        {-5, -5, 3, screen_w - 50 - 2 + mx, screen_h - 30 - 2 + my},
    };
    for (const position_case& c : cases) {
        SCOPED_TRACE(testing::Message() << "(" << c.x << ", " << c.y << ") kind " << c.kind);
        window_rec* w = plain(c.x, c.y, 50, 30, c.kind);
        ASSERT_NE(w, nullptr);
        const native_window* n = native_find(w->hwnd);
        EXPECT_EQ(n->x, c.screen_x);
        EXPECT_EQ(n->y, c.screen_y);
        EXPECT_EQ(n->width, 50);
        EXPECT_EQ(n->height, 30);
        // The native window holds screen coordinates, while win_get_position answers relative to
        // the main client area for every kind, hence the subtraction of mx and my below.
        int x = 0, y = 0, width = 0, height = 0;
        win_get_position(w, &x, &y);
        win_get_size(w, &width, &height);
        EXPECT_EQ(x, c.screen_x - mx);
        EXPECT_EQ(y, c.screen_y - my);
        EXPECT_EQ(width, 50);
        EXPECT_EQ(height, 30);
        // Frees the slot, so the cases do not fill the table and no window of one case is open
        // during the next.
        win_destroy(w);
    }
}

TEST_F(window_table_test, a_new_window_starts_with_its_record_and_styles) {
    auto close_cb = [](window_rec*) {};
    auto zoom_cb = [](window_rec*) {};
    window_rec* w = win_create(5, 40, 30, 20, 0, "Title", 0, 1, nullptr, close_cb, nullptr, zoom_cb, nullptr);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->kind, 0);
    EXPECT_EQ(w->pen_mode, 0);
    EXPECT_EQ(w->fore_colour, -1);
    EXPECT_EQ(w->back_colour, -1);
    // Creation also makes the new window the current drawing port, without a call to win_set_port.
    EXPECT_EQ(draw_port.port, w);
    const native_window* n = native_find(w->hwnd);
    EXPECT_STREQ(n->class_name, "Quilvaris_Render::MultiThread");
    EXPECT_EQ(n->owner, draw_port.main_window);
    EXPECT_EQ(n->title, "Title");
    EXPECT_EQ(n->frame, native_frame::caption);
    EXPECT_EQ(n->layer, native_layer::normal);
    // The menu holds move, close, an entry with command 0, and the zoom entry with command 22, in
    // this order.
    ASSERT_EQ(n->system_menu_items.size(), 4u);
    EXPECT_EQ(n->system_menu_items[0].command, sc_move);
    EXPECT_EQ(n->system_menu_items[1].command, sc_close);
    EXPECT_EQ(n->system_menu_items[2].command, 0);
    EXPECT_EQ(n->system_menu_items[3].command, 22);
    EXPECT_STREQ(n->system_menu_items[3].text, "Fonction &ZOOM");
    EXPECT_EQ(n->pixels.front(), program_class_background);

    // The kinds differ in their native style: 3 has a thin border and is topmost, 2 has no frame,
    // 1 is topmost. A null title becomes an empty string.
    window_rec* bare = plain(5, 40, 30, 20, 3);
    const native_window* b = native_find(bare->hwnd);
    EXPECT_FALSE(b->system_menu);
    EXPECT_EQ(b->frame, native_frame::thin_border);
    EXPECT_EQ(b->layer, native_layer::topmost);
    EXPECT_EQ(native_find(plain(5, 40, 30, 20, 2)->hwnd)->frame, native_frame::none);
    EXPECT_EQ(native_find(plain(5, 40, 30, 20, 1)->hwnd)->layer, native_layer::topmost);
    EXPECT_EQ(native_find(plain(5, 40, 30, 20, 0)->hwnd)->title, "");
}

TEST_F(window_table_test, the_sixteenth_window_gives_the_box_and_a_freed_slot_is_taken_again) {
    std::vector<window_rec*> made;
    // Fills every slot. The index serves as x, so the windows stand at different places.
    for (int i = 0; i < MAX_WINDOWS; ++i) made.push_back(plain(i, 40, 10, 10, 0));
    for (window_rec* w : made) ASSERT_NE(w, nullptr);
    // Forgets earlier sounds, so the comparison below covers the refused creation alone.
    backend().beeps.clear();
    EXPECT_EQ(plain(0, 40, 10, 10, 0), nullptr);
    ASSERT_EQ(message_boxes.shown.size(), 1u);
    EXPECT_EQ(message_boxes.shown[0].title, "An Error occursed in :");
    EXPECT_EQ(message_boxes.shown[0].text, "MAX_WINDOWS is too small !");
    EXPECT_EQ(backend().beeps, (std::vector<beep_kind>{beep_kind::warning, beep_kind::information}));

    // A record is reused in place, so its address cannot tell an old window from a new one. The
    // generation can: it is saved before the destroy and no longer matches once the slot is taken
    // again.
    const uint32_t old_generation = made[6]->generation;
    win_destroy(made[6]);
    // Kind -1 marks a free slot. The record is still readable because it belongs to the table.
    EXPECT_EQ(made[6]->kind, -1);
    window_rec* again = plain(0, 40, 10, 10, 2);
    EXPECT_EQ(again, made[6]);
    EXPECT_FALSE(win_alive(again, old_generation));
    EXPECT_TRUE(win_alive(again, again->generation));
}

TEST_F(window_table_test, refused_creations_leave_the_slot_free) {
    // Kinds run from 0 to 3, so 4 and -1 lie just outside at either end.
    EXPECT_EQ(plain(0, 40, 10, 10, 4), nullptr);
    EXPECT_EQ(plain(0, 40, 10, 10, -1), nullptr);
    // Makes the next native creation fail, which tests that a slot is given back when the kind was
    // valid but no native window came.
    native_refuse_next(1);
    EXPECT_EQ(plain(0, 40, 10, 10, 0), nullptr);
    for (const window_rec& w : window_table) EXPECT_EQ(w.kind, -1);
    // These refusals are silent, unlike a full table, which shows a box.
    EXPECT_TRUE(message_boxes.shown.empty());
}

TEST_F(window_table_test, sizes_of_zero_or_less_make_no_negative_buffer) {
    window_rec* w = plain(-1, -1, -1, -5, 0);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->width, -1);  // the record keeps what was asked
    EXPECT_EQ(w->height, -5);
    const native_window* n = native_find(w->hwnd);
    EXPECT_EQ(n->width, 0);
    EXPECT_EQ(n->height, 0);
    EXPECT_TRUE(n->pixels.empty());
    // Erasing, painting and composing must cope with a window that has no pixels at all.
    win_set_port(w);
    gfx_erase(0xFF0000);
    gfx_paint_rect(10, 10);
    plat_compose();
    // Growing from nothing gives a real buffer of 3 * 2 = 6 pixels, and shrinking to 0 by -7
    // empties it again.
    win_set_size(w, 3, 2);
    EXPECT_EQ(native_find(w->hwnd)->pixels.size(), 6u);
    win_set_size(w, 0, -7);
    EXPECT_TRUE(native_find(w->hwnd)->pixels.empty());
}

TEST_F(window_table_test, a_huge_size_gets_a_client_no_larger_than_any_screen) {
    window_rec* w = plain(0, 0, 32767, 32767, 0);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->width, 32767);  // the record keeps what was asked
    const native_window* n = native_find(w->hwnd);
    // Each side is cut to 8192 on its own. Uncut, 32767 by 32767 would be over a thousand million
    // pixels.
    EXPECT_EQ(n->width, 8192);
    EXPECT_EQ(n->pixels.size(), size_t{8192} * 8192);
    // Resizing applies the same limit: 100000 by 3 becomes 8192 by 3, or 24576 pixels.
    win_set_size(w, 100000, 3);
    EXPECT_EQ(native_find(w->hwnd)->pixels.size(), size_t{8192} * 3);
    win_set_port(w);
    gfx_erase(0xFF0000);
    plat_compose();
}

TEST_F(window_table_test, pop_ups_activate_at_once_and_return_to_their_opener) {
    window_rec* a = plain(10, 40, 40, 30, 0);
    // A kind 0 window has to be activated explicitly. The pop-up below becomes active in its
    // creation and remembers this window in return_to.
    ASSERT_EQ(win_activate(a), 1);
    window_rec* pop = plain(20, 50, 20, 10, 2);
    EXPECT_EQ(win_active(), pop);
    EXPECT_EQ(pop->return_to, a);
    EXPECT_EQ(compositor.focus, pop->hwnd);
    win_destroy(pop);
    EXPECT_EQ(win_active(), a);
    EXPECT_EQ(compositor.focus, a->hwnd);
}

TEST_F(window_table_test, a_destroyed_opener_is_never_activated_through_a_pop_up) {
    window_rec* a = plain(10, 40, 40, 30, 0);
    win_activate(a);
    window_rec* pop = plain(20, 50, 20, 10, 3);
    ASSERT_EQ(pop->return_to, a);
    win_destroy(a);
    // Destroying the opener must clear the link. Otherwise the window that reuses the slot, at the
    // same address, would be activated when the pop-up closes.
    EXPECT_EQ(pop->return_to, nullptr);
    window_rec* reuse = plain(0, 40, 10, 10, 0);  // takes the opener's slot
    ASSERT_EQ(reuse, a);
    win_destroy(pop);
    EXPECT_EQ(win_active(), nullptr);
}

TEST_F(window_table_test, activation_runs_deactivate_then_activate_and_modal_windows_refuse_others) {
    window_rec* a = plain(10, 40, 40, 30, 0);
    window_rec* b = plain(60, 40, 40, 30, 1);
    a->on_activate = note_activate;
    a->on_deactivate = note_deactivate;
    b->on_activate = note_activate;
    b->on_deactivate = note_deactivate;
    // A return of 0 means nothing changed: null and the already active window are both refused
    // without a callback. Moving from a to b then logs "deactivate 0" before "activate 1".
    EXPECT_EQ(win_activate(nullptr), 0);
    EXPECT_EQ(win_activate(a), 1);
    EXPECT_EQ(win_activate(a), 0);
    EXPECT_EQ(win_activate(b), 1);
    EXPECT_EQ(events, (std::vector<std::string>{"activate 0", "deactivate 0", "activate 1"}));

    window_rec* m = plain(100, 40, 40, 30, 0, 1);
    EXPECT_EQ(win_activate(m), 1);
    backend().beeps.clear();
    // Drops what the switch to the modal window logged, so that the refusals can be shown to run
    // no callback.
    events.clear();
    EXPECT_EQ(win_activate(a), 0);
    EXPECT_EQ(win_activate(b), 0);
    EXPECT_EQ(win_active(), m);
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(backend().beeps.size(), 2u);  // the rotating beep each time
    window_rec* pop = plain(20, 50, 20, 10, 2);  // pop-ups still open over a modal window
    EXPECT_EQ(win_active(), pop);
    EXPECT_EQ(pop->return_to, m);
}

TEST_F(window_table_test, destroying_the_active_window_runs_no_deactivate) {
    window_rec* a = plain(10, 40, 40, 30, 0);
    a->on_deactivate = note_deactivate;
    win_activate(a);
    win_set_port(a);
    win_destroy(a);
    // The callback is set and the window was active, yet destruction bypasses it. The drawing port
    // and its device are reset too, so no drawing goes to a freed slot.
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(win_active(), nullptr);
    EXPECT_EQ(draw_port.port, nullptr);
    EXPECT_EQ(draw_port.device, 0);
    win_destroy(a);  // a second destroy of the free slot changes nothing
    win_destroy(nullptr);
}

TEST_F(window_table_test, a_deactivate_callback_that_destroys_the_new_window_stops_its_activation) {
    // Static because a lambda used as a plain function pointer cannot capture a local variable.
    static window_rec* victim;
    window_rec* a = plain(10, 40, 40, 30, 0);
    victim = plain(60, 40, 40, 30, 0);
    win_activate(a);
    // This runs in the middle of win_activate(victim), so the target is gone when the callback
    // returns. Activation has to notice that, give 0 and leave a active.
    a->on_deactivate = [](window_rec*) { win_destroy(victim); };
    EXPECT_EQ(win_activate(victim), 0);
    EXPECT_EQ(win_active(), a);
}

TEST_F(window_table_test, the_installer_makes_each_new_window_active_at_once) {
    // Must come before the creations, since it changes what they do: even kind 0 becomes active,
    // return_to stays null and no activate callback runs.
    use_installer();
    window_rec* a = plain(10, 40, 40, 30, 0);
    a->on_activate = note_activate;
    EXPECT_EQ(win_active(), a);
    window_rec* pop = plain(20, 50, 20, 10, 2);
    EXPECT_EQ(win_active(), pop);
    EXPECT_EQ(pop->return_to, nullptr);
    EXPECT_TRUE(events.empty());
}

TEST_F(window_table_test, record_position_clamps_and_set_size_moves_the_window_there) {
    window_rec* w = plain(10, 40, 40, 30, 2);
    // The position is clamped and stored: x -20 becomes 0 and y 5 becomes 70 on the screen, which
    // the getter reports less the menu bar height. The native window stays put until win_set_size
    // applies it.
    win_record_position(w, -20, 5);
    int x = 0, y = 0;
    win_get_position(w, &x, &y);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 70 - main_menu_bar_height);
    EXPECT_EQ(native_find(w->hwnd)->x, 10);  // not moved yet
    win_set_size(w, 25, 15);
    const native_window* n = native_find(w->hwnd);
    EXPECT_EQ(n->x, 0);
    EXPECT_EQ(n->y, 70);
    EXPECT_EQ(n->width, 25);  // the client keeps the size asked, whatever the kind
    EXPECT_EQ(n->height, 15);
    backend().beeps.clear();
    win_record_position(nullptr, 1, 1);
    // A null window is answered with one beep.
    EXPECT_EQ(backend().beeps.size(), 1u);
}

TEST_F(window_table_test, resizing_keeps_the_pixels_that_overlap) {
    window_rec* w = plain(10, 40, 4, 3, 0);
    win_set_port(w);
    gfx_erase(0x00FF00);
    // From 4 by 3 to 6 by 2 the overlap is 4 by 2. Pixel (3, 1) is its last corner and keeps the
    // green; (4, 0) is new and gets the class background.
    win_set_size(w, 6, 2);
    EXPECT_EQ(pixel(w, 3, 1), 0x00FF00u);
    EXPECT_EQ(pixel(w, 4, 0), program_class_background);
}

TEST_F(window_table_test, state_bits_titles_and_setters) {
    window_rec* w = plain(10, 40, 40, 30, 0);
    // The second argument is a mask and the third sets or clears it: 1 on, 4 on, 1 off leaves 4.
    win_set_state(w, 1, 1);
    win_set_state(w, 4, 1);
    win_set_state(w, 1, 0);
    EXPECT_EQ(win_get_state(w), 4);
    EXPECT_EQ(win_get_state(nullptr), -1);
    win_set_title(w, "Scene");
    EXPECT_EQ(native_find(w->hwnd)->title, "Scene");
    win_set_title(w, nullptr);
    EXPECT_EQ(native_find(w->hwnd)->title, "");
    auto key = [](window_rec*, int) {};
    EXPECT_EQ(win_set_key_callback(w, key), w);
    EXPECT_EQ(win_set_deactivate_callback(w, note_deactivate), w);
    EXPECT_EQ(win_set_key_callback(nullptr, key), nullptr);
    win_set_idle_callback(w, note_activate);
    EXPECT_EQ(w->on_key, key);
    EXPECT_EQ(w->on_deactivate, note_deactivate);
    EXPECT_EQ(w->on_idle, note_activate);
    win_set_callback_stub(w, [] {});
    // Calls on a null window must simply return, and win_get_size must also accept null outputs.
    win_set_state(nullptr, 1, 1);
    win_get_size(nullptr, nullptr, nullptr);
    win_raise(nullptr);
    win_bring_to_top(nullptr);
    EXPECT_EQ(win_main_right(), screen_w);
    EXPECT_EQ(win_main_bottom(), screen_h);
}

TEST_F(window_table_test, the_render_window_accepts_drops_again_at_each_creation) {
    render_window = plain(10, 40, 40, 30, 0);
    native_set_accepts_drops(render_window->hwnd, false);
    // Creating an unrelated window is enough to turn drops on again for the render window.
    plain(60, 40, 10, 10, 0);
    EXPECT_TRUE(native_find(render_window->hwnd)->accepts_drops);
    win_destroy(render_window);
    // Destruction clears the global, so it never points at a freed slot.
    EXPECT_EQ(render_window, nullptr);
}

TEST_F(window_table_test, the_beep_rotates_through_four_sounds) {
    backend().beeps.clear();
    std::vector<int> counters;
    for (int i = 0; i < 6; ++i) counters.push_back(win_beep());
    // The counter is returned after its step and wraps from 4 to 1. Starting at 1, six calls
    // therefore give 2, 3, 4, 1, 2, 3, and the fifth sound repeats the first.
    EXPECT_EQ(counters, (std::vector<int>{2, 3, 4, 1, 2, 3}));
    EXPECT_EQ(backend().beeps,
              (std::vector<beep_kind>{beep_kind::information, beep_kind::warning, beep_kind::question,
                                      beep_kind::error, beep_kind::information, beep_kind::warning}));
}

TEST_F(window_table_test, the_driver_error_box) {
    backend().beeps.clear();
    // The returned text differs from the one in the box, and a single warning sounds.
    EXPECT_STREQ(win_driver_error(), "Graphic Driver Error !");
    ASSERT_EQ(message_boxes.shown.size(), 1u);
    EXPECT_EQ(message_boxes.shown[0].title, "Debug Info :");
    EXPECT_EQ(message_boxes.shown[0].text, "Windows Graphic Driver Error detected!");
    EXPECT_EQ(backend().beeps, std::vector<beep_kind>{beep_kind::warning});
}
