// Pressing and releasing, latching toggles, exclusive groups and destruction inside their walks.
#include "widget_fixture.h"

TEST_F(widget_test, press_and_release_call_their_callbacks_and_keep_the_current_widget) {
    widget* w = make(WID_BUTTON, 10, 10, 20, 20);
    wid_pointer = {15, 15};
    wid_press(w);
    EXPECT_EQ(wid_is_pressed(w), 1);
    EXPECT_EQ(wid_current, w);
    // The repaint comes before the callback, so a press callback already finds the pressed look on
    // screen. Only the callback event carries the pointer position; a draw is noted with 0, 0.
    EXPECT_EQ(wid_events, (std::vector<wid_event>{{"draw", w, 0, 0, -1}, {"press", w, 15, 15, -1}}));
    wid_events.clear();
    wid_release(w);
    EXPECT_EQ(wid_is_pressed(w), 0);
    EXPECT_EQ(wid_current, nullptr);
    EXPECT_EQ(wid_events, (std::vector<wid_event>{{"draw", w, 0, 0, -1}, {"release", w, 15, 15, -1}}));
    // Released away from it: the release names no widget.
    wid_press(w);
    wid_events.clear();
    // The widget covers 10 to 30 on both axes, so 100, 100 lies well outside it.
    wid_pointer = {100, 100};
    wid_release_if_pressed(w);
    EXPECT_EQ(wid_events.back(), (wid_event{"release", nullptr, 100, 100, -1}));
    wid_events.clear();
    // The widget is already up, so the conditional release neither repaints nor calls back.
    wid_release_if_pressed(w);
    EXPECT_TRUE(wid_events.empty());
}

TEST_F(widget_test, pressing_a_pressed_toggle_releases_it_unless_it_latches) {
    struct toggle_case {
        int32_t kind;
        bool latching;
        int pressed_after;
        std::vector<std::string> events;
    };
    // Each row is pressed twice and lists only what the second press causes. Kind 3 behaves as a
    // toggle here. A latching toggle stays down without a repaint or callback, while a plain
    // button goes through its whole press again.
    const std::vector<toggle_case> cases = {
        {WID_TOGGLE, false, 0, {"draw", "release"}},
        {3, false, 0, {"draw", "release"}},
        {WID_TOGGLE, true, 1, {}},
        {WID_BUTTON, false, 1, {"draw", "press"}},  // not a toggle: pressed again
    };
    for (const toggle_case& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << (c.latching ? " latching" : ""));
        widget* w = make(c.kind);
        if (c.latching) w->flags |= WIDF_LATCHING;
        wid_press(w);
        // The first press made the widget current. Clearing that shows what the second press does
        // by itself: it makes the widget current again even when a latching toggle raises no
        // event, and leaves none when the toggle comes up.
        wid_set_current(nullptr);
        wid_events.clear();
        wid_press(w);
        EXPECT_EQ(wid_is_pressed(w), c.pressed_after);
        EXPECT_EQ(whats(), c.events);
        EXPECT_EQ(wid_current, c.pressed_after ? w : nullptr);
        wid_destroy(&w);
    }
}

TEST_F(widget_test, press_if_released_dispatches_a_click_press_once) {
    widget* toggle = make(WID_TOGGLE);
    wid_button_held = 1;
    wid_press_if_released(toggle);
    // The action callback comes last, after the repaint and the press callback.
    EXPECT_EQ(whats(), (std::vector<std::string>{"draw", "press", "action"}));
    EXPECT_EQ(wid_button_held, 0);  // a toggle consumes the press
    wid_events.clear();
    // The toggle is already down, so a repeated call must not run the action again.
    wid_press_if_released(toggle);
    EXPECT_TRUE(wid_events.empty());
    // A disabled widget cannot be pressed.
    widget* off = make(WID_TOGGLE);
    wid_enable(off, 0);
    wid_events.clear();
    wid_press_if_released(off);
    EXPECT_EQ(wid_is_pressed(off), 0);
    EXPECT_TRUE(wid_events.empty());
}

TEST_F(widget_test, an_exclusive_group_releases_its_pressed_members_and_makes_buttons_latch) {
    widget* a = make(WID_TOGGLE);
    widget* b = make(WID_TOGGLE);
    widget* list = make(WID_TEXT, 0, 50, 80, 40);
    wid_add_text(list, "row", 0, 0, 80, 16, font, 2, 0, 0xFFFFFF, 0xFFFFFF, 0, 0x808080, 0);
    // A widget cannot join its own group, and a null member is ignored; the member list stays
    // empty after both calls.
    wid_add_exclusive(a, a);
    wid_add_exclusive(a, nullptr);
    EXPECT_EQ(a->exclusive, nullptr);
    wid_add_exclusive(a, b);
    wid_add_exclusive(a, list);
    wid_add_exclusive(b, a);
    EXPECT_EQ(a->flags & WIDF_LATCHING, WIDF_LATCHING);
    EXPECT_EQ(b->flags & WIDF_LATCHING, WIDF_LATCHING);

    wid_press(b);
    wid_list_select(list, 0);
    // The flag is set by hand so that the group finds the list pressed as well as b when a goes
    // down.
    list->flags |= WIDF_PRESSED;
    wid_events.clear();
    wid_press(a);
    EXPECT_EQ(wid_is_pressed(a), 1);
    EXPECT_EQ(wid_is_pressed(b), 0);
    // A text list gives way by losing its highlight and its selected line. With b and the list
    // both pressed, only one release callback is counted for the two.
    EXPECT_EQ(wid_line(list, 0)->line_flags & LINE_HIGHLIGHTED, 0u);
    EXPECT_EQ(list->selected_line, nullptr);
    EXPECT_EQ(count("release"), 1);
    EXPECT_EQ(count("press"), 1);
    // Joining while both are pressed releases the newcomer.
    widget* c = make(WID_BUTTON);
    wid_press(c);
    wid_events.clear();
    // a is still down from the press above, so c has to come up on joining. The two events belong
    // to that one release; a is not repainted.
    wid_add_exclusive(a, c);
    EXPECT_EQ(wid_is_pressed(c), 0);
    EXPECT_EQ(whats(), (std::vector<std::string>{"draw", "release"}));
}

TEST_F(widget_test, a_destroyed_member_is_never_released_through_its_old_group) {
    widget* a = make(WID_TOGGLE);
    widget* b = make(WID_TOGGLE);
    wid_add_exclusive(a, b);
    // Destroying a member also takes it out of the owner's list, which is empty again since b was
    // the only entry.
    wid_destroy(&b);
    EXPECT_EQ(a->exclusive, nullptr);
    // The record comes back as an unrelated, pressed button.
    widget* unrelated = make(WID_BUTTON);
    // The pool hands out the record given back last, so this button sits at b's old address. An
    // entry left behind in a's group would release it when a is pressed.
    wid_press(unrelated);
    wid_events.clear();
    wid_press(a);
    EXPECT_EQ(wid_is_pressed(unrelated), 1);
    EXPECT_EQ(count("release"), 0);
}

TEST_F(widget_test, release_callbacks_that_destroy_widgets_inside_the_groups_walk_are_safe) {
    // The callbacks are lambdas turned into plain function pointers, which cannot capture, so they
    // reach the widgets through statics.
    static widget* owner;
    static widget* members[3];
    struct group_case {
        std::string name;
        wid_callback on_release;
        int released;  // release callbacks that ran
        bool owner_pressed;
    };
    // In the first row three callbacks run and the owner still goes down. In the second, the first
    // callback removes the two members not yet visited, so one release is counted. In the third
    // the owner is gone after one release: the walk has to stop there, and no press follows.
    const std::vector<group_case> cases = {
        {"each destroys itself",
         [](widget* w, int, int, int) {
             wid_events.push_back({"release", w, 0, 0, -1});
             // Passing the address of the array slot lets the destroy set it to null, which is how
             // the clean-up further down knows what is left.
             for (widget*& m : members)
                 if (m == w) wid_destroy(&m);
         },
         3, true},
        {"the first destroys the others",
         [](widget* w, int, int, int) {
             wid_events.push_back({"release", w, 0, 0, -1});
             for (widget*& m : members)
                 if (m != w) wid_destroy(&m);
         },
         1, true},
        {"the first destroys the group's owner",
         [](widget* w, int, int, int) {
             wid_events.push_back({"release", w, 0, 0, -1});
             wid_destroy(&owner);
         },
         1, false},
    };
    for (const group_case& c : cases) {
        SCOPED_TRACE(c.name);
        owner = make(WID_TOGGLE);
        for (widget*& m : members) {
            m = make(WID_BUTTON);
            m->callbacks.release = c.on_release;
            // The members go down before they join and while the owner is still up. Joining a
            // pressed owner would release them at once and leave nothing for the walk.
            wid_press(m);
        }
        // Walked newest first.
        for (int i = 0; i < 3; ++i) wid_add_exclusive(owner, members[i]);
        wid_events.clear();
        wid_pointer = {15, 15};
        wid_press(owner);
        EXPECT_EQ(count("release"), c.released);
        // The null check comes first because the last row leaves no owner to ask.
        EXPECT_EQ(owner != nullptr && wid_is_pressed(owner), c.owner_pressed);
        EXPECT_EQ(count("press"), c.owner_pressed ? 1 : 0);
        if (owner) wid_destroy(&owner);
        for (widget*& m : members)
            if (m) wid_destroy(&m);
        // No record may stay behind, whichever side was destroyed during the walk.
        EXPECT_EQ(wid_pool.live, 0);
        EXPECT_EQ(widget_ring, nullptr);
    }
}
