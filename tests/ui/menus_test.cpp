// The state of the built menus: enabling and greying by command, check marks, the menus' own flags, and
// what a reload in another language keeps (the checked and enabled commands) and drops (old shortcuts).
#include "menu_fixture.h"

namespace {

// File has a command of its own, 9, besides those of its items, and Far has 1500, which is too
// large for the recorded sets. The plain items in order are 4, 1, 999, 62, 40 and 1500.
const char* const english =
    "menu \"File\" { select_key 1 function 9\n"
    "  \"Save\" { function 4 checkable select_key 1 short_cut_name \"Ctrl+S\" short_cut_key \"^S\" }\n"
    "  separating_line\n"
    "  \"Open\" { function 1 select_key 1 short_cut_key \"^O\" }\n"
    "  \"Quit\" { function 999 select_key 1 short_cut_key \"^Q\" }\n"
    "}\n"
    "menu \"View\" { \"Shadows\" { function 62 checkable } \"Zoom\" { function 40 } \"Far\" { function 1500 } }\n";

// Commands 62 and 40 move from the second menu into the first, and 1, 999 and 1500 are absent.
// State kept by position instead of by command would land on the wrong items after a reload.
const char* const french =
    "menu \"Fichier\" { \"Enregistrer\" { function 4 checkable select_key 1 short_cut_key \"^S\" }\n"
    "  separating_line \"Ombres\" { function 62 checkable } \"Zoom\" { function 40 } }\n";

} // namespace

class menu_state_test : public menu_test {
protected:
    // The French file is written but not read, so every test begins with the English menus and
    // switches with menu_load(1).
    void SetUp() override {
        menu_test::SetUp();
        load(english, 0);
        write_file(file_name(1), french);
    }

    // Every built item of every menu, in order: whether it is greyed (separators apart).
    static std::vector<bool> greyed() {
        // Skipping separators makes the result line up with the commands: in the English menus
        // entry 0 is 4 and entry 4 is 40.
        std::vector<bool> out;
        for (int t = 0; t < native_menu_count(bar()); ++t)
            for (int i = 0; i < native_menu_count(popup(t)); ++i)
                if (!native_item(t, i)->separator) out.push_back(native_item(t, i)->grayed);
        return out;
    }
};

TEST_F(menu_state_test, enabling_marks_every_item_of_the_command_and_records_it) {
    // Freshly built items are usable although no command has been enabled yet.
    EXPECT_EQ(greyed(), (std::vector<bool>{false, false, false, false, false, false}));
    EXPECT_EQ(menu_enable(40, 0), 1);
    EXPECT_TRUE(native_item(1, 1)->grayed);
    EXPECT_EQ(item_at(menu_at(1), 1)->flags & menu_flag_enabled, 0);
    EXPECT_FALSE(menu_set_has(menus.menu_enabled_set, 40));
    EXPECT_EQ(menu_enable(40, 1), 1);
    EXPECT_FALSE(native_item(1, 1)->grayed);
    EXPECT_TRUE(menu_set_has(menus.menu_enabled_set, 40));
    // No item has command 41, so nothing is marked and the result is 0.
    EXPECT_EQ(menu_enable(41, 1), 0);
    // A menu's own command marks the menu's flag, not its native title.
    EXPECT_EQ(menu_enable(9, 1), 1);
    EXPECT_EQ(menu_at(0)->flags & menu_flag_enabled, menu_flag_enabled);
    // Clears the flags of the menus themselves and leaves their items alone, as the Zoom item
    // below shows by staying usable.
    menu_set_all_menus_enabled(0);
    EXPECT_EQ(menu_at(0)->flags & menu_flag_enabled, 0);
    EXPECT_EQ(menu_at(1)->flags & menu_flag_enabled, 0);
    EXPECT_FALSE(native_item(1, 1)->grayed);
    // Commands outside 0 to 999 are marked but not recorded.
    const menu_command_set before = menus.menu_enabled_set;
    EXPECT_EQ(menu_enable(1500, 1), 1);
    EXPECT_EQ(menu_enable(-7, 1), 0);
    EXPECT_EQ(menus.menu_enabled_set, before);
}

TEST_F(menu_state_test, enable_all_off_greys_every_item_but_separators_and_a_reload_enables_nothing) {
    menu_enable_all(0);
    EXPECT_EQ(greyed(), (std::vector<bool>{true, true, true, true, true, true}));
    EXPECT_FALSE(native_item(0, 1)->grayed);
    // The separator carries its own flag and nothing else, so switching everything off or on must
    // pass it by.
    EXPECT_EQ(item_at(menu_at(0), 1)->flags, menu_flag_separator);
    menu_load(1);
    // Even command 40 comes up greyed, though it was never switched by itself. Without the call
    // for all items it would come up usable, as the next test shows.
    EXPECT_EQ(greyed(), (std::vector<bool>{true, true, true}));
    for (const menu_item* it = menu_at(0)->first_item; it; it = it->next) EXPECT_EQ(it->flags & menu_flag_enabled, 0);
}

// Three histories are compared: 4 was switched off, 62 was switched on, and 40 was left untouched.
TEST_F(menu_state_test, a_reload_shows_each_command_as_it_was_recorded_and_the_rest_as_built) {
    menu_enable(4, 0);
    menu_enable(62, 1);
    menu_load(1);
    EXPECT_TRUE(native_item(0, 0)->grayed);    // 4
    EXPECT_FALSE(native_item(0, 2)->grayed);   // 62
    EXPECT_EQ(item_at(menu_at(0), 2)->flags & menu_flag_enabled, menu_flag_enabled);
    EXPECT_FALSE(native_item(0, 3)->grayed);   // 40 was never recorded
    // A clear enabled flag does not by itself mean a greyed item: an unrecorded command keeps the
    // look it was built with while its flag stays clear.
    EXPECT_EQ(item_at(menu_at(0), 3)->flags & menu_flag_enabled, 0);
}

TEST_F(menu_state_test, checks_go_to_checkable_items_and_survive_a_reload_in_another_language) {
    EXPECT_EQ(menu_check(4, 1), 1);
    EXPECT_TRUE(native_item(0, 0)->checked);
    EXPECT_EQ(item_at(menu_at(0), 0)->checked, 1);
    EXPECT_EQ(menu_check(40, 1), 0);  // not checkable
    EXPECT_FALSE(native_item(1, 1)->checked);
    // Set and then cleared, so the reload must bring back the last state and not the fact that it
    // was once checked.
    menu_check(62, 1);
    menu_check(62, 0);
    menu_load(1);
    EXPECT_EQ(titles(), std::vector<std::string>{"Fichier"});
    EXPECT_TRUE(native_item(0, 0)->checked);
    EXPECT_EQ(item_at(menu_at(0), 0)->checked, 1);
    EXPECT_FALSE(native_item(0, 2)->checked);
    // The refused check of command 40 is recorded all the same. It has no visible effect, because
    // its item is not checkable in either language.
    EXPECT_TRUE(menu_set_has(menus.menu_checked_set, 40));
    // Back again: the same.
    menu_load(0);
    EXPECT_TRUE(native_item(0, 0)->checked);
    EXPECT_FALSE(native_item(1, 0)->checked);
}

TEST_F(menu_state_test, after_a_reload_the_shortcut_table_holds_only_the_new_menus_entries) {
    EXPECT_EQ(shortcuts(), (std::vector<menu_shortcut>{{'S', 4}, {'O', 1}, {'Q', 999}}));
    menu_load(1);
    // Ctrl+O and Ctrl+Q must go, since the French menus have no item for commands 1 and 999 that
    // could stand behind them.
    EXPECT_EQ(shortcuts(), (std::vector<menu_shortcut>{{'S', 4}}));
}

TEST_F(menu_state_test, a_reload_replaces_the_bar_and_its_menus) {
    // Both handles are taken before the reload, as bar() and popup() afterwards answer for the new
    // menus. Looking up the old ones must then find nothing, which shows that they were destroyed
    // and not just detached.
    const int old_bar = bar();
    const int old_popup = popup(0);
    menu_load(1);
    EXPECT_NE(bar(), old_bar);
    EXPECT_EQ(native_menu_find(old_bar), nullptr);
    EXPECT_EQ(native_menu_find(old_popup), nullptr);
    EXPECT_EQ(item_texts(0), (std::vector<std::string>{"&Enregistrer\t", "", "Ombres", "Zoom"}));
    EXPECT_EQ(menu_at(0)->native, popup(0));
    EXPECT_EQ(menu_at(1), nullptr);
}
