// The menus through the real input path: titles opened by the pointer and by Alt with their letter, items
// chosen by the pointer and the keyboard after the menu-initialisation message, greyed items, closing
// without a command, system menus, Ctrl+letter shortcuts reaching the dispatcher, and the pixels of the bar
// and an open menu with the built-in font.
#include <algorithm>

#include "app/commands.h"
#include "core/messages.h"
#include "message_path_fixture.h"
#include "ui/menus.h"
#include "ui/platform/native_menu.h"

namespace {

const char* const menu_file =
    "menu_pomme \"About the program\"\n"
    "menu \"File\" { select_key 1\n"
    "  \"Save\" { function 4 select_key 1 short_cut_name \"Ctrl+S\" short_cut_key \"^S\" }\n"
    "  \"Open\" { function 1 select_key 1 short_cut_name \"Ctrl+O\" short_cut_key \"^o\" }\n"
    "  separating_line\n"
    "  \"Quit\" { function 999 select_key 1 short_cut_name \"Ctrl+Q\" short_cut_key \"^Q\" }\n"
    "}\n"
    "menu \"Edit\" { select_key 1\n"
    "  \"Undo\" { function 20 select_key 1 }\n"
    "  \"Shadows\" { function 62 checkable select_key 1 }\n"
    "}\n";

constexpr uint32_t face = 0xC0C0C0;
constexpr uint32_t ink = 0x000000;
constexpr uint32_t highlight = 0x000080;
constexpr uint32_t white = 0xFFFFFF;
constexpr uint32_t grey = 0x808080;

// Letters are their upper-case characters.
constexpr plat_key letter(char c) { return static_cast<plat_key>(c); }

inline std::vector<int> dispatched;

int record_command(int command) {
    dispatched.push_back(command);
    return 0;
}

} // namespace

class menu_input : public message_path_test {
protected:
    void SetUp() override {
        message_path_test::SetUp();
        // The menus' state outlives the layer: tests that share a process each start from nothing.
        menus = menu_state{};
        write_file("quilva0.mes", read_file(std::string(QUILVAR_SOURCE_DIR) + "/resources/quilva0.mes"));
        write_file("quilva0.mnu", menu_file);
        msg_load(0);
        menu_build_and_draw();
        app_command_sink = record_command;
        dispatched.clear();
        settle();
    }
    void TearDown() override {
        app_command_sink = cmd_dispatch;
        message_path_test::TearDown();
    }

    static int main_window() { return draw_port.main_window; }

    // The index in `seen` of the first message of that type for the window, or -1.
    static int first_seen(int hwnd, msg_type type) {
        for (size_t i = 0; i < seen.size(); ++i)
            if (seen[i].hwnd == hwnd && seen[i].type == type) return static_cast<int>(i);
        return -1;
    }

    static void click_title(int title) {
        const plat_rect r = native_menu_title_rect(title);
        test_click_at((r.x0 + r.x1) / 2, (r.y0 + r.y1) / 2);
    }
    static void click_item(int item) {
        const plat_rect r = native_menu_item_rect(item);
        test_click_at((r.x0 + r.x1) / 2, (r.y0 + r.y1) / 2);
    }
    static void press_key(plat_key k) {
        test_key_down(k);
        test_key_up(k);
        ASSERT_TRUE(test_pump_all());
    }
    static void alt_with(plat_key k) {
        test_key_down(key_alt);
        test_key_down(k);
        test_key_up(k);
        test_key_up(key_alt);
        ASSERT_TRUE(test_pump_all());
    }
};

TEST_F(menu_input, alt_with_an_underlined_letter_opens_that_menu_and_return_chooses) {
    alt_with(letter('E'));
    ASSERT_TRUE(native_menu_is_open());
    EXPECT_EQ(native_menus.track.title, 1);
    EXPECT_EQ(native_menus.track.selected, 0);
    EXPECT_EQ(seen_for(main_window(), msg_type::init_menu).size(), 1u);
    // The key releases still reach the keyboard, so Alt is up again.
    EXPECT_FALSE(keyboard_is_down(key_alt));
    press_key(key_return);
    EXPECT_FALSE(native_menu_is_open());
    EXPECT_EQ(dispatched, std::vector<int>{20});
    // A letter no title has opens nothing.
    alt_with(key_z);
    EXPECT_FALSE(native_menu_is_open());
}

TEST_F(menu_input, a_click_on_an_item_posts_its_command_after_the_menu_initialisation) {
    test_choose_menu_item(0, 0);
    EXPECT_FALSE(native_menu_is_open());
    const int init = first_seen(main_window(), msg_type::init_menu);
    const int command = first_seen(main_window(), msg_type::command);
    ASSERT_GE(init, 0);
    ASSERT_GT(command, init);
    EXPECT_EQ(seen[static_cast<size_t>(command)].a, 4);
    EXPECT_EQ(dispatched, std::vector<int>{4});
    // The press and the release belonged to the menus.
    EXPECT_EQ(first_seen(main_window(), msg_type::lbutton_down), -1);
    EXPECT_EQ(first_seen(main_window(), msg_type::nc_lbutton_down), -1);
    test_choose_menu_item(1, 1);
    EXPECT_EQ(dispatched, (std::vector<int>{4, 62}));
}

TEST_F(menu_input, a_greyed_item_and_a_separator_post_nothing) {
    menu_enable(4, 0);
    click_title(0);
    ASSERT_TRUE(native_menu_is_open());
    click_item(0);
    click_item(2);
    EXPECT_TRUE(native_menu_is_open());
    EXPECT_EQ(first_seen(main_window(), msg_type::command), -1);
    click_item(3);
    EXPECT_EQ(dispatched, std::vector<int>{999});
}

TEST_F(menu_input, escape_and_a_press_outside_close_a_menu_without_a_command) {
    window_rec* w = noted(150, 120, 60, 40);
    settle();
    click_title(0);
    ASSERT_TRUE(native_menu_is_open());
    press_key(key_escape);
    EXPECT_FALSE(native_menu_is_open());
    click_title(1);
    ASSERT_TRUE(native_menu_is_open());
    // A click on a window's close box is taken by the menu, which closes.
    const plat_rect box = native_close_box(*native_find(w->hwnd));
    test_click_at((box.x0 + box.x1) / 2, (box.y0 + box.y1) / 2);
    EXPECT_FALSE(native_menu_is_open());
    test_click_at(100, 200);
    EXPECT_TRUE(dispatched.empty());
    EXPECT_EQ(first_seen(main_window(), msg_type::command), -1);
    EXPECT_TRUE(calls_of(w).empty());
    // The second click, with no menu open, reached the main window.
    EXPECT_EQ(seen_for(main_window(), msg_type::lbutton_down).size(), 1u);
    // A click on the open title closes its menu too.
    click_title(0);
    click_title(0);
    EXPECT_FALSE(native_menu_is_open());
}

TEST_F(menu_input, the_keyboard_moves_between_items_and_menus) {
    alt_with(letter('F'));
    ASSERT_EQ(native_menus.track.selected, 0);
    press_key(key_down);
    EXPECT_EQ(native_menus.track.selected, 1);
    press_key(key_down);  // over the separator
    EXPECT_EQ(native_menus.track.selected, 3);
    press_key(key_down);  // round to the top
    EXPECT_EQ(native_menus.track.selected, 0);
    press_key(key_up);
    EXPECT_EQ(native_menus.track.selected, 3);
    press_key(key_right);
    EXPECT_EQ(native_menus.track.title, 1);
    EXPECT_EQ(native_menus.track.selected, 0);
    press_key(key_right);
    EXPECT_EQ(native_menus.track.title, 0);
    // An item's letter chooses it; the menu was told once.
    press_key(letter('Q'));
    EXPECT_FALSE(native_menu_is_open());
    EXPECT_EQ(dispatched, std::vector<int>{999});
    EXPECT_EQ(seen_for(main_window(), msg_type::init_menu).size(), 1u);
}

TEST_F(menu_input, moving_over_the_bar_with_a_menu_open_opens_the_menu_under_the_pointer) {
    click_title(0);
    const plat_rect edit = native_menu_title_rect(1);
    test_move((edit.x0 + edit.x1) / 2, 10);
    ASSERT_TRUE(test_pump_all());
    EXPECT_EQ(native_menus.track.title, 1);
    const plat_rect undo = native_menu_item_rect(0);
    test_move(undo.x0 + 5, undo.y0 + 5);
    ASSERT_TRUE(test_pump_all());
    EXPECT_EQ(native_menus.track.selected, 0);
    test_move(300, 200);
    ASSERT_TRUE(test_pump_all());
    EXPECT_EQ(native_menus.track.selected, -1);
    EXPECT_TRUE(native_menu_is_open());
}

TEST_F(menu_input, ctrl_letters_reach_the_dispatcher_even_while_their_command_is_disabled) {
    menu_enable_all(0);
    test_type("\x13");  // Ctrl+S
    ASSERT_TRUE(test_pump_all());
    EXPECT_EQ(dispatched, std::vector<int>{4});
    // "^o" is stored as written, and a printable character is never a shortcut.
    test_type("\x0f");
    test_type("S");
    ASSERT_TRUE(test_pump_all());
    EXPECT_EQ(dispatched, std::vector<int>{4});
    test_type("\x11");  // Ctrl+Q
    ASSERT_TRUE(test_pump_all());
    EXPECT_EQ(dispatched, (std::vector<int>{4, 999}));
    EXPECT_FALSE(native_menu_is_open());
}

TEST_F(menu_input, system_menus_open_as_menus_and_their_items_are_renewed_when_they_open) {
    window_rec* w = noted(150, 120, 60, 40);
    settle();
    // Move, Close, a separator, then the zoom item, put back last with the label of the language.
    test_choose_system_menu_item(w, 3);
    EXPECT_GE(first_seen(w->hwnd, msg_type::init_menu), 0);
    EXPECT_EQ(calls_of(w), std::vector<std::string>{"zoom"});
    const native_window* n = native_find(w->hwnd);
    EXPECT_STREQ(n->system_menu_items.back().text, msg_text(320));
    EXPECT_EQ(n->system_menu_items.back().command, 22);

    // The main window's system menu, as the start-up makes it, opens from the box at the left of the bar.
    EXPECT_FALSE(native_system_menu_delete_at(main_window(), 7));
    native_system_menu_append(main_window(), 0, "");
    native_system_menu_append(main_window(), 666, "Quilvaris...");
    settle();
    test_choose_system_menu_item(nullptr, 1);
    const std::vector<seen_msg> chosen = seen_for(main_window(), msg_type::system_command);
    ASSERT_EQ(chosen.size(), 1u);
    EXPECT_EQ(chosen[0].a, 666);
    EXPECT_STREQ(native_find(main_window())->system_menu_items.back().text, "About the program");
    EXPECT_TRUE(dispatched.empty());

    // Alt+Space opens the system menu of the window with the keyboard.
    win_activate(w);
    alt_with(key_space);
    ASSERT_TRUE(native_menu_is_open());
    EXPECT_EQ(native_menus.track.owner, w->hwnd);
    press_key(key_escape);
}

TEST_F(menu_input, a_reload_with_a_menu_open_closes_it) {
    click_title(0);
    ASSERT_TRUE(native_menu_is_open());
    menu_load(0);
    EXPECT_FALSE(native_menu_is_open());
    EXPECT_EQ(native_menu_count(native_menu_bar_of(main_window())), 2);
    test_choose_menu_item(1, 0);
    EXPECT_EQ(dispatched, std::vector<int>{20});
}

TEST_F(menu_input, the_bar_and_an_open_menu_show_their_texts_marks_and_states) {
    // The built-in font: 7 pixels a character, 16 high; a glyph lights its first column from its second
    // row, and nothing in its last rows, where the underline goes.
    plat_surface f = plat_compose();
    // "File" from x = 2, its text 7 pixels in; 'F' underlined.
    const plat_rect file = native_menu_title_rect(0);
    EXPECT_EQ(file.x0, 2);
    EXPECT_EQ(file.x1, 2 + 4 * 7 + 14);
    EXPECT_EQ(screen_pixel(f, 9, 3), ink);
    EXPECT_EQ(screen_pixel(f, 12, 16), ink);
    EXPECT_EQ(screen_pixel(f, 19, 16), face);  // 'i' is not underlined
    EXPECT_EQ(screen_pixel(f, 5, 10), face);

    menu_check(62, 1);
    menu_enable(20, 0);
    alt_with(letter('E'));
    press_key(key_down);  // "Shadows" highlighted
    f = plat_compose();
    const plat_rect edit = native_menu_title_rect(1);
    EXPECT_EQ(screen_pixel(f, edit.x0 + 1, 5), highlight);
    EXPECT_EQ(screen_pixel(f, edit.x0 + 7, 3), white);
    // The menu below its title: a border, items 20 high after it, texts after the check column.
    const plat_rect undo = native_menu_item_rect(0), shadows = native_menu_item_rect(1);
    EXPECT_EQ(undo.x0, edit.x0 + 1);
    EXPECT_EQ(undo.y0, main_menu_bar_height + 1);
    EXPECT_EQ(shadows.y0, undo.y1);
    EXPECT_EQ(undo.y1 - undo.y0, 20);
    EXPECT_EQ(screen_pixel(f, edit.x0, main_menu_bar_height), ink);
    EXPECT_EQ(screen_pixel(f, undo.x0 + 18, undo.y0 + 3), grey);   // greyed "Undo"
    EXPECT_EQ(screen_pixel(f, undo.x0 + 21, undo.y0 + 16), grey);  // its underline
    EXPECT_EQ(screen_pixel(f, undo.x0 + 2, undo.y0 + 10), face);
    EXPECT_EQ(screen_pixel(f, shadows.x0 + 2, shadows.y0 + 1), highlight);
    EXPECT_EQ(screen_pixel(f, shadows.x0 + 18, shadows.y0 + 3), white);
    EXPECT_EQ(screen_pixel(f, shadows.x0 + 4, shadows.y0 + 9), white);  // the check mark
    press_key(key_escape);

    // The short-cut names stand right-aligned, 12 pixels from the border.
    click_title(0);
    f = plat_compose();
    const plat_rect save = native_menu_item_rect(0), separator = native_menu_item_rect(2);
    const int name_x = save.x1 - 12 - 6 * 7;
    EXPECT_EQ(screen_pixel(f, name_x, save.y0 + 3), ink);
    EXPECT_EQ(screen_pixel(f, name_x - 1, save.y0 + 3), face);
    EXPECT_EQ(separator.y1 - separator.y0, 8);
    EXPECT_EQ(screen_pixel(f, separator.x0 + 5, separator.y0 + 3), grey);
    EXPECT_EQ(screen_pixel(f, separator.x0 + 5, separator.y0 + 4), white);
}
