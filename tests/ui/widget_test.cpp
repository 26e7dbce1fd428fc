// Widget records: creation by kind, the pools, the ring, generations and destruction.
#include "widget_fixture.h"

namespace {

// The two range members say which axes get a value_range of their own; the others keep a null
// pointer.
struct kind_case {
    int32_t kind;
    uint32_t cls;
    bool x_range, y_range;
    bool feedback;
};

// Sliders have one axis and pads two. Press feedback goes with the button class alone. Unknown
// kinds such as 7 and -1 still yield a widget, but with class 0, no axes and no flags.
const std::vector<kind_case> renderer_kinds = {
    {WID_TOGGLE, WIDC_BUTTON, false, false, true},
    {3, WIDC_BUTTON, false, false, true},
    {WID_BUTTON, WIDC_BUTTON, false, false, true},
    {WID_VSLIDER, WIDC_RANGES | WIDC_SLIDER, false, true, false},
    {WID_HSLIDER, WIDC_RANGES | WIDC_SLIDER, true, false, false},
    {WID_PAD, WIDC_RANGES | WIDC_PAD, true, true, false},
    {WID_DISC, WIDC_RANGES | WIDC_PAD, true, true, false},
    {WID_TEXT, WIDC_TEXT, false, false, false},
    {WID_LABEL, WIDC_LABEL, false, false, false},
    {7, 0, false, false, false},
    {-1, 0, false, false, false},
};

} // namespace

TEST_F(widget_test, each_kind_gets_its_class_axes_and_a_state_of_nothing) {
    for (const kind_case& c : renderer_kinds) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind);
        widget* w = wid_create(c.kind, win, 5, 6, 30, 40);
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->kind, c.kind);
        EXPECT_EQ(w->cls, c.cls);
        EXPECT_EQ(w->x_range != nullptr, c.x_range);
        EXPECT_EQ(w->y_range != nullptr, c.y_range);
        // The whole flag word is compared, so a new widget may not start out enabled, shown,
        // pressed or latching.
        EXPECT_EQ(w->flags, c.feedback ? WIDF_FEEDBACK : 0u);
        EXPECT_EQ(w->fill_colour, -1);
        EXPECT_EQ(w->framed, 0);
        EXPECT_EQ(w->window, win);
        EXPECT_EQ(widget_ring->data, w);  // the newest is the head
        // An axis starts as 0 to 100 with the value at 0; -1 stands for no steps and no last mark.
        for (value_range* r : {w->x_range, w->y_range}) {
            if (!r) continue;
            EXPECT_EQ(r->min, 0.0);
            EXPECT_EQ(r->max, 100.0);
            EXPECT_EQ(r->value, 0.0);
            EXPECT_EQ(r->steps, -1);
            EXPECT_EQ(r->last_mark, -1);
        }
        // Neither hit nor drawn before it is enabled and shown.
        EXPECT_EQ(wid_hit(w, 10, 10), 0);
        EXPECT_EQ(wid_find_at(10, 10), nullptr);
        wid_destroy(&w);
    }
}

TEST_F(widget_test, a_new_widget_is_neither_drawn_nor_found_until_enabled_and_shown) {
    fill_window(0x000000);
    widget* w = wid_create(WID_BUTTON, win, 10, 10, 20, 20);
    wid_set_fill_colour(w, 0x00FF00);
    EXPECT_EQ(at(15, 15), 0x000000u);
    EXPECT_EQ(wid_find_at(15, 15), nullptr);
    // Enabling and showing are independent: this call makes the widget findable, and only the
    // later show puts its fill on the screen.
    wid_enable(w, 1);
    EXPECT_EQ(at(15, 15), 0x000000u);  // enabled but hidden: not drawn, already hit
    EXPECT_EQ(wid_find_at(15, 15), w);
    wid_show(w, 1);
    EXPECT_EQ(at(15, 15), 0x00FF00u);
}

TEST_F(widget_test, the_ring_walks_from_the_newest_to_the_oldest) {
    widget* a = make(WID_BUTTON);
    widget* b = make(WID_LABEL);
    widget* c = make(WID_TEXT);
    std::vector<widget*> order;
    // New widgets go in at the head, so a walk from widget_ring meets them in reverse order of
    // creation.
    wid_ring_walk walk(widget_ring);
    while (widget* w = walk.next()) order.push_back(w);
    EXPECT_EQ(order, (std::vector<widget*>{c, b, a}));
}

TEST_F(widget_test, records_come_in_blocks_of_50_and_are_reused_cleared) {
    std::vector<widget*> all;
    // Fifty records fill the first block exactly; the next one makes the pool add a second.
    for (int i = 0; i < 50; ++i) all.push_back(wid_create(WID_BUTTON, win, 0, 0, 5, 5));
    EXPECT_EQ(wid_pool.block_count, 1);
    all.push_back(wid_create(WID_BUTTON, win, 0, 0, 5, 5));
    EXPECT_EQ(wid_pool.block_count, 2);
    EXPECT_EQ(wid_pool.live, 51);

    widget* old = all[10];
    // Client data and a frame are set so that the checks after reuse have leftovers to look for.
    old->client_data = &all;
    wid_set_frame(old, 1, 2, 3, 4, 5, 6);
    // A pointer alone cannot tell a reused record from the old widget. The generation is noted
    // beside it, and the pair is what wid_alive checks.
    const uint32_t generation = old->generation;
    widget* copy = old;
    // Destroying sets only the pointer passed in to null. The other copies keep the address, and
    // the record can still be examined because it stays in its block.
    wid_destroy(&all[10]);
    EXPECT_EQ(all[10], nullptr);
    EXPECT_FALSE(wid_alive(copy, generation));
    EXPECT_EQ(wid_pool.live, 50);

    // The second block still has 49 unused records, yet the one given back last is taken first. A
    // different kind is created so that old contents would stand out.
    widget* again = wid_create(WID_HSLIDER, win, 1, 2, 3, 4);
    EXPECT_EQ(again, copy);  // the record just given back
    EXPECT_FALSE(wid_alive(again, generation));
    EXPECT_TRUE(wid_alive(again, again->generation));
    EXPECT_EQ(again->client_data, nullptr);
    EXPECT_EQ(again->framed, 0);
    EXPECT_EQ(again->exclusive, nullptr);
    EXPECT_EQ(wid_pool.block_count, 2);
}

TEST_F(widget_test, operations_on_no_widget_or_a_destroyed_one_do_nothing) {
    // A null address and the address of a null pointer are both accepted by the destroy.
    widget* none = nullptr;
    wid_destroy(&none);
    wid_destroy(nullptr);
    wid_enable(nullptr, 1);
    wid_show(nullptr, 1);
    wid_press(nullptr);
    wid_release(nullptr);
    EXPECT_EQ(wid_is_enabled(nullptr), 0);
    EXPECT_EQ(wid_is_visible(nullptr), 0);
    EXPECT_EQ(wid_is_pressed(nullptr), 0);
    EXPECT_EQ(wid_hit(nullptr, 0, 0), 0);
    // With no widget, reading a value gives -1.0, setting values gives 0, adding text gives -1 and
    // asking for a line's text gives null.
    EXPECT_EQ(wid_value(nullptr), -1.0);
    EXPECT_EQ(wid_set_values(nullptr, 1, 1, 2, 2), 0);
    EXPECT_EQ(wid_add_text(nullptr, "x", 0, 0, 5, 5, font, 2, 0, 0, 0, 0, 0, 0), -1);
    EXPECT_EQ(wid_line_text(nullptr, 0), nullptr);

    widget* w = make(WID_BUTTON);
    // This copy still holds the address after w has been set to null, so the calls below receive a
    // destroyed record rather than a null pointer.
    widget* stale = w;
    wid_destroy(&w);
    wid_show(stale, 1);
    wid_enable(stale, 1);
    wid_press(stale);
    EXPECT_EQ(wid_is_visible(stale), 0);
    EXPECT_EQ(wid_current, nullptr);
    wid_destroy(&stale);  // a second destroy is harmless
    // The second destroy must not count the record as returned twice.
    EXPECT_EQ(wid_pool.live, 0);
    EXPECT_TRUE(wid_events.empty());
}

TEST_F(widget_test, destroying_clears_the_focus_and_the_current_widget_and_gives_the_lines_back) {
    widget* list = make(WID_TEXT, 10, 10, 80, 60);
    wid_add_line(list, "one", 0, 0, 80, 16, font, 20, 2, 1, 0, 1, 0, 0xFFFFFF, 0xFFFFFF, 0, 0x808080, 0);
    wid_add_line(list, "two", 0, 18, 80, 16, font, 20, 2, 1, 0, 1, 0, 0xFFFFFF, 0xFFFFFF, 0, 0x808080, 0);
    // Selecting a line also moves the focus there. The focus then holds a widget, a line pointer
    // and an index, so all three have to be cleared when the list goes away.
    wid_list_select(list, 1);
    ASSERT_EQ(wid_focus.w, list);
    ASSERT_EQ(wid_focus.index, 1);
    EXPECT_EQ(wid_line_pool.live, 2);
    wid_set_current(list);
    wid_destroy(&list);
    EXPECT_EQ(wid_focus.w, nullptr);
    EXPECT_EQ(wid_focus.line, nullptr);
    EXPECT_EQ(wid_focus.index, -1);
    EXPECT_EQ(wid_current, nullptr);
    // Lines come from a pool of their own, and the widget has to return both of them.
    EXPECT_EQ(wid_line_pool.live, 0);
    EXPECT_EQ(wid_focus_text(), nullptr);
}

TEST_F(widget_test, destroying_a_shown_widget_erases_it_unless_erasing_is_off) {
    struct erase_case {
        bool framed;
        int erase_enabled;
        bool shown;
        uint32_t inside, ring;  // a pixel inside, one on the outer frame ring
    };
    // The pixel 17, 17 is three pixels outside the widget's corner at 20, 20, on the outer ring of
    // the frame. It is erased only when a frame is set. With erasing off the green fill stays. A
    // hidden widget was not painted, so nothing is erased either.
    const std::vector<erase_case> cases = {
        {false, 1, true, 0x112233, 0x000000},
        {true, 1, true, 0x112233, 0x112233},
        {true, 0, true, 0x00FF00, 0x000000},
        {true, 1, false, 0x000000, 0x000000},
    };
    for (const erase_case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.framed << c.erase_enabled << c.shown);
        fill_window(0x000000);
        widget* w = make(WID_LABEL, 20, 20, 10, 10, c.shown);
        // With -1 in all six places the frame leaves the ring pixel black, so a changed colour
        // there can only come from the erase.
        if (c.framed) wid_set_frame(w, -1, -1, -1, -1, -1, -1);
        wid_set_fill_colour(w, 0x00FF00);
        wid_paint(w);
        wid_set_erase_colour(0x112233);
        wid_erase_enabled = c.erase_enabled;
        wid_destroy(&w);
        EXPECT_EQ(at(25, 25), c.inside);
        EXPECT_EQ(at(17, 17), c.ring);
        EXPECT_EQ(at(16, 16), 0x000000u);  // never beyond the frame
        // This switch is global, so it is turned back on before anything else relies on it.
        wid_erase_enabled = 1;
    }
}

TEST_F(widget_test, a_widget_whose_window_closed_is_neither_hit_nor_drawn_into_a_later_window) {
    widget* w = make(WID_BUTTON, 10, 10, 20, 20);
    win_destroy(win);
    EXPECT_EQ(wid_window(w), nullptr);
    // The slot comes back for another window.
    window_rec* other = open(200, 150);
    // The new window has the same address as the closed one. Comparing window pointers would
    // therefore take the widget for one of its own, and the checks below depend on this reuse.
    ASSERT_EQ(other, win);
    win_activate(other);
    fill_window(0x000000);
    EXPECT_EQ(wid_hit(w, 15, 15), 0);
    EXPECT_EQ(wid_find_at(15, 15), nullptr);
    wid_set_fill_colour(w, 0x00FF00);
    wid_paint(w);
    // White is used so that an erase reaching the new window would show on its black background.
    wid_set_erase_colour(0xFFFFFF);
    wid_destroy(&w);
    EXPECT_EQ(pixel(other, 15, 15), 0x000000u);
    EXPECT_TRUE(wid_events.empty());
}

TEST_F(widget_test, widgets_of_one_window_are_repainted_newest_first) {
    widget* a = make(WID_BUTTON);
    widget* b = make(WID_LABEL);
    window_rec* second = open(50, 50, 0, 220, 60);
    widget* elsewhere = wid_create(WID_BUTTON, second, 0, 0, 5, 5);
    noted(elsewhere);
    // This widget is visible too, so it is missing from the list below because of its window and
    // not because it is hidden.
    wid_show(elsewhere, 1);
    widget* hidden = make(WID_TEXT, 0, 0, 5, 5, false);
    wid_events.clear();
    wid_redraw_window(win);
    // The repaint follows the ring from its head, so b comes before a, which was created first.
    EXPECT_EQ(wid_events, (std::vector<wid_event>{{"draw", b, 0, 0, -1}, {"draw", a, 0, 0, -1}}));
    (void)hidden;
}

TEST_F(widget_test, widgets_destroyed_while_the_ring_is_walked_are_passed_over) {
    // Each widget's drawing destroys the widget named in its client data, and may create one.
    static std::vector<widget*> drawn;
    static widget* made = nullptr;
    struct walk_case {
        std::string name;
        int victim;  // index into {a, b, c, d}, drawn in the order d, c, b, a; -1 none
        int drawer;  // whose drawing destroys it
        bool create;
        std::vector<int> expected;
    };
    // Undisturbed, the order is 3, 2, 1, 0. When widget 3 destroys 2, the walk goes on at 1. When
    // it destroys itself, the walk still has to reach 2. Destroying 3 from 1 changes nothing, as
    // it was drawn before. The widget created in the last row goes in at the head, behind the
    // walk.
    const std::vector<walk_case> cases = {
        {"the next one", 2, 3, false, {3, 1, 0}},
        {"itself", 3, 3, false, {3, 2, 1, 0}},
        {"one already drawn", 3, 1, false, {3, 2, 1, 0}},
        {"the oldest, last to come", 0, 3, false, {3, 2, 1}},
        {"a new one is not visited", -1, 2, true, {3, 2, 1, 0}},
    };
    for (const walk_case& c : cases) {
        SCOPED_TRACE(c.name);
        drawn.clear();
        made = nullptr;
        std::vector<widget*> ws;
        for (int i = 0; i < 4; ++i) ws.push_back(make(WID_LABEL, 10 * i, 0, 5, 5));
        for (widget* w : ws) w->callbacks.before_draw = [](widget* self) { drawn.push_back(self); };
        // With victim -1 there is nothing to point at; the callback that creates a widget does not
        // read the client data.
        ws[c.drawer]->client_data = c.victim >= 0 ? ws[c.victim] : nullptr;
        // The plus signs turn both lambdas into plain function pointers. Without them the two
        // branches would have different closure types and the conditional would not compile.
        ws[c.drawer]->callbacks.before_draw = c.create ? +[](widget* self) {
            drawn.push_back(self);
            made = wid_create(WID_LABEL, self->window, 0, 100, 5, 5);
            wid_show(made, 1);
        } : +[](widget* self) {
            drawn.push_back(self);
            // The destroy clears this local pointer only. The entries in ws keep their addresses,
            // which is why the clean-up below has to ask whether each one is live.
            widget* victim = static_cast<widget*>(self->client_data);
            wid_destroy(&victim);
        };
        const std::vector<widget*> before = ws;
        wid_redraw_window(win);
        std::vector<int> got;
        // The drawn list may hold destroyed widgets, so the addresses are only compared and not
        // followed.
        for (widget* d : drawn)
            for (int i = 0; i < 4; ++i)
                if (d == before[i]) got.push_back(i);
        EXPECT_EQ(got, c.expected);
        // The ring holds exactly the live widgets afterwards.
        {
            int in_ring = 0;
            wid_ring_walk walk(widget_ring);
            while (walk.next()) ++in_ring;
            // Anything the walk had to keep for its own sake must be gone once it has ended, or
            // the two counts would differ.
            EXPECT_EQ(in_ring, wid_pool.live);
        }
        for (widget* w : ws)
            if (wid_live(w)) wid_destroy(&w);
        if (made) wid_destroy(&made);
        EXPECT_EQ(widget_ring, nullptr);
    }
}

TEST_F(widget_test, the_installer_keeps_both_axes_for_every_kind_knows_no_kind_3_and_needs_a_window) {
    // The mode has to be switched before the first widget is created, since it decides the axes,
    // the known kinds and the block size.
    use_installer();
    EXPECT_EQ(wid_create(WID_BUTTON, nullptr, 0, 0, 5, 5), nullptr);
    widget* toggle3 = wid_create(3, win, 0, 0, 5, 5);
    EXPECT_EQ(toggle3->cls, 0u);
    EXPECT_EQ(toggle3->flags, 0u);
    EXPECT_FALSE(wid_is_toggle_kind(3));
    widget* slider = wid_create(WID_HSLIDER, win, 0, 0, 100, 10);
    // A horizontal slider has no vertical axis in the other mode; here it has one, and setting
    // values fills both.
    ASSERT_NE(slider->y_range, nullptr);
    wid_set_values(slider, 30, 40, 3, 3);
    EXPECT_EQ(wid_x_value(slider), 30.0);
    EXPECT_EQ(wid_y_value(slider), 40.0);
    widget* button = wid_create(WID_BUTTON, win, 0, 0, 5, 5);
    EXPECT_NE(button->x_range, nullptr);
    // The button owns axis records here but its class has no value ranges. Code must therefore go
    // by the class and not by whether x_range is null.
    EXPECT_EQ(wid_set_values(button, 5, 5, 2, 2), 0);  // only widgets with value ranges take values
    EXPECT_EQ(wid_x_value(button), -1.0);
    // Three widgets exist already, as the refused one took no record. The loop adds 37, which
    // makes 40 and fills the first block; the next creation starts a second.
    for (int i = 3; i < 40; ++i) wid_create(WID_LABEL, win, 0, 0, 5, 5);
    EXPECT_EQ(wid_pool.block_count, 1);
    wid_create(WID_LABEL, win, 0, 0, 5, 5);
    EXPECT_EQ(wid_pool.block_count, 2);
}

TEST_F(widget_test, the_callback_setters_write_the_record) {
    widget* w = make(WID_BUTTON);
    // Null is a valid argument and removes the callback.
    wid_set_action_callback(w, nullptr);
    wid_set_release_callback(w, note_action);
    wid_set_before_draw_callback(w, nullptr);
    EXPECT_EQ(w->callbacks.action, nullptr);
    EXPECT_EQ(w->callbacks.release, &note_action);
    EXPECT_EQ(w->callbacks.before_draw, nullptr);
    wid_set_action_callback(w, note_action);
    // The global switch silences the call even though the callback is set; turning it back on is
    // enough to make the same call go through.
    wid_callbacks_enabled = 0;
    wid_call_action(w);
    EXPECT_TRUE(wid_events.empty());
    wid_callbacks_enabled = 1;
    wid_pointer = {3, 4};
    wid_call_action(w);
    // The callback receives the pointer position at the time of the call, and -1 as its last
    // value.
    EXPECT_EQ(wid_events, (std::vector<wid_event>{{"action", w, 3, 4, -1}}));
}
